#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_row.hpp"

#include <glib.h>
#include <glibmm/datetime.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Conversions between the textual forms of values: hexadecimal and escaped
// binary text, fixed character buffers, SQL Server dates, numbers held as text
// and durations; and two filters over rows and columns. Hexadecimal text is
// written with upper-case digits, two per byte, and read in either case.
namespace Ostrel::SQLHelper {

// Hexadecimal and bytes.

// The value 0-15 of one hexadecimal digit (either case); 0 for any other code.
uint8_t decode_nibble(uint16_t u);
// The bytes of digit pairs from the start; a non-digit counts as 0 and a last
// unpaired digit is ignored.
std::vector<uint8_t> get_byte_from_hex(std::string_view hex);
// The bytes as hexadecimal text; no result without a bytes pointer, the empty
// text for a zero count.
std::optional<std::string> get_hex_from_byte(const void* bytes, size_t count);
// The bytes of the text as hexadecimal text.
std::string hex_from_text(std::string_view value);
// Appends the bytes as upper-case hexadecimal digits, two per byte.
void append_hex(std::string& out, std::string_view bytes);
// The UTF-8 text that the digits stand for; no result for digits that are not
// valid, a decoded zero byte or bytes that are not UTF-8.
std::optional<std::string> text_from_hex(std::string_view hex);
// The hexadecimal form of the bytes an escaped binary text stands for.
std::string hex_from_escaped(std::string_view value);
// Even length and only hexadecimal digits.
bool valid_hex(std::string_view value);

// Binary values of the MySQL family.

// Escaped display text of binary bytes: a zero byte as "\0", a backslash as
// "\\"; no result without data.
std::optional<std::string> mysql_binary_text(const void* data, size_t length);
// The type name is a blob or (var)binary type, case ignored.
bool mysql_import_binary_type(std::string_view type_name);
// The value starts with X' or x'.
bool mysql_binary_marked(std::string_view value);
// The hexadecimal digits of one imported binary cell: the inner digits of an
// X'..' literal, else the digits of the text's bytes. Throws Gio::Error
// (INVALID_DATA) for a malformed literal or invalid digits.
std::string mysql_import_binary_hex(std::string_view value);
// A new hexadecimal MySQL binary field holding mysql_import_binary_hex of the
// value (NULL for an absent value). Throws like mysql_import_binary_hex.
std::shared_ptr<SQLField> mysql_import_binary_field(const std::optional<std::string>& value);

// Fixed-size character buffers.

// All `length` bytes, each zero byte as a space; no result without data.
std::optional<std::string> char_array_to_string(const char* data, size_t length);
// The bytes before the first zero byte (then written as one trailing space),
// or all `length` bytes; no result without data.
std::optional<std::string> char_array_to_string_null_terminating(const char* data, size_t length);

// Dates of SQL Server.

// The UTC time of a text such as "Jan 5 2024 1:02:03:004PM"; an empty
// DateTime when the text does not scan or is not a valid date and time.
Glib::DateTime parse_mssql_date_string(const std::string& sdate);
// The month of a three-letter English month name, case ignored; G_DATE_BAD_MONTH otherwise.
GDateMonth month_from_string(std::string_view s);

// Numbers and durations.

// The whole text read as strtol reads it with base 0 (so 010 is 8 and 0x1F
// is 31); 0 for an absent or empty text, trailing characters or an overflow.
int32_t str_to_int(const std::optional<std::string>& str);
int64_t str_to_long(const std::optional<std::string>& str);
// -1, 0 or 1: the order of two numeric texts (optional minus and dollar signs).
int compare_num_str(std::string_view l, std::string_view r);
// 1 when `res` (the left magnitude is the greater), else -1; reversed when
// both values are negative.
int get_compare_result(bool res, bool l_negative, bool r_negative);
// The position of the first full stop, or the length.
size_t get_num_int_length(std::string_view val);
// The text without one leading minus or dollar sign and one more dollar sign after it.
std::string get_pure_num(std::string_view val);
// A duration in microseconds as "N µs", "N ms" or "N s".
std::string get_pretty_timer(int64_t tick);

// Rows and columns.

// The rows not marked for deletion, in order, each approved first when modified.
SQLRowList approve_rows(const SQLRowList& rows);
// The columns whose name is not among `names`, in order.
SQLColumnList filter_columns(const SQLColumnList& cols, const std::vector<std::string>& names);

} // namespace Ostrel::SQLHelper
