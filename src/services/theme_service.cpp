#include "services/theme_service.hpp"

#include "services/color_scheme_service.hpp"
#include "services/theme_catalog.hpp"
#include "utils.hpp"

#include <glibmm/miscutils.h>

#include <cstdio>

namespace Ostrel::Services {

using Models::SettingModel;

namespace {

constexpr const char* color_scheme_path = "/org/gnome/desktop/interface/color-scheme";
// Library variables of a bundled program that must not reach "dconf".
constexpr const char* unsafe_variables[] = {"LD_LIBRARY_PATH",  "LD_PRELOAD",        "GI_TYPELIB_PATH",
                                            "GIO_MODULE_DIR",   "GIO_EXTRA_MODULES", "GSETTINGS_SCHEMA_DIR"};

// Starts "dconf <command>" on the colour scheme key, its output piped and its
// errors dropped; null (with `error` set) when it cannot start.
GSubprocess* spawn_dconf(const char* command, GError** error)
{
    GSubprocessLauncher* launcher =
        g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                                G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    for (const char* variable : unsafe_variables)
        g_subprocess_launcher_unsetenv(launcher, variable);
    GSubprocess* child = g_subprocess_launcher_spawn(launcher, error, "dconf", command, color_scheme_path, nullptr);
    g_object_unref(launcher);
    return child;
}

} // namespace

ThemeService::~ThemeService()
{
    if (dconf_cancel_)
        g_cancellable_cancel(dconf_cancel_);
    if (dconf_monitor_) {
        g_subprocess_force_exit(dconf_monitor_);
        g_object_unref(dconf_monitor_);
    }
    if (dconf_lines_)
        g_object_unref(dconf_lines_);
    if (dconf_cancel_)
        g_object_unref(dconf_cancel_);
    if (desktop_settings_) {
        g_signal_handlers_disconnect_by_data(desktop_settings_, this);
        g_object_unref(desktop_settings_);
    }
}

void ThemeService::copy_fonts(const SettingModel& source, SettingModel& target)
{
    target.set_editor_font_family(source.get_editor_font_family());
    target.set_editor_font_face(source.get_editor_font_face());
    target.set_editor_font_size(source.get_editor_font_size());
    target.set_editor_line_height(source.get_editor_line_height());
    target.set_data_table_font_family(source.get_data_table_font_family());
    target.set_data_table_font_face(source.get_data_table_font_face());
    target.set_data_table_font_size(source.get_data_table_font_size());
    target.set_data_table_padding(source.get_data_table_padding());
    target.set_sidebar_font_family(source.get_sidebar_font_family());
    target.set_sidebar_font_face(source.get_sidebar_font_face());
    target.set_sidebar_font_size(source.get_sidebar_font_size());
    target.set_left_sidebar_padding(source.get_left_sidebar_padding());
    target.set_console_font_family(source.get_console_font_family());
    target.set_console_font_face(source.get_console_font_face());
    target.set_console_font_size(source.get_console_font_size());
}

void ThemeService::set_system_prefers_dark(bool value)
{
    if (system_prefers_dark_ == value)
        return;
    system_prefers_dark_ = value;
    signal_system_appearance_changed_.emit();
}

void ThemeService::read_system_preference()
{
    set_system_prefers_dark(read_color_scheme() == "prefer-dark");
}

std::string ThemeService::read_color_scheme()
{
    if (!Glib::getenv("APPIMAGE").empty())
        return read_color_scheme_dconf();
    static constexpr const char* schema_id = "org.gnome.desktop.interface";
    if (!desktop_settings_) {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schema_id, TRUE) : nullptr;
        if (!schema)
            return "prefer-dark";
        bool has_key = g_settings_schema_has_key(schema, "color-scheme");
        g_settings_schema_unref(schema);
        if (!has_key)
            return "prefer-dark";
        desktop_settings_ = g_settings_new(schema_id);
        g_signal_connect(desktop_settings_, "changed::color-scheme", G_CALLBACK(on_desktop_setting_changed), this);
    }
    gchar* scheme = g_settings_get_string(desktop_settings_, "color-scheme");
    std::string text = scheme ? scheme : "";
    g_free(scheme);
    return text;
}

std::string ThemeService::read_color_scheme_dconf()
{
    GError* error = nullptr;
    GSubprocess* child = spawn_dconf("read", &error);
    if (!child) {
        std::printf("Error reading dconf value: %s\n", error->message);
        std::fflush(stdout);
        g_error_free(error);
        return "prefer-dark";
    }
    gchar* out = nullptr;
    bool finished = g_subprocess_communicate_utf8(child, nullptr, nullptr, &out, nullptr, nullptr);
    bool ok = finished && g_subprocess_get_if_exited(child) && g_subprocess_get_exit_status(child) == 0;
    std::string text = out ? out : "";
    g_free(out);
    g_object_unref(child);
    if (!ok)
        return "prefer-dark";
    text = std::string(Utils::trim_ascii(text));
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        text = text.substr(1, text.size() - 2);
    return text;
}

void ThemeService::on_desktop_setting_changed(GSettings*, const gchar*, gpointer data)
{
    static_cast<ThemeService*>(data)->read_system_preference();
}

void ThemeService::resolve_dark(const SettingModel& settings)
{
    is_dark_ = ThemeCatalog::is_dark(settings, effective_theme_id(settings));
}

std::string ThemeService::effective_theme_id(const SettingModel& settings) const
{
    return ThemeCatalog::resolve(settings, system_prefers_dark_);
}

void ThemeService::set_installer(Builder builder, Installer installer)
{
    builder_ = std::move(builder);
    installer_ = std::move(installer);
}

bool ThemeService::apply(const SettingModel& settings, ColorSchemeService* schemes, ThemeRefresh refresh)
{
    std::string id = effective_theme_id(settings);
    bool dark = ThemeCatalog::is_dark(settings, id);
    std::string look = builder_ ? builder_(settings, id, schemes) : std::string();
    std::string signature = ThemeCatalog::get_revision(settings, id) + "\n" + (dark ? "true" : "false") + "\n" + look;
    if (refresh == OSTREL_SERVICES_THEME_REFRESH_CHANGED && signature == applied_signature_)
        return false;
    bool switch_variant =
        refresh == OSTREL_SERVICES_THEME_REFRESH_FORCE || dark != is_dark_ || applied_signature_.empty();
    is_applying_ = true;
    bool installed = installer_ ? installer_(look, id, dark, switch_variant, schemes) : true;
    is_applying_ = false;
    if (!installed)
        return false;
    effective_id_ = id;
    is_dark_ = dark;
    applied_signature_ = std::move(signature);
    return true;
}

// ---- Watching the desktop through dconf ------------------------------------------

void ThemeService::setup_dconf_monitoring()
{
    if (dconf_monitor_unavailable_ || dconf_monitor_)
        return;
    GError* error = nullptr;
    GSubprocess* child = spawn_dconf("watch", &error);
    if (!child) {
        dconf_monitor_unavailable_ = true;
        std::printf("Failed to start dconf watch: %s\n", error->message);
        std::fflush(stdout);
        g_error_free(error);
        return;
    }
    dconf_monitor_ = child;
    dconf_cancel_ = g_cancellable_new();
    dconf_lines_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(child));
    read_next_dconf_line();
}

void ThemeService::read_next_dconf_line()
{
    g_data_input_stream_read_line_async(dconf_lines_, G_PRIORITY_DEFAULT, dconf_cancel_, on_dconf_line, this);
}

void ThemeService::on_dconf_line(GObject* source, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    gsize length = 0;
    gchar* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, &error);
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        // The service is gone or stopped the watcher: touch nothing.
        g_error_free(error);
        return;
    }
    auto* self = static_cast<ThemeService*>(data);
    if (error) {
        std::printf("Error reading from dconf watch: %s\n", error->message);
        g_error_free(error);
        self->on_dconf_ended(self->dconf_monitor_);
        return;
    }
    if (!line) {
        self->on_dconf_ended(self->dconf_monitor_);
        return;
    }
    bool changed = std::string(line) == color_scheme_path;
    g_free(line);
    GSubprocess* child = self->dconf_monitor_;
    if (changed && child) {
        // The watcher reports that the key changed; its new value is read
        // the way the preference is always read in this setting.
        bool dark = self->read_color_scheme() == "prefer-dark";
        self->system_prefers_dark_ = dark;
        self->signal_system_appearance_changed_.emit();
    }
    if (self->dconf_monitor_ == child && child)
        self->read_next_dconf_line();
}

void ThemeService::on_dconf_ended(GSubprocess* child)
{
    if (!child || dconf_monitor_ != child)
        return;
    stop_dconf_monitoring();
    std::printf("dconf watch exited; disabling system theme monitoring\n");
    std::fflush(stdout);
}

void ThemeService::stop_dconf_monitoring()
{
    GSubprocess* child = dconf_monitor_;
    dconf_monitor_ = nullptr;
    dconf_monitor_unavailable_ = true;
    if (dconf_cancel_) {
        g_cancellable_cancel(dconf_cancel_);
        g_object_unref(dconf_cancel_);
        dconf_cancel_ = nullptr;
    }
    if (dconf_lines_) {
        g_object_unref(dconf_lines_);
        dconf_lines_ = nullptr;
    }
    if (!child)
        return;
    g_subprocess_force_exit(child);
    GError* error = nullptr;
    if (!g_subprocess_wait(child, nullptr, &error)) {
        g_warning("Error waiting for dconf watch: %s", error->message);
        g_error_free(error);
    }
    g_object_unref(child);
}

} // namespace Ostrel::Services
