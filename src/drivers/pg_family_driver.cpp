// The operations the PostgreSQL-protocol drivers hand over to their shared
// connection, statement builder and catalog reads.

#include "drivers/pg_family_driver.hpp"

#include "drivers/sql_check.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "models/driver_model.hpp"

namespace Ostrel::Drivers {

PGFamilyDriver::PGFamilyDriver(const PGStatementBuilder::Dialect& dialect)
    : pg_([this](const std::string& statement) { signal_query_executed().emit(statement); }),
      sql_(pg_, dialect),
      catalog_(pg_)
{
}

PGFamilyDriver::~PGFamilyDriver() = default;

// ---- The connection ---------------------------------------------------------------------

void PGFamilyDriver::close()
{
    pg_.close();
}

SQLDriverStatus PGFamilyDriver::get_status()
{
    return pg_.status();
}

std::string PGFamilyDriver::get_message()
{
    return pg_.message();
}

int32_t PGFamilyDriver::get_version_number() const
{
    return PGCatalog::version_number(pg_.version());
}

SQLProtocol::ResultPtr PGFamilyDriver::execute_query(const DriverPtr& driver, const std::string& query)
{
    return pg_.execute(driver, query, true);
}

void PGFamilyDriver::execute_query_async(const DriverPtr& driver, const std::string& query, const ResultPtr& result)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("PGFamilyDriver::execute_query_async", "result != NULL");
        return;
    }
    pg_.execute_streamed(driver, query, result, true);
}

SQLProtocol::ResultPtr PGFamilyDriver::execute_query_plain(const DriverPtr& driver, const std::string& query)
{
    return pg_.execute(driver, query, false);
}

SQLTransactionResult PGFamilyDriver::begin_transaction(const DriverPtr& driver)
{
    return pg_.run_transaction_statement(driver, "BEGIN;");
}

SQLTransactionResult PGFamilyDriver::abort_transaction(const DriverPtr& driver)
{
    return pg_.run_transaction_statement(driver, "ROLLBACK;");
}

SQLTransactionResult PGFamilyDriver::commit_transaction(const DriverPtr& driver)
{
    return pg_.run_transaction_statement(driver, "COMMIT;");
}

// ---- Quoting ------------------------------------------------------------------------------

std::string PGFamilyDriver::literal(const std::optional<std::string>& value)
{
    return pg_.literal(value);
}

std::string PGFamilyDriver::name_for_query(const std::shared_ptr<SQLItem>& item)
{
    return PGStatementBuilder::name_for_query(item);
}

std::string PGFamilyDriver::edited_name_for_query(const std::shared_ptr<SQLItem>& item)
{
    return PGStatementBuilder::edited_name_for_query(item);
}

// ---- Browsing and rows ----------------------------------------------------------------------

std::vector<std::shared_ptr<SQLDatabase>> PGFamilyDriver::get_databases(const DriverPtr& driver)
{
    return catalog_.databases(driver);
}

SQLProtocol::ResultPtr PGFamilyDriver::create_database(const DriverPtr& driver, const std::string& name)
{
    return catalog_.create_database(driver, name);
}

SQLProtocol::ResultPtr PGFamilyDriver::drop_database(const DriverPtr& driver, const std::string& name)
{
    return catalog_.drop_database(driver, name);
}

std::vector<std::shared_ptr<SQLSchema>> PGFamilyDriver::get_schemas(const DriverPtr& driver)
{
    return catalog_.schemas(driver);
}

bool PGFamilyDriver::is_system_schema(const std::string& name)
{
    return PGCatalog::is_system_schema(name);
}

void PGFamilyDriver::change_schema(const DriverPtr&) {}

std::string PGFamilyDriver::fetch_rows_query(const DriverPtr&, const ItemPtr& item, const ParamPtr& param)
{
    if (!item || !param) {
        OSTREL_PRECONDITION_FAILED("PGFamilyDriver::fetch_rows_query", "item != NULL && param != NULL");
        return {};
    }
    return PGCatalog::rows_query(item, param);
}

SQLProtocol::ResultPtr PGFamilyDriver::fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param)
{
    if (!item || !param) {
        OSTREL_PRECONDITION_FAILED("PGFamilyDriver::fetch_rows", "item != NULL && param != NULL");
        return nullptr;
    }
    return catalog_.fetch_rows(driver, item, fetch_rows_query(driver, item, param));
}

std::string PGFamilyDriver::fetch_all_rows_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGFamilyDriver::fetch_all_rows_query", "item != NULL");
        return {};
    }
    return "SELECT * FROM " + name_for_query(item) + ";";
}

SQLProtocol::ResultPtr PGFamilyDriver::count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param)
{
    if (!item || !param) {
        OSTREL_PRECONDITION_FAILED("PGFamilyDriver::count_rows", "item != NULL && param != NULL");
        return nullptr;
    }
    return catalog_.count_rows(driver, item, param);
}

std::vector<std::shared_ptr<SQLCheck>> PGFamilyDriver::table_checks(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGFamilyDriver::table_checks", "item != NULL");
        return {};
    }
    return catalog_.checks(driver, item);
}

SQLProtocol::ResultPtr PGFamilyDriver::get_process_list(const DriverPtr& driver, const std::vector<std::string>&)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("PGFamilyDriver::get_process_list", "driver != NULL");
        return nullptr;
    }
    return catalog_.process_list(driver, get_version_number());
}

void PGFamilyDriver::kill_processes(const DriverPtr& driver, const SQLRowList& rows)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("PGFamilyDriver::kill_processes", "driver != NULL");
        return;
    }
    catalog_.cancel(driver, rows);
}

// ---- Statements through the builder ---------------------------------------------------------

std::vector<std::string> PGFamilyDriver::get_operators()
{
    return PGStatementBuilder::get_operators();
}

std::string PGFamilyDriver::table_triggers_query(const ItemPtr& item)
{
    return sql_.table_triggers_query(item);
}

SQLStatementList PGFamilyDriver::alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_insert_trigger_query(item, row);
}

SQLStatementList PGFamilyDriver::alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_update_trigger_query(item, row);
}

std::string PGFamilyDriver::alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_insert_check_query(item, row);
}

std::string PGFamilyDriver::alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_delete_check_query(item, row);
}

SQLStatementList PGFamilyDriver::get_drop_item_query(const ItemPtr& item)
{
    return sql_.get_drop_item_query(item);
}

SQLStatementList PGFamilyDriver::get_truncate_item_query(const ItemPtr& item)
{
    return sql_.get_truncate_item_query(item);
}

SQLStatementList PGFamilyDriver::get_clone_item_query(const ItemPtr& item)
{
    return sql_.get_clone_item_query(item);
}

SQLStatementList PGFamilyDriver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    return sql_.get_update_data_query(item, rows);
}

SQLStatementList PGFamilyDriver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                                       bool include_schema)
{
    return sql_.get_insert_data_query(item, rows, include_schema);
}

std::string PGFamilyDriver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return sql_.get_insert_foreign_key_query(foreign_key);
}

std::string PGFamilyDriver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return sql_.get_delete_foreign_key_query(foreign_key);
}

SQLStatementList PGFamilyDriver::get_update_routine_query(const ItemPtr& item)
{
    return sql_.get_update_routine_query(item);
}

SQLStatementList PGFamilyDriver::get_update_view_query(const ItemPtr& item)
{
    return sql_.get_update_view_query(item);
}

SQLStatementList PGFamilyDriver::get_new_materialized_view_query(const ItemPtr& item)
{
    return sql_.get_new_materialized_view_query(item);
}

SQLStatementList PGFamilyDriver::get_new_view_query(const ItemPtr& item)
{
    return sql_.get_new_view_query(item);
}

SQLStatementList PGFamilyDriver::get_new_item_query(const ItemPtr& item)
{
    return sql_.get_new_item_query(item);
}

SQLProtocol::ItemPtr PGFamilyDriver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                                  const std::string& name)
{
    return sql_.get_new_item(driver, schema, name, check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED);
}

SQLProtocol::ItemPtr PGFamilyDriver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                                  const std::string& name)
{
    return sql_.get_new_view(driver, schema, name);
}

SQLProtocol::ItemPtr PGFamilyDriver::get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                                               const std::string& name)
{
    return sql_.get_new_materialized_view(driver, schema, name);
}

SQLProtocol::ItemPtr PGFamilyDriver::get_new_function_or_procedure(const DriverPtr& driver,
                                                                   const std::string& schema,
                                                                   const std::string& name)
{
    return sql_.get_new_function_or_procedure(driver, schema, name);
}

std::vector<std::string> PGFamilyDriver::data_types()
{
    return PGStatementBuilder::data_types();
}

} // namespace Ostrel::Drivers
