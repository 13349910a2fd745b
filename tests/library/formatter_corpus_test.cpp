// The formatter over about 1 MB of real SQL, for every dialect and style:
// formatting twice gives what formatting once gave, and neither beautify nor
// uglify changes the sequence of units the database reads.
#include "library/sql_formatter/dialect/mariadb_dialect.hpp"
#include "library/sql_formatter/dialect/mysql_dialect.hpp"
#include "library/sql_formatter/dialect/postgresql_dialect.hpp"
#include "library/sql_formatter/dialect/redshift_dialect.hpp"
#include "library/sql_formatter/dialect/standardsql_dialect.hpp"
#include "library/sql_formatter/dialect/tsql_dialect.hpp"
#include "library/sql_formatter/formatter.hpp"
#include "support/sql_corpus.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using TT = TokenType;

struct NamedDialect {
    const char* name;
    std::function<std::shared_ptr<SQLDialect>()> make;
};

const std::vector<NamedDialect>& dialects()
{
    static const std::vector<NamedDialect> all = {
        {"PostgreSQL", [] { return PostgresDialect::create(); }},
        {"standard", [] { return StandardSQLDialect::create(); }},
        {"MySQL", [] { return MySQLDialect::create(); }},
        {"MariaDB", [] { return MariaDBDialect::create(); }},
        {"Redshift", [] { return RedshiftDialect::create(); }},
        {"T-SQL", [] { return TSQLDialect::create(); }},
    };
    return all;
}

bool is_keyword_kind(TT type)
{
    switch (type) {
    case TT::TOKEN_TYPE_RESERVED:
    case TT::TOKEN_TYPE_RESERVED_TOP_LEVEL:
    case TT::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT:
    case TT::TOKEN_TYPE_RESERVED_NEWLINE:
    case TT::TOKEN_TYPE_OPEN_PAREN:
    case TT::TOKEN_TYPE_CLOSE_PAREN:
        return true;
    default:
        return false;
    }
}

// A unit as the comparison sees it: block comments without their white
// space (their inner lines are re-indented), line comments and command
// lines without trailing white space, keywords in upper case when a keyword
// case was applied; every other unit exactly as written.
std::string normalized(const Token& token, bool case_applied)
{
    std::string text = token.val;
    if (token.type == TT::TOKEN_TYPE_BLOCK_COMMENT) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    } else if (token.type == TT::TOKEN_TYPE_LINE_COMMENT) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
    } else if (case_applied && is_keyword_kind(token.type)) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        }
    }
    return std::to_string(static_cast<int>(token.type)) + ":" + text;
}

std::vector<std::string> units(const std::vector<TokenPtr>& tokens, bool case_applied)
{
    std::vector<std::string> result;
    for (const auto& token : tokens) {
        if (token->type != TT::TOKEN_TYPE_WHITESPACE)
            result.push_back(normalized(*token, case_applied));
    }
    // White space at the end of the text goes, even inside a quoted text
    // that the text never closes.
    while (!result.empty() && !result.back().empty() && g_ascii_isspace(result.back().back()))
        result.back().pop_back();
    return result;
}

// Empty when equal, else where the two first differ.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            std::string context;
            for (std::size_t j = i >= 5 ? i - 5 : 0; j < std::min(n, i + 3); ++j)
                context += "\n   [" + std::to_string(j) + "] " + a[j] + "   |   " + b[j];
            return "unit " + std::to_string(i) + " differs:" + context + "\n   first:  " + a[i].substr(0, 300) +
                   "\n   second: " + b[i].substr(0, 300);
        }
    }
    if (a.size() != b.size())
        return "unit counts differ: " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return {};
}

std::string first_text_difference(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return {};
    const std::size_t from = i >= 300 ? i - 300 : 0;
    return "texts differ at byte " + std::to_string(i) + ":\n--- once:\n" + a.substr(from, 500) +
           "\n--- twice:\n" + b.substr(from, 500);
}

const std::string& corpus(const std::string& conninfo, std::string* error)
{
    static std::string text;
    if (text.empty()) {
        std::string schema = Test::unique_name("fmt_corpus");
        for (char& c : schema)
            c = g_ascii_tolower(c);
        text = Test::pg_dump_text(conninfo, schema, true, true, false, error);
        if (!text.empty())
            Test::append_queries(text, 1024 * 1024, false);
    }
    return text;
}

TEST(FormatterCorpus, FormattingIsStableAndKeepsEveryUnit)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    std::string error;
    const std::string& sql = corpus(conninfo, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GE(sql.size(), 1024u * 1024u);
    ASSERT_NE(sql.find("COPY "), std::string::npos);
    ASSERT_NE(sql.find("INSERT INTO "), std::string::npos);
    ASSERT_NE(sql.find("AS $$"), std::string::npos);

    struct Style {
        Models::IndentStyle style;
        FormatterKeywordCase keyword_case;
        const char* indent;
    };
    const std::vector<Style> styles = {
        {Models::OSTREL_MODELS_INDENT_STYLE_STANDARD, FORMATTER_KEYWORD_CASE_UPPER, "    "},
        {Models::OSTREL_MODELS_INDENT_STYLE_STANDARD, FORMATTER_KEYWORD_CASE_LOWER, "\t"},
        {Models::OSTREL_MODELS_INDENT_STYLE_STANDARD, FORMATTER_KEYWORD_CASE_PRESERVE, "  "},
        {Models::OSTREL_MODELS_INDENT_STYLE_TABULAR_LEFT, FORMATTER_KEYWORD_CASE_UPPER, "    "},
        {Models::OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT, FORMATTER_KEYWORD_CASE_LOWER, "    "},
    };
    for (const auto& dialect : dialects()) {
        auto formatter = Formatter::create(dialect.make());
        const std::vector<std::string> input_units = units(formatter->tokenize(sql), false);
        const std::vector<std::string> input_units_cased = units(formatter->tokenize(sql), true);
        for (const auto& style : styles) {
            SCOPED_TRACE(std::string(dialect.name) + ", style " + std::to_string(style.style) + ", case " +
                         formatter_keyword_case_nick(style.keyword_case));
            formatter->set_keyword_case(style.keyword_case);
            formatter->set_indent_options(style.indent, style.style);
            const std::string once = formatter->format(sql);
            const std::string twice = formatter->format(once);
            EXPECT_EQ(first_text_difference(once, twice), "");
            const bool cased = style.keyword_case != FORMATTER_KEYWORD_CASE_PRESERVE;
            EXPECT_EQ(first_difference(cased ? input_units_cased : input_units,
                                       units(formatter->tokenize(once), cased)),
                      "");
        }
        const std::string compact = formatter->uglify(sql);
        EXPECT_EQ(first_difference(input_units, units(formatter->tokenize(compact), false)), "") << dialect.name;
    }
}

} // namespace
