#pragma once

#include "drivers/auto_limit_query.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::SQLHelper {

// Whether `statement` is a read that gets a row limit appended: after its
// leading comments, one trailing ";" and one pair of enclosing parentheses it
// starts with SELECT, and none of its last four words is LIMIT. A statement
// that holds a ";" or the word INTO anywhere (a chain of statements, or a
// SELECT ... INTO that writes) never qualifies.
bool should_limit(const std::string& statement);

// `query` with "LIMIT <limit>;" appended when the driver accepts the clause
// (`driver_supports_limit`), `limit` is at least 1 and the statement
// qualifies; otherwise `query` unchanged, is_limit false. The clause goes on
// a line of its own when the last line holds a line comment, and before a
// trailing ALLOW FILTERING.
std::shared_ptr<AutoLimitQuery> get_query_with_limit(const std::string& query, int32_t limit,
                                                     bool driver_supports_limit);

// One entry per statement of a run, in order, each as get_query_with_limit
// gives it for the connection's row limit and its driver's support.
AutoLimitQueryList update_queries_with_limit(const std::vector<std::string>& queries, int32_t limit,
                                             bool driver_supports_limit);

} // namespace Ostrel::SQLHelper
