#pragma once

#include "layouts/main_tab_item.hpp"
#include "layouts/column_order.hpp"

#include <giomm.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class Window;

// Comment kinds of the editor's comment toggles.
enum CommentType : int {
    COMMENT_TYPE_NONE = 0,
    COMMENT_TYPE_LINE = 1,
    COMMENT_TYPE_BLOCK = 2,
};

} // namespace Ostrel

namespace Ostrel::Models {
class FileModel;
}

namespace Ostrel::Layouts {

class ResultTabView;
class Workspace;

// A query tab: an SQL text with Run and Run All, and the results of the last
// run below it. The tab that holds the connection's scratch query is its
// primary query tab; other tabs may be bound to a saved query file.
//
// Running sends the statements through the window's safe-mode gate and then
// one by one through the connection's facade; each result gets a result tab.
class QueryView : public Gtk::Paned, public MainTabItem {
public:
    using Action = std::function<void()>;
    using FilePtr = std::shared_ptr<Models::FileModel>;

    explicit QueryView(Workspace& workspace);
    ~QueryView() override;

    Workspace& get_workspace() const { return workspace_; }

    // The modal question "Discard all changes?"; `discard` on "Discard",
    // `keep` (when given) on any other answer.
    static void confirm_discard_changes(Gtk::Window* parent, Action discard, Action keep = nullptr,
                                        const Glib::RefPtr<Gio::Cancellable>& cancellable = {});
    // Before a close: with automatic saving turned off and an unsaved query
    // in `workspace` (any workspace of the window when null), asks the
    // discard question and answers true; otherwise answers false at once.
    static bool confirm_discard_unsaved(Window& window, Workspace* workspace,
                                        const Glib::RefPtr<Gio::Cancellable>& cancellable, Action discard,
                                        Action keep);

    void append_and_run(const std::string& code);
    // Saves the text, except for a tab bound to a file while automatic
    // saving of queries is turned off.
    void auto_save();
    void cleanup_monitor() {}
    void focus_editor();
    FilePtr get_file() const { return file_; }
    const std::string& get_tab_id() const { return tab_id_; }
    std::string get_text() const;
    bool has_unsaved_changes() const;
    bool is_primary() const { return is_primary_; }
    // Loads the connection's scratch query and makes this the primary tab.
    void load_query();
    void prepare_for_destroy();
    void set_focus_state(bool is_focused);
    void set_text(const std::string& raw);
    void show_file_name_on_edit() { show_file_name_on_edit_ = true; }
    void show_result_search();
    void set_file(const FilePtr& file);
    // Reads the bound file into the editor (from an idle callback).
    void load_file();
    // The bound file's name, else "SQL Query".
    std::string tab_name() const;
    void reload_data(bool approve);
    void update_selected_rows();
    void save_data();
    void beautify_current_query();
    void uglify_current_query();
    void run_current_query();
    void run_all_queries();
    void toggle_comments(CommentType comment_type);

    ResultTabView& get_result_tab_view() { return *result_tab_view_; }
    Gtk::TextView& get_editor() { return editor_; }
    bool is_running() const { return is_running_; }
    bool is_loading_file() const { return is_loading_file_; }
    // After every run, once its last result tab was added.
    sigc::signal<void()>& signal_run_finished() { return run_finished_; }

private:
    // The statements of `text` for the connection's kind.
    std::vector<std::string> split(const std::string& text) const;
    void run(std::vector<std::string> statements);
    void execute(std::shared_ptr<const std::vector<std::string>> statements, std::size_t index,
                 std::shared_ptr<const std::vector<ColumnOrderSnapshotPtr>> snapshots);
    void finish_run();
    void replace_selection_or_all(const std::function<std::string(const std::string&)>& change);
    void on_modified_changed();

    Workspace& workspace_;
    std::string tab_id_;
    FilePtr file_;
    bool is_primary_ = false;
    bool is_destroyed_ = false;
    bool is_running_ = false;
    bool is_loading_file_ = false;
    bool show_file_name_on_edit_ = false;
    Gtk::Box top_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box toolbar_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Button run_button_{"Run"};
    Gtk::Button run_all_button_{"Run All"};
    Gtk::ScrolledWindow scroll_;
    Gtk::TextView editor_;
    ResultTabView* result_tab_view_ = nullptr;
    sigc::connection focus_on_map_;
    sigc::signal<void()> run_finished_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace Ostrel::Layouts
