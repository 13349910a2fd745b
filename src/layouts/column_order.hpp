#pragma once

#include <memory>

namespace Ostrel::Partials {
class DataView;
class DataViewColumnOrderSnapshot;
} // namespace Ostrel::Partials

namespace Ostrel::Layouts {

using ColumnOrderSnapshotPtr = std::shared_ptr<Partials::DataViewColumnOrderSnapshot>;

// The order the user gave a grid's columns, so that the same statement run
// again keeps it; null without a result, for a failed one, or when the
// grid's columns are not the result's.
ColumnOrderSnapshotPtr capture_column_order(const Partials::DataView& grid);

// Puts the grid's columns into the snapshot's order when it was taken of the
// same statement with the same columns; otherwise changes nothing.
void restore_column_order(Partials::DataView& grid, const ColumnOrderSnapshotPtr& snapshot);

} // namespace Ostrel::Layouts
