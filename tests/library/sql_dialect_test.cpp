// The PostgreSQL and standard SQL dialects: list sizes, the form of their
// entries, and the kinds the SQL tokenizer gives through them.
#include "library/sql_formatter/dialect/postgresql_dialect.hpp"
#include "library/sql_formatter/dialect/standardsql_dialect.hpp"
#include "tokenizer/sql_tokenizer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace Ostrel;

using Slot = std::function<std::vector<std::string>(const SQLDialect&)>;

const std::vector<std::pair<const char*, Slot>> slots = {
    {"line_comment_types", &SQLDialect::line_comment_types},
    {"reserved_select", &SQLDialect::reserved_select},
    {"reserved_top_level_words", &SQLDialect::reserved_top_level_words},
    {"reserved_top_level_words_no_indent", &SQLDialect::reserved_top_level_words_no_indent},
    {"reserved_new_line_words", &SQLDialect::reserved_new_line_words},
    {"reserved_words", &SQLDialect::reserved_words},
    {"special_word_chars", &SQLDialect::special_word_chars},
    {"string_types", &SQLDialect::string_types},
    {"open_parens", &SQLDialect::open_parens},
    {"close_parens", &SQLDialect::close_parens},
    {"indexed_placeholder_types", &SQLDialect::indexed_placeholder_types},
    {"named_placeholder_types", &SQLDialect::named_placeholder_types},
    {"operators", &SQLDialect::operators},
    {"dense_operators", &SQLDialect::dense_operators},
};

TEST(SQLDialect, ListSizes)
{
    const std::vector<std::size_t> postgres = {1, 2, 23, 4, 14, 450, 0, 0, 2, 2, 1, 1, 21, 2};
    const std::vector<std::size_t> standard = {2, 2, 24, 9, 14, 296, 0, 0, 2, 2, 1, 0, 1, 0};
    const PostgresDialect pg;
    const StandardSQLDialect std_sql;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].second(pg).size(), postgres[i]) << "PostgreSQL " << slots[i].first;
        EXPECT_EQ(slots[i].second(std_sql).size(), standard[i]) << "standard " << slots[i].first;
    }
}

TEST(SQLDialect, WordsAreUpperCaseSingleSpacedAndUnique)
{
    for (const std::shared_ptr<SQLDialect>& dialect :
        {std::shared_ptr<SQLDialect>(PostgresDialect::create()), std::shared_ptr<SQLDialect>(StandardSQLDialect::create())}) {
        for (std::size_t i = 1; i <= 5; ++i) {
            const auto list = slots[i].second(*dialect);
            EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << slots[i].first;
            for (const auto& entry : list) {
                EXPECT_FALSE(entry.empty());
                EXPECT_TRUE(std::none_of(entry.begin(), entry.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << entry;
                EXPECT_EQ(entry.find("  "), std::string::npos) << entry;
                EXPECT_NE(entry.front(), ' ');
                EXPECT_NE(entry.back(), ' ');
            }
        }
    }
    const auto words = StandardSQLDialect().reserved_words();
    EXPECT_NE(std::find(words.begin(), words.end(), "END-EXEC"), words.end());
}

TEST(SQLDialect, EveryCallGivesAListOfItsOwn)
{
    const PostgresDialect pg;
    auto first = pg.operators();
    const auto second = pg.operators();
    EXPECT_EQ(first, second);
    first.clear();
    EXPECT_EQ(pg.operators(), second);
}

TEST(SQLDialect, OperatorsAndDenseOperators)
{
    const PostgresDialect pg;
    const auto ops = pg.operators();
    const auto dense = pg.dense_operators();
    EXPECT_EQ(dense, (std::vector<std::string>{"::", ":"}));
    EXPECT_NE(std::find(ops.begin(), ops.end(), "::"), ops.end());
    EXPECT_EQ(std::find(ops.begin(), ops.end(), ":"), ops.end());
    EXPECT_EQ(StandardSQLDialect().operators(), (std::vector<std::string>{"||"}));
    EXPECT_TRUE(StandardSQLDialect().dense_operators().empty());
}

// The first list that holds a word gives its kind: CASE and END are block
// parentheses although they are also clause keywords, and clause words are
// never plain reserved words.
TEST(SQLDialect, KindsThroughTheTokenizer)
{
    struct Case {
        const char* word;
        TokenType postgres;
        TokenType standard;
    };
    const std::vector<Case> cases = {
        {"case", TokenType::TOKEN_TYPE_OPEN_PAREN, TokenType::TOKEN_TYPE_OPEN_PAREN},
        {"END", TokenType::TOKEN_TYPE_CLOSE_PAREN, TokenType::TOKEN_TYPE_CLOSE_PAREN},
        {"FROM", TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL, TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {"SELECT DISTINCT", TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL, TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {"AND", TokenType::TOKEN_TYPE_RESERVED_NEWLINE, TokenType::TOKEN_TYPE_RESERVED_NEWLINE},
        {"JOIN", TokenType::TOKEN_TYPE_RESERVED_NEWLINE, TokenType::TOKEN_TYPE_RESERVED_NEWLINE},
        {"EXCEPT", TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL, TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT},
        {"UNION ALL", TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT, TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT},
        {"SET CURRENT SCHEMA", TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL, TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {"VACUUM", TokenType::TOKEN_TYPE_RESERVED, TokenType::TOKEN_TYPE_WORD},
        {"MERGE", TokenType::TOKEN_TYPE_WORD, TokenType::TOKEN_TYPE_RESERVED},
    };
    auto pg = SQLTokenizer::create(PostgresDialect::create());
    auto std_sql = SQLTokenizer::create(StandardSQLDialect::create());
    for (const auto& c : cases) {
        const std::string text = c.word;
        pg->setup(text);
        std_sql->setup(text);
        const auto a = pg->read_token();
        const auto b = std_sql->read_token();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->type, c.postgres) << "PostgreSQL " << c.word;
        EXPECT_EQ(b->type, c.standard) << "standard " << c.word;
        EXPECT_EQ(a->val, text) << "PostgreSQL reads the whole phrase";
    }
}

} // namespace
