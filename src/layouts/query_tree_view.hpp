#pragma once

#include "layouts/sidebar_support.hpp"
#include "library/granite/source_list.hpp"
#include "models/file_model.hpp"

#include <gtkmm.h>

#include <memory>

namespace Ostrel::Layouts {

class SidebarHost;
class SidebarTabs;
class QueryTreeView;
class SQLFileEmptyItem;

// The list widget of the saved-query tree; its background menu creates
// folders and files in the queries folder and adds shared folders.
class QuerySourceList : public SourceList {
public:
    QuerySourceList(const Models::FileModelPtr& file, SidebarHost& workspace, QueryTreeView& tree_view);

    const Models::FileModelPtr& get_file() const { return file_; }
    std::unique_ptr<Gtk::Menu> get_context_menu() override;

private:
    Models::FileModelPtr file_;
    SidebarHost* workspace_;
    QueryTreeView* tree_view_;
};

// The "Queries" page of a connected workspace's sidebar: the saved SQL files
// of the queries folder under "Local" and the shared folders the user
// added, with a search field, an empty page and the shared-folder chooser.
class QueryTreeView : public Gtk::Grid {
public:
    QueryTreeView(SidebarHost& workspace, SidebarTabs& tab_view);
    ~QueryTreeView() override;

    SidebarHost& get_workspace() const { return *workspace_; }
    SidebarTabs& get_tab_view() const { return *tab_view_; }

    // Rebuilds the rows for the current search text and picks the page;
    // returns the query root it built.
    Models::FileModelPtr show_items();
    void load_items();
    void reload_items();
    void show_shared_folder_chooser();
    // Adds `path` as a shared folder unless it is listed already, then reloads.
    void add_shared_folder(const std::string& path);

    QuerySourceList& get_item_list() { return *item_list_; }
    Gtk::Stack& get_list_stack() { return list_stack_; }
    Gtk::Entry& get_search_bar() { return search_field_.entry(); }
    SidebarSearchField& get_search_field() { return search_field_; }
    Gtk::EventBox& get_empty_page() { return empty_box_; }
    Gtk::Menu* get_empty_menu() const { return empty_menu_.get(); }
    bool get_needs_reload() const { return needs_reload_; }
    int get_show_count() const { return show_count_; }

    // The reload after the window's focus came back (for the focus signal
    // and tests).
    void on_application_focus_changed(bool focused);

private:
    void build_ui();
    void cancel_search();

    SidebarHost* workspace_;
    SidebarTabs* tab_view_;
    std::unique_ptr<QuerySourceList> item_list_;
    Gtk::Stack list_stack_;
    std::unique_ptr<Gtk::Menu> empty_menu_;
    std::shared_ptr<SQLFileEmptyItem> empty_menu_item_;
    SidebarSearchField search_field_{"Search for queries..."};
    Gtk::Box search_box_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::EventBox empty_box_;
    bool needs_reload_ = false;
    unsigned search_timeout_id_ = 0;
    int show_count_ = 0;
    sigc::connection focus_changed_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace Ostrel::Layouts
