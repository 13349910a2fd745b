#include "services/theme_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using Ostrel::Services::ThemeFile;
using Ostrel::Services::ThemeRecord;

std::string import_error(const std::string& text)
{
    try {
        ThemeFile::parse_import(text);
    } catch (const Glib::Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ThemeFile, BadFilesGiveTheirSentence) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"("just text")", "The theme file must contain a theme object or an array of flat theme records."},
        {"null", "The theme file must contain a theme object or an array of flat theme records."},
        {R"({"name":"  ","base":"dark","colors":{"GridText":"#fff"}})",
         "The theme object must contain a non-empty string 'name'."},
        {R"({"name":5,"base":"dark","colors":{"GridText":"#fff"}})",
         "The theme object must contain a non-empty string 'name'."},
        {R"({"name":"A","base":"dim","colors":{"GridText":"#fff"}})",
         "The theme object must contain a 'base' of 'light' or 'dark'."},
        {R"({"name":"A","colors":{"GridText":"#fff"}})",
         "The theme object must contain a 'base' of 'light' or 'dark'."},
        {R"({"name":"A","base":"dark","colors":[]})", "The theme object must contain a 'colors' object."},
        {R"({"name":"A","base":"dark","colors":{"GridText":1}})", "The theme color 'GridText' must be a string."},
        {R"({"name":"A","base":"dark","colors":{"name":"x","base":"y"}})",
         "The theme 'colors' object must contain at least one color entry."},
        {R"([{"name":"A","icons":{"x":1}}])", "The theme value 'icons' must be text."},
    };
    for (const auto& c : cases) {
        try {
            ThemeFile::parse_import(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Glib::Error& e) {
            EXPECT_EQ(e.domain(), ThemeFile::error_quark()) << c.text;
            EXPECT_EQ(e.what(), c.message) << c.text;
        }
    }
    // A syntax error is the JSON reader's own.
    EXPECT_NE(import_error("{\"name\": "), "(no error)");
}

TEST(ThemeFile, CurrentFormWithLegacyKeysMetadataAndTrailingCommas) {
    auto themes = ThemeFile::parse_import(R"({
        "name": "Ocean ,}",
        "base": " Dark ",
        "colors": {"SQLComment": "#111111", "GridLineNumbers": "#222222", "GridRowNumbers": "#333333",
                   "GridRowOther": "#444444", "GridExpandedCellText": "#555555",},
        "author": {"name": " Ann ", "email": "a@x"},
        "version": 2,
        "GridText": "#666666",
        "license": "MIT",
    })");
    ASSERT_EQ(themes.size(), 1u);
    ThemeRecord expected = {
        {"name", "Ocean ,}"},
        {"base", "dark"},
        {"EditorCommentText", "#111111"},
        {"GridRowHeaderForeground", "#222222"},
        {"author", R"({"name":" Ann ","email":"a@x"})"},
        {"license", "MIT"},
    };
    EXPECT_EQ(themes[0], expected);
}

TEST(ThemeFile, LegacyArrayMergesByNameAndTurnsScalarsIntoText) {
    auto themes = ThemeFile::parse_import(R"([
        {"name": "A", "GridText": "#000001", "flag": true, "ratio": 1.5, "count": 10, "gone": null},
        5,
        {"name": " "},
        {"name": "B", "GridRowString": "#000002", "GridText": "#000003"},
        {"name": "A", "GridText": "#000004", "tiny": 0.1},
    ])");
    ASSERT_EQ(themes.size(), 2u);
    EXPECT_EQ(themes[0], (ThemeRecord{{"name", "A"}, {"GridText", "#000004"}, {"tiny", "0.10000000000000001"}}));
    EXPECT_EQ(themes[1], (ThemeRecord{{"name", "B"}, {"GridText", "#000003"}}));

    auto first = ThemeFile::parse_import(R"([{"name":"A","flag":true,"ratio":1.5,"count":10}])");
    EXPECT_EQ(first[0], (ThemeRecord{{"name", "A"}, {"flag", "True"}, {"ratio", "1.5"}, {"count", "10"}}));
    EXPECT_TRUE(ThemeFile::parse_import("[]").empty());
}

TEST(ThemeFile, ColorNames) {
    EXPECT_TRUE(ThemeFile::is_color_name("GridText"));
    EXPECT_TRUE(ThemeFile::is_color_name("SQLComment"));
    EXPECT_TRUE(ThemeFile::is_color_name("GridRowOther"));
    EXPECT_FALSE(ThemeFile::is_color_name("GridExpandedCellText"));
    EXPECT_FALSE(ThemeFile::is_color_name("author"));
}

} // namespace
