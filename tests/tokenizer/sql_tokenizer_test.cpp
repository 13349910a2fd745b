// The dialect-aware SQL tokenizer: token streams, positions, flags for
// strings and comments, reserved phrases and operators.
#include "library/sql_formatter/dialect/postgresql_dialect.hpp"
#include "library/sql_formatter/dialect/standardsql_dialect.hpp"
#include "tokenizer/sql_tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;

// "kind:text" per token.
std::vector<std::string> render(const std::vector<TokenPtr>& tokens)
{
    std::vector<std::string> out;
    for (const auto& t : tokens)
        out.push_back(t ? std::string(token_type_nick(t->type)) + ":" + t->val : "null");
    return out;
}

std::vector<std::string> tokens_of(const std::string& text, std::shared_ptr<SQLDialect> dialect = PostgresDialect::create())
{
    auto tokenizer = SQLTokenizer::create(std::move(dialect));
    tokenizer->setup(text);
    return render(tokenizer->get_all_tokens());
}

// The standard dialect with "=" listed as an operator.
class EqualsDialect : public StandardSQLDialect {
public:
    std::vector<std::string> operators() const override { return make_list({"||", "="}); }
};

struct StreamCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
    bool standard = false;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class SQLTokenizerStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SQLTokenizerStream, GivesTheTokens)
{
    const auto& c = GetParam();
    EXPECT_EQ(tokens_of(c.text, c.standard ? std::shared_ptr<SQLDialect>(StandardSQLDialect::create())
                                           : std::shared_ptr<SQLDialect>(PostgresDialect::create())),
        c.expected)
        << c.text;
}

INSTANTIATE_TEST_SUITE_P(SQLTokenizer, SQLTokenizerStream, ::testing::Values(
    StreamCase{"Empty", "", {}},
    StreamCase{"NegativeNumber", "a-5", {"word:a", "number:-5"}},
    StreamCase{"Minus", "a - 5", {"word:a", "whitespace: ", "minus:-", "whitespace: ", "number:5"}},
    StreamCase{"Decimals", "1.5 1e5", {"number:1", "dot:.", "number:5", "whitespace: ", "number:1", "word:e5"}},
    StreamCase{"Comparison", "x<=y", {"word:x", "operator:<=", "word:y"}, true},
    StreamCase{"Cast", "a::int", {"word:a", "operator:::", "reserved:int"}},
    StreamCase{"LongestOperator", "a!~~*b", {"word:a", "operator:!~~*", "word:b"}},
    StreamCase{"UnlistedSymbol", "a+b", {"word:a", "other:+", "word:b"}},
    StreamCase{"ByteOrderMark", "\xEF\xBB\xBFx", {"other:\xEF\xBB\xBF", "word:x"}},
    StreamCase{"Strings", "'a\\'b' \"c\" `d` [e]",
        {"single-quoted-string:'a\\'b'", "whitespace: ", "double-quoted-string:\"c\"", "whitespace: ",
            "backtick-quoted-string:`d`", "whitespace: ", "bracket-quoted-string:[e]"}},
    // A doubled quote stays inside its string.
    StreamCase{"DoubledQuote", "'it''s' \"a\"\"b\" [x]]y]",
        {"single-quoted-string:'it''s'", "whitespace: ", "double-quoted-string:\"a\"\"b\"", "whitespace: ",
            "bracket-quoted-string:[x]]y]"}},
    StreamCase{"Comments", "-- c\n/* d */x /*/",
        {"line-comment:-- c\n", "block-comment:/* d */", "word:x", "whitespace: ", "block-comment:/*/"}},
    StreamCase{"Placeholders", "$1 $name $", {"placeholder:$1", "whitespace: ", "placeholder:$name", "whitespace: ", "placeholder:$"}},
    StreamCase{"Punctuation", "(*.;)", {"open-paren:(", "asterisk:*", "dot:.", "semicolon:;", "close-paren:)"}},
    StreamCase{"PhraseAcrossBlanks", "ORDER  BY x", {"reserved-top-level:ORDER BY", "whitespace: ", "word:x"}},
    StreamCase{"PhraseAcrossLines", "group\n\tby", {"reserved-top-level:group by"}},
    StreamCase{"PhraseBrokenByComment", "ORDER/**/BY", {"reserved:ORDER", "block-comment:/**/", "reserved:BY"}},
    StreamCase{"LongestPhrase", "LEFT OUTER JOIN t", {"reserved-newline:LEFT OUTER JOIN", "whitespace: ", "word:t"}},
    StreamCase{"KeepsCase", "select", {"reserved-top-level:select"}},
    StreamCase{"CaseIsAParen", "CASE WHEN a THEN 1 ELSE 2 END",
        {"open-paren:CASE", "whitespace: ", "reserved-newline:WHEN", "whitespace: ", "word:a", "whitespace: ",
            "reserved:THEN", "whitespace: ", "number:1", "whitespace: ", "reserved-newline:ELSE", "whitespace: ",
            "number:2", "whitespace: ", "close-paren:END"}},
    StreamCase{"ExceptPostgres", "EXCEPT ALL", {"reserved-top-level:EXCEPT", "whitespace: ", "reserved:ALL"}},
    StreamCase{"ExceptStandard", "EXCEPT ALL", {"reserved-top-level-no-indent:EXCEPT ALL"}, true},
    StreamCase{"Unicode", "café naïve x\xCC\x81 日本", {"word:café", "whitespace: ", "word:naïve", "whitespace: ",
        "word:x\xCC\x81", "whitespace: ", "word:日本"}}));

TEST(SQLTokenizer, NeedsADialect)
{
    EXPECT_EQ(SQLTokenizer::create(nullptr), nullptr);
}

TEST(SQLTokenizer, OperatorListedShorterThanTheRun)
{
    EXPECT_EQ(tokens_of("a=(b", std::make_shared<EqualsDialect>()),
        (std::vector<std::string>{"word:a", "operator:=", "open-paren:(", "word:b"}));
    EXPECT_EQ(tokens_of("a=(b"), (std::vector<std::string>{"word:a", "other:=", "open-paren:(", "word:b"}));
}

TEST(SQLTokenizer, PositionsAreBytesOfTheLastCharacter)
{
    auto tokenizer = SQLTokenizer::create(PostgresDialect::create());
    const std::string text = "SELECT a GROUP BY é, café";
    tokenizer->setup(text);
    std::vector<std::int32_t> positions;
    for (const auto& t : tokenizer->get_all_tokens())
        positions.push_back(t->pos);
    // SELECT ends at 5; the phrase "GROUP BY" at the last character of GROUP;
    // a word that ends the text with a multi-byte character at its length.
    EXPECT_EQ(positions, (std::vector<std::int32_t>{5, 6, 7, 8, 13, 17, 18, 20, 21, static_cast<std::int32_t>(text.size())}));
}

TEST(SQLTokenizer, FlagsTellAnOpenStringOrComment)
{
    struct Case {
        std::string text;
        bool quote, comment;
    };
    auto tokenizer = SQLTokenizer::create(StandardSQLDialect::create());
    for (const auto& c : {Case{"'abc", true, false}, Case{"'abc'", false, false}, Case{"-- note", false, true},
             Case{"-- note\n", false, false}, Case{"/* x", false, true}, Case{"/* x */", false, false}}) {
        tokenizer->setup(c.text);
        const auto tokens = tokenizer->get_all_tokens();
        EXPECT_EQ(tokenizer->is_in_quote, c.quote) << c.text;
        EXPECT_EQ(tokenizer->is_in_comment, c.comment) << c.text;
        std::string joined;
        for (const auto& t : tokens)
            joined += t->val;
        EXPECT_EQ(joined, c.text);
    }
    tokenizer->setup("'abc");
    EXPECT_EQ(render(tokenizer->get_all_tokens()), (std::vector<std::string>{"single-quoted-string:'abc"}));
}

TEST(SQLTokenizer, ParseUpToTheCursor)
{
    auto tokenizer = SQLTokenizer::create(PostgresDialect::create());
    const std::string text = "SELECT 'ab";
    tokenizer->setup(text);
    const auto before = tokenizer->parse_up_to_position(9);
    EXPECT_TRUE(tokenizer->is_in_quote);
    EXPECT_EQ(render(before), (std::vector<std::string>{"reserved-top-level:SELECT", "whitespace: ", "single-quoted-string:'a"}));
    EXPECT_TRUE(tokenizer->tokens().empty());

    // After a reset the whole text is read again.
    tokenizer->reset();
    EXPECT_EQ(tokenizer->get_all_tokens().size(), 3u);

    const std::string done = "SELECT 'ab' FROM t";
    tokenizer->setup(done);
    tokenizer->parse_up_to_position(12);
    EXPECT_FALSE(tokenizer->is_in_quote);
}

TEST(SQLTokenizer, ReadingSingleTokens)
{
    auto tokenizer = SQLTokenizer::create(PostgresDialect::create());
    const std::string text = "SELECT a FROM t";
    tokenizer->setup(text);

    const auto peeked = tokenizer->peek_tokens(2);
    EXPECT_EQ(render(peeked), (std::vector<std::string>{"reserved-top-level:SELECT", "whitespace: "}));
    EXPECT_EQ(tokenizer->position(), -1);
    EXPECT_EQ(tokenizer->read_token()->val, "SELECT");

    // The token after the character at the offset.
    EXPECT_EQ(tokenizer->get_token_at_position(7)->val, " ");
    EXPECT_EQ(tokenizer->get_token_at_position(8)->val, "FROM");
    EXPECT_EQ(tokenizer->get_last_token()->val, "t");
    EXPECT_EQ(render(tokenizer->peek_tokens(1)), (std::vector<std::string>{"null"}));
}

TEST(SQLTokenizer, EveryByteIsCovered)
{
    const std::string text = "SELECT x.\"a b\", 'c;d' -- e\nFROM t /* f */ WHERE y <> $1 AND z::text ~* 'g' ; ";
    auto tokenizer = SQLTokenizer::create(PostgresDialect::create());
    tokenizer->setup(text);
    std::string joined;
    for (const auto& t : tokenizer->get_all_tokens())
        joined += t->val;
    EXPECT_EQ(joined, text);
}

} // namespace
