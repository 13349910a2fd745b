// Statement splitting: the statements and statement-end positions of the
// general rules, the quoting rules of each database kind, Oracle PL/SQL and
// Snowflake.
#include "tokenizer/query_tokenizer.hpp"
#include "tokenizer/tokenizer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using Ostrel::QueryTokenizer;
using Ostrel::Tokenizer;
using Statements = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::optional<std::string> driver;
    std::string text;
    Statements expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class TokenizerSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TokenizerSplit, GivesTheStatements)
{
    const auto& c = GetParam();
    const Tokenizer tokenizer(c.text, c.driver);
    const auto statements = tokenizer.split_string_into_queries();
    EXPECT_EQ(statements, c.expected) << c.text;

    // The statements concatenate to the text, less a blank tail.
    std::string joined;
    for (const auto& s : statements)
        joined += s;
    ASSERT_LE(joined.size(), c.text.size());
    EXPECT_EQ(c.text.compare(0, joined.size(), joined), 0);
    EXPECT_EQ(c.text.substr(joined.size()).find_first_not_of(" \t\n\v\f\r"), std::string::npos);
}

const std::optional<std::string> general;
const std::optional<std::string> pg = std::string("PostgreSQL");
const std::optional<std::string> mysql = std::string("MySQL");
const std::optional<std::string> mariadb = std::string("MariaDB");
const std::optional<std::string> oracle = std::string("Oracle");
const std::optional<std::string> snowflake = std::string("Snowflake");

INSTANTIATE_TEST_SUITE_P(TokenizerGeneral, TokenizerSplit, ::testing::Values(
    SplitCase{"Empty", general, "", {""}},
    SplitCase{"Blank", general, "  \n", {"  \n"}},
    SplitCase{"NoSemicolon", general, "SELECT 1", {"SELECT 1"}},
    SplitCase{"Two", general, "SELECT 1; SELECT 2;", {"SELECT 1;", " SELECT 2;"}},
    SplitCase{"BlankTailDropped", general, "SELECT 1;   \n", {"SELECT 1;"}},
    SplitCase{"CommentTailKept", general, "SELECT 1; -- done", {"SELECT 1;", " -- done"}},
    SplitCase{"DoubleSemicolon", general, "SELECT 1;;", {"SELECT 1;", ";"}},
    SplitCase{"QuotedAndCommented", general,
        "SELECT 'a;b', \"c;d\", `e;f`, [g;h] -- i;j\n# k;l\n/* m;n */ FROM t; SELECT 2;",
        {"SELECT 'a;b', \"c;d\", `e;f`, [g;h] -- i;j\n# k;l\n/* m;n */ FROM t;", " SELECT 2;"}},
    SplitCase{"DoubledQuote", general, "SELECT 'it''s;'; SELECT \"a\"\";\";",
        {"SELECT 'it''s;';", " SELECT \"a\"\";\";"}},
    SplitCase{"BackslashIsOrdinary", general, "SELECT 'it\\'s'; SELECT 2;", {"SELECT 'it\\'s'; SELECT 2;"}},
    SplitCase{"UnterminatedString", general, "SELECT 'abc; SELECT 2;", {"SELECT 'abc; SELECT 2;"}},
    SplitCase{"UnterminatedComment", general, "SELECT 1 /* x; SELECT 2;", {"SELECT 1 /* x; SELECT 2;"}},
    SplitCase{"MultiByte", general, "SELECT 'é;'; SELECT '日本';", {"SELECT 'é;';", " SELECT '日本';"}},
    SplitCase{"Procedure", general, "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END; CALL p();",
        {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END;", " CALL p();"}},
    SplitCase{"BeginTransaction", general, "BEGIN; INSERT INTO t VALUES (1); COMMIT;",
        {"BEGIN;", " INSERT INTO t VALUES (1);", " COMMIT;"}},
    SplitCase{"BeginTransactionWord", general, "BEGIN TRANSACTION; INSERT INTO t VALUES (1); COMMIT;",
        {"BEGIN TRANSACTION;", " INSERT INTO t VALUES (1);", " COMMIT;"}},
    SplitCase{"BeginWorkStaysOpen", general, "BEGIN WORK; SELECT 1;", {"BEGIN WORK; SELECT 1;"}},
    SplitCase{"EndIfClosesNothing", general, "BEGIN IF a THEN SELECT 1; END IF; END; SELECT 2;",
        {"BEGIN IF a THEN SELECT 1; END IF; END;", " SELECT 2;"}},
    SplitCase{"EndLoopCloses", general, "BEGIN LOOP SELECT 1; END LOOP; END; SELECT 2;",
        {"BEGIN LOOP SELECT 1; END LOOP;", " END;", " SELECT 2;"}},
    SplitCase{"CaseEnd", general, "SELECT CASE WHEN a THEN 1 END AS x FROM t; SELECT 2;",
        {"SELECT CASE WHEN a THEN 1 END AS x FROM t;", " SELECT 2;"}},
    SplitCase{"CaseEndFrom", general, "SELECT CASE WHEN a THEN 1 END FROM t; SELECT 2;",
        {"SELECT CASE WHEN a THEN 1 END FROM t; SELECT 2;"}},
    SplitCase{"UnderscoreWord", general, "SELECT end_date FROM t; SELECT 2;", {"SELECT end_date FROM t;", " SELECT 2;"}},
    // A name such as case1 or begin2 is one word and opens no block.
    SplitCase{"DigitsInWords", general, "SELECT case1, begin2 FROM t; DELETE FROM t;",
        {"SELECT case1, begin2 FROM t;", " DELETE FROM t;"}},
    // "--" right after a word starts a comment: the quote in it opens nothing.
    SplitCase{"CommentAfterWord", general, "SELECT a-- it's\n; DELETE FROM t;", {"SELECT a-- it's\n;", " DELETE FROM t;"}},
    SplitCase{"HashComment", general, "SELECT 1 # x; y\n; SELECT 2;", {"SELECT 1 # x; y\n;", " SELECT 2;"}},
    SplitCase{"DollarBody", general,
        "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END; $$ LANGUAGE plpgsql; SELECT 1;",
        {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END; $$ LANGUAGE plpgsql;", " SELECT 1;"}},
    SplitCase{"DollarTagIgnoresCase", general, "SELECT $Body$ a; b $BODY$; SELECT 2;",
        {"SELECT $Body$ a; b $BODY$;", " SELECT 2;"}},
    SplitCase{"DollarTagWithDigits", general, "SELECT $fn1$ a; $$ b; $fn1$; SELECT 2;",
        {"SELECT $fn1$ a; $$ b; $fn1$;", " SELECT 2;"}},
    SplitCase{"DollarPlaceholder", general, "SELECT $1; SELECT $x; DELETE FROM t;",
        {"SELECT $1;", " SELECT $x;", " DELETE FROM t;"}},
    SplitCase{"UnterminatedDollarBody", general, "SELECT $$ a; b", {"SELECT $$ a; b"}},
    SplitCase{"DelimiterIsText", general, "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN SELECT 1; END ;;\nDELIMITER ;\n",
        {"DELIMITER ;", ";", "\nCREATE PROCEDURE p() BEGIN SELECT 1; END ;", ";", "\nDELIMITER ;"}},
    SplitCase{"DelimiterDollars", general, "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; END$$\nDELIMITER ;\nSELECT 2;",
        {"DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; END$$\nDELIMITER ;", "\nSELECT 2;"}}));

INSTANTIATE_TEST_SUITE_P(TokenizerQuoting, TokenizerSplit, ::testing::Values(
    // MySQL and MariaDB: a backslash escapes the next byte in strings.
    SplitCase{"MySQLBackslash", mysql, "SELECT 'it\\'s'; SELECT 2;", {"SELECT 'it\\'s';", " SELECT 2;"}},
    SplitCase{"MariaDBBackslash", mariadb, "SELECT 'it\\'s'; SELECT 2;", {"SELECT 'it\\'s';", " SELECT 2;"}},
    SplitCase{"MySQLBackslashHidesNoWrite", mysql, "SELECT 'it\\'s'; DELETE FROM t; SELECT 'x';",
        {"SELECT 'it\\'s';", " DELETE FROM t;", " SELECT 'x';"}},
    SplitCase{"MySQLEscapedSemicolonStaysInside", mysql, "SELECT 'x\\'; DELETE FROM t; -- ';",
        {"SELECT 'x\\'; DELETE FROM t; -- ';"}},
    SplitCase{"MySQLDoubleQuoted", mariadb, "SELECT \"a\\\";b\"; SELECT 2;", {"SELECT \"a\\\";b\";", " SELECT 2;"}},
    SplitCase{"MySQLEscapedBackslash", mysql, "SELECT 'a\\\\'; SELECT 2;", {"SELECT 'a\\\\';", " SELECT 2;"}},
    SplitCase{"MySQLDoubledAndEscaped", mysql, "SELECT 'it''s\\';'; SELECT 2;", {"SELECT 'it''s\\';';", " SELECT 2;"}},
    SplitCase{"MySQLBacktickNoEscape", mysql, "SELECT `a\\`; SELECT 2;", {"SELECT `a\\`;", " SELECT 2;"}},
    SplitCase{"MySQLHashComment", mysql, "SELECT 1 # it's; \n; SELECT 2;", {"SELECT 1 # it's; \n;", " SELECT 2;"}},
    // PostgreSQL: standard strings take a backslash literally, E'' strings escape.
    SplitCase{"PostgresStandardString", pg, "SELECT 'C:\\'; SELECT 2;", {"SELECT 'C:\\';", " SELECT 2;"}},
    SplitCase{"PostgresEscapeString", pg, "SELECT E'it\\'s;'; SELECT e'\\\\'; SELECT 2;",
        {"SELECT E'it\\'s;';", " SELECT e'\\\\';", " SELECT 2;"}},
    SplitCase{"PostgresDoubledQuote", pg, "SELECT 'it''s;'; SELECT 2;", {"SELECT 'it''s;';", " SELECT 2;"}},
    // In PostgreSQL "#" is an operator (XOR, #>, #>>), never a comment.
    SplitCase{"PostgresHashOperator", pg, "SELECT data #>> '{a}' FROM t; DELETE FROM t;",
        {"SELECT data #>> '{a}' FROM t;", " DELETE FROM t;"}},
    // Nothing inside a dollar body is read: a quote in a comment of another
    // language opens no string.
    SplitCase{"PostgresOpaqueBody", pg,
        "CREATE FUNCTION f() RETURNS int AS $$\n# don't; stop\nreturn 1\n$$ LANGUAGE plpython3u; SELECT 1;",
        {"CREATE FUNCTION f() RETURNS int AS $$\n# don't; stop\nreturn 1\n$$ LANGUAGE plpython3u;", " SELECT 1;"}}));

INSTANTIATE_TEST_SUITE_P(TokenizerSnowflake, TokenizerSplit, ::testing::Values(
    SplitCase{"DollarString", snowflake, "SELECT $$a;b$$; SELECT $1 FROM t;", {"SELECT $$a;b$$;", " SELECT $1 FROM t;"}},
    SplitCase{"TagIsNoQuote", snowflake, "SELECT $tag$a;b$tag$;", {"SELECT $tag$a;", "b$tag$;"}},
    SplitCase{"GeneralTagIsQuote", general, "SELECT $tag$a;b$tag$; SELECT 2;", {"SELECT $tag$a;b$tag$;", " SELECT 2;"}}));

INSTANTIATE_TEST_SUITE_P(TokenizerOracle, TokenizerSplit, ::testing::Values(
    SplitCase{"Procedure", oracle, "CREATE OR REPLACE PROCEDURE p AS BEGIN NULL; END; SELECT 1 FROM dual;",
        {"CREATE OR REPLACE PROCEDURE p AS BEGIN NULL; END;", " SELECT 1 FROM dual;"}},
    SplitCase{"Declare", oracle, "DECLARE x NUMBER; BEGIN x := 1; END;", {"DECLARE x NUMBER; BEGIN x := 1; END;"}},
    SplitCase{"Package", oracle, "CREATE PACKAGE k AS PROCEDURE p; END k;", {"CREATE PACKAGE k AS PROCEDURE p; END k;"}},
    SplitCase{"PackageBody", oracle, "CREATE PACKAGE BODY k AS PROCEDURE p IS BEGIN NULL; END p; END k; SELECT 1 FROM dual;",
        {"CREATE PACKAGE BODY k AS PROCEDURE p IS BEGIN NULL; END p; END k;", " SELECT 1 FROM dual;"}},
    SplitCase{"Loop", oracle, "BEGIN LOOP NULL; END LOOP; END;", {"BEGIN LOOP NULL; END LOOP; END;"}},
    SplitCase{"AlternativeQuote", oracle, "SELECT q'[a;b]' FROM dual; SELECT nq'(c;d)' FROM dual;",
        {"SELECT q'[a;b]' FROM dual;", " SELECT nq'(c;d)' FROM dual;"}},
    SplitCase{"HashIsNoComment", oracle, "# x; SELECT 1 FROM dual;", {"# x;", " SELECT 1 FROM dual;"}},
    SplitCase{"SlashLine", oracle, "BEGIN NULL; END;\n/\nSELECT 1 FROM dual;", {"BEGIN NULL; END;", "\n/\nSELECT 1 FROM dual;"}},
    SplitCase{"TriggerWithCase", oracle,
        "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN :new.a := CASE WHEN 1=1 THEN 'x;' END; END; SELECT 1 FROM dual;",
        {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN :new.a := CASE WHEN 1=1 THEN 'x;' END; END;",
            " SELECT 1 FROM dual;"}},
    SplitCase{"BacktickIsNoQuote", oracle, "SELECT `a; SELECT 1 FROM dual;", {"SELECT `a;", " SELECT 1 FROM dual;"}}));

TEST(TokenizerPositions, FirstAndLastStatementEnds)
{
    struct Case {
        std::string text;
        std::int32_t first;
        std::int32_t last;
    };
    for (const auto& c : std::vector<Case>{
             {"", -1, -1},
             {"SELECT 1", -1, -1},
             {"SELECT 1; SELECT 2;", 8, 18},
             {"SELECT 'é'; SELECT 2;", 11, 21},
             {"SELECT 1;;", 8, 9},
         }) {
        const Tokenizer tokenizer(c.text);
        EXPECT_EQ(tokenizer.first_query_position(), c.first) << c.text;
        EXPECT_EQ(tokenizer.last_query_position(), c.last) << c.text;
        // A tokenizer can be asked again.
        EXPECT_EQ(tokenizer.first_query_position(), c.first) << c.text;
    }
}

TEST(TokenizerPositions, ScannerTokensMarkEachSemicolon)
{
    QueryTokenizer scanner("SELECT 1; SELECT ';'; x", false, false);
    const auto tokens = scanner.get_tokens();
    ASSERT_EQ(tokens.size(), 2u);
    for (const auto& token : tokens) {
        EXPECT_EQ(token->type, Ostrel::TokenType::TOKEN_TYPE_SYMBOL);
        EXPECT_EQ(token->val, "");
    }
    EXPECT_EQ(tokens[0]->pos, 8);
    EXPECT_EQ(tokens[1]->pos, 20);

    QueryTokenizer none("SELECT 1", false, false);
    EXPECT_EQ(none.get_first_token(), nullptr);
    QueryTokenizer escapes("SELECT 'a\\'; b'; c;", QueryTokenizer::Rules::for_driver(std::string("MariaDB")));
    const auto last = escapes.get_last_token();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->pos, 18);
}

TEST(TokenizerRules, ChosenByTheExactDriverName)
{
    using Rules = QueryTokenizer::Rules;
    EXPECT_TRUE(Rules::for_driver(std::string("Oracle")).oracle);
    EXPECT_FALSE(Rules::for_driver(std::string("oracle")).oracle);
    EXPECT_TRUE(Rules::for_driver(std::string("Snowflake")).snowflake);
    EXPECT_TRUE(Rules::for_driver(std::string("MySQL")).backslash_escapes);
    EXPECT_TRUE(Rules::for_driver(std::string("MariaDB")).backslash_escapes);
    EXPECT_FALSE(Rules::for_driver(std::string("PostgreSQL")).backslash_escapes);
    EXPECT_FALSE(Rules::for_driver(std::string("PostgreSQL")).hash_comments);
    EXPECT_TRUE(Rules::for_driver(std::string("SQLite")).hash_comments);
    const auto none = Rules::for_driver(std::nullopt);
    EXPECT_FALSE(none.oracle || none.snowflake || none.backslash_escapes);
}

// Splitting stays linear on large scripts and on inputs built to provoke
// re-scanning (many "$" inside a body, many "*" inside a comment, many
// backslashes inside a string).
TEST(TokenizerPerformance, LargeAndAdversarialScriptsSplitInLinearTime)
{
    std::string script;
    for (int i = 0; i < 100000; ++i)
        script += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'it''s; \\n', \"x\"); -- c;\n";
    const std::string body = "SELECT $a$" + std::string(2000000, '$') + "$a$; SELECT '" + std::string(2000000, '\\')
        + "'; /*" + std::string(2000000, '*') + " */ SELECT 1;";

    const auto start = std::chrono::steady_clock::now();
    const auto statements = Tokenizer(script, mysql).split_string_into_queries();
    const auto adversarial = Tokenizer(body, mysql).split_string_into_queries();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(statements.size(), 100001u); // the comment of the last line is the tail
    EXPECT_EQ(adversarial.size(), 3u);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 5000);
}

} // namespace
