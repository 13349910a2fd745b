// The tabular styles: clause keywords in a column nine characters wide,
// aligned left or right, with the clause's content after them on the same line.
#include "library/sql_formatter/formatter.hpp"
#include "library/sql_formatter/formatter_words.hpp"

#include <glib.h>

namespace Ostrel {

namespace {

using TT = TokenType;

long char_count(const std::string& text)
{
    return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

std::string collapse_upper(const std::string& text)
{
    std::string result;
    bool in_space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!in_space)
                result += ' ';
            in_space = true;
            continue;
        }
        in_space = false;
        result += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return result;
}

} // namespace

// The pad marker must not occur in the text: U+0001, grown with U+0002
// characters until it does not.
void Formatter::choose_tabular_pad(std::string_view sql)
{
    tabular_pad_.assign(1, '\x01');
    while (sql.find(tabular_pad_) != std::string_view::npos)
        tabular_pad_.append(tabular_pad_.size(), '\x02');
}

std::string Formatter::tabular_padding(int n) const
{
    std::string pad;
    for (int i = 0; i < n; ++i)
        pad += tabular_pad_;
    return pad;
}

std::string Formatter::to_tabular_format(const std::string& keyword) const
{
    if (!is_tabular())
        return keyword;
    std::string head = keyword;
    std::string tail;
    bool has_tail = false;
    const std::size_t space = keyword.find(' ');
    if (char_count(keyword) >= 10 && space != std::string::npos) {
        head = keyword.substr(0, space);
        tail = keyword.substr(space + 1);
        has_tail = true;
    }
    std::string result;
    const long length = char_count(head);
    const std::string pad = length <= 8 ? tabular_padding(static_cast<int>(9 - length)) : std::string();
    const bool right = indent_style_ == Models::OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT;
    result.append(right ? pad : head);
    result.append(right ? head : pad);
    if (has_tail) {
        result.push_back(' ');
        result.append(tail);
    }
    return result;
}

bool Formatter::is_tabular_newline_word(const Token& token)
{
    const std::string word = collapse_upper(token.val);
    return word == "AND" || word == "OR" || word == "XOR" ||
           (word.size() >= 4 && word.compare(word.size() - 4, 4, "JOIN") == 0);
}

void Formatter::begin_tabular_statement_clause(const Token& token)
{
    switch (token.type) {
    case TT::TOKEN_TYPE_RESERVED_TOP_LEVEL:
    case TT::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT:
    case TT::TOKEN_TYPE_RESERVED_NEWLINE:
    case TT::TOKEN_TYPE_LINE_COMMENT:
    case TT::TOKEN_TYPE_BLOCK_COMMENT:
        return;
    default:
        break;
    }
    const int previous = significant_index(index_, -1);
    if (previous >= 0) {
        const Token& before = *tokens_[static_cast<std::size_t>(previous)];
        if (before.type != TT::TOKEN_TYPE_SEMICOLON && before.val != ";")
            return;
    }
    std::string phrase;
    std::string found;
    int found_last = -1;
    int i = index_;
    for (int taken = 0; taken < 8 && i >= 0; ++taken) {
        if (taken > 0)
            phrase += ' ';
        phrase += collapse_upper(tokens_[static_cast<std::size_t>(i)]->val);
        if (FormatterWords::tabular_statement_clauses().count(phrase) != 0) {
            found = phrase;
            found_last = i;
        }
        i = significant_index(i, +1);
    }
    if (found_last < 0)
        return;
    std::string column = found;
    bool split = false;
    const std::size_t space = found.find(' ');
    if (char_count(found) >= 10 && space != std::string::npos) {
        column = found.substr(0, space);
        split = true;
    }
    const long length = char_count(column);
    if (length > 8)
        return;
    if (indent_style_ == Models::OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT) {
        out_ += tabular_padding(static_cast<int>(9 - length));
    } else {
        clause_pad_index_ = split ? index_ : found_last;
        clause_pad_length_ = static_cast<int>(9 - length);
    }
}

std::string Formatter::finish_tabular(std::string text, bool keep_end) const
{
    std::size_t begin = 0;
    while (begin < text.size() && (text[begin] == '\n' || text[begin] == '\r'))
        ++begin;
    text.erase(0, begin);
    if (!keep_end) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                                 text.back() == '\r' || text.back() == '\f' || text.back() == '\v'))
            text.pop_back();
    }
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t found = text.find(tabular_pad_, at);
        if (found == std::string::npos) {
            result.append(text, at, std::string::npos);
            break;
        }
        result.append(text, at, found - at);
        result += ' ';
        at = found + tabular_pad_.size();
    }
    return result;
}

} // namespace Ostrel
