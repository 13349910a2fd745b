#include "drivers/sql_helper_bind.hpp"

#include "drivers/cockroach_driver.hpp"
#include "drivers/duckdb_driver.hpp"
#include "drivers/greenplum_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/redshift_driver.hpp"
#include "drivers/sql_helper_views.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/driver_model.hpp"

#include <glib.h>
#include <libpq-fe.h>

#include <map>
#include <utility>

namespace Ostrel::SQLHelper {

namespace {

template <class Driver>
bool is(const SQLProtocol& connection)
{
    return dynamic_cast<const Driver*>(&connection) != nullptr;
}

const LoadedTable* find_table(const LoadedTables& loaded, const std::string& schema, const std::string& name)
{
    for (const auto& table : loaded.tables) {
        if (table.item && table.schema == schema && table.name == name)
            return &table;
    }
    return nullptr;
}

} // namespace

namespace {

thread_local std::shared_ptr<const LoadedTables> worker_tables;

} // namespace

LoadedTablesScope::LoadedTablesScope(std::shared_ptr<const LoadedTables> tables)
    : previous_(std::exchange(worker_tables, std::move(tables)))
{
}

LoadedTablesScope::~LoadedTablesScope()
{
    worker_tables = std::move(previous_);
}

LoadedTables tables_for_binding(const Models::DriverModel& driver)
{
    if (worker_tables)
        return *worker_tables;
    if (g_main_context_is_owner(g_main_context_default()))
        return loaded_tables(driver);
    return {};
}

LoadedTables loaded_tables(const Models::DriverModel& driver)
{
    LoadedTables loaded;
    for (const auto& item : driver.get_tables()) {
        if (!item)
            continue;
        loaded.tables.push_back({item, item->schema, item->name, Drivers::DuckDBDriver::catalog_of(item)});
    }
    if (driver.selected_schema)
        loaded.selected_schema = driver.selected_schema->name;
    return loaded;
}

void bind_pg_result(const LoadedTables& loaded, const std::shared_ptr<SQLResult>& result,
    const PGresult* res, const ColumnLookup& lookup)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::bind_pg_result", "result != NULL");
        return;
    }
    if (!res) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::bind_pg_result", "res != NULL");
        return;
    }
    if (!lookup) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::bind_pg_result", "lookup != NULL");
        return;
    }
    if (!result->columns || result->columns->empty())
        return;
    const SQLColumnList& columns = *result->columns;

    const int field_count = PQnfields(res);
    const Oid table = PQftable(res, 0);
    if (table == InvalidOid)
        return;
    for (const auto& column : columns) {
        if (!column || column->index < 0 || column->index >= field_count)
            return;
        if (PQftable(res, column->index) != table || PQftablecol(res, column->index) < 1)
            return;
    }

    const std::string query = "SELECT n.nspname,c.relname,a.attnum,a.attname FROM pg_catalog.pg_class c "
                              "JOIN pg_catalog.pg_namespace n ON n.oid=c.relnamespace "
                              "JOIN pg_catalog.pg_attribute a ON a.attrelid=c.oid WHERE c.oid="
        + std::to_string(table) + " AND a.attnum>0 AND NOT a.attisdropped;";
    const auto attributes = lookup(query);
    if (!attributes || attributes->status != SQL_RESULT_STATUS_OK || !attributes->rows
        || attributes->rows->empty())
        return;

    std::map<int64_t, std::string> names;
    for (const auto& row : *attributes->rows) {
        if (!row)
            continue;
        const auto number = row->raw(2);
        const auto name = row->raw(3);
        if (number && name)
            names[g_ascii_strtoll(number->c_str(), nullptr, 10)] = *name;
    }

    for (const auto& column : columns) {
        const auto found = names.find(PQftablecol(res, column->index));
        if (found == names.end())
            return;
        column->org_name = found->second;
    }

    const auto& first = attributes->rows->front();
    const auto schema = first ? first->raw(0) : std::nullopt;
    const auto name = first ? first->raw(1) : std::nullopt;
    if (!schema || !name)
        return;
    if (const auto* match = find_table(loaded, *schema, *name))
        result->item = match->item;
}

void populate_item(const SQLProtocol& connection, const LoadedTables& loaded,
    const std::shared_ptr<SQLResult>& result, const std::string& query)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::populate_item", "result != NULL");
        return;
    }
    if (!result->columns || result->columns->empty() || !result->rows || result->rows->empty())
        return;

    auto [schema, table] = get_table_from_query(query);
    if (table.empty())
        return;
    if (schema.empty()) {
        if (!loaded.selected_schema)
            return;
        schema = *loaded.selected_schema;
    }

    const LoadedTable* in_catalog = nullptr;
    int catalog_matches = 0;
    for (const auto& candidate : loaded.tables) {
        if (!candidate.item || candidate.schema != schema || candidate.name != table)
            continue;
        if (candidate.catalog && !candidate.catalog->empty()) {
            in_catalog = &candidate;
            ++catalog_matches;
            continue;
        }
        result->item = candidate.item;
        if (is<Drivers::SQLiteDriver>(connection)) {
            for (const auto& column : *result->columns) {
                if (column)
                    column->is_read_only = g_ascii_strcasecmp(column->org_table.c_str(), candidate.name.c_str()) != 0;
            }
        }
        return;
    }
    if (catalog_matches == 1)
        result->item = in_catalog->item;
}

bool checks_result_key(const SQLProtocol& connection)
{
    return is<Drivers::SQLiteDriver>(connection) || is<Drivers::PostgreSQLDriver>(connection)
        || is<Drivers::GreenplumDriver>(connection) || is<Drivers::CockroachDriver>(connection)
        || is<Drivers::RedshiftDriver>(connection);
}

} // namespace Ostrel::SQLHelper
