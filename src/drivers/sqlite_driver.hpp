#pragma once

#include "drivers/sql_protocol.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Drivers {

// The driver of SQLite database files.
//
// The statement operations build text only: each list holds complete
// statements ending with ";", in the order in which they must run. Tables
// are named by their bare name and columns by their origin column name.
// The one statement builder that reads the database is constant_sql(): the
// constant DEFAULT is spelt out as the column's declared default.
class SQLiteDriver : public SQLProtocol {
public:
    SQLiteDriver() = default;
    ~SQLiteDriver() override;

    // ---- Capabilities ----------------------------------------------------

    bool can_create_function_or_procedure() override;
    bool can_create_index() override;
    bool has_index() override;
    bool can_edit_foreign_keys() override;
    bool can_create_view() override;
    bool can_create_materialized_view() override;
    bool has_process_list() override;
    bool has_process_list_in_schema() override;
    ResultPtr get_process_list(const DriverPtr& driver,
                               const std::vector<std::string>& databases) override;
    void kill_processes(const DriverPtr& driver, const SQLRowList& rows) override;
    bool has_user_management() override;
    ResultPtr get_users(const DriverPtr& driver) override;
    ResultPtr get_user_detail(const DriverPtr& driver, const UserPtr& user) override;
    ResultPtr get_user_privileges(const DriverPtr& driver, const UserPtr& user,
                                  const std::string& node_key) override;
    ResultPtr get_privilege_tree(const DriverPtr& driver) override;
    SQLStatementList get_update_user_queries(const UserPtr& user) override;
    bool support_limit_query_rows_returned() override;
    bool support_reordering_columns() override;
    // Checks are shown, never edited: READ_ONLY.
    SQLCheckSupport check_support() override;

    // ---- Conditions and row statements -------------------------------------

    std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                              const std::string& op,
                              const std::optional<std::string>& val) override;
    SQLStatementList get_drop_item_query(const ItemPtr& item) override;
    // TRUNCATE TABLE for a table, nothing for any other kind.
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override;
    // No clone statement: always empty.
    SQLStatementList get_clone_item_query(const ItemPtr& item) override;
    // One UPDATE or DELETE per row, in row order; new rows are left out.
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override;
    // One row: its single-row INSERT; several: one multi-row INSERT.
    // `include_schema` is not read: statements never carry a schema.
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                           bool include_schema) override;

    // The pieces of the row statements.
    std::string get_update_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& primary);
    std::string get_deletion_row(const ItemPtr& item, const RowPtr& row,
                                 const SQLColumnList& primary);
    std::string get_condition_row(const RowPtr& row, const SQLColumnList& primary);
    // The SQL literal of the cell's current value: X'..' for hex, else quoted.
    std::string value_sql(const RowPtr& row, int32_t index);
    bool is_hex_value(const RowPtr& row, int32_t index);
    // Any constant but DEFAULT unchanged; DEFAULT as the column's declared
    // default read from the database (NULL when it has none or the lookup
    // fails).
    std::string constant_sql(const ItemPtr& item, const std::shared_ptr<SQLColumn>& column,
                             const std::string& constant);
    // The empty text for a copied row without a writable column.
    std::string get_insert_row(const ItemPtr& item, const RowPtr& row);
    // The empty text when there is no writable column or no row to insert.
    std::string get_insert_rows(const ItemPtr& item, const SQLRowList& rows);
    std::string name_for_query(const ItemPtr& item);
    std::string edited_name_for_query(const ItemPtr& item);

    // ---- Structure statements ----------------------------------------------

    SQLStatementList get_alter_item_query(const ItemPtr& item) override;
    std::string get_drop_column_query(const ItemPtr& item, const RowPtr& row);
    std::string get_insert_column_query(const ItemPtr& item, const RowPtr& row);
    std::string get_rename_column_query(const ItemPtr& item, const RowPtr& row);
    std::string alter_item_name(const ItemPtr& item);
    std::string alter_item_primary(const ItemPtr& item);
    SQLStatementList alter_item_update_index(const ItemPtr& item, const RowPtr& row);
    SQLStatementList alter_item_insert_index(const ItemPtr& item, const RowPtr& row);
    // Foreign keys are not edited on this driver: always the empty text.
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    SQLStatementList get_update_routine_query(const ItemPtr& item) override;
    SQLStatementList get_update_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_item_query(const ItemPtr& item) override;

    // ---- New items ---------------------------------------------------------

    ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema,
                         const std::string& name) override;
    ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema,
                         const std::string& name) override;
    // Always null: there are no materialized views.
    ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                      const std::string& name) override;
    ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name) override;

    // ---- Types and options -------------------------------------------------

    std::vector<std::string> data_types() override;
    std::string get_type_string(const std::string& type_name) override;
    std::string default_data_type() override;
    std::vector<SQLOtherOptions> get_other_options() override;

    // ---- Backup and restore: no tools --------------------------------------

    bool can_dump_and_restore() override;
    std::string get_base_backup_command() override;
    std::string get_base_restore_command() override;
    std::vector<std::string> dump_command(const Models::BackupParamsModel& backup_params) override;
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& restore_params) override;
    std::string get_default_backup_options() override;
    std::string get_default_restore_options() override;
    std::vector<std::string> get_backup_options() override;
    std::vector<std::string> get_restore_options() override;
};

} // namespace Ostrel::Drivers
