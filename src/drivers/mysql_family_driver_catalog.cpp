// The reading operations of the MySQL-family drivers: the catalog, table
// rows and counts, structure, checks, foreign keys, definitions, the
// process list and the grant tables.

#include "drivers/mysql_family_driver.hpp"

#include "drivers/mysql_user_sql.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_item_meta_batch.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/setting_model.hpp"
#include "models/sql_user.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <glib.h>

namespace Ostrel::Drivers {

namespace S = MySQLStatements;
namespace H = Ostrel::SQLHelper;

namespace {

std::string E(const std::string& text)
{
    return H::add_single_quote_and_escape_slash(text);
}

std::string B(const std::string& text)
{
    return H::add_backtick(text);
}

std::string utf8_upper(const std::string& text)
{
    gchar* upper = g_utf8_strup(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = upper ? upper : text;
    g_free(upper);
    return out;
}

// Field `index` of every row, in row order (absent texts left out).
std::vector<std::string> column_texts(const SQLProtocol::ResultPtr& result, uint32_t index)
{
    std::vector<std::string> texts;
    if (!result->rows)
        return texts;
    for (const auto& row : *result->rows) {
        if (!row)
            continue;
        if (auto text = row->raw(index))
            texts.push_back(std::move(*text));
    }
    return texts;
}

std::string selected_schema_name(const SQLProtocol::DriverPtr& driver)
{
    const auto schema = driver->selected_schema;
    return schema ? schema->name : std::string();
}

} // namespace

// ---- Catalog ----------------------------------------------------------------------

SQLProtocol::ItemPtr MySQLFamilyDriver::get_item(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_item", "driver != NULL");
        return nullptr;
    }
    auto tables = SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, driver);
    auto functions = SQLItem::create("", "Function", SQL_ITEM_TYPE_FUNCTION_SECTION, true, driver);
    const std::string name = driver->conn ? driver->conn->get_name().value_or("") : std::string();
    auto root = SQLItem::create("", name, SQL_ITEM_TYPE_CONNECTION, true, driver);
    root->children = {functions, tables};
    root->loaded = true;
    return root;
}

std::vector<std::shared_ptr<SQLDatabase>> MySQLFamilyDriver::get_databases(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_databases", "driver != NULL");
        return {};
    }
    std::vector<std::shared_ptr<SQLDatabase>> databases;
    for (auto& name : column_texts(run_query(driver, "show databases;"), 0))
        databases.push_back(SQLDatabase::create(std::move(name)));
    return SQLDatabase::sort(databases);
}

std::vector<std::shared_ptr<SQLSchema>> MySQLFamilyDriver::get_schemas(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_schemas", "driver != NULL");
        return {};
    }
    std::vector<std::shared_ptr<SQLSchema>> schemas;
    for (auto& name : column_texts(run_query(driver, "show databases;"), 0))
        schemas.push_back(SQLSchema::create(std::move(name)));
    return SQLSchema::sort(schemas);
}

SQLProtocol::ResultPtr MySQLFamilyDriver::create_database(const DriverPtr& driver, const std::string& name)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::create_database", "driver != NULL");
        return nullptr;
    }
    return run_query(driver, "CREATE DATABASE " + B(name) + ";");
}

SQLProtocol::ResultPtr MySQLFamilyDriver::drop_database(const DriverPtr& driver, const std::string& name)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::drop_database", "driver != NULL");
        return nullptr;
    }
    return run_query(driver, "DROP DATABASE " + B(name) + ";");
}

void MySQLFamilyDriver::change_schema(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::change_schema", "driver != NULL");
        return;
    }
    if (!driver->selected_schema)
        return;
    run_query(driver, "use " + B(selected_schema_name(driver)) + ";");
}

void MySQLFamilyDriver::load_children(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::load_children", "driver != NULL");
        return;
    }
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::load_children", "item != NULL");
        return;
    }
    if (item->type == SQL_ITEM_TYPE_TABLE_SECTION) {
        if (driver->selected_schema)
            item->children = get_table_items_for_schema(driver, selected_schema_name(driver));
        else
            item->children.clear();
    } else if (item->type == SQL_ITEM_TYPE_FUNCTION_SECTION) {
        item->children = get_function_item(driver, item);
    }
}

std::vector<SQLProtocol::ItemPtr> MySQLFamilyDriver::get_table_items_for_schema(const DriverPtr& driver,
                                                                                const std::string& schema)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_table_items_for_schema", "driver != NULL");
        return {};
    }
    const auto result = run_query(driver, "SELECT table_name, table_type FROM information_schema.tables "
                                          "WHERE table_schema = " + E(schema) + ";");
    SQLItemList items;
    if (result->rows) {
        for (const auto& row : *result->rows) {
            const auto name = row ? row->raw(0) : std::nullopt;
            if (!name)
                continue;
            const bool table = utf8_upper(row->raw(1).value_or("")) == "BASE TABLE";
            items.push_back(SQLItem::create(schema, *name, table ? SQL_ITEM_TYPE_TABLE : SQL_ITEM_TYPE_VIEW,
                                            false, driver));
        }
    }
    return SQLItem::sort(items);
}

std::vector<SQLProtocol::ItemPtr> MySQLFamilyDriver::get_function_item(const DriverPtr& driver, const ItemPtr& root)
{
    if (!driver || !root) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_function_item", "driver != NULL && root != NULL");
        return {};
    }
    if (!driver->selected_schema)
        return {};
    const std::string schema = selected_schema_name(driver);
    const auto result = run_query(driver,
                                  "SELECT ROUTINE_SCHEMA AS function_schema, ROUTINE_NAME AS function_name, "
                                  "ROUTINE_DEFINITION AS create_statement, ROUTINE_TYPE AS function_type "
                                  "FROM information_schema.routines WHERE ROUTINE_SCHEMA = " + E(schema));
    SQLItemList items;
    if (result->rows) {
        for (const auto& row : *result->rows) {
            const auto name = row ? row->raw(1) : std::nullopt;
            if (!name)
                continue;
            const std::string kind = utf8_upper(row->raw(3).value_or(""));
            if (kind == "FUNCTION")
                items.push_back(SQLItem::create(schema, *name, SQL_ITEM_TYPE_FUNCTION, false, driver));
            else if (kind == "PROCEDURE")
                items.push_back(SQLItem::create(schema, *name, SQL_ITEM_TYPE_PROCEDURE, false, driver));
        }
    }
    return items;
}

std::string MySQLFamilyDriver::primary_query(const ItemPtr& item)
{
    return "SELECT column_name FROM information_schema.statistics WHERE table_schema = " + E(item->schema) +
           " AND table_name = " + E(item->name) + " AND index_name = 'PRIMARY' ORDER BY seq_in_index ASC;";
}

void MySQLFamilyDriver::apply_primary(const ItemPtr& item, const ResultPtr& result)
{
    if (!item || !result) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::apply_primary", "item != NULL && _result_ != NULL");
        return;
    }
    const auto previous = item->primary;
    item->primary = SQLPrimary::create(column_texts(result, 0), "");
    if (previous && previous->is_modified())
        item->primary->update(previous->last());
}

void MySQLFamilyDriver::load_meta(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::load_meta", "driver != NULL && item != NULL");
        return;
    }
    if (item->is_meta_loaded)
        return;
    apply_primary(item, run_query(driver, primary_query(item)));
    load_table_foreign_key(item);
}

std::optional<SQLProtocol::MetaStatementList> MySQLFamilyDriver::item_meta_statements(const DriverPtr& driver,
                                                                                      const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::item_meta_statements", "driver != NULL && item != NULL");
        return std::nullopt;
    }
    // The statements keep the item, not the driver: applying a result needs
    // nothing of the connection.
    MetaStatementList statements;
    statements.push_back(SQLMetaStatement::create(primary_query(item), [item](const ResultPtr& result) {
        apply_primary(item, result);
    }));
    statements.push_back(SQLMetaStatement::create(load_table_foreign_key_query(item), [item](const ResultPtr& result) {
        S::apply_table_foreign_key(item, result, "MySQLFamilyDriver::apply_table_foreign_key");
    }));
    return statements;
}

void MySQLFamilyDriver::load_table_foreign_key(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::load_table_foreign_key", "item != NULL");
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!connection_)
            return;
    }
    apply_table_foreign_key(item, run_query(item->driver.lock(), load_table_foreign_key_query(item)));
}

std::string MySQLFamilyDriver::load_table_foreign_key_query(const ItemPtr& item)
{
    return S::load_table_foreign_key_query(item, "MySQLFamilyDriver::load_table_foreign_key_query");
}

void MySQLFamilyDriver::apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result)
{
    S::apply_table_foreign_key(item, result, "MySQLFamilyDriver::apply_table_foreign_key");
}

// ---- Rows and counts --------------------------------------------------------------

std::string MySQLFamilyDriver::fetch_rows_query(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param)
{
    if (!driver || !item || !param) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::fetch_rows_query",
                                   "driver != NULL && item != NULL && param != NULL");
        return {};
    }
    std::string text = "SELECT * FROM " + S::name_for_query(*item);
    if (!param->condition.empty())
        text += " WHERE " + param->condition;
    if (!param->sort_columns.empty()) {
        text += H::get_order_by_clause(H::add_backticks(param->sort_columns), param->sort_direction);
    } else if (item->primary && !item->primary->val().empty()) {
        text += " ORDER BY " + Utils::join(H::add_backticks(item->primary->val()), ",");
    }
    if (!param->unlimited)
        text += " LIMIT " + std::to_string(param->limit) + " OFFSET " + std::to_string(param->skip);
    return text + ";";
}

SQLProtocol::ResultPtr MySQLFamilyDriver::fetch_rows(const DriverPtr& driver, const ItemPtr& item,
                                                     const ParamPtr& param)
{
    if (!driver || !item || !param) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::fetch_rows", "driver != NULL && item != NULL && param != NULL");
        return nullptr;
    }
    auto result = run_query(driver, fetch_rows_query(driver, item, param));
    result->item = item;
    if (result->columns && !result->columns->empty())
        item->cached_columns = *result->columns;
    return result;
}

std::string MySQLFamilyDriver::fetch_all_rows_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::fetch_all_rows_query", "item != NULL");
        return {};
    }
    return "SELECT * FROM " + S::name_for_query(*item) + ";";
}

SQLProtocol::ResultPtr MySQLFamilyDriver::count_rows(const DriverPtr& driver, const ItemPtr& item,
                                                     const ParamPtr& param)
{
    if (!driver || !item || !param) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::count_rows", "driver != NULL && item != NULL && param != NULL");
        return nullptr;
    }
    const auto service = Services::SettingService::instance();
    const auto settings = service ? service->settings : nullptr;
    if (param->should_estimate_count && settings && settings->get_enable_estimated_row_count() != 0) {
        auto estimate = run_query(driver, "SELECT table_rows AS count FROM information_schema.TABLES WHERE "
                                          "TABLE_SCHEMA = " + E(item->schema) + " AND TABLE_NAME = " +
                                              E(item->name) + ";");
        if (estimate->status == SQL_RESULT_STATUS_OK && estimate->rows && estimate->rows->size() == 1) {
            const auto value = estimate->rows->front()->raw(0);
            estimate->rows_count = H::str_to_long(value);
            estimate->is_estimated = true;
            if (!value || estimate->rows_count > settings->get_valid_estimated_row_count_threshold())
                return estimate;
        }
    }
    std::string text = "SELECT COUNT(*) FROM " + S::name_for_query(*item);
    if (!param->condition.empty())
        text += " WHERE " + param->condition;
    auto result = run_query(driver, text + ";");
    result->rows_count = 0;
    if (result->status == SQL_RESULT_STATUS_OK && result->rows && result->rows->size() == 1) {
        if (const auto value = result->rows->front()->raw(0))
            result->rows_count = H::str_to_long(value);
    }
    result->is_estimated = false;
    return result;
}

// ---- Structure, indexes and checks ------------------------------------------------

std::string MySQLFamilyDriver::table_indexes_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::table_indexes_query", "item != NULL");
        return {};
    }
    return S::table_indexes_query(*item, flavor_);
}

SQLProtocol::ResultPtr MySQLFamilyDriver::fetch_structure(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::fetch_structure", "driver != NULL && item != NULL");
        return nullptr;
    }
    if (item->will_insert)
        return H::get_create_structure_result(driver, item);
    const std::string query = flavor_ == S::Flavor::MARIADB ? S::mariadb_table_structure_query(*item)
                                                            : item_structure_query(item);
    return format_structure(driver, item, run_query(driver, query));
}

SQLProtocol::ResultPtr MySQLFamilyDriver::fetch_index(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::fetch_index", "driver != NULL && item != NULL");
        return nullptr;
    }
    auto result = run_query(driver, table_indexes_query(item));
    result->item = item;
    return result;
}

std::vector<std::shared_ptr<SQLCheck>> MySQLFamilyDriver::table_checks(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::table_checks", "driver != NULL && item != NULL");
        return {};
    }
    const std::string server = version();
    auto checks = run_query(driver, S::table_checks_query(*item, server, true));
    if (S::is_mariadb_server(server) && checks->status == SQL_RESULT_STATUS_ERROR)
        checks = run_query(driver, S::table_checks_query(*item, server, false));
    if (checks->status != SQL_RESULT_STATUS_OK || !checks->rows || checks->rows->empty())
        return {};
    return checks_from_results(checks, run_query(driver, S::table_check_columns_query(*item)));
}

std::vector<std::shared_ptr<SQLCheck>> MySQLFamilyDriver::checks_from_results(const ResultPtr& checks,
                                                                              const ResultPtr& columns)
{
    return S::checks_from_results(version(), checks, columns);
}

// ---- Definitions ------------------------------------------------------------------

std::string MySQLFamilyDriver::definition_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::definition_query", "item != NULL");
        return {};
    }
    return S::definition_query(*item);
}

SQLStatementList MySQLFamilyDriver::definition_from_result(const ItemPtr& item, const ResultPtr& result)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::definition_from_result", "item != NULL");
        return {};
    }
    return S::definition_from_result(*item, result);
}

SQLStatementList MySQLFamilyDriver::fetch_definition(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::fetch_definition", "item != NULL");
        return {};
    }
    return definition_from_result(item, run_query(item->driver.lock(), definition_query(item)));
}

// ---- Process list -----------------------------------------------------------------

SQLProtocol::ResultPtr MySQLFamilyDriver::get_process_list(const DriverPtr& driver,
                                                           const std::vector<std::string>& databases)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_process_list", "driver != NULL");
        return nullptr;
    }
    std::string query = "select id,user,host,db,command,time,state,info from information_schema.processlist";
    if (databases.empty())
        return run_query(driver, query + " where info<>'';");
    std::vector<std::string> names;
    for (const auto& name : databases)
        names.push_back(E(name));
    return run_query(driver, query + " where db IN (" + Utils::join(names, ", ") + ") AND info<>'';");
}

void MySQLFamilyDriver::kill_processes(const DriverPtr& driver, const SQLRowList& rows)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::kill_processes", "driver != NULL");
        return;
    }
    std::vector<std::string> statements;
    for (const auto& row : rows) {
        const auto id = row ? row->raw_name("id") : std::nullopt;
        // The identifier is a number; anything else is no process.
        if (!id || id->empty() || id->find_first_not_of("0123456789") != std::string::npos)
            continue;
        statements.push_back("KILL QUERY " + *id + ";");
    }
    for (const auto& statement : statements)
        run_query(driver, statement, true);
}

// ---- Users ------------------------------------------------------------------------

SQLProtocol::ResultPtr MySQLFamilyDriver::get_users(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_users", "driver != NULL");
        return nullptr;
    }
    return run_query(driver, "SELECT * FROM mysql.user ORDER BY user;");
}

SQLProtocol::ResultPtr MySQLFamilyDriver::get_user_detail(const DriverPtr& driver, const UserPtr& user)
{
    if (!driver || !user) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_user_detail", "driver != NULL && user != NULL");
        return nullptr;
    }
    return run_query(driver, "SELECT * FROM mysql.user WHERE User = " + E(user->name->value) +
                                 " AND Host = " + E(user->host->value) + ";");
}

SQLProtocol::ResultPtr MySQLFamilyDriver::get_user_privileges(const DriverPtr& driver, const UserPtr& user,
                                                              const std::string& node_key)
{
    if (!driver || !user) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_user_privileges", "driver != NULL && user != NULL");
        return nullptr;
    }
    std::string query = "SELECT * FROM mysql.db WHERE User = " + E(user->name->value) + " AND Host = " +
                        E(user->host->value);
    if (!node_key.empty())
        query += " AND Db = " + E(node_key);
    return run_query(driver, query + ";");
}

SQLProtocol::ResultPtr MySQLFamilyDriver::get_privilege_tree(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_privilege_tree", "driver != NULL");
        return nullptr;
    }
    return run_query(driver, "SHOW PRIVILEGES;");
}

SQLStatementList MySQLFamilyDriver::get_update_user_queries(const UserPtr& user)
{
    if (!user) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_update_user_queries", "user != NULL");
        return {};
    }
    return MySQLUserSQL::update_user_queries(*user, uses_legacy_password_syntax());
}

int MySQLFamilyDriver::major_version_of(const std::string& version)
{
    const size_t blank = version.find(' ');
    std::string number = version;
    if (blank != std::string::npos) {
        const size_t next = version.find(' ', blank + 1);
        number = version.substr(blank + 1, next == std::string::npos ? std::string::npos : next - blank - 1);
    }
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9)
        return 0;
    return std::stoi(number);
}

int MySQLFamilyDriver::get_mysql_major_version() const
{
    return major_version_of(version());
}

bool MySQLFamilyDriver::uses_legacy_password_syntax() const
{
    const std::string text = Utils::ascii_lower(version());
    if (text.find("mariadb") != std::string::npos)
        return true;
    const int major = major_version_of(text);
    return major >= 1 && major <= 7;
}

} // namespace Ostrel::Drivers
