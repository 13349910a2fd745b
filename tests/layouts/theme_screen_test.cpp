// The toolkit's side of the themes and the program's look: the fixed style
// sheet, the program's icons, the palette provider and GTK's dark variant.
#include "services/ui/theme_screen.hpp"

#include "globals.hpp"
#include "library/granite/source_list.hpp"
#include "models/setting_model.hpp"
#include "services/color_scheme_service.hpp"
#include "services/theme_catalog.hpp"
#include "services/theme_service.hpp"
#include "support/ui_env.hpp"
#include "ui_utils.hpp"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Test {
namespace {

using Services::ThemeScreen;

std::string make_temp_dir()
{
    gchar* dir = g_dir_make_tmp("ostrel-themes-XXXXXX", nullptr);
    std::string path = dir ? dir : "";
    g_free(dir);
    return path;
}

void touch(const std::string& path)
{
    g_mkdir_with_parents(Glib::path_get_dirname(path).c_str(), 0700);
    g_file_set_contents(path.c_str(), "", 0, nullptr);
}

TEST(ProgramLook, FixedStyleSheetParsesWithoutErrors)
{
    OSTREL_REQUIRE_DISPLAY();
    auto provider = Gtk::CssProvider::create();
    std::vector<std::string> errors;
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
            errors.push_back("line " + std::to_string(section->get_start_line() + 1) + ": " + error.what());
        });
    EXPECT_NO_THROW(provider->load_from_resource(std::string(resource_base_path) + "/gtk-style.css"));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Every shipped theme's palette style sheet, fonts included, is one GTK reads
// without complaint.
TEST(ProgramLook, PaletteStyleSheetsOfTheShippedThemesParse)
{
    OSTREL_REQUIRE_DISPLAY();
    ThemeScreen::install_process_hooks();
    auto settings = Models::SettingModel::create();
    settings->set_sidebar_font_family(std::string("Sans"));
    settings->set_sidebar_font_size(11);
    settings->set_console_font_family(std::string("Monospace"));
    settings->set_console_font_face(std::string("Bold Italic"));
    settings->set_console_font_size(10);
    std::vector<std::string> ids = {"Light", "Dark"};
    for (const char* id : Services::ThemeCatalog::BUILT_IN_IDS)
        ids.emplace_back(id);
    for (const auto& id : ids) {
        const std::string css = Services::ThemeService::build_palette_css(*settings, id);
        auto provider = Gtk::CssProvider::create();
        std::vector<std::string> errors;
        provider->signal_parsing_error().connect(
            [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
                errors.push_back("line " + std::to_string(section->get_start_line() + 1) + ": " + error.what());
            });
        EXPECT_NO_THROW(provider->load_from_data(css)) << id;
        EXPECT_TRUE(errors.empty()) << id << ": " << errors.front();
        EXPECT_NE(css.find("#sql-consoleview { font-family: \"Monospace\";"), std::string::npos) << css;
    }
    Services::ThemeService::set_font_css_converter(nullptr);
    Services::ColorSchemeService::set_search_path_hook(nullptr);
    Services::ColorSchemeService::set_rescan_hook(nullptr);
    Services::ThemeService::set_sidebar_padding_hook(nullptr);
}

TEST(ProgramLook, OwnIconsResolveByNameAtTheAskedSize)
{
    OSTREL_REQUIRE_DISPLAY();
    auto theme = Gtk::IconTheme::get_default();
    theme->add_resource_path(std::string(resource_base_path) + "/icons");
    for (const char* name : {"zv-chevron-down-symbolic", "zv-hb-bell-symbolic", "zv-table", "zv-warning-1",
                             "zv-window-close-symbolic"}) {
        ASSERT_TRUE(theme->lookup_icon(name, 16, Gtk::ICON_LOOKUP_FORCE_SIZE)) << name;
        auto pixbuf = theme->load_icon(name, 16, Gtk::ICON_LOOKUP_FORCE_SIZE);
        ASSERT_TRUE(pixbuf) << name;
        EXPECT_EQ(pixbuf->get_width(), 16) << name;
    }
    // A symbolic icon takes the foreground colour it is drawn in.
    auto info = theme->lookup_icon("zv-plus-symbolic", 32, Gtk::ICON_LOOKUP_FORCE_SIZE);
    ASSERT_TRUE(info);
    bool was_symbolic = false;
    auto red = info.load_symbolic(Gdk::RGBA("#ff0000"), Gdk::RGBA(), Gdk::RGBA(), Gdk::RGBA(), was_symbolic);
    ASSERT_TRUE(red);
    EXPECT_TRUE(was_symbolic);
    const guint8* centre = red->get_pixels() + 16 * red->get_rowstride() + 16 * red->get_n_channels();
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 60);
    // The helper that renders icons for cairo drawing finds them too.
    EXPECT_TRUE(load_resource_surface("zv-table", 16, 2));
}

// The settings' left-sidebar padding reaches every sidebar list as its extra
// row height.
TEST(ThemeScreenTest, SidebarPaddingBecomesTheListsExtraRowHeight)
{
    ThemeScreen::install_process_hooks();
    auto settings = Models::SettingModel::create();
    settings->set_left_sidebar_padding(2.5);
    Services::ThemeService::apply_left_sidebar_padding(*settings);
    EXPECT_EQ(SourceList::get_row_height()->get_extra(), 3);
    settings->set_left_sidebar_padding(0);
    Services::ThemeService::apply_left_sidebar_padding(*settings);
    EXPECT_EQ(SourceList::get_row_height()->get_extra(), 0);
    Services::ThemeService::set_font_css_converter(nullptr);
    Services::ThemeService::set_sidebar_padding_hook(nullptr);
    Services::ColorSchemeService::set_search_path_hook(nullptr);
    Services::ColorSchemeService::set_rescan_hook(nullptr);
}

TEST(ThemeScreenTest, PaletteProviderReplacesThePreviousOne)
{
    OSTREL_REQUIRE_DISPLAY();
    ThemeScreen screen;
    EXPECT_FALSE(screen.load("label { color: nonsense-colour-function(1); }"));
    Gtk::Label label("x");
    auto colour = [&] { return label.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL); };

    ASSERT_TRUE(screen.load("label { color: rgb(10,20,30); }"));
    screen.install_loaded();
    EXPECT_EQ(colour(), Gdk::RGBA("rgb(10,20,30)"));
    ASSERT_TRUE(screen.load("label { color: rgb(40,50,60); }"));
    // A loaded provider shows only once installed.
    EXPECT_EQ(colour(), Gdk::RGBA("rgb(10,20,30)"));
    screen.install_loaded();
    EXPECT_EQ(colour(), Gdk::RGBA("rgb(40,50,60)"));
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), screen.get_palette_provider());
}

TEST(ThemeScreenTest, DarkVariantFallsBackToAdwaitaAndTransitionsResume)
{
    OSTREL_REQUIRE_DISPLAY();
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-theme-name", "NoSuchTheme", nullptr);
    {
        ThemeScreen screen;
        screen.set_color_scheme(true);
        EXPECT_EQ(ThemeScreen::get_system_theme_name(), "Adwaita");
        gboolean dark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
        EXPECT_TRUE(dark);
        EXPECT_TRUE(screen.get_animations_suspended());
        // A second switch within the pause restarts it.
        screen.set_color_scheme(false);
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
        EXPECT_FALSE(dark);
        EXPECT_EQ(ThemeScreen::get_system_theme_name(), "Adwaita");
        EXPECT_TRUE(run_until([&] { return !screen.get_animations_suspended(); }, std::chrono::seconds(2)));
    }
    gtk_settings_reset_property(settings, "gtk-theme-name");
    gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
}

TEST(ThemeScreenTest, ThemeFoldersAreSearchedFromTheRunningMinorVersionDown)
{
    const std::string root = make_temp_dir();
    touch(root + "/themes/Foo/gtk-3.26/gtk-dark.css");
    touch(root + "/themes/Foo/gtk-3.0/gtk.css");
    touch(root + "/Bar/gtk-3.20/gtk.css");

    // An odd minor version starts at the even one above it.
    EXPECT_EQ(ThemeScreen::find_theme_dir(root, std::string("themes"), "Foo", std::string("dark"), 25),
              root + "/themes/Foo/gtk-3.26/gtk-dark.css");
    EXPECT_EQ(ThemeScreen::find_theme_dir(root, std::string("themes"), "Foo", std::string("dark"), 24), std::nullopt);
    EXPECT_EQ(ThemeScreen::find_theme_dir(root, std::string("themes"), "Foo", std::nullopt, 24),
              root + "/themes/Foo/gtk-3.0/gtk.css");
    EXPECT_EQ(ThemeScreen::find_theme_dir(root, std::nullopt, "Bar", std::nullopt, 24), root + "/Bar/gtk-3.20/gtk.css");
    EXPECT_EQ(ThemeScreen::find_theme_dir(root, std::nullopt, "Bar", std::nullopt, 18), std::nullopt);
    // GTK's built-in themes live in its resources.
    OSTREL_REQUIRE_DISPLAY();
    EXPECT_TRUE(ThemeScreen::check_theme_exists("Adwaita", std::string("dark")));
    EXPECT_FALSE(ThemeScreen::check_theme_exists("NoSuchTheme", std::nullopt));
    Glib::spawn_command_line_sync("rm -rf " + Glib::shell_quote(root));
}

} // namespace
} // namespace Ostrel::Test
