#include "tokenizer/query_params_tokenizer.hpp"

namespace Ostrel {

TokenPtr QueryParamsTokenizer::read_word(gunichar)
{
    read_while([](gunichar n) { return is_letter(n) || is_digit(n) || n == '_'; });
    return make_token(TokenType::TOKEN_TYPE_WORD);
}

TokenPtr QueryParamsTokenizer::read_dollar(gunichar)
{
    return read_to_white_space(TokenType::TOKEN_TYPE_PLACEHOLDER);
}

TokenPtr QueryParamsTokenizer::read_other(gunichar)
{
    return read_to_white_space(TokenType::TOKEN_TYPE_OTHER);
}

TokenPtr QueryParamsTokenizer::read_to_white_space(TokenType type)
{
    while (true) {
        const gunichar n = next_char();
        if (n == 0 || is_white_space(n))
            break;
        append(n);
    }
    return make_token(type);
}

} // namespace Ostrel
