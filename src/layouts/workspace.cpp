#include "layouts/workspace.hpp"

#include "application.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_schema.hpp"
#include "layouts/bell_notice_board.hpp"
#include "layouts/connection_form.hpp"
#include "layouts/connection_view.hpp"
#include "layouts/item_tab_view.hpp"
#include "layouts/item_tree_view.hpp"
#include "layouts/main_tab_view.hpp"
#include "layouts/query_tree_view.hpp"
#include "layouts/query_view.hpp"
#include "layouts/quick_look_dialog.hpp"
#include "layouts/table_view.hpp"
#include "layouts/workspace_tab_view.hpp"
#include "logger.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/setting_model.hpp"
#include "services/bell_service.hpp"
#include "services/connection_service.hpp"
#include "services/safe_mode_service.hpp"
#include "services/setting_service.hpp"
#include "window.hpp"

#include <cinttypes>
#include <cstdio>

namespace Ostrel::Layouts {

namespace {

// What background tasks hold of a workspace.
class WorkspaceBellHandle : public Services::BellWorkspace {
public:
    explicit WorkspaceBellHandle(Window& window) : window_(window) {}

    bool deliver_notice(const std::shared_ptr<Services::BellTask>&) override { return false; }
    sigc::connection connect_window_destroyed(const sigc::slot<void()>& slot) override
    {
        return window_.signal_hide().connect(slot);
    }

private:
    Window& window_;
};

Workspace::AccessTokenProvider& access_token_provider()
{
    static Workspace::AccessTokenProvider provider;
    return provider;
}

Workspace::PasswordPrompt& password_prompt()
{
    static Workspace::PasswordPrompt prompt;
    return prompt;
}

std::shared_ptr<Models::SettingModel> settings()
{
    auto service = Services::SettingService::instance();
    return service ? service->settings : nullptr;
}

} // namespace

Gtk::Window* WorkspaceGridHost::get_window()
{
    return &workspace_.get_window();
}

void WorkspaceGridHost::show_error(const std::string& message)
{
    workspace_.show_error(message);
}

void WorkspaceGridHost::show_info(const std::string& message)
{
    workspace_.show_info(message);
}

void WorkspaceGridHost::update_right_sidebar(const SQLRowList& rows, const std::shared_ptr<SQLItem>& item,
                                             SQLRowType type)
{
    workspace_.update_right_sidebar(rows, item, type);
}

void WorkspaceGridHost::update_sidebar_item(const std::shared_ptr<SQLItem>& item, bool invalidate_structure)
{
    workspace_.update_sidebar_item(item, invalidate_structure);
}

Partials::DataViewQuickLook* WorkspaceGridHost::get_quick_look()
{
    return workspace_.get_quick_look();
}

Partials::DataViewQuickLook* WorkspaceGridHost::new_quick_look()
{
    return workspace_.new_quick_look();
}

// ---- What the sidebar trees ask -------------------------------------------------------

std::shared_ptr<Models::DriverModel> WorkspaceSidebarHost::get_driver()
{
    return workspace_.get_driver();
}

Gtk::Window* WorkspaceSidebarHost::get_window()
{
    return &workspace_.get_window();
}

SidebarTabs* WorkspaceSidebarHost::get_sidebar_tabs()
{
    return &workspace_.item_view();
}

void WorkspaceSidebarHost::confirm_stop_tasks(TaskStopAction action, Action proceed, Action cancelled)
{
    workspace_.get_window().confirm_stop_tasks(&workspace_, action, std::move(proceed), std::move(cancelled));
}

void WorkspaceSidebarHost::request_reconnect()
{
    workspace_.request_reconnect();
}

void WorkspaceSidebarHost::close_connection()
{
    workspace_.close_connection();
}

void WorkspaceSidebarHost::set_name(const std::string& name)
{
    workspace_.set_name(name);
}

void WorkspaceSidebarHost::validate_statements(const std::vector<std::string>& statements,
                                               std::function<void(bool)> done)
{
    Window& window = workspace_.get_window();
    auto driver = workspace_.get_driver();
    if (!window.safe_mode_service || !driver) {
        if (done)
            done(false);
        return;
    }
    window.safe_mode_service->validate_queries(window.safe_mode_prompter(), driver->conn,
                                               std::make_shared<const std::vector<std::string>>(statements), false,
                                               std::move(done));
}

void WorkspaceSidebarHost::open_item(const ItemPtr& item)
{
    workspace_.open_item(item);
}

void WorkspaceSidebarHost::open_in_new_tab(const ItemPtr& item)
{
    workspace_.open_in_new_tab(item);
}

void WorkspaceSidebarHost::open_structure(const ItemPtr& item)
{
    workspace_.open_structure(item);
}

void WorkspaceSidebarHost::make_tab_with_item_strong(const ItemPtr& item)
{
    workspace_.make_tab_with_item_strong(item);
}

void WorkspaceSidebarHost::cleanup_tabs()
{
    workspace_.cleanup_tabs();
}

void WorkspaceSidebarHost::refresh_change_actions()
{
    workspace_.refresh_change_actions();
}

void WorkspaceSidebarHost::update_sidebar_item(const ItemPtr& item, bool invalidate)
{
    workspace_.update_sidebar_item(item, invalidate);
}

bool WorkspaceSidebarHost::show_document_mode(const ItemPtr& item, DocumentMode mode)
{
    auto* table = dynamic_cast<TableView*>(workspace_.tab_view().get_current_page());
    if (!item || !table || !table->get_item() || !table->get_item()->compare(item))
        return false;
    table->show_document_mode(mode);
    return true;
}

std::optional<SQLRowList> WorkspaceSidebarHost::get_loaded_table_structure_rows(const ItemPtr& item)
{
    return workspace_.tab_view().get_loaded_table_structure_rows(item);
}

void WorkspaceSidebarHost::reload_loaded_table_structure(const ItemPtr& item)
{
    workspace_.tab_view().reload_loaded_table_structure(item);
}

void WorkspaceSidebarHost::open_file(const FilePtr& file)
{
    workspace_.open_file(file);
}

void WorkspaceSidebarHost::import_file(const FilePtr& file)
{
    workspace_.import_file(file);
}

void WorkspaceSidebarHost::run_file(const FilePtr& file)
{
    if (!file)
        return;
    if (QueryView* query = workspace_.tab_view().import_file(file))
        query->run_all_queries();
}

void WorkspaceSidebarHost::update_file(const FilePtr& node, const std::string& new_path, const std::string& new_name)
{
    workspace_.update_file(node, new_path, new_name);
}

void WorkspaceSidebarHost::reload_queries_lists()
{
    workspace_.reload_queries_lists();
}

void WorkspaceSidebarHost::show_warning(const std::string& message)
{
    workspace_.show_warning(message);
}

void WorkspaceSidebarHost::show_error(const std::string& message)
{
    workspace_.show_error(message);
}

void WorkspaceSidebarHost::show_info(const std::string& message)
{
    workspace_.show_info(message);
}

void WorkspaceSidebarHost::show_reconnect_if_needed()
{
    workspace_.show_reconnect_if_needed();
}

void WorkspaceSidebarHost::open_diagram()
{
    workspace_.get_window().open_diagram();
}

void Workspace::set_access_token_provider(AccessTokenProvider provider)
{
    access_token_provider() = std::move(provider);
}

void Workspace::set_password_prompt(PasswordPrompt prompt)
{
    password_prompt() = std::move(prompt);
}

// ---- Construction -----------------------------------------------------------------

Workspace::Workspace(Window& window)
    : Gtk::Paned(Gtk::ORIENTATION_HORIZONTAL)
    , window_(window)
    , bell_workspace_(std::make_shared<WorkspaceBellHandle>(window))
{
    connection_service = Services::ConnectionService::create(this, false);
    set_position(250);

    sidebar_stack.set_hhomogeneous(false);
    sidebar_stack.set_size_request(200, -1);
    sidebar_stack.get_style_context()->add_class("qx-sidebar");
    sidebar_stack.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    connection_view = Gtk::manage(new ConnectionView(*this));
    sidebar_stack.add(*connection_view, "connection_view");

    main_stack.set_hhomogeneous(false);
    main_stack.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    connection_form = Gtk::manage(new ConnectionForm(*this));
    main_stack.add(*connection_form, "connection_form");

    pack1(sidebar_stack, false, false);
    pack2(main_stack, true, false);
    sidebar_stack.show_all();
    main_stack.show_all();
    sidebar_stack.set_visible_child("connection_view");
    main_stack.set_visible_child("connection_form");

    if (auto model = settings(); model && model->get_workspace_left_pane_position() > 50)
        set_position(model->get_workspace_left_pane_position());
    property_position().signal_changed().connect([this] {
        // Without the left pane there is no divider to remember.
        auto model = settings();
        if (model && left_pane_in_)
            model->set_workspace_left_pane_position(get_position());
    });

    connection_view->signal_selection_changed().connect(
        [this](const ConnectionPtr& conn) { connection_form->show_connection(conn); });
}

ItemTabView& Workspace::item_view() const
{
    if (!item_view_) {
        auto& self = const_cast<Workspace&>(*this);
        item_view_ = Gtk::manage(new ItemTabView(self));
        self.sidebar_stack.add(*item_view_, "item_view");
        item_view_->show_all();
    }
    return *item_view_;
}

MainTabView& Workspace::tab_view() const
{
    if (!tab_view_) {
        auto& self = const_cast<Workspace&>(*this);
        tab_view_ = Gtk::manage(new MainTabView(self));
        self.main_stack.add(*tab_view_, "tab_view");
        tab_view_->show_all();
        tab_view_->signal_row_detail_toggled().connect(
            [&self](bool active) { self.right_sidebar_toggled_.emit(active); });
    }
    return *tab_view_;
}

Workspace::~Workspace()
{
    // Edits not saved in an open Quick Look go with the workspace.
    quick_look_.reset();
    life_.reset();
    ++connect_attempt_;
    cancel_access_token_request();
    reconnect_reset_.disconnect();
    delete reconnect_dialog_;
    reconnect_dialog_ = nullptr;
    if (connection_service && !connection_service->is_shutdown)
        connection_service->shutdown();
}

QuickLookDialog* Workspace::new_quick_look()
{
    if (quick_look_) {
        quick_look_->close();
    }
    // A close normally retires it; make sure the old one never stays current.
    retire_quick_look(quick_look_.get());
    quick_look_ = std::make_unique<QuickLookDialog>(*this);
    QuickLookDialog* created = quick_look_.get();
    created->signal_disposed().connect([this, created] { retire_quick_look(created); });
    return created;
}

void Workspace::retire_quick_look(QuickLookDialog* dialog)
{
    if (!dialog || quick_look_.get() != dialog) {
        return;
    }
    // It may be closing from one of its own button or popover handlers.
    std::shared_ptr<QuickLookDialog> retired(quick_look_.release());
    Glib::signal_idle().connect_once([retired] {});
}

std::shared_ptr<Models::DriverModel> Workspace::get_driver() const
{
    return connection_service ? connection_service->get_driver() : nullptr;
}

bool Workspace::has_schema_selected() const
{
    auto driver = get_driver();
    return driver && driver->selected_schema;
}

// ---- Connection lifecycle ---------------------------------------------------------

void Workspace::init_connection(const ConnectionPtr& conn, const std::optional<std::string>& name)
{
    if (!conn) {
        g_warning("Workspace::init_connection: assertion 'conn != NULL' failed");
        return;
    }
    const unsigned attempt = ++connect_attempt_;
    const std::optional<std::string> database = name;
    cancel_access_token_request();
    set_name(name && !name->empty() ? *name : conn->get_db_name().value_or(""));
    window_.headerbar.set_status_title("Connecting…");
    sidebar_stack.set_visible_child(item_view());
    main_stack.set_visible_child(tab_view());
    auto model = settings();
    place_left_sidebar(!(model && model->get_is_hide_left_sidebar()));

    std::weak_ptr<void> alive = life_;
    if (conn->uses_mssql_entra() && !conn->keeps_mssql_token()) {
        request_access_token(conn, [this, alive, attempt, conn, database](const std::optional<std::string>& token) {
            if (alive.expired() || attempt != connect_attempt_)
                return;
            if (!token) {
                close_connection();
                return;
            }
            connection_service->temp_access_token = *token;
            open_connection(conn, database);
        });
        sign_in_conn_ = conn;
        return;
    }
    if (conn->asks_db_password()) {
        auto password = prompt_for_password(conn->get_name().value_or(""));
        if (alive.expired() || attempt != connect_attempt_)
            return;
        if (!password) {
            close_connection();
            return;
        }
        connection_service->temp_password = std::move(*password);
    }
    open_connection(conn, database);
}

void Workspace::open_connection(const ConnectionPtr& conn, const std::optional<std::string>& name)
{
    is_connecting_state_ = true;
    update_loading_state();
    std::optional<std::string> database = name;
    if (database && database->empty())
        database.reset();
    connection_service->open(conn, database);
    reload_history();
    window_.headerbar.set_status_speed("");
    window_.headerbar.validate_buttons();
    is_connected_ = true;
    auto driver = get_driver();
    if (!driver || !driver->connection)
        close_connection();
}

void Workspace::connection_ready(SQLDriverStatus status)
{
    is_connecting_state_ = false;
    update_loading_state();
    if (status == SQL_DRIVER_STATUS_DISCONNECTED) {
        is_reconnecting_ = false;
        update_title();
    } else {
        if (status == SQL_DRIVER_STATUS_ACTIVE)
            has_live_connection_ = true;
        start_reconnect_reset();
    }
    on_connection_ready_.emit();
}

void Workspace::start_reconnect_reset()
{
    reconnect_reset_.disconnect();
    reconnect_reset_ = Glib::signal_timeout().connect(
        [this] {
            is_reconnecting_ = false;
            update_title();
            return false;
        },
        reconnect_reset_ms);
}

void Workspace::close_connection()
{
    ++connect_attempt_;
    cancel_access_token_request();
    connection_form->cancel_pending_action();
    if (window_.workspace_tab) {
        window_.workspace_tab->remove_metrics_boards_for_workspace(*this);
        window_.workspace_tab->remove_diagrams_for_workspace(*this);
    }
    is_connected_ = false;
    has_live_connection_ = false;
    is_connecting_state_ = false;
    update_loading_state();
    set_name("New...");
    connection_service->shutdown();
    // A typed password that no open took does not outlive the attempt.
    connection_service->temp_password.reset();
    // Trees and tabs never built hold nothing to empty.
    if (item_view_)
        item_view_->clean();
    if (tab_view_) {
        tab_view_->clean();
        tab_view_->reset_split_state();
    }
    sidebar_stack.set_visible_child("connection_view");
    main_stack.set_visible_child("connection_form");
    place_left_sidebar(true);
    window_.headerbar.validate_buttons();
    connection_closed_.emit();
}

void Workspace::disconnect_connection()
{
    auto driver = get_driver();
    if (!driver)
        return;
    is_reconnecting_ = false;
    is_connecting_state_ = false;
    has_live_connection_ = false;
    update_loading_state();
    driver->shutdown();
    driver->status = SQL_DRIVER_STATUS_DISCONNECTED;
    update_title();
    connection_closed_.emit();
}

void Workspace::show_reconnect_if_needed()
{
    if (reconnect_dialog_)
        return;
    is_reconnecting_ = true;
    auto* dialog = new Gtk::MessageDialog(window_, "Database is disconnected.", false, Gtk::MESSAGE_INFO,
                                          Gtk::BUTTONS_OK_CANCEL, true);
    dialog->set_secondary_text("Would you like to reconnect?");
    reconnect_dialog_ = dialog;
    dialog->signal_response().connect([this, dialog](int response) {
        reconnect_dialog_ = nullptr;
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
        if (response == Gtk::RESPONSE_OK)
            request_reconnect();
        else
            start_reconnect_reset();
    });
    dialog->show();
}

void Workspace::request_reconnect()
{
    auto service = connection_service;
    auto captured = get_driver();
    std::weak_ptr<void> alive = life_;
    window_.confirm_stop_tasks(
        this, OSTREL_TASK_STOP_ACTION_RECONNECT,
        [this, alive, service, captured] {
            if (alive.expired() || service->is_shutdown || service->get_driver() != captured)
                return;
            item_view().item_tree_view->show_retrying();
            reconnect(std::nullopt);
        },
        [this, alive] {
            if (!alive.expired())
                is_reconnecting_ = false;
        });
}

void Workspace::reconnect(const std::optional<std::string>& name)
{
    auto driver = get_driver();
    if (!driver) {
        start_reconnect_reset();
        show_action_buttons();
        show_error("Connection is no longer available. Please reconnect from the connection list.");
        return;
    }
    is_reconnecting_ = true;
    window_.headerbar.set_status_title("");
    init_connection(driver->conn, name);
}

void Workspace::request_access_token(const ConnectionPtr& conn, TokenReady ready)
{
    if (!conn) {
        g_warning("Workspace::request_access_token: assertion 'conn != NULL' failed");
        return;
    }
    cancel_access_token_request();
    auto cancellable = Gio::Cancellable::create();
    access_token_cancellable_ = cancellable;
    std::weak_ptr<void> alive = life_;
    auto done = [this, alive, cancellable, ready](const std::optional<std::string>& token,
                                                  const std::optional<std::string>& error) {
        if (alive.expired())
            return;
        const bool cancelled = cancellable->is_cancelled();
        if (error && !cancelled)
            show_error(*error);
        if (access_token_cancellable_ == cancellable) {
            access_token_cancellable_.reset();
            sign_in_conn_.reset();
        }
        if (ready) {
            if (cancelled || error)
                ready(std::optional<std::string>());
            else
                ready(token);
        }
        sign_in_finished_.emit();
    };
    if (access_token_provider()) {
        access_token_provider()(window_, conn, cancellable, done);
        return;
    }
    Glib::signal_idle().connect_once([done] {
        const std::optional<std::string> no_token;
        const std::optional<std::string> error("Microsoft Entra ID sign-in is not available in this build.");
        done(no_token, error);
    });
}

void Workspace::cancel_access_token_request()
{
    auto cancellable = access_token_cancellable_;
    access_token_cancellable_.reset();
    sign_in_conn_.reset();
    if (cancellable)
        cancellable->cancel();
}

std::optional<std::string> Workspace::prompt_for_password(const std::string& connection_name)
{
    if (password_prompt())
        return password_prompt()(*this, connection_name);
    Gtk::Dialog dialog("Password Required", window_, true);
    dialog.property_destroy_with_parent() = true;
    dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("Connect", Gtk::RESPONSE_OK);
    auto* content = dialog.get_content_area();
    content->property_margin() = 20;
    content->set_spacing(12);
    Gtk::Label intro("Enter password for connection:");
    intro.set_halign(Gtk::ALIGN_START);
    Gtk::Label name;
    name.set_markup("<b>" + Glib::Markup::escape_text(connection_name) + "</b>");
    name.set_halign(Gtk::ALIGN_START);
    Gtk::Entry entry;
    entry.set_placeholder_text("Password");
    entry.set_visibility(false);
    entry.set_size_request(300, -1);
    entry.set_icon_from_icon_name("zv-eye-slash-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    entry.signal_icon_press().connect([&entry](Gtk::EntryIconPosition, const GdkEventButton*) {
        entry.set_visibility(!entry.get_visibility());
        entry.set_icon_from_icon_name(entry.get_visibility() ? "zv-eye-symbolic" : "zv-eye-slash-symbolic",
                                      Gtk::ENTRY_ICON_SECONDARY);
    });
    entry.signal_activate().connect([&dialog] { dialog.response(Gtk::RESPONSE_OK); });
    content->pack_start(intro, false, false);
    content->pack_start(name, false, false);
    content->pack_start(entry, false, false);
    content->show_all();
    entry.grab_focus();
    const int response = dialog.run();
    std::optional<std::string> typed;
    if (response == Gtk::RESPONSE_OK)
        typed = entry.get_text();
    entry.set_text("");
    return typed;
}

// ---- Loading state ----------------------------------------------------------------

void Workspace::begin_database_task()
{
    ++running_database_task_count_;
    update_loading_state();
}

void Workspace::end_database_task()
{
    if (running_database_task_count_ > 0)
        --running_database_task_count_;
    update_loading_state();
}

void Workspace::update_loading_state()
{
    const bool loading = get_is_loading();
    if (loading == was_loading_)
        return;
    was_loading_ = loading;
    loading_changed_.emit(loading);
}

// ---- Message dialogs --------------------------------------------------------------

Gtk::MessageDialog* Workspace::message_dialog(const std::string& message, Gtk::MessageType type,
                                              Gtk::ButtonsType buttons)
{
    auto* dialog = new Gtk::MessageDialog(window_, message, false, type, buttons, true);
    dialog->signal_response().connect([dialog](int) {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    return dialog;
}

void Workspace::show_error(const std::string& message)
{
    std::string text = message;
    auto driver = get_driver();
    if (message == "Failed to connect to Redis." && driver && driver->conn &&
        driver->conn->get_db_driver().value_or("") == "Redis" && has_live_connection_)
        text = "Failed to reach Redis server.";
    Gtk::MessageDialog* dialog = message_dialog(text, Gtk::MESSAGE_ERROR);
    for (Window* window : window_.get_app().windows()) {
        if (window && window->bell_board &&
            window->bell_board->move_bell_notice_to_error_dialog(bell_workspace_, *dialog, window_.bell_board)) {
            window_.present();
            dialog->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
            dialog->present();
            return;
        }
    }
    dialog->show();
}

void Workspace::show_info(const std::string& message)
{
    message_dialog(message, Gtk::MESSAGE_INFO)->show();
}

void Workspace::show_warning(const std::string& message)
{
    message_dialog(message, Gtk::MESSAGE_WARNING)->show();
}

void Workspace::show_bootstrap_error(const std::string& title, const std::string& text, std::function<void()> closed)
{
    Gtk::MessageDialog* dialog = message_dialog(title, Gtk::MESSAGE_ERROR);
    dialog->set_secondary_text(text);
    if (closed)
        dialog->signal_response().connect([closed](int) { closed(); });
    dialog->show();
}

bool Workspace::show_nothing_saved(const std::string& details, bool offer_row_identity)
{
    Gtk::MessageDialog dialog(window_, "Nothing was saved", false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_NONE, true);
    dialog.set_secondary_text(details);
    dialog.add_button("OK", Gtk::RESPONSE_CANCEL);
    if (offer_row_identity)
        dialog.add_button("Save Again with Row Identity", Gtk::RESPONSE_ACCEPT);
    return dialog.run() == Gtk::RESPONSE_ACCEPT;
}

// ---- Title bar and window title ---------------------------------------------------

std::string Workspace::traffic_text(int64_t bytes_in, int64_t bytes_out)
{
    const int64_t total = bytes_in + bytes_out;
    char text[64];
    if (total > 999999)
        std::snprintf(text, sizeof text, "%.2f MB/s", static_cast<double>(total) / 1000000.0);
    else if (total > 999)
        std::snprintf(text, sizeof text, "%" PRId64 " KB/s", total / 1000);
    else
        std::snprintf(text, sizeof text, "%" PRId64 " B/s", total);
    return text;
}

void Workspace::report_traffic(int64_t bytes_in, int64_t bytes_out)
{
    if (window_.get_current_workspace() != this)
        return;
    window_.headerbar.set_status_speed(traffic_text(bytes_in, bytes_out));
}

void Workspace::set_name(const std::string& name)
{
    if (window_.workspace_tab)
        window_.workspace_tab->update_tab_title(name, *this);
}

void Workspace::update_title()
{
    window_.update_title();
}

std::string Workspace::get_current_tab_title() const
{
    const std::string title = tab_view_ ? tab_view_->get_active_tab_title() : std::string();
    return title.empty() ? std::string() : "  :  " + title;
}

void Workspace::refresh_change_actions()
{
    window_.headerbar.update_change_actions();
}

// ---- Sidebars and console ---------------------------------------------------------

bool Workspace::get_left_sidebar_active() const
{
    return left_pane_in_;
}

void Workspace::place_left_sidebar(bool is_shown)
{
    if (is_shown == left_pane_in_)
        return;
    if (is_shown) {
        pack1(sidebar_stack, false, false);
        sidebar_stack.show_all();
    } else {
        remove(sidebar_stack);
    }
    left_pane_in_ = is_shown;
    left_sidebar_toggled_.emit(is_shown);
}

void Workspace::set_left_sidebar_active(bool is_active)
{
    if (!is_connected_ || is_active == left_pane_in_)
        return;
    if (is_active)
        sidebar_stack.set_visible_child(item_view());
    if (auto model = settings())
        model->set_is_hide_left_sidebar(is_active ? 0 : 1);
    place_left_sidebar(is_active);
}

bool Workspace::get_right_sidebar_active() const
{
    return tab_view().get_row_detail_active();
}

void Workspace::set_right_sidebar_active(bool is_active)
{
    tab_view().set_row_detail_active(is_active);
}

void Workspace::toggle_right_sidebar()
{
    tab_view().toggle_row_detail();
}

void Workspace::focus_row_detail_column(const std::string& column_name)
{
    tab_view().focus_row_detail_column(column_name);
}

bool Workspace::get_console_active() const
{
    return tab_view().get_console_active();
}

void Workspace::set_console_active(bool is_active)
{
    tab_view().set_console_active(is_active);
    console_toggled_.emit(is_active);
}

// ---- Other databases of the connection ---------------------------------------------

void Workspace::open_database(const std::shared_ptr<SQLDatabase>& database)
{
    auto driver = get_driver();
    if (!database || !driver || !window_.workspace_tab)
        return;
    window_.workspace_tab->add_workspace(database, driver->conn);
}

void Workspace::open_database_then_add_and_apply_filter(const std::shared_ptr<SQLDatabase>& database,
                                                        const std::string& schema, const std::string& name,
                                                        const FilterPtr& filter)
{
    auto driver = get_driver();
    if (!database || !driver || !window_.workspace_tab)
        return;
    Workspace* target = window_.workspace_tab->add_workspace(database, driver->conn);
    auto facade = target ? target->get_driver() : nullptr;
    if (!facade)
        return;
    // The item opens once, at the first time the connection is active;
    // later reloads of that workspace leave its tabs alone.
    auto handler = std::make_shared<sigc::connection>();
    std::weak_ptr<void> alive = target->life();
    *handler = facade->signal_on_connection_ready().connect(
        [target, alive, handler, schema, name, filter](SQLDriverStatus status) {
            if (alive.expired() || status != SQL_DRIVER_STATUS_ACTIVE)
                return;
            auto current = target->get_driver();
            if (!current)
                return;
            handler->disconnect();
            current->load_sections();
            if (alive.expired())
                return;
            auto item = current->find_item_for_name(schema, name, std::nullopt);
            if (!item) {
                Logger::log_debug("couldn't find item for name %s in new workspace \n", name.c_str());
                return;
            }
            target->tab_view().open_item_and_show_filter(item, filter);
            target->item_view().select_sidebar_item(item);
        });
}

void Workspace::reload_queries_lists()
{
    for (Window* window : window_.get_app().windows()) {
        if (!window || !window->workspace_tab)
            continue;
        for (Workspace* workspace : window->workspace_tab->get_workspaces())
            // A list not built yet reads the files when it is.
            if (workspace->item_view_)
                workspace->item_view_->query_tree_view->reload_items();
    }
}

// ---- Forwarding ---------------------------------------------------------------------

void Workspace::open_item(const ItemPtr& item)
{
    if (item)
        tab_view().open_item(item);
}

void Workspace::open_in_new_tab(const ItemPtr& item)
{
    if (item)
        tab_view().open_item_in_new_tab(item);
}

void Workspace::open_structure(const ItemPtr& item)
{
    if (item)
        tab_view().open_structure(item);
}

void Workspace::add_and_apply_filter(const ItemPtr& item, const FilterPtr& filter)
{
    if (!item || !filter)
        return;
    tab_view().open_item_and_show_filter(item, filter);
    item_view().select_sidebar_item(item);
}

void Workspace::import_file(const FilePtr& file)
{
    if (file)
        tab_view().import_file(file);
}

void Workspace::open_file(const FilePtr& file)
{
    if (file)
        tab_view().confirm_open_file(file);
}

void Workspace::update_file(const FilePtr& file, const std::string& new_path, const std::string& new_name)
{
    if (!file)
        return;
    tab_view().update_file(file, new_path, new_name);
    update_title();
}

void Workspace::make_tab_with_item_strong(const ItemPtr& item)
{
    if (item)
        tab_view().make_tab_with_item_strong(item);
}

void Workspace::make_tab_strong(Gtk::Widget& tab)
{
    tab_view().make_tab_strong(tab);
}

void Workspace::update_selected_rows(SQLRowType type)
{
    tab_view().update_selected_rows(type);
}

void Workspace::update_right_sidebar(const SQLRowList& rows, const ItemPtr& item, SQLRowType type)
{
    tab_view().update_row_detail(rows, item, type);
}

void Workspace::log_to_console(const std::string& query)
{
    tab_view().log_to_console(query);
}

void Workspace::reload_console()
{
    // A console not built yet starts current.
    if (tab_view_)
        tab_view_->reload_console();
}

void Workspace::reload_tabs()
{
    tab_view().reload_tabs();
}

void Workspace::cleanup_tabs()
{
    tab_view().cleanup_tabs();
}

void Workspace::update_tabs()
{
    tab_view().update_tabs();
}

void Workspace::show_table_data()
{
    tab_view().show_current_table_data();
}

void Workspace::show_table_structure()
{
    tab_view().show_current_table_structure();
}

void Workspace::new_editor_tab()
{
    if (has_schema_selected())
        tab_view().new_editor_tab();
}

void Workspace::run_query()
{
    if (!has_schema_selected())
        return;
    if (tab_view().is_query_tab())
        tab_view().run_current_query();
    else
        tab_view().new_editor_tab();
}

void Workspace::insert_and_run_query(const std::string& code)
{
    if (has_schema_selected())
        tab_view().insert_and_run_query(code);
}

void Workspace::beautify_query()
{
    if (has_schema_selected() && tab_view().is_query_tab())
        tab_view().beautify_current_query();
}

void Workspace::uglify_query()
{
    if (has_schema_selected() && tab_view().is_query_tab())
        tab_view().uglify_current_query();
}

void Workspace::toggle_comments(CommentType comment_type)
{
    if (has_schema_selected() && tab_view().is_query_tab())
        tab_view().toggle_comments(comment_type);
}

void Workspace::save_current_query()
{
    if (tab_view().is_query_tab())
        tab_view().save_current_query();
}

void Workspace::activate_search()
{
    if (!has_schema_selected())
        connection_view->focus_search_bar();
    else
        tab_view().show_search();
}

void Workspace::next_tab()
{
    tab_view().next_tab();
}

void Workspace::previous_tab()
{
    tab_view().previous_tab();
}

void Workspace::close_current_tab()
{
    tab_view().close_current_tab();
}

int Workspace::tabs_count() const
{
    return tab_view_ ? tab_view_->tabs_count() : 0;
}

bool Workspace::has_unsaved_queries() const
{
    return tab_view_ && tab_view_->has_unsaved_queries();
}

void Workspace::go_back()
{
    tab_view().go_back();
}

void Workspace::go_forward()
{
    tab_view().go_forward();
}

void Workspace::reload_history()
{
    item_view().reload_history();
}

void Workspace::reload_sidebar_schemas()
{
    item_view().reload_schemas();
}

void Workspace::reload_sidebar_items()
{
    item_view().reload_items();
    update_title();
    refresh_change_actions();
    if (window_.workspace_tab)
        window_.workspace_tab->sync_diagrams_for_workspace(*this);
}

void Workspace::update_sidebar_item(const ItemPtr& item, bool invalidate_structure)
{
    if (!item)
        return;
    item_view().update_sidebar_item(item, invalidate_structure);
    refresh_change_actions();
}

void Workspace::change_schema(const std::shared_ptr<SQLSchema>& schema)
{
    if (schema)
        item_view().change_schema(schema);
}

void Workspace::show_action_buttons()
{
    item_view().show_action_buttons();
}

void Workspace::show_database_search()
{
    if (!connection_service->is_shutdown && get_driver())
        item_view().item_tree_view->show_database_search();
}

} // namespace Ostrel::Layouts
