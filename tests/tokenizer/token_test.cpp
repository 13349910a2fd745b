// Tokens, ranges and the token kinds.
#include "tokenizer/token.hpp"

#include <gtest/gtest.h>

namespace {

using Ostrel::Token;
using Ostrel::TokenType;

TEST(TokenizerToken, KeepsKindTextAndPosition)
{
    const auto token = Token::create(TokenType::TOKEN_TYPE_SYMBOL, "", 8);
    EXPECT_EQ(token->type, TokenType::TOKEN_TYPE_SYMBOL);
    EXPECT_EQ(token->val, "");
    EXPECT_EQ(token->pos, 8);
    const auto range = Ostrel::TokenRange::create(4, 0);
    EXPECT_EQ(range->start, 4);
    EXPECT_EQ(range->length, 0);
}

TEST(TokenizerToken, KindsHaveFixedNumbersNamesAndNicks)
{
    EXPECT_EQ(static_cast<int>(TokenType::TOKEN_TYPE_WORD), 1);
    EXPECT_EQ(static_cast<int>(TokenType::TOKEN_TYPE_SEMICOLON), 15);
    EXPECT_EQ(static_cast<int>(TokenType::TOKEN_TYPE_PLACEHOLDER), 29);
    EXPECT_STREQ(Ostrel::token_type_name(TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT),
        "TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT");
    EXPECT_STREQ(Ostrel::token_type_nick(TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL_NO_INDENT),
        "reserved-top-level-no-indent");
    EXPECT_STREQ(Ostrel::token_type_nick(TokenType::TOKEN_TYPE_LINE_COMMENT), "line-comment");
    EXPECT_STREQ(Ostrel::token_type_nick(static_cast<TokenType>(30)), "");
}

TEST(TokenizerToken, WordAndStringKinds)
{
    for (int kind = 0; kind < 30; ++kind) {
        const auto type = static_cast<TokenType>(kind);
        const bool expected = type == TokenType::TOKEN_TYPE_WORD || type == TokenType::TOKEN_TYPE_STRING
            || (kind >= 9 && kind <= 12);
        EXPECT_EQ(Token(type, "x", 0).is_word_or_string(), expected) << Ostrel::token_type_name(type);
    }
}

TEST(TokenizerToken, WordTestsLookAtTheWholeText)
{
    struct Case {
        const char* text;
        bool is_and, is_between, is_limit;
    };
    for (const auto& c : {Case{"AND", true, false, false}, Case{"and", true, false, false}, Case{"And", true, false, false},
             Case{"ANDROID", false, false, false}, Case{"and ", false, false, false}, Case{"BETWEEN", false, true, false},
             Case{"Limit", false, false, true}, Case{"LIMITS", false, false, false}, Case{"", false, false, false}}) {
        // The kind plays no part.
        const Token token(TokenType::TOKEN_TYPE_RESERVED_NEWLINE, c.text, 0);
        EXPECT_EQ(token.is_and(), c.is_and) << c.text;
        EXPECT_EQ(token.is_between(), c.is_between) << c.text;
        EXPECT_EQ(token.is_limit(), c.is_limit) << c.text;
    }
}

} // namespace
