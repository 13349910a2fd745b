#include "drivers/sql_helper_new_tables.hpp"

#include "drivers/clickhouse_driver.hpp"
#include "drivers/mysql_family_driver.hpp"
#include "drivers/sql_check.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_row.hpp"

#include <set>
#include <utility>

namespace Ostrel::SQLHelper {

namespace {

// The keys of the tables the running generation creates; none outside one.
std::optional<std::set<std::string>> created_tables;

void append_all(SQLStatementList& queries, SQLStatementList statements)
{
    queries.insert(queries.end(), std::make_move_iterator(statements.begin()),
        std::make_move_iterator(statements.end()));
}

void append_insert_foreign_key(SQLStatementList& queries, SQLProtocol& connection,
    const std::shared_ptr<SQLForeignKey>& key, const SQLItemList& items)
{
    append_query_if_present(queries, connection.get_insert_foreign_key_query(with_final_names(key, items)));
}

} // namespace

SQLStatementList get_grid_insert_queries(SQLProtocol& connection, const std::shared_ptr<SQLItem>& item)
{
    SQLStatementList queries;
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_grid_insert_queries", "item != NULL");
        return queries;
    }
    for (const auto& row : item->will_insert_rows) {
        if (!row || row->will_delete)
            continue;
        append_all(queries, connection.get_insert_data_query(item, SQLRowList{row}, true));
    }
    return queries;
}

SQLStatementList new_row_insert_queries(SQLProtocol& connection, const std::shared_ptr<SQLItem>& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::new_row_insert_queries", "item != NULL");
        return {};
    }
    if (auto* mysql = dynamic_cast<Drivers::MySQLFamilyDriver*>(&connection))
        return mysql->get_grid_insert_queries(item, item->will_insert_rows, true);
    if (dynamic_cast<Drivers::ClickhouseDriver*>(&connection)) {
        // One call for all rows; a row added and removed again is never sent.
        SQLRowList rows;
        for (const auto& row : item->will_insert_rows) {
            if (row && !row->will_delete)
                rows.push_back(row);
        }
        if (rows.empty())
            return {};
        return connection.get_insert_data_query(item, rows, true);
    }
    return get_grid_insert_queries(connection, item);
}

void append_new_table_foreign_key_queries(SQLStatementList& queries, SQLProtocol& connection,
    const SQLItemList& tables, const SQLItemList& items)
{
    if (connection.can_edit_foreign_keys()) {
        for (const auto& table : tables) {
            if (!table)
                continue;
            for (const auto& key : table->foreign_keys) {
                if (key && key->get_will_insert() && !key->get_will_delete())
                    append_insert_foreign_key(queries, connection, key, items);
            }
        }
    }
    for (const auto& item : items) {
        if (!item || item->type != SQL_ITEM_TYPE_TABLE || item->will_insert || item->will_delete)
            continue;
        for (const auto& key : item->foreign_keys) {
            if (!key || key->get_will_delete())
                continue;
            const auto& to_add = key->get_will_insert() ? key : key->edited_foreign_key;
            if (to_add && references_created_table(to_add))
                append_insert_foreign_key(queries, connection, to_add, items);
        }
    }
}

std::shared_ptr<SQLForeignKey> with_final_names(const std::shared_ptr<SQLForeignKey>& key,
    const SQLItemList& items)
{
    if (!key) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::with_final_names", "key != NULL");
        return nullptr;
    }
    return SQLForeignKey::create(key->constraint_name, key->parent_schema,
        final_table_name(items, key->parent_schema, key->parent_name), key->parent_columns,
        key->child_schema, final_table_name(items, key->child_schema, key->child_name),
        key->child_columns, key->on_update, key->on_delete);
}

std::string final_table_name(const SQLItemList& items, const std::string& schema, const std::string& name)
{
    for (const auto& item : items) {
        if (item && item->type == SQL_ITEM_TYPE_TABLE && item->schema == schema && item->name == name)
            return item->last_name();
    }
    return name;
}

std::string table_key(const std::string& schema, const std::string& name)
{
    return schema + "\n" + name;
}

bool references_created_table(const std::shared_ptr<SQLForeignKey>& key)
{
    if (!key) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::references_created_table", "key != NULL");
        return false;
    }
    return created_tables && created_tables->count(table_key(key->parent_schema, key->parent_name)) > 0;
}

std::shared_ptr<SQLItem> new_item(const SQLProtocol::DriverPtr& driver, const std::string& schema,
    const std::string& name, SQLItemType type, const char* operation)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED(operation, "driver != NULL");
        return nullptr;
    }
    auto item = SQLItem::create(schema, name, type, false, driver);
    item->will_insert = true;
    return item;
}

std::shared_ptr<SQLItem> new_table(const SQLProtocol::DriverPtr& driver, const std::string& schema,
    const std::string& name, const std::string& id_type, bool with_checks, const char* operation)
{
    auto item = new_item(driver, schema, name, SQL_ITEM_TYPE_TABLE, operation);
    if (!item)
        return nullptr;
    auto columns = std::make_shared<SQLColumnList>();
    for (const char* column : {"column_name", "data_type", "is_nullable", "column_default"})
        columns->push_back(SQLColumn::create(column, static_cast<int32_t>(columns->size()), 0, 0, "string", "", ""));
    if (with_checks)
        SQLCheck::add_new_table_column(columns);
    item->primary = SQLPrimary::create({}, "");
    item->primary->update({"id"});

    auto row = SQLRow::create_empty_row(columns);
    row->will_insert = true;
    row->update(0, "id");
    row->update(1, id_type);
    item->add_insert(row, SQL_ROW_TYPE_STRUCTURE);
    return item;
}

void append_query_if_present(SQLStatementList& queries, const std::optional<std::string>& query)
{
    if (!query) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::append_query_if_present", "query != NULL");
        return;
    }
    if (!query->empty())
        queries.push_back(*query);
}

CreatedTablesScope::CreatedTablesScope(const SQLItemList& items)
{
    created_tables.emplace();
    for (const auto& item : items) {
        if (item && item->will_insert && !item->will_delete && item->type == SQL_ITEM_TYPE_TABLE)
            created_tables->insert(table_key(item->schema, item->name));
    }
}

CreatedTablesScope::~CreatedTablesScope()
{
    created_tables.reset();
}

} // namespace Ostrel::SQLHelper
