#include "drivers/sql_helper_auto_limit.hpp"

#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_urls.hpp"

#include <glib.h>

#include <algorithm>

#include <string_view>

namespace Ostrel::SQLHelper {

namespace {

// Statements of six bytes or fewer ("SELECT" alone) are never limited.
constexpr size_t shortest_statement = 6;
// The last words of a statement that are searched for an existing LIMIT.
constexpr int words_searched = 4;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim_end(std::string_view text)
{
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trim(std::string_view text)
{
    text = trim_end(text);
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    return text;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view word)
{
    return text.size() == word.size() && g_ascii_strncasecmp(text.data(), word.data(), word.size()) == 0;
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

// A byte of a bare name as the statement's dialects read it. Digits are left
// out so that a version number glued to a word ("/*!50000INTO") still lets
// the word be seen.
bool is_name_byte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return g_ascii_isalpha(c) || c == '_' || c == '$' || byte >= 0x80;
}

// Whether the text may do more than read: a ";" means a second statement to
// which the clause would attach, INTO means SELECT ... INTO, which stores its
// rows. Quotes and comments are not parsed, since where they end differs
// between dialects; a ";" or INTO inside them also counts.
bool may_write(std::string_view text)
{
    if (text.find(';') != std::string_view::npos)
        return true;
    size_t i = 0;
    while (i < text.size()) {
        if (!is_name_byte(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && is_name_byte(text[i]))
            ++i;
        if (equals_ignoring_ascii_case(text.substr(start, i - start), "into"))
            return true;
    }
    return false;
}

// Searches the last words of the statement for LIMIT, backwards. A ")" ends
// the search: the statement ends in a sub-query, a call or a list, and is
// limited. The first byte is never examined.
bool lacks_trailing_limit(std::string_view text)
{
    size_t word_length = 0;
    int words = 0;
    for (size_t i = text.size() - 1; i >= 1; --i) {
        const char c = text[i];
        if (c == ')')
            return true;
        if (g_ascii_isalnum(c)) {
            ++word_length;
            continue;
        }
        if (word_length > 0) {
            if (equals_ignoring_ascii_case(text.substr(i + 1, word_length), "LIMIT"))
                return false;
            if (++words == words_searched)
                return true;
            word_length = 0;
        }
    }
    return true;
}

} // namespace

bool should_limit(const std::string& statement)
{
    const std::string uncommented = remove_comment(statement);
    if (uncommented.size() <= shortest_statement)
        return false;

    const std::string text = remove_braces_if_needed(remove_semi_colon_if_needed(uncommented));
    if (text.size() <= shortest_statement)
        return false;

    if (g_ascii_strncasecmp(text.c_str(), "select", shortest_statement) != 0)
        return false;

    if (may_write(text))
        return false;

    return lacks_trailing_limit(text);
}

std::shared_ptr<AutoLimitQuery> get_query_with_limit(const std::string& query, int32_t limit,
                                                     bool driver_supports_limit)
{
    if (!driver_supports_limit || limit < 1 || !should_limit(query))
        return AutoLimitQuery::create(query);

    // A clause after a line comment on the last line would be commented out.
    const std::string_view stripped = trim(query);
    const size_t last_break = stripped.rfind('\n');
    const std::string_view last_line = last_break == std::string_view::npos ? stripped
                                                                            : stripped.substr(last_break + 1);
    const bool line_comment = last_line.find("--") != std::string_view::npos
                              || last_line.find('#') != std::string_view::npos;
    const char* separator = line_comment ? "\n" : " ";

    std::string_view body = trim_end(query);
    if (!body.empty() && body.back() == ';')
        body.remove_suffix(1);

    const std::string clause = "LIMIT " + std::to_string(limit);
    static constexpr std::string_view allow_filtering = "allow filtering";
    std::string final_query;
    if (ends_with_ignoring_ascii_case(body, allow_filtering)) {
        // The clause goes before ALLOW FILTERING, which replaces the blank in front of it.
        const size_t cut = std::min(body.size(), allow_filtering.size() + 1);
        final_query.append(body.substr(0, body.size() - cut));
        final_query.append(separator).append(clause).append(" ALLOW FILTERING;");
    } else {
        final_query.append(body).append(separator).append(clause).append(";");
    }
    return AutoLimitQuery::create_with_limit(query, final_query, true);
}

AutoLimitQueryList update_queries_with_limit(const std::vector<std::string>& queries, int32_t limit,
                                             bool driver_supports_limit)
{
    AutoLimitQueryList result;
    result.reserve(queries.size());
    for (const std::string& query : queries)
        result.push_back(get_query_with_limit(query, limit, driver_supports_limit));
    return result;
}

} // namespace Ostrel::SQLHelper
