#pragma once

#include "drivers/sql_check.hpp"
#include "drivers/sql_column.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"
#include "drivers/sql_row.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
}

// The statement texts of the SQLite dialect that every driver speaking it
// (local SQLite files and the remote services that run SQLite) writes the
// same way: quoted table names, filter conditions, the condition that picks
// one row, item statements, structure statements, new items and type names.
//
// Tables are named by their bare name, never with a schema. Nothing here
// runs a statement or changes an argument; every function takes its object
// arguments by shared pointer and treats a null one as a programming error
// (a warning naming the function, and the empty result).
namespace Ostrel::Drivers::SQLiteDialect {

using ItemPtr = std::shared_ptr<SQLItem>;
using RowPtr = std::shared_ptr<SQLRow>;

// ---- Names ---------------------------------------------------------------

// The item's name in double quotation marks.
std::string name_for_query(const ItemPtr& item);
// The item's staged new name (its name while no rename is staged) in double
// quotation marks.
std::string edited_name_for_query(const ItemPtr& item);

// ---- Conditions ------------------------------------------------------------

// The WHERE fragment of one filter of the filter bar. With `hex_literals`,
// an X'..' literal typed for a comparison on a "blob" column is written
// unquoted; without it every compared value is quoted. `col` may be null.
// Empty (with a warning) when `val` is absent.
std::string filter_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                             const std::string& op, const std::optional<std::string>& val,
                             bool hex_literals);

// How the condition that identifies one row names and picks its columns.
struct RowConditionStyle {
    // Name columns by their origin name (else by the result column's name).
    bool by_origin_name = true;
    // Leave read-only key columns out.
    bool skip_read_only = true;
};

// The condition that identifies `row` by the loaded values of its `keys`:
// "col" IS NULL, "col" = X'..' for a hex value, else "col" = '..'; joined
// with " AND ". Loaded values are used, so an edited key still finds its row.
std::string row_condition(const RowPtr& row, const SQLColumnList& keys,
                          RowConditionStyle style = {});

// ---- Values ----------------------------------------------------------------

// A plain decimal number: digits, an optional fraction and exponent.
bool is_number_literal(const std::string& text);
// The text, when it is one of the current-time expressions that a date or
// time cell may hold verbatim (CURRENT_TIMESTAMP, datetime('now'), ...).
std::optional<std::string> time_expression(const std::string& text);
// A number literal as typed (stripped), anything else single-quoted.
std::string number_or_quoted(const std::string& value);
// A LIKE pattern around `value`, whose %, _ and \ match themselves:
// '<prefix><escaped value><suffix>' ESCAPE '\'.
std::string like_pattern(const std::string& prefix, const std::string& value,
                         const std::string& suffix);

// ---- Items -----------------------------------------------------------------

// DROP <kind> "name";
SQLStatementList drop_item_query(const ItemPtr& item);
// TRUNCATE TABLE "name"; for a table, nothing for any other kind.
SQLStatementList truncate_item_query(const ItemPtr& item);

// ---- Structure ---------------------------------------------------------------

// The statements of the item's staged structure changes, in order: column
// drops, additions and renames (new columns first, then changed ones), the
// table rename, the primary key, changed or removed indexes, new indexes.
// A change of an existing column's type, nullability or default, which
// SQLite cannot make in place, gives column_change_refusal().
SQLStatementList alter_item_query(const ItemPtr& item);
// The row changes the type, nullability or default of an existing column.
bool changes_column_definition(const RowPtr& row);
// A statement that fails with a sentence saying that the column change
// cannot be made, so that the commit stops and saves nothing.
std::string column_change_refusal(const ItemPtr& item, const RowPtr& row);
std::string drop_column_query(const ItemPtr& item, const RowPtr& row);
std::string insert_column_query(const ItemPtr& item, const RowPtr& row);
std::string rename_column_query(const ItemPtr& item, const RowPtr& row);
std::string alter_item_name(const ItemPtr& item);
std::string alter_item_primary(const ItemPtr& item);
SQLStatementList alter_item_update_index(const ItemPtr& item, const RowPtr& row);
SQLStatementList alter_item_insert_index(const ItemPtr& item, const RowPtr& row);

// CREATE TABLE of a new table from its staged column rows and key.
SQLStatementList new_item_query(const ItemPtr& item);
// A new table in its staged state: an "id" integer column row and the key
// "id" staged. `check_support` decides whether the column template carries
// the "check" column.
ItemPtr new_item(const std::shared_ptr<Models::DriverModel>& driver, const std::string& schema,
                 const std::string& name, SQLCheckSupport check_support);
// A new item of `type` with will_insert set.
ItemPtr new_object(const std::shared_ptr<Models::DriverModel>& driver, const std::string& schema,
                   const std::string& name, SQLItemType type);

// CREATE VIEW "name" AS <query>;
SQLStatementList new_view_query(const ItemPtr& item);
// DROP VIEW "name"; then the edited definition: as typed when it is a whole
// CREATE [TEMP|TEMPORARY] VIEW statement, else wrapped in CREATE VIEW .. AS.
SQLStatementList update_view_query(const ItemPtr& item);

// ---- Catalog ---------------------------------------------------------------
//
// The statements that read a database's catalog (sqlite_master and the table
// pragmas) and the readers of their answers. A `table` or `view` argument is
// the object's name already quoted, as a name or as a string, the way the
// driver writes it for its service.

// The rows of a successful answer; none for a failed or missing one.
const SQLRowList& answer_rows(const std::shared_ptr<SQLResult>& answer);

// The tables and views of the database, as rows of (name, type).
std::string relations_query();
// The items of a relations_query() answer in its order: a table for the
// type "table" (in any case), a view for any other.
SQLItemList relation_items(const std::shared_ptr<SQLResult>& answer, const std::string& schema,
                           const std::shared_ptr<Models::DriverModel>& driver);

// The names of the table's key columns, in key order.
std::string primary_key_query(const std::string& table);
// Gives the item the key of a primary_key_query() answer (no constraint
// name), keeping a staged key change.
void apply_primary_key(const ItemPtr& item, const std::shared_ptr<SQLResult>& answer);
// The table's foreign keys in the columns SQLHelper::foreign_keys_from_result
// reads.
std::string foreign_key_list_query(const ItemPtr& item);

// A page of the item's rows: the filter's condition, ordered by the sort
// columns (else the committed key), limited unless the page is unlimited.
std::string rows_query(const ItemPtr& item, const std::shared_ptr<SQLQueryParam>& param);
// The count of the item's rows that meet `condition` (all without one).
std::string count_query(const ItemPtr& item, const std::string& condition);

// A table's columns with their types, nullability and defaults, and an
// empty "foreign_key" column.
std::string table_columns_query(const std::string& table);
// A view's columns with their types and nullability.
std::string view_columns_query(const std::string& view);
// The indexes of the table, one row per indexed column.
std::string index_query(const std::string& table);
// The table's CREATE statement, as "create_statement".
std::string create_statement_query(const ItemPtr& item);
// The CHECK constraints of a create_statement_query() answer.
std::vector<std::shared_ptr<SQLCheck>> checks_from(const std::shared_ptr<SQLResult>& answer);
// The CREATE statement of the item, whatever its kind.
std::string definition_query(const ItemPtr& item);
// The statement of a definition_query() answer of exactly one row, ending
// with ";"; nothing otherwise.
SQLStatementList definition_from(const std::shared_ptr<SQLResult>& answer);

// ---- Types -----------------------------------------------------------------

std::vector<std::string> data_types();
// "number" for the integer type names, the name itself otherwise.
std::string type_string(const std::string& type_name);

// ---- Small text helpers -----------------------------------------------------

// `text` without white space at either end.
std::string strip(const std::string& text);

} // namespace Ostrel::Drivers::SQLiteDialect
