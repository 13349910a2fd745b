#include "drivers/sql_check.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "utils.hpp"

#include <glib.h>

#include <set>
#include <utility>

namespace Ostrel {

namespace {

std::string trim_text(const std::string& text)
{
    return std::string(Utils::trim_ascii(text));
}

bool iequals_ascii(const std::string& a, const char* b)
{
    return g_ascii_strcasecmp(a.c_str(), b) == 0;
}

bool is_white_space(char32_t c)
{
    switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
        return true;
    default:
        break;
    }
    switch (g_unichar_type(c)) {
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

bool is_quote_opener(char32_t c)
{
    return c == '\'' || c == '"' || c == '`' || c == '[';
}

char32_t closer_of(char32_t opener)
{
    return opener == '[' ? U']' : opener;
}

std::string lower_utf8(const std::string& text)
{
    gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = lowered ? lowered : "";
    g_free(lowered);
    return out;
}

std::string utf8_of(const std::u32string& characters)
{
    return SQLCheck::text_of(characters, 0, static_cast<int32_t>(characters.size()) - 1);
}

} // namespace

std::string sql_check_support_nick(SQLCheckSupport support)
{
    switch (support) {
    case SQL_CHECK_SUPPORT_UNSUPPORTED:
        return "unsupported";
    case SQL_CHECK_SUPPORT_READ_ONLY:
        return "read-only";
    case SQL_CHECK_SUPPORT_EDITABLE:
        return "editable";
    }
    return {};
}

SQLCheckToken::SQLCheckToken(std::string text_, int32_t start_, int32_t end_, bool is_quoted_)
    : text(std::move(text_)), start(start_), end(end_), is_quoted(is_quoted_)
{
}

std::string SQLCheckToken::get_name() const
{
    std::u32string chars = SQLCheck::characters_of(text);
    if (!is_quoted || chars.size() < 2)
        return text;
    const char32_t closer = closer_of(chars.front());
    std::u32string inner = chars.substr(1, chars.size() - 2);
    std::u32string name;
    for (size_t i = 0; i < inner.size(); ++i) {
        name.push_back(inner[i]);
        if (inner[i] == closer && i + 1 < inner.size() && inner[i + 1] == closer)
            ++i;
    }
    return utf8_of(name);
}

SQLCheck::SQLCheck(std::string name_, std::vector<std::string> columns_,
                   const std::string& definition_, bool is_read_only_)
    : name(std::move(name_)), columns(std::move(columns_)), definition(condition(definition_)),
      is_read_only(is_read_only_)
{
}

std::shared_ptr<SQLCheck> SQLCheck::create(std::string name, std::vector<std::string> columns,
                                           const std::string& definition, bool is_read_only)
{
    return std::make_shared<SQLCheck>(std::move(name), std::move(columns), definition,
                                      is_read_only);
}

std::string SQLCheck::condition(const std::string& text)
{
    std::string result = trim_text(text);

    if (result.size() >= 5 && g_ascii_strncasecmp(result.c_str(), "CHECK", 5) == 0) {
        std::string rest = result.substr(5);
        if (!rest.empty() && (rest[0] == '(' || rest[0] == ' '))
            result = trim_text(rest);
    }

    static const char not_valid[] = " NOT VALID";
    const size_t not_valid_len = sizeof(not_valid) - 1;
    if (result.size() >= not_valid_len
        && g_ascii_strcasecmp(result.c_str() + result.size() - not_valid_len, not_valid) == 0)
        result = trim_text(result.substr(0, result.size() - not_valid_len));

    while (result.size() >= 2 && result.front() == '(' && result.back() == ')'
           && closes_at_end(result))
        result = trim_text(result.substr(1, result.size() - 2));

    return result;
}

bool SQLCheck::closes_at_end(const std::string& text)
{
    const std::u32string chars = characters_of(text);
    int depth = 0;
    char32_t quote = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '`' || c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
            if (depth == 0 && i + 1 < chars.size())
                return false;
        }
    }
    return depth == 0;
}

std::u32string SQLCheck::characters_of(const std::string& text)
{
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::u32string out;
    out.reserve(text.size());
    for (const gchar* p = valid; *p; p = g_utf8_next_char(p))
        out.push_back(static_cast<char32_t>(g_utf8_get_char(p)));
    g_free(valid);
    return out;
}

std::string SQLCheck::text_of(const std::u32string& characters, int32_t start, int32_t end)
{
    std::string out;
    if (start < 0)
        start = 0;
    const int64_t last = static_cast<int64_t>(characters.size()) - 1;
    if (end > last)
        end = static_cast<int32_t>(last);
    for (int64_t i = start; i <= end; ++i) {
        char buffer[8];
        const gint len = g_unichar_to_utf8(static_cast<gunichar>(characters[i]), buffer);
        out.append(buffer, static_cast<size_t>(len));
    }
    return out;
}

bool SQLCheck::is_letter(char32_t c)
{
    return g_unichar_isalpha(static_cast<gunichar>(c));
}

bool SQLCheck::is_number(char32_t c)
{
    switch (g_unichar_type(static_cast<gunichar>(c))) {
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

std::vector<SQLCheckToken> SQLCheck::tokens(const std::u32string& chars)
{
    std::vector<SQLCheckToken> out;
    const int32_t count = static_cast<int32_t>(chars.size());
    int32_t pos = 0;
    while (pos < count) {
        const char32_t c = chars[pos];
        const char32_t next = pos + 1 < count ? chars[pos + 1] : 0;

        if (is_white_space(c)) {
            ++pos;
        } else if (c == '-' && next == '-') {
            while (pos < count && chars[pos] != '\n')
                ++pos;
        } else if (c == '/' && next == '*') {
            pos += 2;
            while (pos < count - 1 && !(chars[pos] == '*' && chars[pos + 1] == '/'))
                ++pos;
            pos += 2;
        } else if (is_quote_opener(c)) {
            const char32_t closer = closer_of(c);
            int32_t i = pos + 1;
            while (i < count) {
                if (chars[i] == closer) {
                    if (closer != U']' && i + 1 < count && chars[i + 1] == closer) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            const int32_t end = i < count ? i : count - 1;
            out.emplace_back(text_of(chars, pos, end), pos, end, c != '\'');
            pos = end + 1;
        } else if (is_letter(c) || is_number(c) || c == '_' || c == '$') {
            int32_t i = pos + 1;
            while (i < count
                   && (is_letter(chars[i]) || is_number(chars[i]) || chars[i] == '_'
                       || chars[i] == '$' || chars[i] == '.'))
                ++i;
            out.emplace_back(text_of(chars, pos, i - 1), pos, i - 1, false);
            pos = i;
        } else {
            out.emplace_back(text_of(chars, pos, pos), pos, pos, false);
            ++pos;
        }
    }
    return out;
}

bool SQLCheck::is_constraint_word(const SQLCheckToken& token)
{
    if (token.is_quoted)
        return false;
    static const char* const words[] = {"CONSTRAINT", "PRIMARY", "UNIQUE",     "CHECK",
                                        "FOREIGN",    "INDEX",   "PROJECTION", "KEY"};
    for (const char* word : words)
        if (iequals_ascii(token.text, word))
            return true;
    return false;
}

std::vector<std::shared_ptr<SQLCheck>> SQLCheck::parse_create_table(const std::string& sql)
{
    std::vector<std::shared_ptr<SQLCheck>> checks;
    const std::u32string chars = characters_of(sql);
    const std::vector<SQLCheckToken> all = tokens(chars);

    size_t first = 0;
    while (first < all.size() && all[first].text != "(")
        ++first;
    if (first == all.size())
        return checks;

    // Split the column list into its comma-separated elements.
    std::vector<SQLCheckItem> items;
    SQLCheckItem current;
    int depth = 0;
    for (size_t i = first + 1; i < all.size(); ++i) {
        const SQLCheckToken& token = all[i];
        if (token.text == "(") {
            ++depth;
            current.tokens.push_back(token);
        } else if (token.text == ")") {
            if (depth == 0)
                break;
            --depth;
            current.tokens.push_back(token);
        } else if (token.text == "," && depth == 0) {
            items.push_back(std::move(current));
            current = SQLCheckItem();
        } else {
            current.tokens.push_back(token);
        }
    }
    items.push_back(std::move(current));

    std::vector<std::string> column_names;
    for (const SQLCheckItem& item : items)
        if (!item.tokens.empty() && !is_constraint_word(item.tokens[0]))
            column_names.push_back(item.tokens[0].get_name());

    for (const SQLCheckItem& item : items) {
        const std::vector<SQLCheckToken>& toks = item.tokens;
        if (toks.empty())
            continue;
        const bool is_column = !is_constraint_word(toks[0]);
        const size_t n = toks.size();
        size_t i = is_column ? 1 : 0;
        while (i < n) {
            if (toks[i].is_quoted || !iequals_ascii(toks[i].text, "CHECK")) {
                ++i;
                continue;
            }

            std::string name;
            if (i >= 2 && !toks[i - 2].is_quoted && iequals_ascii(toks[i - 2].text, "CONSTRAINT"))
                name = toks[i - 1].get_name();

            size_t def_first = i + 1;
            size_t def_last = n - 1; // inclusive; def_first > def_last means nothing
            size_t next = n;
            if (is_column && def_first < n && toks[def_first].text == "(") {
                int level = 0;
                size_t match = n;
                for (size_t j = def_first; j < n; ++j) {
                    if (toks[j].text == "(") {
                        ++level;
                    } else if (toks[j].text == ")") {
                        if (--level == 0) {
                            match = j;
                            break;
                        }
                    }
                }
                def_first = def_first + 1;
                if (match < n) {
                    def_last = match - 1;
                    next = match + 1;
                }
            }

            if (def_first < n && def_first <= def_last) {
                const std::string definition
                    = text_of(chars, toks[def_first].start, toks[def_last].end);
                std::vector<std::string> columns;
                if (is_column)
                    columns.push_back(toks[0].get_name());
                else
                    columns = columns_in(definition, column_names);
                checks.push_back(create(std::move(name), std::move(columns), definition, false));
            }
            i = next;
        }
    }
    return checks;
}

std::vector<std::string> SQLCheck::columns_in(const std::string& definition,
                                              const std::vector<std::string>& columns)
{
    const std::u32string chars = characters_of(definition);
    const size_t count = chars.size();
    std::set<std::string> quoted;
    std::set<std::string> bare;

    size_t pos = 0;
    while (pos < count) {
        const char32_t c = chars[pos];
        if (c == '\'') {
            ++pos;
            while (pos < count) {
                if (chars[pos] == '\'') {
                    if (pos + 1 < count && chars[pos + 1] == '\'') {
                        pos += 2;
                        continue;
                    }
                    break;
                }
                ++pos;
            }
            ++pos; // past the closing apostrophe
        } else if (c == '"' || c == '`' || c == '[') {
            const char32_t closer = closer_of(c);
            std::u32string name;
            ++pos;
            while (pos < count) {
                if (chars[pos] == closer) {
                    if (pos + 1 < count && chars[pos + 1] == closer) {
                        name.push_back(closer);
                        pos += 2;
                        continue;
                    }
                    break;
                }
                name.push_back(chars[pos]);
                ++pos;
            }
            ++pos;
            quoted.insert(utf8_of(name));
        } else if (is_letter(c) || c == '_') {
            const size_t start = pos;
            ++pos;
            while (pos < count
                   && (is_letter(chars[pos]) || is_number(chars[pos]) || chars[pos] == '_'
                       || chars[pos] == '$'))
                ++pos;
            bare.insert(lower_utf8(utf8_of(chars.substr(start, pos - start))));
        } else {
            ++pos;
        }
    }

    std::vector<std::string> found;
    for (const std::string& column : columns)
        if (quoted.count(column) || bare.count(lower_utf8(column)))
            found.push_back(column);
    return found;
}

std::vector<std::string> SQLCheck::names_from_json(const std::optional<std::string>& json)
{
    if (!json)
        return {};
    JsonGlib::ParserPtr parser = JsonGlib::parse(*json);
    if (!parser)
        return {};
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || !JSON_NODE_HOLDS_ARRAY(root))
        return {};
    JsonArray* array = json_node_get_array(root);
    const guint length = json_array_get_length(array);
    std::vector<std::string> names;
    names.reserve(length);
    for (guint i = 0; i < length; ++i) {
        JsonNode* element = json_array_get_element(array, i);
        if (!JSON_NODE_HOLDS_VALUE(element) || json_node_get_value_type(element) != G_TYPE_STRING)
            return {};
        const gchar* value = json_node_get_string(element);
        names.emplace_back(value ? value : "");
    }
    return names;
}

} // namespace Ostrel
