#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_row.hpp"

#include <glib.h>

#include <optional>
#include <string>

namespace Ostrel::Export {

// One complete set of CSV choices. Plain value; copy freely.
struct CSVOptions {
    // A NULL cell is written as an empty field.
    bool use_empty = false;
    // Line breaks inside a value become one space each.
    bool use_space = false;
    // The text starts with a row of column names.
    bool use_header = false;
    gunichar delimiter = '\t';
    gunichar quote_char = '"';
    // `quote_char` once and twice.
    std::string quote_string = "\"";
    std::string quote_doubled = "\"\"";
    // Every field is quoted.
    bool quote_always = false;
    // A NULL cell that is not written empty is written NULL without quotes.
    bool bare_null = false;
    // Written after the header and after every row.
    std::string line_break = "\n";
    gunichar decimal_mark_char = '.';
    std::string decimal_mark_string = ".";
};

// Rows of a result as CSV text. Stateless; any thread.
class CSVEncoder {
public:
    CSVEncoder() = delete;

    // The options of the saved export settings: no header, no empty NULLs,
    // line breaks kept, bare NULL; delimiter, quoting, line break and
    // decimal mark as saved (out-of-range values read as the first choice).
    static CSVOptions get_setting_options();
    // The header (with use_header), then every row, each followed by the
    // options' line break.
    static std::string to_string(const CSVOptions& options, const SQLRowList& rows, const SQLColumnList& columns);
    // The value with each "." replaced by the decimal mark for a numeric
    // column when the mark is not "."; otherwise unchanged.
    static std::string with_decimal_mark(const CSVOptions& options, const std::string& value, const SQLColumn& column);
    // The column names, encoded as fields, joined by the delimiter.
    static std::string get_header(const CSVOptions& options, const SQLColumnList& columns);

private:
    static void append_row(std::string& out, const CSVOptions& options, const SQLRow& row,
                           const SQLColumnList& columns);
    static void append_field(std::string& out, const CSVOptions& options, const std::optional<std::string>& value,
                             const SQLColumn& column);
    static bool needs_rewrite(const CSVOptions& options, const std::string& text, const SQLColumn& column);
    static std::string get_field(const CSVOptions& options, const std::optional<std::string>& value,
                                 const SQLColumn& column);
    static bool get_have_quote(const CSVOptions& options, const std::string& text);
};

// The UTF-8 text of one code point.
std::string unichar_to_string(gunichar c);

} // namespace Ostrel::Export
