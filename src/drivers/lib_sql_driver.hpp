#pragma once

#include "drivers/lib_sql_client.hpp"
#include "drivers/sql_protocol.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {
class SQLColumn;
}

namespace Ostrel::Drivers {

class SQLiteDriver;

// The driver of remote libSQL databases, reached over HTTPS with an access
// token through the server's pipeline protocol. The server speaks SQLite's
// dialect: the statement builders are those of the SQLite driver, and the
// catalog is read with SQLite's own tables and pragmas.
//
// A transaction (begin_transaction .. commit_transaction or
// abort_transaction) runs on one server-side stream: the statements between
// BEGIN and COMMIT travel on the stream the BEGIN opened, so a commit applies
// all or none. Outside a transaction every statement is a request of its own.
class LibSQLDriver : public SQLProtocol {
public:
    LibSQLDriver();
    ~LibSQLDriver() override;

    // Server information: "LibSQL" or "LibSQL " and the server's version.
    std::string version;

    // Settings of the next connection. Seconds a request may wait for the
    // server (0: no limit) and a PEM file of the certificate authorities to
    // trust instead of the system's (the connection's CA certificate, when
    // it names one, wins).
    unsigned request_timeout = 60;
    std::string tls_ca_file;

    bool is_using_https() const { return is_using_https_; }

    // ---- The connection and execution ----------------------------------

    void close() override;
    void init_connection(const Models::ConnectionParams& params) override;
    bool has_schema() override;
    bool has_table_column() override;
    std::vector<std::string> get_operators() override;
    SQLDriverStatus get_status() override;
    std::string get_server_info() override;
    std::string get_message() override;
    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override;
    void execute_query_async(const DriverPtr& driver, const std::string& query,
                             const ResultPtr& result) override;
    SQLTransactionResult begin_transaction(const DriverPtr& driver) override;
    SQLTransactionResult abort_transaction(const DriverPtr& driver) override;
    SQLTransactionResult commit_transaction(const DriverPtr& driver) override;

    std::string load_version();
    static SQLColumnList get_columns(const LibSQLQueryResponseSuccess& answer);
    static SQLRowList get_rows(const LibSQLQueryResponseSuccess& answer,
                               const std::shared_ptr<SQLColumnList>& cols);

    // ---- Catalog ----------------------------------------------------------

    ItemPtr get_item(const DriverPtr& driver) override;
    std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr& driver) override;
    ResultPtr create_database(const DriverPtr& driver, const std::string& name) override;
    ResultPtr drop_database(const DriverPtr& driver, const std::string& name) override;
    std::vector<std::shared_ptr<SQLSchema>> get_schemas(const DriverPtr& driver) override;
    void change_schema(const DriverPtr& driver) override;
    void load_children(const DriverPtr& driver, const ItemPtr& item) override;
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr& driver,
                                                    const std::string& schema) override;
    void load_meta(const DriverPtr& driver, const ItemPtr& item) override;
    void load_table_foreign_key(const ItemPtr& item) override;
    std::string load_table_foreign_key_query(const ItemPtr& item) override;
    ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::string fetch_rows_query(const DriverPtr& driver, const ItemPtr& item,
                                 const ParamPtr& param) override;
    std::string fetch_all_rows_query(const ItemPtr& item) override;
    ResultPtr count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) override;
    ResultPtr fetch_index(const DriverPtr& driver, const ItemPtr& item) override;
    SQLCheckSupport check_support() override;
    std::vector<std::shared_ptr<SQLCheck>> table_checks(const DriverPtr& driver,
                                                        const ItemPtr& item) override;
    SQLStatementList fetch_definition(const ItemPtr& item) override;

    // ---- Capabilities -------------------------------------------------------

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

    // ---- Statements (the SQLite dialect's) ---------------------------------

    std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                              const std::string& op, const std::optional<std::string>& val) override;
    SQLStatementList get_drop_item_query(const ItemPtr& item) override;
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override;
    SQLStatementList get_clone_item_query(const ItemPtr& item) override;
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override;
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                           bool include_schema) override;
    SQLStatementList get_update_routine_query(const ItemPtr& item) override;
    SQLStatementList get_alter_item_query(const ItemPtr& item) override;
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    SQLStatementList get_update_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_item_query(const ItemPtr& item) override;
    ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema,
                         const std::string& name) override;
    ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema,
                         const std::string& name) override;
    ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                      const std::string& name) override;
    ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name) override;
    std::vector<std::string> data_types() override;
    std::string get_type_string(const std::string& type_name) override;
    std::string default_data_type() override;
    std::vector<SQLOtherOptions> get_other_options() override;
    bool can_dump_and_restore() override;
    std::string get_base_backup_command() override;
    std::string get_base_restore_command() override;
    std::vector<std::string> dump_command(const Models::BackupParamsModel& backup_params) override;
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& restore_params) override;
    std::string get_default_backup_options() override;
    std::string get_default_restore_options() override;
    std::vector<std::string> get_backup_options() override;
    std::vector<std::string> get_restore_options() override;

private:
    ResultPtr execute(const DriverPtr& driver, const std::string& query);
    // Sends `query` and fills `result`; false when no answer arrived.
    void run(const std::string& query, const ResultPtr& result, bool keep_stream,
             std::shared_ptr<LibSQLQueryResponse>* answer);
    SQLTransactionResult end_transaction(const DriverPtr& driver, const char* statement);
    std::string schema_name(const DriverPtr& driver) const;

    std::unique_ptr<LibSQLClient> connection_;
    std::mutex mutex_;
    bool is_using_https_ = false;
    bool connect_failed_ = false;
    bool in_transaction_ = false;
    // The SQLite driver's statement builders, reading through this driver.
    std::unique_ptr<SQLiteDriver> builders_;
};

} // namespace Ostrel::Drivers
