#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Quoting of identifiers and values for every dialect the program writes.
// All functions work on raw bytes (no character set is assumed), never change
// their input and may be called from any thread. The wrapping functions take
// an optional value: an absent value (SQL NULL) becomes the bare keyword
// NULL, while an empty text is quoted like any other.
namespace Ostrel::SQLHelper {

// "…" with every " doubled: identifiers of PostgreSQL, SQLite and most
// standard-SQL dialects.
std::string add_double_quote(std::optional<std::string_view> val);

// A JSON string: "…" with \ and " escaped by a backslash, and control
// characters (below U+0020) escaped as JSON requires.
std::string add_double_quote_escaped(std::optional<std::string_view> val);

// Leaves a name that is already a double-quoted identifier (first and last
// byte ", every inner " in a doubled pair) as it is; quotes anything else
// like add_double_quote.
std::string add_double_quote_if_needed(std::optional<std::string_view> val);

// '…' with every ' doubled: string literals where a backslash is an ordinary
// character (standard SQL, PostgreSQL with standard_conforming_strings).
std::string add_single_quote(std::optional<std::string_view> val);

// '…' with every ' and every \ doubled: string literals of dialects where a
// backslash escapes inside a string (MySQL, MariaDB, ClickHouse, …).
std::string add_single_quote_and_escape_slash(std::optional<std::string_view> val);

// `…` with every ` doubled: identifiers of MySQL and MariaDB.
std::string add_backtick(std::optional<std::string_view> val);

// […] with every ] doubled: identifiers of SQL Server.
std::string add_bracket(std::optional<std::string_view> val);

// (…) with the value unchanged.
std::string add_parenthesis(std::optional<std::string_view> val);

// One argument of a Redis command line as redis-cli splits it: returned as it
// is unless it holds a space, "\n", "\r" or ", or both begins and ends with
// an apostrophe; then "…" with \ and " escaped by a backslash.
std::string redis_add_quote_if_needed(std::string_view value);

// The same list, each entry through add_double_quote / add_backtick /
// add_bracket; an absent entry becomes NULL.
std::vector<std::string> add_quotes(const std::vector<std::string>& names);
std::vector<std::string> add_quotes(const std::vector<std::optional<std::string>>& names);
std::vector<std::string> add_backticks(const std::vector<std::string>& names);
std::vector<std::string> add_backticks(const std::vector<std::optional<std::string>>& names);
std::vector<std::string> add_brackets(const std::vector<std::string>& names);
std::vector<std::string> add_brackets(const std::vector<std::optional<std::string>>& names);

// Unwraps a schema or table name read back from a statement: "a""b" gives
// a"b, [a]]b] gives a]b; anything else is returned as it is.
std::string clean_item_quote(std::string_view val);

// X'…' or x'…' holding an even number (zero included) of hexadecimal digits.
bool is_hex_literal(std::string_view value);

// True when some entry equals `element` byte for byte (absent entries never
// match).
bool contains(std::span<const std::string> array, std::string_view element);
bool contains(std::span<const std::optional<std::string>> array, std::string_view element);

// The same for a plain array of C strings; null entries never match.
bool contains_arr(std::span<const char* const> array, std::string_view element);

} // namespace Ostrel::SQLHelper
