#include "services/theme_catalog.hpp"
#include "services/theme_repository.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Ostrel::Models::SettingModel;
using Ostrel::Services::ThemeCatalog;
using Ostrel::Services::ThemeColor;
using Ostrel::Services::ThemeRecord;
using Ostrel::Services::ThemeRecordList;
using Ostrel::Services::ThemeRepository;

std::string color_text(const std::optional<ThemeColor>& color)
{
    return color ? ThemeCatalog::format_color(*color) : "null";
}

class ThemeCatalogTest : public ::testing::Test {
protected:
    void SetUp() override { settings = SettingModel::create(); }
    void TearDown() override { ThemeCatalog::set_repositories({}); }

    void put_theme(const std::string& id, ThemeRecord record)
    {
        auto themes = ThemeCatalog::copy_tables(settings->get_themes());
        (*themes)[id] = std::move(record);
        settings->set_themes(themes);
    }
    ThemeRecord theme(const std::string& id) const
    {
        auto it = settings->get_themes()->find(id);
        return it == settings->get_themes()->end() ? ThemeRecord{{"(missing)", ""}} : it->second;
    }

    std::shared_ptr<SettingModel> settings;
};

TEST_F(ThemeCatalogTest, ColorTexts) {
    struct Case {
        const char* text;
        const char* formatted;
    } cases[] = {
        {" 0a62f8 ", "#0A62F8"}, {"14000000", "#14000000"}, {"#FF123456", "#123456"},
        {"#12345G", "null"},     {"#abc", "null"},         {"", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(color_text(ThemeCatalog::parse_color(std::string(c.text))), c.formatted) << c.text;
    EXPECT_EQ(color_text(ThemeCatalog::parse_color(std::nullopt)), "null");
    EXPECT_EQ(ThemeCatalog::format_color({1, 0, 0, 0.5}), "#80FF0000");
    EXPECT_EQ(ThemeCatalog::format_color({1, 0, 0, 1}), "#FF0000");

    // Other forms go to the toolkit's parser once it is installed.
    ThemeCatalog::set_color_parser([](const std::string& text) -> std::optional<ThemeColor> {
        if (text == "red")
            return ThemeColor{1, 0, 0, 1};
        return std::nullopt;
    });
    EXPECT_EQ(color_text(ThemeCatalog::parse_color(std::string("red"))), "#FF0000");
    ThemeCatalog::set_color_parser(nullptr);
    EXPECT_EQ(color_text(ThemeCatalog::parse_color(std::string("red"))), "null");
}

TEST_F(ThemeCatalogTest, ResolveFollowsChoiceAndDesktop) {
    EXPECT_EQ(ThemeCatalog::resolve(*settings, false), "Light");
    EXPECT_EQ(ThemeCatalog::resolve(*settings, true), "Dark");
    settings->set_default_dark_theme(std::string("builtin:sunset-light"));
    EXPECT_EQ(ThemeCatalog::resolve(*settings, true), "Dark") << "a light default is passed over in dark mode";
    settings->set_default_dark_theme(std::string("builtin:jade-dark"));
    EXPECT_EQ(ThemeCatalog::resolve(*settings, true), "builtin:jade-dark");
    settings->set_theme_id(std::string("builtin:sunset-light"));
    EXPECT_EQ(ThemeCatalog::resolve(*settings, true), "builtin:sunset-light");
    settings->set_theme_id(std::string("gone"));
    EXPECT_EQ(ThemeCatalog::resolve(*settings, false), "Light") << "an id naming no theme acts as Auto";

    EXPECT_FALSE(ThemeCatalog::is_system("Auto"));
    EXPECT_TRUE(ThemeCatalog::is_dark(*settings, "Auto"));
    EXPECT_EQ(ThemeCatalog::get_name(*settings, "Auto"), "Auto");
    EXPECT_EQ(ThemeCatalog::get_name(*settings, "builtin:jade-dark"), "Jade Dark");
    EXPECT_FALSE(ThemeCatalog::is_dark(*settings, "builtin:sunset-light"));
}

TEST_F(ThemeCatalogTest, ColorsComeFromOverridesThenFallbacksThenPalette) {
    EXPECT_EQ(color_text(ThemeCatalog::get_color(*settings, "Light", "GridText")), "null");
    put_theme("Light", {{"GridText", "#FF0000"}, {"AppLogText", "#00FF00"}});
    EXPECT_EQ(color_text(ThemeCatalog::get_color(*settings, "Light", "GridText")), "#FF0000");
    EXPECT_EQ(ThemeCatalog::get_revision(*settings, "Light"), "Light\nAppLogText=#00FF00\nGridText=#FF0000");

    put_theme("Mine", {{"name", "Mine"}, {"base", "light"}, {"EditorText", "#C0C0C0"}});
    EXPECT_EQ(color_text(ThemeCatalog::get_color(*settings, "Mine", "AppLogText")), "#C0C0C0");
    EXPECT_EQ(color_text(ThemeCatalog::get_color(*settings, "Mine", "EditorKeywordText")), "#529BD8");
    EXPECT_EQ(color_text(ThemeCatalog::get_color(*settings, "Mine", "GridText")), "null");

    auto built_in = SettingModel::new_theme_table();
    (*built_in)["builtin:jade-dark"] = {{"AppContentBackground", "#123456"}};
    settings->set_built_in_theme_overrides(built_in);
    EXPECT_EQ(color_text(ThemeCatalog::get_color(*settings, "builtin:jade-dark", "GridHeaderBackground")), "#123456");
}

TEST_F(ThemeCatalogTest, IdsAndNamesOfNewCustomThemes) {
    EXPECT_EQ(ThemeCatalog::get_available_id(*settings, "Ocean"), "Ocean");
    put_theme("Ocean", {{"name", "Ocean"}});
    EXPECT_EQ(ThemeCatalog::get_available_id(*settings, "Ocean"), "custom:Ocean");
    put_theme("custom:Ocean", {{"name", "Ocean"}});
    EXPECT_EQ(ThemeCatalog::get_available_id(*settings, "Ocean"), "custom:Ocean:2");
    for (const char* name : {"Auto", "Light", "builtin:jade-dark", "repo:x/y"})
        EXPECT_EQ(ThemeCatalog::get_available_id(*settings, name), std::string("custom:") + name);

    EXPECT_EQ(ThemeCatalog::duplicate(*settings, "builtin:jade-dark"), "Jade Dark copy");
    EXPECT_EQ(ThemeCatalog::duplicate(*settings, "builtin:jade-dark"), "Jade Dark copy 2");
    EXPECT_EQ(ThemeCatalog::duplicate(*settings, "builtin:jade-dark"), "Jade Dark copy 3");
    auto copy = theme("Jade Dark copy");
    EXPECT_EQ(copy["name"], "Jade Dark copy");
    EXPECT_EQ(copy["base"], "dark");
    EXPECT_EQ(copy["AppContentBackground"], "#002B36");

    put_theme("Light", {{"GridText", "#010203"}, {"EditorText", "nonsense"}, {"name", "X"}});
    EXPECT_EQ(ThemeCatalog::duplicate(*settings, "Light"), "Light copy");
    auto light = theme("Light copy");
    EXPECT_EQ(light.size(), 13u + 1 + 2) << "palette keys, the override that parses, name and base";
    EXPECT_EQ(light["GridText"], "#010203");
    EXPECT_EQ(light["EditorText"], "#000000");
    EXPECT_EQ(light["base"], "light");
    EXPECT_EQ(light.count("GridHeaderBackground"), 0u);
}

TEST_F(ThemeCatalogTest, RenameRules) {
    put_theme("a", {{"name", "Alpha"}});
    put_theme("b", {{"name", "Beta"}});
    EXPECT_FALSE(ThemeCatalog::can_rename(*settings, "a", " dARK "));
    EXPECT_TRUE(ThemeCatalog::can_rename(*settings, "a", "  Alpha "));
    EXPECT_FALSE(ThemeCatalog::can_rename(*settings, "a", "beta"));
    EXPECT_FALSE(ThemeCatalog::can_rename(*settings, "builtin:jade-dark", "Anything"));
    ThemeCatalog::rename_custom(*settings, "a", "  Gamma ");
    EXPECT_EQ(theme("a")["name"], "Gamma");
    ThemeCatalog::rename_custom(*settings, "a", "light");
    EXPECT_EQ(theme("a")["name"], "Gamma");
}

TEST_F(ThemeCatalogTest, SetAndResetColors) {
    ThemeCatalog::set_color(*settings, "builtin:jade-dark", "AppContentBackground", *ThemeCatalog::parse_color(std::string("#002B36")));
    EXPECT_TRUE(settings->get_built_in_theme_overrides()->empty()) << "the theme's own colour stores nothing";
    EXPECT_FALSE(ThemeCatalog::is_customized(*settings, "builtin:jade-dark", "AppContentBackground"));
    ThemeCatalog::set_color(*settings, "builtin:jade-dark", "AppContentBackground", {1, 0, 0, 0.5});
    EXPECT_EQ(settings->get_built_in_theme_overrides()->at("builtin:jade-dark").at("AppContentBackground"), "#80FF0000");
    EXPECT_TRUE(ThemeCatalog::is_customized(*settings, "builtin:jade-dark", "AppContentBackground"));
    EXPECT_TRUE(settings->get_themes()->empty());

    ThemeCatalog::set_color(*settings, "Light", "GridText", {0, 0, 0, 1});
    EXPECT_EQ(theme("Light"), (ThemeRecord{{"GridText", "#000000"}}));
    put_theme("Light", {{"GridText", "bad"}});
    EXPECT_TRUE(ThemeCatalog::is_customized(*settings, "Light", "GridText"));
    ThemeCatalog::reset_color(*settings, "Light", "GridText");
    EXPECT_EQ(theme("Light"), ThemeRecord{});
}

TEST_F(ThemeCatalogTest, ImportReplacesByNameAndKeepsDefaultsHonest) {
    put_theme("Ocean", {{"name", "Ocean"}, {"base", "light"}, {"GridText", "#000001"}});
    settings->set_default_light_theme(std::string("Ocean"));
    ThemeRecordList records = {
        {{"name", "Ocean"}, {"base", " DARK "}, {"GridText", "#000002"}},
        {{"name", "Dark"}, {"base", "odd"}},
        {{"name", "Ocean"}, {"base", "dark"}, {"GridText", "#000003"}},
    };
    auto ids = ThemeCatalog::add_or_replace_custom(*settings, records);
    EXPECT_EQ(ids, (std::vector<std::string>{"Ocean", "custom:Dark"}));
    EXPECT_EQ(theme("Ocean"), (ThemeRecord{{"name", "Ocean"}, {"base", "dark"}, {"GridText", "#000003"}}));
    EXPECT_EQ(theme("custom:Dark")["base"], "odd");
    EXPECT_EQ(settings->get_default_light_theme(), "Light") << "a dark theme cannot stay the light default";

    settings->set_theme_id(std::string("Ocean"));
    settings->set_default_dark_theme(std::string("Ocean"));
    ThemeCatalog::delete_custom(*settings, "Ocean");
    EXPECT_EQ(settings->get_theme_id(), "Auto");
    EXPECT_EQ(settings->get_default_dark_theme(), "Dark");
    ThemeCatalog::delete_custom(*settings, "Light");
}

TEST_F(ThemeCatalogTest, RepositoriesAndForgettingThem) {
    EXPECT_EQ(ThemeRepository::theme_id("My Themes", "Dusk"), "repo:My Themes/Dusk");
    EXPECT_EQ(ThemeRepository::theme_id("My Themes", ""), "repo:My Themes/");
    EXPECT_EQ(ThemeCatalog::find_repository("r"), nullptr);

    auto overrides = SettingModel::new_theme_table();
    (*overrides)["repo:r/Dusk"] = {{"GridText", "#000001"}};
    (*overrides)["repo:rx/Dusk"] = {{"GridText", "#000002"}};
    settings->set_repository_theme_overrides(overrides);
    settings->set_theme_id(std::string("repo:r/Dusk"));
    settings->set_default_light_theme(std::string("repo:r/Dawn"));
    ThemeCatalog::forget_repository(*settings, "r");
    EXPECT_EQ(settings->get_repository_theme_overrides()->size(), 1u);
    EXPECT_EQ(settings->get_repository_theme_overrides()->count("repo:rx/Dusk"), 1u);
    EXPECT_EQ(settings->get_theme_id(), "Auto");
    EXPECT_EQ(settings->get_default_light_theme(), "Light");
}

TEST_F(ThemeCatalogTest, ShippedPalettesAreReadWhenFirstAskedFor) {
    std::vector<std::string> read;
    ThemeCatalog::set_palette_reader([&](const std::string& file) -> std::string {
        read.push_back(file);
        if (file == "dark.json")
            return "not json";
        return "{\"name\":\"" + file + "\",\"base\":\"light\",\"colors\":{\"GridText\":\"#010203\"}}";
    });
    ThemeCatalog::reset_palettes();
    EXPECT_TRUE(read.empty());

    struct Case {
        const char* id;
        const char* file; // "" when no palette is shipped under the id
    };
    for (const Case& c : {Case{"Light", "light.json"}, Case{"export:dark", "defaults-dark.json"},
                          Case{"builtin:jade-dark", "jade-dark.json"}, Case{"Nope", ""}}) {
        SCOPED_TRACE(c.id);
        read.clear();
        auto palette = ThemeCatalog::get_palette(c.id);
        ASSERT_EQ(palette != nullptr, *c.file != '\0');
        if (palette) {
            EXPECT_EQ(palette->name, c.file);
            EXPECT_FALSE(palette->dark);
            EXPECT_EQ(palette->colors.at("GridText"), "#010203");
            EXPECT_EQ(read, std::vector<std::string>{c.file});
        } else {
            EXPECT_TRUE(read.empty());
        }
        // Asked again, nothing is read again.
        read.clear();
        EXPECT_EQ(ThemeCatalog::get_palette(c.id), palette);
        EXPECT_TRUE(read.empty());
    }

    // A palette that does not parse stays missing and is not read again
    // until the palettes are forgotten.
    read.clear();
    EXPECT_EQ(ThemeCatalog::get_palette("Dark"), nullptr);
    EXPECT_EQ(ThemeCatalog::get_palette("Dark"), nullptr);
    EXPECT_EQ(read, std::vector<std::string>{"dark.json"});
    ThemeCatalog::reset_palettes();
    read.clear();
    EXPECT_EQ(ThemeCatalog::get_palette("Dark"), nullptr);
    EXPECT_EQ(read, std::vector<std::string>{"dark.json"});

    ThemeCatalog::set_palette_reader(nullptr);
    ThemeCatalog::reset_palettes();
    auto shipped = ThemeCatalog::get_palette("Dark");
    ASSERT_NE(shipped, nullptr);
    EXPECT_TRUE(shipped->dark);
}

} // namespace
