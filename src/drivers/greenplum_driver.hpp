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

// The driver of Greenplum databases, over the PostgreSQL wire protocol.
//
// It shares the libpq connection, the statement builder and the catalog
// reads of the PostgreSQL-protocol drivers and has its own catalog queries,
// tree (tables and functions only) and capability answers. Text typed in
// filters and cells reaches the server only as a literal or as one SQL
// expression where one belongs; "%" and "_" typed in a LIKE filter match
// themselves.
class GreenplumDriver : public SQLProtocol {
public:
    GreenplumDriver();
    ~GreenplumDriver() override;

    // ---- The connection -------------------------------------------------------

    // Connects with the host, port, user (libpq's own default when none),
    // password, database and TLS settings of `params`, each passed to libpq
    // as a parameter of this connection alone; then reads the version text,
    // the TLS protocol and the type names.
    void init_connection(const Models::ConnectionParams& params) override;
    void close() override;
    SQLDriverStatus get_status() override;
    std::string get_message() override;
    // The version text read at connect.
    std::string get_server_info() override;
    int32_t get_version_number() const;

    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override;
    void execute_query_async(const DriverPtr& driver, const std::string& query, const ResultPtr& result) override;
    // Runs the statement without binding it to a table.
    ResultPtr execute_query_plain(const DriverPtr& driver, const std::string& query);
    SQLTransactionResult begin_transaction(const DriverPtr& driver) override;
    SQLTransactionResult abort_transaction(const DriverPtr& driver) override;
    SQLTransactionResult commit_transaction(const DriverPtr& driver) override;
    std::string literal(const std::optional<std::string>& value);
    static std::string name_for_query(const ItemPtr& item);
    static std::string edited_name_for_query(const ItemPtr& item);

    // ---- Capabilities -----------------------------------------------------------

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
    bool has_user_management() override { return false; }
    bool support_limit_query_rows_returned() override { return false; }
    bool support_reordering_columns() override { return false; }
    bool has_trigger() override { return true; }
    SQLCheckSupport check_support() override { return SQL_CHECK_SUPPORT_EDITABLE; }
    bool can_dump_and_restore() override { return false; }

    // ---- Users and tools: not offered ---------------------------------------------

    ResultPtr get_users(const DriverPtr& driver) override;
    ResultPtr get_user_detail(const DriverPtr& driver, const UserPtr& user) override;
    ResultPtr get_user_privileges(const DriverPtr& driver, const UserPtr& user, const std::string& node_key) override;
    ResultPtr get_privilege_tree(const DriverPtr& driver) override;
    SQLStatementList get_update_user_queries(const UserPtr& user) override;
    std::vector<SQLOtherOptions> get_other_options() override { return {}; }
    std::string get_base_backup_command() override { return {}; }
    std::string get_base_restore_command() override { return {}; }
    std::vector<std::string> dump_command(const Models::BackupParamsModel& backup_params) override;
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& restore_params) override;
    std::string get_default_backup_options() override { return {}; }
    std::string get_default_restore_options() override { return {}; }
    std::vector<std::string> get_backup_options() override { return {}; }
    std::vector<std::string> get_restore_options() override { return {}; }

    // ---- Browsing ----------------------------------------------------------------------

    // The connection's root with the table and function sections.
    ItemPtr get_item(const DriverPtr& driver) override;
    std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr& driver) override;
    ResultPtr create_database(const DriverPtr& driver, const std::string& name) override;
    ResultPtr drop_database(const DriverPtr& driver, const std::string& name) override;
    std::vector<std::shared_ptr<SQLSchema>> get_schemas(const DriverPtr& driver) override;
    std::string default_schema() override { return "public"; }
    bool is_system_schema(const std::string& name) override;
    void change_schema(const DriverPtr& driver) override;
    void load_children(const DriverPtr& driver, const ItemPtr& item) override;
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr& driver, const std::string& schema) override;
    std::vector<ItemPtr> get_function_item(const DriverPtr& driver, const ItemPtr& root);
    void load_meta(const DriverPtr& driver, const ItemPtr& item) override;
    void load_table_foreign_key(const ItemPtr& item) override;
    std::string load_table_foreign_key_query(const ItemPtr& item) override;
    ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::string fetch_rows_query(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::string fetch_all_rows_query(const ItemPtr& item) override;
    ResultPtr count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) override;
    // Indexes of a table; the source text of a view or function.
    ResultPtr fetch_index(const DriverPtr& driver, const ItemPtr& item) override;
    SQLStatementList fetch_definition(const ItemPtr& item) override;
    ResultPtr get_process_list(const DriverPtr& driver, const std::vector<std::string>& databases) override;
    void kill_processes(const DriverPtr& driver, const SQLRowList& rows) override;

    // ---- Statements ----------------------------------------------------------------------

    std::vector<std::string> get_operators() override;
    std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column, const std::string& op,
                              const std::optional<std::string>& val) override;
    SQLStatementList get_drop_item_query(const ItemPtr& item) override;
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override;
    SQLStatementList get_clone_item_query(const ItemPtr& item) override;
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override;
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows, bool include_schema) override;
    std::vector<std::shared_ptr<SQLCheck>> table_checks(const DriverPtr& driver, const ItemPtr& item) override;
    std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row) override;
    std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row) override;
    std::string table_triggers_query(const ItemPtr& item) override;
    SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row) override;
    SQLStatementList alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row) override;
    SQLStatementList get_alter_item_query(const ItemPtr& item) override;
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    SQLStatementList get_update_routine_query(const ItemPtr& item) override;
    SQLStatementList get_update_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_item_query(const ItemPtr& item) override;
    ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema, const std::string& name) override;
    ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema, const std::string& name) override;
    ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                      const std::string& name) override;
    ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name) override;
    std::vector<std::string> data_types() override;
    // "number" for int2, int4, int8, numeric, float4 and float8 (exact
    // spelling); any other name in lower case.
    std::string get_type_string(const std::string& type_name) override;
    std::string default_data_type() override { return "text"; }

    // The builder of this driver's statements.
    PGStatementBuilder& statements() { return sql_; }

protected:
    PGConnection pg_;
    PGStatementBuilder sql_;
    PGCatalog catalog_;
};

} // namespace Ostrel::Drivers
