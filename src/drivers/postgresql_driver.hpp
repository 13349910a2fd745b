#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_literal_error.hpp"
#include "drivers/sql_protocol.hpp"

#include <libpq-fe.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Drivers {

// The driver of PostgreSQL servers.
//
// The statement builders only write text: they touch no connection (literal
// quoting excepted, which only tries the connection lock) and change no
// staged state. Names are written in double quotes with inner double quotes
// doubled, an object as its quoted schema, ".", its quoted name.
class PostgreSQLDriver : public SQLProtocol {
public:
    PostgreSQLDriver() = default;
    // Closes the connection when one is still open.
    ~PostgreSQLDriver() override;

    // ---- Quoting ------------------------------------------------------------

    // `value` as an SQL literal; never fails. Absent gives NULL. A text
    // without a backslash is quoted with SQLHelper::add_single_quote. A text
    // with a backslash is escaped by libpq for the open connection and put
    // between apostrophes; when that is not possible (the connection is
    // closed, its lock is held by another thread, or libpq refuses the text)
    // it is written as E'…' with every backslash and apostrophe doubled.
    // The connection lock is only tried, never waited for.
    std::string literal(const std::optional<std::string>& value);
    // Like literal() without ever touching the connection: a text with a
    // backslash is always written in the E'…' form.
    static std::string portable_literal(const std::string& value);
    // The item's quoted schema and quoted (committed) name joined by ".".
    static std::string name_for_query(const std::shared_ptr<SQLItem>& item);
    // The same with the item's last name (a staged rename when there is one).
    static std::string edited_name_for_query(const std::shared_ptr<SQLItem>& item);

    // ---- Capabilities -------------------------------------------------------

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
    bool has_user_management() override { return true; }
    bool support_limit_query_rows_returned() override { return true; }
    bool support_reordering_columns() override { return false; }
    bool has_sequences() override { return true; }
    bool has_user_define() override { return true; }
    bool has_trigger() override { return true; }
    SQLCheckSupport check_support() override { return SQL_CHECK_SUPPORT_EDITABLE; }
    bool can_dump_and_restore() override { return true; }

    // ---- Filter conditions --------------------------------------------------

    // "=", "<>", "<", ">", "<=", ">=", the membership, null, range and
    // pattern operators, with "separator" entries between the groups.
    std::vector<std::string> get_operators() override;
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
    std::string table_triggers_query(const ItemPtr& item) override;
    SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item,
                                                      const RowPtr& row) override;
    // A changed trigger is dropped and created again; a deleted one dropped.
    SQLStatementList alter_table_update_trigger_query(const ItemPtr& item,
                                                      const RowPtr& row) override;
    std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row) override;
    std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row) override;

    // ---- Row and item statements ----------------------------------------------

    SQLStatementList get_drop_item_query(const ItemPtr& item) override;
    // TRUNCATE of a table; no statement for other items.
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override;
    // A copy of the table in its own schema, with or without its rows.
    SQLStatementList get_clone_item_query(const ItemPtr& item) override;
    // One UPDATE or DELETE per row not marked for insertion, in row order.
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override;
    // No statement for no rows, one INSERT otherwise (several rows in one
    // multi-row INSERT). Names are always schema-qualified.
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                           bool include_schema) override;

    // Rows of tables can be addressed by their physical identity (tableoid, ctid).
    static bool supports_row_ident(const std::shared_ptr<SQLItem>& item);
    // The staged row of `items` whose UPDATE or DELETE is exactly `statement`,
    // or null; `item` (when given) receives its item, or null.
    std::shared_ptr<SQLRow> row_for_statement(const SQLItemList& items, const std::string& statement,
                                              std::shared_ptr<SQLItem>* item);

    std::string get_update_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys);
    std::string get_deletion_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys);
    std::string get_insert_row(const ItemPtr& item, const RowPtr& row);
    std::string get_insert_rows(const ItemPtr& item, const SQLRowList& rows);
    // The WHERE condition that picks out the row: its key comparisons, or,
    // for a table row marked for row identity, the one row among those
    // matches that a LIMIT 1 subquery picks.
    std::string get_row_condition(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys);
    // The key-column comparisons on the stored values, joined by " AND ".
    std::string get_condition_row(const RowPtr& row, const SQLColumnList& keys);

    // ---- Definitions and new objects --------------------------------------------

    SQLStatementList get_update_routine_query(const ItemPtr& item) override;
    SQLStatementList get_update_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_view_query(const ItemPtr& item) override;
    SQLStatementList get_new_item_query(const ItemPtr& item) override;

    // A new table with one staged column "id" (serial) and the staged key ["id"].
    ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema,
                         const std::string& name) override;
    ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema,
                         const std::string& name) override;
    ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                      const std::string& name) override;
    ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name) override;

    std::vector<std::string> data_types() override;
    // "number" for int2, int4, int8, numeric, float4 and float8 (exact
    // spelling); any other name unchanged.
    std::string get_type_string(const std::string& type_name) override;
    std::string default_data_type() override { return "text"; }

    // ---- Structure alteration ----------------------------------------------------

    // The statements of the item's staged structure changes in run order:
    // columns, primary key, indexes, foreign keys, sequence, type, and the
    // item's rename last (everything before it names the item by its
    // committed name). Empty texts stay in the list.
    SQLStatementList get_alter_item_query(const ItemPtr& item) override;
    std::string get_insert_foreign_key_query(
        const std::shared_ptr<SQLForeignKey>& foreign_key) override;
    std::string get_delete_foreign_key_query(
        const std::shared_ptr<SQLForeignKey>& foreign_key) override;

    std::string get_drop_column_query(const ItemPtr& item, const RowPtr& row);
    std::string get_insert_column_query(const ItemPtr& item, const RowPtr& row);
    std::string get_set_column_type_query(const ItemPtr& item, const RowPtr& row);
    std::string get_set_column_null_query(const ItemPtr& item, const RowPtr& row);
    // Empty for a row without a stored column name. Dropping the default
    // gives a statement without a closing semicolon.
    std::string alter_column_set_default_query(const ItemPtr& item, const RowPtr& row);
    std::string alter_column_set_comment_query(const ItemPtr& item, const RowPtr& row);
    std::string get_rename_column_query(const ItemPtr& item, const RowPtr& row);
    std::string alter_item_primary(const ItemPtr& item);
    SQLStatementList alter_item_update_index(const ItemPtr& item, const RowPtr& row);
    SQLStatementList alter_item_insert_index(const ItemPtr& item, const RowPtr& row);
    std::string alter_item_name(const ItemPtr& item);

    // The major version of the connected server (10 when unknown).
    int32_t server_major_version() const;

protected:
    // Appenders of the sequence and user-defined type statements of an item,
    // called by get_alter_item_query between the foreign keys and the rename.
    // They add nothing until the sequence and type editors are served.
    virtual void append_sequence_alter_queries(SQLStatementList& queries, const ItemPtr& item);
    virtual void append_user_type_alter_queries(SQLStatementList& queries, const ItemPtr& item);

    // `value` escaped through the open connection under a try-lock of
    // connection_lock_; "Connection is busy" when another thread holds it.
    std::optional<std::string> escape_through_connection(std::string_view value,
                                                         std::optional<SQLLiteralError>* error);

    // A written value of an INSERT (`for_insert`) or of an UPDATE assignment.
    std::string value_for_write(const SQLRow& row, const SQLColumn& column, bool for_insert);
    // The columns an INSERT writes for `row`.
    static SQLColumnList insert_columns(const SQLRow& row);

    // The open connection; null while not connected. Owned by the driver.
    PGconn* connection_ = nullptr;
    // Held by whoever uses connection_; the same thread may take it again.
    std::recursive_mutex connection_lock_;
    // The server's version text as shown to the user, filled when connecting.
    std::string version_;
};

} // namespace Ostrel::Drivers
