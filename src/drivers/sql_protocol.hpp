#pragma once

#include "drivers/sql_check.hpp"
#include "drivers/sql_driver_status.hpp"
#include "drivers/sql_other_options.hpp"
#include "drivers/sql_row.hpp"

#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
class ConnectionParams;
class SQLUser;
class BackupParamsModel;
class RestoreParamsModel;
} // namespace Ostrel::Models

namespace Ostrel {

class SQLResult;
class SQLColumn;
class SQLQueryParam;
class SQLItem;
class SQLDatabase;
class SQLSchema;
class SQLForeignKey;
class SQLMetaStatement;

// Statement texts in execution order, one statement per element.
using SQLStatementList = std::vector<std::string>;

// The outcome of BEGIN, COMMIT or ROLLBACK. A failure always carries a
// sentence saying why, so a caller can show it and stop its sequence.
struct [[nodiscard]] SQLTransactionResult {
    bool ok = false;
    std::string message; // empty on success

    static SQLTransactionResult success();
    // A failure with `message`; an empty message is replaced by a generic
    // sentence so that no failure is ever silent.
    static SQLTransactionResult failure(std::string message);
    // Success for a successful result of the statement; else a failure with
    // the result's message (none without a result).
    static SQLTransactionResult of(const std::shared_ptr<SQLResult>& result);

    explicit operator bool() const { return ok; }
};

// The interface through which everything above a driver talks to a
// database. Each database kind has one driver class deriving from it.
//
// The operations are declared in a fixed order (the order of the interface's
// table of operations). Twenty-one of them have a default body here that a
// driver may override; every driver implements the others.
//
// Ownership: results are new values owned by the caller; arguments are
// borrowed for the call, and an implementation that keeps one keeps its own
// shared_ptr. A null object argument of a default is reported with a
// warning and gives the empty value of the result type.
//
// Threading: operations that reach the server block; the facade calls them on
// worker threads. "query-executed" is emitted on the thread that ran the
// statement, so its handlers must not touch the user interface directly.
class SQLProtocol {
public:
    using DriverPtr = std::shared_ptr<Models::DriverModel>;
    using ItemPtr = std::shared_ptr<SQLItem>;
    using ResultPtr = std::shared_ptr<SQLResult>;
    using RowPtr = std::shared_ptr<SQLRow>;
    using UserPtr = std::shared_ptr<Models::SQLUser>;
    using ParamPtr = std::shared_ptr<SQLQueryParam>;
    using ResultList = std::vector<std::shared_ptr<SQLResult>>;
    using MetaStatementList = std::vector<std::shared_ptr<SQLMetaStatement>>;
    using QueryExecutedSignal = sigc::signal<void(const std::string&)>;

    SQLProtocol() = default;
    SQLProtocol(const SQLProtocol&) = delete;
    SQLProtocol& operator=(const SQLProtocol&) = delete;
    virtual ~SQLProtocol();

    // "query-executed": a driver emits it on itself after it has sent
    // statement text to the server, with the text sent.
    QueryExecutedSignal& signal_query_executed() { return signal_query_executed_; }

    // ---- The connection -------------------------------------------------

    // Closes the connection; get_status() then reports DISCONNECTED.
    virtual void close() = 0;
    // Opens the connection `params` describes and returns when the attempt
    // has ended; get_status() and get_message() tell the outcome.
    virtual void init_connection(const Models::ConnectionParams& params) = 0;

    // ---- Capability flags -----------------------------------------------

    virtual bool has_schema() = 0;
    virtual bool has_table_column() = 0;
    virtual bool can_create_function_or_procedure() = 0;
    virtual bool can_create_index() = 0;
    virtual bool has_index() = 0;
    virtual bool can_edit_foreign_keys() = 0;
    virtual bool can_create_view() = 0;
    virtual bool can_create_materialized_view() = 0;
    virtual bool has_process_list() = 0;
    virtual bool has_process_list_in_schema() = 0;
    // Default: the answer of has_process_list() of this same driver.
    virtual bool can_kill_query();

    // ---- The process list and users -------------------------------------

    // An empty `databases` means all databases.
    virtual ResultPtr get_process_list(const DriverPtr& driver,
                                       const std::vector<std::string>& databases) = 0;
    virtual void kill_processes(const DriverPtr& driver, const SQLRowList& rows) = 0;
    virtual bool has_user_management() = 0;
    virtual ResultPtr get_users(const DriverPtr& driver) = 0;
    virtual ResultPtr get_user_detail(const DriverPtr& driver, const UserPtr& user) = 0;
    virtual ResultPtr get_user_privileges(const DriverPtr& driver, const UserPtr& user,
                                          const std::string& node_key) = 0;
    virtual ResultPtr get_privilege_tree(const DriverPtr& driver) = 0;
    virtual SQLStatementList get_update_user_queries(const UserPtr& user) = 0;

    // ---- Query support --------------------------------------------------

    virtual bool support_limit_query_rows_returned() = 0;
    virtual bool support_reordering_columns() = 0;
    // The filter bar's comparison operators, in display order.
    virtual std::vector<std::string> get_operators() = 0;

    // ---- State and execution --------------------------------------------

    virtual SQLDriverStatus get_status() = 0;
    virtual std::string get_server_info() = 0;
    virtual std::string get_message() = 0;
    // Blocks until the statement has finished; never null when a driver
    // answers. Emits "query-executed".
    virtual ResultPtr execute_query(const DriverPtr& driver, const std::string& query) = 0;
    // Fills `result` as the data arrives through its own notifications.
    virtual void execute_query_async(const DriverPtr& driver, const std::string& query,
                                     const ResultPtr& result) = 0;
    // One result per statement in one exchange with the server; absent when
    // the driver cannot batch. Default: absent.
    virtual std::optional<ResultList> execute_multiple(const DriverPtr& driver,
                                                       const std::vector<std::string>& queries);

    // ---- Browsing -------------------------------------------------------

    virtual ItemPtr get_item(const DriverPtr& driver) = 0;
    virtual std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr& driver) = 0;
    virtual ResultPtr create_database(const DriverPtr& driver, const std::string& name) = 0;
    virtual ResultPtr drop_database(const DriverPtr& driver, const std::string& name) = 0;
    virtual std::vector<std::shared_ptr<SQLSchema>> get_schemas(const DriverPtr& driver) = 0;
    // Default: the empty text (no preferred schema).
    virtual std::string default_schema();
    // Default: false for every name.
    virtual bool is_system_schema(const std::string& name);
    virtual void change_schema(const DriverPtr& driver) = 0;
    virtual void load_children(const DriverPtr& driver, const ItemPtr& item) = 0;
    virtual std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr& driver,
                                                            const std::string& schema) = 0;
    virtual void load_meta(const DriverPtr& driver, const ItemPtr& item) = 0;
    // The metadata of load_meta() as independent statements; absent when the
    // driver cannot batch it. Default: absent.
    virtual std::optional<MetaStatementList> item_meta_statements(const DriverPtr& driver,
                                                                  const ItemPtr& item);
    virtual void load_table_foreign_key(const ItemPtr& item) = 0;
    virtual std::string load_table_foreign_key_query(const ItemPtr& item) = 0;
    virtual ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item,
                                 const ParamPtr& param) = 0;
    virtual std::string fetch_rows_query(const DriverPtr& driver, const ItemPtr& item,
                                         const ParamPtr& param) = 0;
    virtual std::string fetch_all_rows_query(const ItemPtr& item) = 0;
    virtual ResultPtr count_rows(const DriverPtr& driver, const ItemPtr& item,
                                 const ParamPtr& param) = 0;

    // ---- Structure ------------------------------------------------------

    virtual ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) = 0;
    // The single statement whose result, through format_structure(), is the
    // item's structure; empty when there is none. Default: empty.
    virtual std::string item_structure_query(const ItemPtr& item);
    // Default: `result` itself, unchanged.
    virtual ResultPtr format_structure(const DriverPtr& driver, const ItemPtr& item,
                                       const ResultPtr& result);
    virtual ResultPtr fetch_index(const DriverPtr& driver, const ItemPtr& item) = 0;

    // ---- Flags and triggers ---------------------------------------------

    virtual bool is_read_only();    // default false
    virtual bool has_sequences();   // default false
    virtual bool has_user_define(); // default false
    virtual bool has_trigger();     // default false
    // Default: the empty text.
    virtual std::string table_triggers_query(const ItemPtr& item);
    // Default: no statement.
    virtual SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item,
                                                              const RowPtr& row);
    // Default: no statement.
    virtual SQLStatementList alter_table_update_trigger_query(const ItemPtr& item,
                                                              const RowPtr& row);

    // ---- CHECK constraints ----------------------------------------------

    // Default: SQL_CHECK_SUPPORT_UNSUPPORTED.
    virtual SQLCheckSupport check_support();
    // Default: no check.
    virtual std::vector<std::shared_ptr<SQLCheck>> table_checks(const DriverPtr& driver,
                                                                const ItemPtr& item);
    // The empty text means no statement. Default: the empty text.
    virtual std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row);
    // The empty text means no statement. Default: the empty text.
    virtual std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row);

    // ---- Filter conditions ----------------------------------------------

    // One WHERE condition; `col` may be null, `val` absent (SQL NULL).
    virtual std::string get_condition(const std::shared_ptr<SQLColumn>& col,
                                      const std::string& column, const std::string& op,
                                      const std::optional<std::string>& val) = 0;

    // ---- Transactions and the session -----------------------------------

    // Each reports whether the server accepted the statement, with the
    // server's message when it did not.
    virtual SQLTransactionResult begin_transaction(const DriverPtr& driver) = 0;
    virtual SQLTransactionResult abort_transaction(const DriverPtr& driver) = 0;
    virtual SQLTransactionResult commit_transaction(const DriverPtr& driver) = 0;
    // Reserve the connection for the calling thread; calls may nest and must
    // be paired on the same thread. Defaults: nothing.
    virtual void lock_session();
    virtual void unlock_session();
    // The statement that switches foreign-key checks on or off; absent when
    // the database has no such switch. Default: absent.
    virtual std::optional<std::string> get_foreign_key_checks_query(bool enabled);

    // ---- Statements for changes -----------------------------------------

    virtual SQLStatementList get_drop_item_query(const ItemPtr& item) = 0;
    virtual SQLStatementList get_truncate_item_query(const ItemPtr& item) = 0;
    virtual SQLStatementList get_clone_item_query(const ItemPtr& item) = 0;
    virtual SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) = 0;
    virtual SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                                   bool include_schema) = 0;
    virtual SQLStatementList get_update_routine_query(const ItemPtr& item) = 0;
    virtual SQLStatementList get_alter_item_query(const ItemPtr& item) = 0;
    virtual std::string get_insert_foreign_key_query(
        const std::shared_ptr<SQLForeignKey>& foreign_key) = 0;
    virtual std::string get_delete_foreign_key_query(
        const std::shared_ptr<SQLForeignKey>& foreign_key) = 0;
    virtual SQLStatementList fetch_definition(const ItemPtr& item) = 0;
    virtual SQLStatementList get_update_view_query(const ItemPtr& item) = 0;
    virtual SQLStatementList get_new_materialized_view_query(const ItemPtr& item) = 0;
    virtual SQLStatementList get_new_view_query(const ItemPtr& item) = 0;
    virtual SQLStatementList get_new_item_query(const ItemPtr& item) = 0;

    // ---- New items (marked to be created) -------------------------------

    virtual ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema,
                                 const std::string& name) = 0;
    virtual ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema,
                                 const std::string& name) = 0;
    virtual ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                              const std::string& name) = 0;
    virtual ItemPtr get_new_function_or_procedure(const DriverPtr& driver,
                                                  const std::string& schema,
                                                  const std::string& name) = 0;

    // ---- Types and options ----------------------------------------------

    virtual std::vector<std::string> data_types() = 0;
    // "number" for every numeric type, the driver's normalised name otherwise.
    virtual std::string get_type_string(const std::string& type_name) = 0;
    virtual std::string default_data_type() = 0;
    virtual std::vector<SQLOtherOptions> get_other_options() = 0;

    // ---- Backup and restore ---------------------------------------------

    virtual bool can_dump_and_restore() = 0;
    virtual std::string get_base_backup_command() = 0;
    virtual std::string get_base_restore_command() = 0;
    // The program and its arguments, run without a shell. The password never
    // appears among them: it reaches the tool through an option file
    // readable only by the user or the tool's own environment variable.
    virtual std::vector<std::string> dump_command(const Models::BackupParamsModel& backup_params) = 0;
    virtual std::vector<std::string> restore_command(
        const Models::RestoreParamsModel& restore_params) = 0;
    // True when the dump command writes the dump to its standard output, which
    // the tool runner then compresses with gzip into the dump file.
    virtual bool dump_to_standard_output(const Models::BackupParamsModel&) { return false; }
    // True when the restore command reads the dump from its standard input,
    // which the tool runner feeds from the gzip file, decompressed.
    virtual bool restore_from_standard_input(const Models::RestoreParamsModel&) { return false; }
    virtual std::string get_default_backup_options() = 0;
    virtual std::string get_default_restore_options() = 0;
    virtual std::vector<std::string> get_backup_options() = 0;
    virtual std::vector<std::string> get_restore_options() = 0;

private:
    QueryExecutedSignal signal_query_executed_;
};

} // namespace Ostrel
