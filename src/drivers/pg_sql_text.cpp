#include "drivers/pg_sql_text.hpp"

#include "drivers/sql_helper_quoting.hpp"

#include <cctype>
#include <optional>

namespace Ostrel::Drivers::PGSQLText {

namespace {

constexpr size_t npos = std::string_view::npos;

bool is_word_char(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The end (one past) of the quoted piece that starts at `i`, npos when it
// is not closed. `i` is at a "'", a "\"" or a "$" that opens a dollar quote;
// `escapes` makes a backslash escape the next character (E'' strings).
size_t quoted_end(std::string_view text, size_t i, bool escapes)
{
    const char open = text[i];
    if (open == '\'' || open == '"') {
        for (size_t j = i + 1; j < text.size(); ++j) {
            if (escapes && open == '\'' && text[j] == '\\') {
                ++j;
                continue;
            }
            if (text[j] == open) {
                if (j + 1 < text.size() && text[j + 1] == open) {
                    ++j;
                    continue;
                }
                return j + 1;
            }
        }
        return npos;
    }
    // A dollar quote: $tag$ ... $tag$.
    size_t tag_end = i + 1;
    while (tag_end < text.size() && text[tag_end] != '$') {
        if (!is_word_char(text[tag_end]))
            return npos;
        ++tag_end;
    }
    if (tag_end >= text.size())
        return npos;
    const std::string_view tag = text.substr(i, tag_end - i + 1);
    const size_t close = text.find(tag, tag_end + 1);
    return close == npos ? npos : close + tag.size();
}

// Whether a "$" at `i` opens a dollar quote (and is not a parameter such as
// $1 or part of a name).
bool opens_dollar_quote(std::string_view text, size_t i)
{
    if (i > 0 && is_word_char(text[i - 1]))
        return false;
    if (i + 1 >= text.size())
        return false;
    const char next = text[i + 1];
    if (next == '$')
        return true;
    if (std::isdigit(static_cast<unsigned char>(next)) || !is_word_char(next))
        return false;
    for (size_t j = i + 1; j < text.size(); ++j) {
        if (text[j] == '$')
            return true;
        if (!is_word_char(text[j]))
            return false;
    }
    return false;
}

// Whether the "'" at `i` begins an E'' string.
bool is_escape_string(std::string_view text, size_t i)
{
    return i > 0 && (text[i - 1] == 'E' || text[i - 1] == 'e') && (i < 2 || !is_word_char(text[i - 2]));
}

} // namespace

bool is_plain_number(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++exponent;
        }
        if (exponent == 0)
            return false;
    }
    return i == n;
}

bool is_single_expression(std::string_view text)
{
    bool blank = true;
    int depth = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!std::isspace(static_cast<unsigned char>(c)))
            blank = false;
        if (c == '\'' || c == '"' || (c == '$' && opens_dollar_quote(text, i))) {
            const size_t end = quoted_end(text, i, c == '\'' && is_escape_string(text, i));
            if (end == npos)
                return false;
            i = end;
            continue;
        }
        if (c == ';')
            return false;
        if ((c == '-' && i + 1 < text.size() && text[i + 1] == '-') ||
            (c == '/' && i + 1 < text.size() && text[i + 1] == '*'))
            return false;
        if (c == '(')
            ++depth;
        if (c == ')' && --depth < 0)
            return false;
        ++i;
    }
    return !blank && depth == 0;
}

std::string data_type_text(const std::string& type)
{
    return type.empty() || is_single_expression(type) ? type : SQLHelper::add_double_quote(type);
}

bool is_now_expression(std::string_view text)
{
    std::string lowered;
    lowered.reserve(text.size());
    for (char c : text)
        lowered += lower(c);
    if (lowered.find("now") == std::string::npos || lowered.find(',') != std::string::npos)
        return false;
    return is_single_expression(text);
}

std::string redact_passwords(const std::string& sql)
{
    const std::string_view text(sql);
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'' || c == '"' || (c == '$' && opens_dollar_quote(text, i))) {
            const size_t end = quoted_end(text, i, c == '\'' && is_escape_string(text, i));
            if (end == npos)
                break;
            i = end;
            continue;
        }
        const bool word_start = (c == 'p' || c == 'P') && (i == 0 || !is_word_char(text[i - 1]));
        if (!word_start || text.size() - i < 8) {
            ++i;
            continue;
        }
        bool keyword = true;
        static constexpr std::string_view password = "password";
        for (size_t k = 0; k < password.size(); ++k)
            if (lower(text[i + k]) != password[k])
                keyword = false;
        if (!keyword || (i + 8 < text.size() && is_word_char(text[i + 8]))) {
            ++i;
            continue;
        }
        size_t j = i + 8;
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        size_t start = j;
        bool escapes = false;
        if (j + 1 < text.size() && (text[j] == 'E' || text[j] == 'e') && text[j + 1] == '\'') {
            escapes = true;
            ++j;
        }
        if (j < text.size() && (text[j] == '\'' || (text[j] == '$' && opens_dollar_quote(text, j)))) {
            const size_t end = quoted_end(text, j, escapes);
            out.append(text.substr(copied, start - copied));
            out += "'********'";
            if (end == npos) {
                copied = text.size();
                break;
            }
            copied = end;
            i = end;
            continue;
        }
        i += 8;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace Ostrel::Drivers::PGSQLText
