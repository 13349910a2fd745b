#include "drivers/sql_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Ostrel::SQLCheck;
using Ostrel::SQLCheckToken;

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

struct ExpectedCheck {
    std::string name;
    std::vector<std::string> columns;
    std::string definition;
};

void expect_checks(const std::string& sql, const std::vector<ExpectedCheck>& expected)
{
    SCOPED_TRACE(sql);
    const auto checks = SQLCheck::parse_create_table(sql);
    ASSERT_EQ(checks.size(), expected.size());
    for (size_t i = 0; i < checks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(checks[i]->name, expected[i].name);
        EXPECT_EQ(checks[i]->columns, expected[i].columns);
        EXPECT_EQ(checks[i]->definition, expected[i].definition);
        EXPECT_FALSE(checks[i]->is_read_only);
    }
}

std::vector<std::string> texts_of(const std::vector<SQLCheckToken>& tokens)
{
    std::vector<std::string> texts;
    for (const auto& token : tokens)
        texts.push_back(token.text);
    return texts;
}

} // namespace

TEST(SQLCheckCondition, NormalisesToTheBareCondition)
{
    const std::vector<TextCase> cases = {
        {"CHECK ((price > 0)) NOT VALID", "price > 0"},
        {"CHECK(a>0)", "a>0"},
        {"  check ( a > 0 )  not valid \n", "a > 0"},
        {"(a > 0) OR (b > 0)", "(a > 0) OR (b > 0)"},
        {"((a > 0))", "a > 0"},
        {"CHECKSUM(x) = 1", "CHECKSUM(x) = 1"},
        {"CHECKED = 1", "CHECKED = 1"},
        {"('(' = ')')", "'(' = ')'"},
        {"(\"a)\" > 0)", "\"a)\" > 0"},
        {"(f(a)) = (g(b))", "(f(a)) = (g(b))"},
        {"", ""},
        {"CHECK", "CHECK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLCheck::condition(c.input), c.expected) << c.input;
}

TEST(SQLCheckCondition, ClosesAtEndCountsOnlyUnquotedParentheses)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"(a > 0)", true},
        {"(a > 0) AND (b > 0)", false},
        {"(a = ')')", true},
        {"(a = `x)` )", true},
        {"((a)", false},
        {"(a = 'it''s)')", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SQLCheck::closes_at_end(text), expected) << text;
}

TEST(SQLCheckCondition, ConstructorNormalisesAndCopies)
{
    const auto check = SQLCheck::create("pos", {"a", "b"}, "CHECK ((a > b))", true);
    EXPECT_EQ(check->name, "pos");
    EXPECT_EQ(check->columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(check->definition, "a > b");
    EXPECT_TRUE(check->is_read_only);
}

TEST(SQLCheckSupportLevel, NumbersAndNicks)
{
    EXPECT_EQ(static_cast<int>(Ostrel::SQL_CHECK_SUPPORT_UNSUPPORTED), 0);
    EXPECT_EQ(static_cast<int>(Ostrel::SQL_CHECK_SUPPORT_READ_ONLY), 1);
    EXPECT_EQ(static_cast<int>(Ostrel::SQL_CHECK_SUPPORT_EDITABLE), 2);
    EXPECT_EQ(Ostrel::sql_check_support_nick(Ostrel::SQL_CHECK_SUPPORT_UNSUPPORTED), "unsupported");
    EXPECT_EQ(Ostrel::sql_check_support_nick(Ostrel::SQL_CHECK_SUPPORT_READ_ONLY), "read-only");
    EXPECT_EQ(Ostrel::sql_check_support_nick(Ostrel::SQL_CHECK_SUPPORT_EDITABLE), "editable");
}

TEST(SQLCheckCharacters, PositionsCountCodePoints)
{
    const std::u32string chars = SQLCheck::characters_of("é=\"ß\"");
    ASSERT_EQ(chars.size(), 5u);
    const auto tokens = SQLCheck::tokens(chars);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].text, "é");
    EXPECT_EQ(tokens[2].text, "\"ß\"");
    EXPECT_EQ(tokens[2].start, 2);
    EXPECT_EQ(tokens[2].end, 4);
    EXPECT_TRUE(tokens[2].is_quoted);

    EXPECT_EQ(SQLCheck::text_of(chars, 2, 4), "\"ß\"");
    EXPECT_EQ(SQLCheck::text_of(chars, 3, 99), "ß\"");
    EXPECT_EQ(SQLCheck::text_of(chars, 4, 3), "");
    EXPECT_EQ(SQLCheck::text_of(chars, 7, 9), "");
}

TEST(SQLCheckCharacters, InvalidUtf8DoesNotBreakTheParser)
{
    const std::string sql = "CREATE TABLE t (a INT CHECK (a > \xff\xfe 0))";
    const auto checks = SQLCheck::parse_create_table(sql);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]->columns, (std::vector<std::string>{"a"}));
}

TEST(SQLCheckCharacters, LettersAndNumbers)
{
    EXPECT_TRUE(SQLCheck::is_letter(U'a'));
    EXPECT_TRUE(SQLCheck::is_letter(U'Ж'));
    EXPECT_FALSE(SQLCheck::is_letter(U'1'));
    EXPECT_FALSE(SQLCheck::is_letter(U'_'));
    EXPECT_TRUE(SQLCheck::is_number(U'7'));
    EXPECT_TRUE(SQLCheck::is_number(U'Ⅻ')); // letter number
    EXPECT_TRUE(SQLCheck::is_number(U'½')); // other number
    EXPECT_FALSE(SQLCheck::is_number(U'x'));
}

TEST(SQLCheckTokens, SplitsAsWritten)
{
    struct Case {
        std::string input;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"x--y", {"x"}},
        {"a -- c\nb", {"a", "b"}},
        {"a/*c*/b", {"a", "b"}},
        {"a /* unterminated", {"a"}},
        {"[a]]b]", {"[a]", "]", "b", "]"}},
        {"main.t1 1.5 $x 9abc", {"main.t1", "1.5", "$x", "9abc"}},
        {"a>=b,(c);", {"a", ">", "=", "b", ",", "(", "c", ")", ";"}},
        {"'it''s' \"q\"\"x\" `b`", {"'it''s'", "\"q\"\"x\"", "`b`"}},
        {"'open", {"'open"}},
        {"a\u2028b\u00a0c", {"a", "b", "c"}},
        {"a\vb", {"a", "b"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts_of(SQLCheck::tokens(SQLCheck::characters_of(c.input))), c.tokens)
            << c.input;
}

TEST(SQLCheckTokens, QuotedFlagAndEnds)
{
    const auto tokens = SQLCheck::tokens(SQLCheck::characters_of("'s' \"d\" `b` [k] \"open"));
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_FALSE(tokens[0].is_quoted); // a string literal is no identifier
    EXPECT_TRUE(tokens[1].is_quoted);
    EXPECT_TRUE(tokens[2].is_quoted);
    EXPECT_TRUE(tokens[3].is_quoted);
    EXPECT_TRUE(tokens[4].is_quoted);
    EXPECT_EQ(tokens[4].start, 16);
    EXPECT_EQ(tokens[4].end, 20); // runs to the end of the input
}

TEST(SQLCheckTokens, NameOfAToken)
{
    const std::vector<std::pair<SQLCheckToken, std::string>> cases = {
        {SQLCheckToken("plain", 0, 4, false), "plain"},
        {SQLCheckToken("'lit'", 0, 4, false), "'lit'"},
        {SQLCheckToken("\"a\"\"b\"", 0, 5, true), "a\"b"},
        {SQLCheckToken("[x]", 0, 2, true), "x"},
        {SQLCheckToken("[a]]b]", 0, 5, true), "a]b"},
        {SQLCheckToken("`a``b`", 0, 5, true), "a`b"},
        {SQLCheckToken("\"é\"", 0, 2, true), "é"},
        {SQLCheckToken("\"", 0, 0, true), "\""},
    };
    for (const auto& [token, name] : cases)
        EXPECT_EQ(token.get_name(), name) << token.text;
}

TEST(SQLCheckTokens, ConstraintWords)
{
    for (const char* word : {"CONSTRAINT", "primary", "Unique", "CHECK", "FOREIGN", "index",
                             "PROJECTION", "KEY"})
        EXPECT_TRUE(SQLCheck::is_constraint_word(SQLCheckToken(word, 0, 0, false))) << word;
    EXPECT_FALSE(SQLCheck::is_constraint_word(SQLCheckToken("\"CHECK\"", 0, 6, true)));
    EXPECT_FALSE(SQLCheck::is_constraint_word(SQLCheckToken("KEYS", 0, 3, false)));
    EXPECT_FALSE(SQLCheck::is_constraint_word(SQLCheckToken("id", 0, 1, false)));
}

TEST(SQLCheckParse, NothingToFind)
{
    expect_checks("", {});
    expect_checks("CREATE TABLE t", {});
    expect_checks("CREATE TABLE t (a INT, b TEXT)", {});
    expect_checks("CREATE TABLE t (a INT CHECK ()", {});
}

TEST(SQLCheckParse, ColumnAndTableChecks)
{
    expect_checks(
        "CREATE TABLE t (a INTEGER CHECK (a > 0), b TEXT, CONSTRAINT ab CHECK (a < length(b)))",
        {{"", {"a"}, "a > 0"}, {"ab", {"a", "b"}, "a < length(b)"}});
}

TEST(SQLCheckParse, ColumnCheckEndsAtItsParenthesis)
{
    expect_checks("CREATE TABLE t (a INT CONSTRAINT pos CHECK (a > 0) NOT NULL)",
                  {{"pos", {"a"}, "a > 0"}});
    expect_checks("CREATE TABLE t (a INT CHECK (a > 0) CHECK (a < 10))",
                  {{"", {"a"}, "a > 0"}, {"", {"a"}, "a < 10"}});
    // Without a matching parenthesis the check runs to the end of the element.
    expect_checks("CREATE TABLE t (a INT CHECK (a > 0", {{"", {"a"}, "a > 0"}});
}

TEST(SQLCheckParse, KeepsTheTextBetweenTokensAsWritten)
{
    expect_checks("CREATE TABLE t (a INT CHECK (a   >  /* low */ 0\n  AND a < 9))",
                  {{"", {"a"}, "a   >  /* low */ 0\n  AND a < 9"}});
}

TEST(SQLCheckParse, QuotedAndBracketedNames)
{
    expect_checks("CREATE TABLE t ([my col] INT CHECK ([my col] > 0), b INT, "
                  "CHECK ([my col] < B), CHECK (\"B\" > 1), CONSTRAINT \"q\"\"n\" CHECK (MY > 0))",
                  {{"", {"my col"}, "[my col] > 0"},
                   {"", {"my col", "b"}, "[my col] < B"},
                   {"", {}, "\"B\" > 1"},
                   {"q\"n", {}, "MY > 0"}});
}

TEST(SQLCheckParse, CheckWordOnlyAsKeyword)
{
    expect_checks("CREATE TABLE t (a TEXT DEFAULT 'CHECK (x)', \"CHECK\" INT, "
                  "b INT /* CHECK (b > 0) */ -- CHECK (b > 1)\n, c INT CHECK (c <> 'CHECK'))",
                  {{"", {"c"}, "c <> 'CHECK'"}});
    // An unquoted column named KEY or INDEX reads as a table constraint, so
    // it is no column that a table check could mention.
    expect_checks("CREATE TABLE t (key INT, index INT, a INT, CHECK (key > a AND index > 0))",
                  {{"", {"a"}, "key > a AND index > 0"}});
}

TEST(SQLCheckParse, ClickHouseStatement)
{
    expect_checks("CREATE TABLE db.t (a Int32, p Decimal(10, 2), INDEX i a TYPE minmax "
                  "GRANULARITY 1, CONSTRAINT c CHECK a > 0) ENGINE = MergeTree ORDER BY a",
                  {{"c", {"a"}, "a > 0"}});
}

TEST(SQLCheckParse, SQLiteTableConstraintAndTrailingOptions)
{
    expect_checks("create table \"T\" (\"Id\" integer primary key, qty int, "
                  "constraint qty_ok check((qty >= 0)) ) WITHOUT ROWID",
                  {{"qty_ok", {"qty"}, "qty >= 0"}});
}

TEST(SQLCheckColumnsIn, MatchesMentionedColumns)
{
    struct Case {
        std::string definition;
        std::vector<std::string> columns;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a < length(b)", {"a", "b", "c"}, {"a", "b"}},
        {"B > 0 AND a > 0", {"a", "b"}, {"a", "b"}},
        {"[my col] > 0", {"my col", "My Col"}, {"my col"}},
        {"\"A\" > 0", {"a", "A"}, {"A"}},
        {"name <> 'a and b'", {"a", "b", "name"}, {"name"}},
        {"x = 'it''s b'", {"b", "x"}, {"x"}},
        {"t.a > 0", {"a", "t", "t.a"}, {"a", "t"}},
        {"[a]]b] > 0", {"a]b", "a", "b"}, {"a]b"}},
        {"`a``b` > 0", {"a`b"}, {"a`b"}},
        {"_x1$ > 9abc", {"_x1$", "abc", "9abc"}, {"_x1$", "abc"}},
        {"ÉTÉ > 0", {"été"}, {"été"}},
        {"", {"a"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLCheck::columns_in(c.definition, c.columns), c.expected) << c.definition;
}

TEST(SQLCheckNamesFromJson, OnlyArraysOfStrings)
{
    struct Case {
        std::optional<std::string> json;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"[\"a\",\"b\"]", {"a", "b"}},
        {" [ \"x y\" ] ", {"x y"}},
        {"[]", {}},
        {"[\"a\",null]", {}},
        {"[1]", {}},
        {"[\"a\",[\"b\"]]", {}},
        {"{\"a\":\"b\"}", {}},
        {"\"a\"", {}},
        {"[\"a\"", {}},
        {"", {}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLCheck::names_from_json(c.json), c.expected) << c.json.value_or("(missing)");
}
