#pragma once

#include "drivers/sql_protocol.hpp"
#include "drivers/sql_row.hpp"

#include <functional>
#include <memory>
#include <string>

namespace Ostrel {

class SQLItem;

// Quotes a trigger name for the dialect of a driver.
using SQLTriggerQuote = std::function<std::string(const std::string& name)>;

// Statements for a table's new, edited and deleted triggers. A trigger is a
// row of the trigger listing with the named fields "name", "event", "timing"
// and "statement". Every driver that edits triggers shares the CREATE
// TRIGGER text built here and supplies its own DROP statement, its form of
// the table name and its quoting of the trigger name. An edit is always a
// drop of the stored trigger followed by a new CREATE.
class SQLTrigger {
public:
    SQLTrigger() = default;

    // An instance; every operation is static, so nothing needs one.
    static std::shared_ptr<SQLTrigger> create();

    // "CREATE TRIGGER quote(name) timing event ON table FOR EACH ROW statement;"
    // from the row's current values; the empty text when any of the four is
    // absent. `table` is written as given (already qualified and quoted).
    static std::string create_query(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                    const SQLTriggerQuote& quote);

    // The create statement of a new trigger, or no statement.
    static SQLStatementList insert_queries(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                           const SQLTriggerQuote& quote);

    // `drop` (the complete DROP TRIGGER statement for the stored name), then
    // the create statement unless the row is marked for deletion. No
    // statement for a trigger without a stored name or with an incomplete row.
    static SQLStatementList update_queries(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                           const std::string& drop, const SQLTriggerQuote& quote);

    // Every trigger statement of the item's staged edits: those of the edited
    // and deleted triggers first, then those of the new ones. Empty for a
    // table to be dropped or a driver that does not edit triggers.
    static SQLStatementList alter_queries(const std::shared_ptr<SQLProtocol>& connection,
                                          const std::shared_ptr<SQLItem>& item);
};

} // namespace Ostrel
