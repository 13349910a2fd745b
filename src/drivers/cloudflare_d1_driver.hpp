#pragma once

#include "drivers/cloudflare_d1_client.hpp"
#include "drivers/sql_protocol.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Drivers {

class SQLiteDriver;

// The driver of a Cloudflare D1 database, reached statement by statement
// through the service's raw query endpoint (one HTTPS request each).
//
// D1 refuses BEGIN, COMMIT and ROLLBACK: it runs every request as one
// transaction of its own. A transaction of this driver therefore gathers
// the statements run between begin_transaction() and commit_transaction()
// and sends them as one request at the commit, so they apply all or none.
class CloudflareD1Driver : public SQLProtocol {
public:
    // The public API host of the service.
    static constexpr const char* default_api_base = "https://api.cloudflare.com";

    // `api_base` is the scheme and host the endpoint path is appended to; a
    // base without a scheme is reached over HTTPS.
    explicit CloudflareD1Driver(std::string api_base = default_api_base,
                                CloudflareD1Client::Options options = {});
    ~CloudflareD1Driver() override;

    // "" until connected, then "Cloudflare D1".
    std::string version;

    // The endpoint address of an account and database on `api_base`; the
    // identifiers are escaped so that they stay one path segment each.
    static std::string endpoint(const std::string& api_base, const std::string& account,
                                const std::string& database);

    // ---- The connection and execution --------------------------------------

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

    // Runs one text (sent unchanged as one request) and returns its result.
    ResultPtr execute_internal(const DriverPtr& driver, const std::string& query);

    static std::shared_ptr<SQLColumnList> get_columns(const CloudflareD1QueryResponseData& response);
    static SQLRowList get_rows(const CloudflareD1QueryResponseData& response,
                               const std::shared_ptr<SQLColumnList>& columns);

    // ---- Catalog -------------------------------------------------------------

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

    // ---- Transactions --------------------------------------------------------

    SQLTransactionResult begin_transaction(const DriverPtr& driver) override;
    SQLTransactionResult abort_transaction(const DriverPtr& driver) override;
    SQLTransactionResult commit_transaction(const DriverPtr& driver) override;

    // ---- Capabilities ----------------------------------------------------------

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

    // ---- Conditions and row statements -------------------------------------------

    std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                              const std::string& op, const std::optional<std::string>& val) override;
    SQLStatementList get_drop_item_query(const ItemPtr& item) override;
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override;
    SQLStatementList get_clone_item_query(const ItemPtr& item) override;
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override;
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                           bool include_schema) override;

    std::string get_update_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& primary);
    std::string get_insert_row(const ItemPtr& item, const RowPtr& row);
    std::string get_insert_rows(const ItemPtr& item, const SQLRowList& rows);
    std::string get_deletion_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& primary);
    std::string get_condition_row(const RowPtr& row, const SQLColumnList& primary);
    // The edited form when an edit set one, else the loaded form.
    bool last_is_hex(const RowPtr& row, int32_t index);
    static std::string blob_literal(const std::string& hex);
    std::string name_for_query(const ItemPtr& item);
    std::string edited_name_for_query(const ItemPtr& item);

    // ---- Structure statements ----------------------------------------------------

    SQLStatementList get_alter_item_query(const ItemPtr& item) override;
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    SQLStatementList get_update_routine_query(const ItemPtr& item) override;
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
    // Sends `query` and fills `result` (status, message, columns, rows).
    void run(const std::string& query, const ResultPtr& result);

    std::string api_base_;
    CloudflareD1Client::Options options_;
    std::shared_ptr<CloudflareD1Client> connection_;
    std::mutex mutex_;
    // Statements gathered by an open transaction; absent outside one.
    std::optional<std::vector<std::string>> pending_;
    // The SQLite driver's row statement builders, with this driver's hex
    // test, column names and row conditions.
    std::unique_ptr<SQLiteDriver> builders_;
};

} // namespace Ostrel::Drivers
