#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_literal_error.hpp"
#include "drivers/pg_family_driver.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Models {
class ConnectionModel;
}

namespace Ostrel::Drivers {

// The driver of PostgreSQL servers.
//
// The statement builders only write text: they touch no connection (literal
// quoting excepted, which only tries the connection lock) and change no
// staged state. Names are written in double quotes with inner double quotes
// doubled, an object as its quoted schema, ".", its quoted name.
class PostgreSQLDriver : public PGFamilyDriver {
public:
    PostgreSQLDriver();
    // Ends the connection when one is still open.
    ~PostgreSQLDriver() override;

    // ---- The connection -------------------------------------------------------

    // Connects with the host, port, user ("postgres" when none), password,
    // database and TLS settings of `params`, each passed to libpq as a
    // parameter of this connection alone. When the connection is active,
    // reads the server's version text, the TLS protocol and the type names.
    void init_connection(const Models::ConnectionParams& params) override;
    // Connects with a complete libpq connection string and nothing else: no
    // version, TLS or type query runs.
    void open_conninfo(const std::string& conninfo);
    // The version text, followed by "  :  " and the TLS protocol when the
    // connection uses TLS.
    std::string get_server_info() override;

    // ---- Statements -------------------------------------------------------------

    // One simple query; one result per statement up to the first failing one.
    std::optional<ResultList> execute_multiple(const DriverPtr& driver,
                                               const std::vector<std::string>& queries) override;

    // ---- Quoting ------------------------------------------------------------

    // The connection's own escaping in apostrophes, or why it failed
    // ("Connection is busy", "Connection is closed", libpq's message).
    std::optional<std::string> quote_literal(const std::string& value, std::optional<SQLLiteralError>* error);
    // Like literal() without ever touching the connection: a text with a
    // backslash is always written in the E'…' form.
    static std::string portable_literal(const std::string& value);

    // ---- Roles and privileges ---------------------------------------------------

    ResultPtr get_users(const DriverPtr& driver) override;
    // Always null: roles need no detail query.
    ResultPtr get_user_detail(const DriverPtr& driver, const UserPtr& user) override;
    // The privileges the role itself holds on the node of `node_key`; null
    // for a key that names no node.
    ResultPtr get_user_privileges(const DriverPtr& driver, const UserPtr& user,
                                  const std::string& node_key) override;
    // One row per column of every relation outside the system schemas.
    ResultPtr get_privilege_tree(const DriverPtr& driver) override;
    SQLStatementList get_update_user_queries(const UserPtr& user) override;
    // The privileges offered on a node of `kind` (a PGPrivilegeNodeKind).
    std::vector<std::string> pg_available_privileges(int kind) const;

    // ---- Browsing ------------------------------------------------------------------

    // The connection's root with the function, sequence, type and table sections.
    ItemPtr get_item(const DriverPtr& driver) override;
    void load_children(const DriverPtr& driver, const ItemPtr& item) override;
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr& driver, const std::string& schema) override;
    // The routine listing of `schema` for the server's version.
    std::string function_listing_query(const std::string& schema);
    // The functions and procedures of the facade's selected schema.
    std::vector<ItemPtr> get_function_item(const DriverPtr& driver, const ItemPtr& section);

    // ---- Item metadata --------------------------------------------------------------

    void load_meta(const DriverPtr& driver, const ItemPtr& item) override;
    std::optional<MetaStatementList> item_meta_statements(const DriverPtr& driver, const ItemPtr& item) override;
    void load_table_foreign_key(const ItemPtr& item) override;
    std::string load_table_foreign_key_query(const ItemPtr& item) override;
    std::string primary_query(const ItemPtr& item);
    // Without a closing semicolon: it also serves as a subquery.
    std::string oid_query(const ItemPtr& item);
    // The foreign keys of the table whose oid `oid_expression` yields.
    static std::string foreign_key_query(const std::string& oid_expression);
    void apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result);

    // ---- Structure ---------------------------------------------------------------------

    ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) override;
    ResultPtr fetch_index(const DriverPtr& driver, const ItemPtr& item) override;
    SQLStatementList fetch_definition(const ItemPtr& item) override;

    // ---- Sequences -----------------------------------------------------------------------

    // The sequences of `schema` with their numbers, owners and creation text.
    std::vector<ItemPtr> get_sequence_items(const DriverPtr& driver, const std::string& schema);
    // A whole 64-bit integer (base from its prefix) written in decimal; "0"
    // for none or anything else.
    static std::string sequence_number(const std::optional<std::string>& text);
    // In double quotes (inner ones doubled) when the name holds a blank, a
    // double quote or an upper-case letter; else unchanged.
    static std::string quote_identifier_if_needed(const std::string& identifier);
    // Whether `column_default` draws from the sequence `schema`.`name`.
    static bool is_sequence_default(const std::string& schema, const std::string& name,
                                    const std::string& column_default);

    // ---- User-defined types ---------------------------------------------------------------

    std::vector<ItemPtr> get_user_type_items(const DriverPtr& driver, const std::string& schema);
    // Appends the elements of a JSON array of [name] or [name, type] arrays.
    static void add_user_type_elements(const std::shared_ptr<SQLUserType>& type,
                                       const std::optional<std::string>& json);
    static std::string user_type_creation(const std::string& kind, const std::string& name,
                                          const std::string& definition, const std::string& comment);
    SQLStatementList added_enum_value_queries(const ItemPtr& item);
    // Sentences naming the staged edits this server cannot take; empty when
    // the item can be saved.
    std::vector<std::string> save_problems(const ItemPtr& item);
    // The statements of the item that must run before the commit's
    // transaction (enum values added on servers before 12).
    SQLStatementList queries_outside_transaction(const ItemPtr& item);

    // ---- Dump and restore ----------------------------------------------------------------

    std::string get_base_backup_command() override { return "pg_dump"; }
    std::string get_base_restore_command() override { return "pg_restore"; }
    std::vector<std::string> dump_command(const Models::BackupParamsModel& backup_params) override;
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& restore_params) override;
    std::string get_default_backup_options() override { return "--format=custom"; }
    std::string get_default_restore_options() override { return "--no-owner --no-privileges"; }
    std::vector<std::string> get_backup_options() override;
    std::vector<std::string> get_restore_options() override;
    // The TLS part of a connection URI's query ("sslmode=..." and the rest).
    static std::string get_ssl_mode(const Models::ConnectionModel& conn);
    // The tool to run for a client version (its leading integer N): a
    // versioned name inside an AppImage, else the first of the usual
    // folders holding it, else the bare name.
    static std::string get_pg_dump_path(const std::string& client_version);
    static std::string get_pg_restore_path(const std::string& client_version);

    // ---- Capabilities -------------------------------------------------------

    bool has_user_management() override { return true; }
    bool support_limit_query_rows_returned() override { return true; }
    bool has_sequences() override { return true; }
    bool has_user_define() override { return true; }
    bool can_dump_and_restore() override { return true; }

    // ---- Filter conditions --------------------------------------------------

    // One WHERE condition on `column`; `col` is not used. An absent value is
    // written as NULL by the comparison operators.
    std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                              const std::string& op, const std::optional<std::string>& val) override;

    // ---- Structure listing and its statements --------------------------------

    // The catalog statement of the item's columns; empty for a table that is
    // still to be created.
    std::string item_structure_query(const ItemPtr& item) override;
    // Shapes a structure result in place: numeric(p,s) types, hidden detail
    // columns, the item, and the referenced table of foreign-key columns.
    ResultPtr format_structure(const DriverPtr& driver, const ItemPtr& item,
                               const ResultPtr& result) override;

    // ---- Row statements ----------------------------------------------------------

    // Rows of tables can be addressed by their physical identity (tableoid, ctid).
    static bool supports_row_ident(const std::shared_ptr<SQLItem>& item);
    // The staged row of `items` whose UPDATE or DELETE is exactly `statement`,
    // or null; `item` (when given) receives its item, or null.
    std::shared_ptr<SQLRow> row_for_statement(const SQLItemList& items, const std::string& statement,
                                              std::shared_ptr<SQLItem>* item);

    // ---- Types ------------------------------------------------------------------

    // "number" for int2, int4, int8, numeric, float4 and float8 (exact
    // spelling); any other name unchanged.
    std::string get_type_string(const std::string& type_name) override;

    // ---- Structure alteration ----------------------------------------------------

    // The statements of the item's staged structure changes in run order:
    // columns, primary key, indexes, foreign keys, sequence, type, and the
    // item's rename last (everything before it names the item by its
    // committed name). Empty texts stay in the list.
    SQLStatementList get_alter_item_query(const ItemPtr& item) override;

    // Appenders of the sequence and user-defined type statements of an item,
    // called by get_alter_item_query between the foreign keys and the rename.
    // They name the item by its committed name.
    void append_sequence_alter_queries(SQLStatementList& queries, const ItemPtr& item);
    void append_user_type_alter_queries(SQLStatementList& queries, const ItemPtr& item);
};

} // namespace Ostrel::Drivers
