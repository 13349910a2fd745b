#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"
#include "layouts/main_tab_view_notebook_state.hpp"

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {
class CloseOthersAnswers;
enum CommentType : int;
} // namespace Ostrel

namespace Ostrel::Models {
class FileModel;
class FilterModel;
} // namespace Ostrel::Models

namespace Ostrel::Layouts {

class ConsoleView;
class ItemTab;
class MainTabHeader;
class QueryView;
class RightSidebarContainer;
class TableDataView;
class Workspace;

// The main working area of a workspace: one or more notebooks of tabs side
// by side (split), the console below them and the right sidebar beside
// them. The notebook that last had the focus is where new tabs open, whose
// history the back and forward commands walk and whose current tab the left
// sidebar selects.
//
// Every page of a notebook derives from MainTabItem; pages are table and
// view tabs (TableView, ViewView) and query tabs (QueryView).
//
// Main loop only. Deferred work runs in idle callbacks that are tied to the
// widgets they touch, so a callback whose view, notebook or page is gone
// never runs.
class MainTabView : public Gtk::Grid {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;
    using FilePtr = std::shared_ptr<Models::FileModel>;
    using FilterPtr = std::shared_ptr<Models::FilterModel>;
    using Done = std::function<void()>;

    explicit MainTabView(Workspace& workspace);
    ~MainTabView() override;

    Workspace& get_workspace() const { return workspace_; }

    // The primary notebook: the first one made, or the first notebook of the
    // subtree that took its place when its split was closed.
    Gtk::Notebook* notebook = nullptr;

    // ---- Notebooks and focus ----

    // A notebook with its buttons, handlers and history state; the caller
    // adds it to the list (notebooks()) and places it.
    Gtk::Notebook* create_notebook();
    Gtk::Button* create_nav_button(const std::string& icon_name, const std::string& label);
    void set_focused_notebook(Gtk::Notebook& nb);
    // The focused notebook, else the primary one; new tabs open here.
    Gtk::Notebook* get_target_notebook() const;
    Gtk::Notebook* get_focused_notebook() const { return focused_notebook_; }
    void update_page_focus_state(Gtk::Notebook& nb, bool is_focused);
    void sync_sidebar_selection_for_notebook(Gtk::Notebook& nb);
    void setup_page_focus_tracking(Gtk::Widget& page, Gtk::Notebook& nb);
    void cleanup_page_focus_tracking(Gtk::Widget& page);
    bool is_page_tracked(Gtk::Widget& page) const { return page_signal_handlers_.count(&page) > 0; }
    void update_tab_strip_visibility(Gtk::Notebook& nb);
    void update_close_buttons_visibility();
    void update_tab_bar_focus();
    ItemPtr get_item_at_page_for_notebook(Gtk::Notebook& nb, int page_num) const;
    // Every notebook of the split tree, in creation order.
    const std::vector<Gtk::Notebook*>& get_notebooks() const { return notebooks_; }
    MainTabViewNotebookState* get_notebook_state(Gtk::Notebook& nb) const;

    // ---- Visit history ----

    void record_visit(Gtk::Notebook& nb, Gtk::Widget& page);
    void forget_page(Gtk::Notebook& nb, Gtk::Widget& page);
    void navigate(Gtk::Notebook& nb, MainTabViewTabEntryList& from_list, MainTabViewTabEntryList& to_list);
    MainTabViewTabShowResult show_entry(Gtk::Notebook& nb, const MainTabViewTabEntry& entry);
    void go_back();
    void go_forward();
    void clear_history();

    // ---- Tab contents ----

    // The item a page shows: its table or view; null for other pages.
    static ItemPtr get_item_for_page(Gtk::Widget* page);
    FilePtr get_file_at_page_for_notebook(Gtk::Notebook& nb, int page_num) const;
    // Places a page in the target notebook by the open-tab mode: appended,
    // or in place of the first preview tab. Returns its index.
    int open_tab(Gtk::Widget& tab, Gtk::Widget& tab_label);
    // Appends a page to the target notebook whatever the mode.
    int open_in_new_tab(Gtk::Widget& tab, Gtk::Widget& tab_label);
    void remove_page(Gtk::Notebook& nb, int page_num);
    // The focused notebook's current tab title: a query tab's name, a
    // table's "schema.name" (or its name alone without schemas), else "".
    std::string get_active_tab_title() const;
    // Re-binds every tab to the reloaded object tree; tabs of objects that
    // no longer exist close.
    void reload_tabs();
    void reload_tabs_for_notebook(Gtk::Notebook& nb);
    // Closes the tabs of staged new objects that were deleted again.
    void cleanup_tabs();
    // Refreshes every tab after the staged changes were discarded.
    void update_tabs();
    void update_selected_rows(SQLRowType type);
    bool is_in_focused_page(Gtk::Widget& widget) const;
    bool is_query_tab() const;
    void save_current_query();
    void beautify_current_query();
    void uglify_current_query();
    void run_current_query();
    void run_all_queries();
    void toggle_comments(CommentType comment_type);
    void select_next_pane() { select_relative_pane(1); }
    void select_previous_pane() { select_relative_pane(-1); }
    void select_relative_pane(int offset);
    // All notebooks, left to right.
    std::vector<Gtk::Notebook*> notebooks_in_order() const;
    void focus_notebook_page(Gtk::Notebook& nb);
    void make_tab_with_item_strong(const ItemPtr& item);
    void make_tab_strong(Gtk::Widget& tab);
    void reload_loaded_table_structure(const ItemPtr& item);
    // The structure rows loaded for the item in the first table tab of it.
    std::optional<SQLRowList> get_loaded_table_structure_rows(const ItemPtr& item) const;
    int find_file_page(Gtk::Notebook& nb, const std::string& path) const;
    // Shows the query tab of the file in the target notebook, or opens one.
    void open_file(const FilePtr& file);
    // open_file, asking first for files of 20,000,000 bytes and more.
    void confirm_open_file(const FilePtr& file);
    // A new unsaved query tab with the file's text.
    QueryView* import_file(const FilePtr& file);
    // Follows a query file or folder that got a new name.
    void update_file(const FilePtr& file, const std::string& new_path, const std::string& new_name);
    // Closes every tab, resets the splits, the history and the side panes.
    void clean();

    // ---- Opening items ----

    void open_item(const ItemPtr& item);
    void open_item_in_new_tab(const ItemPtr& item);
    void open_item_and_show_filter(const ItemPtr& item, const FilterPtr& filter);
    void open_structure(const ItemPtr& item);
    void open_structure_and_add_column(const ItemPtr& item);

    // ---- Tab commands and closing ----

    Gtk::Widget* get_current_page() const;
    void show_search();
    void show_current_table_data();
    void show_current_table_structure();
    void close_current_tab();
    void show_tab_context_menu(Gtk::Notebook& nb, Gtk::Widget& page, MainTabHeader& header, GdkEventButton* event);
    static void show_close_tab_accel(Gtk::MenuItem& item);
    void close_tabs(Gtk::Notebook& nb, Gtk::Widget& page, MainTabViewTabCloseScope scope);
    void close_pages_after_confirm(Gtk::Notebook& nb, const std::vector<Gtk::Widget*>& pages, std::size_t next);
    void close_page_for_notebook(Gtk::Notebook& nb, int page_num);
    void rename_tab(Gtk::Notebook& nb, Gtk::Widget& page, MainTabHeader& header);
    bool has_unsaved_queries() const;
    // Asks about each unsaved query tab in turn, recording a kept one in
    // `answers`; `done` runs exactly once at the end.
    void confirm_each_unsaved_query(const std::shared_ptr<CloseOthersAnswers>& answers, Done done);
    void confirm_unsaved_query_at(const std::vector<Gtk::Notebook*>& panes, std::size_t pane, int next,
                                  const std::shared_ptr<CloseOthersAnswers>& answers, Done done);
    int tabs_count() const;
    // A new query tab in the target notebook; it holds the connection's
    // scratch query when no tab of this view holds it yet.
    QueryView* new_editor_tab();
    void insert_and_run_query(const std::string& code);
    void next_tab() { select_relative_tab(1); }
    void previous_tab() { select_relative_tab(-1); }
    // Shows the tab `offset` places away in the focused notebook, wrapping
    // around; history only follows the step.
    void select_relative_tab(int offset);
    // Back to the primary notebook alone.
    void reset_split_state();

    // ---- Splits ----

    void create_split(Gtk::Notebook& source_notebook);
    void duplicate_tab_to_notebook(Gtk::Widget& page, Gtk::Notebook& target_notebook);
    void request_close_split(Gtk::Notebook& nb);
    void save_queries_and_close_split(Gtk::Notebook& nb);
    void close_split(Gtk::Notebook& target_notebook);
    static Gtk::Notebook* find_first_notebook(Gtk::Widget* widget);
    Gtk::Paned& get_split_paned() { return split_paned_; }

    // ---- Right sidebar, console and widths ----

    bool get_console_active() const;
    void set_console_active(bool is_active);
    void reload_console();
    void log_to_console(const std::string& query);
    bool get_row_detail_active() const;
    void set_row_detail_active(bool is_active);
    void toggle_row_detail() { set_row_detail_active(!get_row_detail_active()); }
    void focus_row_detail_column(const std::string& column_name);
    void update_row_detail(const SQLRowList& rows, const ItemPtr& item, SQLRowType type);
    void update_minimum_width();
    int clamp_data_view_position(int position) const;
    void schedule_effective_width_update();
    void update_all_effective_widths();
    void update_notebook_effective_width(Gtk::Notebook& nb, int width);
    static TableDataView* get_table_data_view_for_page(Gtk::Widget* page);

    ConsoleView& get_console() { return *console_; }
    RightSidebarContainer& get_right_sidebar() { return *right_sidebar_; }
    Gtk::Paned& get_data_view_paned() { return data_view_paned_; }
    int get_target_sidebar_width() const { return target_sidebar_width_; }

    static constexpr int right_sidebar_minimum_width = 275;
    static constexpr int main_content_minimum_width = 350;
    // Files at least this large are opened only after the user agrees.
    static constexpr int64_t large_file_size = 20000000;

    sigc::signal<void(bool)>& signal_console_toggled() { return console_toggled_; }
    sigc::signal<void(bool)>& signal_row_detail_toggled() { return row_detail_toggled_; }

private:
    // A new table or view tab for the item (null for other kinds).
    ItemTab* make_item_page(const ItemPtr& item, bool strong);
    // A new table or view tab for the item, placed by the preview rule or
    // appended, its first page shown after the current event.
    void place_new_item_page(const ItemPtr& item, bool in_new_tab);
    // Keeps the tab and shows its title upright.
    static void make_page_strong(Gtk::Notebook& nb, Gtk::Widget& page);
    // Shows the notebook, selects the page and makes it reorderable.
    void finish_page(Gtk::Notebook& nb, Gtk::Widget& page, int index, const std::string& menu_label);
    // Index of the first page of the target notebook that shows `item`.
    int find_item_page(Gtk::Notebook& nb, const ItemPtr& item) const;
    // New pages start kept in mode 0 ("Always open item in new tab").
    static bool new_pages_are_strong();
    void add_notebook_handlers(Gtk::Notebook& nb);
    void on_page_removed(Gtk::Notebook& nb, Gtk::Widget& page);
    void connect_pane_handlers();
    // Answers that arrive later find out, without touching a widget that may
    // be gone, whether the notebook is still one of this view's, and where
    // the page is in it (-1: gone).
    bool has_notebook(const Gtk::Notebook* nb) const;
    int page_index(Gtk::Notebook* nb, const Gtk::Widget* page) const;

    Workspace& workspace_;
    ConsoleView* console_ = nullptr;
    RightSidebarContainer* right_sidebar_ = nullptr;
    std::vector<Gtk::Notebook*> notebooks_;
    std::map<Gtk::Notebook*, std::unique_ptr<MainTabViewNotebookState>> notebook_states_;
    Gtk::Notebook* focused_notebook_ = nullptr;
    int target_sidebar_width_ = 0;
    bool target_sidebar_initialized_ = false;
    bool user_dragging_sidebar_ = false;
    sigc::connection effective_width_update_;
    std::map<Gtk::Widget*, std::vector<sigc::connection>> page_signal_handlers_;
    sigc::signal<void(bool)> console_toggled_;
    sigc::signal<void(bool)> row_detail_toggled_;
    // The handlers of the notebooks and panes; cut before the widgets go.
    std::vector<sigc::connection> handlers_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // Last, so that they go first, while the state above still exists.
    Gtk::Paned data_view_paned_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Paned console_paned_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Paned split_paned_{Gtk::ORIENTATION_HORIZONTAL};
};

} // namespace Ostrel::Layouts
