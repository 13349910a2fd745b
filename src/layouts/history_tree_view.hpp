#pragma once

#include "layouts/sidebar_support.hpp"
#include "library/granite/source_list.hpp"
#include "models/file_model.hpp"
#include "services/history_retention.hpp"

#include <gtkmm.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Models {
class ConnectionModel;
}

namespace Ostrel::Layouts {

class SidebarHost;
class SidebarTabs;
class HistoryTreeView;

// The list widget of the history; its background menu holds the clear
// entries (none while searching).
class HistorySourceList : public SourceList {
public:
    explicit HistorySourceList(HistoryTreeView& tree_view) : tree_view_(&tree_view) {}
    std::unique_ptr<Gtk::Menu> get_context_menu() override;

private:
    HistoryTreeView* tree_view_;
};

// The "Local" row and the day rows of the history.
class SQLExpandableHistoryItem : public SourceListExpandableItem {
public:
    using FilePtr = Models::FileModelPtr;

    SQLExpandableHistoryItem(const FilePtr& file, SidebarHost& workspace, HistoryTreeView& tree_view);
    static std::shared_ptr<SQLExpandableHistoryItem> create(const FilePtr& file, SidebarHost& workspace,
                                                            HistoryTreeView& tree_view);

    const FilePtr& get_file() const { return file_; }
    bool get_children_loaded() const { return children_loaded_; }
    void toggle();
    void expand();
    void load_children();
    std::unique_ptr<Gtk::Menu> get_context_menu() override;

protected:
    void toggled() override;

private:
    FilePtr file_;
    SidebarHost* workspace_;
    HistoryTreeView* tree_view_;
    bool children_loaded_ = false;
    std::shared_ptr<SourceListItem> placeholder_;
};

// One executed statement: its time and its first characters.
class SQLHistoryItem : public SourceListItem {
public:
    using FilePtr = Models::FileModelPtr;

    SQLHistoryItem(const FilePtr& file, SidebarHost& workspace, HistoryTreeView& tree_view);

    const FilePtr& get_file() const { return file_; }
    std::unique_ptr<Gtk::Menu> get_context_menu() override;
    void add_action(Gtk::Menu& menu, const std::string& label, std::function<void(SQLHistoryItem&)> action);
    void save_as();
    void add_to_queries();
    // Copies the file into the queries folder as `name`.sql, or "name N.sql"
    // with the first free N; the empty text or the failure's message.
    std::string add_to_queries_as(const std::string& name, std::string* created_path = nullptr);
    void reveal_file();
    // The row's second line: the prefix trimmed, line feeds as blanks.
    static std::string row_text(const Models::FileModel& file);

private:
    FilePtr file_;
    SidebarHost* workspace_;
    HistoryTreeView* tree_view_;
};

// The "History" page of a connected workspace's sidebar: the statements sent
// on the connection, one file per run in a folder per day, newest first,
// with a search field, retention controls and row actions.
class HistoryTreeView : public Gtk::Grid {
public:
    static constexpr std::array<int, 4> KEEP_YEARS = {1, 2, 3, 0};
    static constexpr std::array<const char*, 4> KEEP_LABELS = {"1 Year", "2 Years", "3 Years",
                                                               "Forever - may slow down search"};
    static constexpr std::array<int, 5> OLDER_MONTHS = {3, 6, 12, 24, 36};

    HistoryTreeView(SidebarHost& workspace, SidebarTabs& tab_view);
    ~HistoryTreeView() override;

    SidebarHost& get_workspace() const { return *workspace_; }

    void load_if_needed();
    void reload_items();
    bool is_searching() const;
    static bool has_search_text(const std::string& text);
    std::shared_ptr<Models::ConnectionModel> current_connection() const;
    Gtk::Menu* finish_menu(Gtk::Menu* menu);
    std::unique_ptr<Gtk::Menu> finish_menu(std::unique_ptr<Gtk::Menu> menu);
    void clear_menu_row();
    void end_menu(Gtk::Menu* menu);

    // ---- Retention controls (history_tree_view_retention.cpp) ----
    Gtk::MenuButton* build_options_button();
    void add_clear_items(Gtk::Menu& menu);
    void clear_older(int months);
    void clear_all_history();
    void apply_keep(int years);
    void save_keep(int years, int64_t cutoff);
    void sync_keep_items();
    Gtk::MessageDialog* build_dialog(const std::string& title, const std::string& body, int width, int wrap);
    void confirm_trash(const std::string& title, const std::string& body, std::function<void()> confirmed);
    void confirm_plan(const std::shared_ptr<Services::HistoryClearPlan>& plan, std::function<void()> confirmed);
    void show_info(const std::string& text);
    void check_large_prompt();
    void show_retention_prompt(const std::shared_ptr<Services::HistoryPromptPlan>& plan);
    // The prompt's estimate line for choice `index`.
    static std::string prompt_estimate(const Services::HistoryPromptPlan& plan, int index);
    // The prompt's text.
    static std::string prompt_body(const Services::HistoryPromptPlan& plan);

    // ---- Widgets, for the tab stack and tests ----
    SourceList& get_item_list() { return item_list_; }
    Gtk::Stack& get_list_stack() { return list_stack_; }
    Gtk::Entry& get_search_bar() { return search_field_.entry(); }
    Gtk::Menu& get_options_menu() { return options_menu_; }
    const std::vector<Gtk::RadioMenuItem*>& get_keep_items() const { return keep_items_; }
    Gtk::EventBox& get_empty_page() { return empty_box_; }
    bool get_is_loaded() const { return is_loaded_; }
    bool has_menu_row() const { return menu_row_ != nullptr; }
    uint64_t get_clear_seq() const { return clear_seq_; }
    uint64_t get_keep_seq() const { return keep_seq_; }
    // The dialog that a test or a caller answers (the last one opened).
    Gtk::Dialog* get_last_dialog() const { return last_dialog_; }

private:
    void build_ui();
    void draw_menu_row(const Cairo::RefPtr<Cairo::Context>& cr);
    bool usable() const;

    SidebarHost* workspace_;
    SidebarTabs* tab_view_;
    HistorySourceList item_list_{*this};
    Gtk::TreeView* list_tree_ = nullptr;
    GtkTreeRowReference* menu_row_ = nullptr;
    Gtk::Menu* active_menu_ = nullptr;
    Gtk::Stack list_stack_;
    SidebarSearchField search_field_{"Search for history..."};
    Gtk::Box search_box_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::EventBox empty_box_;
    Gtk::Menu options_menu_;
    std::unique_ptr<Gtk::Menu> list_menu_;
    bool is_loaded_ = false;
    bool is_destroyed_ = false;
    uint64_t clear_seq_ = 0;
    uint64_t keep_seq_ = 0;
    std::vector<Gtk::RadioMenuItem*> keep_items_;
    bool syncing_keep_ = false;
    Gtk::Dialog* last_dialog_ = nullptr;
    sigc::connection retention_changed_;
    sigc::connection policy_changed_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace Ostrel::Layouts
