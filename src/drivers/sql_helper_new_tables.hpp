#pragma once

#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"

#include <memory>
#include <optional>
#include <string>

// Statements for rows added in a grid and for tables created in the same
// commit. A commit creates every new table before it adds any foreign key
// that refers to one of them: such keys are held back and appended after the
// statements of all items, with each table named by its final name (a table
// may also be renamed in the same commit).
namespace Ostrel::SQLHelper {

// The INSERT statements of the item's new grid rows (will_insert_rows),
// asking the driver once per row that is not marked will_delete, with that
// row alone and the schema included; the statements of each call in order.
SQLStatementList get_grid_insert_queries(SQLProtocol& connection, const std::shared_ptr<SQLItem>& item);

// The INSERT statements of the item's new grid rows as the connection's
// driver class builds them: the MySQL and MariaDB drivers' own
// get_grid_insert_queries, ClickHouse's get_insert_data_query over all rows
// not marked will_delete in one call, get_grid_insert_queries for every
// other driver. The commit asks it for every table, and for a table created
// in the same commit right after its creation statements.
SQLStatementList new_row_insert_queries(SQLProtocol& connection, const std::shared_ptr<SQLItem>& item);

// Appends the foreign keys held back until every new table exists: first,
// when the connection can edit foreign keys, the new keys (will_insert and
// not will_delete) of each table of `tables` (the tables this commit
// creates, in creation order); then, for each existing table of `items`
// (neither new nor dropped), each key not marked will_delete whose key to
// add (itself when new, else its staged replacement) refers to a created
// table. Every key is written with final table names (see with_final_names);
// missing or empty statements are left out.
void append_new_table_foreign_key_queries(SQLStatementList& queries, SQLProtocol& connection,
    const SQLItemList& tables, const SQLItemList& items);

// A new committed copy of `key` whose parent and child table names are the
// final names among `items`; no staged marks, no replacement.
std::shared_ptr<SQLForeignKey> with_final_names(const std::shared_ptr<SQLForeignKey>& key,
    const SQLItemList& items);

// The last name (staged new name, else name) of the first table of `items`
// whose schema and name equal the given ones byte for byte; `name` itself
// when none does.
std::string final_table_name(const SQLItemList& items, const std::string& schema, const std::string& name);

// schema + "\n" + name: the identity of a table among the created tables.
std::string table_key(const std::string& schema, const std::string& name);

// True while a commit generation runs and the key's referenced table
// (parent schema and name as staged on the key) is one it creates.
bool references_created_table(const std::shared_ptr<SQLForeignKey>& key);

// A new item of `type`, to be created by the commit (will_insert set); null,
// with a warning naming `operation`, without a driver.
std::shared_ptr<SQLItem> new_item(const SQLProtocol::DriverPtr& driver, const std::string& schema,
    const std::string& name, SQLItemType type, const char* operation);

// A new table in its staged state: the structure columns (column_name,
// data_type, is_nullable, column_default, and the "check" column with
// `with_checks`), one new structure row "id" of `id_type`, and the key
// ["id"] staged. Null, with a warning naming `operation`, without a driver.
std::shared_ptr<SQLItem> new_table(const SQLProtocol::DriverPtr& driver, const std::string& schema,
    const std::string& name, const std::string& id_type, bool with_checks, const char* operation);

// Appends a copy of `query` unless it is absent (a warning) or empty.
void append_query_if_present(SQLStatementList& queries, const std::optional<std::string>& query);

// The set of created tables of one commit generation, alive as long as this
// object. Construction replaces any earlier set with the keys of the tables
// of `items` marked will_insert and not will_delete (views and routines never
// count); destruction resets it to none, whether the generation succeeded or
// not. The set is process-wide and unlocked: use it on the main thread only,
// one generation at a time.
class CreatedTablesScope {
public:
    explicit CreatedTablesScope(const SQLItemList& items);
    ~CreatedTablesScope();
    CreatedTablesScope(const CreatedTablesScope&) = delete;
    CreatedTablesScope& operator=(const CreatedTablesScope&) = delete;
};

} // namespace Ostrel::SQLHelper
