#include "drivers/sql_check.hpp"
#include "drivers/sql_column.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_dialect.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <glib.h>

#include <cerrno>
#include <map>

namespace Ostrel::Drivers {

namespace {

std::string dq(const std::string& value)
{
    return SQLHelper::add_double_quote(std::string_view(value));
}

std::string sq(const std::string& value)
{
    return SQLHelper::add_single_quote(std::string_view(value));
}

std::string unquoted(const std::string& text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::string upper(const std::string& text)
{
    gchar* up = g_ascii_strup(text.c_str(), -1);
    std::string out(up);
    g_free(up);
    return out;
}

} // namespace

SQLProtocol::ItemPtr SQLiteDriver::get_item(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_item", "driver != NULL");
        return nullptr;
    }
    auto tables = SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, driver);
    auto functions = SQLItem::create("", "Function", SQL_ITEM_TYPE_FUNCTION_SECTION, true, driver);
    const auto& name = driver->conn ? driver->conn->get_name() : std::nullopt;
    auto root = SQLItem::create("", name.value_or(""), SQL_ITEM_TYPE_CONNECTION, true, driver);
    root->children = {functions, tables};
    root->loaded = true;
    return root;
}

std::vector<std::shared_ptr<SQLDatabase>> SQLiteDriver::get_databases(const DriverPtr&)
{
    return {};
}

SQLProtocol::ResultPtr SQLiteDriver::create_database(const DriverPtr& driver, const std::string&)
{
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_ERROR;
    result->message = "A SQLite file holds one database: create a new database file instead.";
    return result;
}

SQLProtocol::ResultPtr SQLiteDriver::drop_database(const DriverPtr& driver, const std::string&)
{
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_ERROR;
    result->message = "Not supported";
    return result;
}

std::vector<std::shared_ptr<SQLSchema>> SQLiteDriver::get_schemas(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_schemas", "driver != NULL");
        return {};
    }
    return {SQLSchema::create(driver->get_file_name())};
}

void SQLiteDriver::change_schema(const DriverPtr&) {}

void SQLiteDriver::load_children(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::load_children",
                                   !driver ? "driver != NULL" : "item != NULL");
        return;
    }
    if (item->type != SQL_ITEM_TYPE_TABLE_SECTION)
        return;
    const std::string schema = driver->selected_schema ? driver->selected_schema->name : "";
    item->children = get_table_items_for_schema(driver, schema);
}

std::vector<SQLProtocol::ItemPtr> SQLiteDriver::get_table_items_for_schema(const DriverPtr& driver,
                                                                          const std::string&)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_table_items_for_schema", "driver != NULL");
        return {};
    }
    const auto result = execute(driver, SQLiteDialect::relations_query(), false, {});
    const std::string schema = driver->conn ? driver->conn->get_file_name() : std::string();
    return SQLItem::sort(SQLiteDialect::relation_items(result, schema, driver));
}

void SQLiteDriver::load_meta(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::load_meta", !driver ? "driver != NULL" : "item != NULL");
        return;
    }
    if (item->is_meta_loaded)
        return;
    SQLiteDialect::apply_primary_key(
        item, execute(driver, SQLiteDialect::primary_key_query(dq(item->name)), false, {}));
    load_table_foreign_key(item);
}

std::string SQLiteDriver::load_table_foreign_key_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::load_table_foreign_key_query", "item != NULL");
        return {};
    }
    return "SELECT * FROM pragma_foreign_key_list(" + sq(item->name) + ");";
}

void SQLiteDriver::load_table_foreign_key(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::load_table_foreign_key", "item != NULL");
        return;
    }
    const auto result = execute(item->get_driver(), load_table_foreign_key_query(item), false, {});
    std::map<long, std::shared_ptr<SQLForeignKey>> keys;
    for (const auto& row : SQLiteDialect::answer_rows(result)) {
        const auto table = row->raw_name("table");
        const auto from = row->raw_name("from");
        const auto to = row->raw_name("to");
        if (!table || !from || !to)
            continue;
        const auto id_text = row->raw_name("id");
        const long id = id_text ? std::strtol(id_text->c_str(), nullptr, 10) : 0;
        auto& key = keys[id];
        if (!key) {
            auto action = [&row](const char* name) {
                const auto value = row->raw_name(name);
                return value && !value->empty() ? upper(*value) : std::string("NO ACTION");
            };
            key = SQLForeignKey::create("fk_" + item->name + "_" + std::to_string(id), item->schema,
                                        unquoted(*table), {}, item->schema, item->name, {},
                                        action("on_update"), action("on_delete"));
        }
        key->parent_columns.push_back(unquoted(*to));
        key->child_columns.push_back(unquoted(*from));
    }
    SQLForeignKeyList list;
    for (auto& [id, key] : keys)
        list.push_back(key);
    item->foreign_keys = std::move(list);
}

std::string SQLiteDriver::fetch_rows_query(const DriverPtr& driver, const ItemPtr& item,
                                           const ParamPtr& param)
{
    if (!driver || !item || !param) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::fetch_rows_query",
                                   !driver ? "driver != NULL" : !item ? "item != NULL" : "param != NULL");
        return {};
    }
    return SQLiteDialect::rows_query(item, param);
}

SQLProtocol::ResultPtr SQLiteDriver::fetch_rows(const DriverPtr& driver, const ItemPtr& item,
                                                const ParamPtr& param)
{
    if (!driver || !item || !param) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::fetch_rows",
                                   !driver ? "driver != NULL" : !item ? "item != NULL" : "param != NULL");
        return nullptr;
    }
    auto result = execute(driver, fetch_rows_query(driver, item, param), false, {});
    result->item = item;
    if (result->status == SQL_RESULT_STATUS_OK && result->columns && !result->columns->empty())
        item->cached_columns = *result->columns;
    return result;
}

std::string SQLiteDriver::fetch_all_rows_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::fetch_all_rows_query", "item != NULL");
        return {};
    }
    return "SELECT * FROM " + name_for_query(item) + ";";
}

SQLProtocol::ResultPtr SQLiteDriver::count_rows(const DriverPtr& driver, const ItemPtr& item,
                                                const ParamPtr& param)
{
    if (!driver || !item || !param) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::count_rows",
                                   !driver ? "driver != NULL" : !item ? "item != NULL" : "param != NULL");
        return nullptr;
    }
    auto result = execute(driver, SQLiteDialect::count_query(item, param->condition), false, {});
    result->rows_count = 0;
    const auto& rows = SQLiteDialect::answer_rows(result);
    if (rows.size() == 1) {
        // Counts are 64-bit: a table can hold more than 2^31 rows.
        const auto text = rows.front()->raw(0).value_or("");
        char* end = nullptr;
        errno = 0;
        const long long count = std::strtoll(text.c_str(), &end, 10);
        if (errno == 0 && end && *end == '\0' && !text.empty())
            result->rows_count = static_cast<long>(count);
    }
    return result;
}

SQLProtocol::ResultPtr SQLiteDriver::fetch_structure(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::fetch_structure",
                                   !driver ? "driver != NULL" : "item != NULL");
        return nullptr;
    }
    if (item->will_insert)
        return SQLHelper::get_create_structure_result(driver, item);
    // A table's listing shows its hidden and generated columns too.
    const std::string query =
        item->type == SQL_ITEM_TYPE_TABLE
            ? "SELECT name AS column_name, TYPE AS data_type, CASE \"notnull\" WHEN 1 THEN 'NO' ELSE 'YES' END "
              "AS is_nullable, dflt_value as column_default, \"\" AS foreign_key FROM pragma_table_xinfo (" +
                  dq(item->name) + ");"
            : SQLiteDialect::view_columns_query(dq(item->name));
    auto result = execute(driver, query, false, {});
    result->item = item;
    for (const auto& row : SQLiteDialect::answer_rows(result)) {
        const auto column = row->raw_name("column_name");
        if (!column)
            continue;
        for (const auto& key : item->foreign_keys) {
            if (!key)
                continue;
            for (const auto& child : key->child_columns) {
                if (SQLHelper::remove_quotes_and_escapes(child) != *column)
                    continue;
                std::string parents;
                for (size_t i = 0; i < key->parent_columns.size(); ++i)
                    parents += (i ? "," : "") +
                               SQLHelper::remove_quotes_and_escapes(key->parent_columns[i]);
                row->set_data("foreign_key", key->parent_name + "(" + parents + ")");
            }
        }
    }
    return result;
}

SQLProtocol::ResultPtr SQLiteDriver::fetch_index(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::fetch_index", !driver ? "driver != NULL" : "item != NULL");
        return nullptr;
    }
    auto result = execute(driver, SQLiteDialect::index_query(dq(item->name)), false, {});
    result->item = item;
    return result;
}

std::vector<std::shared_ptr<SQLCheck>> SQLiteDriver::table_checks(const DriverPtr& driver,
                                                                 const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::table_checks", !driver ? "driver != NULL" : "item != NULL");
        return {};
    }
    return SQLiteDialect::checks_from(execute(driver, SQLiteDialect::create_statement_query(item), false, {}));
}

SQLStatementList SQLiteDriver::fetch_definition(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::fetch_definition", "item != NULL");
        return {};
    }
    return SQLiteDialect::definition_from(
        execute(item->get_driver(), SQLiteDialect::definition_query(item), false, {}));
}

} // namespace Ostrel::Drivers
