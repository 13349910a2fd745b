#include "drivers/sql_helper.hpp"

#include <glibmm/value.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;

struct LimitCase {
    const char* statement;
    const char* final_query; // null: sent as written
};

// The limit is 100 and the driver accepts the clause.
const std::vector<LimitCase> limit_cases = {
    {"SELECT * FROM t", "SELECT * FROM t LIMIT 100;"},
    {"select * from t;", "select * from t LIMIT 100;"},
    {"SELECT * FROM t LIMIT 5", nullptr},
    {"select * from t limit 5;", nullptr},
    {"SELECT * FROM t LIMIT 5 OFFSET 10", nullptr},
    // LIMIT is the fifth word from the end: not seen.
    {"SELECT a FROM t ORDER BY a LIMIT 5 OFFSET 10 ROWS",
     "SELECT a FROM t ORDER BY a LIMIT 5 OFFSET 10 ROWS LIMIT 100;"},
    // The underscore splits the name; its last word reads LIMIT.
    {"SELECT * FROM my_limit", nullptr},
    {"SELECT * FROM t WHERE id IN (1, 2)", "SELECT * FROM t WHERE id IN (1, 2) LIMIT 100;"},
    {"SELECT * FROM t WHERE a = (SELECT max(a) FROM t LIMIT 1)",
     "SELECT * FROM t WHERE a = (SELECT max(a) FROM t LIMIT 1) LIMIT 100;"},
    {"(SELECT * FROM t)", "(SELECT * FROM t) LIMIT 100;"},
    {"SELECT * FROM t -- all rows", "SELECT * FROM t -- all rows\nLIMIT 100;"},
    {"SELECT *\nFROM t # all rows", "SELECT *\nFROM t # all rows\nLIMIT 100;"},
    {"SELECT * FROM t WHERE a = 1 ALLOW FILTERING", "SELECT * FROM t WHERE a = 1 LIMIT 100 ALLOW FILTERING;"},
    {"select * from t where a = 1 allow filtering;", "select * from t where a = 1 LIMIT 100 ALLOW FILTERING;"},
    // Leading comments stay as written; a comment line before the last line
    // does not move the clause to a line of its own.
    {"-- list\nSELECT 1", "-- list\nSELECT 1 LIMIT 100;"},
    {"/* all */ SELECT * FROM t", "/* all */ SELECT * FROM t LIMIT 100;"},
    {"  SELECT * FROM t ;\n", "  SELECT * FROM t  LIMIT 100;"},
    {"SELECT", nullptr},
    {"SELECT;", nullptr},
    {"  SELECT  ", nullptr},
    {"-- SELECT * FROM t", nullptr},
    {"", nullptr},
    {"WITH x AS (SELECT 1) SELECT * FROM x", nullptr},
    {"SHOW TABLES", nullptr},
    {"EXPLAIN SELECT * FROM t", nullptr},
    {"UPDATE t SET a = 1", nullptr},
    {"DELETE FROM t WHERE a IN (SELECT a FROM u)", nullptr},
    // Writes behind comments: the comment is removed before the test, and a
    // comment that MySQL runs is statement text.
    {"/* SELECT */ DELETE FROM t", nullptr},
    {"-- SELECT\nUPDATE t SET a = 1", nullptr},
    {"/*!40000 DELETE FROM t */ SELECT 1 FROM t", nullptr},
    {"/*M!100000 DELETE FROM t */ SELECT 1 FROM t", nullptr},
    // SELECT ... INTO stores its rows: a limit would store fewer.
    {"SELECT * INTO copy_of_t FROM t", nullptr},
    {"select * from t into outfile '/tmp/t.txt'", nullptr},
    {"SELECT a INTO @a FROM t", nullptr},
    {"SELECT * FROM t /*!50000INTO OUTFILE '/tmp/t.txt' */", nullptr},
    {"SELECT * FROM t WHERE into_date > 0", "SELECT * FROM t WHERE into_date > 0 LIMIT 100;"},
    // A chain of statements: the clause would attach to the last one.
    {"SELECT 1; DELETE FROM t", nullptr},
    {"SELECT 1;\nUPDATE t SET a = 1 WHERE b IN (1, 2);", nullptr},
    {"SELECT * FROM t;;", nullptr},
    // Quotes are not parsed, so a semicolon or INTO in a text also counts.
    {"SELECT * FROM t WHERE a = ';'", nullptr},
    {"SELECT * FROM t WHERE a = 'log into'", nullptr},
    {"SELECT * FROM café", "SELECT * FROM café LIMIT 100;"},
};

TEST(SQLHelperAutoLimit, LimitsReadsWithoutTheirOwnLimit)
{
    for (const auto& c : limit_cases) {
        SCOPED_TRACE(c.statement);
        auto query = H::get_query_with_limit(c.statement, 100, true);
        ASSERT_TRUE(query);
        EXPECT_EQ(query->original_query(), c.statement);
        EXPECT_EQ(query->final_query(), c.final_query ? c.final_query : c.statement);
        EXPECT_EQ(query->is_limit(), c.final_query != nullptr);
        EXPECT_EQ(H::should_limit(c.statement), c.final_query != nullptr);
    }
}

TEST(SQLHelperAutoLimit, NoLimitWithoutAPositiveLimitOrDriverSupport)
{
    for (const char* statement : {"SELECT * FROM t", "SELECT TOP 5 * FROM t"}) {
        for (auto [limit, supported] : {std::pair{0, true}, {-1, true}, {INT32_MIN, true}, {100, false}}) {
            SCOPED_TRACE(std::string(statement) + " / " + std::to_string(limit));
            auto query = H::get_query_with_limit(statement, limit, supported);
            EXPECT_EQ(query->final_query(), statement);
            EXPECT_FALSE(query->is_limit());
        }
    }
    EXPECT_EQ(H::get_query_with_limit("SELECT * FROM t", 1, true)->final_query(), "SELECT * FROM t LIMIT 1;");
    EXPECT_EQ(H::get_query_with_limit("SELECT * FROM t", INT32_MAX, true)->final_query(),
              "SELECT * FROM t LIMIT 2147483647;");
}

TEST(SQLHelperAutoLimit, BatchKeepsCountAndOrder)
{
    const std::vector<std::string> queries = {"SELECT * FROM a", "UPDATE a SET x = 1", "SELECT * FROM b LIMIT 2",
                                              "SELECT * FROM c"};
    auto result = H::update_queries_with_limit(queries, 10, true);
    ASSERT_EQ(result.size(), queries.size());
    for (size_t i = 0; i < queries.size(); ++i)
        EXPECT_EQ(result[i]->original_query(), queries[i]);
    EXPECT_EQ(result[0]->final_query(), "SELECT * FROM a LIMIT 10;");
    EXPECT_FALSE(result[1]->is_limit());
    EXPECT_FALSE(result[2]->is_limit());
    EXPECT_EQ(result[3]->final_query(), "SELECT * FROM c LIMIT 10;");

    EXPECT_TRUE(H::update_queries_with_limit({}, 10, true).empty());
    for (const auto& query : H::update_queries_with_limit(queries, 10, false))
        EXPECT_FALSE(query->is_limit());
}

TEST(AutoLimitQueryTest, ConstructorsCopyAndSettersReplace)
{
    auto plain = AutoLimitQuery::create("SELECT 1");
    EXPECT_EQ(plain->original_query(), "SELECT 1");
    EXPECT_EQ(plain->final_query(), "SELECT 1");
    EXPECT_FALSE(plain->is_limit());

    auto limited = AutoLimitQuery::create_with_limit("SELECT 1", "SELECT 1 LIMIT 5;", true);
    EXPECT_EQ(limited->final_query(), "SELECT 1 LIMIT 5;");
    EXPECT_TRUE(limited->is_limit());
    limited->set_final_query("");
    limited->set_original_query("x");
    limited->set_is_limit(false);
    EXPECT_EQ(limited->final_query(), "");
    EXPECT_EQ(limited->original_query(), "x");
    EXPECT_FALSE(limited->is_limit());

    // Carried in a GLib value, the same instance comes back.
    Glib::Value<std::shared_ptr<AutoLimitQuery>> holder;
    holder.init(Glib::Value<std::shared_ptr<AutoLimitQuery>>::value_type());
    holder.set(plain);
    EXPECT_EQ(holder.get(), plain);
}

} // namespace
