#pragma once

#include "drivers/sql_protocol.hpp"

#include <giomm/cancellable.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Ostrel::Drivers {

// The driver of SQLite database files.
//
// The statement operations build text only: each list holds complete
// statements ending with ";", in the order in which they must run. Tables
// are named by their bare name and columns by their origin column name.
// The one statement builder that reads the database is constant_sql(): the
// constant DEFAULT is spelt out as the column's declared default.
//
// One recursive mutex guards the database handle and every statement; it is
// also the session lock, so a thread that holds the session can keep running
// statements while every other thread waits.
class SQLiteDriver : public SQLProtocol {
public:
    SQLiteDriver() = default;
    ~SQLiteDriver() override;

    // ---- The connection ----------------------------------------------------

    // The database file to open: the regular file `name` in the folder of
    // `path` when there is one (a name holding "/" is never followed), else
    // `path` itself.
    static std::string database_path(const std::string& path,
                                     const std::optional<std::string>& name);

    // When set, init_connection() creates the file when it is missing (the
    // user asked for a new database). Otherwise a missing file is an error,
    // so that a mistyped path never yields a new empty database.
    bool create_if_missing = false;

    void close() override;
    // Opens the file read-write. A file that cannot be opened leaves the
    // driver DISCONNECTED with get_message() saying why.
    void init_connection(const Models::ConnectionParams& params) override;
    bool has_schema() override;
    bool has_table_column() override;
    std::vector<std::string> get_operators() override;
    SQLDriverStatus get_status() override;
    std::string get_server_info() override;
    // Why the last open failed; "" after a successful one.
    std::string get_message() override;

    // ---- Execution ---------------------------------------------------------

    // Runs the first statement of `query`.
    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override;
    // Runs the first statement of `query`, announcing each row through the
    // result's "on-receive-row"; rows are kept only with `cache_row`.
    void execute_query_async(const DriverPtr& driver, const std::string& query,
                             const ResultPtr& result) override;
    // execute_query() that stops with "interrupted" once `cancellable` is
    // cancelled; the connection stays usable.
    ResultPtr execute_cancellable(const DriverPtr& driver, const std::string& query,
                                  const Glib::RefPtr<Gio::Cancellable>& cancellable);
    // Rows changed by the most recent completed INSERT, UPDATE or DELETE;
    // -1 without a connection.
    long get_changes();

    SQLTransactionResult begin_transaction(const DriverPtr& driver) override;
    SQLTransactionResult abort_transaction(const DriverPtr& driver) override;
    SQLTransactionResult commit_transaction(const DriverPtr& driver) override;
    void lock_session() override;
    void unlock_session() override;

    // ---- Browsing ----------------------------------------------------------

    ItemPtr get_item(const DriverPtr& driver) override;
    std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr& driver) override;
    // A file holds one database: creating another is refused.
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
    std::vector<std::shared_ptr<SQLCheck>> table_checks(const DriverPtr& driver,
                                                       const ItemPtr& item) override;
    SQLStatementList fetch_definition(const ItemPtr& item) override;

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

    // The pieces of the row statements. The virtual ones are where a driver
    // speaking the same dialect builds its rows differently.
    std::string get_update_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& primary);
    std::string get_deletion_row(const ItemPtr& item, const RowPtr& row,
                                 const SQLColumnList& primary);
    virtual std::string get_condition_row(const RowPtr& row, const SQLColumnList& primary);
    // The SQL literal of the cell's current value: hex_literal() for hex,
    // else quoted.
    std::string value_sql(const RowPtr& row, int32_t index);
    // Whether the cell has a current value written as hex.
    virtual bool is_hex_value(const RowPtr& row, int32_t index);
    // Any constant but DEFAULT unchanged; DEFAULT as the column's declared
    // default read from the database (NULL when it has none or the lookup
    // fails).
    virtual std::string constant_sql(const ItemPtr& item, const std::shared_ptr<SQLColumn>& column,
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

protected:
    // The blob literal of a hex cell: X'..'.
    virtual std::string hex_literal(const std::string& hex);
    // The name a row statement gives a column: its origin column name.
    virtual const std::string& statement_column_name(const std::shared_ptr<SQLColumn>& column);
    // Whether row statements write the column: read-only ones are left out.
    virtual bool is_written(const std::shared_ptr<SQLColumn>& column);
    // Whether a copied row without a written column still gives
    // "INSERT .. DEFAULT VALUES" (a new row always does); here it gives "".
    virtual bool inserts_defaults_for_copied_row() { return false; }

private:
    // Steps through a prepared statement's rows; gives the last step's code.
    using RowReader = std::function<int(sqlite3_stmt*, const std::shared_ptr<SQLColumnList>&)>;

    ResultPtr execute(const DriverPtr& driver, const std::string& query, bool populate,
                      const Glib::RefPtr<Gio::Cancellable>& cancellable);
    void execute_streamed(const DriverPtr& driver, const std::string& query,
                          const ResultPtr& result, bool populate);
    // Runs `query` into `result` under the lock: prepares it (announcing it
    // when `announce` is set), lets `read` take its rows, and sets the
    // columns, status, message, duration and changed rows. The statement is
    // returned for the caller to finalise once the result is populated; null
    // without one (the result then says why).
    sqlite3_stmt* run_statement(const std::string& query, const ResultPtr& result, bool announce,
                                const Glib::RefPtr<Gio::Cancellable>& cancellable, const RowReader& read);
    SQLTransactionResult run_transaction_statement(const DriverPtr& driver, const char* sql);

    std::recursive_mutex mutex_;
    sqlite3* connection_ = nullptr;
    std::string version_;
    std::string message_;
};

} // namespace Ostrel::Drivers
