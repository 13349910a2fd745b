#include "drivers/mariadb_driver.hpp"

#include "drivers/mysql_statements.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"

namespace Ostrel::Drivers {

namespace S = MySQLStatements;

namespace {

constexpr S::Flavor FLAVOR = S::Flavor::MARIADB;

} // namespace

MariaDBDriver::~MariaDBDriver() = default;

bool MariaDBDriver::has_schema() { return false; }
bool MariaDBDriver::has_table_column() { return true; }
bool MariaDBDriver::can_create_function_or_procedure() { return true; }
bool MariaDBDriver::can_create_index() { return true; }
bool MariaDBDriver::has_index() { return true; }
bool MariaDBDriver::can_edit_foreign_keys() { return true; }
bool MariaDBDriver::can_create_view() { return true; }
bool MariaDBDriver::can_create_materialized_view() { return false; }
bool MariaDBDriver::has_process_list() { return true; }
bool MariaDBDriver::has_process_list_in_schema() { return true; }
bool MariaDBDriver::has_user_management() { return true; }
bool MariaDBDriver::support_limit_query_rows_returned() { return true; }
bool MariaDBDriver::support_reordering_columns() { return true; }
bool MariaDBDriver::can_dump_and_restore() { return false; }

std::optional<std::string> MariaDBDriver::get_foreign_key_checks_query(bool enabled)
{
    return S::foreign_key_checks_query(enabled);
}

std::vector<SQLOtherOptions> MariaDBDriver::get_other_options()
{
    return {SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN, SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE};
}

std::vector<std::string> MariaDBDriver::get_operators()
{
    return S::get_operators();
}

std::string MariaDBDriver::get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                                  const std::string& op, const std::optional<std::string>& val)
{
    return S::get_condition(col, column, op, val);
}

SQLStatementList MariaDBDriver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    return S::get_update_data_query(item, rows, "MariaDBDriver::get_update_data_query");
}

SQLStatementList MariaDBDriver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows, bool include_schema)
{
    return S::get_insert_data_query(item, rows, include_schema, FLAVOR, "MariaDBDriver::get_insert_data_query");
}

SQLStatementList MariaDBDriver::get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows, bool include_schema)
{
    return S::get_grid_insert_queries(item, rows, include_schema, FLAVOR, "MariaDBDriver::get_grid_insert_queries");
}

std::string MariaDBDriver::item_structure_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::item_structure_query", "item != NULL");
        return {};
    }
    return S::item_structure_query(*item, FLAVOR);
}

SQLProtocol::ResultPtr MariaDBDriver::format_structure(const DriverPtr& driver, const ItemPtr& item,
                                                const ResultPtr& result)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::format_structure", "driver != NULL");
        return nullptr;
    }
    return S::format_structure(item, result, "MariaDBDriver::format_structure");
}

bool MariaDBDriver::has_trigger() { return true; }

std::string MariaDBDriver::table_triggers_query(const ItemPtr& item)
{
    return S::table_triggers_query(item, "MariaDBDriver::table_triggers_query");
}

SQLStatementList MariaDBDriver::alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_insert_trigger_query(item, row, "MariaDBDriver::alter_table_insert_trigger_query");
}

SQLStatementList MariaDBDriver::alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_update_trigger_query(item, row, "MariaDBDriver::alter_table_update_trigger_query");
}

SQLCheckSupport MariaDBDriver::check_support()
{
    return S::check_support(version_);
}

std::string MariaDBDriver::alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_insert_check_query(item, row, "MariaDBDriver::alter_table_insert_check_query");
}

std::string MariaDBDriver::alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_delete_check_query(item, row, version_, "MariaDBDriver::alter_table_delete_check_query");
}

std::string MariaDBDriver::load_table_foreign_key_query(const ItemPtr& item)
{
    return S::load_table_foreign_key_query(item, "MariaDBDriver::load_table_foreign_key_query");
}

std::string MariaDBDriver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return S::get_insert_foreign_key_query(foreign_key, "MariaDBDriver::get_insert_foreign_key_query");
}

std::string MariaDBDriver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return S::get_delete_foreign_key_query(foreign_key, "MariaDBDriver::get_delete_foreign_key_query");
}

SQLStatementList MariaDBDriver::get_drop_item_query(const ItemPtr& item)
{
    return S::get_drop_item_query(item, "MariaDBDriver::get_drop_item_query");
}

SQLStatementList MariaDBDriver::get_truncate_item_query(const ItemPtr& item)
{
    return S::get_truncate_item_query(item, "MariaDBDriver::get_truncate_item_query");
}

SQLStatementList MariaDBDriver::get_clone_item_query(const ItemPtr& item)
{
    return S::get_clone_item_query(item, "MariaDBDriver::get_clone_item_query");
}

SQLStatementList MariaDBDriver::get_alter_item_query(const ItemPtr& item)
{
    return S::get_alter_item_query(*this, item, FLAVOR, version_, "MariaDBDriver::get_alter_item_query");
}

SQLStatementList MariaDBDriver::get_new_item_query(const ItemPtr& item)
{
    return S::get_new_item_query(item, "MariaDBDriver::get_new_item_query");
}

SQLProtocol::ItemPtr MariaDBDriver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name)
{
    return S::get_new_item(driver, schema, name, check_support(), "MariaDBDriver::get_new_item");
}

SQLProtocol::ItemPtr MariaDBDriver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name)
{
    return S::get_new_view(driver, schema, name, "MariaDBDriver::get_new_view");
}

SQLStatementList MariaDBDriver::get_new_view_query(const ItemPtr& item)
{
    return S::get_new_view_query(item, "MariaDBDriver::get_new_view_query");
}

SQLStatementList MariaDBDriver::get_update_view_query(const ItemPtr& item)
{
    return S::get_update_view_query(item, FLAVOR, "MariaDBDriver::get_update_view_query");
}

SQLProtocol::ItemPtr MariaDBDriver::get_new_materialized_view(const DriverPtr& driver, const std::string&,
                                                       const std::string&)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::get_new_materialized_view", "driver != NULL");
    return nullptr;
}

SQLStatementList MariaDBDriver::get_new_materialized_view_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::get_new_materialized_view_query", "item != NULL");
    return {};
}

SQLProtocol::ItemPtr MariaDBDriver::get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                                           const std::string& name)
{
    return S::get_new_function_or_procedure(driver, schema, name, "MariaDBDriver::get_new_function_or_procedure");
}

SQLStatementList MariaDBDriver::get_update_routine_query(const ItemPtr& item)
{
    return S::get_update_routine_query(item, "MariaDBDriver::get_update_routine_query");
}

std::string MariaDBDriver::table_structure_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::table_structure_query", "item != NULL");
        return {};
    }
    return S::mariadb_table_structure_query(*item);
}

std::string MariaDBDriver::table_indexes_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::table_indexes_query", "item != NULL");
        return {};
    }
    return S::table_indexes_query(*item, FLAVOR);
}

void MariaDBDriver::apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result)
{
    S::apply_table_foreign_key(item, result, "MariaDBDriver::apply_table_foreign_key");
}

std::vector<std::shared_ptr<SQLCheck>> MariaDBDriver::checks_from_results(const ResultPtr& checks,
                                                                  const ResultPtr& columns)
{
    return S::checks_from_results(version_, checks, columns);
}

std::string MariaDBDriver::definition_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::definition_query", "item != NULL");
        return {};
    }
    return S::definition_query(*item);
}

SQLStatementList MariaDBDriver::definition_from_result(const ItemPtr& item, const ResultPtr& result)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MariaDBDriver::definition_from_result", "item != NULL");
        return {};
    }
    return S::definition_from_result(*item, result);
}

} // namespace Ostrel::Drivers
