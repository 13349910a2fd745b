#pragma once

#include "drivers/sql_driver_status.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"
#include "models/workspace_host.hpp"
#include "layouts/sidebar_host.hpp"
#include "partials/data_view_host.hpp"

#include <giomm.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ostrel {
class SQLDatabase;
class SQLSchema;
class Window;
enum CommentType : int;
} // namespace Ostrel

namespace Ostrel::Models {
class ConnectionModel;
class DriverModel;
class FileModel;
class FilterModel;
} // namespace Ostrel::Models

namespace Ostrel::Services {
class BellWorkspace;
class ConnectionService;
} // namespace Ostrel::Services

namespace Ostrel::Layouts {

class ConnectionForm;
class ConnectionView;
class ItemTabView;
class MainTabView;
class QuickLookDialog;
class Workspace;

// What the grids of a workspace ask of it.
class WorkspaceGridHost : public Partials::DataViewHost {
public:
    explicit WorkspaceGridHost(Workspace& workspace) : workspace_(workspace) {}

    Gtk::Window* get_window() override;
    void show_error(const std::string& message) override;
    void show_info(const std::string& message) override;
    void update_right_sidebar(const SQLRowList& rows, const std::shared_ptr<SQLItem>& item,
                              SQLRowType type) override;
    void update_sidebar_item(const std::shared_ptr<SQLItem>& item, bool invalidate_structure) override;
    Partials::DataViewQuickLook* get_quick_look() override;
    Partials::DataViewQuickLook* new_quick_look() override;

private:
    Workspace& workspace_;
};

// What the sidebar trees of a workspace ask of it.
class WorkspaceSidebarHost : public SidebarHost {
public:
    explicit WorkspaceSidebarHost(Workspace& workspace) : workspace_(workspace) {}

    std::shared_ptr<Models::DriverModel> get_driver() override;
    Gtk::Window* get_window() override;
    SidebarTabs* get_sidebar_tabs() override;
    void confirm_stop_tasks(TaskStopAction action, Action proceed, Action cancelled) override;
    void request_reconnect() override;
    void close_connection() override;
    void set_name(const std::string& name) override;
    void validate_statements(const std::vector<std::string>& statements, std::function<void(bool)> done) override;
    void open_item(const ItemPtr& item) override;
    void open_in_new_tab(const ItemPtr& item) override;
    void open_structure(const ItemPtr& item) override;
    void make_tab_with_item_strong(const ItemPtr& item) override;
    void cleanup_tabs() override;
    void refresh_change_actions() override;
    void update_sidebar_item(const ItemPtr& item, bool invalidate) override;
    bool show_document_mode(const ItemPtr& item, DocumentMode mode) override;
    std::optional<SQLRowList> get_loaded_table_structure_rows(const ItemPtr& item) override;
    void reload_loaded_table_structure(const ItemPtr& item) override;
    void open_file(const FilePtr& file) override;
    void import_file(const FilePtr& file) override;
    void run_file(const FilePtr& file) override;
    void update_file(const FilePtr& node, const std::string& new_path, const std::string& new_name) override;
    void reload_queries_lists() override;
    void show_warning(const std::string& message) override;
    void show_error(const std::string& message) override;
    void show_info(const std::string& message) override;
    void show_reconnect_if_needed() override;
    void open_diagram() override;

private:
    Workspace& workspace_;
};

// One connection's working area, a page of the window's tab view. Without a
// connection it shows the saved connections and the connection form; once a
// connection is opened, the sidebar trees on the left and the main tab area
// on the right. It owns the connection service (and so the driver facade),
// runs the connection's lifecycle (password prompt or sign-in, open, ready,
// close, disconnect, reconnect), keeps the loading state the title bar
// shows and shows the modal message dialogs of its window.
//
// Main loop only. Answers that arrive later (sign-in, dialogs, timers) check
// that what they act on is still current before they act.
class Workspace : public Gtk::Paned, public Models::WorkspaceHost {
public:
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;
    using ItemPtr = std::shared_ptr<SQLItem>;
    using FilePtr = std::shared_ptr<Models::FileModel>;
    using FilterPtr = std::shared_ptr<Models::FilterModel>;
    using TokenReady = std::function<void(const std::optional<std::string>& token)>;

    // The Microsoft Entra ID sign-in of a SQL Server connection: `done`
    // gets the access token, or an error sentence; a cancelled request
    // answers with neither. Installed by the sign-in side of the program;
    // without one every request fails.
    using AccessTokenDone =
        std::function<void(const std::optional<std::string>& token, const std::optional<std::string>& error)>;
    using AccessTokenProvider = std::function<void(Gtk::Window& parent, const ConnectionPtr& conn,
                                                   const Glib::RefPtr<Gio::Cancellable>& cancellable,
                                                   AccessTokenDone done)>;
    static void set_access_token_provider(AccessTokenProvider provider);

    // Asks for the password of a connection; absent when cancelled. The
    // default runs the modal "Password Required" dialog.
    using PasswordPrompt = std::function<std::optional<std::string>(Workspace& workspace,
                                                                    const std::string& connection_name)>;
    static void set_password_prompt(PasswordPrompt prompt);

    explicit Workspace(Window& window);
    ~Workspace() override;

    Window& get_window() const { return window_; }
    // What the workspace's grids are made with.
    Partials::DataViewHost* grid_host() { return &grid_host_; }
    // What the workspace's sidebar trees are made with.
    SidebarHost* sidebar_host() { return &sidebar_host_; }

    // The cell viewer and editor now open in this workspace, or null. It is
    // the workspace's until it closes.
    QuickLookDialog* get_quick_look() const { return quick_look_.get(); }
    // Closes the current one and makes a new one current.
    QuickLookDialog* new_quick_look();

    ConnectionView* connection_view = nullptr;
    ConnectionForm* connection_form = nullptr;
    std::shared_ptr<Services::ConnectionService> connection_service;
    // The sidebar trees ("item_view") and the main tab area ("tab_view"). A
    // workspace starts on the connection list and form, so both are built the
    // first time they are asked for, and added to their stacks then.
    ItemTabView& item_view() const;
    MainTabView& tab_view() const;
    Gtk::Stack sidebar_stack;
    Gtk::Stack main_stack;

    // What background tasks use to point at this workspace.
    const std::shared_ptr<Services::BellWorkspace>& bell_workspace() const { return bell_workspace_; }
    // Expires when the workspace is destroyed; callbacks that may outlive it
    // hold it weakly.
    std::weak_ptr<void> life() const { return life_; }
    // The current facade, or null.
    std::shared_ptr<Models::DriverModel> get_driver() const;

    // ---- Connection lifecycle ----

    // Connects this workspace to `conn`; `name` is the database to open,
    // absent or empty for the connection's own.
    void init_connection(const ConnectionPtr& conn, const std::optional<std::string>& name);
    void close_connection();
    // Shuts the driver down and marks it disconnected; tabs and trees stay.
    void disconnect_connection();
    void reconnect(const std::optional<std::string>& name);
    // Confirms stopping what a reconnect interrupts, then reconnects.
    void request_reconnect();
    // Offers a reconnect (once at a time) after the connection was found lost.
    void show_reconnect_if_needed();
    bool get_is_reconnecting() const { return is_reconnecting_; }
    void request_access_token(const ConnectionPtr& conn, TokenReady ready);
    bool is_signing_in() const { return static_cast<bool>(access_token_cancellable_); }
    ConnectionPtr get_sign_in_conn() const { return sign_in_conn_; }
    // Asks for the connection's password in a modal dialog (or through the
    // prompt set with set_password_prompt); none when cancelled.
    std::optional<std::string> prompt_for_password(const std::string& connection_name);

    // ---- Loading state ----

    bool get_is_loading() const { return is_connecting_state_ || running_database_task_count_ > 0; }

    // ---- Message dialogs ----

    void show_warning(const std::string& message);

    // ---- Title ----

    void set_name(const std::string& name);
    // "  :  " and the main tab area's active tab title, or "".
    std::string get_current_tab_title() const;

    // ---- Sidebars and console ----

    bool get_left_sidebar_active() const;
    void set_left_sidebar_active(bool is_active);
    void toggle_left_sidebar() { set_left_sidebar_active(!get_left_sidebar_active()); }
    bool get_right_sidebar_active() const;
    void set_right_sidebar_active(bool is_active);
    void toggle_right_sidebar();
    void focus_row_detail_column(const std::string& column_name);
    bool get_console_active() const;
    void set_console_active(bool is_active);

    // ---- Other databases of the connection ----

    // Opens `database` of this connection in a new workspace tab.
    void open_database(const std::shared_ptr<SQLDatabase>& database);
    // The same, then opens the item there with `filter` applied, once its
    // connection is active.
    void open_database_then_add_and_apply_filter(const std::shared_ptr<SQLDatabase>& database,
                                                 const std::string& schema, const std::string& name,
                                                 const FilterPtr& filter);
    // Reloads the saved-query list of every workspace of every window.
    void reload_queries_lists();

    // ---- Forwarding to the tab area and the sidebar ----

    void open_item(const ItemPtr& item);
    void open_in_new_tab(const ItemPtr& item);
    void open_structure(const ItemPtr& item);
    void add_and_apply_filter(const ItemPtr& item, const FilterPtr& filter);
    void import_file(const FilePtr& file);
    void open_file(const FilePtr& file);
    void update_file(const FilePtr& file, const std::string& new_path, const std::string& new_name);
    void make_tab_with_item_strong(const ItemPtr& item);
    void make_tab_strong(Gtk::Widget& tab);
    void update_selected_rows(SQLRowType type);
    void update_right_sidebar(const SQLRowList& rows, const ItemPtr& item, SQLRowType type);
    void reload_console();
    void show_table_data();
    void show_table_structure();
    void new_editor_tab();
    void run_query();
    void insert_and_run_query(const std::string& code);
    void beautify_query();
    void uglify_query();
    void toggle_comments(CommentType comment_type);
    void save_current_query();
    void activate_search();
    void next_tab();
    void previous_tab();
    void close_current_tab();
    int tabs_count() const;
    // Whether the main tab area holds a query tab with unsaved changes.
    bool has_unsaved_queries() const;
    void go_back();
    void go_forward();
    void change_schema(const std::shared_ptr<SQLSchema>& schema);
    void update_sidebar_item(const ItemPtr& item, bool invalidate_structure);
    void show_database_search();

    // ---- Models::WorkspaceHost ----
    void begin_database_task() override;
    void end_database_task() override;
    void update_title() override;
    void log_to_console(const std::string& query) override;
    void reload_sidebar_schemas() override;
    void reload_sidebar_items() override;
    void reload_tabs() override;
    void connection_ready(SQLDriverStatus status) override;
    void show_error(const std::string& message) override;
    void show_action_buttons() override;
    void show_bootstrap_error(const std::string& title, const std::string& text,
                              std::function<void()> closed) override;
    void show_info(const std::string& message) override;
    void report_traffic(int64_t bytes_in, int64_t bytes_out) override;
    void refresh_change_actions() override;
    void reload_history() override;
    void cleanup_tabs() override;
    void update_tabs() override;
    bool show_nothing_saved(const std::string& details, bool offer_row_identity) override;

    // The speed text of report_traffic: "%.2f MB/s", "%ld KB/s" or "%ld B/s".
    static std::string traffic_text(int64_t bytes_in, int64_t bytes_out);

    sigc::signal<void()>& signal_on_connection_ready() { return on_connection_ready_; }
    sigc::signal<void()>& signal_connection_closed() { return connection_closed_; }
    sigc::signal<void()>& signal_sign_in_finished() { return sign_in_finished_; }
    sigc::signal<void(bool)>& signal_loading_changed() { return loading_changed_; }
    sigc::signal<void(bool)>& signal_right_sidebar_toggled() { return right_sidebar_toggled_; }
    sigc::signal<void(bool)>& signal_console_toggled() { return console_toggled_; }
    sigc::signal<void(bool)>& signal_left_sidebar_toggled() { return left_sidebar_toggled_; }

    // How long the reconnecting state outlives the driver's answer.
    static constexpr unsigned reconnect_reset_ms = 1000;

private:
    void open_connection(const ConnectionPtr& conn, const std::optional<std::string>& name);
    void cancel_access_token_request();
    void update_loading_state();
    void place_left_sidebar(bool is_shown);
    void start_reconnect_reset();
    // A modal message dialog on the window, destroyed on any response.
    Gtk::MessageDialog* message_dialog(const std::string& message, Gtk::MessageType type,
                                       Gtk::ButtonsType buttons = Gtk::BUTTONS_OK);
    // With a facade whose schema is selected.
    bool has_schema_selected() const;
    // Lets a closed Quick Look go once its own handlers have returned.
    void retire_quick_look(QuickLookDialog* dialog);

    Window& window_;
    WorkspaceGridHost grid_host_{*this};
    WorkspaceSidebarHost sidebar_host_{*this};
    std::shared_ptr<Services::BellWorkspace> bell_workspace_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    bool is_reconnecting_ = false;
    Gtk::MessageDialog* reconnect_dialog_ = nullptr;
    bool is_connected_ = false;
    bool has_live_connection_ = false;
    bool is_connecting_state_ = false;
    int running_database_task_count_ = 0;
    bool was_loading_ = false;
    unsigned connect_attempt_ = 0;
    Glib::RefPtr<Gio::Cancellable> access_token_cancellable_;
    ConnectionPtr sign_in_conn_;
    bool left_pane_in_ = true;
    // Built by item_view() and tab_view(); null until then.
    mutable ItemTabView* item_view_ = nullptr;
    mutable MainTabView* tab_view_ = nullptr;
    sigc::connection reconnect_reset_;
    std::unique_ptr<QuickLookDialog> quick_look_;

    sigc::signal<void()> on_connection_ready_;
    sigc::signal<void()> connection_closed_;
    sigc::signal<void()> sign_in_finished_;
    sigc::signal<void(bool)> loading_changed_;
    sigc::signal<void(bool)> right_sidebar_toggled_;
    sigc::signal<void(bool)> console_toggled_;
    sigc::signal<void(bool)> left_sidebar_toggled_;
};

} // namespace Ostrel::Layouts
