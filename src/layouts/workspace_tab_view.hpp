#pragma once

#include <giomm.h>
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Ostrel {
class CloseOthersAnswers;
class SQLDatabase;
class Window;
} // namespace Ostrel

namespace Ostrel::Models {
class ConnectionModel;
}

namespace Ostrel::Layouts {

class Workspace;

// The kinds of window tab.
enum TabType {
    TAB_TYPE_WORKSPACE = 0,
    TAB_TYPE_METRICS_BOARD = 1,
    TAB_TYPE_DIAGRAM = 2,
};

// A window tab that belongs to one workspace: a metrics board or an ER
// diagram. It carries its workspace's name, shows its own toolbar in the
// window's title bar while it is current and goes when the workspace's
// connection closes. Pages of these kinds derive from this class.
class WorkspaceOwnedPage {
public:
    virtual ~WorkspaceOwnedPage() = default;

    virtual TabType get_tab_type() const = 0;
    virtual Workspace* get_workspace() const = 0;
    // Stands in the window's title bar while the page is current.
    virtual Gtk::Widget* get_toolbar() = 0;
    // A board saves itself and stops its work before its tab goes.
    virtual void teardown() {}
    // The board is saved before the main window closes.
    virtual void prepare_for_window_close() {}
    virtual bool get_sidebar_visible() const { return false; }
    // A diagram reloads itself from the connection.
    virtual void sync_with_workspace() {}

    sigc::signal<void()>& signal_sidebar_toggled() { return sidebar_toggled_; }

private:
    sigc::signal<void()> sidebar_toggled_;
};

class WorkspaceTabView;

// The label of one window tab: an icon by kind above a two-line name, with
// the connection summary as tooltip and a context menu.
class WorkspaceTabHeader : public Gtk::Box {
public:
    WorkspaceTabHeader(Gtk::Widget& tab, WorkspaceTabView& workspace_tab, TabType tab_type);

    void set_label(const std::string& text) { label_.set_text(text); }
    std::string get_label() const { return label_.get_text(); }
    Gtk::Widget& get_tab() const { return tab_; }
    WorkspaceTabView& get_workspace_tab() const { return workspace_tab_; }
    TabType get_tab_type() const { return tab_type_; }
    // The menu a right click opens, built anew each time.
    Gtk::Menu* build_context_menu();

private:
    bool on_query_tooltip_text(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

    Gtk::Widget& tab_;
    WorkspaceTabView& workspace_tab_;
    TabType tab_type_;
    Gtk::EventBox event_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Image icon_;
    Gtk::Label label_;
    std::unique_ptr<Gtk::Menu> menu_;
};

// The notebook of window tabs: workspaces, and the boards and diagrams that
// belong to them. The tab strip stands on the left and shows only while
// there is more than one tab. Main loop only.
class WorkspaceTabView : public Gtk::Grid {
public:
    using Action = std::function<void()>;
    // Makes the board or diagram page of a workspace (installed by those
    // parts of the program); without one, opening does nothing.
    using PageFactory = std::function<Gtk::Widget*(Window& window, Workspace& workspace)>;
    static void set_page_factory(TabType type, PageFactory factory);

    explicit WorkspaceTabView(Window& window);
    ~WorkspaceTabView() override;

    Window& get_window() const { return window_; }
    Gtk::Notebook& get_notebook() { return notebook_; }

    // Appends and selects a new workspace; with both a database and a
    // connection it starts opening that database.
    Workspace* add_workspace(const std::shared_ptr<SQLDatabase>& data = nullptr,
                             const std::shared_ptr<Models::ConnectionModel>& conn = nullptr);
    void select_workspace(Workspace* workspace);
    void close_current_workspace();
    void next_workspace();
    void previous_workspace();
    // Closes a tab; a workspace only after the window's confirmations.
    void remove_workspace(Gtk::Widget& page, Action removed = nullptr, Action cancelled = nullptr,
                          const Glib::RefPtr<Gio::Cancellable>& cancellable = {});
    // Closes every other workspace after one confirmation each; nothing
    // closes unless all agree and no unsaved query was kept.
    void close_other_workspaces(Workspace* keep);
    void open_metrics_board();
    void open_diagram();
    void remove_metrics_boards_for_workspace(Workspace& workspace);
    void remove_diagrams_for_workspace(Workspace& workspace);
    void sync_diagrams_for_workspace(Workspace& workspace);
    void close_metrics_board_windows();
    // Labels the workspace's tab and its board and diagram tabs.
    void update_tab_title(const std::string& name, Workspace& workspace);
    // Appends a board or diagram page of a workspace and selects it.
    void append_workspace_page(Gtk::Widget& page);

    std::vector<Workspace*> get_workspaces() const;
    // The current workspace, or the workspace of the current board or diagram.
    Workspace* get_current_workspace() const;
    WorkspaceTabHeader* get_header(Gtk::Widget& page);
    // A workspace page itself, or the workspace a board or diagram belongs to.
    static Workspace* workspace_of(Gtk::Widget* page);

    sigc::signal<void(Workspace*)>& signal_switch_workspace_before() { return switch_before_; }
    sigc::signal<void(Workspace*)>& signal_switch_workspace_after() { return switch_after_; }

private:
    void remove_workspace_now(Gtk::Widget& page);
    void confirm_close_in_turn(std::shared_ptr<std::vector<Workspace*>> others, std::size_t next, Workspace* keep,
                               std::shared_ptr<CloseOthersAnswers> answers);
    void sync_left_sidebar_class(Gtk::Widget* page);
    void update_tabs_visible();
    void remove_pages_of(Workspace& workspace, TabType type);
    void open_page(TabType type);
    // The left sidebar class follows the current page.
    void sync_left_sidebar_class_to_current();
    void on_switch_before();
    void on_switch_after(Gtk::Widget* page);

    Window& window_;
    Gtk::Notebook notebook_;
    sigc::signal<void(Workspace*)> switch_before_;
    sigc::signal<void(Workspace*)> switch_after_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::vector<sigc::connection> handlers_;
};

} // namespace Ostrel::Layouts
