#pragma once

#include "drivers/sql_driver.hpp"

#include <memory>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// libpq's result handle, declared here so that this header does not pull in
// all of libpq.
typedef struct pg_result PGresult;

namespace Ostrel {
class SQLDatabase;
namespace Models {
class ConnectionModel;
}
} // namespace Ostrel

namespace Ostrel::SQLHelper {

// ---- Driver names -------------------------------------------------------
//
// A saved connection stores its database kind as a driver name ("MySQL",
// "PostgreSQL", "MicrosoftSQLServer", ...). Callers lower-case that name (or
// take the scheme of a connection URL) and ask driver_from_string for the kind.

// The database kind of a lower-case driver name or URL scheme: "mysql",
// "mariadb", "postgresql" or "postgres", "greenplum", "redshift", "cockroach",
// "sqlite", "cassandra", "mssql" / "sqlserver" / "microsoftsqlserver",
// "mongodb", "libsql", "cloudflared1", "duckdb", "clickhouse", "redis" /
// "rediss", "elasticsearch", "athena", "influxdb", "oracle", "snowflake",
// "vertica", "dynamodb", "bigquery". Matching is exact and case-sensitive.
//
// An unknown name gives no value, and when `error` is given it receives a
// sentence naming the text; callers that want a default choose it themselves
// (for example `.value_or(SQL_DRIVER_MYSQL)` for a tokenizer dialect).
std::optional<SQLDriver> driver_from_string(std::string_view protocol, std::string* error = nullptr);

// The driver name stored in saved connections ("MicrosoftSQLServer" for
// SQL_DRIVER_MICROSOFT_SQL_SERVER, ...); "MySQL" for a number outside the
// enumeration.
std::string name_from_driver(SQLDriver driver);

// The short lower-case name of a driver name, as used in connection URLs
// ("PostgreSQL" → "postgres", "MicrosoftSQLServer" → "sqlserver", "Mongo" →
// "mongo"); the empty text for a name it does not know (matching is exact).
std::string short_name_from_driver(std::string_view driver);

// True for the PostgreSQL family: PostgreSQL, Greenplum, Redshift,
// CockroachDB and Vertica.
bool is_postgres_based_driver(SQLDriver driver);

// ---- PostgreSQL-family server answers ------------------------------------

// The major version in a server version text: the part before the first "."
// of the last blank-separated word ("PostgreSQL 14.5" → 14, "9.6.3" → 9,
// "15.4 (Debian 15.4-1)" → 15). 10 when there is no such integer.
int32_t get_postgres_version_number(std::string_view version);

// The 1-based statement position of an error result, or -1 when the result
// carries none (or there is no result at all).
int32_t postgres_error_pos(const PGresult* result);

// ---- Numbers and type sniffing -------------------------------------------

// Decimal digits in groups of three joined by `separator`
// (1234567 with "," → "1,234,567").
std::string pretty_number(uint64_t value, std::string_view separator);

// The whole text is a 32-bit signed integer as strtol reads it with base 0
// (leading white space, sign, "0x" hexadecimal, leading-"0" octal).
bool is_int(std::string_view value);

// The whole text is a floating-point number in the C locale, without range
// error ("1e999" is not).
bool is_double(std::string_view value);

// Exactly "true" or "false".
bool is_bool(std::string_view value);

// ---- Line breaks and bytes -----------------------------------------------

// Contains "\r", "\n", U+2028 or U+2029.
bool has_new_line(std::string_view value);

// Every "\r\n", then "\r", then "\n", then U+2028, then U+2029 replaced by
// `replacing` (so one CR LF pair becomes one replacement).
std::string replace_new_line(std::string_view value, std::string_view replacing);

// Every occurrence of `old`, left to right without overlap, replaced; an empty
// `old` leaves the value as it is.
std::string replace_bytes(std::string_view value, std::string_view old, std::string_view replacement);

// ---- Semicolons, parentheses and quotes ----------------------------------

// `str` followed by ";" unless it is empty or already ends with ";" (white
// space at the end is not skipped).
std::string semicolon_if_needed(std::string_view str);

// Without one final ";".
std::string remove_semi_colon_if_needed(std::string_view value);

// Without the first and last byte when they are "(" and ")" (whether or not
// the two belong together).
std::string remove_braces_if_needed(std::string_view value);

// Without a surrounding pair of apostrophes.
std::string remove_single_quotes_if_needed(std::string_view value);

// Without a surrounding pair of double quotes.
std::string remove_quotes_if_needed(std::string_view value);

// Without a backtick at each end where there is one.
std::string remove_backtick_if_needed(std::string_view value);

// remove_quotes_if_needed, then remove_braces_if_needed, then
// remove_semi_colon_if_needed, then remove_backtick_if_needed; texts of
// fewer than 2 bytes are returned as they are.
std::string remove_quotes_and_escapes(std::string_view value);

// A connection URL: "<short>://<short>@<host>:<port>/<database>", where
// <short> is the short name of the connection's driver and the host is
// percent-encoded for a URI (UTF-8 characters kept). `use_ssh` is not read.
// A missing connection or database logs a warning and gives "".
std::string get_connection_string(const std::shared_ptr<Models::ConnectionModel>& connection,
                                  const std::string& host, const std::string& port,
                                  const std::shared_ptr<SQLDatabase>& database, bool use_ssh);

} // namespace Ostrel::SQLHelper
