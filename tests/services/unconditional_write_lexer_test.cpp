#include "services/unconditional_write_lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel::Services;

constexpr auto MYSQL = OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_MYSQL;
constexpr auto PG = OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL;
constexpr auto MSSQL = OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER;
constexpr auto SQLITE = OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE;
constexpr auto DUCKDB = OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_DUCKDB;
constexpr auto ATHENA = OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_ATHENA;

// Tokens written compactly: kind letter (Q V W F O) and the token's text.
std::vector<std::string> lex(const std::string& text, UnconditionalWriteDetectorDialect dialect)
{
    static const char kinds[] = {'Q', 'V', 'W', 'F', 'O'};
    std::vector<std::string> out;
    for (const auto& token : UnconditionalWriteLexer::tokenize(text, dialect)) {
        EXPECT_LE(0, token.start);
        EXPECT_LT(token.start, token.end);
        EXPECT_LE(static_cast<size_t>(token.end), text.size());
        if (token.kind == OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_OTHER) {
            EXPECT_EQ(1, token.end - token.start);
        }
        out.push_back(std::string(1, kinds[token.kind]) + ":" +
                      text.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.end - token.start)));
    }
    return out;
}

using Tokens = std::vector<std::string>;

struct LexCase {
    const char* name;
    UnconditionalWriteDetectorDialect dialect;
    std::string text;
    Tokens tokens;
};

TEST(UnconditionalWriteLexerTest, CutsTextPerDialect)
{
    const std::vector<LexCase> cases = {
        {"dashes inside a string", PG, "UPDATE t SET a = 'x -- y'",
         {"W:UPDATE", "W:t", "W:SET", "W:a", "O:=", "Q:'x -- y'"}},
        {"mysql dashes need a space", MYSQL, "DELETE FROM t --x", {"W:DELETE", "W:FROM", "W:t", "O:-", "O:-", "W:x"}},
        {"pg dash comment", PG, "DELETE FROM t --x", {"W:DELETE", "W:FROM", "W:t"}},
        {"mysql hash comment", MYSQL, "# note\nDELETE FROM t", {"W:DELETE", "W:FROM", "W:t"}},
        {"pg hash is punctuation", PG, "# note\nDELETE FROM t", {"O:#", "W:note", "W:DELETE", "W:FROM", "W:t"}},
        {"pg nested comment", PG, "/* a /* b */ c */ DELETE", {"W:DELETE"}},
        {"mysql comments do not nest", MYSQL, "/* a /* b */ c */ DELETE", {"W:c", "O:*", "O:/", "W:DELETE"}},
        {"pg DO body", PG, "DO $$ BEGIN UPDATE t SET a = 1; END $$",
         {"W:DO", "F:$$", "W:BEGIN", "W:UPDATE", "W:t", "W:SET", "W:a", "O:=", "W:1", "O:;", "W:END", "F:$$"}},
        {"pg dollar string without AS", PG, "SELECT $$UPDATE t SET a = 1$$", {"W:SELECT", "Q:$$UPDATE t SET a = 1$$"}},
        {"duckdb dollar string after AS", DUCKDB, "AS $$UPDATE t$$", {"W:AS", "Q:$$UPDATE t$$"}},
        {"pg string inside named body", PG, "AS $f$ $x$ a $x$ $f$", {"W:AS", "F:$f$", "Q:$x$ a $x$", "F:$f$"}},
        {"comment between AS and tag", PG, "AS /* c */ $$ x $$", {"W:AS", "F:$$", "W:x", "F:$$"}},
        {"unterminated string", PG, "'abc", {"Q:'abc"}},
        {"qualified names and variables", MSSQL, "t.col @@ROWCOUNT @a@b", {"W:t.col", "V:@@ROWCOUNT", "W:@a@b"}},
        {"multibyte word", PG, "t\xC3\xA4", {"W:t\xC3\xA4"}},
        {"mysql backslash escape", MYSQL, "'it\\'s'", {"Q:'it\\'s'"}},
        {"pg backslash is no escape", PG, "'it\\'s'", {"Q:'it\\'", "W:s", "Q:'"}},
        {"pg E string", PG, "E'it\\'s'", {"W:E", "Q:'it\\'s'"}},
        {"mysql doubled quote gives two tokens", MYSQL, "'it''s'", {"Q:'it'", "Q:'s'"}},
        {"pg doubled quote", PG, "'it''s'", {"Q:'it''s'"}},
        {"sql server brackets double", MSSQL, "[a]]b]", {"Q:[a]]b]"}},
        {"sqlite brackets do not", SQLITE, "[a]]b]", {"Q:[a]", "O:]", "W:b", "O:]"}},
        {"sqlite backtick", SQLITE, "`a``b`", {"Q:`a``b`"}},
        {"pg backtick is punctuation", PG, "`a`", {"O:`", "W:a", "O:`"}},
        {"mysql delimiter directive", MYSQL, "DELIMITER //", {"F:DELIMITER ", "O:/", "O:/"}},
        {"delimiter without space", MYSQL, "delimiter;", {"W:delimiter", "O:;"}},
        {"athena marker", ATHENA, "$path$", {"F:$path$"}},
        {"positional parameter", PG, "$1", {"O:$", "W:1"}},
        {"positional parameter athena", ATHENA, "$1", {"O:$", "W:1"}},
        {"vertical tab is punctuation", PG, "a\vb", {"W:a", "O:\v", "W:b"}},
        {"unclosed block comment", PG, "a /* b", {"W:a"}},
        {"pg dollar inside words", PG, "a$b", {"W:a$b"}},
        {"mysql dollar is punctuation", MYSQL, "a$b", {"W:a", "O:$", "W:b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tokens, lex(c.text, c.dialect)) << c.name;
    }
}

TEST(UnconditionalWriteLexerTest, OffsetsCountBytes)
{
    const auto tokens = UnconditionalWriteLexer::tokenize("  \xC3\xA4 x", PG);
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ((UnconditionalWriteToken{OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD, 2, 4}), tokens[0]);
    EXPECT_EQ((UnconditionalWriteToken{OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD, 5, 6}), tokens[1]);
}

TEST(UnconditionalWriteLexerTest, EnumerationsAreRegistered)
{
    EXPECT_STREQ("OstrelServicesUnconditionalWriteDetectorDialect",
                 g_type_name(unconditional_write_detector_dialect_get_type()));
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(unconditional_write_token_kind_get_type()));
    EXPECT_STREQ("function", g_enum_get_value(klass, OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION)->value_nick);
    g_type_class_unref(klass);
}

} // namespace
