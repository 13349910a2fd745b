// The units the formatter works on: the SQL tokenizer's tokens, joined or
// cut where the database reads the text differently, so that the layout
// never separates what belongs together.
#include "library/sql_formatter/formatter.hpp"

#include "library/sql_formatter/dialect/mariadb_dialect.hpp"
#include "library/sql_formatter/dialect/mysql_dialect.hpp"
#include "library/sql_formatter/dialect/redshift_dialect.hpp"
#include "library/sql_formatter/dialect/tsql_dialect.hpp"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace Ostrel {

namespace {

using TT = TokenType;

std::size_t char_length(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80)
        return 1;
    const gunichar c = g_utf8_get_char_validated(text.data() + offset, static_cast<gssize>(text.size() - offset));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
        return 1;
    return static_cast<std::size_t>(g_utf8_skip[lead]);
}

bool is_ascii_word(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Letters, digits, "_" and every byte of a non-ASCII character.
bool is_word_byte(char c)
{
    return is_ascii_word(c) || static_cast<unsigned char>(c) >= 0x80;
}

// Characters that the databases read as one operator when they touch.
bool is_operator_char(char c)
{
    return c != 0 && std::strchr("+-*/<>=~!@#%^&|?", c) != nullptr;
}

std::string upper_ascii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return upper;
}

bool is_line_start(std::string_view sql, std::size_t start)
{
    while (start > 0) {
        const char c = sql[start - 1];
        if (c == '\n')
            return true;
        if (c != ' ' && c != '\t')
            return false;
        --start;
    }
    return true;
}

// The offset after the line feed that ends the line holding `from`, or the end.
std::size_t line_end(std::string_view sql, std::size_t from)
{
    const std::size_t nl = sql.find('\n', from);
    return nl == std::string_view::npos ? sql.size() : nl + 1;
}

// The end of a quoted text that starts at `start`, where only a doubled
// closing character stands for itself (no backslash escapes).
std::size_t plain_quoted_end(std::string_view sql, std::size_t start, char close)
{
    std::size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

std::size_t nested_comment_end(std::string_view sql, std::size_t start)
{
    int depth = 0;
    std::size_t i = start;
    while (i + 1 < sql.size()) {
        if (sql[i] == '/' && sql[i + 1] == '*') {
            ++depth;
            i += 2;
        } else if (sql[i] == '*' && sql[i + 1] == '/') {
            --depth;
            i += 2;
            if (depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return sql.size();
}

bool is_symbol_kind(TT type)
{
    switch (type) {
    case TT::TOKEN_TYPE_OTHER:
    case TT::TOKEN_TYPE_OPERATOR:
    case TT::TOKEN_TYPE_ASTERISK:
    case TT::TOKEN_TYPE_MINUS:
    case TT::TOKEN_TYPE_PLUS:
    case TT::TOKEN_TYPE_MUL:
    case TT::TOKEN_TYPE_SLASH:
        return true;
    default:
        return false;
    }
}

bool all_operator_chars(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), is_operator_char);
}

} // namespace

Formatter::LexicalRules Formatter::rules_for(const SQLDialect& dialect)
{
    LexicalRules rules;
    const auto comments = dialect.line_comment_types();
    rules.hash_comments = std::find(comments.begin(), comments.end(), "#") != comments.end();
    const bool mysql = dynamic_cast<const MySQLDialect*>(&dialect) || dynamic_cast<const MariaDBDialect*>(&dialect);
    const bool redshift = dynamic_cast<const RedshiftDialect*>(&dialect) != nullptr;
    const bool tsql = dynamic_cast<const TSQLDialect*>(&dialect) != nullptr;
    rules.backslash_strings = mysql || redshift;
    rules.dollar_quotes = !mysql && !tsql;
    rules.nested_comments = !mysql && !tsql && !redshift;
    rules.psql_commands = !mysql && !tsql;
    rules.go_batches = tsql;
    rules.delimiter_command = mysql;
    rules.attached_reserved_calls = mysql;
    return rules;
}

std::vector<TokenPtr> Formatter::tokenize(std::string_view sql)
{
    std::vector<TokenPtr> tokens;
    flags_.clear();
    if (!tokenizer)
        return tokens;
    tokenizer->setup(sql);

    const auto make = [&](TT type, std::size_t start, std::size_t end) {
        return Token::create(type, std::string(sql.substr(start, end - start)), static_cast<std::int32_t>(start));
    };
    const auto push = [&](TokenPtr token, std::uint8_t flag) {
        tokens.push_back(std::move(token));
        flags_.push_back(flag);
    };
    const auto pop = [&]() {
        tokens.pop_back();
        flags_.pop_back();
    };

    std::string delimiter; // a statement delimiter other than ";" (client DELIMITER command)
    // COPY ... FROM stdin: 0 another statement, 1 COPY, 2 COPY ... FROM, 3 COPY ... FROM STDIN.
    int copy_state = 0;
    bool statement_start = true;

    std::size_t pos = 0;
    bool resume = false;
    while (pos < sql.size()) {
        if (!delimiter.empty() && sql.compare(pos, delimiter.size(), delimiter) == 0) {
            push(make(TT::TOKEN_TYPE_SEMICOLON, pos, pos + delimiter.size()), FLAG_NONE);
            pos += delimiter.size();
            resume = true;
            copy_state = 0;
            statement_start = true;
            continue;
        }
        TokenPtr token = resume ? tokenizer->get_token_at_position(static_cast<std::int32_t>(pos) - 1)
                                : tokenizer->read_token();
        if (!token)
            break;
        const std::size_t start = pos;
        const std::int32_t last = tokenizer->position();
        const std::size_t read_end =
            last < 0 ? start + 1 : static_cast<std::size_t>(last) + char_length(sql, static_cast<std::size_t>(last));
        std::size_t end = std::max(read_end, start + 1);
        std::uint8_t flag = FLAG_NONE;
        const std::string& val = token->val;
        const TT type = token->type;
        const TokenPtr previous = tokens.empty() ? nullptr : tokens.back();
        const bool touches = previous && previous->type != TT::TOKEN_TYPE_WHITESPACE;

        switch (type) {
        case TT::TOKEN_TYPE_SINGLE_QUOTED_STRING:
        case TT::TOKEN_TYPE_DOUBLE_QUOTED_STRING:
        case TT::TOKEN_TYPE_BACKTICK_QUOTED_STRING:
        case TT::TOKEN_TYPE_BRACKET_QUOTED_STRING: {
            const char quote = sql[start];
            const bool e_string = quote == '\'' && touches && previous->type == TT::TOKEN_TYPE_WORD &&
                                  (previous->val == "E" || previous->val == "e");
            const bool escapes = ((quote == '\'' || quote == '"') && rules_.backslash_strings) || e_string;
            if (!escapes && val.find('\\') != std::string::npos) {
                end = plain_quoted_end(sql, start, quote == '[' ? ']' : quote);
                token = make(type, start, end);
            }
            // Prefixed strings: E'', N'', X'', B'', _utf8mb4'', U&'' and U&"".
            if (touches && quote == '\'' && previous->type == TT::TOKEN_TYPE_WORD) {
                const std::size_t prefix_start = start - previous->val.size();
                pop();
                token = make(type, prefix_start, end);
            } else if (touches && (quote == '\'' || quote == '"') && previous->val == "&" && tokens.size() >= 2 &&
                       tokens[tokens.size() - 2]->type == TT::TOKEN_TYPE_WORD &&
                       (tokens[tokens.size() - 2]->val == "U" || tokens[tokens.size() - 2]->val == "u")) {
                const std::size_t prefix_start = start - 2;
                pop();
                pop();
                token = make(type, prefix_start, end);
            }
            break;
        }
        case TT::TOKEN_TYPE_BLOCK_COMMENT:
            if (rules_.nested_comments && val.find("/*", 2) != std::string::npos) {
                end = nested_comment_end(sql, start);
                token = make(type, start, end);
            }
            break;
        case TT::TOKEN_TYPE_LINE_COMMENT:
            if (val.find('\\') != std::string::npos) {
                end = line_end(sql, start);
                token = make(type, start, end);
            }
            break;
        case TT::TOKEN_TYPE_NUMBER: {
            // 1.5, 1e10, 1.5E-3, 0x1F, 1_000: one number.
            std::size_t e = end;
            if (e + 1 < sql.size() && sql[e] == '.' && is_digit(sql[e + 1])) {
                ++e;
                while (e < sql.size() && is_digit(sql[e]))
                    ++e;
            }
            const std::size_t word_start = e;
            while (e < sql.size() && is_ascii_word(sql[e]))
                ++e;
            if (e > word_start && (sql[e - 1] == 'e' || sql[e - 1] == 'E') && e + 1 < sql.size() &&
                (sql[e] == '+' || sql[e] == '-') && is_digit(sql[e + 1])) {
                e += 2;
                while (e < sql.size() && is_digit(sql[e]))
                    ++e;
            }
            if (e != end) {
                end = e;
                token = make(type, start, end);
            }
            break;
        }
        case TT::TOKEN_TYPE_WORD: {
            const std::string upper = upper_ascii(val);
            if (rules_.go_batches && upper == "GO" && is_line_start(sql, start)) {
                // A batch separator stands alone on its line, with an optional count.
                std::size_t e = end;
                while (e < sql.size() && (sql[e] == ' ' || sql[e] == '\t' || sql[e] == '\r' || is_digit(sql[e])))
                    ++e;
                if (e == sql.size() || sql[e] == '\n') {
                    end = line_end(sql, e);
                    token = make(TT::TOKEN_TYPE_LINE_COMMENT, start, end);
                    flag = FLAG_LINE;
                }
                break;
            }
            if (rules_.delimiter_command && upper == "DELIMITER" && is_line_start(sql, start)) {
                const std::size_t line = line_end(sql, end);
                std::size_t d = end;
                while (d < line && (sql[d] == ' ' || sql[d] == '\t'))
                    ++d;
                std::size_t d_end = d;
                while (d_end < line && sql[d_end] != ' ' && sql[d_end] != '\t' && sql[d_end] != '\r' &&
                       sql[d_end] != '\n')
                    ++d_end;
                if (d_end > d) {
                    const std::string_view chosen = sql.substr(d, d_end - d);
                    delimiter = chosen == ";" ? std::string() : std::string(chosen);
                    end = line;
                    token = make(TT::TOKEN_TYPE_LINE_COMMENT, start, end);
                    flag = FLAG_LINE;
                }
                break;
            }
            // A "$" inside a name (a$b) belongs to the name.
            if (end < sql.size() && sql[end] == '$') {
                std::size_t e = end;
                while (e < sql.size() && (is_word_byte(sql[e]) || sql[e] == '$')) {
                    if (!delimiter.empty() && sql.compare(e, delimiter.size(), delimiter) == 0)
                        break;
                    ++e;
                }
                end = e;
                token = make(type, start, end);
            }
            break;
        }
        case TT::TOKEN_TYPE_PLACEHOLDER: {
            if (!rules_.dollar_quotes || sql[start] != '$' || end >= sql.size() || sql[end] != '$')
                break;
            const std::string_view tag = sql.substr(start + 1, end - start - 1);
            const bool after_word = touches && !previous->val.empty() && is_word_byte(previous->val.back());
            if ((!tag.empty() && is_digit(tag[0])) || after_word)
                break;
            const std::string close = "$" + std::string(tag) + "$";
            const std::size_t found = sql.find(close, end + 1);
            end = found == std::string_view::npos ? sql.size() : found + close.size();
            token = make(TT::TOKEN_TYPE_STRING, start, end);
            break;
        }
        default:
            break;
        }

        if (is_symbol_kind(type) && token->type == type) {
            if (val == "#" && rules_.hash_comments) {
                end = line_end(sql, start);
                token = make(TT::TOKEN_TYPE_LINE_COMMENT, start, end);
            } else if (val == "\\" && rules_.psql_commands && is_line_start(sql, start)) {
                // A client backslash command runs to the end of its line.
                end = line_end(sql, start);
                token = make(TT::TOKEN_TYPE_LINE_COMMENT, start, end);
                flag = FLAG_LINE;
            } else if ((val == "@" || val == "#") && end < sql.size() &&
                       (is_word_byte(sql[end]) || sql[end] == '@' || sql[end] == '#')) {
                // @variable, @@global, #temp, ##global_temp: one name.
                std::size_t e = end;
                while (e < sql.size() && (is_word_byte(sql[e]) || sql[e] == '@' || sql[e] == '#' || sql[e] == '$'))
                    ++e;
                end = e;
                token = make(TT::TOKEN_TYPE_WORD, start, end);
            } else if (all_operator_chars(val)) {
                // A run of touching operator characters is one operator (||, =>, @>).
                std::size_t e = end;
                while (e < sql.size() && is_operator_char(sql[e])) {
                    const char next = e + 1 < sql.size() ? sql[e + 1] : '\0';
                    if ((sql[e] == '-' && (next == '-' || is_digit(next))) || (sql[e] == '/' && next == '*') ||
                        (sql[e] == '#' && rules_.hash_comments))
                        break;
                    if (!delimiter.empty() && sql.compare(e, delimiter.size(), delimiter) == 0)
                        break;
                    ++e;
                }
                if (e != end) {
                    end = e;
                    token = make(TT::TOKEN_TYPE_OPERATOR, start, end);
                }
            }
        }

        const TT kind = token->type;
        const bool significant = kind != TT::TOKEN_TYPE_WHITESPACE && kind != TT::TOKEN_TYPE_LINE_COMMENT &&
                                 kind != TT::TOKEN_TYPE_BLOCK_COMMENT;
        push(token, flag);
        resume = end != read_end;
        pos = end;

        if (kind == TT::TOKEN_TYPE_SEMICOLON) {
            const bool copy_data = copy_state == 3 && rules_.psql_commands;
            copy_state = 0;
            statement_start = true;
            if (!copy_data)
                continue;
            // The data of COPY ... FROM stdin starts on the next line and
            // ends with a line "\." (or with the text).
            const std::size_t nl = sql.find('\n', pos);
            if (nl == std::string_view::npos)
                continue;
            bool blank = true;
            for (std::size_t i = pos; i < nl; ++i)
                blank = blank && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r');
            if (!blank)
                continue;
            push(make(TT::TOKEN_TYPE_WHITESPACE, pos, nl + 1), FLAG_NONE);
            const std::size_t data_start = nl + 1;
            std::size_t data_end = sql.size();
            for (std::size_t i = data_start; i < sql.size();) {
                const std::size_t next = line_end(sql, i);
                std::string_view line = sql.substr(i, next - i);
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                    line.remove_suffix(1);
                if (line == "\\.") {
                    data_end = next;
                    break;
                }
                i = next;
            }
            if (data_end > data_start)
                push(make(TT::TOKEN_TYPE_LINE_COMMENT, data_start, data_end), FLAG_DATA);
            pos = data_end;
            resume = true;
        } else if (significant) {
            if (statement_start) {
                copy_state = upper_ascii(token->val) == "COPY" ? 1 : 0;
                statement_start = false;
            } else if (copy_state == 1 && upper_ascii(token->val) == "FROM") {
                copy_state = 2;
            } else if (copy_state == 2) {
                copy_state = upper_ascii(token->val) == "STDIN" ? 3 : 1;
            }
        }
    }
    return tokens;
}

} // namespace Ostrel
