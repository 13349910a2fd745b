#include "drivers/sql_helper_filters.hpp"

#include "drivers/duckdb_driver.hpp"
#include "drivers/sql_helper_document_filters.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_protocol.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/filter_model.hpp"
#include "utils.hpp"

#include <glib.h>

#include <string_view>

namespace Ostrel::SQLHelper {

namespace {

// The facade of the item's connection, with a warning naming `operation`
// when the item has none any more.
std::shared_ptr<Models::DriverModel> facade_of(const SQLItem& item, const char* operation)
{
    auto facade = item.get_driver();
    if (!facade)
        OSTREL_PRECONDITION_FAILED(operation, "item->driver != NULL");
    return facade;
}

// The saved connection's driver name; the empty text when it has none.
std::string driver_name(const Models::DriverModel& facade)
{
    if (!facade.conn)
        return {};
    const auto& name = facade.conn->get_db_driver();
    return name ? *name : std::string();
}

bool is_blank(std::string_view text)
{
    for (char c : text)
        if (!g_ascii_isspace(c))
            return false;
    return true;
}

} // namespace

std::optional<std::string> get_condition(const std::shared_ptr<SQLItem>& item,
                                         const std::shared_ptr<Models::FilterModel>& filter)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_condition", "item != NULL");
        return std::nullopt;
    }
    if (!filter) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_condition", "filter != NULL");
        return std::nullopt;
    }
    auto facade = facade_of(*item, "SQLHelper::get_condition");
    if (!facade)
        return std::nullopt;

    const std::string column = filter->get_column().value_or(std::string());
    if (column == filter_raw_sql_column) {
        if (driver_name(*facade) == "Redis")
            return std::string();
        return filter->get_content();
    }
    if (column == filter_any_column)
        return get_any_column_condition(item, item->cached_columns, filter->get_operator(),
                                        filter->get_content());

    if (!facade->connection) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_condition", "driver->connection != NULL");
        return std::nullopt;
    }
    std::shared_ptr<SQLColumn> described;
    for (const auto& cached : item->cached_columns) {
        if (cached && cached->name == column) {
            described = cached;
            break;
        }
    }
    return facade->connection->get_condition(described, column,
                                             filter->get_operator().value_or(std::string()),
                                             filter->get_content());
}

std::optional<std::string> get_any_column_condition(const std::shared_ptr<SQLItem>& item,
                                                    const SQLColumnList& columns,
                                                    const std::optional<std::string>& op,
                                                    const std::optional<std::string>& val)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_any_column_condition", "item != NULL");
        return std::nullopt;
    }
    if (!op) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_any_column_condition", "op != NULL");
        return std::nullopt;
    }
    if (!val) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_any_column_condition", "val != NULL");
        return std::nullopt;
    }
    auto facade = facade_of(*item, "SQLHelper::get_any_column_condition");
    if (!facade)
        return std::nullopt;
    const std::string name = driver_name(*facade);

    if (name == "DuckDB") {
        if (auto condition = Drivers::DuckDBDriver::any_column_condition(columns, *op, *val))
            return condition;
    }

    std::vector<std::string> conditions;
    if (facade->connection) {
        for (const auto& column : columns) {
            if (!column)
                continue;
            std::string condition = facade->connection->get_condition(column, column->name, *op, val);
            if (!is_blank(condition))
                conditions.push_back(std::move(condition));
        }
    }
    if (conditions.empty())
        return std::string();

    if (name == "Redis")
        return conditions.front();
    if (name == "MongoDB") {
        std::string joined = "\"$or\":[";
        for (size_t i = 0; i < conditions.size(); ++i) {
            if (i > 0)
                joined += ',';
            joined += '{';
            joined += conditions[i];
            joined += '}';
        }
        joined += ']';
        return joined;
    }
    if (name == "ElasticSearch")
        return get_elasticsearch_filters(conditions, true);

    if (conditions.size() == 1)
        return conditions.front();
    std::string joined = "(";
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i > 0)
            joined += " OR ";
        joined += '(';
        joined += conditions[i];
        joined += ')';
    }
    joined += ')';
    return joined;
}

std::vector<std::string> sql_operators()
{
    return {"=",         "<>",         "<",          ">",           "<=",        ">=",
            "separator", "IN",         "NOT IN",     "separator",   "NULL",      "NOT NULL",
            "separator", "BETWEEN",    "NOT BETWEEN", "separator",  "Contains",  "Not contains",
            "separator", "Has prefix", "Has suffix"};
}

std::vector<std::string> split_value_list(const std::string& text)
{
    std::vector<std::string> items;
    std::string current;
    bool quoted = false;
    auto finish = [&] {
        std::string item = quoted ? current : std::string(Utils::trim_ascii(current));
        if (quoted || !item.empty())
            items.push_back(std::move(item));
        current.clear();
        quoted = false;
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'' && !quoted && Utils::trim_ascii(current).empty()) {
            current.clear();
            for (++i; i < text.size(); ++i) {
                if (text[i] == '\'') {
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        current += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                current += text[i];
            }
            quoted = true;
            // Anything after the closing quote is not part of the value.
            while (i < text.size() && text[i] != ',')
                ++i;
            continue;
        }
        if (c == ',') {
            finish();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    finish();
    return items;
}

std::string get_order_by_clause(const std::vector<std::string>& quoted_columns, int sort_direction)
{
    const bool descending = sort_direction == 0;
    std::string clause = " ORDER BY ";
    for (size_t i = 0; i < quoted_columns.size(); ++i) {
        if (i > 0)
            clause += ',';
        clause += quoted_columns[i];
        if (descending)
            clause += " DESC";
    }
    return clause;
}

} // namespace Ostrel::SQLHelper
