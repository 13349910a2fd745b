#include "drivers/sql_helper.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SQLHelper = Ostrel::SQLHelper;

namespace {

struct UrlCase {
    std::string url;
    std::string host;
    std::string port;
    std::string name;
};

struct CommentCase {
    std::string input;
    std::string expected;
};

} // namespace

TEST(SQLHelperUrls, MongoDBHostPortAndName)
{
    const std::vector<UrlCase> cases = {
        {"mongodb://user:p%40ss@h1:27018,h2:27019/app", "h1", "27018", "app"},
        {"mongodb://user:pw@h1/app", "h1", "27017", "app"},
        {"h1:27018", "h1", "27018", ""},
        {"mongodb://h1:27017/", "h1", "27017", ""},
        {"mongodb://h1:27017/app?x=1", "h1", "27017", "app"},
        {"mongodb://h1/sales?replicaSet=rs0&w=1", "h1", "27017", "sales"},
        // Only the first host of the list counts, with or without its port.
        {"mongodb://h1,h2:27019/app", "h1", "27017", "app"},
        {"mongodb://a@b@h1:1/app", "h1", "1", "app"},
        {"", "", "27017", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(SQLHelper::get_mongodb_host(c.url), c.host);
        EXPECT_EQ(SQLHelper::get_mongodb_port(c.url), c.port);
        EXPECT_EQ(SQLHelper::get_mongodb_name(c.url), c.name);
    }
}

TEST(SQLHelperUrls, LibsqlAndClickHouseNames)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"libsql://db-org.turso.io", "db-org.turso.io"},
        {"http://127.0.0.1:8080", "127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", ""},
        {"https://host/v2/main?auth=1", "main"},
        {"file.db", ""},
        {"", ""},
    };
    for (const auto& [url, name] : cases) {
        EXPECT_EQ(SQLHelper::get_libsql_name(url), name) << url;
        EXPECT_EQ(SQLHelper::get_clickhouse_name(url), "") << url;
    }
}

TEST(SQLHelperRemoveComment, DropsLeadingComments)
{
    const std::vector<CommentCase> cases = {
        {"-- first\n\n# second\nSELECT 1 -- tail", "SELECT 1 -- tail"},
        {"/* block */\n-- line\nUPDATE t SET a = 1", "UPDATE t SET a = 1"},
        {"  /* a */ /* b */ SELECT 1  ", "SELECT 1"},
        {"-- a\n/* b\n c */\n# d\n  DELETE FROM t", "DELETE FROM t"},
        {"SELECT /* inside */ 1", "SELECT /* inside */ 1"},
        {"/* unclosed SELECT 1", "/* unclosed SELECT 1"},
        {"-- only\n# comments\n/* here */", ""},
        {"/**/SELECT 1", "SELECT 1"},
        {"  ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLHelper::remove_comment(c.input), c.expected) << c.input;
}

// The first word left behind decides whether a statement counts as a read: a
// comment may never hide a write behind a SELECT.
TEST(SQLHelperRemoveComment, NeverMakesAWriteLookLikeARead)
{
    const std::vector<CommentCase> cases = {
        // "*/" must start after the opening "/*".
        {"/*/ SELECT 1 */ DELETE FROM t", "DELETE FROM t"},
        {"/*/ SELECT 1", "/*/ SELECT 1"},
        // MySQL and MariaDB execute these comments.
        {"/*!50000 DELETE FROM t */ SELECT 1", "/*!50000 DELETE FROM t */ SELECT 1"},
        {"/*M!100000 DROP TABLE t */ SELECT 1", "/*M!100000 DROP TABLE t */ SELECT 1"},
        {"-- x\n/*! DELETE FROM t */ SELECT 1", "/*! DELETE FROM t */ SELECT 1"},
        // PostgreSQL nests block comments: its comment ends at the second "*/".
        {"/* a /* b */ SELECT 1 */ DELETE FROM t", "/* a /* b */ SELECT 1 */ DELETE FROM t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLHelper::remove_comment(c.input), c.expected) << c.input;
}
