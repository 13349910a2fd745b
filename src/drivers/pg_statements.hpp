#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Drivers {

class PGConnection;

// The statements that the PostgreSQL-protocol drivers build from filters
// and staged changes: conditions, row edits, item statements, structure
// alteration, checks, triggers and new objects. Text only: nothing is sent,
// and no staged state changes. Values are written with the connection's
// literal quoting, names in double quotes with inner ones doubled, a table
// as its quoted schema, ".", its quoted name.
//
// Typed text is written bare only where it is what its place takes: a
// number in a number column, one SQL expression for a default, a condition
// or a time value; anything that could end the statement or add another
// goes in as a literal (or a quoted name), which the server refuses.
class PGStatementBuilder {
public:
    using DriverPtr = SQLProtocol::DriverPtr;
    using ItemPtr = SQLProtocol::ItemPtr;
    using RowPtr = SQLProtocol::RowPtr;
    // Appends the item's own statements that precede its rename.
    using ExtraStatements = std::function<void(SQLStatementList&, const ItemPtr&)>;

    // Where the drivers' dialects differ.
    struct Dialect {
        // The LIKE family compares the column cast to text.
        bool like_casts_to_text = true;
        // "%", "_" and "\" typed in a LIKE filter match themselves.
        bool like_escapes_wildcards = false;
        // A table row marked for it is addressed by (tableoid, ctid).
        bool row_identity = true;
        // IN lists and BETWEEN bounds are values, each written as a
        // literal (a number bare); else they are SQL as typed, kept to one
        // expression.
        bool literal_lists = false;
    };

    PGStatementBuilder(PGConnection& connection, Dialect dialect);

    std::string literal(const std::optional<std::string>& value);
    // The major version read from the last word of the version text (10
    // when unknown).
    int32_t server_major_version() const;
    static std::string name_for_query(const std::shared_ptr<SQLItem>& item);
    static std::string edited_name_for_query(const std::shared_ptr<SQLItem>& item);
    // `text` with "%", "_" and "\" each preceded by "\".
    static std::string like_escaped(const std::string& text);

    // ---- Filters ------------------------------------------------------------

    static std::vector<std::string> get_operators();
    std::string get_condition(const std::string& column, const std::string& op,
                              const std::optional<std::string>& val);

    // ---- Checks and triggers ------------------------------------------------

    std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row);
    std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row);
    std::string table_triggers_query(const ItemPtr& item);
    SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row);
    SQLStatementList alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row);

    // ---- Rows and items -----------------------------------------------------

    static bool supports_row_ident(const std::shared_ptr<SQLItem>& item);
    std::string value_for_write(const SQLRow& row, const SQLColumn& column, bool for_insert);
    static SQLColumnList insert_columns(const SQLRow& row);
    std::string get_update_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys);
    std::string get_deletion_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys);
    // The key-column comparisons on the stored values, joined by " AND ".
    std::string get_condition_row(const RowPtr& row, const SQLColumnList& keys);
    // The WHERE condition that picks out the row: its key comparisons, or,
    // for a table row marked for row identity, the one row among those
    // matches that a LIMIT 1 subquery picks.
    std::string get_row_condition(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys);
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows);
    std::string get_insert_row(const ItemPtr& item, const RowPtr& row);
    std::string get_insert_rows(const ItemPtr& item, const SQLRowList& rows);
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows, bool include_schema);
    std::shared_ptr<SQLRow> row_for_statement(const SQLItemList& items, const std::string& statement,
                                              std::shared_ptr<SQLItem>* item);
    SQLStatementList get_drop_item_query(const ItemPtr& item);
    SQLStatementList get_truncate_item_query(const ItemPtr& item);
    SQLStatementList get_clone_item_query(const ItemPtr& item);

    // ---- New objects --------------------------------------------------------

    SQLStatementList get_update_routine_query(const ItemPtr& item);
    SQLStatementList get_update_view_query(const ItemPtr& item);
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item);
    SQLStatementList get_new_view_query(const ItemPtr& item);
    SQLStatementList get_new_item_query(const ItemPtr& item);
    // A new table with one staged column "id" (serial from version 9, else
    // int) and the staged key ["id"]; `with_checks` adds the "check" column.
    ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema, const std::string& name,
                         bool with_checks);
    ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema, const std::string& name);
    ItemPtr get_new_materialized_view(const DriverPtr& driver, const std::string& schema, const std::string& name);
    ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                          const std::string& name);
    static std::vector<std::string> data_types();

    // ---- Structure alteration -------------------------------------------------

    // Columns, primary key, indexes, foreign keys (through `driver`), then
    // `before_rename`, and the item's rename last.
    SQLStatementList get_alter_item_query(SQLProtocol& driver, const ItemPtr& item,
                                          const ExtraStatements& before_rename);
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key);
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key);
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

private:
    PGConnection& connection_;
    Dialect dialect_;
};

} // namespace Ostrel::Drivers
