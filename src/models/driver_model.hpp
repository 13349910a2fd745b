#pragma once

#include "drivers/sql_driver_status.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"

#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Ostrel {
class SQLDatabase;
class SQLSchema;
class SQLResult;
class SQLQueryParam;
} // namespace Ostrel

namespace Ostrel::Services {
class ConnectionService;
class PasswordService;
class SSHService;
} // namespace Ostrel::Services

namespace Ostrel::Models {

class ConnectionModel;
class ConnectionParams;
class SQLUser;
class WorkspaceHost;

// The facade of one open connection: owns the driver object for the saved
// connection's database kind and keeps what the rest of the program knows of
// the live connection (status, message, databases, schemas, the object tree
// and the selected schema). Results and items of the connection keep a
// reference to it, and most driver operations receive it as their `driver`.
//
// Threads: every member is used on the main thread, except set_db_name and
// get_db_name (any thread). Each operation that talks to the server runs the
// driver call on a new worker thread of its own and hands its result to the
// completion callback on the main loop (an idle callback at the default idle
// priority), exactly once and never inside the starting call. Failures travel
// inside the SQLResult or as empty lists; without a driver the operations
// complete with a result of status DISCONNECTED, "Connection is closed".
class DriverModel : public std::enable_shared_from_this<DriverModel> {
public:
    using ResultPtr = std::shared_ptr<SQLResult>;
    using ItemPtr = std::shared_ptr<SQLItem>;
    using ResultCallback = std::function<void(const ResultPtr&)>;
    using DoneCallback = std::function<void()>;
    using BoolCallback = std::function<void(bool)>;
    using ItemsCallback = std::function<void(const SQLItemList&)>;
    using TextsCallback = std::function<void(const std::vector<std::string>&)>;
    // Structure results by item (the item object itself is the key).
    using StructureMap = std::map<ItemPtr, ResultPtr>;
    using StructureMapCallback = std::function<void(const std::optional<StructureMap>&)>;
    using MetaLoadedSignal = sigc::signal<void(const ItemPtr&)>;
    using ConnectionReadySignal = sigc::signal<void(SQLDriverStatus)>;

    static constexpr const char* connection_closed_message = "Connection is closed";
    static constexpr const char* unknown_driver_message = "Coming soon!";

    // A facade for the saved connection `conn`, DISCONNECTED, with empty
    // lists and no driver object yet (create() chooses the driver).
    explicit DriverModel(std::shared_ptr<ConnectionModel> conn);
    virtual ~DriverModel();
    DriverModel(const DriverModel&) = delete;
    DriverModel& operator=(const DriverModel&) = delete;

    // A facade for `conn` with the driver of its database kind (see
    // create_driver) and the relay of the driver's executed statements to
    // the workspace console. A kind outside the list gets no driver and the
    // message "Coming soon!". Without a connection the facade has no driver.
    static std::shared_ptr<DriverModel> create(std::shared_ptr<ConnectionModel> conn);

    // The driver object for a saved driver name, compared exactly with the
    // 23 names "MySQL", "MariaDB", "PostgreSQL", "Greenplum", "Vertica",
    // "DynamoDB", "BigQuery", "Redshift", "Cockroach", "SQLite",
    // "Cassandra", "MicrosoftSQLServer", "MongoDB", "LibSQL", "CloudflareD1",
    // "DuckDB", "ClickHouse", "Redis", "ElasticSearch", "Athena", "InfluxDB",
    // "Oracle" and "Snowflake"; null for any other text. A kind whose driver
    // cannot reach a server in this build gets a stand-in that fails to open
    // with "The <kind> driver is not available yet.".
    static std::shared_ptr<SQLProtocol> create_driver(const std::string& db_driver);

    // Makes create() ask `factory` first for the driver of a kind; a null
    // answer falls back to the built-in choice. An empty function restores
    // the built-in choice. Used where drivers are supplied from outside
    // (tests, embedding programs).
    using DriverFactory = std::function<std::shared_ptr<SQLProtocol>(const std::string& db_driver)>;
    static void set_driver_factory(DriverFactory factory);

    // Makes connect_with() take each new SSH tunnel object from `factory`
    // (which may set the known-hosts and configuration files or the
    // prompters); an empty function restores SSHService::create().
    using TunnelFactory = std::function<std::shared_ptr<Services::SSHService>()>;
    static void set_tunnel_factory(TunnelFactory factory);

    // The keyring that open() reads the connection's secrets from; without
    // one every secret reads as the empty text.
    static void set_password_service(std::shared_ptr<Services::PasswordService> service);

    // Replaces the driver object, moving the console relay from the old
    // driver to the new one. Null leaves the facade without a driver.
    void set_connection(std::shared_ptr<SQLProtocol> driver);

    // ---- Fields -------------------------------------------------------------

    // The workspace showing the connection; not owned, null without one.
    WorkspaceHost* workspace = nullptr;
    // The service that created the facade; not owned, null when made elsewhere.
    Services::ConnectionService* connection_service = nullptr;
    std::shared_ptr<ConnectionModel> conn;
    SQLDriverStatus status = SQL_DRIVER_STATUS_DISCONNECTED;
    // Last connection message shown to the user.
    std::string message;
    // The driver object; null when no driver serves the kind.
    std::shared_ptr<SQLProtocol> connection;
    std::vector<std::shared_ptr<SQLDatabase>> databases;
    std::vector<std::shared_ptr<SQLSchema>> schemas;
    // Root of the object tree; its children are the sections.
    std::shared_ptr<SQLItem> root;
    // The schema the user works in; may be null.
    std::shared_ptr<SQLSchema> selected_schema;

    // ---- Signals (emitted on the main thread) ---------------------------------

    // "meta-loaded": a metadata load of the item has been handled (merged or not).
    MetaLoadedSignal& signal_meta_loaded() { return signal_meta_loaded_; }
    // "on-connection-ready": an open attempt or a reload of the tree ended.
    ConnectionReadySignal& signal_on_connection_ready() { return signal_on_connection_ready_; }
    // Change notification of "is-reloading".
    sigc::signal<void()>& signal_is_reloading_changed() { return signal_is_reloading_changed_; }

    // ---- Names, titles and quoting --------------------------------------------

    std::string get_db_name() const;
    // Stores `name` when it differs from the current one and then schedules
    // the workspace's title update on the main loop. Any thread.
    void set_db_name(const std::string& name);
    // The file name shown for file-based kinds (SQLite, DuckDB), else the
    // base name of the saved connection's file.
    std::string get_file_name() const;
    // The window title: "" without a driver, "Collecting database
    // information..." before the server answered, else tag, server
    // information, SSH mark, connection name and database or file.
    std::string get_connection_title() const;
    // "- Driver: …\n- Name: …\n- Database: …" for the tab tooltip.
    std::string get_connection_summary() const;
    // `name` quoted the way the database kind needs it, or unchanged.
    std::string quote_item_if_needed(const std::string& name) const;

    // ---- Lifecycle ----------------------------------------------------------

    // Drops the driver (closing it on a thread of its own unless an open is
    // in progress, which closes it itself) and detaches from the workspace.
    void shutdown();
    // Completes with true while the driver reports a live connection; true
    // at once while connecting, false at once without a driver.
    void is_alive(BoolCallback done);
    void begin_database_task();
    // Schedules the workspace's end_database_task on the main loop.
    void end_database_task();
    bool get_is_reloading() const { return is_reloading_; }

    // ---- Opening and connecting ------------------------------------------------

    static constexpr std::chrono::milliseconds password_command_limit{std::chrono::seconds(30)};
    static constexpr std::chrono::milliseconds startup_script_limit{std::chrono::seconds(60)};

    // What a start-up script left behind.
    struct ScriptOutcome {
        // The script failed (non-zero exit, killed, timed out, not started):
        // the open fails with `text`.
        bool failed = false;
        // Its standard error (trimmed) or why it failed; none when silent.
        std::optional<std::string> text;
    };

    // What a password command produced: the password, or the message that
    // fails the open.
    struct PasswordCommandOutcome {
        std::optional<std::string> password;
        std::string error;
    };

    // Gathers the parameters and secrets of the saved connection and starts
    // connecting (start-up script, tunnel, driver, start-up statements). The
    // outcome is reported exactly once: to the workspace, to the connection
    // form's Test run, or only through "on-connection-ready". `name`: the
    // database to open instead of the saved one.
    void open(bool test, const std::optional<std::string>& name);
    // Shows a failure that happened before the driver was asked to connect.
    void report_open_failure(bool test);
    // Runs `script` with /bin/bash -c (blocking; worker threads).
    static ScriptOutcome run_bash_script(const std::string& script,
                                         std::chrono::milliseconds limit = startup_script_limit);
    // Runs the password command with /bin/sh -c (blocking) and reads the
    // password from its standard output.
    static PasswordCommandOutcome run_password_command(
        const std::string& command, std::chrono::milliseconds limit = password_command_limit);
    // Opens the tunnel when the connection uses one, then connects.
    void connect_with(const std::shared_ptr<ConnectionParams>& params, bool test,
                      const std::string& ssh_pass, const std::string& key_pass);
    // Connects the driver on a worker thread and reports on the main loop.
    void init_connection(const std::shared_ptr<ConnectionParams>& params, bool test);
    // Runs the connection's start-up statements on `driver` (blocking); the
    // error messages one a line, or none.
    std::optional<std::string> run_bootstrap_commands(const std::shared_ptr<SQLProtocol>& driver);
    // Applies a connection result of `driver` started under `serial`, or
    // drops it when stale (a stale driver is closed on a worker thread).
    void report_connection_result(const std::shared_ptr<SQLProtocol>& driver, uint64_t serial,
                                  const std::string& message, SQLDriverStatus status, bool test);
    // Holds a report for at most 500 ms (a tunnel failure may supersede it).
    void hold_db_report(std::function<void()> report);
    void flush_held_db_report();
    void report_traffic(int64_t bytes_in, int64_t bytes_out);
    // The facade serves a secondary connection (its service is auxiliary).
    bool is_auxiliary_connection() const;
    uint64_t get_open_serial() const { return open_serial_; }
    // The current SSH tunnel, if any.
    std::shared_ptr<Services::SSHService> get_ssh() const { return ssh_; }

    // ---- Staged edits ---------------------------------------------------------

    static constexpr const char* unable_to_commit_message = "Unable to commit changes.";

    // Any staged edit exists in the tree or the foreign-key table cache.
    bool has_pending_changes() const;
    // Runs the statements of all staged edits in one transaction; every
    // single-row statement must change exactly one row (where the driver
    // counts rows). Success marks the items committed, writes the
    // statements to the history and reloads the tree; any failure rolls
    // back, leaves every staged edit in place and tells the user why.
    // With `confirmed`, the statements the user agreed to: when the staged
    // edits no longer give exactly those, nothing runs and the user is told
    // to save again.
    void commit(const std::optional<std::vector<std::string>>& confirmed = std::nullopt);
    static constexpr const char* changed_since_confirmed_message =
        "The staged changes changed after you confirmed them. Nothing was saved; save again to review them.";
    // PostgreSQL: shows what stops a save and answers true when something does.
    bool show_save_problems();
    void show_row_count_exceeded(const std::string& reason, const std::string& statement);
    // None for an OK result, else its message or "Unable to commit changes.";
    // a lost connection also marks the facade DISCONNECTED.
    std::optional<std::string> save_failure(const ResultPtr& result);
    void discard_pending();
    void discard();
    // The driver of the kind tells how many rows a statement changed, so a
    // single-row edit that changed none is refused.
    static bool reports_affected_rows(const std::string& db_driver);

    // ---- Queries ------------------------------------------------------------

    // Runs `query`; the result (head of a chain) arrives after the metadata of
    // the items attached to the chain has been loaded.
    void execute_query(const std::string& query, ResultCallback done);
    // Runs `query` into `result`, which the caller created and subscribed to:
    // rows arrive through its "on-receive-row" on the worker thread, then
    // "on-query-complete" is emitted once on the main loop, then `done` runs.
    void execute_query_stream(const ResultPtr& result, const std::string& query, DoneCallback done);
    // Error position 1 for an error without a position on MySQL, MariaDB,
    // SQL Server, LibSQL and Cloudflare D1 connections.
    void set_default_error_pos(const ResultPtr& result) const;
    // Marks `result` as coming from a closed connection (any thread).
    static void mark_disconnected_result(const ResultPtr& result, const std::string& query);
    // A new result of this facade marked as disconnected (any thread).
    ResultPtr disconnected_result(const std::string& query);

    // ---- Catalog --------------------------------------------------------------

    void load_schemas(DoneCallback done);
    void load_databases(DoneCallback done);
    // The driver's tables of `schema`, each replaced by its canonical object.
    void load_table_items_for_schema(const std::string& schema, ItemsCallback done);
    void load_table_names_for_schema(const std::string& schema, TextsCallback done);
    void create_database(const std::string& name, ResultCallback done);
    void drop_database(const std::string& name, ResultCallback done);
    // Reloads the children of `item` (a section) when the connection, the
    // tree and the selected schema are unchanged by then.
    void reload_children(const ItemPtr& item, DoneCallback done);

    SQLItemList get_tables() const;
    SQLItemList get_functions() const;
    SQLItemList get_user_types() const;
    SQLItemList get_sequences() const;
    SQLItemList get_tables_with_name(const std::string& name) const;
    SQLItemList get_tables_for_schema(const std::string& schema) const;
    // Every item that can carry staged edits, in commit order: the tables,
    // then the functions and procedures, the sequences and the user-defined
    // types of the tree, and last each cached foreign-key table that has
    // staged foreign-key changes and is not already listed (by identity).
    SQLItemList get_items() const;
    static bool contains_item_reference(const SQLItemList& items, const ItemPtr& candidate);
    // Schema, line feed, name, and a line feed and the catalog when one is given.
    static std::string foreign_key_table_key(const std::string& schema, const std::string& name,
                                             const std::optional<std::string>& catalog);
    ItemPtr find_root_table(const std::string& schema, const std::string& name,
                            const std::optional<std::string>& catalog) const;
    // The one object that stands for the table `loaded` names: the tree's
    // table, else the first one cached, else `loaded` itself (now cached).
    ItemPtr cache_foreign_key_table(const ItemPtr& loaded);

    // ---- Schema memory ----------------------------------------------------------

    int preferred_schema_index() const;
    int find_schema_index(const std::string& name) const;
    // "<db_name>.", else "<db-path>.", else ".".
    std::string recent_schema_prefix() const;
    std::optional<std::string> recent_schema_for_db() const;
    bool saved_by_other_database(const std::string& saved) const;
    void record_recent_schema(const std::string& name);

    // ---- Item metadata and structure ----------------------------------------------

    // Loads the item's keys, columns and oid into a working copy and merges
    // it on the main loop; a second call for an item being loaded waits for
    // the first. When the load fails (the connection is gone by the end of
    // it) nothing is merged and the item stays not loaded.
    void load_item_meta(const ItemPtr& item, DoneCallback done);
    // Metadata and structure of many items in chunks of 50 per exchange;
    // no map when nothing could be batched.
    void load_items_meta_and_structure(const SQLItemList& items, StructureMapCallback done);
    // Merges a working copy into `item`, keeping staged key edits.
    void apply_loaded_meta(const ItemPtr& item, const ItemPtr& loaded);
    void fetch_item_data(const ItemPtr& item, const std::shared_ptr<SQLQueryParam>& param,
                         ResultCallback done);
    void count_item_rows(const ItemPtr& item, const std::shared_ptr<SQLQueryParam>& param,
                         ResultCallback done);
    void fetch_structure_rows(const ItemPtr& item, bool with_checks, ResultCallback done);
    void fetch_item_structure(const ItemPtr& item, ResultCallback done);
    void fetch_item_structure_with_checks(const ItemPtr& item, ResultCallback done);
    void fetch_item_index(const ItemPtr& item, ResultCallback done);
    void fetch_item_checks(const ItemPtr& item, ResultCallback done);
    void fetch_item_triggers(const ItemPtr& item, ResultCallback done);
    void fetch_item_definition(const ItemPtr& item, TextsCallback done);
    // The text fetch_item_data would run; "" without a driver.
    std::string fetch_rows_query(const ItemPtr& item, const std::shared_ptr<SQLQueryParam>& param);
    // The names of the table's known columns; without any, starts a fetch of
    // one row so that the next call knows them.
    std::vector<std::string> get_column_names(const ItemPtr& table);

    // ---- Processes and users ----------------------------------------------------

    void get_process_list(const std::vector<std::string>& databases, ResultCallback done);
    void kill_processes(const SQLRowList& rows, DoneCallback done);
    void fetch_users(ResultCallback done);
    void fetch_user_detail(const std::shared_ptr<SQLUser>& user, ResultCallback done);
    void fetch_user_privileges(const std::shared_ptr<SQLUser>& user, const std::string& node_key,
                               ResultCallback done);
    void fetch_privilege_tree(ResultCallback done);

    // ---- Sections, lookups and transactions ------------------------------------------

    // Rebuilds the tree unless a reload runs, an open runs or there is no driver.
    void reload();
    // Rebuilds the tree from the driver and, on an active connection,
    // reloads the schemas; ends with "on-connection-ready".
    void reload_items();
    // Switches the driver to `selected_schema` on a worker thread.
    void change_schema(DoneCallback done);
    // Reloads each section's children in turn, waiting in a nested main loop.
    void load_sections();
    void reload_sections();
    std::vector<std::string> get_operators() const;
    ItemPtr find_item(const ItemPtr& item) const;
    ItemPtr find_item_named(const std::string& name) const;
    ItemPtr find_item_for_name(const std::string& schema, const std::string& name,
                               const std::optional<std::string>& catalog) const;
    // Reloads the databases (waiting in a nested main loop) and picks one.
    std::shared_ptr<SQLDatabase> find_database_for_name(const std::string& name);
    // The driver's transaction statements, run on the calling thread.
    SQLTransactionResult begin_transaction();
    SQLTransactionResult commit_transaction();
    SQLTransactionResult abort_transaction();

protected:
    void set_is_reloading(bool value);

    // Canonical objects of tables loaded outside the tree for foreign-key
    // display and editing, by schema, table and catalog.
    std::map<std::string, std::shared_ptr<SQLItem>> foreign_key_table_cache_;
    // Items whose metadata is being loaded by load_item_meta.
    std::set<ItemPtr> loading_meta_;

private:
    // What `collect` gives for each section of the root, joined in order.
    SQLItemList walk_sections(SQLItemList (SQLItem::*collect)()) const;
    // The first child of a section (sections and children in order) that
    // `match` accepts.
    ItemPtr find_child(const std::function<bool(const SQLItem&)>& match) const;
    const std::string& db_driver() const;
    // Runs `work` on a new thread holding the facade, then `resume` on the
    // main loop; begin_database_task first.
    // Runs `work` on a new worker thread, then `resume` on the main loop.
    // With `binds_results`, the worker gets a copy of the loaded tables so
    // the driver can bind the results it reads to their table.
    void start_worker(std::function<void()> work, std::function<void()> resume, bool binds_results = false);
    // Worker pattern for operations whose result is one SQLResult.
    void run_result_operation(
        std::function<ResultPtr(const std::shared_ptr<SQLProtocol>&,
                                const std::shared_ptr<DriverModel>&)> work,
        ResultCallback done);
    // Loads the metadata of the items attached to `current` and the results
    // after it, one after another, while the driver stays `driver`.
    void load_chain_meta(const std::shared_ptr<SQLProtocol>& driver, const ResultPtr& current,
                         DoneCallback done);
    // A working copy of `item` with its identity and oid.
    ItemPtr working_copy(const ItemPtr& item);

    // Drops the driver (closed on a worker thread) but keeps the workspace.
    void close_database();
    // Takes the tunnel out of the facade and closes it.
    void shutdown_tunnel();
    // The steps after the parameters are gathered (start-up script, then
    // connect_with).
    void start_up(const std::shared_ptr<ConnectionParams>& params, bool test,
                  const std::string& ssh_pass, const std::string& key_pass);
    // The password of the open, or nothing when the open has failed (then
    // reported already).
    std::optional<std::string> read_password(int mode, bool test);
    std::string read_secret(int key_type) const;
    void fail_open(const std::string& text, bool test);

    // Worker operations hold it shared around their driver call; a commit
    // holds it exclusively, so no other statement of this program reaches the
    // connection between the statements of a commit.
    mutable std::shared_mutex session_gate_;
    uint64_t open_serial_ = 0;
    std::shared_ptr<Services::SSHService> ssh_;
    bool tunnel_ended_ = false;
    std::function<void()> held_report_;
    unsigned held_report_timeout_ = 0;

    mutable std::mutex db_name_lock_;
    std::string db_name_;
    bool is_reloading_ = false;
    sigc::connection relay_;
    MetaLoadedSignal signal_meta_loaded_;
    ConnectionReadySignal signal_on_connection_ready_;
    sigc::signal<void()> signal_is_reloading_changed_;
};

} // namespace Ostrel::Models
