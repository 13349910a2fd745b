#include "tokenizer/text_tokenizer.hpp"

namespace Ostrel {

void TextTokenizer::setup(std::string_view text)
{
    buffer_ = text;
    reset();
}

void TextTokenizer::reset()
{
    tokens_.clear();
    current_pos_ = -1;
    current_char_ = 0;
    length_ = static_cast<std::int32_t>(buffer_.size());
    is_in_quote = false;
    is_in_comment = false;
}

std::vector<TokenPtr> TextTokenizer::get_all_tokens()
{
    move_to(-1);
    tokens_.clear();
    while (auto token = read_token())
        tokens_.push_back(std::move(token));
    return tokens_;
}

TokenPtr TextTokenizer::get_last_token()
{
    move_to(-1);
    TokenPtr last;
    while (auto token = read_token())
        last = std::move(token);
    return last;
}

std::vector<TokenPtr> TextTokenizer::parse_up_to_position(std::int32_t position)
{
    reset();
    length_ = position;
    std::vector<TokenPtr> tokens;
    while (auto token = read_token())
        tokens.push_back(std::move(token));
    return tokens;
}

TokenPtr TextTokenizer::get_token_at_position(std::int32_t position)
{
    move_to(position);
    return read_token();
}

std::vector<TokenPtr> TextTokenizer::peek_tokens(int count)
{
    const std::int32_t saved = current_pos_;
    std::vector<TokenPtr> tokens;
    for (int i = 0; i < count; ++i)
        tokens.push_back(read_token());
    move_to(saved);
    return tokens;
}

// ---- movement ---------------------------------------------------------------

gunichar TextTokenizer::char_at(std::int32_t offset, std::int32_t* byte_length) const
{
    if (byte_length)
        *byte_length = 1;
    if (offset < 0 || static_cast<std::size_t>(offset) >= buffer_.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data()) + offset;
    if (*p < 0x80)
        return *p;
    const auto remaining = static_cast<gssize>(buffer_.size() - static_cast<std::size_t>(offset));
    const gunichar c = g_utf8_get_char_validated(reinterpret_cast<const gchar*>(p), remaining);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
        return 0xFFFD;
    if (byte_length)
        *byte_length = g_utf8_skip[*p];
    return c;
}

void TextTokenizer::move_to(std::int32_t position)
{
    current_pos_ = position;
    current_char_ = char_at(position);
}

gunichar TextTokenizer::next_char()
{
    if (at_end())
        return 0;
    if (current_pos_ < 0) {
        current_pos_ = 0;
    } else {
        std::int32_t step = 1;
        char_at(current_pos_, &step);
        current_pos_ += step;
    }
    current_char_ = char_at(current_pos_);
    return current_char_;
}

gunichar TextTokenizer::peek_char() const
{
    if (at_end())
        return 0;
    if (current_pos_ < 0)
        return char_at(0);
    std::int32_t step = 1;
    char_at(current_pos_, &step);
    return char_at(current_pos_ + step);
}

void TextTokenizer::step_back()
{
    if (current_pos_ <= 0) {
        move_to(-1);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
    std::int32_t p = current_pos_ - 1;
    // Back over continuation bytes to the lead byte of a character that ends
    // right here; a stray byte is a character of its own.
    while (p > 0 && current_pos_ - p < 4 && static_cast<std::size_t>(p) < buffer_.size() && (bytes[p] & 0xC0) == 0x80)
        --p;
    std::int32_t length = 1;
    char_at(p, &length);
    if (p + length != current_pos_)
        p = current_pos_ - 1;
    move_to(p);
}

void TextTokenizer::append(gunichar c)
{
    // Copy the exact bytes of the current character, so that a stray byte
    // stays what it was.
    std::int32_t length = 1;
    const gunichar at = char_at(current_pos_, &length);
    if (at == c && current_pos_ >= 0 && static_cast<std::size_t>(current_pos_) < buffer_.size()) {
        string_builder_.append(buffer_.data() + current_pos_, static_cast<std::size_t>(length));
        return;
    }
    char utf8[6];
    const int n = g_unichar_to_utf8(c, utf8);
    string_builder_.append(utf8, static_cast<std::size_t>(n));
}

// ---- character classes ------------------------------------------------------

bool TextTokenizer::is_letter(gunichar c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (g_unichar_type(c)) {
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
        return true;
    default:
        return false;
    }
}

bool TextTokenizer::is_decimal_digit(gunichar c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return g_unichar_type(c) == G_UNICODE_DECIMAL_NUMBER;
}

bool TextTokenizer::is_digit(gunichar c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9';
    switch (g_unichar_type(c)) {
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

bool TextTokenizer::is_mark(gunichar c)
{
    if (c < 0x80)
        return false;
    switch (g_unichar_type(c)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

bool TextTokenizer::is_white_space(gunichar c)
{
    if (c < 0x80)
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    switch (g_unichar_type(c)) {
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

// ---- reading ----------------------------------------------------------------

TokenPtr TextTokenizer::read_token()
{
    string_builder_.clear();
    const gunichar c = next_char();
    if (c == 0)
        return nullptr;
    append(c);

    if (is_decimal_digit(c)) {
        read_while(is_decimal_digit);
        return make_token(TokenType::TOKEN_TYPE_NUMBER);
    }
    if (is_letter(c) || c == '_')
        return read_word(c);
    if (is_white_space(c)) {
        read_while(is_blank_run);
        return make_token(TokenType::TOKEN_TYPE_WHITESPACE);
    }
    switch (c) {
    case '"':
        return read_quoted(c, TokenType::TOKEN_TYPE_DOUBLE_QUOTED_STRING);
    case '\'':
        return read_quoted(c, TokenType::TOKEN_TYPE_SINGLE_QUOTED_STRING);
    case '`':
        return read_quoted(c, TokenType::TOKEN_TYPE_BACKTICK_QUOTED_STRING);
    case '[':
        return read_quoted(']', TokenType::TOKEN_TYPE_BRACKET_QUOTED_STRING);
    case '$':
        return read_dollar(c);
    case '(':
        return make_token(TokenType::TOKEN_TYPE_OPEN_PAREN);
    case ')':
        return make_token(TokenType::TOKEN_TYPE_CLOSE_PAREN);
    case '*':
        return make_token(TokenType::TOKEN_TYPE_ASTERISK);
    case '.':
        return make_token(TokenType::TOKEN_TYPE_DOT);
    case ';':
        return make_token(TokenType::TOKEN_TYPE_SEMICOLON);
    case '-': {
        const gunichar after = peek_char();
        if (after == '-')
            return read_line_comment();
        if (is_decimal_digit(after)) {
            read_while(is_decimal_digit);
            return make_token(TokenType::TOKEN_TYPE_NUMBER);
        }
        return make_token(TokenType::TOKEN_TYPE_MINUS);
    }
    case '/':
        if (peek_char() == '*')
            return read_block_comment();
        return make_token(TokenType::TOKEN_TYPE_SLASH);
    default:
        return read_other(c);
    }
}

// A backslash takes the next character literally; a doubled closing quote
// stands for one quote inside the string ('it''s' is one string).
TokenPtr TextTokenizer::read_quoted(gunichar quote, TokenType type)
{
    is_in_quote = true;
    while (true) {
        const gunichar n = next_char();
        if (n == 0)
            break;
        append(n);
        if (n == '\\') {
            const gunichar escaped = next_char();
            if (escaped == 0)
                break;
            append(escaped);
            continue;
        }
        if (n == quote) {
            if (peek_char() == quote) {
                append(next_char());
                continue;
            }
            is_in_quote = false;
            break;
        }
    }
    return make_token(type);
}

TokenPtr TextTokenizer::read_line_comment()
{
    is_in_comment = true;
    while (true) {
        const gunichar n = next_char();
        if (n == 0)
            break;
        append(n);
        if (n == '\\') {
            const gunichar escaped = next_char();
            if (escaped == 0)
                break;
            append(escaped);
            continue;
        }
        if (n == '\n') {
            is_in_comment = false;
            break;
        }
    }
    return make_token(TokenType::TOKEN_TYPE_LINE_COMMENT);
}

TokenPtr TextTokenizer::read_block_comment()
{
    is_in_comment = true;
    while (true) {
        const gunichar n = next_char();
        if (n == 0)
            break;
        append(n);
        if (n == '*' && peek_char() == '/') {
            append(next_char());
            is_in_comment = false;
            break;
        }
    }
    return make_token(TokenType::TOKEN_TYPE_BLOCK_COMMENT);
}

} // namespace Ostrel
