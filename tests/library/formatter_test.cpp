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

namespace {

std::string with(std::shared_ptr<SQLDialect> dialect, const std::string& sql)
{
    return make(std::move(dialect), FORMATTER_KEYWORD_CASE_UPPER)->format(sql);
}

// Units that the database reads as one come back as one, exactly as typed.
TEST(FormatterMeaning, UnitsStayWhole)
{
    const std::vector<Case> cases = {
        {"select 'it''s'", "SELECT\n    'it''s'"},
        {"select a||b", "SELECT\n    a || b"},
        {"select f(a=>1)", "SELECT\n    f(a => 1)"},
        {"select E'a\\'b', 'c:\\', 'x  y'", "SELECT\n    E'a\\'b',\n    'c:\\',\n    'x  y'"},
        {"select U&'d\\0061t', N'x', x'1F'", "SELECT\n    U&'d\\0061t',\n    N'x',\n    x'1F'"},
        {"select 1.5e-3, 0x1F, .5", "SELECT\n    1.5e-3,\n    0x1F,\n.5"},
        {"select $$a   b$$, $t$x $$ y$t$", "SELECT\n    $$a   b$$,\n    $t$x $$ y$t$"},
        {"select a$b from t", "SELECT\n    a$b\nFROM\n    t"},
        {"select /* a /* nested */ 'b  c' */ 1", "SELECT\n    /* a /* nested */ 'b  c' */\n    1"},
        {"select 'a'\n'b'", "SELECT\n    'a'\n    'b'"},
        {"select 1 union table t", "SELECT\n    1\nUNION table t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(with(PostgresDialect::create(), c.input), c.expected) << c.input;
}

TEST(FormatterMeaning, ClientCommandLinesAndCopyData)
{
    EXPECT_EQ(with(PostgresDialect::create(), "\\connect db\nselect 1;\n\\restrict abc\nselect 2"),
              "\\connect db\nSELECT\n    1;\n\n\\restrict abc\nSELECT\n    2");
    EXPECT_EQ(with(PostgresDialect::create(), "COPY t (a, b) FROM stdin;\n1\tx  y\n2\t\\N\n\\.\nselect 1"),
              "COPY t (a, b)\nFROM\n    stdin;\n1\tx  y\n2\t\\N\n\\.\nSELECT\n    1");
    EXPECT_EQ(with(TSQLDialect::create(), "select @a, @@rowcount from #t\nGO\nselect 1\nGO 2"),
              "SELECT\n    @a,\n    @@rowcount\nFROM\n    #t\nGO\nSELECT\n    1\nGO 2");
    EXPECT_EQ(with(MySQLDialect::create(), "select 1 # it's a comment\n, 2"),
              "SELECT\n    1 # it's a comment\n,\n    2");
    EXPECT_EQ(with(MySQLDialect::create(), "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; END$$\nDELIMITER ;\nselect 2;"),
              "DELIMITER $$\nCREATE PROCEDURE p() BEGIN\nSELECT\n    1;\n\nEND$$\n\nDELIMITER ;\nSELECT\n    2;");
    // MySQL reads a built-in function name followed by a space as a name.
    EXPECT_EQ(with(MariaDBDialect::create(), "select position('a' in b), left(c, 1)"),
              "SELECT\n    position('a' IN b),\n    left(c, 1)");
}

TEST(FormatterMeaning, ResultDoesNotDependOnEarlierRuns)
{
    auto formatter = make(PostgresDialect::create(), FORMATTER_KEYWORD_CASE_UPPER);
    const std::string fresh = formatter->format("select a, b");
    formatter->format("select x limit 10");
    formatter->format("select (a");
    EXPECT_EQ(formatter->format("select a, b"), fresh);
}

TEST(FormatterMeaning, LayoutDoesNotDependOnInputWhiteSpace)
{
    auto formatter = make(PostgresDialect::create(), FORMATTER_KEYWORD_CASE_UPPER);
    // A group is short by its visible characters, so spreading it out or
    // squeezing it together gives the same layout.
    const std::string args = "a1234567890, b1234567890, c1234567890, d1234567890, e1234567890";
    const std::string squeezed = formatter->format("select f(" + args + ", " + args + ", " + args + ")");
    std::string spread_args;
    for (const char c : args)
        spread_args += c == ' ' ? std::string(40, ' ') : std::string(1, c);
    EXPECT_EQ(formatter->format("select f(" + spread_args + ", " + spread_args + ", " + spread_args + ")"), squeezed);
    for (const char* sql : {"check (((a ~ 'x') or (b ~ 'y')))", "select a, /* one\n      two\n   three */ b",
                            "select case when a then (select 1 from t where x in (1, 2)) end"}) {
        const std::string once = formatter->format(sql);
        EXPECT_EQ(formatter->format(once), once) << sql;
    }
}

TEST(FormatterInlineBlock, LengthLimitAndForbiddenTokens)
{
    InlineBlock block(200);
    auto tokens = [](const std::string& sql) {
        return Formatter::create(PostgresDialect::create())->tokenize(sql);
    };
    const std::string exact = "(" + std::string(198, 'x') + ")";
    EXPECT_TRUE(block.is_inline_block(tokens(exact), 0));
    EXPECT_FALSE(block.is_inline_block(tokens("(" + std::string(199, 'x') + ")"), 0));
    EXPECT_TRUE(block.is_inline_block(tokens("(a, (b, c))"), 0));
    // White space does not count; a multibyte character counts with its bytes.
    EXPECT_TRUE(block.is_inline_block(tokens("(  " + std::string(196, 'x') + "  \n )"), 0));
    EXPECT_FALSE(block.is_inline_block(tokens("(" + std::string(197, 'x') + "\xc3\xa9)"), 0));
    EXPECT_FALSE(block.is_inline_block(tokens("(select 1)"), 0));
    EXPECT_FALSE(block.is_inline_block(tokens("(a and b)"), 0));
    EXPECT_FALSE(block.is_inline_block(tokens("(a; b)"), 0));
    EXPECT_FALSE(block.is_inline_block(tokens("(a, b"), 0));
    const auto nested = tokens("(a, (b, c))");
    block.begin_if_possible(nested, 0);
    EXPECT_EQ(block.get_level(), 1);
    block.begin_if_possible(nested, 5);
    EXPECT_EQ(block.get_level(), 2);
}

TEST(FormatterIndentation, Stack)
{
    Indentation indentation("    ");
    indentation.increase_top_level();
    indentation.increase_block_level(true);
    indentation.increase_top_level();
    indentation.increase_top_level();
    indentation.decrease_block_level();
    EXPECT_EQ(indentation.stack(), std::vector<IndentationIndentType>{INDENTATION_INDENT_TYPE_TOP_LEVEL});
    indentation.increase_block_level(false);
    EXPECT_EQ(indentation.get_indentation(), "    ");
    indentation.decrease_top_level();
    EXPECT_EQ(indentation.stack().size(), 2u);
    indentation.reset_indentation();
    indentation.decrease_block_level();
    EXPECT_EQ(indentation.get_indentation(), "");
}

TEST(FormatterOptions, FromSettings)
{
    auto settings = Models::SettingModel::create();
    settings->set_disable_auto_uppercase_keyword(true);
    settings->set_indent_with(Models::OSTREL_MODELS_INDENT_TYPE_TAB);
    settings->set_indent_style(Models::OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT);
    FormatterOptions options = FormatterOptions::from_settings(*settings);
    EXPECT_EQ(options.keyword_case, FORMATTER_KEYWORD_CASE_LOWER);
    EXPECT_EQ(options.indent, "\t");
    EXPECT_EQ(options.indent_style, Models::OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT);
    settings->set_disable_auto_uppercase_keyword(false);
    settings->set_indent_with(Models::OSTREL_MODELS_INDENT_TYPE_SPACES);
    options = FormatterOptions::from_settings(*settings);
    EXPECT_EQ(options.keyword_case, FORMATTER_KEYWORD_CASE_UPPER);
    EXPECT_EQ(options.indent, std::string(static_cast<std::size_t>(settings->get_sql_editor_tab_width_spaces()), ' '));
}

TEST(FormatterDialects, WordsDecideTheLayout)
{
    // Redshift: CASE is a plain word, COPY options are clause keywords.
    EXPECT_EQ(with(RedshiftDialect::create(), "copy t from 's3://b' iam_role 'r' gzip"),
              "copy\n    t\nFROM\n    's3://b'\niam_role\n    'r'\ngzip");
    // T-SQL: TOP is a plain word, OUTER APPLY starts a line, MINUS joins statements.
    EXPECT_EQ(with(TSQLDialect::create(), "select top 5 a from t outer apply f(a) minus select 1"),
              "SELECT\n    TOP 5 a\nFROM\n    t\n    OUTER APPLY f(a)\nMINUS\nSELECT\n    1");
    // MySQL: STRAIGHT_JOIN starts a line; MINUS joins statements.
    EXPECT_EQ(with(MySQLDialect::create(), "select a from t straight_join u minus select 1"),
              "SELECT\n    a\nFROM\n    t\n    STRAIGHT_JOIN u\nMINUS\nSELECT\n    1");
    // MariaDB knows INTERSECT as a statement joiner, as MySQL does.
    EXPECT_EQ(with(MariaDBDialect::create(), "select 1 intersect select 2"), "SELECT\n    1\nINTERSECT\nSELECT\n    2");
}

} // namespace
