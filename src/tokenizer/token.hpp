#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Ostrel {

// The kinds of token shared by every tokenizer and the SQL formatter. The
// numbers are stable: consumers compare them.
enum class TokenType : int {
    TOKEN_TYPE_SYMBOL = 0,
    TOKEN_TYPE_WORD = 1,
    TOKEN_TYPE_STRING = 2,
    TOKEN_TYPE_QUERY = 3,
    TOKEN_TYPE_NUMBER = 4,
    TOKEN_TYPE_WHITESPACE = 5,
    TOKEN_TYPE_COMMENT = 6,
    TOKEN_TYPE_LINE_COMMENT = 7,
    TOKEN_TYPE_BLOCK_COMMENT = 8,
    TOKEN_TYPE_SINGLE_QUOTED_STRING = 9,
    TOKEN_TYPE_DOUBLE_QUOTED_STRING = 10,
    TOKEN_TYPE_BACKTICK_QUOTED_STRING = 11,
    TOKEN_TYPE_BRACKET_QUOTED_STRING = 12,
    TOKEN_TYPE_ASTERISK = 13,
    TOKEN_TYPE_ANY = 14,
    TOKEN_TYPE_SEMICOLON = 15,
    TOKEN_TYPE_DOT = 16,
    TOKEN_TYPE_PLUS = 17,
    TOKEN_TYPE_MINUS = 18,
    TOKEN_TYPE_MUL = 19,
    TOKEN_TYPE_SLASH = 20,
    TOKEN_TYPE_OPEN_PAREN = 21,
    TOKEN_TYPE_CLOSE_PAREN = 22,
    TOKEN_TYPE_OPERATOR = 23,
    TOKEN_TYPE_OTHER = 24,
    TOKEN_TYPE_RESERVED = 25,
    TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT = 26,
    TOKEN_TYPE_RESERVED_TOP_LEVEL = 27,
    TOKEN_TYPE_RESERVED_NEWLINE = 28,
    TOKEN_TYPE_PLACEHOLDER = 29,
};

// The registered names of a kind: "TOKEN_TYPE_WORD" and its short form
// "word". Empty texts for a number outside the enumeration.
const char* token_type_name(TokenType type);
const char* token_type_nick(TokenType type);

// One lexical item: its kind, its exact text and a byte offset into the text
// that was tokenized (what the offset marks depends on the tokenizer).
// Immutable after construction; shared through std::shared_ptr.
class Token {
public:
    Token(TokenType type, std::string val, std::int32_t pos)
        : type(type), val(std::move(val)), pos(pos)
    {
    }

    static std::shared_ptr<Token> create(TokenType type, std::string val, std::int32_t pos)
    {
        return std::make_shared<Token>(type, std::move(val), pos);
    }

    const TokenType type;
    const std::string val;
    const std::int32_t pos;

    // Words and every kind of quoted string or name.
    bool is_word_or_string() const;
    // The whole text, lowered with Unicode rules, is "and" / "between" /
    // "limit"; the kind is not looked at.
    bool is_and() const;
    bool is_between() const;
    bool is_limit() const;
};

using TokenPtr = std::shared_ptr<Token>;

// The span of one statement inside the editor text, in bytes.
class TokenRange {
public:
    TokenRange(std::int32_t start, std::int32_t length) : start(start), length(length) {}

    static std::shared_ptr<TokenRange> create(std::int32_t start, std::int32_t length)
    {
        return std::make_shared<TokenRange>(start, length);
    }

    const std::int32_t start;
    const std::int32_t length;
};

} // namespace Ostrel
