#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_literal_error.hpp"
#include "drivers/sql_protocol.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
}

// Turning the staged changes of a connection into the ordered statements of
// one commit. Nothing is run and no item is changed: the caller runs the
// list inside one transaction (or shows it for review) and promotes or
// discards the staged state afterwards.
//
// The statements of one item always stand together, in this order:
//   drop | creation, comment, inserts of the new table's rows |
//   routine creation, truncation, routine body, view definition, clone,
//   data updates and deletes, inserts, structure, CHECK constraints,
//   triggers, comment.
// Items follow one another in list order; foreign keys that refer to a table
// created in the same commit close the list.
//
// Runs on the main thread only: generations must never overlap, since the
// set of tables being created is shared with the foreign-key builders.
namespace Ostrel::SQLHelper {

// The statements of every staged change of the connection `driver`, over the
// facade's items (get_items). Fails with SQL_LITERAL_ERROR_MISSING_KEY when
// an edited row cannot be matched to one table row, or with the error of a
// comment literal; then absent is returned, `error` (when not null) is set
// and the side lists are left as they were before the call.
//
// Side lists (each may be null):
// - `row_changes` receives a copy of every data-update statement (UPDATE or
//   DELETE of grid rows) of items that are not new, for the check of
//   statements without a WHERE clause;
// - `single_row_changes` receives, for every driver, the position in the
//   result of every data-update statement, increasing. A caller must pass it
//   and refuse the commit when a statement at one of those positions
//   affects more than one row: a grid edit stands for exactly one row.
// A null facade, or one without a driver object, is a programming error:
// a warning is logged and absent is returned without an error.
std::optional<SQLStatementList> generate_queries(const std::shared_ptr<Models::DriverModel>& driver,
                                                 std::vector<std::string>* row_changes,
                                                 std::vector<int32_t>* single_row_changes,
                                                 std::optional<SQLLiteralError>* error);

// The worker of generate_queries over the given `items`, in their order.
// Outside generate_queries no set of created tables exists, so only the
// foreign keys of the new tables themselves are held back to the end.
std::optional<SQLStatementList> generate_queries_in_order(
    const std::shared_ptr<Models::DriverModel>& driver, const SQLItemList& items,
    std::vector<std::string>* row_changes, std::vector<int32_t>* single_row_changes,
    std::optional<SQLLiteralError>* error);

} // namespace Ostrel::SQLHelper
