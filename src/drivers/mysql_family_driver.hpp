#pragma once

#include "drivers/mysql_statements.hpp"
#include "drivers/sql_protocol.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct st_mysql MYSQL;
typedef struct st_mysql_res MYSQL_RES;

namespace Ostrel {
class SQLDatabase;
class SQLSchema;
} // namespace Ostrel

namespace Ostrel::Drivers {

class MySQLResultReader;

// What the MySQL and the MariaDB driver share: both reach their servers
// through the MySQL client library (MariaDB Connector/C) and behave alike
// except where their own classes say otherwise. Neither driver class
// derives from the other, so telling them apart stays a dynamic_cast to
// exactly one of them.
//
// Connection: TLS modes (see MySQLTlsOptions), client certificate files,
// Unix sockets (a host beginning with "/" and ending in ".sock"), the
// clear-text authentication plugin and LOAD DATA LOCAL INFILE when the
// connection allows them, several statements per text, "utf8mb4", 28800-
// second timeouts, and rows counted as matched (an UPDATE that writes a
// value a row already holds still counts that row).
//
// One recursive lock guards the connection handle: every exchange with the
// server holds it, and lock_session() holds it across a series of
// statements (a commit), so no other thread's statement runs in between.
// The server description (version, TLS protocol, last failure) has a lock
// of its own, so asking for it never waits for a running statement.
//
// Result sets are streamed from the server row by row into the result, so
// the library never holds a whole set beside the rows built from it.
class MySQLFamilyDriver : public SQLProtocol {
public:
    ~MySQLFamilyDriver() override;

    // ---- The connection ----------------------------------------------------

    void close() override;
    void init_connection(const Models::ConnectionParams& params) override;
    SQLDriverStatus get_status() override;
    // The server's kind and version, and "  :  " and the TLS protocol when
    // the connection is encrypted.
    std::string get_server_info() override;
    std::string get_message() override;
    void lock_session() override;
    void unlock_session() override;

    // ---- Fixed answers -----------------------------------------------------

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
    std::optional<std::string> get_foreign_key_checks_query(bool enabled) override;
    std::vector<SQLOtherOptions> get_other_options() override;

    // ---- Execution ---------------------------------------------------------

    // Every statement of `query`, one result: the columns of the first
    // result set with columns, the rows of all of them; the loaded table the
    // rows come from becomes the result's item.
    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override;
    // The same into `result`, each row announced through its
    // "on-receive-row" as it arrives and kept only with `cache_row`.
    void execute_query_async(const DriverPtr& driver, const std::string& query,
                             const ResultPtr& result) override;
    // The statements as one text, one result per statement up to the first
    // that fails (which gets an error result); absent without a connection.
    std::optional<ResultList> execute_multiple(const DriverPtr& driver,
                                               const std::vector<std::string>& queries) override;
    SQLTransactionResult begin_transaction(const DriverPtr& driver) override;
    SQLTransactionResult abort_transaction(const DriverPtr& driver) override;
    SQLTransactionResult commit_transaction(const DriverPtr& driver) override;

    // ---- Browsing ----------------------------------------------------------

    ItemPtr get_item(const DriverPtr& driver) override;
    std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr& driver) override;
    ResultPtr create_database(const DriverPtr& driver, const std::string& name) override;
    ResultPtr drop_database(const DriverPtr& driver, const std::string& name) override;
    std::vector<std::shared_ptr<SQLSchema>> get_schemas(const DriverPtr& driver) override;
    void change_schema(const DriverPtr& driver) override;
    void load_children(const DriverPtr& driver, const ItemPtr& item) override;
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr& driver, const std::string& schema) override;
    void load_meta(const DriverPtr& driver, const ItemPtr& item) override;
    std::optional<MetaStatementList> item_meta_statements(const DriverPtr& driver, const ItemPtr& item) override;
    void load_table_foreign_key(const ItemPtr& item) override;
    std::string load_table_foreign_key_query(const ItemPtr& item) override;

    // ---- Rows and counts ---------------------------------------------------

    ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::string fetch_rows_query(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::string fetch_all_rows_query(const ItemPtr& item) override;
    // The server's estimate for big tables when the settings allow it, else
    // COUNT(*).
    ResultPtr count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;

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
    SQLStatementList get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows, bool include_schema);

    // ---- Structure, indexes, checks and triggers ---------------------------

    ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) override;
    std::string item_structure_query(const ItemPtr& item) override;
    ResultPtr format_structure(const DriverPtr& driver, const ItemPtr& item, const ResultPtr& result) override;
    ResultPtr fetch_index(const DriverPtr& driver, const ItemPtr& item) override;
    bool has_trigger() override;
    std::string table_triggers_query(const ItemPtr& item) override;
    SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row) override;
    SQLStatementList alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row) override;
    // By the server's version: checks from MySQL 8.0.16 and MariaDB 10.2.1.
    SQLCheckSupport check_support() override;
    std::vector<std::shared_ptr<SQLCheck>> table_checks(const DriverPtr& driver, const ItemPtr& item) override;
    std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row) override;
    std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row) override;

    // ---- Foreign keys ------------------------------------------------------

    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key) override;

    // ---- Drop, truncate, clone and alteration ------------------------------

    SQLStatementList get_drop_item_query(const ItemPtr& item) override;
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override;
    SQLStatementList get_clone_item_query(const ItemPtr& item) override;
    SQLStatementList get_alter_item_query(const ItemPtr& item) override;

    // ---- Definitions, new objects, views and routines ----------------------

    SQLStatementList fetch_definition(const ItemPtr& item) override;
    SQLStatementList get_new_item_query(const ItemPtr& item) override;
    ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema, const std::string& name) override;
    ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema, const std::string& name) override;
    SQLStatementList get_new_view_query(const ItemPtr& item) override;
    SQLStatementList get_update_view_query(const ItemPtr& item) override;
    ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                      const std::string& name) override;
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item) override;
    ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name) override;
    SQLStatementList get_update_routine_query(const ItemPtr& item) override;

    // ---- Types ---------------------------------------------------------------

    std::vector<std::string> data_types() override;
    std::string get_type_string(const std::string& type_name) override;
    std::string default_data_type() override;

    // ---- Process list ------------------------------------------------------

    // The server's connections that run a statement, in the given databases
    // (all when none are given).
    ResultPtr get_process_list(const DriverPtr& driver, const std::vector<std::string>& databases) override;
    // KILL QUERY for the "id" of each row, one after another.
    void kill_processes(const DriverPtr& driver, const SQLRowList& rows) override;

    // ---- Users -------------------------------------------------------------

    ResultPtr get_users(const DriverPtr& driver) override;
    ResultPtr get_user_detail(const DriverPtr& driver, const UserPtr& user) override;
    ResultPtr get_user_privileges(const DriverPtr& driver, const UserPtr& user, const std::string& node_key) override;
    ResultPtr get_privilege_tree(const DriverPtr& driver) override;
    SQLStatementList get_update_user_queries(const UserPtr& user) override;

    // ---- The server --------------------------------------------------------

    // "MySQL " or "MariaDB " and the version number the server reported;
    // empty before the first successful connection.
    std::string version() const;
    // The major version number of version(); 0 when it cannot be read.
    int get_mysql_major_version() const;
    // Account statements use the forms of MariaDB and MySQL 5 servers.
    bool uses_legacy_password_syntax() const;

    // The texts of a version answer ("select version();") as the drivers
    // keep them: "MariaDB 10.11.6", "MySQL 8.0.36".
    static std::string version_from_server(const std::string& text);
    // The major version of a version text.
    static int major_version_of(const std::string& version);

protected:
    explicit MySQLFamilyDriver(MySQLStatements::Flavor flavor);

    // The statement runner every reading operation uses: one result for the
    // whole text. `populate` binds the rows to the table they come from.
    ResultPtr run_query(const DriverPtr& driver, const std::string& query, bool populate = false);
    MySQLStatements::Dialect dialect() const;
    // Sets the server's version text (what a connection reports).
    void set_version(std::string version);
    // Whether a host names a Unix socket: a path beginning with "/" and
    // ending in ".sock".
    static bool is_socket_path(const std::string& host);

    // The pieces of the reading operations.
    std::string table_indexes_query(const ItemPtr& item);
    static std::string primary_query(const ItemPtr& item);
    // Gives the item the key of `result`; a pending edit of the key stays
    // pending unless the loaded key equals it.
    static void apply_primary(const ItemPtr& item, const ResultPtr& result);
    void apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result);
    std::vector<std::shared_ptr<SQLCheck>> checks_from_results(const ResultPtr& checks, const ResultPtr& columns);
    std::string definition_query(const ItemPtr& item);
    SQLStatementList definition_from_result(const ItemPtr& item, const ResultPtr& result);
    std::vector<ItemPtr> get_function_item(const DriverPtr& driver, const ItemPtr& root);

    const MySQLStatements::Flavor flavor_;

private:
    // One exchange: send `query`, read every result set into `result`.
    // `streamed`: announce each row and keep it only with cache_row.
    void exchange(const DriverPtr& driver, const std::string& query, const ResultPtr& result, bool populate,
                  bool streamed);
    // Binds `result` to the loaded table `source` of the facade.
    static void bind_source(const DriverPtr& driver, const ResultPtr& result,
                            const std::pair<std::string, std::string>& source);
    SQLTransactionResult transaction_statement(const DriverPtr& driver, const char* statement);
    ResultPtr multiple_error_result(const DriverPtr& driver, const std::vector<std::string>& queries,
                                    size_t index);
    void load_version();
    void set_init_error(const std::string& text);

    std::recursive_mutex mutex_;
    MYSQL* connection_ = nullptr;
    // Guards the three texts below.
    mutable std::mutex info_lock_;
    std::string version_;
    std::string tls_;
    std::string init_error_;
};

} // namespace Ostrel::Drivers
