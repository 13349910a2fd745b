// The MySQL, MariaDB, Redshift and T-SQL dialects: list sizes, how they
// differ from each other, and the kinds the SQL tokenizer gives through them.
#include "library/sql_formatter/dialect/mariadb_dialect.hpp"
#include "library/sql_formatter/dialect/mysql_dialect.hpp"
#include "library/sql_formatter/dialect/redshift_dialect.hpp"
#include "library/sql_formatter/dialect/tsql_dialect.hpp"
#include "tokenizer/sql_tokenizer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace Ostrel;
using TT = TokenType;

using Slot = std::function<std::vector<std::string>(const SQLDialect&)>;
const std::vector<Slot> slots = {
    &SQLDialect::line_comment_types, &SQLDialect::reserved_select, &SQLDialect::reserved_top_level_words,
    &SQLDialect::reserved_top_level_words_no_indent, &SQLDialect::reserved_new_line_words, &SQLDialect::reserved_words,
    &SQLDialect::special_word_chars, &SQLDialect::string_types, &SQLDialect::open_parens, &SQLDialect::close_parens,
    &SQLDialect::indexed_placeholder_types, &SQLDialect::named_placeholder_types, &SQLDialect::operators,
    &SQLDialect::dense_operators,
};

TEST(SQLDialectOthers, ListSizes)
{
    const MySQLDialect mysql;
    const MariaDBDialect maria;
    const RedshiftDialect redshift;
    const TSQLDialect tsql;
    const std::vector<std::pair<const SQLDialect*, std::vector<std::size_t>>> expected = {
        {&mysql, {2, 3, 17, 5, 17, 261, 0, 0, 2, 2, 1, 0, 10, 0}},
        {&maria, {2, 3, 17, 5, 17, 248, 0, 0, 2, 2, 1, 0, 10, 0}},
        {&redshift, {1, 2, 117, 0, 24, 261, 2, 0, 1, 1, 1, 3, 6, 1}},
        {&tsql, {1, 2, 21, 5, 24, 185, 2, 0, 2, 2, 1, 1, 15, 1}},
    };
    for (const auto& [dialect, sizes] : expected) {
        for (std::size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ(slots[i](*dialect).size(), sizes[i]) << typeid(*dialect).name() << " slot " << i;
    }
    const auto top = redshift.reserved_top_level_words();
    EXPECT_EQ(std::set<std::string>(top.begin(), top.end()).size(), 81u);
}

TEST(SQLDialectOthers, SharedLists)
{
    const MySQLDialect mysql;
    const MariaDBDialect maria;
    const RedshiftDialect redshift;
    const TSQLDialect tsql;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i != 5) {
            EXPECT_EQ(slots[i](maria), slots[i](mysql)) << "slot " << i;
        }
    }
    EXPECT_EQ(redshift.reserved_words(), mysql.reserved_words());
    EXPECT_EQ(tsql.reserved_new_line_words(), redshift.reserved_new_line_words());
    const auto maria_words = maria.reserved_words();
    const auto mysql_list = mysql.reserved_words();
    const std::set<std::string> mysql_words(mysql_list.begin(), mysql_list.end());
    int shared = 0;
    for (const auto& word : maria_words)
        shared += mysql_words.count(word) ? 1 : 0;
    EXPECT_EQ(shared, 232);
}

TokenType kind_of(const std::shared_ptr<SQLDialect>& dialect, const std::string& text)
{
    auto tokenizer = SQLTokenizer::create(dialect);
    tokenizer->setup(text);
    const auto tokens = tokenizer->get_all_tokens();
    return tokens.empty() ? TT::TOKEN_TYPE_ANY : tokens.front()->type;
}

TEST(SQLDialectOthers, KindsThroughTheTokenizer)
{
    const std::shared_ptr<SQLDialect> mysql = MySQLDialect::create();
    const std::shared_ptr<SQLDialect> maria = MariaDBDialect::create();
    const std::shared_ptr<SQLDialect> redshift = RedshiftDialect::create();
    const std::shared_ptr<SQLDialect> tsql = TSQLDialect::create();
    struct Case {
        std::shared_ptr<SQLDialect> dialect;
        const char* text;
        TT kind;
    };
    const std::vector<Case> cases = {
        {mysql, "case", TT::TOKEN_TYPE_OPEN_PAREN},
        {mysql, "end", TT::TOKEN_TYPE_CLOSE_PAREN},
        {mysql, "straight_join", TT::TOKEN_TYPE_RESERVED_NEWLINE},
        {mysql, "natural left outer join", TT::TOKEN_TYPE_RESERVED_NEWLINE},
        {mysql, "minus", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT},
        {mysql, "intersect", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT},
        {mysql, "<=>", TT::TOKEN_TYPE_OPERATOR},
        {maria, "intersect", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT},
        {maria, "returning", TT::TOKEN_TYPE_RESERVED},
        {redshift, "case", TT::TOKEN_TYPE_RESERVED},
        {redshift, "end", TT::TOKEN_TYPE_WORD},
        {redshift, "union", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {redshift, "vacuum", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {redshift, "null as", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {redshift, "intersect all", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {redshift, "||/", TT::TOKEN_TYPE_OPERATOR},
        {tsql, "case", TT::TOKEN_TYPE_OPEN_PAREN},
        {tsql, "top", TT::TOKEN_TYPE_RESERVED},
        {tsql, "limit", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {tsql, "outer apply", TT::TOKEN_TYPE_RESERVED_NEWLINE},
        {tsql, "cross", TT::TOKEN_TYPE_RESERVED},
        {tsql, "within group", TT::TOKEN_TYPE_RESERVED},
        {tsql, "within", TT::TOKEN_TYPE_WORD},
        {tsql, "except", TT::TOKEN_TYPE_RESERVED_TOP_LEVEL},
        {tsql, "!<", TT::TOKEN_TYPE_OPERATOR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kind_of(c.dialect, c.text), c.kind) << typeid(*c.dialect).name() << " " << c.text;
}

} // namespace
