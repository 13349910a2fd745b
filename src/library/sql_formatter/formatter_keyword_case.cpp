// Keyword case: keywords take the chosen case, while names, values and words
// that merely look like keywords keep the case they were typed in.
#include "library/sql_formatter/formatter.hpp"
#include "library/sql_formatter/formatter_words.hpp"

#include <glib.h>

namespace Ostrel {

namespace {

using TT = TokenType;

std::string utf8_upper(const std::string& text)
{
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string upper = text;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        }
        return upper;
    }
    gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    std::string result = upper ? upper : text;
    g_free(upper);
    return result;
}

bool is_ascii(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool in(const std::unordered_set<std::string>& words, const std::string& word)
{
    return words.count(word) != 0;
}

} // namespace

std::string Formatter::show_token(const Token& token)
{
    // Only ASCII texts change case: a keyword never holds anything else, and
    // Unicode case mapping could turn a name into a keyword ("ſelect").
    if (keyword_case_ == FORMATTER_KEYWORD_CASE_PRESERVE || !is_ascii(token.val) || !takes_keyword_case(token))
        return token.val;
    std::string head = token.val;
    std::string tail;
    const std::size_t space = head.rfind(' ');
    if (space != std::string::npos && significant_word(+1, 1) == "=") {
        tail = head.substr(space);
        head.resize(space);
    }
    for (char& c : head) {
        if (keyword_case_ == FORMATTER_KEYWORD_CASE_UPPER && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (keyword_case_ == FORMATTER_KEYWORD_CASE_LOWER && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return head + tail;
}

bool Formatter::takes_keyword_case(const Token& token)
{
    switch (token.type) {
    case TT::TOKEN_TYPE_RESERVED:
    case TT::TOKEN_TYPE_RESERVED_TOP_LEVEL:
    case TT::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT:
    case TT::TOKEN_TYPE_RESERVED_NEWLINE:
    case TT::TOKEN_TYPE_OPEN_PAREN:
    case TT::TOKEN_TYPE_CLOSE_PAREN:
        break;
    default:
        return false;
    }
    const int previous = significant_index(index_, -1);
    const int next = significant_index(index_, +1);
    if ((previous >= 0 && tokens_[static_cast<std::size_t>(previous)]->type == TT::TOKEN_TYPE_DOT) ||
        (next >= 0 && tokens_[static_cast<std::size_t>(next)]->type == TT::TOKEN_TYPE_DOT))
        return false;

    const std::string before = significant_word(-1, 1);
    if (before == "ENGINE" || (before == "=" && significant_word(-1, 2) == "ENGINE"))
        return false;
    const std::string word = utf8_upper(token.val);
    if (word.find(' ') != std::string::npos)
        return true;

    const std::string after = significant_word(+1, 1);
    if (in(FormatterWords::case_keywords(), word)) {
        if (in(FormatterWords::name_phrases(), before + " " + word))
            return false;
        if (word == "BEGIN")
            return !follows_name_slot(true) && after != "," && after != ")" && after != "FROM";
        if (word == "END")
            return !follows_name_slot(false);
        if (word == "DEFAULT")
            return !is_function_argument();
        return true;
    }
    if ((word == "ROWS" || word == "RANGE") && after == "BETWEEN")
        return is_window_frame();
    return in(FormatterWords::case_phrases(), before + " " + word) ||
           in(FormatterWords::case_phrases(), word + " " + after);
}

int Formatter::significant_index(int start, int direction) const
{
    const int count = static_cast<int>(tokens_.size());
    for (int i = start + direction; i >= 0 && i < count; i += direction) {
        const TT type = tokens_[static_cast<std::size_t>(i)]->type;
        if (type != TT::TOKEN_TYPE_WHITESPACE && type != TT::TOKEN_TYPE_LINE_COMMENT &&
            type != TT::TOKEN_TYPE_BLOCK_COMMENT)
            return i;
    }
    return -1;
}

std::string Formatter::significant_word(int direction, int n) const
{
    int i = index_;
    for (int step = 0; step < n; ++step) {
        i = significant_index(i, direction);
        if (i < 0)
            return std::string();
    }
    std::string word = utf8_upper(tokens_[static_cast<std::size_t>(i)]->val);
    if (direction < 0) {
        const std::size_t space = word.rfind(' ');
        if (space != std::string::npos)
            word.erase(0, space + 1);
    } else {
        const std::size_t space = word.find(' ');
        if (space != std::string::npos)
            word.resize(space);
    }
    return word;
}

bool Formatter::follows_name_slot(bool begin)
{
    const int previous = significant_index(index_, -1);
    if (previous < 0)
        return false;
    const Token& token = *tokens_[static_cast<std::size_t>(previous)];
    switch (token.type) {
    case TT::TOKEN_TYPE_ASTERISK:
    case TT::TOKEN_TYPE_MINUS:
    case TT::TOKEN_TYPE_SLASH:
    case TT::TOKEN_TYPE_OPERATOR:
    case TT::TOKEN_TYPE_OTHER:
        return true;
    case TT::TOKEN_TYPE_OPEN_PAREN:
        return token.val == "(";
    default:
        break;
    }
    const std::string before = significant_word(-1, 1);
    if (!in(FormatterWords::case_keywords(), before))
        return false;
    return begin ? !in(FormatterWords::keywords_before_begin(), before)
                 : !in(FormatterWords::keywords_before_end(), before);
}

bool Formatter::is_function_argument()
{
    const std::string before = significant_word(-1, 1);
    if (before != "(" && before != ",")
        return false;
    int depth = 0;
    for (int i = index_ - 1; i >= 0; --i) {
        const Token& token = *tokens_[static_cast<std::size_t>(i)];
        if (token.type == TT::TOKEN_TYPE_SEMICOLON)
            return false;
        if (token.type == TT::TOKEN_TYPE_CLOSE_PAREN && token.val == ")") {
            ++depth;
        } else if (token.type == TT::TOKEN_TYPE_OPEN_PAREN && token.val == "(") {
            if (depth > 0) {
                --depth;
                continue;
            }
            const int callee = significant_index(i, -1);
            if (callee < 0)
                return false;
            const std::string& text = tokens_[static_cast<std::size_t>(callee)]->val;
            if (text.empty())
                return false;
            const gunichar first = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
            const bool starts_name = first == '_' || (first != static_cast<gunichar>(-1) &&
                                                      first != static_cast<gunichar>(-2) && g_unichar_isalpha(first));
            return starts_name && !in(FormatterWords::case_keywords(), utf8_upper(text));
        }
    }
    return false;
}

bool Formatter::is_window_frame()
{
    for (int n = 2; n <= 6; ++n) {
        const std::string word = significant_word(+1, n);
        if (in(FormatterWords::frame_bounds(), word))
            return true;
        if (word == "AND" || word.empty())
            return false;
    }
    return false;
}

} // namespace Ostrel
