#include "services/theme_service.hpp"

#include "services/color_scheme_service.hpp"
#include "services/theme_catalog.hpp"
#include "utils.hpp"

#include <glibmm/miscutils.h>

#include <algorithm>
#include <cmath>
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

ThemeService::FontCss& font_css()
{
    static ThemeService::FontCss converter;
    return converter;
}

ThemeService::SidebarPadding& sidebar_padding()
{
    static ThemeService::SidebarPadding hook;
    return hook;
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

void ThemeService::set_font_css_converter(FontCss converter)
{
    font_css() = std::move(converter);
}

void ThemeService::set_sidebar_padding_hook(SidebarPadding hook)
{
    sidebar_padding() = std::move(hook);
}

void ThemeService::apply_left_sidebar_padding(const SettingModel& settings)
{
    if (sidebar_padding())
        sidebar_padding()(static_cast<int>(std::lround(settings.get_valid_left_sidebar_padding())));
}

bool ThemeService::apply(const std::shared_ptr<SettingModel>& settings, ColorSchemeService* schemes,
                         ThemeRefresh refresh)
{
    g_return_val_if_fail(settings != nullptr, false);
    apply_left_sidebar_padding(*settings);
    std::string id = effective_theme_id(*settings);
    bool dark = ThemeCatalog::is_dark(*settings, id);
    std::string css = build_palette_css(*settings, id);
    std::string scheme = schemes ? schemes->build_scheme(*settings, id) : std::string();
    std::string signature =
        ThemeCatalog::get_revision(*settings, id) + "\n" + (dark ? "true" : "false") + "\n" + css + "\n" + scheme;
    if (refresh == OSTREL_SERVICES_THEME_REFRESH_CHANGED && signature == applied_signature_)
        return false;
    if (installer_.load && !installer_.load(css))
        return false;
    if (schemes && !schemes->publish(scheme))
        return false;
    is_applying_ = true;
    if (installer_.set_color_scheme &&
        (refresh == OSTREL_SERVICES_THEME_REFRESH_FORCE || dark != is_dark_ || applied_signature_.empty()))
        installer_.set_color_scheme(dark);
    if (installer_.install)
        installer_.install();
    effective_id_ = id;
    is_dark_ = dark;
    applied_signature_ = std::move(signature);
    applied_settings_ = settings;
    colors_.clear();
    is_applying_ = false;
    return true;
}

std::optional<ThemeColor> ThemeService::get_color(const std::string& key)
{
    if (!applied_settings_)
        return std::nullopt;
    auto it = colors_.find(key);
    if (it == colors_.end())
        it = colors_.emplace(key, ThemeCatalog::get_color(*applied_settings_, effective_id_, key)).first;
    return it->second;
}

// ---- The palette style sheet ---------------------------------------------------------

namespace {

// The toolkit's text of a colour: "rgb(r,g,b)" when opaque, else
// "rgba(r,g,b,a)".
std::string css_color(const ThemeColor& color)
{
    auto channel = [](double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    char text[64];
    if (color.alpha >= 1.0) {
        std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", channel(color.red), channel(color.green),
                      channel(color.blue));
    } else {
        gchar alpha[G_ASCII_DTOSTR_BUF_SIZE];
        g_ascii_formatd(alpha, sizeof alpha, "%g", std::clamp(color.alpha, 0.0, 1.0));
        std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%s)", channel(color.red), channel(color.green),
                      channel(color.blue), alpha);
    }
    return text;
}

std::string replace_all(std::string text, const std::string& value)
{
    for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + value.size()))
        text.replace(at, 2, value);
    return text;
}

constexpr const char* flat_button =
    "button.flat:not(.status-title-button):not(.status-color-button):not(.bell-notice):not(.qx-square-button)"
    ":not(.qx-opacity-button)";

struct KeyedRule {
    const char* key;
    const char* rule;
};

// The palette keys that restyle widgets, in the order their rules are written.
constexpr KeyedRule keyed_rules[] = {
    {"AppSidebarBackground",
     ".qx-sidebar, .qx-sidebar .view:not(:selected), .qx-sidebar list, .qx-sidebar #base_view, .qx-sidebar-pane, "
     "notebook.qx-left-sidebar > header.left tabs tab:checked { background-color: %s; }"},
    {"AppSeparator",
     "paned > separator { background-image: image(%s); } headerbar { border-color: %s; } .quick-look-separator { "
     "background-color: %s; } .qx-bar-top-line, .qx-bar-top-line:backdrop { border-top-color: %s; } "
     ".qx-bar-bottom-line, .qx-bar-bottom-line:backdrop { border-bottom-color: %s; } notebook > header.left { "
     "border-right-color: %s; } notebook > header.left tabs tab { border-right-color: %s; } notebook > header.left "
     "tabs tab:checked { border-top-color: %s; border-bottom-color: %s; border-right-color: transparent; }"},
    {"AppControlBorder",
     "@define-color control_line_color %s; @define-color borders %s; @define-color unfocused_borders %s; "
     "frame:not(.focused):not(.metrics-input-frame):not(.metrics-format-options) > border, .frame, notebook > "
     "header, popover.background, menu, .menu, .context-menu, "
     "entry:not(.search):not(.pill-select-entry):not(:focus):not(.error):not(.warning), "
     "spinbutton:not(.vertical):not(:focus) { border-color: %s; } .csd.popup decoration { box-shadow: 0 1px 2px "
     "rgba(0, 0, 0, 0.2), 0 0 0 1px %s; }"},
    {"AppControlBackground",
     "@define-color control_bg_color %s; entry:not(.search):not(.pill-select-entry), spinbutton:not(.vertical) { "
     "background-color: %s; } spinbutton:not(.vertical) entry:not(.search) { background-color: transparent; }"},
    {"AppTabBackground", "@define-color control_track_color %s;"},
    {"AppTabHoverBackground", "notebook.main-tabs > header.top tabs tab:hover { background-color: %s; }"},
    {"AppTabSelectedBackground",
     "notebook.main-tabs > header.top tabs tab:checked { background-color: %s; } @define-color "
     "control_selected_color %s;"},
    {"AppTabSelectedWindowInactiveBackground",
     "notebook.main-tabs > header.top tabs tab:checked:backdrop { background-color: %s; }"},
    {"AppTabUnselectedText", "notebook.main-tabs > header.top tabs tab:not(:checked) label { color: %s; }"},
    {"AppTabSelectedBarInactiveText",
     "notebook.main-tabs.qx-inactive-bar > header.top tabs tab:checked label { color: %s; }"},
    {"AppTabSelectedWindowInactiveText",
     "notebook.main-tabs > header.top tabs tab:checked:backdrop label { color: %s; }"},
    {"AppTabButtonHoverBackground",
     "notebook.main-tabs > header.top tabs tab button:hover { background-color: %s; }"},
    {"AppConnectionStatusBorder", ".status-title-button { border-color: %s; }"},
    {"AppLogText", ".qx-console text { color: %s; }"},
    {"AppQueryMessageText", ".qx-query-message { color: %s; }"},
    {"GridHeaderBackground", "#data-view header button { background-color: %s; background-image: none; }"},
    {"GridHeaderText", "#data-view header button, #data-view header button label { color: %s; }"},
    {"GridRowDetailText", "textview.row-detail-cell text { color: %s; }"},
    {"AppNotificationSuccessBackground",
     "button.bell-notice, button.bell-notice:hover, button.bell-notice:active { background-color: %s; }"},
    {"AppNotificationErrorBackground",
     "button.bell-notice-error, button.bell-notice-error:hover, button.bell-notice-error:active { "
     "background-color: %s; }"},
};

} // namespace

std::string ThemeService::build_palette_css(const SettingModel& settings, const std::string& id)
{
    auto color_of = [&](const char* key) -> std::optional<std::string> {
        auto color = ThemeCatalog::get_color(settings, id, key);
        return color ? std::optional<std::string>(css_color(*color)) : std::nullopt;
    };
    std::string css;
    if (auto window = color_of("AppWindowBackground")) {
        css += "@define-color theme_bg_color " + *window + ";\n";
        css += "@define-color theme_unfocused_bg_color " + *window + ";\n";
        css += "window.background:not(.popup), dialog.background, messagedialog.background, messagedialog "
               ".titlebar, popover.background, menu, .menu, .context-menu, notebook > header.left + stack { "
               "background-color: " +
               *window + "; }\n";
        css += std::string(flat_button) +
               ":hover { background-image: none; background-color: alpha(@theme_fg_color, 0.08); }\n";
        css += std::string(flat_button) + ":active, " + flat_button +
               ":checked { background-image: none; background-color: alpha(@theme_fg_color, 0.14); }\n";
    }
    if (auto content = color_of("AppContentBackground")) {
        css += "@define-color theme_base_color " + *content + ";\n";
        css += "@define-color theme_unfocused_base_color " + *content + ";\n";
        css += ".view:not(:selected), textview text, iconview:not(:selected), list, notebook > "
               "stack:not(:only-child) { background-color: " +
               *content + "; }\n";
        css += "popover list, scrollbar, scrolledwindow junction { background-color: transparent; border-color: "
               "transparent; border-image: none; }\n";
        css += "scrollbar:not(.overlay-indicator) slider { background-color: mix(" + *content +
               ", @theme_fg_color, 0.35); }\n";
        css += "scrollbar:not(.overlay-indicator) slider:hover, scrollbar:not(.overlay-indicator) slider:active { "
               "background-color: mix(" +
               *content + ", @theme_fg_color, 0.5); }\n";
        css += "scrollbar:not(.overlay-indicator) slider:disabled { background-color: transparent; }\n";
    }
    for (const auto& rule : keyed_rules) {
        if (auto color = color_of(rule.key))
            css += replace_all(rule.rule, *color) + "\n";
    }
    css += std::string("button.bell-notice, button.bell-notice label { color: ") +
           (ThemeCatalog::is_dark(settings, id) ? "white" : "black") + "; }\n";
    append_font(css, ".qx-sidebar .view", settings.get_sidebar_font_family(), settings.get_sidebar_font_face(),
                settings.get_sidebar_font_size());
    append_font(css, "#sql-consoleview", settings.get_console_font_family(), settings.get_console_font_face(),
                settings.get_console_font_size());
    return css;
}

void ThemeService::append_font(std::string& css, const std::string& selector,
                               const std::optional<std::string>& family, const std::optional<std::string>& face,
                               int size)
{
    if (!family || family->empty() || !font_css())
        return;
    const std::string font = *family + " " + face.value_or("") + " " + std::to_string(size);
    css += selector + " { " + font_css()(font) + " }\n";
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
