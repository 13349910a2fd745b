#include "drivers/mysql_driver.hpp"

#include "drivers/mysql_statements.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"

namespace Ostrel::Drivers {

namespace S = MySQLStatements;

namespace {

constexpr S::Flavor FLAVOR = S::Flavor::MYSQL;

} // namespace

MySQLDriver::~MySQLDriver() = default;

bool MySQLDriver::has_schema() { return false; }
bool MySQLDriver::has_table_column() { return true; }
bool MySQLDriver::can_create_function_or_procedure() { return true; }
bool MySQLDriver::can_create_index() { return true; }
bool MySQLDriver::has_index() { return true; }
bool MySQLDriver::can_edit_foreign_keys() { return true; }
bool MySQLDriver::can_create_view() { return true; }
bool MySQLDriver::can_create_materialized_view() { return false; }
bool MySQLDriver::has_process_list() { return true; }
bool MySQLDriver::has_process_list_in_schema() { return true; }
bool MySQLDriver::has_user_management() { return true; }
bool MySQLDriver::support_limit_query_rows_returned() { return true; }
bool MySQLDriver::support_reordering_columns() { return true; }
bool MySQLDriver::can_dump_and_restore() { return true; }

std::optional<std::string> MySQLDriver::get_foreign_key_checks_query(bool enabled)
{
    return S::foreign_key_checks_query(enabled);
}

std::vector<SQLOtherOptions> MySQLDriver::get_other_options()
{
    return {SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN, SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE};
}

std::vector<std::string> MySQLDriver::get_operators()
{
    return S::get_operators();
}

std::string MySQLDriver::get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                                  const std::string& op, const std::optional<std::string>& val)
{
    return S::get_condition(col, column, op, val);
}

SQLStatementList MySQLDriver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    return S::get_update_data_query(item, rows, "MySQLDriver::get_update_data_query");
}

SQLStatementList MySQLDriver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows, bool include_schema)
{
    return S::get_insert_data_query(item, rows, include_schema, FLAVOR, "MySQLDriver::get_insert_data_query");
}

SQLStatementList MySQLDriver::get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows, bool include_schema)
{
    return S::get_grid_insert_queries(item, rows, include_schema, FLAVOR, "MySQLDriver::get_grid_insert_queries");
}

std::string MySQLDriver::item_structure_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLDriver::item_structure_query", "item != NULL");
        return {};
    }
    return S::item_structure_query(*item, FLAVOR);
}

SQLProtocol::ResultPtr MySQLDriver::format_structure(const DriverPtr& driver, const ItemPtr& item,
                                                const ResultPtr& result)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLDriver::format_structure", "driver != NULL");
        return nullptr;
    }
    return S::format_structure(item, result, "MySQLDriver::format_structure");
}

bool MySQLDriver::has_trigger() { return true; }

std::string MySQLDriver::table_triggers_query(const ItemPtr& item)
{
    return S::table_triggers_query(item, "MySQLDriver::table_triggers_query");
}

SQLStatementList MySQLDriver::alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_insert_trigger_query(item, row, "MySQLDriver::alter_table_insert_trigger_query");
}

SQLStatementList MySQLDriver::alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_update_trigger_query(item, row, "MySQLDriver::alter_table_update_trigger_query");
}

SQLCheckSupport MySQLDriver::check_support()
{
    return S::check_support(version_);
}

std::string MySQLDriver::alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_insert_check_query(item, row, "MySQLDriver::alter_table_insert_check_query");
}

std::string MySQLDriver::alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_delete_check_query(item, row, version_, "MySQLDriver::alter_table_delete_check_query");
}

std::string MySQLDriver::load_table_foreign_key_query(const ItemPtr& item)
{
    return S::load_table_foreign_key_query(item, "MySQLDriver::load_table_foreign_key_query");
}

std::string MySQLDriver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return S::get_insert_foreign_key_query(foreign_key, "MySQLDriver::get_insert_foreign_key_query");
}

std::string MySQLDriver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return S::get_delete_foreign_key_query(foreign_key, "MySQLDriver::get_delete_foreign_key_query");
}

SQLStatementList MySQLDriver::get_drop_item_query(const ItemPtr& item)
{
    return S::get_drop_item_query(item, "MySQLDriver::get_drop_item_query");
}

SQLStatementList MySQLDriver::get_truncate_item_query(const ItemPtr& item)
{
    return S::get_truncate_item_query(item, "MySQLDriver::get_truncate_item_query");
}

SQLStatementList MySQLDriver::get_clone_item_query(const ItemPtr& item)
{
    return S::get_clone_item_query(item, "MySQLDriver::get_clone_item_query");
}

SQLStatementList MySQLDriver::get_alter_item_query(const ItemPtr& item)
{
    return S::get_alter_item_query(*this, item, FLAVOR, version_, "MySQLDriver::get_alter_item_query");
}

SQLStatementList MySQLDriver::get_new_item_query(const ItemPtr& item)
{
    return S::get_new_item_query(item, "MySQLDriver::get_new_item_query");
}

SQLProtocol::ItemPtr MySQLDriver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name)
{
    return S::get_new_item(driver, schema, name, check_support(), "MySQLDriver::get_new_item");
}

SQLProtocol::ItemPtr MySQLDriver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name)
{
    return S::get_new_view(driver, schema, name, "MySQLDriver::get_new_view");
}

SQLStatementList MySQLDriver::get_new_view_query(const ItemPtr& item)
{
    return S::get_new_view_query(item, "MySQLDriver::get_new_view_query");
}

SQLStatementList MySQLDriver::get_update_view_query(const ItemPtr& item)
{
    return S::get_update_view_query(item, FLAVOR, "MySQLDriver::get_update_view_query");
}

SQLProtocol::ItemPtr MySQLDriver::get_new_materialized_view(const DriverPtr& driver, const std::string&,
                                                       const std::string&)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("MySQLDriver::get_new_materialized_view", "driver != NULL");
    return nullptr;
}

SQLStatementList MySQLDriver::get_new_materialized_view_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("MySQLDriver::get_new_materialized_view_query", "item != NULL");
    return {};
}

SQLProtocol::ItemPtr MySQLDriver::get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                                           const std::string& name)
{
    return S::get_new_function_or_procedure(driver, schema, name, "MySQLDriver::get_new_function_or_procedure");
}

SQLStatementList MySQLDriver::get_update_routine_query(const ItemPtr& item)
{
    return S::get_update_routine_query(item, "MySQLDriver::get_update_routine_query");
}

std::string MySQLDriver::table_indexes_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLDriver::table_indexes_query", "item != NULL");
        return {};
    }
    return S::table_indexes_query(*item, FLAVOR);
}

void MySQLDriver::apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result)
{
    S::apply_table_foreign_key(item, result, "MySQLDriver::apply_table_foreign_key");
}

std::vector<std::shared_ptr<SQLCheck>> MySQLDriver::checks_from_results(const ResultPtr& checks,
                                                                  const ResultPtr& columns)
{
    return S::checks_from_results(version_, checks, columns);
}

std::string MySQLDriver::definition_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLDriver::definition_query", "item != NULL");
        return {};
    }
    return S::definition_query(*item);
}

SQLStatementList MySQLDriver::definition_from_result(const ItemPtr& item, const ResultPtr& result)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLDriver::definition_from_result", "item != NULL");
        return {};
    }
    return S::definition_from_result(*item, result);
}

} // namespace Ostrel::Drivers
