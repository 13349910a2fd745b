// The statement builders of the MySQL-family drivers: texts only, from the
// shared builders of MySQLStatements, written for this driver class and the
// server it is connected to.

#include "drivers/mysql_family_driver.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"

namespace Ostrel::Drivers {

namespace S = MySQLStatements;

std::vector<std::string> MySQLFamilyDriver::get_operators()
{
    return S::get_operators();
}

std::string MySQLFamilyDriver::get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                                             const std::string& op, const std::optional<std::string>& val)
{
    return S::get_condition(col, column, op, val, dialect());
}

SQLStatementList MySQLFamilyDriver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    return S::get_update_data_query(item, rows, dialect(), "MySQLFamilyDriver::get_update_data_query");
}

SQLStatementList MySQLFamilyDriver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                                          bool include_schema)
{
    return S::get_insert_data_query(item, rows, include_schema, dialect(), "MySQLFamilyDriver::get_insert_data_query");
}

SQLStatementList MySQLFamilyDriver::get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows,
                                                            bool include_schema)
{
    return S::get_grid_insert_queries(item, rows, include_schema, dialect(),
                                      "MySQLFamilyDriver::get_grid_insert_queries");
}

std::string MySQLFamilyDriver::item_structure_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::item_structure_query", "item != NULL");
        return {};
    }
    return S::item_structure_query(*item, flavor_);
}

SQLProtocol::ResultPtr MySQLFamilyDriver::format_structure(const DriverPtr& driver, const ItemPtr& item,
                                                           const ResultPtr& result)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::format_structure", "driver != NULL");
        return nullptr;
    }
    return S::format_structure(item, result, "MySQLFamilyDriver::format_structure");
}

bool MySQLFamilyDriver::has_trigger()
{
    return true;
}

std::string MySQLFamilyDriver::table_triggers_query(const ItemPtr& item)
{
    return S::table_triggers_query(item, "MySQLFamilyDriver::table_triggers_query");
}

SQLStatementList MySQLFamilyDriver::alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_insert_trigger_query(item, row, "MySQLFamilyDriver::alter_table_insert_trigger_query");
}

SQLStatementList MySQLFamilyDriver::alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_update_trigger_query(item, row, "MySQLFamilyDriver::alter_table_update_trigger_query");
}

SQLCheckSupport MySQLFamilyDriver::check_support()
{
    return S::check_support(version());
}

std::string MySQLFamilyDriver::alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_insert_check_query(item, row, "MySQLFamilyDriver::alter_table_insert_check_query");
}

std::string MySQLFamilyDriver::alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row)
{
    return S::alter_table_delete_check_query(item, row, version(), "MySQLFamilyDriver::alter_table_delete_check_query");
}

std::string MySQLFamilyDriver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return S::get_insert_foreign_key_query(foreign_key, "MySQLFamilyDriver::get_insert_foreign_key_query");
}

std::string MySQLFamilyDriver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return S::get_delete_foreign_key_query(foreign_key, "MySQLFamilyDriver::get_delete_foreign_key_query");
}

SQLStatementList MySQLFamilyDriver::get_drop_item_query(const ItemPtr& item)
{
    return S::get_drop_item_query(item, "MySQLFamilyDriver::get_drop_item_query");
}

SQLStatementList MySQLFamilyDriver::get_truncate_item_query(const ItemPtr& item)
{
    return S::get_truncate_item_query(item, "MySQLFamilyDriver::get_truncate_item_query");
}

SQLStatementList MySQLFamilyDriver::get_clone_item_query(const ItemPtr& item)
{
    return S::get_clone_item_query(item, "MySQLFamilyDriver::get_clone_item_query");
}

SQLStatementList MySQLFamilyDriver::get_alter_item_query(const ItemPtr& item)
{
    return S::get_alter_item_query(*this, item, dialect(), "MySQLFamilyDriver::get_alter_item_query");
}

SQLStatementList MySQLFamilyDriver::get_new_item_query(const ItemPtr& item)
{
    return S::get_new_item_query(item, "MySQLFamilyDriver::get_new_item_query");
}

SQLProtocol::ItemPtr MySQLFamilyDriver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                                     const std::string& name)
{
    return S::get_new_item(driver, schema, name, check_support(), "MySQLFamilyDriver::get_new_item");
}

SQLProtocol::ItemPtr MySQLFamilyDriver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                                     const std::string& name)
{
    return S::get_new_view(driver, schema, name, "MySQLFamilyDriver::get_new_view");
}

SQLStatementList MySQLFamilyDriver::get_new_view_query(const ItemPtr& item)
{
    return S::get_new_view_query(item, "MySQLFamilyDriver::get_new_view_query");
}

SQLStatementList MySQLFamilyDriver::get_update_view_query(const ItemPtr& item)
{
    return S::get_update_view_query(item, flavor_, "MySQLFamilyDriver::get_update_view_query");
}

SQLProtocol::ItemPtr MySQLFamilyDriver::get_new_materialized_view(const DriverPtr& driver, const std::string&,
                                                                  const std::string&)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_new_materialized_view", "driver != NULL");
    return nullptr;
}

SQLStatementList MySQLFamilyDriver::get_new_materialized_view_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("MySQLFamilyDriver::get_new_materialized_view_query", "item != NULL");
    return {};
}

SQLProtocol::ItemPtr MySQLFamilyDriver::get_new_function_or_procedure(const DriverPtr& driver,
                                                                      const std::string& schema,
                                                                      const std::string& name)
{
    return S::get_new_function_or_procedure(driver, schema, name, "MySQLFamilyDriver::get_new_function_or_procedure");
}

SQLStatementList MySQLFamilyDriver::get_update_routine_query(const ItemPtr& item)
{
    return S::get_update_routine_query(item, "MySQLFamilyDriver::get_update_routine_query");
}

std::vector<std::string> MySQLFamilyDriver::data_types()
{
    return S::data_types();
}

std::string MySQLFamilyDriver::get_type_string(const std::string& type_name)
{
    return S::type_string_of(type_name);
}

std::string MySQLFamilyDriver::default_data_type()
{
    return "text";
}

} // namespace Ostrel::Drivers
