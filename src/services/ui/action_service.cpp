#include "services/ui/action_service.hpp"

#include "models/setting_model.hpp"
#include "services/setting_service.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace Ostrel::Services {

namespace {

constexpr const char* kCommit = "action_commit";
constexpr const char* kSaveQuery = "action_save_query";

// The class tables, built once on first use.
struct ActionTables {
    std::vector<std::string> names;
    ActionService::AccelMap primary;
    ActionService::AliasMap fixed;
    ActionService::AliasMap registered;
    std::vector<std::shared_ptr<const KeymapShortcut>> shortcuts;
    std::shared_ptr<ActionService::ActionSet> keymap_actions = std::make_shared<ActionService::ActionSet>();

    void add_default_accelerator(const std::string& action, const std::string& accelerator)
    {
        if (primary.count(action) == 0)
            primary.emplace(action, accelerator);
        else
            fixed.emplace(action, accelerator);
        registered.emplace(action, accelerator);
    }

    void add_keymap_shortcut(const char* section, const char* display_name, const char* action)
    {
        shortcuts.push_back(std::make_shared<const KeymapShortcut>(section, display_name, action));
        keymap_actions->insert(action);
    }

    ActionTables()
    {
        struct Entry {
            const char* name;
            std::vector<const char*> accels;
        };
        // Every window action in the order it is added, with its default
        // accelerators (the first is the primary one, the rest aliases).
        // Save query has none of its own: it always gets commit's.
        const Entry entries[] = {
            {"action_escape", {"Escape"}},
            {"action_open_anything", {"<Control>p"}},
            {"action_new_window", {"<Control><Shift>n"}},
            {"action_new_workspace", {"<Control>n"}},
            {"action_open_metrics_board", {}},
            {"action_open_diagram", {}},
            {"action_new_tab", {"<Control>t"}},
            {"action_close_tab", {"<Control>w"}},
            {"action_next_tab", {"<Control>bracketright"}},
            {"action_previous_tab", {"<Control>bracketleft"}},
            {"action_next_pane", {}},
            {"action_previous_pane", {}},
            {"action_go_back", {"<Alt>Left"}},
            {"action_go_forward", {"<Alt>Right"}},
            {"action_next_workspace", {"<Control><Shift>bracketright", "<Control><Shift>braceright"}},
            {"action_previous_workspace", {"<Control><Shift>bracketleft", "<Control><Shift>braceleft"}},
            {"action_show_table_data", {"<Control><Alt>bracketleft"}},
            {"action_show_table_structure", {"<Control><Alt>bracketright"}},
            {"action_jump_in_grid", {"<Control>l", "<Control>g"}},
            {"action_activate_search", {"<Control>f"}},
            {"action_reload", {"<Control>r"}},
            {"action_new_connection", {"<Control><Shift>n"}},
            {"action_toggle_right_sidebar", {"<Control>KP_Space"}},
            {"action_toggle_left_sidebar", {}},
            {"action_discard", {}},
            {"action_preview_sql", {"<Control><Shift>p"}},
            {"action_open_database", {"<Control>k"}},
            {"action_commit", {"<Control>s"}},
            {"action_save_query", {}},
            {"action_open_settings", {"<Control>comma"}},
            {"action_open_mcp_settings", {}},
            {"action_open_mcp_activity", {}},
            {"action_open_process_list", {"<Control>period"}},
            {"action_open_user_management", {}},
            {"action_search_in_database", {}},
            {"action_backup", {}},
            {"action_restore", {}},
            {"action_sync", {}},
            {"action_beautify_query", {"<Control>i"}},
            {"action_uglify_query", {"<Control><Shift>i"}},
            {"action_run_query", {"<Control>Return"}},
            {"action_run_all_queries", {"<Control><Shift>Return"}},
            {"action_cancel_all_queries", {}},
            {"action_logout", {"<Control>Escape"}},
            {"action_quit", {"<Control>q"}},
            {"action_zoom_default", {"<Control>0", "<Control>KP_0"}},
            {"action_zoom_in", {"<Control>plus", "<Control>equal", "<Control>KP_Add"}},
            {"action_zoom_out", {"<Control>minus", "<Control>KP_Subtract"}},
            {"action_toggle_comments", {"<Control>slash"}},
            {"action_toggle_block_comments", {"<Control><Alt>slash"}},
        };
        for (const auto& entry : entries) {
            names.emplace_back(entry.name);
            for (const char* accel : entry.accels)
                add_default_accelerator(entry.name, accel);
        }

        add_keymap_shortcut("Navigate", "Select Next Pane", "action_next_pane");
        add_keymap_shortcut("Navigate", "Select Previous Pane", "action_previous_pane");
        add_keymap_shortcut("Navigate", "Select Next Tab", "action_next_tab");
        add_keymap_shortcut("Navigate", "Select Previous Tab", "action_previous_tab");
        add_keymap_shortcut("Navigate", "Go Back", "action_go_back");
        add_keymap_shortcut("Navigate", "Go Forward", "action_go_forward");
        add_keymap_shortcut("Navigate", "Select Next Workspace", "action_next_workspace");
        add_keymap_shortcut("Navigate", "Select Previous Workspace", "action_previous_workspace");
        add_keymap_shortcut("Table grid", "Show table data", "action_show_table_data");
        add_keymap_shortcut("Table grid", "Show table structure", "action_show_table_structure");
        add_keymap_shortcut("Table grid", "Jump to Column or Row", "action_jump_in_grid");
        add_keymap_shortcut("SQL Editor", "Toggle Line Comment", "action_toggle_comments");
        add_keymap_shortcut("SQL Editor", "Toggle Block Comment", "action_toggle_block_comments");
        add_keymap_shortcut("SQL Editor", "Increase Font Size", "action_zoom_in");
        add_keymap_shortcut("SQL Editor", "Decrease Font Size", "action_zoom_out");
        add_keymap_shortcut("SQL Editor", "Run Current Query", "action_run_query");
        add_keymap_shortcut("SQL Editor", "Run All Queries", "action_run_all_queries");
    }
};

ActionTables& tables()
{
    static ActionTables instance;
    return instance;
}

void erase_key(ActionService::AliasMap& map, const std::string& key)
{
    map.erase(key);
}

} // namespace

std::shared_ptr<ActionService> ActionService::create(const Glib::RefPtr<Gtk::Application>& app,
                                                     Gtk::ApplicationWindow* window,
                                                     std::shared_ptr<SettingService> settings)
{
    if (!app) {
        g_critical("ActionService::create: assertion '%s' failed", "app != NULL");
        return nullptr;
    }
    if (!window) {
        g_critical("ActionService::create: assertion '%s' failed", "window != NULL");
        return nullptr;
    }
    auto service = std::make_shared<ActionService>(app, window, std::move(settings));
    service->construct();
    return service;
}

ActionService::ActionService(const Glib::RefPtr<Gtk::Application>& app, Gtk::ApplicationWindow* window,
                             std::shared_ptr<SettingService> settings)
    : app_(app)
    , window_(window)
    , settings_(std::move(settings))
{
    tables();
}

ActionService::~ActionService() = default;

void ActionService::construct()
{
    actions_ = Gio::SimpleActionGroup::create();
    for (const auto& name : tables().names) {
        // The window keeps the group; an activation after the service is
        // gone does nothing.
        std::weak_ptr<ActionService> weak = weak_from_this();
        actions_->add_action(name, [weak, name] {
            if (auto self = weak.lock())
                self->activate(name);
        });
    }
    window_->insert_action_group("win", actions_);
    load_keymap();
    set_change_actions_enabled(false);
}

std::shared_ptr<SettingService> ActionService::settings() const
{
    return settings_ ? settings_ : SettingService::instance();
}

void ActionService::set_handler(const std::string& action, std::function<void()> handler)
{
    if (handler)
        handlers_[action] = std::move(handler);
    else
        handlers_.erase(action);
}

void ActionService::activate(const std::string& action)
{
    auto found = handlers_.find(action);
    if (found != handlers_.end()) {
        // A copy: the handler may replace itself.
        auto handler = found->second;
        handler();
        return;
    }
    if (action == "action_zoom_in")
        zooming(true);
    else if (action == "action_zoom_out")
        zooming(false);
    else if (action == "action_zoom_default")
        zoom_default();
    else if (action == "action_cancel_all_queries")
        show_cancel_all_queries_notice();
}

void ActionService::set_action_enabled(const std::string& action, bool enabled)
{
    auto found = actions_->lookup_action(action);
    auto simple = Glib::RefPtr<Gio::SimpleAction>::cast_dynamic(found);
    if (simple)
        simple->set_enabled(enabled);
}

void ActionService::set_change_actions_enabled(bool enabled)
{
    set_action_enabled("action_discard", enabled);
    set_action_enabled("action_preview_sql", enabled);
    set_action_enabled(kCommit, enabled);
    set_action_enabled(kSaveQuery, !enabled);
}

// ---- Shortcuts ----

void ActionService::replace_keymap(std::shared_ptr<AccelMap> overrides)
{
    keymap_service_ = KeymapService::create(tables().primary, tables().fixed, tables().keymap_actions,
                                            std::move(overrides));
    register_all_accelerators();
}

void ActionService::load_keymap()
{
    auto overrides = std::make_shared<AccelMap>();
    if (auto store = settings()) {
        for (const auto& [action, accel] : store->load_keymap()) {
            // Members that held no text are skipped.
            if (accel)
                (*overrides)[action] = *accel;
        }
    }
    replace_keymap(std::move(overrides));
}

void ActionService::restore_keymap_defaults()
{
    if (auto store = settings())
        store->delete_keymap();
    replace_keymap(std::make_shared<AccelMap>());
}

void ActionService::register_all_accelerators()
{
    tables().registered.clear();
    for (const auto& [action, accel] : tables().primary)
        register_action_accelerators(action);
    for (const auto& action : *tables().keymap_actions) {
        if (tables().primary.count(action) == 0)
            register_action_accelerators(action);
    }
}

void ActionService::register_action_accelerators(const std::string& action)
{
    auto& registered = tables().registered;
    erase_key(registered, action);
    std::vector<Glib::ustring> accels;
    for (const auto& accel : keymap_service_->active_accels(action)) {
        registered.emplace(action, accel);
        accels.emplace_back(accel);
    }
    auto app = get_app();
    if (!app)
        return;
    app->set_accels_for_action("win." + action, accels);
    if (action == kCommit)
        app->set_accels_for_action(std::string("win.") + kSaveQuery, accels);
}

void ActionService::save_overrides()
{
    if (auto store = settings())
        store->save_keymap(*keymap_service_->current_overrides());
}

std::optional<std::string> ActionService::current_accel(const std::string& action) const
{
    return keymap_service_->current_accel(action);
}

void ActionService::set_accel(const std::string& action, const std::string& accelerator)
{
    if (!is_keymap_action(action))
        return;
    keymap_service_->set_accel(action, accelerator);
    register_action_accelerators(action);
    save_overrides();
}

void ActionService::clear_accel(const std::string& action)
{
    if (!is_keymap_action(action))
        return;
    keymap_service_->clear_accel(action);
    register_action_accelerators(action);
    save_overrides();
}

void ActionService::reset_accel(const std::string& action)
{
    if (!is_keymap_action(action))
        return;
    keymap_service_->reset_accel(action);
    register_action_accelerators(action);
    save_overrides();
}

bool ActionService::is_customized(const std::string& action) const
{
    return is_keymap_action(action) && keymap_service_->current_overrides()->count(action) > 0;
}

bool ActionService::has_customized_shortcuts() const
{
    for (const auto& action : *tables().keymap_actions) {
        if (is_customized(action))
            return true;
    }
    return false;
}

bool ActionService::is_reserved(const std::string& accelerator) const
{
    return keymap_service_->is_reserved(accelerator);
}

std::optional<std::string> ActionService::conflicting_action(const std::string& accelerator,
                                                             const std::optional<std::string>& ignored) const
{
    return keymap_service_->conflicting_action(accelerator, ignored);
}

// ---- Class-level ----

const std::vector<std::string>& ActionService::action_names() { return tables().names; }
const ActionService::AccelMap& ActionService::primary_action_accelerators() { return tables().primary; }
const ActionService::AliasMap& ActionService::fixed_action_accelerators() { return tables().fixed; }
const ActionService::AliasMap& ActionService::action_accelerators() { return tables().registered; }

const std::vector<std::shared_ptr<const KeymapShortcut>>& ActionService::keymap_catalog()
{
    return tables().shortcuts;
}

std::optional<std::string> ActionService::default_accel(const std::string& action)
{
    auto found = tables().primary.find(action);
    if (found == tables().primary.end())
        return std::nullopt;
    return found->second;
}

bool ActionService::is_keymap_action(const std::string& action)
{
    return tables().keymap_actions->count(action) > 0;
}

std::string ActionService::action_display_name(const std::string& action)
{
    for (const auto& shortcut : tables().shortcuts) {
        if (shortcut->action == action)
            return shortcut->display_name;
    }
    return action;
}

std::optional<std::string> ActionService::accelerator_label(const std::optional<std::string>& accelerator)
{
    if (!accelerator || accelerator->empty())
        return std::nullopt;
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    gtk_accelerator_parse(accelerator->c_str(), &key, &mods);
    if (key == 0)
        return std::nullopt;
    gchar* label = gtk_accelerator_get_label(key, mods);
    if (!label)
        return std::nullopt;
    std::string text(label);
    g_free(label);
    return text;
}

std::optional<std::string> ActionService::action_accelerator_label(const std::string& action)
{
    // Registration records the primary accelerator before the aliases.
    auto range = tables().registered.equal_range(action);
    for (auto it = range.first; it != range.second; ++it) {
        if (auto label = accelerator_label(it->second))
            return label;
    }
    return std::nullopt;
}

void ActionService::action_from_group(const std::string& action, const Glib::RefPtr<Gio::ActionGroup>& group)
{
    if (!group) {
        g_critical("ActionService::action_from_group: assertion '%s' failed", "group != NULL");
        return;
    }
    group->activate_action(action);
}

std::function<void(const std::string& uri)>& ActionService::uri_handler()
{
    static std::function<void(const std::string& uri)> handler;
    return handler;
}

void ActionService::show_uri(const std::string& uri)
{
    if (const auto& handler = uri_handler()) {
        handler(uri);
        return;
    }
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(nullptr, uri.c_str(), GDK_CURRENT_TIME, &error)) {
        std::fputs(error ? error->message : "", stdout);
        std::fflush(stdout);
        g_clear_error(&error);
    }
}

void ActionService::show_item_in_file_manager(const Glib::RefPtr<Gio::File>& file)
{
    if (!file) {
        g_critical("ActionService::show_item_in_file_manager: assertion '%s' failed", "file != NULL");
        return;
    }
    const std::string uri = file->get_uri();
    GError* error = nullptr;
    GDBusProxy* proxy = g_dbus_proxy_new_for_bus_sync(
        G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_NONE, nullptr, "org.freedesktop.FileManager1",
        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", nullptr, &error);
    bool shown = false;
    if (proxy) {
        const gchar* items[] = {uri.c_str(), nullptr};
        GVariant* reply = g_dbus_proxy_call_sync(proxy, "ShowItems", g_variant_new("(^ass)", items, ""),
                                                 G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply) {
            g_variant_unref(reply);
            shown = true;
        }
        g_object_unref(proxy);
    }
    g_clear_error(&error);
    if (shown)
        return;
    auto parent = file->get_parent();
    show_uri(parent ? parent->get_uri() : uri);
}

void ActionService::open_single_instance_dialog(Gtk::Window*& slot, const std::function<Gtk::Window*()>& make)
{
    if (slot) {
        slot->present();
        return;
    }
    Gtk::Window* dialog = make ? make() : nullptr;
    if (!dialog)
        return;
    slot = dialog;
    Gtk::Window** slot_address = &slot;
    struct Link {
        Gtk::Window** slot;
        Gtk::Window* dialog;
    };
    auto* link = new Link{slot_address, dialog};
    g_signal_connect_data(
        dialog->gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) {
            auto* l = static_cast<Link*>(data);
            if (*l->slot == l->dialog)
                *l->slot = nullptr;
        }),
        link, [](gpointer data, GClosure*) { delete static_cast<Link*>(data); }, GConnectFlags(0));
    dialog->show_all();
    dialog->present();
}

Gtk::MessageDialog* ActionService::show_driver_unsupported_warning(Gtk::Window* parent)
{
    auto* dialog = new Gtk::MessageDialog("This feature isn't available for this driver", false,
                                          Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
    if (parent)
        dialog->set_transient_for(*parent);
    dialog->set_title("Warning");
    dialog->signal_response().connect([dialog](int) { delete dialog; });
    dialog->show();
    return dialog;
}

void ActionService::show_cancel_all_queries_notice()
{
    Gtk::MessageDialog dialog("\"Cancel request\" coming soon", false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
    if (window_)
        dialog.set_transient_for(*window_);
    dialog.run();
}

void ActionService::zooming(bool up)
{
    auto store = settings();
    if (!store || !store->settings)
        return;
    const int32_t current = store->settings->get_sql_editor_font_size();
    int32_t next = up ? current + 1 : current - 1;
    if (next <= 8)
        next = 9;
    else if (next > 100)
        next = 100;
    if (next == current)
        return;
    store->settings->set_editor_font_size(next);
    store->save();
    store->signal_editor_font_size_changed().emit();
}

void ActionService::zoom_default()
{
    auto store = settings();
    if (!store || !store->settings)
        return;
    constexpr int32_t kDefault = 12;
    if (store->settings->get_editor_font_size() == kDefault)
        return;
    store->settings->set_editor_font_size(kDefault);
    store->save();
    store->signal_editor_font_size_changed().emit();
}

} // namespace Ostrel::Services
