#pragma once

#include "drivers/sql_row.hpp"

#include <memory>
#include <optional>
#include <string>

namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel {
class SQLItem;
class SQLResult;
} // namespace Ostrel

// The order of the columns of a table in the structure editor: how pending
// placements (a row's `after_column`) order the rows, what a drag-and-drop
// writes into the moved rows, how placements that name a deleted column are
// repaired, and the order in which column statements are emitted.
//
// Every structure row is an SQLRow whose named fields include the column's
// name ("column_name", in some drivers "name") and its ordinal position ("#"
// or "ordinal_position"). Rows are compared by identity, placements by name.
// Main loop only: rows are changed in place.
namespace Ostrel::SQLHelper {

// The structure of a table that is still to be created: status OK, no rows,
// `item` set, and the column list of the first pending new column of the item
// (shared), or a new empty list when there is none. Null when an argument is
// null.
std::shared_ptr<SQLResult> get_create_structure_result(
    const std::shared_ptr<Models::DriverModel>& driver, const std::shared_ptr<SQLItem>& item);

// The column name a structure row stands for: the current, then the stored
// "column_name", then the current, then the stored value of field 0.
std::optional<std::string> get_structure_row_name(const std::shared_ptr<SQLRow>& row);

// The position field ("#", else "ordinal_position") of the row is modified.
bool is_structure_pos_modified(const std::shared_ptr<SQLRow>& row);

// Stages `value` in "#" and in "ordinal_position", each where the row has it.
void update_structure_position(const std::shared_ptr<SQLRow>& row, std::optional<std::string> value);

// For each row of `base_rows` that is to be dropped (and is not new), the
// rows of `rows` placed after it are placed after the nearest kept column
// before it instead (first place when there is none). Only `after_column`
// changes.
void retarget_deleted_columns(const SQLRowList& base_rows, const SQLRowList& rows);

// The rows of `base_row_order` in the order their pending placements give.
// A placement that never resolves puts its row at the end.
SQLRowList get_structure_rows_in_pending_order(const SQLRowList& base_row_order);

// After `moving_row` was dragged so that the rows now stand in
// `final_row_order`, rewrites the placement and position of every row that
// carries a placement (or is `moving_row`) to match that order; going back
// to `base_row_order` clears them all. Returns the rows whose placement or
// current position changed, in final order.
SQLRowList sync_structure_after_column_to_final_order(const SQLRowList& final_row_order,
    const SQLRowList& base_row_order, const std::shared_ptr<SQLRow>& moving_row);

// `updated_rows` then `inserted_rows`: changes to existing columns (with
// their placements) are emitted before new columns are added.
SQLRowList get_structure_commit_order(const SQLRowList& inserted_rows, const SQLRowList& updated_rows);

} // namespace Ostrel::SQLHelper
