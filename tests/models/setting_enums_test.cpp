#include "models/setting_enums.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Ostrel::Models {
namespace {

TEST(SettingEnums, RegisteredUnderTheirTypeNamesWithNicks)
{
    struct Case {
        GType type;
        const char* type_name;
        int members;
        const char* nick_of_last;
    };
    const Case cases[] = {
        {default_table_sort_get_type(), "OstrelModelsDefaultTableSort", 3, "sort-descending"},
        {progress_bar_style_get_type(), "OstrelModelsProgressBarStyle", 3, "energy-square-burst"},
        {indent_type_get_type(), "OstrelModelsIndentType", 2, "tab"},
        {indent_style_get_type(), "OstrelModelsIndentStyle", 3, "tabular-right"},
        {csv_delimiter_get_type(), "OstrelModelsCSVDelimiter", 3, "semicolon"},
        {csv_swap_get_type(), "OstrelModelsCSVSwap", 4, "space"},
        {csv_line_break_get_type(), "OstrelModelsCSVLineBreak", 3, "cr"},
        {csv_decimal_get_type(), "OstrelModelsCSVDecimal", 2, "comma"},
        {default_safe_mode_get_type(), "OstrelModelsDefaultSafeMode", 5, "safe-2"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(g_type_name(c.type), c.type_name);
        auto* klass = static_cast<GEnumClass*>(g_type_class_ref(c.type));
        EXPECT_EQ(static_cast<int>(klass->n_values), c.members) << c.type_name;
        const GEnumValue* last = g_enum_get_value(klass, c.members - 1);
        ASSERT_TRUE(last) << c.type_name;
        EXPECT_STREQ(last->value_nick, c.nick_of_last);
        g_type_class_unref(klass);
    }
    EXPECT_EQ(csv_swap_get_type(), csv_swap_get_type());
}

TEST(SettingEnums, MemberListsAndDisplayStrings)
{
    EXPECT_EQ(progress_bar_style_values().size(), 3u);
    EXPECT_EQ(csv_delimiter_values().size(), 3u);
    EXPECT_EQ(csv_swap_values().size(), 4u);
    EXPECT_EQ(csv_line_break_values().size(), 3u);
    EXPECT_EQ(csv_decimal_values().size(), 2u);
    ASSERT_EQ(default_safe_mode_values().size(), 5u);
    EXPECT_EQ(default_safe_mode_values()[4], OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2);

    EXPECT_EQ(default_table_sort_to_string(OSTREL_MODELS_DEFAULT_TABLE_SORT_DO_NOT_SORT), "Do not sort");
    EXPECT_EQ(default_table_sort_to_string(OSTREL_MODELS_DEFAULT_TABLE_SORT_SORT_DESCENDING),
              "Sort Descending");
    EXPECT_EQ(progress_bar_style_name(OSTREL_MODELS_PROGRESS_BAR_STYLE_LINE), "Straight Line");
    EXPECT_EQ(indent_type_to_string(OSTREL_MODELS_INDENT_TYPE_TAB), "Tabs");
    EXPECT_EQ(indent_style_to_string(OSTREL_MODELS_INDENT_STYLE_TABULAR_LEFT), "Tabular Left");
    EXPECT_EQ(csv_delimiter_to_string(OSTREL_MODELS_CSV_DELIMITER_TAB), "Tab");
    EXPECT_EQ(csv_swap_to_string(OSTREL_MODELS_CSV_SWAP_DOUBLE_QUOTE), "\"");
    EXPECT_EQ(csv_swap_to_string(OSTREL_MODELS_CSV_SWAP_SINGLE_QUOTE), "'");
    EXPECT_EQ(csv_decimal_to_string(OSTREL_MODELS_CSV_DECIMAL_COMMA), ",");
    EXPECT_EQ(default_safe_mode_to_string(OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2),
              "Alert Mode 2 - Warn before sending queries to the server except "
              "SELECT/EXPLAIN/SHOW queries");
    EXPECT_EQ(csv_delimiter_to_string(static_cast<CSVDelimiter>(7)), "");
}

TEST(SettingEnums, CsvCharacters)
{
    EXPECT_EQ(csv_delimiter_to_char(OSTREL_MODELS_CSV_DELIMITER_TAB), '\t');
    EXPECT_EQ(csv_delimiter_to_char(OSTREL_MODELS_CSV_DELIMITER_SEMICOLON), ';');
    EXPECT_EQ(csv_decimal_to_char(OSTREL_MODELS_CSV_DECIMAL_POINT), '.');

    EXPECT_FALSE(csv_swap_is_always(OSTREL_MODELS_CSV_SWAP_QUOTE_IF_NEEDED));
    EXPECT_TRUE(csv_swap_is_always(OSTREL_MODELS_CSV_SWAP_DOUBLE_QUOTE));
    EXPECT_TRUE(csv_swap_is_always(OSTREL_MODELS_CSV_SWAP_SPACE));
    EXPECT_EQ(csv_swap_quote_char(OSTREL_MODELS_CSV_SWAP_QUOTE_IF_NEEDED), '"');
    EXPECT_EQ(csv_swap_quote_char(OSTREL_MODELS_CSV_SWAP_DOUBLE_QUOTE), '"');
    EXPECT_EQ(csv_swap_quote_char(OSTREL_MODELS_CSV_SWAP_SINGLE_QUOTE), '\'');
    EXPECT_EQ(csv_swap_quote_char(OSTREL_MODELS_CSV_SWAP_SPACE), ' ');

    // The display string is the visible escape; the characters are the line end.
    EXPECT_EQ(csv_line_break_to_string(OSTREL_MODELS_CSV_LINE_BREAK_CRLF), "\\r\\n");
    EXPECT_EQ(csv_line_break_to_string(OSTREL_MODELS_CSV_LINE_BREAK_CRLF).size(), 4u);
    EXPECT_EQ(csv_line_break_to_chars(OSTREL_MODELS_CSV_LINE_BREAK_CRLF), "\r\n");
    EXPECT_EQ(csv_line_break_to_chars(OSTREL_MODELS_CSV_LINE_BREAK_LF), "\n");
    EXPECT_EQ(csv_line_break_to_chars(OSTREL_MODELS_CSV_LINE_BREAK_CR), "\r");
}

TEST(SettingEnums, SafeModeLevels)
{
    struct Case {
        DefaultSafeMode mode;
        int level;
        bool advanced;
    };
    const Case cases[] = {
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT, 0, false},
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1, 1, false},
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2, 1, true},
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_1, 2, false},
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2, 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(default_safe_mode_level(c.mode), c.level) << c.mode;
        EXPECT_EQ(default_safe_mode_advanced_level(c.mode), c.advanced) << c.mode;
    }
}

} // namespace
} // namespace Ostrel::Models
