#pragma once

#include "services/bell_service.hpp"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

namespace Layouts {
class BellNoticeBoard;
class PreviewSQLDialog;
class Workspace;
class WorkspaceTabView;
} // namespace Layouts

namespace Models {
class ConnectionModel;
class DriverModel;
} // namespace Models

namespace Services {
class ActionService;
class ConnectionService;
class SafeModePrompter;
class SafeModeService;
} // namespace Services

class Application;
class Window;

// Why a workspace's connection ends; picks the questions of the close chain
// and the label of its stop button.
enum TaskStopAction {
    OSTREL_TASK_STOP_ACTION_CLOSE = 0,
    OSTREL_TASK_STOP_ACTION_QUIT = 1,
    OSTREL_TASK_STOP_ACTION_DISCONNECT = 2,
    OSTREL_TASK_STOP_ACTION_LOGOUT = 3,
    OSTREL_TASK_STOP_ACTION_RECONNECT = 4,
    OSTREL_TASK_STOP_ACTION_SWITCH = 5,
};

// The answers gathered while several workspace tabs close one after another.
class CloseOthersAnswers {
public:
    std::vector<std::shared_ptr<Services::BellTask>> stop_later;
    bool queries_kept = false;
};

// The window's title bar: the status title (which is also the window title)
// and the transfer-speed label.
class WindowHeaderBar : public Gtk::HeaderBar {
public:
    explicit WindowHeaderBar(Window& window);

    void set_status_title(const std::string& text);
    void set_status_title_with_color(const std::string& text, const std::shared_ptr<Models::DriverModel>& driver);
    void set_disconnected_status_title(const std::string& text,
                                       const std::shared_ptr<Models::DriverModel>& driver);
    void set_status_speed(const std::string& text);
    const Gtk::Label& speed_label() const { return speed_; }
    // Brings the title bar up to date with the current workspace.
    void validate_buttons();
    // Enables the change actions when the current workspace has staged edits.
    void update_change_actions();

private:
    Window& window_;
    Gtk::Label speed_;
};

// A main window of the program: title bar, tab view of workspaces, the
// overlay other parts float their layers on, commit and reload of the
// current workspace, and the chain of questions before anything closes.
class Window : public Gtk::ApplicationWindow {
public:
    using Action = std::function<void()>;

    static constexpr const char* VERSION = "27.5.0";
    static constexpr const char* BUILD_NUMBER = "406";
    // "Ostrel 27.5.0 (406)".
    static std::string version_title();

    // Builds the window, adds it to `app` and shows it; with a URL the
    // connection opens once the window is shown.
    Window(Application& app, std::optional<std::string> connection_url = std::nullopt);
    ~Window() override;

    WindowHeaderBar headerbar;
    Layouts::WorkspaceTabView* workspace_tab = nullptr;
    // The window's actions and shortcuts; installed by the action layer.
    std::shared_ptr<Services::ActionService> action_service;
    // The toasts of finished background tasks shown in this window.
    std::shared_ptr<Layouts::BellNoticeBoard> bell_board;
    std::shared_ptr<Services::SafeModeService> safe_mode_service;
    // The open preview of the statements a commit would send, or null.
    Layouts::PreviewSQLDialog* preview_sql_dialog = nullptr;
    bool application_is_focused = true;

    Application& get_app() const { return app_; }
    const std::optional<std::string>& get_connection_url() const { return connection_url_; }
    Glib::RefPtr<Gtk::AccelGroup> get_accel_group() const { return accel_group_; }
    // The overlay above the tab view; other parts add their floating layers.
    Gtk::Overlay& get_popup_layer() { return content_overlay_; }
    // Where the toasts of finished tasks go.
    Gtk::Fixed& get_notice_layer() { return notice_layer_; }

    // ---- window operations ----
    void update_setting();
    Layouts::Workspace* get_current_workspace() const;
    void add_workspace();
    void next_workspace();
    void previous_workspace();
    void close_current_workspace();
    void open_metrics_board();
    void open_diagram();
    // The current workspace's table tab shows its data or structure page.
    void show_table_data();
    void show_table_structure();
    void update_title();
    void show_app();
    void connect_from_url(const std::string& url);

    // ---- commit and reload ----
    // Opens the preview of the pending statements, or raises the open one.
    void preview_sql();
    void commit();
    void reload();
    void reload_workspace(Layouts::Workspace* workspace, Action done = nullptr);

    // ---- close and quit ----
    void confirm_stop_tasks(Layouts::Workspace* workspace, TaskStopAction action, Action proceed, Action cancelled = nullptr,
                            const Glib::RefPtr<Gio::Cancellable>& cancellable = {},
                            const std::shared_ptr<CloseOthersAnswers>& answers = nullptr);
    void request_quit();
    void close_now();
    bool is_last_window() const;
    static std::string stop_label(TaskStopAction action);
    // Destroys `dialog` (on the next idle turn) when `cancellable` fires;
    // the tie ends when the dialog is destroyed.
    static void close_on_cancel(Gtk::Dialog& dialog, const Glib::RefPtr<Gio::Cancellable>& cancellable);
    // The discard question for staged changes: `discard` on "Discard",
    // `keep` (when given) on anything else, neither when cancelled.
    void confirm_discard_changes(Action discard, Action keep = nullptr,
                                 const Glib::RefPtr<Gio::Cancellable>& cancellable = {});
    void hide_focus_ring() { set_focus_visible(false); }

    // Shows an error sentence in a modal dialog on this window.
    void show_error_message(const std::string& message);

    sigc::signal<void(bool)>& signal_application_focus_changed() { return application_focus_changed_; }
    sigc::signal<void()>& signal_request_escape() { return request_escape_; }
    sigc::signal<void(Layouts::Workspace*)>& signal_switch_workspace_before() { return switch_workspace_before_; }
    sigc::signal<void(Layouts::Workspace*)>& signal_switch_workspace_after() { return switch_workspace_after_; }

    // The prompter that the safe-mode questions of this window use.
    std::shared_ptr<Services::SafeModePrompter> safe_mode_prompter() const { return safe_mode_prompter_; }

protected:
    bool on_delete_event(GdkEventAny* event) override;
    bool on_window_state_event(GdkEventWindowState* event) override;

private:
    void build_ui();
    void set_icon_after_first_frame();
    // Gives the window actions their work and shows finished tasks here.
    void connect_actions_and_notices();
    // Gives the actions that act on the current workspace their work.
    void connect_workspace_actions();
    // The batch of staged changes waiting for the user's safe-mode answer,
    // with where it came from.
    struct PendingCommit {
        std::shared_ptr<const std::vector<std::string>> statements;
        std::weak_ptr<void> workspace;
        std::weak_ptr<Services::ConnectionService> service;
        std::weak_ptr<Models::DriverModel> driver;
    };
    std::optional<PendingCommit> pending_commit_;
    void on_send_statements(const std::shared_ptr<const std::vector<std::string>>& statements,
                            const std::string& message, bool ok);
    void confirm_pending_edits(std::vector<std::weak_ptr<void>> pending, std::size_t index, Layouts::Workspace* workspace,
                               TaskStopAction action, Action proceed, Action cancelled,
                               const Glib::RefPtr<Gio::Cancellable>& cancellable,
                               const std::shared_ptr<CloseOthersAnswers>& answers);
    void confirm_saved_queries_and_tasks(Layouts::Workspace* workspace, TaskStopAction action, Action proceed,
                                         Action cancelled, Glib::RefPtr<Gio::Cancellable> cancellable,
                                         std::shared_ptr<CloseOthersAnswers> answers);
    void confirm_running_tasks(Layouts::Workspace* workspace, TaskStopAction action, Action proceed, Action cancelled,
                               Glib::RefPtr<Gio::Cancellable> cancellable,
                               std::shared_ptr<CloseOthersAnswers> answers);
    void stop_syncs(TaskStopAction action, Action stop_tasks, Action proceed, Action cancelled);
    void interrupt_scheduled_runs(Action proceed);
    bool stops_scheduled_runs(Layouts::Workspace* workspace, TaskStopAction action) const;
    // Shows `dialog` (owned from here on) modal on this window; `answer`
    // gets the response after the dialog is gone, never when `cancellable`
    // closed it.
    void ask(std::unique_ptr<Gtk::MessageDialog> dialog, const Glib::RefPtr<Gio::Cancellable>& cancellable,
             std::function<void(int response)> answer);

    Application& app_;
    std::optional<std::string> connection_url_;
    Glib::RefPtr<Gtk::AccelGroup> accel_group_;
    Glib::RefPtr<Gtk::GestureMultiPress> pointer_press_;
    Gtk::Overlay content_overlay_;
    Gtk::Fixed notice_layer_;
    std::shared_ptr<Services::SafeModePrompter> safe_mode_prompter_;
    sigc::signal<void(bool)> application_focus_changed_;
    sigc::signal<void()> request_escape_;
    sigc::signal<void(Layouts::Workspace*)> switch_workspace_before_;
    sigc::signal<void(Layouts::Workspace*)> switch_workspace_after_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace Ostrel
