#include "drivers/sql_helper_names.hpp"

#include "drivers/sql_database.hpp"
#include "drivers/sql_precondition.hpp"
#include "models/connection_model.hpp"

#include <glib.h>
#include <libpq-fe.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace Ostrel::SQLHelper {

namespace {

struct DriverName {
    SQLDriver driver;
    const char* name;       // stored in saved connections
    const char* short_name; // used in connection URLs
};

// Indexed by the enumeration's number.
constexpr std::array<DriverName, 23> driver_names = {{
    {SQL_DRIVER_MYSQL, "MySQL", "mysql"},
    {SQL_DRIVER_MARIADB, "MariaDB", "mariadb"},
    {SQL_DRIVER_POSTGRESQL, "PostgreSQL", "postgres"},
    {SQL_DRIVER_GREENPLUM, "Greenplum", "greenplum"},
    {SQL_DRIVER_REDSHIFT, "Redshift", "redshift"},
    {SQL_DRIVER_COCKROACH, "Cockroach", "cockroach"},
    {SQL_DRIVER_SQLITE, "SQLite", "sqlite"},
    {SQL_DRIVER_CASSANDRA, "Cassandra", "cassandra"},
    {SQL_DRIVER_MICROSOFT_SQL_SERVER, "MicrosoftSQLServer", "sqlserver"},
    {SQL_DRIVER_MONGODB, "MongoDB", "mongodb"},
    {SQL_DRIVER_LIBSQL, "LibSQL", "libsql"},
    {SQL_DRIVER_CLOUDFLARED1, "CloudflareD1", "cloudflared1"},
    {SQL_DRIVER_DUCKDB, "DuckDB", "duckdb"},
    {SQL_DRIVER_CLICKHOUSE, "ClickHouse", "clickhouse"},
    {SQL_DRIVER_REDIS, "Redis", "redis"},
    {SQL_DRIVER_ELASTICSEARCH, "ElasticSearch", "elasticsearch"},
    {SQL_DRIVER_ATHENA, "Athena", "athena"},
    {SQL_DRIVER_INFLUXDB, "InfluxDB", "influxdb"},
    {SQL_DRIVER_ORACLE, "Oracle", "oracle"},
    {SQL_DRIVER_SNOWFLAKE, "Snowflake", "snowflake"},
    {SQL_DRIVER_VERTICA, "Vertica", "vertica"},
    {SQL_DRIVER_DYNAMODB, "DynamoDB", "dynamodb"},
    {SQL_DRIVER_BIGQUERY, "BigQuery", "bigquery"},
}};

// Lower-case driver names and URL schemes.
constexpr std::pair<std::string_view, SQLDriver> driver_words[] = {
    {"mysql", SQL_DRIVER_MYSQL},
    {"mariadb", SQL_DRIVER_MARIADB},
    {"postgresql", SQL_DRIVER_POSTGRESQL},
    {"postgres", SQL_DRIVER_POSTGRESQL},
    {"greenplum", SQL_DRIVER_GREENPLUM},
    {"redshift", SQL_DRIVER_REDSHIFT},
    {"cockroach", SQL_DRIVER_COCKROACH},
    {"sqlite", SQL_DRIVER_SQLITE},
    {"cassandra", SQL_DRIVER_CASSANDRA},
    {"mssql", SQL_DRIVER_MICROSOFT_SQL_SERVER},
    {"sqlserver", SQL_DRIVER_MICROSOFT_SQL_SERVER},
    {"microsoftsqlserver", SQL_DRIVER_MICROSOFT_SQL_SERVER},
    {"mongodb", SQL_DRIVER_MONGODB},
    {"libsql", SQL_DRIVER_LIBSQL},
    {"cloudflared1", SQL_DRIVER_CLOUDFLARED1},
    {"duckdb", SQL_DRIVER_DUCKDB},
    {"clickhouse", SQL_DRIVER_CLICKHOUSE},
    {"redis", SQL_DRIVER_REDIS},
    {"rediss", SQL_DRIVER_REDIS},
    {"elasticsearch", SQL_DRIVER_ELASTICSEARCH},
    {"athena", SQL_DRIVER_ATHENA},
    {"influxdb", SQL_DRIVER_INFLUXDB},
    {"oracle", SQL_DRIVER_ORACLE},
    {"snowflake", SQL_DRIVER_SNOWFLAKE},
    {"vertica", SQL_DRIVER_VERTICA},
    {"dynamodb", SQL_DRIVER_DYNAMODB},
    {"bigquery", SQL_DRIVER_BIGQUERY},
};

bool pair_around(std::string_view value, char first, char last)
{
    // One byte alone is not a pair, so a lone quote character stays.
    return value.size() >= 2 && value.front() == first && value.back() == last;
}

} // namespace

std::optional<SQLDriver> driver_from_string(std::string_view protocol, std::string* error)
{
    for (const auto& [word, driver] : driver_words) {
        if (word == protocol) {
            return driver;
        }
    }
    if (error) {
        *error = "Unknown database driver \"" + std::string(protocol) + "\".";
    }
    return std::nullopt;
}

std::string name_from_driver(SQLDriver driver)
{
    const int number = static_cast<int>(driver);
    if (number < 0 || number >= static_cast<int>(driver_names.size())) {
        return "MySQL";
    }
    return driver_names[static_cast<size_t>(number)].name;
}

std::string short_name_from_driver(std::string_view driver)
{
    for (const auto& entry : driver_names) {
        if (driver == entry.name) {
            return entry.short_name;
        }
    }
    if (driver == "Mongo") {
        return "mongo";
    }
    return "";
}

bool is_postgres_based_driver(SQLDriver driver)
{
    switch (driver) {
    case SQL_DRIVER_POSTGRESQL:
    case SQL_DRIVER_GREENPLUM:
    case SQL_DRIVER_REDSHIFT:
    case SQL_DRIVER_COCKROACH:
    case SQL_DRIVER_VERTICA:
        return true;
    default:
        return false;
    }
}

int32_t get_postgres_version_number(std::string_view version)
{
    const size_t blank = version.rfind(' ');
    std::string_view word = blank == std::string_view::npos ? version : version.substr(blank + 1);
    const std::string major(word.substr(0, word.find('.')));
    if (!is_int(major)) {
        return 10;
    }
    return static_cast<int32_t>(std::strtol(major.c_str(), nullptr, 0));
}

int32_t postgres_error_pos(const PGresult* result)
{
    if (!result) {
        g_warning("postgres_error_pos: no result given");
        return -1;
    }
    const char* position = PQresultErrorField(result, PG_DIAG_STATEMENT_POSITION);
    if (!position || !is_int(position)) {
        return -1;
    }
    return static_cast<int32_t>(std::strtol(position, nullptr, 0));
}

std::string pretty_number(uint64_t value, std::string_view separator)
{
    const std::string digits = std::to_string(value);
    if (digits.size() <= 3) {
        return digits;
    }
    std::string out;
    size_t lead = digits.size() % 3;
    if (lead == 0) {
        lead = 3;
    }
    out.append(digits, 0, lead);
    for (size_t pos = lead; pos < digits.size(); pos += 3) {
        out.append(separator);
        out.append(digits, pos, 3);
    }
    return out;
}

bool is_int(std::string_view value)
{
    if (value.empty()) {
        return false;
    }
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || end != text.c_str() + text.size() || end == text.c_str()) {
        return false;
    }
    return number >= INT32_MIN && number <= INT32_MAX;
}

bool is_double(std::string_view value)
{
    if (value.empty()) {
        return false;
    }
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    g_ascii_strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && end == text.c_str() + text.size();
}

bool is_bool(std::string_view value)
{
    return value == "true" || value == "false";
}

bool has_new_line(std::string_view value)
{
    return value.find_first_of("\r\n") != std::string_view::npos ||
           value.find("\u2028") != std::string_view::npos || value.find("\u2029") != std::string_view::npos;
}

std::string replace_new_line(std::string_view value, std::string_view replacing)
{
    std::string out = replace_bytes(value, "\r\n", replacing);
    out = replace_bytes(out, "\r", replacing);
    out = replace_bytes(out, "\n", replacing);
    out = replace_bytes(out, "\u2028", replacing);
    return replace_bytes(out, "\u2029", replacing);
}

std::string replace_bytes(std::string_view value, std::string_view old, std::string_view replacement)
{
    if (old.empty()) {
        return std::string(value);
    }
    std::string out;
    out.reserve(value.size());
    size_t from = 0;
    for (size_t hit = value.find(old); hit != std::string_view::npos; hit = value.find(old, from)) {
        out.append(value, from, hit - from);
        out.append(replacement);
        from = hit + old.size();
    }
    out.append(value, from);
    return out;
}

std::string semicolon_if_needed(std::string_view str)
{
    if (str.empty() || str.back() == ';') {
        return std::string(str);
    }
    return std::string(str) + ";";
}

std::string remove_semi_colon_if_needed(std::string_view value)
{
    if (!value.empty() && value.back() == ';') {
        value.remove_suffix(1);
    }
    return std::string(value);
}

std::string remove_braces_if_needed(std::string_view value)
{
    if (pair_around(value, '(', ')')) {
        return std::string(value.substr(1, value.size() - 2));
    }
    return std::string(value);
}

std::string remove_single_quotes_if_needed(std::string_view value)
{
    if (pair_around(value, '\'', '\'')) {
        return std::string(value.substr(1, value.size() - 2));
    }
    return std::string(value);
}

std::string remove_quotes_if_needed(std::string_view value)
{
    if (pair_around(value, '"', '"')) {
        return std::string(value.substr(1, value.size() - 2));
    }
    return std::string(value);
}

std::string remove_backtick_if_needed(std::string_view value)
{
    if (!value.empty() && value.front() == '`') {
        value.remove_prefix(1);
    }
    if (!value.empty() && value.back() == '`') {
        value.remove_suffix(1);
    }
    return std::string(value);
}

std::string remove_quotes_and_escapes(std::string_view value)
{
    if (value.size() < 2) {
        return std::string(value);
    }
    std::string out = remove_quotes_if_needed(value);
    out = remove_braces_if_needed(out);
    out = remove_semi_colon_if_needed(out);
    return remove_backtick_if_needed(out);
}

std::string get_connection_string(const std::shared_ptr<Models::ConnectionModel>& connection,
                                  const std::string& host, const std::string& port,
                                  const std::shared_ptr<SQLDatabase>& database, bool /*use_ssh*/)
{
    if (!connection) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_connection_string", "connection != NULL");
        return {};
    }
    if (!database) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_connection_string", "database != NULL");
        return {};
    }
    const std::string scheme = short_name_from_driver(connection->get_db_driver().value_or(""));
    gchar* escaped_host = g_uri_escape_string(host.c_str(), nullptr, TRUE);
    std::string url = scheme + "://" + scheme + "@" + escaped_host + ":" + port + "/" + database->name;
    g_free(escaped_host);
    return url;
}

} // namespace Ostrel::SQLHelper
