#pragma once

#include "drivers/json_glib_ptr.hpp"

#include <string>
#include <vector>

// Joining the JSON conditions of several filters of a document database.
namespace Ostrel::SQLHelper {

// `"$and":[{c1},{c2},...]`: the member of a MongoDB filter document that
// requires every condition, each condition wrapped in braces as it stands.
std::string get_mongodb_filters(const std::vector<std::string>& conditions);

// One Elasticsearch Query DSL clause, compact JSON: the single clause, or a
// "bool" query that requires all ("filter") or any ("should") of them.
// The empty text when every condition is blank.
std::string get_elasticsearch_filters(const std::vector<std::string>& conditions, bool use_or);

// A JSON object condition as it stands, anything else as a "query_string"
// query of the whole text.
JsonGlib::NodePtr elasticsearch_filter_clause(const std::string& condition);

} // namespace Ostrel::SQLHelper
