#pragma once

#include "drivers/sql_column.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class FilterModel;
}

namespace Ostrel {
class SQLItem;
}

// Filter conditions of the filter bar and the database-wide search, and the
// ordering clause of row fetch queries. Each operator's text belongs to the
// connection's driver (get_condition); these functions pick the columns and
// join the per-column conditions in the language of the connection. They
// keep no state and only read their arguments.
namespace Ostrel::SQLHelper {

// The pseudo-columns a filter may name instead of a real column.
inline constexpr const char* filter_raw_sql_column = "Raw SQL";
inline constexpr const char* filter_any_column = "Any column";

// The condition of one filter on the table or view `item`:
// - "Raw SQL": the filter's content as typed (the empty text on Redis);
// - "Any column": get_any_column_condition over the item's cached columns;
// - any other column: the driver's get_condition for that column (the first
//   cached column of that exact name, or no column description).
// Absent (with a warning) when the item or filter is missing, or when the
// item's connection is gone.
std::optional<std::string> get_condition(const std::shared_ptr<SQLItem>& item,
                                         const std::shared_ptr<Models::FilterModel>& filter);

// One condition that holds when `op` matches `val` in any of `columns`:
// the non-blank per-column conditions of the driver, joined as the
// connection's language wants (SQL: "((c1) OR (c2))", a single condition
// alone; MongoDB: an "$or" member; Elasticsearch: a "should" query; Redis:
// the first condition only). The empty text when no column gives one.
// Absent (with a warning) when the item, operator or value is missing.
std::optional<std::string> get_any_column_condition(const std::shared_ptr<SQLItem>& item,
                                                    const SQLColumnList& columns,
                                                    const std::optional<std::string>& op,
                                                    const std::optional<std::string>& val);

// The filter operators of the SQL drivers in menu order: comparisons, the
// membership, null, range and pattern operators, with "separator" entries
// between the groups.
std::vector<std::string> sql_operators();

// The items of a value list typed for IN or NOT IN ("1, 'a,b', x" gives
// 1, a,b and x): split at commas outside single quotes and trimmed, blank
// items left out. An item that begins with a single quote stands for the
// text up to the closing one (a doubled quote inside stands for one), kept
// as it is even when blank; anything after the closing quote up to the next
// comma is dropped.
std::vector<std::string> split_value_list(const std::string& text);

// " ORDER BY a DESC,b DESC" for direction 0, " ORDER BY a,b" for any other;
// the columns are already quoted in the driver's dialect.
std::string get_order_by_clause(const std::vector<std::string>& quoted_columns,
                                int sort_direction);

} // namespace Ostrel::SQLHelper
