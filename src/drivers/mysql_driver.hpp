#pragma once

#include "drivers/sql_protocol.hpp"

#include <string>

namespace Ostrel::Drivers {

// The driver of MySQL servers.
//
// Statement texts come from the shared MySQL-family builders
// (drivers/mysql_statements.hpp); this class chooses its own forms where
// the two drivers of the family differ.
class MySQLDriver : public SQLProtocol {
public:
    MySQLDriver() = default;
    ~MySQLDriver() override;

    // ---- Fixed answers ---------------------------------------------------
    bool has_schema() override;
    bool has_table_column() override;
    bool can_create_function_or_procedure() override;
    bool can_create_index() override;
    bool has_index() override;
    bool can_edit_foreign_keys() override;
    bool can_create_view() override;
    bool can_create_materialized_view() override;
    bool has_process_list() override;
    bool has_process_list_in_schema() override;
    bool has_user_management() override;
    bool support_limit_query_rows_returned() override;
    bool support_reordering_columns() override;
    bool can_dump_and_restore() override;
    std::optional<std::string> get_foreign_key_checks_query(bool enabled) override;
    std::vector<SQLOtherOptions> get_other_options() override;

    // ---- Filters -----------------------------------------------------------
    std::vector<std::string> get_operators() override;
    std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                              const std::string& op, const std::optional<std::string>& val) override;

    // ---- Row data ----------------------------------------------------------
    // One UPDATE or DELETE per row not marked new, in row order. Rows of a
    // table without a primary key are matched on every value and changed
    // with LIMIT 1, so that one edited row never changes its duplicates.
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override;
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                           bool include_schema) override;
    // One INSERT per row of `rows` not marked will_delete, in row order;
    // cells left at the column's default are left out of the statement.
    SQLStatementList get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows,
                                             bool include_schema);

    // ---- Structure, indexes, checks and triggers ---------------------------
    std::string item_structure_query(const ItemPtr& item) override;
    ResultPtr format_structure(const DriverPtr& driver, const ItemPtr& item,
                               const ResultPtr& result) override;
    bool has_trigger() override;
    std::string table_triggers_query(const ItemPtr& item) override;
    SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row) override;
    SQLStatementList alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row) override;
    SQLCheckSupport check_support() override;
    std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row) override;
    std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row) override;

    // ---- Foreign keys ------------------------------------------------------
    std::string load_table_foreign_key_query(const ItemPtr& item) override;
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;

    // ---- Drop, truncate, clone and alteration ------------------------------
    SQLStatementList get_drop_item_query(const ItemPtr& item) override;
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override;
    SQLStatementList get_clone_item_query(const ItemPtr& item) override;
    SQLStatementList get_alter_item_query(const ItemPtr& item) override;

    // ---- Definitions, new objects, views and routines ----------------------
    SQLStatementList get_new_item_query(const ItemPtr& item) override;
    ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema,
                         const std::string& name) override;
    ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema,
                         const std::string& name) override;
    SQLStatementList get_new_view_query(const ItemPtr& item) override;
    SQLStatementList get_update_view_query(const ItemPtr& item) override;
    ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                      const std::string& name) override;
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item) override;
    ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name) override;
    SQLStatementList get_update_routine_query(const ItemPtr& item) override;

protected:
    // The pieces the reading operations (structure, indexes, checks, foreign
    // keys, definitions) combine with the statement runner.
    std::string table_indexes_query(const ItemPtr& item);
    // Replaces the item's foreign keys with those of the answer to
    // load_table_foreign_key_query().
    void apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result);
    // The checks of the answers to the check and column queries of the
    // server (MySQLStatements::table_checks_query and
    // table_check_columns_query).
    std::vector<std::shared_ptr<SQLCheck>> checks_from_results(const ResultPtr& checks,
                                                               const ResultPtr& columns);
    // The query and the answer of fetch_definition().
    std::string definition_query(const ItemPtr& item);
    SQLStatementList definition_from_result(const ItemPtr& item, const ResultPtr& result);

    // The server's kind and version: "MySQL " or "MariaDB " and the version
    // number; empty until a connection has told it. Set when the connection
    // opens.
    std::string version_;
};

} // namespace Ostrel::Drivers
