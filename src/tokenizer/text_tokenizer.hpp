#pragma once

#include "tokenizer/token.hpp"

#include <glib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel {

// What the SQL tokenizer and the query-parameter tokenizer share: movement
// over UTF-8 text by whole characters with byte offsets, the reading of
// numbers, white space, quoted strings and comments, and the operations that
// read a whole text or a part of it. The subclasses decide how words, "$" and
// other symbols are read.
//
// The text is not copied: the caller keeps it alive and unchanged while the
// tokenizer reads it.
class TextTokenizer {
public:
    virtual ~TextTokenizer() = default;

    // Set when a quoted string starts; cleared by its closing quote. Stays set
    // when the text (or the length limit) ends inside the string.
    bool is_in_quote = false;
    // The same for a "--" comment (cleared by its line feed) and a "/*"
    // comment (cleared by its "*/").
    bool is_in_comment = false;

    // Starts a new text: no tokens, before the first character, the whole
    // text readable, both flags clear.
    void setup(std::string_view text);
    // The same with the current text.
    void reset();
    // Byte limit of reading.
    void set_max_length(std::int32_t length) { length_ = length; }
    // Byte offset of the current character (-1 before the first read).
    std::int32_t position() const { return current_pos_; }

    // Restarts at the beginning (keeping the length limit) and reads every
    // token; the list is also kept as `tokens()`.
    std::vector<TokenPtr> get_all_tokens();
    // Restarts and reads every token; the last one, or null.
    TokenPtr get_last_token();
    // Resets, limits reading to byte offset `position` and reads the tokens
    // before it; the flags then tell whether that offset lies inside a string
    // or a comment.
    std::vector<TokenPtr> parse_up_to_position(std::int32_t position);
    // The token that begins with the character after the one at `position`.
    TokenPtr get_token_at_position(std::int32_t position);
    // The next `count` tokens (null entries past the end); the position is
    // put back afterwards.
    std::vector<TokenPtr> peek_tokens(int count);
    // The next token, or null at the end.
    TokenPtr read_token();

    const std::vector<TokenPtr>& tokens() const { return tokens_; }

protected:
    TextTokenizer() = default;

    // Reads a token that starts with a letter or "_", with "$", or with any
    // character that no fixed rule takes. `c` has been read and is current.
    virtual TokenPtr read_word(gunichar c) = 0;
    virtual TokenPtr read_dollar(gunichar c) = 0;
    virtual TokenPtr read_other(gunichar c) = 0;

    // Movement.
    bool at_end() const { return current_pos_ >= length_ - 1; }
    gunichar next_char();
    gunichar peek_char() const;
    void step_back();
    // Moves to byte offset `position` (the start of a character).
    void move_to(std::int32_t position);
    // The character that begins at byte offset `offset` and its byte length;
    // 0 at the end of the text. A byte that starts no valid character counts
    // as one character of one byte.
    gunichar char_at(std::int32_t offset, std::int32_t* byte_length = nullptr) const;

    TokenPtr make_token(TokenType type) { return Token::create(type, string_builder_, current_pos_); }
    void append(gunichar c);

    // Reads characters while `keep` holds for them; stops before the first
    // that does not (or at the end).
    template <class Keep>
    void read_while(Keep keep)
    {
        while (true) {
            const gunichar n = next_char();
            if (n == 0)
                return;
            if (!keep(n)) {
                step_back();
                return;
            }
            append(n);
        }
    }

    // Character classes.
    static bool is_letter(gunichar c);
    static bool is_decimal_digit(gunichar c);
    static bool is_digit(gunichar c); // decimal, letter-like and other numbers
    static bool is_mark(gunichar c);
    static bool is_white_space(gunichar c);
    static bool is_blank_run(gunichar c) { return c == ' ' || c == '\r' || c == '\t' || c == '\n'; }

    std::string_view buffer_;
    gunichar current_char_ = 0;
    std::int32_t current_pos_ = -1;
    std::int32_t length_ = 0;
    std::string string_builder_;
    std::vector<TokenPtr> tokens_;

private:
    TokenPtr read_quoted(gunichar quote, TokenType type);
    TokenPtr read_line_comment();
    TokenPtr read_block_comment();
};

} // namespace Ostrel
