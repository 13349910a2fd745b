#pragma once

#include <glib-object.h>

#include <string>
#include <vector>

// The enumerations of the user settings, with the texts the settings window
// shows and the characters CSV export writes. Every enumeration is registered
// with the type system under its type name (its value names and nicks are the
// accepted spellings in "settings.json").
namespace Ostrel::Models {

// Sort by primary key applied when a table's data opens.
enum DefaultTableSort : int {
    OSTREL_MODELS_DEFAULT_TABLE_SORT_DO_NOT_SORT = 0,
    OSTREL_MODELS_DEFAULT_TABLE_SORT_SORT_ASCENDING = 1,
    OSTREL_MODELS_DEFAULT_TABLE_SORT_SORT_DESCENDING = 2,
};

// How the header bar shows progress.
enum ProgressBarStyle : int {
    OSTREL_MODELS_PROGRESS_BAR_STYLE_LINE = 0,
    OSTREL_MODELS_PROGRESS_BAR_STYLE_ENERGY_SQUARE_WAVE = 1,
    OSTREL_MODELS_PROGRESS_BAR_STYLE_ENERGY_SQUARE_BURST = 2,
};

// Character used to indent in the editor and the SQL formatter.
enum IndentType : int {
    OSTREL_MODELS_INDENT_TYPE_SPACES = 0,
    OSTREL_MODELS_INDENT_TYPE_TAB = 1,
};

// Indent style of the SQL formatter.
enum IndentStyle : int {
    OSTREL_MODELS_INDENT_STYLE_STANDARD = 0,
    OSTREL_MODELS_INDENT_STYLE_TABULAR_LEFT = 1,
    OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT = 2,
};

// Field separator of CSV export.
enum CSVDelimiter : int {
    OSTREL_MODELS_CSV_DELIMITER_TAB = 0,
    OSTREL_MODELS_CSV_DELIMITER_COMMA = 1,
    OSTREL_MODELS_CSV_DELIMITER_SEMICOLON = 2,
};

// Quoting of CSV export.
enum CSVSwap : int {
    OSTREL_MODELS_CSV_SWAP_QUOTE_IF_NEEDED = 0,
    OSTREL_MODELS_CSV_SWAP_DOUBLE_QUOTE = 1,
    OSTREL_MODELS_CSV_SWAP_SINGLE_QUOTE = 2,
    OSTREL_MODELS_CSV_SWAP_SPACE = 3,
};

// Line end of CSV export.
enum CSVLineBreak : int {
    OSTREL_MODELS_CSV_LINE_BREAK_LF = 0,
    OSTREL_MODELS_CSV_LINE_BREAK_CRLF = 1,
    OSTREL_MODELS_CSV_LINE_BREAK_CR = 2,
};

// Decimal mark of CSV export.
enum CSVDecimal : int {
    OSTREL_MODELS_CSV_DECIMAL_POINT = 0,
    OSTREL_MODELS_CSV_DECIMAL_COMMA = 1,
};

// Safe mode given to a new connection; each member stands for a level and
// an advanced flag.
enum DefaultSafeMode : int {
    OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT = 0,
    OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_1 = 1,
    OSTREL_MODELS_DEFAULT_SAFE_MODE_ALERT_2 = 2,
    OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_1 = 3,
    OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2 = 4,
};

// Registered enumeration types ("OstrelModelsDefaultTableSort" and so on),
// registered once on the first call from any thread.
GType default_table_sort_get_type();
GType progress_bar_style_get_type();
GType indent_type_get_type();
GType indent_style_get_type();
GType csv_delimiter_get_type();
GType csv_swap_get_type();
GType csv_line_break_get_type();
GType csv_decimal_get_type();
GType default_safe_mode_get_type();

// Display strings. The helpers are meant for the members only; any other
// number gives the empty text (or, for the characters, NUL).
std::string default_table_sort_to_string(DefaultTableSort value);

std::vector<ProgressBarStyle> progress_bar_style_values();
std::string progress_bar_style_name(ProgressBarStyle value);

std::string indent_type_to_string(IndentType value);
std::string indent_style_to_string(IndentStyle value);

std::vector<CSVDelimiter> csv_delimiter_values();
std::string csv_delimiter_to_string(CSVDelimiter value);
char csv_delimiter_to_char(CSVDelimiter value);

std::vector<CSVSwap> csv_swap_values();
std::string csv_swap_to_string(CSVSwap value);
// True for every member but quote-if-needed.
bool csv_swap_is_always(CSVSwap value);
char csv_swap_quote_char(CSVSwap value);

std::vector<CSVLineBreak> csv_line_break_values();
// The visible escape ("\\n", "\\r\\n", "\\r"), not the line end itself.
std::string csv_line_break_to_string(CSVLineBreak value);
// The characters written at a line end.
std::string csv_line_break_to_chars(CSVLineBreak value);

std::vector<CSVDecimal> csv_decimal_values();
std::string csv_decimal_to_string(CSVDecimal value);
char csv_decimal_to_char(CSVDecimal value);

std::vector<DefaultSafeMode> default_safe_mode_values();
std::string default_safe_mode_to_string(DefaultSafeMode value);
// 0 for silent, 1 for both alert modes, 2 for both safe modes.
int default_safe_mode_level(DefaultSafeMode value);
// True for alert-2 and safe-2.
bool default_safe_mode_advanced_level(DefaultSafeMode value);

} // namespace Ostrel::Models
