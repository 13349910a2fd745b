// Drawing a theme: the palette style sheet, the editor scheme, when apply()
// installs and what it hands the user interface, and the colours it serves.
#include "services/color_scheme_service.hpp"
#include "services/setting_service_fixture.hpp"
#include "services/theme_catalog.hpp"
#include "services/theme_service.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Ostrel::Models::SettingModel;
using Ostrel::Services::ColorSchemeService;
using Ostrel::Services::ThemeCatalog;
using Ostrel::Services::ThemeColor;
using Ostrel::Services::ThemeService;
using Ostrel::Test::SettingServiceTest;
namespace Services = Ostrel::Services;

// A settings object whose theme is a custom theme made of `record`.
std::shared_ptr<SettingModel> custom_theme(Ostrel::Models::SettingStringTable record)
{
    auto settings = SettingModel::create();
    auto themes = ThemeCatalog::copy_tables(settings->get_themes());
    (*themes)["Mine"] = std::move(record);
    settings->set_themes(themes);
    settings->set_theme_id(std::string("Mine"));
    return settings;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class ThemeDrawingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ThemeService::set_font_css_converter(nullptr);
        ThemeService::set_sidebar_padding_hook(nullptr);
        ColorSchemeService::set_rescan_hook(nullptr);
    }
};

TEST_F(ThemeDrawingTest, PaletteStyleSheetHasTheRulesOfTheColoursThePaletteDefines) {
    // A light custom theme that names the window background only through the
    // separator and leaves the window background out.
    auto settings = custom_theme({{"name", "Mine"}, {"base", "light"}, {"AppSeparator", "#102030"},
                                  {"AppContentBackground", "#FFFFFF"}, {"AppTabSelectedBackground", "#80FF0000"}});
    std::string css = ThemeService::build_palette_css(*settings, "Mine");

    EXPECT_EQ(css.find("theme_bg_color"), std::string::npos);
    EXPECT_EQ(css.find("button.flat"), std::string::npos);
    EXPECT_NE(css.find("@define-color theme_base_color rgb(255,255,255);\n"), std::string::npos);
    EXPECT_NE(css.find("slider { background-color: mix(rgb(255,255,255), @theme_fg_color, 0.35); }"),
              std::string::npos);
    // Every "%s" of the separator's rule carries the same colour.
    EXPECT_EQ(count(css, "rgb(16,32,48)"), 9u);
    // A translucent colour is written the toolkit's way, alpha first read.
    EXPECT_NE(css.find("tab:checked { background-color: rgba(255,0,0,0.501961); } @define-color "
                       "control_selected_color rgba(255,0,0,0.501961);"),
              std::string::npos);
    // The built-in "Light" baseline gives a custom light theme its notices.
    EXPECT_NE(css.find("button.bell-notice, button.bell-notice:hover, button.bell-notice:active { "
                       "background-color: rgb(218,235,194); }"),
              std::string::npos);
    EXPECT_NE(css.find("button.bell-notice, button.bell-notice label { color: black; }\n"), std::string::npos);
    // No sidebar or console font is set: no font rule.
    EXPECT_EQ(css.find(".qx-sidebar .view {"), std::string::npos);
}

TEST_F(ThemeDrawingTest, BuiltInDarkThemeStyleSheet) {
    auto settings = SettingModel::create();
    settings->set_theme_id(std::string("builtin:silver-dark"));
    std::string css = ThemeService::build_palette_css(*settings, "builtin:silver-dark");
    EXPECT_EQ(css.rfind("@define-color theme_bg_color rgb(29,31,37);\n", 0), 0u);
    EXPECT_NE(css.find("@define-color theme_base_color rgb(40,44,52);\n"), std::string::npos);
    EXPECT_NE(css.find("#data-view header button { background-color: rgb(40,44,52); background-image: none; }"),
              std::string::npos);
    EXPECT_NE(css.find("button.bell-notice, button.bell-notice label { color: white; }\n"), std::string::npos);
}

TEST_F(ThemeDrawingTest, FontRulesGoThroughTheConverter) {
    std::vector<std::string> fonts;
    ThemeService::set_font_css_converter([&](const std::string& text) {
        fonts.push_back(text);
        return std::string("font-size: 9pt;");
    });
    auto settings = SettingModel::create();
    settings->set_sidebar_font_family(std::string("Sans"));
    settings->set_sidebar_font_size(11);
    settings->set_console_font_family(std::string("Mono"));
    settings->set_console_font_face(std::string("Bold"));
    settings->set_console_font_size(12);
    std::string css = ThemeService::build_palette_css(*settings, "Light");
    // A font without face has two blanks between family and size.
    EXPECT_EQ(fonts, (std::vector<std::string>{"Sans  11", "Mono Bold 12"}));
    EXPECT_NE(css.find(".qx-sidebar .view { font-size: 9pt; }\n#sql-consoleview { font-size: 9pt; }\n"),
              std::string::npos);

    settings->set_sidebar_font_family(std::string());
    fonts.clear();
    ThemeService::build_palette_css(*settings, "Light");
    EXPECT_EQ(fonts, (std::vector<std::string>{"Mono Bold 12"}));
}

TEST_F(ThemeDrawingTest, EditorSchemeFromThePalette) {
    // Neither a text colour nor a selection: "text" gets its background only.
    auto settings = custom_theme({{"name", "Fish & Chips"}, {"base", "dark"}, {"AppContentBackground", "#80112233"},
                                  {"EditorKeywordText", "#ABCDEF"}, {"JSONKeyText", "#010203"}});
    ColorSchemeService schemes("/nonexistent");
    std::string scheme = schemes.build_scheme(*settings, "Mine");
    // The dark baseline fills in what the custom theme leaves out.
    EXPECT_EQ(scheme,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<style-scheme id=\"ostrel-theme\" _name=\"Fish &amp; Chips\" version=\"1.0\">\n"
              "<!-- SQL Styles -->\n"
              "<style name=\"custom-sql:backtick-quoted-string\" foreground=\"#F9B746\"/>\n"
              "<style name=\"custom-sql:bracket-quoted-string\" foreground=\"#B72720\"/>\n"
              "<style name=\"custom-sql:double-quoted-string\" foreground=\"#E04978\"/>\n"
              "<style name=\"def:comment\" foreground=\"#009B31\"/>\n"
              "<style name=\"def:decimal\" foreground=\"#B57AFF\"/>\n"
              "<style name=\"def:floating-point\" foreground=\"#B57AFF\"/>\n"
              "<style name=\"def:keyword\" foreground=\"#ABCDEF\"/>\n"
              "<style name=\"def:string\" foreground=\"#CA6E6E\"/>\n"
              "<style name=\"json:keyname\" foreground=\"#010203\"/>\n"
              "<style name=\"selection\" background=\"#476287\"/>\n"
              "<style name=\"text\" foreground=\"#C0C0C0\" background=\"#112233\"/>\n"
              "\n\n</style-scheme>");

    EXPECT_EQ(ColorSchemeService::scheme_to_string("x", "y", {}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<style-scheme id=\"x\" _name=\"y\" version=\"1.0\">\n"
              "<!-- SQL Styles -->\n\n\n</style-scheme>");
}

// Records what apply() asks of the user interface.
struct FakeScreen {
    std::vector<std::string> calls;
    bool refuse_css = false;

    ThemeService::Installer installer()
    {
        ThemeService::Installer i;
        i.load = [this](const std::string&) {
            calls.push_back("load");
            return !refuse_css;
        };
        i.set_color_scheme = [this](bool dark) { calls.push_back(dark ? "dark" : "light"); };
        i.install = [this] { calls.push_back("install"); };
        return i;
    }
};

class ThemeApplyTest : public SettingServiceTest {
protected:
    void TearDown() override
    {
        ColorSchemeService::set_rescan_hook(nullptr);
        ThemeService::set_sidebar_padding_hook(nullptr);
        SettingServiceTest::TearDown();
    }
    std::string scheme_file() const { return settings_dir + "/ostrel-theme.xml"; }
};

TEST_F(ThemeApplyTest, InstallsOnlyWhatChangedAndAlwaysWhenForced) {
    auto& s = start();
    FakeScreen screen;
    s.theme_service->set_installer(screen.installer());
    s.theme_service->set_system_prefers_dark(false);
    int changed = 0;
    s.signal_theme_changed().connect([&] { ++changed; });

    EXPECT_FALSE(s.theme_service->get_color("GridCellSelectionBorder"));
    // The first application sets the toolkit's variant even though "dark"
    // already says light.
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"load", "light", "install"}));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Ostrel::Test::read_file(scheme_file()).find("<style-scheme id=\"ostrel-theme\" _name=\"Light\""),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n").size());
    EXPECT_EQ(s.theme_service->get_color("GridCellSelectionBorder"), (ThemeColor{10 / 255.0, 98 / 255.0, 248 / 255.0, 1}));
    EXPECT_FALSE(s.theme_service->get_color("AppWindowBackground"));

    // Nothing changed: nothing installed, no file written.
    screen.calls.clear();
    g_unlink(scheme_file().c_str());
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_FALSE(exists("ostrel-theme.xml"));
    EXPECT_EQ(changed, 1);

    // Forced: everything again, the variant included.
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_FORCE);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"load", "light", "install"}));
    EXPECT_TRUE(exists("ostrel-theme.xml"));
    EXPECT_EQ(changed, 2);

    // An override that neither the style sheet nor the scheme uses still
    // re-applies a CHANGED call and renews the colour cache; the variant
    // stays as it is.
    screen.calls.clear();
    EXPECT_TRUE(s.set_theme_color("GridCellSelectionBorder", {1, 0, 0, 1}));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"load", "install"}));
    EXPECT_EQ(s.theme_service->get_color("GridCellSelectionBorder"), (ThemeColor{1, 0, 0, 1}));
    EXPECT_EQ(changed, 3);

    // A change of darkness switches the variant.
    screen.calls.clear();
    EXPECT_TRUE(s.select_theme("builtin:jade-dark"));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"load", "dark", "install"}));
    EXPECT_TRUE(s.theme_service->get_is_dark());
}

TEST_F(ThemeApplyTest, RefusedStyleSheetOrSchemeKeepsThePreviousTheme) {
    auto& s = start();
    FakeScreen screen;
    s.theme_service->set_installer(screen.installer());
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_FORCE);
    const std::string before = s.theme_service->get_effective_id();
    int changed = 0;
    s.signal_theme_changed().connect([&] { ++changed; });

    screen.calls.clear();
    screen.refuse_css = true;
    s.settings->set_theme_id(std::string("builtin:sunset-light"));
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(s.theme_service->get_effective_id(), before);

    // The editor does not accept the scheme: nothing is installed either,
    // and the next CHANGED call tries again.
    screen.refuse_css = false;
    ColorSchemeService::set_rescan_hook([](const std::string&) { return false; });
    screen.calls.clear();
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(changed, 0);

    std::vector<std::string> rescanned;
    ColorSchemeService::set_rescan_hook([&](const std::string& id) {
        rescanned.push_back(id);
        return true;
    });
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    EXPECT_EQ(rescanned, (std::vector<std::string>{"ostrel-theme"}));
    EXPECT_EQ(s.theme_service->get_effective_id(), "builtin:sunset-light");
    EXPECT_EQ(changed, 1);
}

TEST_F(ThemeApplyTest, SidebarPaddingIsRoundedOnEveryApply) {
    auto& s = start();
    std::vector<int> heights;
    ThemeService::set_sidebar_padding_hook([&](int height) { heights.push_back(height); });
    s.settings->set_left_sidebar_padding(2.5);
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_FORCE);
    s.settings->set_left_sidebar_padding(9);
    s.apply_theme(Services::OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    EXPECT_EQ(heights, (std::vector<int>{3, 5}));
}

TEST_F(ThemeApplyTest, LanguageFilesAreCopiedAtEveryStart) {
    start();
    const std::string data = home + "/.ostrel/data/";
    for (const char* name : {"custom-sql.lang", "def.lang", "qx-document-json.lang", "language.rng", "language2.rng"})
        EXPECT_TRUE(Glib::file_test(data + name, Glib::FILE_TEST_IS_REGULAR)) << name;
    const std::string shipped = Ostrel::Test::read_file(data + "custom-sql.lang");
    EXPECT_NE(shipped.find("<language id=\"custom-sql\" name=\"Custom SQL\" version=\"2.0\""), std::string::npos);

    ASSERT_TRUE(g_file_set_contents((data + "custom-sql.lang").c_str(), "edited by hand", -1, nullptr));
    start();
    EXPECT_EQ(Ostrel::Test::read_file(data + "custom-sql.lang"), shipped);
}

} // namespace
