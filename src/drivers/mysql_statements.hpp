#pragma once

#include "drivers/sql_check.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"
#include "drivers/sql_row.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel {
class SQLColumn;
class SQLField;
class SQLForeignKey;
class SQLResult;
} // namespace Ostrel

// The statement texts of the MySQL and MariaDB drivers. Both driver classes
// call these free functions; where the two classes write different text the
// function takes the class's Flavor, and where MySQL and MariaDB servers
// need different SQL it takes the server version text ("MySQL 8.0.36",
// "MariaDB 10.11.6"), so that a connection of either class to either server
// writes what that server understands.
//
// Every function here only builds text or objects: none touches a
// connection, none takes a lock, and any thread may call them. Null object
// arguments are reported with a precondition warning naming `operation`
// and give the empty value.
namespace Ostrel::Drivers::MySQLStatements {

// Which driver class is asking.
enum class Flavor {
    MYSQL,
    MARIADB,
};

// What a statement is written for: the driver class and the version text of
// the server it is connected to (empty while not connected).
struct Dialect {
    Flavor flavor = Flavor::MYSQL;
    std::string version;

    // The server is a MariaDB server; before the server is known, the
    // MariaDB driver writes for one.
    bool mariadb_server() const;
};

using ItemPtr = std::shared_ptr<SQLItem>;
using RowPtr = std::shared_ptr<SQLRow>;
using ResultPtr = std::shared_ptr<SQLResult>;
using DriverPtr = std::shared_ptr<Models::DriverModel>;

// Field type numbers of the client library that change how values are written.
inline constexpr int32_t MYSQL_TYPE_BIT_ID = 16;
inline constexpr int32_t MYSQL_TYPE_GEOMETRY_ID = 255;

// The server version text names a MariaDB server.
bool is_mariadb_server(const std::string& version);

// ---- Table names -------------------------------------------------------

// `schema`.`name` (committed name).
std::string name_for_query(const SQLItem& item);
// `name`, or `schema`.`name` with the schema.
std::string name_for_insert_query(const SQLItem& item, bool include_schema);
// `schema`.`last name` (the pending new name when there is one).
std::string edited_name_for_query(const SQLItem& item);

// ---- Filters -----------------------------------------------------------

// The filter bar's operators; "separator" entries mark the group dividers.
std::vector<std::string> get_operators();
// One WHERE condition on the column named `column`; `col` may be null.
// Every value the user typed reaches the server as a quoted literal (or a
// checked bit or hexadecimal literal), so that no filter text can change
// the statement; the patterns of "Contains", "Has prefix" and the others
// match "%", "_" and a backslash literally. The lists of IN and the two bounds of
// BETWEEN ("a AND b") are split and each item quoted on its own.
std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                          const std::string& op, const std::optional<std::string>& val,
                          const Dialect& dialect);

// ---- Literals ----------------------------------------------------------

// The whole text is a number as the server writes one: optional sign,
// digits with an optional fraction, an optional exponent.
bool is_number_literal(std::string_view text);
// The text asks for the current time: NOW() with an optional precision.
bool is_now_call(std::string_view text);
// The value of a BIT cell: b'<digits>' for binary digits, else a quoted literal.
std::string bit_value(const std::string& value);
// The value of a GEOMETRY cell (well-known text, optionally ",<srid>"); on
// a MariaDB server the spatial reference id goes without the axis-order
// argument that MariaDB refuses.
std::string geometry_value(const std::optional<std::string>& value, const Dialect& dialect);

// ---- Row data ----------------------------------------------------------

// A cell of a new row left at the column's default: present, not modified,
// constant exactly "DEFAULT".
bool is_untouched_default(const SQLField* field);
// The WHERE condition that addresses `row` through its key columns, made
// from the loaded values.
std::string get_condition_row(const SQLRow& row, const SQLColumnList& primary, const Dialect& dialect);
// One UPDATE of the modified cells of `row`. `limit_one` appends LIMIT 1,
// for tables whose rows are identified by all their values.
std::string get_update_row(const SQLItem& item, const SQLRow& row, const SQLColumnList& primary,
                           bool limit_one, const Dialect& dialect);
std::string get_deletion_row(const SQLItem& item, const SQLRow& row, const SQLColumnList& primary,
                             bool limit_one, const Dialect& dialect);
// One INSERT of `row`; `skip_untouched_defaults` leaves out cells left at
// their default.
std::string get_insert_row(const SQLItem& item, const SQLRow& row, bool include_schema,
                           bool skip_untouched_defaults, const Dialect& dialect);
// One INSERT of every row of `rows` not marked for deletion; the column
// list is that of the first row.
std::string get_insert_rows(const SQLItem& item, const SQLRowList& rows, bool include_schema,
                            const Dialect& dialect);

// Values typed into cells reach the server as literals: only a well-formed
// number is written bare in a numeric column, only NOW() bare in a date or
// time column; everything else is quoted.
SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows, const Dialect& dialect,
                                       const char* operation);
SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows, bool include_schema,
                                       const Dialect& dialect, const char* operation);
SQLStatementList get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows, bool include_schema,
                                         const Dialect& dialect, const char* operation);

// The nullability and default words of a column definition, ending in a
// blank, from a structure row. `version` is the server version text: the
// catalog of a MariaDB server prints defaults as SQL (quoted strings, the
// word NULL), which are then written back as they are.
std::string get_default_op(const SQLRow& row, const Dialect& dialect);

// ---- Structure, indexes, checks and triggers ---------------------------

// The structure query of `item`; empty for a new item.
std::string item_structure_query(const SQLItem& item, Flavor flavor);
// MariaDB: the structure query by item kind (tables and views).
std::string mariadb_table_structure_query(const SQLItem& item);
// The index query of `item` (MariaDB: by item kind).
std::string table_indexes_query(const SQLItem& item, Flavor flavor);
// Sets the result's item and fills each row's "foreign_key" from the
// item's foreign keys. Returns `result`.
ResultPtr format_structure(const ItemPtr& item, const ResultPtr& result, const char* operation);

SQLCheckSupport check_support(const std::string& version);
// The query of the table's checks on the server `version`; on a MariaDB
// server with or without the LEVEL column.
std::string table_checks_query(const SQLItem& item, const std::string& version, bool with_level);
// The query of the table's column names, in order.
std::string table_check_columns_query(const SQLItem& item);
// The checks from the result of table_checks_query() and of
// table_check_columns_query() (which may be null or failed).
std::vector<std::shared_ptr<SQLCheck>> checks_from_results(const std::string& version,
                                                           const ResultPtr& checks,
                                                           const ResultPtr& columns);
std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row, const char* operation);
std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row, const std::string& version,
                                           const char* operation);

std::string table_triggers_query(const ItemPtr& item, const char* operation);
SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row, const char* operation);
SQLStatementList alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row, const char* operation);

// ---- Foreign keys ------------------------------------------------------

std::string load_table_foreign_key_query(const ItemPtr& item, const char* operation);
// Replaces the item's foreign keys with those of the SHOW CREATE TABLE
// answer `result` (none when it has no row). Quoted names are read whole,
// whatever characters they hold.
void apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result, const char* operation);
std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& key, const char* operation);
std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& key, const char* operation);

// ---- Drop, truncate, clone and columns ---------------------------------

SQLStatementList get_drop_item_query(const ItemPtr& item, const char* operation);
SQLStatementList get_truncate_item_query(const ItemPtr& item, const char* operation);
SQLStatementList get_clone_item_query(const ItemPtr& item, const char* operation);
// The character-set words of a column definition of a character type
// ("CHARACTER SET x COLLATE y", either part left out when the row has
// none), so that changing a column keeps its character set and collation;
// empty for other types and rows without them.
std::string get_encoding(const SQLRow& row);
std::string get_drop_column_query(const SQLItem& item, const SQLRow& row);
std::string get_insert_column_query(const SQLItem& item, const SQLRow& row, const Dialect& dialect);
std::string get_alter_column_query(const SQLItem& item, const std::shared_ptr<SQLRow>& row,
                                   const Dialect& dialect);

// ---- Table alteration --------------------------------------------------

// RENAME TABLE for tables and views alike (the one form both servers
// take), the new name in the item's own database.
std::string alter_item_name(const SQLItem& item);
std::string alter_item_primary(const SQLItem& item);
std::string alter_item_update_index(const SQLItem& item, const SQLRow& row);
std::string alter_item_insert_index(const SQLItem& item, const SQLRow& row);
// Every staged structure change of `item`, in execution order. `connection`
// writes the foreign-key statements.
SQLStatementList get_alter_item_query(SQLProtocol& connection, const ItemPtr& item, const Dialect& dialect,
                                      const char* operation);

// ---- Definitions, new objects, views and routines ----------------------

// SHOW CREATE <kind> `schema`.`name`;
std::string definition_query(const SQLItem& item);
// The creation text in the single row of the answer to definition_query(),
// with ";" added; empty for any other answer or item kind.
SQLStatementList definition_from_result(const SQLItem& item, const ResultPtr& result);

SQLStatementList get_new_item_query(const ItemPtr& item, const char* operation);
ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema, const std::string& name,
                     SQLCheckSupport support, const char* operation);
ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema, const std::string& name,
                     const char* operation);
SQLStatementList get_new_view_query(const ItemPtr& item, const char* operation);
SQLStatementList get_update_view_query(const ItemPtr& item, Flavor flavor, const char* operation);
ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                      const std::string& name, const char* operation);
SQLStatementList get_update_routine_query(const ItemPtr& item, const char* operation);

// SET FOREIGN_KEY_CHECKS=1; or =0;
std::string foreign_key_checks_query(bool enabled);

// ---- Data types --------------------------------------------------------

// The column types offered for new and imported columns.
std::vector<std::string> data_types();
// "number" for the eight numeric names of data_types() (exact case), else
// the name lower-cased.
std::string type_string_of(const std::string& type_name);

} // namespace Ostrel::Drivers::MySQLStatements
