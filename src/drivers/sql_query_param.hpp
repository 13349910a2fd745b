#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

// What a view asks of a driver when it loads or counts a table's rows: the
// filter condition, the order and the window of rows.
class SQLQueryParam {
public:
    // The first 300 rows from offset 0, in the driver's order, ascending, no
    // condition, an estimated count allowed, limited.
    static std::shared_ptr<SQLQueryParam> create();

    // An independent copy of every member, the sort column list included.
    std::shared_ptr<SQLQueryParam> clone() const;

    // Names of the columns to order by, unquoted; empty leaves the order to the driver.
    std::vector<std::string> sort_columns;
    // 1 ascending, 0 descending; any other value is ascending.
    int32_t sort_direction = 1;
    // The filter condition without WHERE; empty means none.
    std::string condition;
    // Rows to skip (OFFSET).
    uint64_t skip = 0;
    // Rows to fetch (LIMIT).
    uint64_t limit = 300;
    // The row count may be an estimate from catalogue statistics.
    bool should_estimate_count = true;
    // Fetch every row: neither LIMIT nor OFFSET.
    bool unlimited = false;
};

} // namespace Ostrel
