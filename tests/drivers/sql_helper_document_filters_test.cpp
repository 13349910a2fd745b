#include "drivers/sql_helper.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SQLHelper = Ostrel::SQLHelper;

TEST(SQLHelperMongoDBFilters, WrapsEachConditionAsItStands)
{
    EXPECT_EQ(SQLHelper::get_mongodb_filters({}), "\"$and\":[]");
    EXPECT_EQ(SQLHelper::get_mongodb_filters({"a", "b"}), "\"$and\":[{a},{b}]");
    EXPECT_EQ(SQLHelper::get_mongodb_filters({"\"n\": {\"$gt\": 1}", "", " x "}),
              "\"$and\":[{\"n\": {\"$gt\": 1}},{},{ x }]");
}

TEST(SQLHelperElasticsearchFilters, Clauses)
{
    struct Case {
        std::vector<std::string> conditions;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"", "  ", "\n\t"}, ""},
        {{"  { \"term\" : { \"status\" : \"active\" } }\n"}, "{\"term\":{\"status\":\"active\"}}"},
        {{"status:active"}, "{\"query_string\":{\"query\":\"status:active\"}}"},
        {{"  status:active  "}, "{\"query_string\":{\"query\":\"status:active\"}}"},
        {{"[1,2]"}, "{\"query_string\":{\"query\":\"[1,2]\"}}"},
        {{"\"quoted\""}, "{\"query_string\":{\"query\":\"\\\"quoted\\\"\"}}"},
        {{"{\"broken\":"}, "{\"query_string\":{\"query\":\"{\\\"broken\\\":\"}}"},
        {{"null"}, "{\"query_string\":{\"query\":\"null\"}}"},
        {{"", "a:1", " "}, "{\"query_string\":{\"query\":\"a:1\"}}"},
    };
    for (const bool use_or : {false, true})
        for (const auto& c : cases)
            EXPECT_EQ(SQLHelper::get_elasticsearch_filters(c.conditions, use_or), c.expected)
                << (c.conditions.empty() ? "(none)" : c.conditions.front()) << " or=" << use_or;
}

TEST(SQLHelperElasticsearchFilters, SeveralClausesJoinWithBool)
{
    const std::vector<std::string> conditions = {"{\"term\":{\"a\":1}}", "b:2"};
    EXPECT_EQ(SQLHelper::get_elasticsearch_filters(conditions, false),
              "{\"bool\":{\"filter\":[{\"term\":{\"a\":1}},"
              "{\"query_string\":{\"query\":\"b:2\"}}]}}");
    EXPECT_EQ(SQLHelper::get_elasticsearch_filters(conditions, true),
              "{\"bool\":{\"should\":[{\"term\":{\"a\":1}},"
              "{\"query_string\":{\"query\":\"b:2\"}}],\"minimum_should_match\":1}}");
}

TEST(SQLHelperElasticsearchFilters, ClauseIsAnOwnedObject)
{
    Ostrel::JsonGlib::NodePtr object = SQLHelper::elasticsearch_filter_clause("{\"match_all\":{}}");
    ASSERT_TRUE(object);
    ASSERT_TRUE(JSON_NODE_HOLDS_OBJECT(object.get()));
    EXPECT_TRUE(json_object_has_member(json_node_get_object(object.get()), "match_all"));

    // The empty text is no JSON: it becomes a query string of itself.
    Ostrel::JsonGlib::NodePtr empty = SQLHelper::elasticsearch_filter_clause("");
    EXPECT_EQ(Ostrel::JsonGlib::to_compact_string(empty.get()),
              "{\"query_string\":{\"query\":\"\"}}");
}
