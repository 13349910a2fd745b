#include "services/ui/theme_screen.hpp"

#include "services/color_scheme_service.hpp"
#include "library/granite/source_list.hpp"
#include "services/theme_service.hpp"
#include "ui_utils.hpp"

#include <gtksourceview/gtksource.h>

#include <glib.h>

#include <cstdio>

namespace Ostrel::Services {

namespace {

constexpr int animation_priority = 10000;

bool ends_with(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string style_sheet_name(const std::optional<std::string>& variant)
{
    return variant ? "gtk-" + *variant + ".css" : "gtk.css";
}

} // namespace

ThemeScreen::ThemeScreen() : animation_provider_(Gtk::CssProvider::create())
{
    try {
        animation_provider_->load_from_data("* { transition: none; }");
    } catch (const Glib::Error& error) {
        std::printf("Error loading animation provider: %s\n", error.what().c_str());
        std::fflush(stdout);
    }
}

ThemeScreen::~ThemeScreen()
{
    animation_timeout_.disconnect();
}

void ThemeScreen::install_process_hooks()
{
    ColorSchemeService::set_search_path_hook([](const std::string& folder) {
        gtk_source_style_scheme_manager_append_search_path(gtk_source_style_scheme_manager_get_default(),
                                                           folder.c_str());
    });
    ColorSchemeService::set_rescan_hook([](const std::string& scheme_id) {
        GtkSourceStyleSchemeManager* manager = gtk_source_style_scheme_manager_get_default();
        gtk_source_style_scheme_manager_force_rescan(manager);
        return gtk_source_style_scheme_manager_get_scheme(manager, scheme_id.c_str()) != nullptr;
    });
    ThemeService::set_font_css_converter([](const std::string& font_text) {
        return UIUtils::pango_font_description_to_css(Pango::FontDescription(font_text));
    });
    ThemeService::set_sidebar_padding_hook([](int height) { SourceList::set_extra_row_height(height); });
}

void ThemeScreen::install(ThemeService& service)
{
    ThemeService::Installer installer;
    installer.load = [this](const std::string& css) { return load(css); };
    installer.set_color_scheme = [this](bool dark) { set_color_scheme(dark); };
    installer.install = [this] { install_loaded(); };
    service.set_installer(std::move(installer));
}

bool ThemeScreen::load(const std::string& css)
{
    auto provider = Gtk::CssProvider::create();
    try {
        provider->load_from_data(css);
    } catch (const Glib::Error& error) {
        g_warning("Unable to load theme CSS: %s", error.what().c_str());
        return false;
    }
    loaded_provider_ = provider;
    return true;
}

void ThemeScreen::install_loaded()
{
    if (!loaded_provider_)
        return;
    auto screen = Gdk::Screen::get_default();
    if (screen) {
        if (palette_provider_)
            Gtk::StyleContext::remove_provider_for_screen(screen, palette_provider_);
        Gtk::StyleContext::add_provider_for_screen(screen, loaded_provider_, GTK_STYLE_PROVIDER_PRIORITY_USER);
    }
    palette_provider_ = loaded_provider_;
    loaded_provider_.reset();
}

void ThemeScreen::set_color_scheme(bool dark)
{
    auto screen = Gdk::Screen::get_default();
    GtkSettings* settings = gtk_settings_get_default();
    if (!screen || !settings)
        return;
    if (animation_timeout_.connected())
        animation_timeout_.disconnect();
    else
        Gtk::StyleContext::add_provider_for_screen(screen, animation_provider_, animation_priority);

    // The desktop's theme shows again once the program's own choice is
    // dropped; a value the program never set needs no reset (resetting it
    // would only make GTK reload its theme).
    if (theme_name_set_) {
        gtk_settings_reset_property(settings, "gtk-theme-name");
        theme_name_set_ = false;
    }
    std::string name = get_system_theme_name();
    if (dark) {
        if (!check_theme_exists(name, std::string("dark"))) {
            const std::string candidate = ends_with(name, "-dark") ? name : name + "-dark";
            name = check_theme_exists(candidate, std::nullopt) ? candidate : "Adwaita";
        }
    } else {
        if (ends_with(name, "-dark"))
            name.erase(name.size() - 5);
        if (!check_theme_exists(name, std::nullopt))
            name = "Adwaita";
    }
    gboolean prefers_dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
    // Setting an equal value would still make GTK reload its theme.
    if (static_cast<bool>(prefers_dark) != dark)
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    if (get_system_theme_name() != name) {
        g_object_set(settings, "gtk-theme-name", name.c_str(), nullptr);
        theme_name_set_ = true;
    }

    animation_timeout_ = Glib::signal_timeout().connect(
        [this] {
            if (auto default_screen = Gdk::Screen::get_default())
                Gtk::StyleContext::remove_provider_for_screen(default_screen, animation_provider_);
            return false;
        },
        250, animation_priority);
}

std::string ThemeScreen::get_system_theme_name()
{
    gchar* name = nullptr;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-theme-name", &name, nullptr);
    std::string result = name ? name : "";
    g_free(name);
    return result;
}

bool ThemeScreen::check_theme_exists(const std::string& name, const std::optional<std::string>& variant)
{
    const std::string path = "/org/gtk/libgtk/theme/" + name + "/" + style_sheet_name(variant);
    if (g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr))
        return true;
    return find_theme(name, variant).has_value();
}

std::optional<std::string> ThemeScreen::find_theme(const std::string& name, const std::optional<std::string>& variant)
{
    const unsigned minor = gtk_get_minor_version();
    if (auto found = find_theme_dir(g_get_user_data_dir(), std::string("themes"), name, variant, minor))
        return found;
    if (auto found = find_theme_dir(g_get_home_dir(), std::string(".themes"), name, variant, minor))
        return found;
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
        if (auto found = find_theme_dir(*dir, std::string("themes"), name, variant, minor))
            return found;
    }
    return find_theme_dir(get_theme_dir(), std::nullopt, name, variant, minor);
}

std::optional<std::string> ThemeScreen::find_theme_dir(const std::string& folder,
                                                       const std::optional<std::string>& subfolder,
                                                       const std::string& name,
                                                       const std::optional<std::string>& variant,
                                                       unsigned minor_version)
{
    const std::string file = style_sheet_name(variant);
    const std::string base =
        subfolder ? Glib::build_filename(folder, *subfolder, name) : Glib::build_filename(folder, name);
    int minor = static_cast<int>(minor_version);
    if (minor % 2 != 0)
        ++minor;
    for (int i = minor; i >= 0; i -= 2) {
        const int shown = i <= 13 ? 0 : i;
        const std::string candidate = Glib::build_filename(base, "gtk-3." + std::to_string(shown), file);
        if (Glib::file_test(candidate, Glib::FILE_TEST_EXISTS))
            return candidate;
        if (shown == 0)
            break;
    }
    return std::nullopt;
}

std::string ThemeScreen::get_theme_dir()
{
    const char* prefix = g_getenv("GTK_DATA_PREFIX");
    return Glib::build_filename(prefix ? prefix : g_get_home_dir(), "share", "themes");
}

} // namespace Ostrel::Services
