#include "library/sql_formatter/dialect/mariadb_dialect.hpp"
#include "library/sql_formatter/dialect/mysql_dialect.hpp"
#include "library/sql_formatter/dialect/postgresql_dialect.hpp"
#include "library/sql_formatter/dialect/redshift_dialect.hpp"
#include "library/sql_formatter/dialect/standardsql_dialect.hpp"
#include "library/sql_formatter/dialect/tsql_dialect.hpp"
#include "library/sql_formatter/formatter.hpp"
#include "models/setting_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Models::IndentStyle;

constexpr auto STANDARD = Models::OSTREL_MODELS_INDENT_STYLE_STANDARD;
constexpr auto LEFT = Models::OSTREL_MODELS_INDENT_STYLE_TABULAR_LEFT;
constexpr auto RIGHT = Models::OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT;

std::shared_ptr<Formatter> make(std::shared_ptr<SQLDialect> dialect, FormatterKeywordCase keyword_case,
                                IndentStyle style = STANDARD, const std::string& indent = "    ")
{
    auto formatter = Formatter::create(std::move(dialect));
    formatter->set_keyword_case(keyword_case);
    formatter->set_indent_options(indent, style);
    return formatter;
}

std::string pg(const std::string& sql, FormatterKeywordCase keyword_case = FORMATTER_KEYWORD_CASE_UPPER,
               IndentStyle style = STANDARD)
{
    return make(PostgresDialect::create(), keyword_case, style)->format(sql);
}

struct Case {
    const char* input;
    const char* expected;
};

TEST(FormatterLayout, StandardStyleExamples)
{
    const std::vector<Case> cases = {
        {"select a, b from t where x = 1 and y = 2",
         "SELECT\n    a,\n    b\nFROM\n    t\nWHERE\n    x = 1\n    AND y = 2"},
        {"select count(*) from t", "SELECT\n    count(*)\nFROM\n    t"},
        {"SELECT 1; SELECT 2", "SELECT\n    1;\n\nSELECT\n    2"},
        {"select 1 union select 2", "SELECT\n    1\nUNION\nSELECT\n    2"},
        {"x<>(1)", "x <>(1)"},
        {"x <> (1)", "x <> (1)"},
        {"count(x)", "count(x)"},
        {"count (x)", "count (x)"},
        {"((a))", "((a))"},
        {"x IN(1)", "x IN (1)"},
        {"x AND(a)", "x\nAND(a)"},
        {"x BETWEEN 1 AND 5", "x BETWEEN 1 AND 5"},
        {"a::int", "a::int"},
        {"a <> b", "a <> b"},
        {"f(a, b)", "f(a, b)"},
        {"(select 1)", "(\n    SELECT\n        1\n)"},
        {"limit 10, 20", "LIMIT\n    10, 20"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pg(c.input), c.expected) << c.input;
}

TEST(FormatterLayout, SubqueryOpensABlockAndClosesOnItsOwnLine)
{
    EXPECT_EQ(pg("select * from (select a from t) s"),
              "SELECT\n    *\nFROM\n    (\n        SELECT\n            a\n        FROM\n            t\n    ) s");
}

TEST(FormatterLayout, UnionBeforeParenthesisIsWrittenDirectly)
{
    EXPECT_EQ(pg("select 1 union (select 2)").substr(0, 27), "SELECT\n    1\nUNION(\n    SEL");
}

TEST(FormatterLayout, Comments)
{
    EXPECT_EQ(pg("select a -- first\n, b from t"), "SELECT\n    a -- first\n,\n    b\nFROM\n    t");
    EXPECT_EQ(pg("select a, /* x\n   y */ b"), "SELECT\n    a,\n    /* x\n    y */\n    b");
}

TEST(FormatterLayout, Uglify)
{
    auto formatter = make(PostgresDialect::create(), FORMATTER_KEYWORD_CASE_UPPER);
    EXPECT_EQ(formatter->uglify("SELECT *\n  FROM t\n WHERE x = 1"), "SELECT*FROM t WHERE x=1");
    EXPECT_EQ(formatter->uglify("select 'a   b' ,  \"c  d\"  from t -- c\nwhere a = b"),
              "select 'a   b' , \"c  d\" from t -- c\nwhere a=b");
}

TEST(FormatterKeywordCase, Rules)
{
    const std::vector<Case> cases = {
        {"select begin from t", "SELECT\n    begin\nFROM\n    t"},
        {"begin;", "BEGIN;"},
        {"select case when a then 1 else 0 end", "SELECT\n    CASE\n        WHEN a THEN 1\n        ELSE 0\n    END"},
        {"select a as end", "SELECT\n    a AS\nend"},
        {"select coalesce(default, 1)", "SELECT\n    coalesce (default, 1)"},
        {"select t.user, user.id", "SELECT\n    t.user,\n    user.id"},
        {"create table t (a int) engine = default", "CREATE TABLE t (a int) engine = default"},
        {"select sum(x) over (order by a rows between unbounded preceding and current row)",
         "SELECT\n    sum(x) OVER (\n        ORDER BY\n            a ROWS BETWEEN UNBOUNDED PRECEDING\n            AND CURRENT ROW\n    )"},
        {"select a from t group by a", "SELECT\n    a\nFROM\n    t\nGROUP BY\n    a"},
        {"select a from table", "SELECT\n    a\nFROM\n    table"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pg(c.input), c.expected) << c.input;
    EXPECT_EQ(pg("insert into t values (default, 1)"), "INSERT INTO\n    t\nVALUES\n    (DEFAULT, 1)");
    EXPECT_EQ(pg("Select A From T", FORMATTER_KEYWORD_CASE_PRESERVE), "Select\n    A\nFrom\n    T");
    EXPECT_EQ(pg("SELECT A FROM T", FORMATTER_KEYWORD_CASE_LOWER), "select\n    A\nfrom\n    T");
}

TEST(FormatterTabular, Examples)
{
    const std::string sql = "select a, b from t where x = 1 and y = 2";
    EXPECT_EQ(pg(sql, FORMATTER_KEYWORD_CASE_UPPER, LEFT),
              "SELECT    a,\n          b\nFROM      t\nWHERE     x = 1\nAND       y = 2");
    EXPECT_EQ(pg(sql, FORMATTER_KEYWORD_CASE_UPPER, RIGHT),
              "   SELECT a,\n          b\n     FROM t\n    WHERE x = 1\n      AND y = 2");
    EXPECT_EQ(pg("show tables", FORMATTER_KEYWORD_CASE_UPPER, LEFT), "SHOW      TABLES");
    EXPECT_EQ(pg("truncate table t", FORMATTER_KEYWORD_CASE_UPPER, LEFT), "TRUNCATE  TABLE t");
    EXPECT_EQ(pg("call p(1)", FORMATTER_KEYWORD_CASE_UPPER, LEFT), "CALL      p(1)");
    EXPECT_EQ(pg("show tables", FORMATTER_KEYWORD_CASE_UPPER, RIGHT), "     SHOW TABLES");
    EXPECT_EQ(pg("select", FORMATTER_KEYWORD_CASE_UPPER, LEFT), "SELECT   ");
}

} // namespace
