#pragma once

#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"
#include "drivers/sql_result.hpp"

#include <memory>
#include <optional>
#include <string>

// Reading a table's foreign keys from a catalog result, and the statements of
// a table's staged foreign-key changes.
namespace Ostrel::SQLHelper {

// The foreign keys of `item` from a result with one row per key column and
// the columns "constraint_name", "parent_schema", "parent_name",
// "parent_column", "child_column", "on_update" and "on_delete". Rows without
// a referenced table, referenced column or own column are skipped; names are
// unquoted; rows with the same constraint name and referenced table form one
// key, whose column pairs follow the row order and whose actions are those
// of its first row. An absent referenced schema means the item's schema.
// Keys are in order of first appearance. A null item or result is reported
// with a warning and gives no key.
SQLForeignKeyList foreign_keys_from_result(const std::shared_ptr<SQLItem>& item,
    const std::shared_ptr<SQLResult>& result);

// The referential action as one of "NO ACTION", "RESTRICT", "CASCADE",
// "SET NULL" and "SET DEFAULT": blanks around it and letter case do not
// matter, runs of blanks inside count as one, the codes "0" to "3" stand for
// NO ACTION, CASCADE, SET NULL and SET DEFAULT, and an absent or empty text
// means NO ACTION. Any other text is an action this program does not know:
// it is kept as the server gave it (without the blanks around it), so that
// it is never silently shown or written back as NO ACTION.
std::string normalize_referential_action(const std::optional<std::string>& action);

// The DROP and ADD statements of the item's staged foreign-key changes, key
// by key: a key to drop gives its DROP; a new key its ADD; a replaced key the
// DROP of the old definition and the ADD of the new one. An ADD whose
// referenced table is created in the running commit is held back (the
// commit appends it after all tables exist). Missing or empty statements are
// left out. A null item is reported with a warning and gives no statement.
SQLStatementList get_alter_foreign_key_queries(SQLProtocol& connection, const std::shared_ptr<SQLItem>& item);

} // namespace Ostrel::SQLHelper
