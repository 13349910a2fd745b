#include "models/setting_enums.hpp"

namespace Ostrel::Models {

namespace {

// Registers `values` (terminated by an all-zero entry) once under `name`.
GType register_enum(gsize& type_id, const char* name, const GEnumValue* values)
{
    if (g_once_init_enter(&type_id)) {
        GType type = g_enum_register_static(g_intern_static_string(name), values);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

template <typename Enum>
std::vector<Enum> all_members(int count)
{
    std::vector<Enum> members;
    for (int i = 0; i < count; ++i)
        members.push_back(static_cast<Enum>(i));
    return members;
}

// The entry at `value` of a table of `count` texts; empty outside it.
std::string pick(const char* const* texts, int count, int value)
{
    if (value < 0 || value >= count)
        return {};
    return texts[value];
}

} // namespace

GType default_table_sort_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_DEFAULT_TABLE_SORT_DO_NOT_SORT, "OSTREL_MODELS_DEFAULT_TABLE_SORT_DO_NOT_SORT",
         "do-not-sort"},
        {OSTREL_MODELS_DEFAULT_TABLE_SORT_SORT_ASCENDING,
         "OSTREL_MODELS_DEFAULT_TABLE_SORT_SORT_ASCENDING", "sort-ascending"},
        {OSTREL_MODELS_DEFAULT_TABLE_SORT_SORT_DESCENDING,
         "OSTREL_MODELS_DEFAULT_TABLE_SORT_SORT_DESCENDING", "sort-descending"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsDefaultTableSort", values);
}

GType progress_bar_style_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_PROGRESS_BAR_STYLE_LINE, "OSTREL_MODELS_PROGRESS_BAR_STYLE_LINE", "line"},
        {OSTREL_MODELS_PROGRESS_BAR_STYLE_ENERGY_SQUARE_WAVE,
         "OSTREL_MODELS_PROGRESS_BAR_STYLE_ENERGY_SQUARE_WAVE", "energy-square-wave"},
        {OSTREL_MODELS_PROGRESS_BAR_STYLE_ENERGY_SQUARE_BURST,
         "OSTREL_MODELS_PROGRESS_BAR_STYLE_ENERGY_SQUARE_BURST", "energy-square-burst"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsProgressBarStyle", values);
}

GType indent_type_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_INDENT_TYPE_SPACES, "OSTREL_MODELS_INDENT_TYPE_SPACES", "spaces"},
        {OSTREL_MODELS_INDENT_TYPE_TAB, "OSTREL_MODELS_INDENT_TYPE_TAB", "tab"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsIndentType", values);
}

GType indent_style_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_INDENT_STYLE_STANDARD, "OSTREL_MODELS_INDENT_STYLE_STANDARD", "standard"},
        {OSTREL_MODELS_INDENT_STYLE_TABULAR_LEFT, "OSTREL_MODELS_INDENT_STYLE_TABULAR_LEFT",
         "tabular-left"},
        {OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT, "OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT",
         "tabular-right"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsIndentStyle", values);
}

GType csv_delimiter_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_CSV_DELIMITER_TAB, "OSTREL_MODELS_CSV_DELIMITER_TAB", "tab"},
        {OSTREL_MODELS_CSV_DELIMITER_COMMA, "OSTREL_MODELS_CSV_DELIMITER_COMMA", "comma"},
        {OSTREL_MODELS_CSV_DELIMITER_SEMICOLON, "OSTREL_MODELS_CSV_DELIMITER_SEMICOLON",
         "semicolon"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsCSVDelimiter", values);
}

GType csv_swap_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_CSV_SWAP_QUOTE_IF_NEEDED, "OSTREL_MODELS_CSV_SWAP_QUOTE_IF_NEEDED",
         "quote-if-needed"},
        {OSTREL_MODELS_CSV_SWAP_DOUBLE_QUOTE, "OSTREL_MODELS_CSV_SWAP_DOUBLE_QUOTE", "double-quote"},
        {OSTREL_MODELS_CSV_SWAP_SINGLE_QUOTE, "OSTREL_MODELS_CSV_SWAP_SINGLE_QUOTE", "single-quote"},
        {OSTREL_MODELS_CSV_SWAP_SPACE, "OSTREL_MODELS_CSV_SWAP_SPACE", "space"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsCSVSwap", values);
}

GType csv_line_break_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_CSV_LINE_BREAK_LF, "OSTREL_MODELS_CSV_LINE_BREAK_LF", "lf"},
        {OSTREL_MODELS_CSV_LINE_BREAK_CRLF, "OSTREL_MODELS_CSV_LINE_BREAK_CRLF", "crlf"},
        {OSTREL_MODELS_CSV_LINE_BREAK_CR, "OSTREL_MODELS_CSV_LINE_BREAK_CR", "cr"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsCSVLineBreak", values);
}

GType csv_decimal_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_CSV_DECIMAL_POINT, "OSTREL_MODELS_CSV_DECIMAL_POINT", "point"},
        {OSTREL_MODELS_CSV_DECIMAL_COMMA, "OSTREL_MODELS_CSV_DECIMAL_COMMA", "comma"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsCSVDecimal", values);
}

GType default_safe_mode_get_type()
{
    static gsize type_id = 0;
    static const GEnumValue values[] = {
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT, "OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT", "silent"},
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1, "OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1",
         "alert-1"},
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2, "OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2",
         "alert-2"},
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_1, "OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_1", "safe-1"},
        {OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2, "OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2", "safe-2"},
        {0, nullptr, nullptr},
    };
    return register_enum(type_id, "OstrelModelsDefaultSafeMode", values);
}

std::string default_table_sort_to_string(DefaultTableSort value)
{
    static const char* const texts[] = {"Do not sort", "Sort Ascending", "Sort Descending"};
    return pick(texts, 3, value);
}

std::vector<ProgressBarStyle> progress_bar_style_values()
{
    return all_members<ProgressBarStyle>(3);
}

std::string progress_bar_style_name(ProgressBarStyle value)
{
    static const char* const texts[] = {"Straight Line", "Energy Square Wave",
                                        "Energy Square Burst"};
    return pick(texts, 3, value);
}

std::string indent_type_to_string(IndentType value)
{
    static const char* const texts[] = {"Spaces", "Tabs"};
    return pick(texts, 2, value);
}

std::string indent_style_to_string(IndentStyle value)
{
    static const char* const texts[] = {"Standard", "Tabular Left", "Tabular Right"};
    return pick(texts, 3, value);
}

std::vector<CSVDelimiter> csv_delimiter_values()
{
    return all_members<CSVDelimiter>(3);
}

std::string csv_delimiter_to_string(CSVDelimiter value)
{
    static const char* const texts[] = {"Tab", ",", ";"};
    return pick(texts, 3, value);
}

char csv_delimiter_to_char(CSVDelimiter value)
{
    switch (value) {
    case OSTREL_MODELS_CSV_DELIMITER_TAB:
        return '\t';
    case OSTREL_MODELS_CSV_DELIMITER_COMMA:
        return ',';
    case OSTREL_MODELS_CSV_DELIMITER_SEMICOLON:
        return ';';
    }
    return '\0';
}

std::vector<CSVSwap> csv_swap_values()
{
    return all_members<CSVSwap>(4);
}

std::string csv_swap_to_string(CSVSwap value)
{
    static const char* const texts[] = {"Quote if needed", "\"", "'", "Space"};
    return pick(texts, 4, value);
}

bool csv_swap_is_always(CSVSwap value)
{
    return value != OSTREL_MODELS_CSV_SWAP_QUOTE_IF_NEEDED;
}

char csv_swap_quote_char(CSVSwap value)
{
    switch (value) {
    case OSTREL_MODELS_CSV_SWAP_QUOTE_IF_NEEDED:
    case OSTREL_MODELS_CSV_SWAP_DOUBLE_QUOTE:
        return '"';
    case OSTREL_MODELS_CSV_SWAP_SINGLE_QUOTE:
        return '\'';
    case OSTREL_MODELS_CSV_SWAP_SPACE:
        return ' ';
    }
    return '\0';
}

std::vector<CSVLineBreak> csv_line_break_values()
{
    return all_members<CSVLineBreak>(3);
}

std::string csv_line_break_to_string(CSVLineBreak value)
{
    static const char* const texts[] = {"\\n", "\\r\\n", "\\r"};
    return pick(texts, 3, value);
}

std::string csv_line_break_to_chars(CSVLineBreak value)
{
    static const char* const texts[] = {"\n", "\r\n", "\r"};
    return pick(texts, 3, value);
}

std::vector<CSVDecimal> csv_decimal_values()
{
    return all_members<CSVDecimal>(2);
}

std::string csv_decimal_to_string(CSVDecimal value)
{
    static const char* const texts[] = {".", ","};
    return pick(texts, 2, value);
}

char csv_decimal_to_char(CSVDecimal value)
{
    switch (value) {
    case OSTREL_MODELS_CSV_DECIMAL_POINT:
        return '.';
    case OSTREL_MODELS_CSV_DECIMAL_COMMA:
        return ',';
    }
    return '\0';
}

std::vector<DefaultSafeMode> default_safe_mode_values()
{
    return all_members<DefaultSafeMode>(5);
}

std::string default_safe_mode_to_string(DefaultSafeMode value)
{
    static const char* const texts[] = {
        "Silent Mode - Send queries to the server without any warnings (Default)",
        "Alert Mode 1 - Warn before sending queries to the server",
        "Alert Mode 2 - Warn before sending queries to the server except SELECT/EXPLAIN/SHOW "
        "queries",
        "Safe Mode 1 - Prompt for password before sending queries to the server",
        "Safe Mode 2 - Prompt for password before sending queries to the server except "
        "SELECT/EXPLAIN/SHOW queries",
    };
    return pick(texts, 5, value);
}

int default_safe_mode_level(DefaultSafeMode value)
{
    switch (value) {
    case OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT:
        return 0;
    case OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1:
    case OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2:
        return 1;
    case OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_1:
    case OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2:
        return 2;
    }
    return 0;
}

bool default_safe_mode_advanced_level(DefaultSafeMode value)
{
    return value == OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2 ||
           value == OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2;
}

} // namespace Ostrel::Models
