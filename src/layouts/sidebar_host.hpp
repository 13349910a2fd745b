#pragma once

#include "drivers/sql_item.hpp"
#include "models/file_model.hpp"
#include "window.hpp"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel::Layouts {

class ItemTreeView;
class QueryTreeView;
class HistoryTreeView;

// How a table of a document database opens.
enum DocumentMode {
    OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_DATA = 0,
    OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_JSON = 1,
    OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_TREE = 2,
};

// The panel that searches a value through the tables of chosen schemas; the
// item tree shows it in place of its search field and list.
class DatabaseSearchPanel : public Gtk::Grid {
public:
    // Reloads its schema and item lists and focuses its keyword entry.
    virtual void focus_keyword() = 0;
    // "closed": the user closed the panel.
    sigc::signal<void()>& signal_closed() { return signal_closed_; }

private:
    sigc::signal<void()> signal_closed_;
};

// The stack of the three sidebar trees of a workspace (its "Items",
// "Queries" and "History" pages). The segment buttons and the row menus
// reach the stack and its trees through it.
class SidebarTabs {
public:
    virtual ~SidebarTabs() = default;

    // 0 shows the item tree, 1 the saved queries, 2 the history (which then
    // loads once); every other index shows nothing new. The current tab
    // becomes the index's page (items for any other index).
    virtual void show_tab_index(int index) = 0;
    // 0 items, 1 queries, 2 history.
    virtual int get_current_tab() const = 0;
    virtual ItemTreeView* get_item_tree_view() = 0;
    virtual QueryTreeView* get_query_tree_view() = 0;
    virtual HistoryTreeView* get_history_tree_view() = 0;
};

// What the sidebar trees ask of the workspace that holds them, of its main
// tab area and of its window. The workspace implements it; every call runs
// on the main loop. The defaults below are the behaviour of a workspace
// without the matching view (messages are shown over the window, views of
// other parts of the program are simply not opened).
class SidebarHost {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;
    using FilePtr = Models::FileModelPtr;
    using Action = std::function<void()>;

    virtual ~SidebarHost() = default;

    // ---- The connection ----

    // The facade of the workspace's connection service, or null.
    virtual std::shared_ptr<Models::DriverModel> get_driver() = 0;
    // The window holding the workspace, or null.
    virtual Gtk::Window* get_window() = 0;
    // The stack of the sidebar trees.
    virtual SidebarTabs* get_sidebar_tabs() = 0;
    // Confirms stopping this workspace's tasks for `action`, then runs
    // `proceed`, or `cancelled` when the user refuses.
    virtual void confirm_stop_tasks(TaskStopAction action, Action proceed, Action cancelled)
    {
        (void)action;
        (void)cancelled;
        if (proceed)
            proceed();
    }
    // Confirms the reconnect, shows the tree's retrying state and reconnects.
    virtual void request_reconnect() {}
    // Shuts the connection down and shows the connection list again.
    virtual void close_connection() {}
    // The workspace's tab title.
    virtual void set_name(const std::string& name) { (void)name; }
    // Passes `statements` through the window's safe-mode gate: `done(true)`
    // when they may be sent now.
    virtual void validate_statements(const std::vector<std::string>& statements, std::function<void(bool)> done)
    {
        (void)statements;
        if (done)
            done(true);
    }

    // ---- The main tab area ----

    virtual void open_item(const ItemPtr& item) { (void)item; }
    virtual void open_in_new_tab(const ItemPtr& item) { (void)item; }
    virtual void open_structure(const ItemPtr& item) { (void)item; }
    virtual void open_item_overview(const std::string& schema) { (void)schema; }
    // The first tab that shows the item stops being a preview tab.
    virtual void make_tab_with_item_strong(const ItemPtr& item) { (void)item; }
    // Closes the tabs of staged items that are now deleted.
    virtual void cleanup_tabs() {}
    // Commit, Discard and Preview follow the staged changes again.
    virtual void refresh_change_actions() {}
    // Refreshes the item's sidebar row (and, with `invalidate`, its columns),
    // then the change actions.
    virtual void update_sidebar_item(const ItemPtr& item, bool invalidate);
    // When the current page is the table page of `item`, switches it to
    // `mode`; false when the current page is another one.
    virtual bool show_document_mode(const ItemPtr& item, DocumentMode mode)
    {
        (void)item;
        (void)mode;
        return false;
    }
    // The rows of the structure page of the first open tab of the table,
    // or none.
    virtual std::optional<SQLRowList> get_loaded_table_structure_rows(const ItemPtr& item)
    {
        (void)item;
        return std::nullopt;
    }
    // Reloads every open structure page of the table.
    virtual void reload_loaded_table_structure(const ItemPtr& item) { (void)item; }

    // ---- Files ----

    // Opens a saved query file in the tab area (bound to the file).
    virtual void open_file(const FilePtr& file) { (void)file; }
    // A new query tab with the file's text, not bound to the file.
    virtual void import_file(const FilePtr& file) { (void)file; }
    // A new query tab with the file's text, run whole at once.
    virtual void run_file(const FilePtr& file) { (void)file; }
    // Open tabs of a renamed file or of files below a renamed folder follow it.
    virtual void update_file(const FilePtr& node, const std::string& new_path, const std::string& new_name)
    {
        (void)node;
        (void)new_path;
        (void)new_name;
    }
    // Reloads the saved-query tree of every workspace of every window.
    virtual void reload_queries_lists();
    // The modal "Save As" chooser for SQL files; `save` gets the chosen path.
    virtual void choose_sql_save(std::function<void(const std::string& path)> save);

    // ---- Messages over the window ----

    virtual void show_warning(const std::string& message);
    virtual void show_error(const std::string& message);
    virtual void show_info(const std::string& message);
    // "Database is disconnected." with the offer to reconnect.
    virtual void show_reconnect_if_needed();
    // A modal error message with an OK button that waits for its answer.
    virtual void show_blocking_error(const std::string& message);

    // ---- The window ----

    virtual void open_diagram() {}
    // The overlay above the window's content, or null.
    virtual Gtk::Overlay* get_popup_layer();
    // The allocated height of the window's header bar.
    virtual int get_header_bar_height();
    // "application-focus-changed" of the window, or null.
    virtual sigc::signal<void(bool)>* get_application_focus_signal();

    // ---- Views of other parts of the program ----

    virtual void open_export_multiple(const SQLItemList& items) { (void)items; }
    virtual void open_export_table(const ItemPtr& item) { (void)item; }
    virtual void open_import_csv(const Glib::RefPtr<Gio::File>& file, const ItemPtr& item)
    {
        (void)file;
        (void)item;
    }
    virtual void open_import_json(const Glib::RefPtr<Gio::File>& file, const ItemPtr& item)
    {
        (void)file;
        (void)item;
    }
    virtual void open_import_sql(const Glib::RefPtr<Gio::File>& file) { (void)file; }
    // A new database search panel for the workspace, or null (no search).
    virtual DatabaseSearchPanel* create_database_search_panel() { return nullptr; }
};

} // namespace Ostrel::Layouts
