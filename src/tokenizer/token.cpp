#include "tokenizer/token.hpp"

#include <glib.h>

#include <array>
#include <string_view>

namespace Ostrel {

namespace {

struct TypeNames {
    const char* name;
    const char* nick;
};

constexpr std::array<TypeNames, 30> type_names = {{
    {"TOKEN_TYPE_SYMBOL", "symbol"},
    {"TOKEN_TYPE_WORD", "word"},
    {"TOKEN_TYPE_STRING", "string"},
    {"TOKEN_TYPE_QUERY", "query"},
    {"TOKEN_TYPE_NUMBER", "number"},
    {"TOKEN_TYPE_WHITESPACE", "whitespace"},
    {"TOKEN_TYPE_COMMENT", "comment"},
    {"TOKEN_TYPE_LINE_COMMENT", "line-comment"},
    {"TOKEN_TYPE_BLOCK_COMMENT", "block-comment"},
    {"TOKEN_TYPE_SINGLE_QUOTED_STRING", "single-quoted-string"},
    {"TOKEN_TYPE_DOUBLE_QUOTED_STRING", "double-quoted-string"},
    {"TOKEN_TYPE_BACKTICK_QUOTED_STRING", "backtick-quoted-string"},
    {"TOKEN_TYPE_BRACKET_QUOTED_STRING", "bracket-quoted-string"},
    {"TOKEN_TYPE_ASTERISK", "asterisk"},
    {"TOKEN_TYPE_ANY", "any"},
    {"TOKEN_TYPE_SEMICOLON", "semicolon"},
    {"TOKEN_TYPE_DOT", "dot"},
    {"TOKEN_TYPE_PLUS", "plus"},
    {"TOKEN_TYPE_MINUS", "minus"},
    {"TOKEN_TYPE_MUL", "mul"},
    {"TOKEN_TYPE_SLASH", "slash"},
    {"TOKEN_TYPE_OPEN_PAREN", "open-paren"},
    {"TOKEN_TYPE_CLOSE_PAREN", "close-paren"},
    {"TOKEN_TYPE_OPERATOR", "operator"},
    {"TOKEN_TYPE_OTHER", "other"},
    {"TOKEN_TYPE_RESERVED", "reserved"},
    {"TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT", "reserved-top-level-no-indent"},
    {"TOKEN_TYPE_RESERVED_TOP_LEVEL", "reserved-top-level"},
    {"TOKEN_TYPE_RESERVED_NEWLINE", "reserved-newline"},
    {"TOKEN_TYPE_PLACEHOLDER", "placeholder"},
}};

// The text lowered with Unicode rules equals `word` (plain ASCII lower case).
bool lowers_to(const std::string& text, std::string_view word)
{
    // Lowering never shrinks a character below one byte, and no character
    // lowers to more than three; anything far longer cannot match.
    if (text.empty() || text.size() > word.size() * 3)
        return false;
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    const bool equal = lowered != nullptr && word == lowered;
    g_free(lowered);
    return equal;
}

} // namespace

const char* token_type_name(TokenType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < type_names.size() ? type_names[index].name : "";
}

const char* token_type_nick(TokenType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < type_names.size() ? type_names[index].nick : "";
}

bool Token::is_word_or_string() const
{
    switch (type) {
    case TokenType::TOKEN_TYPE_WORD:
    case TokenType::TOKEN_TYPE_STRING:
    case TokenType::TOKEN_TYPE_SINGLE_QUOTED_STRING:
    case TokenType::TOKEN_TYPE_DOUBLE_QUOTED_STRING:
    case TokenType::TOKEN_TYPE_BACKTICK_QUOTED_STRING:
    case TokenType::TOKEN_TYPE_BRACKET_QUOTED_STRING:
        return true;
    default:
        return false;
    }
}

bool Token::is_and() const { return lowers_to(val, "and"); }
bool Token::is_between() const { return lowers_to(val, "between"); }
bool Token::is_limit() const { return lowers_to(val, "limit"); }

} // namespace Ostrel
