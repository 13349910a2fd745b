#pragma once

#include "drivers/pg_catalog.hpp"
#include "drivers/pg_connection.hpp"
#include "drivers/pg_statements.hpp"
#include "drivers/sql_protocol.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Drivers {

// What the PostgreSQL-protocol drivers (PostgreSQL and Greenplum) share:
// the libpq connection, the statement builder of their dialect and the
// catalog reads, and the driver operations that only hand over to them.
// Neither driver class derives from the other, so telling them apart stays
// a dynamic_cast to exactly one of them.
class PGFamilyDriver : public SQLProtocol {
public:
    ~PGFamilyDriver() override;

    // ---- The connection -------------------------------------------------------

    void close() override;
    SQLDriverStatus get_status() override;
    // libpq's latest error text of the connection; "Unknown error" when it
    // has none; "Connection is closed" without a connection.
    std::string get_message() override;
    // The server's major version read from the version text: its second
    // word (its last when it has fewer than three), the part before the
    // first ".", its leading integer; 10 when there is none.
    int32_t get_version_number() const;

    // Runs the statement and binds a successful result to its table.
    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override;
    void execute_query_async(const DriverPtr& driver, const std::string& query,
                             const ResultPtr& result) override;
    // Runs the statement without binding it to a table.
    ResultPtr execute_query_plain(const DriverPtr& driver, const std::string& query);
    SQLTransactionResult begin_transaction(const DriverPtr& driver) override;
    SQLTransactionResult abort_transaction(const DriverPtr& driver) override;
    SQLTransactionResult commit_transaction(const DriverPtr& driver) override;

    // ---- Quoting ------------------------------------------------------------

    // `value` as an SQL literal; never fails. Absent gives NULL. A text
    // without a backslash is quoted with SQLHelper::add_single_quote. A text
    // with a backslash is escaped by libpq for the open connection and put
    // between apostrophes; when that is not possible (the connection is
    // closed, its lock is held by another thread, or libpq refuses the text)
    // it is written as E'…' with every backslash and apostrophe doubled.
    // The connection lock is only tried, never waited for.
    std::string literal(const std::optional<std::string>& value);
    // The item's quoted schema and quoted (committed) name joined by ".".
    static std::string name_for_query(const std::shared_ptr<SQLItem>& item);
    // The same with the item's last name (a staged rename when there is one).
    static std::string edited_name_for_query(const std::shared_ptr<SQLItem>& item);

    // ---- Capabilities -------------------------------------------------------

    bool has_schema() override { return true; }
    bool has_table_column() override { return true; }
    bool can_create_function_or_procedure() override { return true; }
    bool can_create_index() override { return true; }
    bool has_index() override { return true; }
    bool can_edit_foreign_keys() override { return true; }
    bool can_create_view() override { return true; }
    bool can_create_materialized_view() override { return true; }
    bool has_process_list() override { return true; }
    bool has_process_list_in_schema() override { return false; }
    bool support_reordering_columns() override { return false; }
    bool has_trigger() override { return true; }
    SQLCheckSupport check_support() override { return SQL_CHECK_SUPPORT_EDITABLE; }
    std::vector<SQLOtherOptions> get_other_options() override { return {}; }

    // ---- Browsing and rows ------------------------------------------------------

    std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr& driver) override;
    ResultPtr create_database(const DriverPtr& driver, const std::string& name) override;
    ResultPtr drop_database(const DriverPtr& driver, const std::string& name) override;
    // Every schema but the "pg_" ones (pg_catalog excepted).
    std::vector<std::shared_ptr<SQLSchema>> get_schemas(const DriverPtr& driver) override;
    std::string default_schema() override { return "public"; }
    // "information_schema" and names beginning with "pg_", in any case.
    bool is_system_schema(const std::string& name) override;
    void change_schema(const DriverPtr& driver) override;

    ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::string fetch_rows_query(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::string fetch_all_rows_query(const ItemPtr& item) override;
    // The exact count, or the planner's estimate when the caller accepts one,
    // the setting allows it and it lies above the threshold.
    ResultPtr count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::vector<std::shared_ptr<SQLCheck>> table_checks(const DriverPtr& driver, const ItemPtr& item) override;

    // The active processes, newest statement first.
    ResultPtr get_process_list(const DriverPtr& driver, const std::vector<std::string>& databases) override;
    // Cancels the running statement of each row's "pid".
    void kill_processes(const DriverPtr& driver, const SQLRowList& rows) override;

    // ---- Statements through the builder -------------------------------------------

    // "=", "<>", "<", ">", "<=", ">=", the membership, null, range and
    // pattern operators, with "separator" entries between the groups.
    std::vector<std::string> get_operators() override;
    std::string table_triggers_query(const ItemPtr& item) override;
    SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row) override;
    // A changed trigger is dropped and created again; a deleted one dropped.
    SQLStatementList alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row) override;
    std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row) override;
    std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row) override;

    SQLStatementList get_drop_item_query(const ItemPtr& item) override;
    // TRUNCATE of a table; no statement for other items.
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override;
    // A copy of the table in its own schema, with or without its rows.
    SQLStatementList get_clone_item_query(const ItemPtr& item) override;
    // One UPDATE or DELETE per row not marked for insertion, in row order.
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override;
    // No statement for no rows, one INSERT otherwise (several rows in one
    // multi-row INSERT). Names are always schema-qualified.
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                           bool include_schema) override;

    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;

    SQLStatementList get_update_routine_query(const ItemPtr& item) override;
    SQLStatementList get_update_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_item_query(const ItemPtr& item) override;

    // A new table with one staged column "id" (serial) and the staged key ["id"].
    ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema, const std::string& name) override;
    ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema, const std::string& name) override;
    ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                      const std::string& name) override;
    ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name) override;

    std::vector<std::string> data_types() override;
    std::string default_data_type() override { return "text"; }

protected:
    explicit PGFamilyDriver(const PGStatementBuilder::Dialect& dialect);

    // The libpq connection, its lock and runners.
    PGConnection pg_;
    // The statements of filters and staged changes.
    PGStatementBuilder sql_;
    // The catalog reads shared by the PostgreSQL-protocol drivers.
    PGCatalog catalog_;
};

} // namespace Ostrel::Drivers
