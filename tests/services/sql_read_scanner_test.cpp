#include "services/sql_read_scanner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel::Services;

struct ReadCase {
    const char* driver;
    std::string text;
    bool read_only;
};

TEST(SQLReadScannerTest, ClassifiesPerDialect)
{
    const std::string backslash = "SELECT 'a\\' ; DELETE FROM t; -- '";
    const std::vector<ReadCase> cases = {
        {"PostgreSQL", "SELECT 'drop table t'", true},
        {"MySQL", "SELECT `delete` FROM t", true},
        {"PostgreSQL", "SELECT \"update\" FROM t", true},
        {"PostgreSQL", "SELECT 1; DELETE FROM t", false},
        {"MySQL", backslash, false},
        {"PostgreSQL", backslash, false},
        {"Unknown", backslash, false},
        {"SQLite", backslash, false},
        {"MicrosoftSQLServer", backslash, false},
        {"MySQL", "SELECT 1 /*! DELETE FROM t */", false},
        {"MySQL", "SELECT 1 /*M! DELETE FROM t */", false},
        {"MySQL", "SELECT 1 /* note */", true},
        {"MySQL", "SELECT 1 --1", true},
        {"PostgreSQL", "SELECT 1 --1\n", true},
        {"MySQL", "SELECT 1 -- c\rDELETE FROM t", false},
        {"PostgreSQL", "SELECT 1 -- c\rFROM t", true},
        {"PostgreSQL", "SELECT 1 /* a /* b */ c */", true},
        {"MicrosoftSQLServer", "SELECT 1 /* a /* b */ c */", true},
        {"MySQL", "SELECT 1 /* a /* b */ c */", false},
        {"SQLite", "SELECT 1 /* a /* b */ c */", false},
        {"ClickHouse", "SELECT 1 /* a /* b */ c */", false},
        {"Cassandra", "SELECT 1 /* a /* b */ c */", false},
        {"Unknown", "SELECT 1 /* a /* b */ c */", false},
        {"PostgreSQL", "SELECT $$ drop $$", true},
        {"PostgreSQL", "SELECT $x$ open", false},
        {"PostgreSQL", "SELECT $1", true},
        {"PostgreSQL", "SELECT E'it\\'s'", true},
        {"ClickHouse", "SELECT 1 # x", false},
        {"ClickHouse", "SELECT $1", false},
        {"ClickHouse", "SELECT '#$'", true},
        {"Cassandra", "SELECT * FROM t // note", true},
        {"Cassandra", "SELECT $$ x $$ FROM t", true},
        {"MicrosoftSQLServer", "SELECT 1; EXEC p", false},
        {"MicrosoftSQLServer", "SELECT * FROM [delete]]x]", true},
        {"PostgreSQL", "WITH x AS (SELECT 1) SELECT * FROM x", true},
        {"PostgreSQL", "SELECT * FROM t FOR UPDATE", false},
        {"PostgreSQL", "SELECT 1 INTO x", false},
        {"MySQL", "SHOW CREATE TABLE t", false},
        {"MySQL", "SHOW TABLES", true},
        {"PostgreSQL", "(SELECT 1)", false},
        {"PostgreSQL", "SELECT 'open", false},
        {"PostgreSQL", "SELECT \"open", false},
        {"SQLite", "SELECT [open", false},
        {"PostgreSQL", "SELECT 1 /* open", false},
        {"PostgreSQL", "", true},
        {"PostgreSQL", "-- only a comment\n/* and another */", true},
        {"PostgreSQL", "SELECT deleted_at FROM t", true},
        // A WITH clause that changes data, and EXPLAIN ANALYZE of a write.
        {"PostgreSQL", "WITH x AS (DELETE FROM t RETURNING *) SELECT * FROM x", false},
        {"PostgreSQL", "EXPLAIN ANALYZE DELETE FROM t", false},
        {"PostgreSQL", "EXPLAIN SELECT 1", true},
        // Built-in functions that change data or the server's state.
        {"PostgreSQL", "SELECT nextval('s')", false},
        {"PostgreSQL", "SELECT pg_catalog.set_config('a', 'b', false)", false},
        {"PostgreSQL", "SELECT pg_terminate_backend(42)", false},
        {"PostgreSQL", "SELECT query_to_xml('DELETE FROM t RETURNING 1', true, true, '')", false},
        {"PostgreSQL", "SELECT \"nextval\"('s')", false},
        {"PostgreSQL", "SELECT count(*), lower(name) FROM t", true},
        {"PostgreSQL", "SELECT nextval FROM t", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.read_only, SQLReadScanner::is_read_only(std::string(c.driver), c.text))
            << c.driver << ": " << c.text;
    }
}

TEST(SQLReadScannerTest, NormalisesStatements)
{
    SQLReadScanner scanner(OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL, false,
                           "SELECT 'a;b', \"c\" /* x */ FROM t -- y\n; SELECT 1e; ");
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ((std::vector<std::string>{"SELECT '', \"\"   FROM t  ", " SELECT 1 e", " "}), scanner.statements());
}

TEST(SQLReadScannerTest, DialectsAndBackslashModes)
{
    EXPECT_EQ(OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL, SQLReadScanner::dialect_for(std::string("DuckDB")));
    EXPECT_EQ(OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC, SQLReadScanner::dialect_for(std::nullopt));
    EXPECT_EQ((std::vector<bool>{false, true}),
              SQLReadScanner::backslash_modes(OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL));
    EXPECT_EQ((std::vector<bool>{true}),
              SQLReadScanner::backslash_modes(OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE));
    EXPECT_EQ((std::vector<bool>{false}),
              SQLReadScanner::backslash_modes(OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE));
}

TEST(SQLReadScannerTest, FirstWordRule)
{
    EXPECT_TRUE(SQLReadScanner::statement_is_read("select 1"));
    EXPECT_TRUE(SQLReadScanner::statement_is_read("WITH a AS (SELECT 1), b AS (SELECT 2) SELECT * FROM a, b"));
    EXPECT_FALSE(SQLReadScanner::statement_is_read("WITH a AS (SELECT 1) INSERT INTO t SELECT * FROM a"));
    EXPECT_FALSE(SQLReadScanner::statement_is_read("EXPLAIN ANALYSE UPDATE t SET a = 1"));
    EXPECT_FALSE(SQLReadScanner::statement_is_read("VALUES (1)"));
    EXPECT_FALSE(SQLReadScanner::statement_is_read(" SELECT 1"));
    EXPECT_EQ("SELECT * FROM a", SQLReadScanner::trim_with_clause("WITH a AS (SELECT (1)) SELECT * FROM a"));
    EXPECT_TRUE(SQLReadScanner::has_any_word("x \xC3\x84 DELETE y", {"delete"}));
    EXPECT_FALSE(SQLReadScanner::has_any_word("\xC3\xA4""delete", {"delete"}));
}

} // namespace
