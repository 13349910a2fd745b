#include "drivers/pg_catalog.hpp"

#include "drivers/pg_connection.hpp"
#include "drivers/pg_statements.hpp"
#include "drivers/sql_check.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "models/driver_model.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

namespace Ostrel::Drivers {

namespace {

using SQLHelper::add_double_quote;

std::string text(const std::shared_ptr<SQLRow>& row, const std::string& column)
{
    return row->raw_name(column).value_or("");
}

bool whole_number(const std::string& value)
{
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

int32_t PGCatalog::version_number(const std::string& version)
{
    if (version.empty())
        return 10;
    gchar** words = g_strsplit(version.c_str(), " ", -1);
    const guint count = g_strv_length(words);
    std::string word = count == 0 ? std::string() : (count < 3 ? words[count - 1] : words[1]);
    g_strfreev(words);
    word = word.substr(0, word.find('.'));
    const char* start = word.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    return end == start ? 10 : static_cast<int32_t>(value);
}

std::string PGCatalog::upper(const std::string& text)
{
    gchar* changed = g_utf8_strup(text.c_str(), -1);
    std::string out = changed;
    g_free(changed);
    return out;
}

std::string PGCatalog::lower(const std::string& text)
{
    gchar* changed = g_utf8_strdown(text.c_str(), -1);
    std::string out = changed;
    g_free(changed);
    return out;
}

SQLRowList PGCatalog::rows_of(const ResultPtr& result)
{
    return result && result->rows ? *result->rows : SQLRowList{};
}

// ---- Databases and schemas ------------------------------------------------------------

std::vector<std::shared_ptr<SQLDatabase>> PGCatalog::databases(const DriverPtr& driver)
{
    std::vector<std::shared_ptr<SQLDatabase>> out;
    for (const auto& row : rows_of(connection_.execute(driver, "SELECT datname FROM pg_database;", false)))
        out.push_back(SQLDatabase::create(row->raw(0).value_or("")));
    return SQLDatabase::sort(out);
}

SQLProtocol::ResultPtr PGCatalog::create_database(const DriverPtr& driver, const std::string& name)
{
    return connection_.execute(driver, "CREATE DATABASE " + add_double_quote(name) + ";", false);
}

SQLProtocol::ResultPtr PGCatalog::drop_database(const DriverPtr& driver, const std::string& name)
{
    return connection_.execute(driver, "DROP DATABASE " + add_double_quote(name) + ";", false);
}

std::vector<std::shared_ptr<SQLSchema>> PGCatalog::schemas(const DriverPtr& driver)
{
    std::vector<std::shared_ptr<SQLSchema>> out;
    for (const auto& row :
         rows_of(connection_.execute(driver, "SELECT nspname FROM pg_catalog.pg_namespace;", false))) {
        const std::string name = row->raw(0).value_or("");
        if (name.rfind("pg_", 0) == 0 && name != "pg_catalog")
            continue;
        out.push_back(SQLSchema::create(name));
    }
    return SQLSchema::sort(out);
}

bool PGCatalog::is_system_schema(const std::string& name)
{
    const std::string lowered = lower(name);
    return lowered == "information_schema" || lowered.rfind("pg_", 0) == 0;
}

// ---- Relations and routines -------------------------------------------------------------

std::vector<SQLProtocol::ItemPtr> PGCatalog::relations(const DriverPtr& driver, const std::string& schema,
                                                       const std::string& query, uint32_t kind_column)
{
    SQLItemList items;
    for (const auto& row : rows_of(connection_.execute(driver, query, false))) {
        const std::string kind = upper(row->raw(kind_column).value_or(""));
        const SQLItemType type = kind == "BASE TABLE" ? SQL_ITEM_TYPE_TABLE
                                 : kind == "VIEW"     ? SQL_ITEM_TYPE_VIEW
                                                      : SQL_ITEM_TYPE_MATERIALIZED_VIEW;
        items.push_back(SQLItem::create(schema, row->raw(0).value_or(""), type, false, driver));
    }
    return SQLItem::sort(items);
}

std::vector<SQLProtocol::ItemPtr> PGCatalog::routines(const DriverPtr& driver, const std::string& schema,
                                                      const std::string& query)
{
    SQLItemList items;
    for (const auto& row : rows_of(connection_.execute(driver, query, false))) {
        const std::string kind = upper(text(row, "function_type"));
        SQLItemType type;
        if (kind == "FUNCTION" || kind == "TRIGGER")
            type = SQL_ITEM_TYPE_FUNCTION;
        else if (kind == "PROCEDURE")
            type = SQL_ITEM_TYPE_PROCEDURE;
        else
            continue;
        auto item = SQLItem::create(schema, text(row, "function_name"), type, false, driver);
        item->oid = text(row, "oid");
        items.push_back(item);
    }
    return SQLItem::sort(items);
}

void PGCatalog::set_primary(const ItemPtr& item, const std::vector<std::string>& columns,
                            const std::string& constraint)
{
    const auto previous = item->primary;
    item->primary = SQLPrimary::create(columns, constraint);
    if (previous && previous->is_modified())
        item->primary->update(previous->last());
}

// ---- Rows --------------------------------------------------------------------------------

std::string PGCatalog::rows_query(const ItemPtr& item, const ParamPtr& param)
{
    std::string query = "SELECT * FROM " + PGStatementBuilder::name_for_query(item);
    if (!param->condition.empty())
        query += " WHERE " + param->condition;
    if (!param->sort_columns.empty()) {
        query += SQLHelper::get_order_by_clause(SQLHelper::add_quotes(param->sort_columns), param->sort_direction);
    } else if (item->primary && !item->primary->val().empty()) {
        query += " ORDER BY " + Utils::join(SQLHelper::add_quotes(item->primary->val()), ",");
    }
    if (!param->unlimited)
        query += " LIMIT " + std::to_string(param->limit) + " OFFSET " + std::to_string(param->skip);
    return query + ";";
}

SQLProtocol::ResultPtr PGCatalog::fetch_rows(const DriverPtr& driver, const ItemPtr& item, const std::string& query)
{
    auto result = connection_.execute(driver, query, false);
    result->item = item;
    if (result->columns && !result->columns->empty())
        item->cached_columns = *result->columns;
    return result;
}

SQLProtocol::ResultPtr PGCatalog::count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param)
{
    auto service = Services::SettingService::instance();
    auto settings = service ? service->settings : nullptr;
    if (param->should_estimate_count && settings && settings->get_enable_estimated_row_count() == 1) {
        auto estimate = connection_.execute(driver,
                                            "select reltuples::int8 as count from pg_class c JOIN "
                                            "pg_catalog.pg_namespace n ON n.oid=c.relnamespace where nspname=" +
                                                connection_.literal(item->schema) +
                                                " AND relname=" + connection_.literal(item->name) + ";",
                                            false);
        const auto rows = rows_of(estimate);
        if (estimate->status == SQL_RESULT_STATUS_OK && rows.size() == 1) {
            estimate->rows_count = SQLHelper::str_to_long(rows.front()->raw(0));
            estimate->is_estimated = true;
            if (estimate->rows_count > settings->get_valid_estimated_row_count_threshold())
                return estimate;
        }
    }
    std::string query = "SELECT COUNT(*) FROM " + PGStatementBuilder::name_for_query(item);
    if (!param->condition.empty())
        query += " WHERE " + param->condition;
    auto result = connection_.execute(driver, query + ";", false);
    result->rows_count = 0;
    const auto rows = rows_of(result);
    if (result->status == SQL_RESULT_STATUS_OK && rows.size() == 1) {
        if (auto value = rows.front()->raw(0))
            result->rows_count = SQLHelper::str_to_long(value);
    }
    result->is_estimated = false;
    return result;
}

// ---- Structure ------------------------------------------------------------------------------

void PGCatalog::shape_structure(const ResultPtr& result, const ItemPtr& item, const std::vector<std::string>& hidden)
{
    for (const auto& row : rows_of(result)) {
        if (row->raw_name("data_type") != "numeric")
            continue;
        const auto precision = row->raw_name("numeric_precision");
        const auto scale = row->raw_name("numeric_scale");
        if (precision && scale)
            row->set_data("data_type", "numeric(" + *precision + "," + *scale + ")");
    }
    if (result->columns)
        result->columns = std::make_shared<SQLColumnList>(SQLHelper::filter_columns(*result->columns, hidden));
    result->item = item;
}

std::vector<std::shared_ptr<SQLCheck>> PGCatalog::checks(const DriverPtr& driver, const ItemPtr& item)
{
    const std::string table = "(quote_ident(" + connection_.literal(item->schema) + ")||'.'||quote_ident(" +
                              connection_.literal(item->name) + "))::regclass";
    auto result = connection_.execute(
        driver,
        "SELECT c.conname AS check_name,pg_get_constraintdef(c.oid) AS definition,(SELECT "
        "array_to_json(array_agg(a.attname ORDER BY a.attnum))::text FROM pg_attribute a WHERE a.attrelid=c.conrelid "
        "AND a.attnum=ANY(c.conkey)) AS column_names FROM pg_constraint c WHERE c.contype='c' AND c.conrelid=" +
            table + " ORDER BY c.conname;",
        false);
    std::vector<std::shared_ptr<SQLCheck>> out;
    if (result->status != SQL_RESULT_STATUS_OK)
        return out;
    for (const auto& row : rows_of(result)) {
        const auto name = row->raw_name("check_name");
        if (!name)
            continue;
        out.push_back(SQLCheck::create(*name, SQLCheck::names_from_json(row->raw_name("column_names")),
                                       text(row, "definition"), false));
    }
    return out;
}

SQLProtocol::ResultPtr PGCatalog::indexes(const DriverPtr& driver, const ItemPtr& item, const std::string& query)
{
    auto result = connection_.execute(driver, query, false);
    if (result->columns)
        result->columns =
            std::make_shared<SQLColumnList>(SQLHelper::filter_columns(*result->columns, {"index_definition"}));
    result->item = item;
    return result;
}

std::string PGCatalog::table_script(const ItemPtr& item, const ResultPtr& listing)
{
    if (listing->status != SQL_RESULT_STATUS_OK || rows_of(listing).empty() || !listing->columns ||
        listing->columns->empty())
        return {};
    const SQLRowList rows = SQLResult::sort(*listing->rows, listing->columns->front(), 1);
    const std::string table = PGStatementBuilder::name_for_query(item);
    std::vector<std::string> sequences;
    std::vector<std::string> lines;
    std::vector<std::string> comments;
    static constexpr std::string_view prefix = "nextval('";
    static constexpr std::string_view suffix = "'::regclass)";
    for (const auto& row : rows) {
        const auto column_default = row->raw_name("column_default");
        if (column_default && column_default->size() >= prefix.size() + suffix.size() &&
            column_default->rfind(prefix, 0) == 0 &&
            column_default->compare(column_default->size() - suffix.size(), suffix.size(), suffix) == 0)
            sequences.push_back("CREATE SEQUENCE IF NOT EXISTS " +
                                column_default->substr(prefix.size(),
                                                       column_default->size() - prefix.size() - suffix.size()) +
                                ";");
        std::string line = "    " + add_double_quote(text(row, "column_name")) + " " + text(row, "data_type");
        if (upper(text(row, "is_nullable")) == "NO")
            line += " NOT NULL";
        if (column_default)
            line += " DEFAULT " + *column_default;
        lines.push_back(line);
        if (auto comment = row->raw_name("comment"))
            comments.push_back("COMMENT ON COLUMN " + table + "." + add_double_quote(text(row, "column_name")) +
                               " IS " + connection_.literal(*comment) + ";");
    }
    if (item->primary && !item->primary->val().empty())
        lines.push_back("    PRIMARY KEY (" + Utils::join(SQLHelper::add_quotes(item->primary->val()), ",") + ")");
    std::string script = "-- This script only contains the table creation statements and does not fully "
                         "represent the table in database. It's still missing: indices, triggers. Do not use it "
                         "as backup.\n\n";
    if (!sequences.empty())
        script += "-- Sequences\n" + Utils::join(sequences, "\n") + "\n\n";
    script += "-- Table Definition\nCREATE TABLE " + table + " (\n" + Utils::join(lines, ",\n") + "\n);";
    if (!comments.empty())
        script += "\n\n-- Column Comments\n" + Utils::join(comments, "\n");
    return script;
}

SQLStatementList PGCatalog::single_text(const DriverPtr& driver, const std::string& query)
{
    const auto rows = rows_of(connection_.execute(driver, query, false));
    if (rows.size() != 1)
        return {};
    return {rows.front()->raw(0).value_or("")};
}

// ---- Processes --------------------------------------------------------------------------------

SQLProtocol::ResultPtr PGCatalog::process_list(const DriverPtr& driver, int32_t version)
{
    if (version > 8)
        return connection_.execute(
            driver,
            "select datname, pid, leader_pid, usename, application_name, client_addr, client_port, query_start, "
            "state, query_id, query from pg_stat_activity where state!='idle' and query not "
            "ilike'%pg_stat_activity%' order by query_start desc;",
            false);
    return connection_.execute(driver,
                               "select datname, pid, leader_pid, usename, application_name, client_addr, "
                               "client_port, query_start, state, query_id, query from stv_recents where "
                               "status='Running';",
                               false);
}

void PGCatalog::cancel(const DriverPtr& driver, const SQLRowList& rows)
{
    std::vector<std::string> statements;
    for (const auto& row : rows) {
        if (!row)
            continue;
        // The pid goes into the statement bare: only a whole number may.
        const auto pid = row->raw_name("pid");
        if (pid && whole_number(*pid))
            statements.push_back("SELECT pg_cancel_backend(" + *pid + ");");
    }
    for (const auto& statement : statements)
        (void)connection_.execute(driver, statement, true);
}

} // namespace Ostrel::Drivers
