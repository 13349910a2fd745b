#include "window.hpp"

#include "application.hpp"
#include "drivers/sql_helper_generate.hpp"
#include "globals.hpp"
#include "layouts/bell_notice_board.hpp"
#include "layouts/main_tab_view.hpp"
#include "layouts/preview_sql_dialog.hpp"
#include "layouts/query_view.hpp"
#include "layouts/workspace.hpp"
#include "layouts/workspace_tab_view.hpp"
#include "layouts/safe_mode_confirm_dialog.hpp"
#include "logger.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/bell_service.hpp"
#include "services/connection_service.hpp"
#include "services/connection_url.hpp"
#include "services/no_where_warning.hpp"
#include "services/safe_mode_service.hpp"
#include "services/setting_service.hpp"
#include "services/ui/action_service.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"

#include <algorithm>

namespace Ostrel {

namespace {

std::shared_ptr<Services::SettingService> settings_service()
{
    return Services::SettingService::instance();
}

} // namespace

// ---- Header bar --------------------------------------------------------------

WindowHeaderBar::WindowHeaderBar(Window& window) : window_(window)
{
    set_show_close_button(true);
    speed_.get_style_context()->add_class("dim-label");
    pack_end(speed_);
    speed_.set_no_show_all(true);
}

void WindowHeaderBar::set_status_title(const std::string& text)
{
    set_title(text);
    window_.set_title(text);
}

void WindowHeaderBar::set_status_title_with_color(const std::string& text,
                                                  const std::shared_ptr<Models::DriverModel>& driver)
{
    set_status_title(text);
    set_tooltip_text(driver ? "Connection Info" : "");
}

void WindowHeaderBar::set_disconnected_status_title(const std::string& text,
                                                    const std::shared_ptr<Models::DriverModel>&)
{
    set_status_title(text);
    set_tooltip_text("Reconnect");
}

void WindowHeaderBar::set_status_speed(const std::string& text)
{
    speed_.set_text(text);
    speed_.set_visible(!text.empty());
}

void WindowHeaderBar::validate_buttons()
{
    window_.update_title();
    update_change_actions();
}

void WindowHeaderBar::update_change_actions()
{
    if (!window_.action_service)
        return;
    Layouts::Workspace* workspace = window_.get_current_workspace();
    auto driver = workspace && workspace->connection_service ? workspace->connection_service->get_driver() : nullptr;
    window_.action_service->set_change_actions_enabled(driver && driver->has_pending_changes());
}

// ---- Window ------------------------------------------------------------------

std::string Window::version_title()
{
    return std::string("Ostrel ") + VERSION + " (" + BUILD_NUMBER + ")";
}

Window::Window(Application& app, std::optional<std::string> connection_url)
    : headerbar(*this)
    , app_(app)
    , connection_url_(std::move(connection_url))
{
    auto settings = settings_service();
    Services::SafeModeSecretsPtr secrets =
        std::make_shared<Services::KeyringSafeModeSecrets>(app.password_service());
    safe_mode_service = Services::SafeModeService::create(secrets, settings ? settings->settings : nullptr);
    safe_mode_prompter_ = std::make_shared<Layouts::SafeModeDialogPrompter>(this);
    safe_mode_service->signal_on_send_statements().connect(
        [this](const Services::SafeModeStatementsPtr& statements, const std::string& message, bool ok) {
            on_send_statements(statements, message, ok);
        });

    accel_group_ = Gtk::AccelGroup::create();
    add_accel_group(accel_group_);

    build_ui();
    app.add_window(*this);
    connect_actions_and_notices();
    show_app();
    headerbar.validate_buttons();

    pointer_press_ = Gtk::GestureMultiPress::create(*this);
    pointer_press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    pointer_press_->set_button(0);
    pointer_press_->signal_pressed().connect([this](int, double, double) { hide_focus_ring(); });
    set_size_request(1, 1);
}

Window::~Window()
{
    if (auto* preview = std::exchange(preview_sql_dialog, nullptr))
        delete preview;
    if (bell_board) {
        bell_board->clear_bell_notice();
    }
    life_.reset();
}

void Window::connect_actions_and_notices()
{
    action_service = Services::ActionService::create(get_application(), this, settings_service());
    if (action_service) {
        const auto on_workspaces = [this](void (Layouts::WorkspaceTabView::*step)()) {
            return [this, step] {
                if (workspace_tab) {
                    (workspace_tab->*step)();
                }
            };
        };
        action_service->set_handler("action_commit", [this] { commit(); });
        action_service->set_handler("action_preview_sql", [this] { preview_sql(); });
        action_service->set_handler("action_reload", [this] { reload(); });
        action_service->set_handler("action_new_window", [this] { app_.new_window(); });
        action_service->set_handler("action_quit", [this] { request_quit(); });
        action_service->set_handler("action_new_workspace", [this] {
            if (workspace_tab) {
                workspace_tab->select_workspace(workspace_tab->add_workspace());
            }
        });
        action_service->set_handler("action_next_workspace", on_workspaces(&Layouts::WorkspaceTabView::next_workspace));
        action_service->set_handler("action_previous_workspace",
                                    on_workspaces(&Layouts::WorkspaceTabView::previous_workspace));
        connect_workspace_actions();
    }

    bell_board = Layouts::BellNoticeBoard::create(*this);
    content_overlay_.add_overlay(bell_board->get_layer());
    content_overlay_.set_overlay_pass_through(bell_board->get_layer(), true);
    if (const auto& bell = app_.bell_service()) {
        bell_board->connect_bell_service(*bell);
    }
}

void Window::connect_workspace_actions()
{
    // Each action reaches the current workspace, when there is one.
    const auto with_workspace = [this](std::function<void(Layouts::Workspace&)> step) {
        return [this, step] {
            if (Layouts::Workspace* workspace = get_current_workspace())
                step(*workspace);
        };
    };
    using W = Layouts::Workspace;
    action_service->set_handler("action_open_metrics_board", [this] { open_metrics_board(); });
    action_service->set_handler("action_open_diagram", [this] { open_diagram(); });
    action_service->set_handler("action_new_tab", with_workspace([](W& w) { w.new_editor_tab(); }));
    action_service->set_handler("action_close_tab", [this] {
        Layouts::Workspace* workspace = get_current_workspace();
        if (workspace && workspace->tabs_count() > 0)
            workspace->close_current_tab();
        else
            close_current_workspace();
    });
    action_service->set_handler("action_next_tab", with_workspace([](W& w) {
                                    if (w.tabs_count() > 0)
                                        w.next_tab();
                                }));
    action_service->set_handler("action_previous_tab", with_workspace([](W& w) {
                                    if (w.tabs_count() > 0)
                                        w.previous_tab();
                                }));
    action_service->set_handler("action_next_pane", with_workspace([](W& w) { w.tab_view().select_next_pane(); }));
    action_service->set_handler("action_previous_pane",
                                with_workspace([](W& w) { w.tab_view().select_previous_pane(); }));
    action_service->set_handler("action_go_back", with_workspace([](W& w) { w.go_back(); }));
    action_service->set_handler("action_go_forward", with_workspace([](W& w) { w.go_forward(); }));
    action_service->set_handler("action_show_table_data", [this] { show_table_data(); });
    action_service->set_handler("action_show_table_structure", [this] { show_table_structure(); });
    action_service->set_handler("action_activate_search", with_workspace([](W& w) { w.activate_search(); }));
    action_service->set_handler("action_toggle_right_sidebar",
                                with_workspace([](W& w) { w.toggle_right_sidebar(); }));
    action_service->set_handler("action_toggle_left_sidebar", with_workspace([](W& w) { w.toggle_left_sidebar(); }));
    action_service->set_handler("action_discard", with_workspace([](W& w) {
                                    if (w.connection_service)
                                        w.connection_service->discard();
                                }));
    action_service->set_handler("action_save_query", with_workspace([](W& w) {
                                    if (w.get_mapped())
                                        w.save_current_query();
                                }));
    action_service->set_handler("action_search_in_database",
                                with_workspace([](W& w) { w.show_database_search(); }));
    action_service->set_handler("action_beautify_query", with_workspace([](W& w) { w.beautify_query(); }));
    action_service->set_handler("action_uglify_query", with_workspace([](W& w) { w.uglify_query(); }));
    action_service->set_handler("action_run_query", with_workspace([](W& w) { w.run_query(); }));
    action_service->set_handler("action_run_all_queries", with_workspace([](W& w) {
                                    auto driver = w.get_driver();
                                    if (driver && driver->selected_schema)
                                        w.tab_view().run_all_queries();
                                }));
    action_service->set_handler("action_toggle_comments",
                                with_workspace([](W& w) { w.toggle_comments(COMMENT_TYPE_LINE); }));
    action_service->set_handler("action_toggle_block_comments",
                                with_workspace([](W& w) { w.toggle_comments(COMMENT_TYPE_BLOCK); }));
    action_service->set_handler("action_escape", [this] { request_escape_.emit(); });
    action_service->set_handler("action_logout", [this] {
        Layouts::Workspace* workspace = get_current_workspace();
        if (!workspace)
            return;
        auto service = workspace->connection_service;
        std::weak_ptr<void> alive = workspace->life();
        confirm_stop_tasks(workspace, OSTREL_TASK_STOP_ACTION_LOGOUT, [workspace, alive, service] {
            if (!alive.expired())
                workspace->close_connection();
        });
    });
}

void Window::set_icon_after_first_frame()
{
    // Decoding the image and handing it to the window manager would hold up
    // the window's appearance; the icon follows right after the first frame.
    auto first_draw = std::make_shared<sigc::connection>();
    *first_draw = signal_draw().connect(
        [this, first_draw](const Cairo::RefPtr<Cairo::Context>&) {
            first_draw->disconnect();
            std::weak_ptr<void> alive = life_;
            Glib::signal_idle().connect_once([this, alive] {
                if (alive.expired())
                    return;
                // An installation without the image leaves the window without
                // an icon.
                if (Glib::file_test(Glib::build_filename(app_path, "resource", "image", "ostrel.png"),
                                    Glib::FILE_TEST_EXISTS)) {
                    if (auto icon = load_image("ostrel.png"))
                        set_icon(icon);
                }
            });
            return false;
        },
        false);
}

void Window::build_ui()
{
    set_icon_after_first_frame();

    auto settings = settings_service();
    int width = 800, height = 600;
    int x = 0, y = 0;
    if (settings && settings->settings) {
        const auto& model = *settings->settings;
        if (model.get_window_width() > 200 && model.get_window_height() > 200) {
            width = model.get_window_width();
            height = model.get_window_height();
        }
        x = model.get_window_origin_x();
        y = model.get_window_origin_y();
    }
    if (x > 0 && y > 0)
        move(x, y);
    else
        set_position(Gtk::WIN_POS_CENTER);
    set_default_size(width, height);
    resize(width, height);
    set_border_width(0);

    workspace_tab = Gtk::manage(new Layouts::WorkspaceTabView(*this));
    content_overlay_.add(*workspace_tab);
    notice_layer_.set_halign(Gtk::ALIGN_END);
    notice_layer_.set_valign(Gtk::ALIGN_START);
    notice_layer_.set_margin_end(10);
    notice_layer_.set_size_request(320, -1);
    content_overlay_.add_overlay(notice_layer_);
    content_overlay_.set_overlay_pass_through(notice_layer_, true);
    add(content_overlay_);

    workspace_tab->signal_switch_workspace_before().connect(
        [this](Layouts::Workspace* workspace) { switch_workspace_before_.emit(workspace); });
    workspace_tab->signal_switch_workspace_after().connect([this](Layouts::Workspace* workspace) {
        switch_workspace_after_.emit(workspace);
        update_title();
    });

    set_titlebar(headerbar);
    headerbar.set_status_title(version_title());
}

void Window::show_app()
{
    show_all();
    present();
    if (connection_url_) {
        std::weak_ptr<void> alive = life_;
        Glib::signal_idle().connect_once([this, alive] {
            if (!alive.expired() && connection_url_)
                connect_from_url(*connection_url_);
        });
    }
}

void Window::connect_from_url(const std::string& url)
{
    Layouts::Workspace* workspace = get_current_workspace();
    if (!workspace) {
        Logger::log_debug("No workspace available for connection\n");
        return;
    }
    Services::KeyringConnectionUrlStore store(app_.setting_service(), app_.password_service(), safe_mode_service);
    std::string error;
    auto conn = Services::ConnectionService::create_connection_from_url(url, store, &error);
    if (!conn) {
        // The URL may carry passwords: it is neither logged nor shown.
        Logger::log_debug("Failed to parse connection URL\n");
        show_error_message(error.empty() ? "The connection URL could not be read." : error);
        return;
    }
    Logger::log_debug("Connecting to: %s (%s)\n", conn->get_name().value_or("").c_str(),
                      conn->get_db_driver().value_or("").c_str());
    workspace->init_connection(conn, std::nullopt);
}

void Window::show_error_message(const std::string& message)
{
    auto dialog = std::make_unique<Gtk::MessageDialog>(*this, message, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_NONE,
                                                       true);
    dialog->add_button("OK", Gtk::RESPONSE_OK);
    ask(std::move(dialog), {}, [](int) {});
}

void Window::update_setting()
{
    auto service = settings_service();
    if (!service || !service->settings)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    get_position(x, y);
    get_size(width, height);
    service->settings->set_window_origin_x(x);
    service->settings->set_window_origin_y(y);
    service->settings->set_window_width(width);
    service->settings->set_window_height(height);
    service->save_settings();
}

Layouts::Workspace* Window::get_current_workspace() const
{
    return workspace_tab ? workspace_tab->get_current_workspace() : nullptr;
}

void Window::add_workspace()
{
    if (workspace_tab)
        workspace_tab->add_workspace();
}

void Window::next_workspace()
{
    if (workspace_tab)
        workspace_tab->next_workspace();
}

void Window::previous_workspace()
{
    if (workspace_tab)
        workspace_tab->previous_workspace();
}

void Window::close_current_workspace()
{
    if (workspace_tab)
        workspace_tab->close_current_workspace();
}

void Window::open_metrics_board()
{
    if (workspace_tab)
        workspace_tab->open_metrics_board();
}

void Window::open_diagram()
{
    if (workspace_tab)
        workspace_tab->open_diagram();
}

void Window::show_table_data()
{
    if (Layouts::Workspace* workspace = get_current_workspace())
        workspace->show_table_data();
}

void Window::show_table_structure()
{
    if (Layouts::Workspace* workspace = get_current_workspace())
        workspace->show_table_structure();
}

void Window::update_title()
{
    Layouts::Workspace* workspace = get_current_workspace();
    if (!workspace)
        return;
    auto driver = workspace->connection_service ? workspace->connection_service->get_driver() : nullptr;
    if (!driver) {
        headerbar.set_status_title(version_title());
        return;
    }
    if (workspace->get_is_reconnecting()) {
        headerbar.set_status_title_with_color("Reconnecting...", driver);
    } else if (driver->status == SQL_DRIVER_STATUS_DISCONNECTED) {
        std::string name = driver->get_db_name();
        if (name.empty() && driver->conn)
            name = driver->conn->get_db_name().value_or("");
        if (name.empty() && driver->conn)
            name = driver->conn->get_name().value_or("");
        headerbar.set_disconnected_status_title("Database '" + name + "' is disconnected! Tap to reconnect...",
                                                driver);
    } else {
        headerbar.set_status_title_with_color(driver->get_connection_title() + workspace->get_current_tab_title(),
                                              driver);
    }
    headerbar.set_status_speed("");
}

bool Window::on_window_state_event(GdkEventWindowState* event)
{
    application_is_focused = property_has_toplevel_focus();
    application_focus_changed_.emit(application_is_focused);
    return Gtk::ApplicationWindow::on_window_state_event(event);
}

// ---- Commit and reload -------------------------------------------------------

void Window::preview_sql()
{
    if (preview_sql_dialog) {
        preview_sql_dialog->present();
        return;
    }
    Layouts::Workspace* workspace = get_current_workspace();
    if (!workspace || !workspace->connection_service || workspace->connection_service->is_shutdown)
        return;
    auto* dialog = new Layouts::PreviewSQLDialog(*workspace);
    preview_sql_dialog = dialog;
    dialog->signal_dismissed().connect([this, dialog] {
        if (preview_sql_dialog == dialog)
            preview_sql_dialog = nullptr;
    });
    dialog->show_all();
    dialog->present();
}

void Window::commit()
{
    Layouts::Workspace* workspace = get_current_workspace();
    if (!workspace || !workspace->connection_service)
        return;
    auto driver = workspace->connection_service->get_driver();
    if (!driver)
        return;
    workspace->save_current_query();

    std::vector<std::string> row_changes;
    std::optional<SQLLiteralError> error;
    auto batch = SQLHelper::generate_queries(driver, &row_changes, nullptr, &error);
    if (!batch) {
        if (error)
            workspace->show_error(error->message);
        else
            g_critical("Generating the statements of the staged changes failed");
        return;
    }
    if (batch->empty()) {
        headerbar.update_change_actions();
        return;
    }
    if (driver->show_save_problems())
        return;
    auto warning = Services::NoWhereWarning::check(row_changes, driver->conn ? driver->conn->get_db_driver()
                                                                             : std::optional<std::string>(),
                                                   "Save");
    // The answer names the batch: only this batch, in this workspace and on
    // this facade, is committed when the user agrees.
    auto statements = std::make_shared<const Services::SafeModeStatements>(std::move(*batch));
    pending_commit_ = PendingCommit{statements, workspace->life(), workspace->connection_service, driver};
    safe_mode_service->execute_queries(safe_mode_prompter_, driver->conn, statements, warning, std::nullopt);
}

void Window::on_send_statements(const std::shared_ptr<const std::vector<std::string>>& statements,
                                const std::string& message, bool ok)
{
    // Statements of other senders through this window's safe mode are not
    // staged changes.
    if (!pending_commit_ || !statements || pending_commit_->statements != statements)
        return;
    PendingCommit pending = std::move(*pending_commit_);
    pending_commit_.reset();
    if (!ok) {
        show_dialog(message, Gtk::BUTTONS_OK);
        return;
    }
    auto service = pending.service.lock();
    auto driver = pending.driver.lock();
    if (pending.workspace.expired() || !service || !driver || service->get_driver() != driver) {
        Logger::log_debug("The workspace of the confirmed changes is gone; nothing is committed");
        return;
    }
    service->commit(*statements);
}

void Window::reload()
{
    if (Layouts::Workspace* workspace = get_current_workspace())
        reload_workspace(workspace);
}

void Window::reload_workspace(Layouts::Workspace* workspace, Action done)
{
    if (!workspace || !workspace->connection_service) {
        g_warning("reload_workspace: no workspace");
        return;
    }
    auto service = workspace->connection_service;
    auto driver = service->get_driver();
    std::weak_ptr<void> window_alive = life_;
    std::weak_ptr<void> workspace_alive = workspace->life();
    service->is_alive([this, workspace, service, driver, window_alive, workspace_alive, done](bool alive) {
        auto finish = [&done] {
            if (done)
                done();
        };
        if (window_alive.expired() || workspace_alive.expired() || service->is_shutdown ||
            service->get_driver() != driver) {
            finish();
            return;
        }
        if (!alive) {
            workspace->request_reconnect();
            finish();
            return;
        }
        auto proceed = [service, driver] {
            if (service->is_shutdown || service->get_driver() != driver)
                return;
            if (driver)
                driver->discard_pending();
            service->reload();
        };
        if (driver && driver->has_pending_changes())
            confirm_discard_changes(proceed);
        else
            service->reload();
        finish();
    });
}

// ---- Close and quit ----------------------------------------------------------

std::string Window::stop_label(TaskStopAction action)
{
    switch (action) {
    case OSTREL_TASK_STOP_ACTION_QUIT:
        return "Quit";
    case OSTREL_TASK_STOP_ACTION_DISCONNECT:
    case OSTREL_TASK_STOP_ACTION_LOGOUT:
        return "Stop and Disconnect";
    case OSTREL_TASK_STOP_ACTION_RECONNECT:
        return "Stop and Reconnect";
    case OSTREL_TASK_STOP_ACTION_SWITCH:
        return "Stop and Switch";
    case OSTREL_TASK_STOP_ACTION_CLOSE:
    default:
        return "Stop and Close";
    }
}

bool Window::is_last_window() const
{
    for (Window* window : app_.windows()) {
        if (window != this)
            return false;
    }
    return true;
}

void Window::close_on_cancel(Gtk::Dialog& dialog, const Glib::RefPtr<Gio::Cancellable>& cancellable)
{
    if (!cancellable)
        return;
    Gtk::Dialog* target = &dialog;
    auto gone = std::make_shared<bool>(false);
    const gulong id = cancellable->connect([target, gone] {
        Glib::signal_idle().connect_once([target, gone] {
            if (!*gone && target->get_visible())
                target->hide();
        });
    });
    // Hiding counts as the end of a chain dialog: ask() frees it then.
    dialog.signal_hide().connect([cancellable, id, gone] {
        if (*gone)
            return;
        *gone = true;
        cancellable->disconnect(id);
    });
}

void Window::ask(std::unique_ptr<Gtk::MessageDialog> owned, const Glib::RefPtr<Gio::Cancellable>& cancellable,
                 std::function<void(int response)> answer)
{
    Gtk::MessageDialog* dialog = owned.release();
    auto answered = std::make_shared<bool>(false);
    dialog->signal_response().connect([dialog, answered, answer](int response) {
        if (*answered)
            return;
        *answered = true;
        dialog->hide();
        if (answer)
            answer(response);
    });
    // A dialog that closed without an answer (cancelled) is freed as well.
    dialog->signal_hide().connect([dialog, answered] {
        *answered = true;
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    close_on_cancel(*dialog, cancellable);
    dialog->show();
    dialog->present();
}

void Window::confirm_discard_changes(Action discard, Action keep, const Glib::RefPtr<Gio::Cancellable>& cancellable)
{
    auto dialog = std::make_unique<Gtk::MessageDialog>(*this, "Warning", false, Gtk::MESSAGE_WARNING,
                                                       Gtk::BUTTONS_NONE, true);
    dialog->set_secondary_text("Discard all changes?\nTips: You can save the changes by pressing: Ctrl + S");
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Discard", Gtk::RESPONSE_ACCEPT);
    dialog->set_default_response(Gtk::RESPONSE_CANCEL);
    ask(std::move(dialog), cancellable, [discard, keep](int response) {
        if (response == Gtk::RESPONSE_ACCEPT) {
            if (discard)
                discard();
        } else if (keep) {
            keep();
        }
    });
}

bool Window::on_delete_event(GdkEventAny*)
{
    confirm_stop_tasks(nullptr, OSTREL_TASK_STOP_ACTION_CLOSE, [this] { close_now(); });
    return true;
}

void Window::request_quit()
{
    confirm_stop_tasks(nullptr, OSTREL_TASK_STOP_ACTION_QUIT, [this] { close_now(); });
}

void Window::close_now()
{
    update_setting();
    if (workspace_tab) {
        workspace_tab->close_metrics_board_windows();
        for (Layouts::Workspace* workspace : workspace_tab->get_workspaces()) {
            if (workspace->connection_service && !workspace->connection_service->is_shutdown)
                workspace->connection_service->shutdown();
        }
    }
    // Hiding removes the window from the application, which frees it.
    hide();
}

void Window::confirm_stop_tasks(Layouts::Workspace* workspace, TaskStopAction action, Action proceed, Action cancelled,
                                const Glib::RefPtr<Gio::Cancellable>& cancellable,
                                const std::shared_ptr<CloseOthersAnswers>& answers)
{
    const bool checks_edits = action == OSTREL_TASK_STOP_ACTION_CLOSE || action == OSTREL_TASK_STOP_ACTION_QUIT ||
                              action == OSTREL_TASK_STOP_ACTION_LOGOUT || action == OSTREL_TASK_STOP_ACTION_RECONNECT;
    std::vector<std::weak_ptr<void>> pending;
    if (checks_edits && workspace_tab) {
        for (Layouts::Workspace* candidate : workspace_tab->get_workspaces()) {
            if (workspace && candidate != workspace)
                continue;
            auto service = candidate->connection_service;
            auto driver = service ? service->get_driver() : nullptr;
            if (driver && driver->has_pending_changes())
                pending.push_back(candidate->life());
        }
    }
    if (pending.empty()) {
        confirm_saved_queries_and_tasks(workspace, action, std::move(proceed), std::move(cancelled), cancellable,
                                        answers);
        return;
    }
    confirm_pending_edits(std::move(pending), 0, workspace, action, std::move(proceed), std::move(cancelled),
                          cancellable, answers);
}

// Asks about the staged changes of each workspace in turn, from `index` on;
// every one must be agreed to before the chain goes on.
void Window::confirm_pending_edits(std::vector<std::weak_ptr<void>> pending, std::size_t index, Layouts::Workspace* workspace,
                                   TaskStopAction action, Action proceed, Action cancelled,
                                   const Glib::RefPtr<Gio::Cancellable>& cancellable,
                                   const std::shared_ptr<CloseOthersAnswers>& answers)
{
    Layouts::Workspace* candidate = nullptr;
    std::shared_ptr<Services::ConnectionService> service;
    std::shared_ptr<Models::DriverModel> driver;
    for (; index < pending.size(); ++index) {
        // A workspace that closed or lost its changes meanwhile is not asked about.
        candidate = nullptr;
        if (pending[index].expired() || !workspace_tab)
            continue;
        for (Layouts::Workspace* open : workspace_tab->get_workspaces()) {
            if (open->life().lock() == pending[index].lock())
                candidate = open;
        }
        service = candidate ? candidate->connection_service : nullptr;
        driver = service ? service->get_driver() : nullptr;
        if (driver && driver->has_pending_changes())
            break;
    }
    if (index >= pending.size()) {
        confirm_saved_queries_and_tasks(workspace, action, std::move(proceed), std::move(cancelled), cancellable,
                                        answers);
        return;
    }
    workspace_tab->select_workspace(candidate);
    present();
    // Reconnecting drops the staged edits once every later question agreed,
    // and only while the workspace keeps the same facade.
    Action next_proceed = proceed;
    if (action == OSTREL_TASK_STOP_ACTION_RECONNECT) {
        next_proceed = [proceed, service, driver] {
            if (service->get_driver() == driver)
                driver->discard_pending();
            if (proceed)
                proceed();
        };
    }
    std::weak_ptr<void> alive = life_;
    confirm_discard_changes(
        [this, alive, pending, index, workspace, action, next_proceed, cancelled, cancellable, answers] {
            if (!alive.expired())
                confirm_pending_edits(pending, index + 1, workspace, action, next_proceed, cancelled, cancellable,
                                      answers);
        },
        cancelled, cancellable);
}

// Unsaved query files: closing several workspaces asks about each unsaved
// query tab and records a kept one in the answers; a single close, quit or
// logout asks once whether to discard them.
void Window::confirm_saved_queries_and_tasks(Layouts::Workspace* workspace, TaskStopAction action, Action proceed,
                                             Action cancelled, Glib::RefPtr<Gio::Cancellable> cancellable,
                                             std::shared_ptr<CloseOthersAnswers> answers)
{
    std::weak_ptr<void> alive = life_;
    auto next = [this, alive, workspace, action, proceed, cancelled, cancellable, answers] {
        if (!alive.expired())
            confirm_running_tasks(workspace, action, proceed, cancelled, cancellable, answers);
    };
    if (action == OSTREL_TASK_STOP_ACTION_CLOSE && answers && workspace && workspace->has_unsaved_queries()) {
        workspace_tab->select_workspace(workspace);
        present();
        workspace->tab_view().confirm_each_unsaved_query(answers, next);
        return;
    }
    if (action == OSTREL_TASK_STOP_ACTION_CLOSE || action == OSTREL_TASK_STOP_ACTION_QUIT ||
        action == OSTREL_TASK_STOP_ACTION_LOGOUT) {
        if (Layouts::QueryView::confirm_discard_unsaved(*this, workspace, cancellable, next, cancelled))
            return;
    }
    next();
}

bool Window::stops_scheduled_runs(Layouts::Workspace* workspace, TaskStopAction action) const
{
    if (!TaskScheduler::shared()->is_busy())
        return false;
    if (action == OSTREL_TASK_STOP_ACTION_QUIT)
        return is_last_window();
    // No Sync window exists in this build.
    if (action == OSTREL_TASK_STOP_ACTION_CLOSE && !workspace)
        return is_last_window();
    return false;
}

void Window::confirm_running_tasks(Layouts::Workspace* workspace, TaskStopAction action, Action proceed, Action cancelled,
                                   Glib::RefPtr<Gio::Cancellable> cancellable,
                                   std::shared_ptr<CloseOthersAnswers> answers)
{
    std::vector<std::shared_ptr<Services::BellTask>> affected;
    bool uses_this_connection = workspace != nullptr;
    const auto workspaces = workspace_tab ? workspace_tab->get_workspaces() : std::vector<Layouts::Workspace*>{};
    Layouts::Workspace* current = get_current_workspace();
    if (auto bell = app_.bell_service()) {
        for (const auto& task : bell->get_running()) {
            if (action != OSTREL_TASK_STOP_ACTION_CLOSE && action != OSTREL_TASK_STOP_ACTION_QUIT &&
                task->get_survives_disconnect())
                continue;
            auto owner = task->get_workspace();
            if (!owner)
                continue;
            auto it = std::find_if(workspaces.begin(), workspaces.end(),
                                   [&](Layouts::Workspace* candidate) { return candidate->bell_workspace() == owner; });
            if (it == workspaces.end() || (workspace && *it != workspace))
                continue;
            affected.push_back(task);
            if (*it == current)
                uses_this_connection = true;
        }
    }
    const bool scheduled = stops_scheduled_runs(workspace, action);

    auto stop_tasks = [affected, answers] {
        for (const auto& task : affected) {
            if (answers)
                answers->stop_later.push_back(task);
            else
                task->request_stop();
        }
    };
    if (affected.empty() && !scheduled) {
        stop_syncs(action, nullptr, std::move(proceed), std::move(cancelled));
        return;
    }

    const std::string primary = scheduled ? "A backup, export or import is running" : "An export or import is running";
    const std::string base = "Quitting Ostrel stops it.";
    std::string secondary;
    if (action == OSTREL_TASK_STOP_ACTION_QUIT || scheduled)
        secondary = base;
    else if (uses_this_connection)
        secondary = "It uses this connection and will be stopped.";
    else
        secondary = "It runs in the background and will be stopped.";

    auto dialog =
        std::make_unique<Gtk::MessageDialog>(*this, primary, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true);
    dialog->set_secondary_text(secondary);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button(stop_label(action), Gtk::RESPONSE_ACCEPT);
    std::weak_ptr<void> alive = life_;
    ask(std::move(dialog), cancellable, [this, alive, action, scheduled, stop_tasks, proceed, cancelled](int response) {
        if (response != Gtk::RESPONSE_ACCEPT) {
            if (cancelled)
                cancelled();
            return;
        }
        if (alive.expired())
            return;
        Action next = proceed;
        if (scheduled)
            next = [this, proceed] { interrupt_scheduled_runs(proceed); };
        stop_syncs(action, stop_tasks, next, cancelled);
    });
}

// No database sync runs in this build, so nothing needs to be asked here.
void Window::stop_syncs(TaskStopAction, Action stop_tasks, Action proceed, Action)
{
    if (stop_tasks)
        stop_tasks();
    if (proceed)
        proceed();
}

void Window::interrupt_scheduled_runs(Action proceed)
{
    auto replied = std::make_shared<bool>(false);
    auto reply = [replied, proceed] {
        if (*replied)
            return;
        *replied = true;
        if (proceed)
            proceed();
    };
    TaskScheduler::shared()->interrupt_all(reply);
    Glib::signal_timeout().connect_seconds_once(reply, 30);
}

} // namespace Ostrel
