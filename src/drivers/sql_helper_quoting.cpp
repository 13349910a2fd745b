#include "drivers/sql_helper_quoting.hpp"

#include <algorithm>

#include <cstdio>

namespace Ostrel::SQLHelper {

namespace {

constexpr std::string_view null_keyword = "NULL";

// open + value with every `doubled` written twice + close.
std::string wrap_doubling(std::string_view value, char open, char doubled, char close)
{
    // Copies runs between the characters to double in one piece each: the
    // common value has none and becomes one append.
    std::string out;
    out.reserve(value.size() + 2 + static_cast<size_t>(std::count(value.begin(), value.end(), doubled)));
    out.push_back(open);
    size_t start = 0;
    for (size_t at = value.find(doubled); at != std::string_view::npos; at = value.find(doubled, at + 1)) {
        out.append(value.data() + start, at + 1 - start);
        out.push_back(doubled);
        start = at + 1;
    }
    out.append(value.data() + start, value.size() - start);
    out.push_back(close);
    return out;
}

template <class Names, class Quote>
std::vector<std::string> map_names(const Names& names, Quote quote)
{
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& name : names) {
        out.push_back(quote(name));
    }
    return out;
}

// An already quoted identifier: "…" where every inner " is one of a doubled pair.
bool is_double_quoted_identifier(std::string_view value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return false;
    }
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '"') {
            if (i + 1 >= inner.size() || inner[i + 1] != '"') {
                return false;
            }
            ++i;
        }
    }
    return true;
}

std::string undouble(std::string_view value, char doubled)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        out.push_back(value[i]);
        if (value[i] == doubled && i + 1 < value.size() && value[i + 1] == doubled) {
            ++i;
        }
    }
    return out;
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string add_double_quote(std::optional<std::string_view> val)
{
    return val ? wrap_doubling(*val, '"', '"', '"') : std::string(null_keyword);
}

std::string add_double_quote_escaped(std::optional<std::string_view> val)
{
    if (!val) {
        return std::string(null_keyword);
    }
    std::string out;
    out.reserve(val->size() + 2);
    out.push_back('"');
    for (char c : *val) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

std::string add_double_quote_if_needed(std::optional<std::string_view> val)
{
    if (val && is_double_quoted_identifier(*val)) {
        return std::string(*val);
    }
    return add_double_quote(val);
}

std::string add_single_quote(std::optional<std::string_view> val)
{
    return val ? wrap_doubling(*val, '\'', '\'', '\'') : std::string(null_keyword);
}

std::string add_single_quote_and_escape_slash(std::optional<std::string_view> val)
{
    if (!val) {
        return std::string(null_keyword);
    }
    std::string out;
    out.reserve(val->size() + 2);
    out.push_back('\'');
    for (char c : *val) {
        if (c == '\'' || c == '\\') {
            out.push_back(c);
        }
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::string add_backtick(std::optional<std::string_view> val)
{
    return val ? wrap_doubling(*val, '`', '`', '`') : std::string(null_keyword);
}

std::string add_bracket(std::optional<std::string_view> val)
{
    return val ? wrap_doubling(*val, '[', ']', ']') : std::string(null_keyword);
}

std::string add_parenthesis(std::optional<std::string_view> val)
{
    if (!val) {
        return std::string(null_keyword);
    }
    std::string out;
    out.reserve(val->size() + 2);
    out.push_back('(');
    out.append(*val);
    out.push_back(')');
    return out;
}

std::string redis_add_quote_if_needed(std::string_view value)
{
    const bool needs_quotes = value.find_first_of(" \n\r\"") != std::string_view::npos ||
                              (value.size() >= 2 && value.front() == '\'' && value.back() == '\'');
    if (!needs_quotes) {
        return std::string(value);
    }
    // Inside double quotes redis-cli reads \ as the start of an escape, so a
    // backslash of the value must be escaped as well as a double quote.
    std::string out;
    out.reserve(value.size() + 2);
    out.push_back('"');
    for (char c : value) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::vector<std::string> add_quotes(const std::vector<std::string>& names)
{
    return map_names(names, [](const std::string& name) { return add_double_quote(name); });
}

std::vector<std::string> add_quotes(const std::vector<std::optional<std::string>>& names)
{
    return map_names(names, [](const std::optional<std::string>& name) { return add_double_quote(name); });
}

std::vector<std::string> add_backticks(const std::vector<std::string>& names)
{
    return map_names(names, [](const std::string& name) { return add_backtick(name); });
}

std::vector<std::string> add_backticks(const std::vector<std::optional<std::string>>& names)
{
    return map_names(names, [](const std::optional<std::string>& name) { return add_backtick(name); });
}

std::vector<std::string> add_brackets(const std::vector<std::string>& names)
{
    return map_names(names, [](const std::string& name) { return add_bracket(name); });
}

std::vector<std::string> add_brackets(const std::vector<std::optional<std::string>>& names)
{
    return map_names(names, [](const std::optional<std::string>& name) { return add_bracket(name); });
}

std::string clean_item_quote(std::string_view val)
{
    if (val.size() >= 2 && val.front() == '"' && val.back() == '"') {
        return undouble(val.substr(1, val.size() - 2), '"');
    }
    if (val.size() >= 2 && val.front() == '[' && val.back() == ']') {
        return undouble(val.substr(1, val.size() - 2), ']');
    }
    return std::string(val);
}

bool is_hex_literal(std::string_view value)
{
    if (value.size() <= 2 || (value[0] != 'X' && value[0] != 'x') || value[1] != '\'' || value.back() != '\'') {
        return false;
    }
    const std::string_view digits = value.substr(2, value.size() - 3);
    if (digits.size() % 2 != 0) {
        return false;
    }
    for (char c : digits) {
        if (!is_hex_digit(c)) {
            return false;
        }
    }
    return true;
}

bool contains(std::span<const std::string> array, std::string_view element)
{
    for (const auto& entry : array) {
        if (entry == element) {
            return true;
        }
    }
    return false;
}

bool contains(std::span<const std::optional<std::string>> array, std::string_view element)
{
    for (const auto& entry : array) {
        if (entry && *entry == element) {
            return true;
        }
    }
    return false;
}

bool contains_arr(std::span<const char* const> array, std::string_view element)
{
    for (const char* entry : array) {
        if (entry && element == entry) {
            return true;
        }
    }
    return false;
}

} // namespace Ostrel::SQLHelper
