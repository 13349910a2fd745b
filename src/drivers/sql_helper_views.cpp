#include "drivers/sql_helper_views.hpp"

#include "drivers/sql_helper_quoting.hpp"

#include <glib.h>

#include <optional>
#include <regex>
#include <vector>

namespace Ostrel::SQLHelper {

namespace {

bool is_blank(char c)
{
    return g_ascii_isspace(c);
}

std::string_view strip(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ---- A small lexer: enough of SQL to find the FROM clause. ----------------

enum class TokenKind { Word, QuotedName, String, Symbol };

struct Token {
    TokenKind kind;
    std::string text;  // as written
    int depth = 0;     // parentheses open around the token
};

bool is_word_byte(unsigned char c)
{
    return g_ascii_isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// End of a quoted run that starts at `begin` (the opening quote) and closes
// with `close`, a doubled `close` standing for itself; the text's end when
// the run is not closed.
size_t end_of_quoted(std::string_view text, size_t begin, char close)
{
    size_t i = begin + 1;
    while (i < text.size()) {
        if (text[i] == close) {
            if (i + 1 < text.size() && text[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

// The tokens of the first statement of `text` (up to a ";" outside
// parentheses), comments left out.
std::vector<Token> tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_blank(c)) {
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            const size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (c == '\'') {
            const size_t end = end_of_quoted(text, i, '\'');
            tokens.push_back({TokenKind::String, std::string(text.substr(i, end - i)), depth});
            i = end;
        } else if (c == '"' || c == '`' || c == '[') {
            const size_t end = end_of_quoted(text, i, c == '[' ? ']' : c);
            tokens.push_back({TokenKind::QuotedName, std::string(text.substr(i, end - i)), depth});
            i = end;
        } else if (is_word_byte(static_cast<unsigned char>(c))) {
            size_t end = i;
            while (end < text.size() && is_word_byte(static_cast<unsigned char>(text[end])))
                ++end;
            tokens.push_back({TokenKind::Word, std::string(text.substr(i, end - i)), depth});
            i = end;
        } else {
            if (c == ';' && depth == 0)
                break;
            if (c == ')' && depth > 0)
                --depth;
            tokens.push_back({TokenKind::Symbol, std::string(1, c), depth});
            if (c == '(')
                ++depth;
            ++i;
        }
    }
    return tokens;
}

bool is_word(const Token& token, const char* word)
{
    return token.kind == TokenKind::Word && g_ascii_strcasecmp(token.text.c_str(), word) == 0;
}

bool is_word_among(const Token& token, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (is_word(token, word))
            return true;
    }
    return false;
}

// Keywords after which the FROM clause of a one-table query has ended.
bool ends_from_clause(const Token& token)
{
    return is_word_among(token, {"WHERE", "GROUP", "HAVING", "WINDOW", "QUALIFY", "ORDER", "LIMIT",
                                    "OFFSET", "FETCH", "FOR"});
}

bool is_name(const Token& token)
{
    return token.kind == TokenKind::Word || token.kind == TokenKind::QuotedName;
}

// A name as the database knows it: quotes removed, doubled quotes undone.
std::string unquoted(const Token& token)
{
    if (token.kind != TokenKind::QuotedName)
        return token.text;
    const std::string& text = token.text;
    if (text.size() >= 2 && text.front() == '`' && text.back() == '`') {
        std::string out;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            out += text[i];
            if (text[i] == '`' && i + 2 < text.size() && text[i + 1] == '`')
                ++i;
        }
        return out;
    }
    return clean_item_quote(text);
}

} // namespace

std::string mysql_view_replace_statement(const std::string& schema, const std::string& name,
    const std::string& definition, bool terminate)
{
    std::string_view text = strip(definition);
    while (!text.empty() && text.back() == ';') {
        text.remove_suffix(1);
        text = strip(text);
    }

    static const std::regex create_prefix(R"(^CREATE\s+(OR\s+REPLACE\s+)?)", std::regex::icase);
    std::string statement;
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(text.begin(), text.end(), match, create_prefix)) {
        statement = "CREATE OR REPLACE " + std::string(text.substr(static_cast<size_t>(match.length(0))));
    } else {
        statement = "CREATE OR REPLACE VIEW " + add_backtick(schema) + "." + add_backtick(name) + " AS "
            + std::string(text);
    }
    if (terminate)
        statement += ";";
    return statement;
}

QueryTable get_table_from_query(std::string_view q)
{
    QueryTable found;
    const std::string_view text = strip(q);
    if (text.size() < 6 || g_ascii_strncasecmp(text.data(), "select", 6) != 0)
        return found;

    const std::vector<Token> tokens = tokenize(text);
    if (tokens.empty() || !is_word(tokens.front(), "SELECT"))
        return found;

    size_t i = 0;
    while (i < tokens.size() && !(tokens[i].depth == 0 && is_word(tokens[i], "FROM")))
        ++i;
    if (i == tokens.size())
        return found;
    ++i;

    // [schema.]table
    std::vector<std::string> parts;
    while (true) {
        if (i == tokens.size() || !is_name(tokens[i]))
            return found;
        parts.push_back(unquoted(tokens[i]));
        ++i;
        if (i == tokens.size() || tokens[i].kind != TokenKind::Symbol || tokens[i].text != ".")
            break;
        ++i;
    }
    if (parts.empty() || parts.size() > 2 || parts.back().empty())
        return found;

    // An optional alias.
    if (i < tokens.size() && is_word(tokens[i], "AS")) {
        ++i;
        if (i == tokens.size() || !is_name(tokens[i]))
            return found;
        ++i;
    } else if (i < tokens.size() && is_name(tokens[i]) && !ends_from_clause(tokens[i])) {
        ++i;
    }

    // Only the end of the statement or the clauses of a one-table query.
    if (i < tokens.size() && !ends_from_clause(tokens[i]))
        return found;
    for (; i < tokens.size(); ++i) {
        if (tokens[i].depth == 0 && is_word_among(tokens[i], {"UNION", "INTERSECT", "EXCEPT", "MINUS"}))
            return found;
    }

    if (parts.size() == 2)
        found.schema = parts.front();
    found.table = parts.back();
    return found;
}

} // namespace Ostrel::SQLHelper
