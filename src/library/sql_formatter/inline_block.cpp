#include "library/sql_formatter/inline_block.hpp"

namespace Ostrel {

namespace {

int visible_length(const std::string& text)
{
    int length = 0;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            ++length;
    }
    return length;
}

} // namespace

void InlineBlock::begin_if_possible(const std::vector<TokenPtr>& tokens, std::size_t index)
{
    if (level_ == 0) {
        if (is_inline_block(tokens, index))
            level_ = 1;
    } else {
        ++level_;
    }
}

void InlineBlock::end()
{
    if (level_ > 0)
        --level_;
}

bool InlineBlock::is_inline_block(const std::vector<TokenPtr>& tokens, std::size_t index) const
{
    int length = 0;
    int depth = 0;
    for (std::size_t i = index; i < tokens.size(); ++i) {
        const Token& token = *tokens[i];
        if (token.type == TokenType::TOKEN_TYPE_WHITESPACE)
            continue;
        length += visible_length(token.val);
        if (length > max_column_length_)
            return false;
        if (token.type == TokenType::TOKEN_TYPE_OPEN_PAREN) {
            ++depth;
        } else if (token.type == TokenType::TOKEN_TYPE_CLOSE_PAREN) {
            --depth;
            if (depth == 0)
                return true;
        }
        if (is_forbidden_token(token))
            return false;
    }
    return false;
}

bool InlineBlock::is_forbidden_token(const Token& token)
{
    return token.type == TokenType::TOKEN_TYPE_RESERVED_NEWLINE || token.type == TokenType::TOKEN_TYPE_RESERVED_TOP_LEVEL ||
           token.type == TokenType::TOKEN_TYPE_COMMENT || token.type == TokenType::TOKEN_TYPE_SEMICOLON ||
           token.val == ";";
}

} // namespace Ostrel
