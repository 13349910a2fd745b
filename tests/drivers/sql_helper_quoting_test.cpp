#include "drivers/sql_helper.hpp"
#include "quoting_round_trip_cases.hpp"

#include <json-glib/json-glib.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

// redis-cli's (and the server's inline-command) argument splitter, exported by
// libhiredis; its header is not C++-clean, so only what is used is declared.
extern "C" {
char** sdssplitargs(const char* line, int* argc);
void sdsfreesplitres(char** tokens, int count);
}

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;
using std::nullopt;
using Wrap = std::function<std::string(std::optional<std::string_view>)>;

struct WrapCase {
    const char* function;
    Wrap wrap;
    std::optional<std::string> input;
    std::string output;
};

TEST(SQLHelperQuoting, WrappersAreExactToTheByte)
{
    const WrapCase cases[] = {
        {"add_single_quote", H::add_single_quote, "O'Brien", "'O''Brien'"},
        {"add_single_quote", H::add_single_quote, "", "''"},
        {"add_single_quote", H::add_single_quote, nullopt, "NULL"},
        {"add_single_quote", H::add_single_quote, "a\\b", "'a\\b'"},
        {"add_single_quote", H::add_single_quote, "''", "''''''"},
        {"add_single_quote_and_escape_slash", H::add_single_quote_and_escape_slash, "a\\b'c", "'a\\\\b''c'"},
        {"add_single_quote_and_escape_slash", H::add_single_quote_and_escape_slash, "\\", "'\\\\'"},
        {"add_single_quote_and_escape_slash", H::add_single_quote_and_escape_slash, "\"", "'\"'"},
        {"add_single_quote_and_escape_slash", H::add_single_quote_and_escape_slash, nullopt, "NULL"},
        {"add_backtick", H::add_backtick, "a`b", "`a``b`"},
        {"add_backtick", H::add_backtick, "", "``"},
        {"add_backtick", H::add_backtick, nullopt, "NULL"},
        {"add_bracket", H::add_bracket, "a]b", "[a]]b]"},
        {"add_bracket", H::add_bracket, "[x", "[[x]"},
        {"add_bracket", H::add_bracket, nullopt, "NULL"},
        {"add_parenthesis", H::add_parenthesis, "a)(b", "(a)(b)"},
        {"add_parenthesis", H::add_parenthesis, "", "()"},
        {"add_parenthesis", H::add_parenthesis, nullopt, "NULL"},
        {"add_double_quote", H::add_double_quote, "\"", "\"\"\"\""},
        {"add_double_quote", H::add_double_quote, "My Table", "\"My Table\""},
        {"add_double_quote", H::add_double_quote, "a\\b'c", "\"a\\b'c\""},
        {"add_double_quote", H::add_double_quote, "", "\"\""},
        {"add_double_quote", H::add_double_quote, nullopt, "NULL"},
        {"add_double_quote_escaped", H::add_double_quote_escaped, "\"", "\"\\\"\""},
        {"add_double_quote_escaped", H::add_double_quote_escaped, "\\", "\"\\\\\""},
        {"add_double_quote_escaped", H::add_double_quote_escaped, "it's ü", "\"it's ü\""},
        {"add_double_quote_escaped", H::add_double_quote_escaped, "a\nb\tc\x01", "\"a\\nb\\tc\\u0001\""},
        {"add_double_quote_escaped", H::add_double_quote_escaped, nullopt, "NULL"},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, "\"My Table\"", "\"My Table\""},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, "\"a\"\"b\"", "\"a\"\"b\""},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, "\"\"", "\"\""},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, "\"", "\"\"\"\""},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, "\"a\"b\"", "\"\"\"a\"\"b\"\"\""},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, "\"a\"\"\"", "\"a\"\"\""}, // the name a"
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, "my table", "\"my table\""},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, "", "\"\""},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed, nullopt, "NULL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.wrap(c.input), c.output) << c.function << "(" << c.input.value_or("<absent>") << ")";
    }
}

TEST(SQLHelperQuoting, WrappersWorkOnArbitraryBytes)
{
    const std::string bytes("\xff\xfe\0'\"`]\x80", 8);
    EXPECT_EQ(H::add_single_quote(bytes), std::string("'\xff\xfe\0''\"`]\x80'", 11));
    EXPECT_EQ(H::add_bracket(bytes), std::string("[\xff\xfe\0'\"`]]\x80]", 11));
    EXPECT_EQ(H::add_double_quote(bytes), std::string("\"\xff\xfe\0'\"\"`]\x80\"", 11));
}

TEST(SQLHelperQuoting, ListsKeepOrderAndTurnAbsentEntriesIntoNull)
{
    const std::vector<std::string> names = {"a", "b\"c", ""};
    EXPECT_EQ(H::add_quotes(names), (std::vector<std::string>{"\"a\"", "\"b\"\"c\"", "\"\""}));
    EXPECT_EQ(H::add_backticks(names), (std::vector<std::string>{"`a`", "`b\"c`", "``"}));
    EXPECT_EQ(H::add_brackets(names), (std::vector<std::string>{"[a]", "[b\"c]", "[]"}));

    const std::vector<std::optional<std::string>> with_absent = {"x]", nullopt, "y`"};
    EXPECT_EQ(H::add_quotes(with_absent), (std::vector<std::string>{"\"x]\"", "NULL", "\"y`\""}));
    EXPECT_EQ(H::add_backticks(with_absent), (std::vector<std::string>{"`x]`", "NULL", "`y```"}));
    EXPECT_EQ(H::add_brackets(with_absent), (std::vector<std::string>{"[x]]]", "NULL", "[y`]"}));
    EXPECT_TRUE(H::add_quotes(std::vector<std::string>{}).empty());
}

// Splits a command line the way redis-cli and the server's inline protocol do.
std::vector<std::string> split_redis_arguments(const std::string& line)
{
    int count = 0;
    char** tokens = sdssplitargs(line.c_str(), &count);
    if (!tokens) {
        return {"<unbalanced quotes>"};
    }
    std::vector<std::string> out(tokens, tokens + count);
    sdsfreesplitres(tokens, count);
    return out;
}

TEST(SQLHelperRedisQuoting, QuotesOnlyWhatTheCommandLineWouldSplitOrStrip)
{
    const std::pair<const char*, const char*> cases[] = {
        {"hello", "hello"},
        {"hello world", "\"hello world\""},
        {"'x'", "\"'x'\""},
        {"tab\tonly", "tab\tonly"},
        {"back\\slash", "back\\slash"}, // needs no quotes, so stays as it is
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a b\\c", "\"a b\\\\c\""}, // quoted: the backslash is escaped
        {"line\nfeed", "\"line\nfeed\""},
        {"", ""},
    };
    for (const auto& [value, quoted] : cases) {
        EXPECT_EQ(H::redis_add_quote_if_needed(value), quoted) << value;
    }
}

TEST(SQLHelperRedisQuoting, QuotedPasswordsComeBackWhole)
{
    // The passwords that need quoting; backslashes inside quotes used to be
    // read as escapes and change the password.
    for (const char* password : {"p a s s", "x\\\" y", "'both ends'", "a\\b c", "ends with \\", "\\x41 \\n",
                                 "\"", "new\nline", "cr\rhere", "\\\\ \"\""}) {
        const std::string line = std::string("AUTH admin ") + H::redis_add_quote_if_needed(password);
        EXPECT_EQ(split_redis_arguments(line), (std::vector<std::string>{"AUTH", "admin", password})) << line;
    }
}

TEST(SQLHelperQuoting, EscapedDoubleQuoteIsAJsonString)
{
    for (const char* value : {"plain", "\"", "\\", "back\\slash \"q\"", "line\nbreak\r\n", "tab\t", "\x01\x1f\x7f",
                              "ünï 名 😀", "</script>", ""}) {
        const std::string document = "{\"v\": " + H::add_double_quote_escaped(value) + "}";
        std::unique_ptr<JsonParser, decltype(&g_object_unref)> parser(json_parser_new(), &g_object_unref);
        GError* error = nullptr;
        ASSERT_TRUE(json_parser_load_from_data(parser.get(), document.c_str(), -1, &error))
            << document << ": " << (error ? error->message : "");
        JsonObject* object = json_node_get_object(json_parser_get_root(parser.get()));
        EXPECT_STREQ(json_object_get_string_member(object, "v"), value) << document;
    }
}

TEST(SQLHelperQuoting, CleanItemQuoteUndoesIdentifierQuoting)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[dbo]", "dbo"},
        {"\"a\"\"b\"", "a\"b"},
        {"bare", "bare"},
        {"[a]]b]", "a]b"},
        {"[a\"\"b]", "a\"\"b"}, // inside brackets a double quote is an ordinary character
        {"\"\"", ""},
        {"\"", "\""},
        {"`x`", "`x`"},
        {"\"a", "\"a"},
        {"", ""},
    };
    for (const auto& [quoted, name] : cases) {
        EXPECT_EQ(H::clean_item_quote(quoted), name) << quoted;
    }
    for (const auto& round_trip : Ostrel::Test::quoting_round_trips()) {
        EXPECT_EQ(H::clean_item_quote(H::add_double_quote(round_trip.name)), round_trip.name);
        EXPECT_EQ(H::clean_item_quote(H::add_bracket(round_trip.name)), round_trip.name);
    }
}

TEST(SQLHelperQuoting, HexLiterals)
{
    const std::pair<const char*, bool> cases[] = {
        {"X''", true},     {"x'0A'", true},  {"X'deadBEEF'", true}, {"X'0'", false},  {"X'0G'", false},
        {"X'", false},     {"0x0A", false},  {"'0A'", false},       {"X'0A", false},  {"X\"0A\"", false},
        {"X'0A' ", false}, {"X'0 A'", false}, {"", false},          {"x'''", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(H::is_hex_literal(text), expected) << text;
    }
}

TEST(SQLHelperQuoting, ContainsComparesWholeEntriesByteForByte)
{
    const std::vector<std::string> names = {"id", "Name", ""};
    EXPECT_TRUE(H::contains(names, "Name"));
    EXPECT_FALSE(H::contains(names, "name"));
    EXPECT_FALSE(H::contains(names, "Nam"));
    EXPECT_TRUE(H::contains(names, ""));
    EXPECT_FALSE(H::contains(std::vector<std::string>{}, "id"));

    const std::vector<std::optional<std::string>> with_absent = {nullopt, "x"};
    EXPECT_TRUE(H::contains(with_absent, "x"));
    EXPECT_FALSE(H::contains(with_absent, ""));
    EXPECT_FALSE(H::contains(with_absent, "NULL"));

    const char* const chosen[] = {"users", nullptr, "orders"};
    EXPECT_TRUE(H::contains_arr(chosen, "orders"));
    EXPECT_FALSE(H::contains_arr(chosen, "Orders"));
    EXPECT_FALSE(H::contains_arr(std::span<const char* const>(chosen, 1), "orders"));
    EXPECT_FALSE(H::contains_arr({}, "users"));
}

using Sqlite = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

TEST(SQLHelperQuoting, SqliteReadsBackQuotedNamesAndLiterals)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    Sqlite db(raw, &sqlite3_close);

    const std::pair<const char*, Wrap> identifier_quoters[] = {
        {"add_double_quote", H::add_double_quote},
        {"add_backtick", H::add_backtick},
        {"add_double_quote_if_needed", H::add_double_quote_if_needed},
    };
    for (const auto& [quoter, quote] : identifier_quoters) {
        for (const auto& c : Ostrel::Test::quoting_round_trips()) {
            const std::string sql = "SELECT " + H::add_single_quote(c.value) + " AS " + quote(c.name);
            SCOPED_TRACE(std::string(quoter) + ": " + sql);
            sqlite3_stmt* raw_statement = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db.get(), sql.c_str(), static_cast<int>(sql.size()), &raw_statement,
                                         nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(db.get());
            Statement statement(raw_statement, &sqlite3_finalize);
            ASSERT_EQ(sqlite3_step(statement.get()), SQLITE_ROW);
            // add_double_quote_if_needed leaves names such as "" as they are,
            // so they come back unwrapped.
            const std::string expected_name =
                std::string(quoter) == "add_double_quote_if_needed" ? H::clean_item_quote(quote(c.name)) : c.name;
            EXPECT_EQ(sqlite3_column_name(statement.get(), 0), expected_name);
            if (!c.value) {
                EXPECT_EQ(sqlite3_column_type(statement.get(), 0), SQLITE_NULL);
                continue;
            }
            ASSERT_EQ(sqlite3_column_type(statement.get(), 0), SQLITE_TEXT);
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
            EXPECT_EQ(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement.get(), 0))), *c.value);
        }
    }
}

} // namespace
