#include "drivers/sql_column.hpp"

#include "drivers/sql_name_order.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace Ostrel {

namespace {

std::string unicode_lower(std::string_view text)
{
    return sql_name_order_key(text);
}

template <size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& names)
{
    return std::find(names.begin(), names.end(), text) != names.end();
}

std::string_view strip(std::string_view text)
{
    // The white space of g_strstrip: ASCII spaces, tabs, line ends and form feeds.
    const auto is_space = [](char c) { return g_ascii_isspace(c); };
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

constexpr std::array<std::string_view, 12> string_types = {"text", "varchar", "char", "bpchar",
    "var_string", "blob", "tiny_blob", "medium_blob", "string", "long_blob", "nvarchar", "nchar"};

constexpr std::array<std::string_view, 5> json_types = {"json", "array", "jsonb", "_json", "_jsonb"};

constexpr std::array<std::string_view, 10> date_time_types = {"date", "time", "timetz", "datetime",
    "datetime2", "datetimeoffset", "smalldatetime", "timestamp", "timestamptz", "year"};

constexpr std::array<std::string_view, 21> moment_types = {"date", "time", "timetz", "timestamp",
    "timestamptz", "_date", "_time", "_timetz", "_timestamp", "_timestamptz", "datetime", "date32",
    "datetime64", "time_tz", "time_ns", "datetime2", "datetimeoffset", "timestamp_s",
    "timestamp_ms", "timestamp_ns", "timestamp_tz"};

constexpr std::array<std::string_view, 3> drivers_without_now = {"SQLite", "LibSQL", "CloudflareD1"};

constexpr std::array<std::string_view, 5> drivers_without_moments = {
    "Cassandra", "MongoDB", "Mongo", "Redis", "ElasticSearch"};

} // namespace

std::shared_ptr<SQLColumn> SQLColumn::create(std::string name, int32_t index, unsigned long size,
    int32_t type_id, std::string type_string, std::string org_name, std::string org_table)
{
    auto column = std::make_shared<SQLColumn>();
    column->org_name = org_name.empty() ? name : std::move(org_name);
    column->name = std::move(name);
    column->index = index;
    column->size = size;
    column->type_id = type_id;
    column->type_string = std::move(type_string);
    column->org_table = std::move(org_table);
    return column;
}

bool SQLColumn::is_numeric() const
{
    return type_string == "number";
}

bool SQLColumn::is_money() const
{
    return type_string == "money";
}

bool SQLColumn::is_bool() const
{
    return type_string == "bool";
}

bool SQLColumn::is_string() const
{
    return is_one_of(unicode_lower(type_string), string_types);
}

bool SQLColumn::is_json() const
{
    return is_one_of(unicode_lower(type_string), json_types);
}

bool SQLColumn::is_date_time() const
{
    return is_one_of(unicode_lower(type_string), date_time_types);
}

bool SQLColumn::supports_now(std::string_view db_driver)
{
    return !is_one_of(db_driver, drivers_without_now);
}

bool SQLColumn::is_moment(std::string_view db_driver) const
{
    if (!supports_now(db_driver) || is_one_of(db_driver, drivers_without_moments)) {
        return false;
    }
    const std::string lowered = unicode_lower(strip(type_string));
    std::string_view type = lowered;
    constexpr std::string_view nullable_open = "nullable(";
    if (db_driver == "ClickHouse" && type.size() > nullable_open.size()
        && type.substr(0, nullable_open.size()) == nullable_open && type.back() == ')') {
        type = strip(type.substr(nullable_open.size(), type.size() - nullable_open.size() - 1));
    }
    const auto paren = type.find('(');
    if (paren != std::string_view::npos) {
        type = strip(type.substr(0, paren));
    }
    return is_one_of(type, moment_types);
}

SQLColumnList SQLColumn::sort(const SQLColumnList& columns)
{
    return sql_sort_by_name(columns, [](const std::shared_ptr<SQLColumn>& column) -> std::string_view {
        return column ? std::string_view(column->name) : std::string_view();
    });
}

} // namespace Ostrel
