#pragma once

#include "tokenizer/text_tokenizer.hpp"

#include <memory>

namespace Ostrel {

// Cuts a query into tokens so that query parameters can be found outside
// strings: the SQL tokenizer without a dialect. Words are plain words, and a
// "$" or any other symbol character starts a token that runs to the next
// white space, so that ":id", "%name%", "?", "$name", "${name}" or
// "{{name}}" arrive whole inside one token.
class QueryParamsTokenizer : public TextTokenizer {
public:
    QueryParamsTokenizer() = default;
    static std::shared_ptr<QueryParamsTokenizer> create() { return std::make_shared<QueryParamsTokenizer>(); }

protected:
    TokenPtr read_word(gunichar c) override;
    TokenPtr read_dollar(gunichar c) override;
    TokenPtr read_other(gunichar c) override;

private:
    // Reads up to the next white space, which is consumed and belongs to no
    // token.
    TokenPtr read_to_white_space(TokenType type);
};

} // namespace Ostrel
