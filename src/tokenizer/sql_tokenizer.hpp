#pragma once

#include "library/sql_formatter/dialect/dialect.hpp"
#include "tokenizer/text_tokenizer.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Ostrel {

// Cuts one SQL text into a complete stream of tokens, white space and
// comments included, classifying words against a dialect's keyword lists
// (phrases of up to four words such as "LEFT OUTER JOIN" are one token) and
// matching symbol runs longest first against its operators. Reused for many
// texts: `setup` starts each one. Used on one thread at a time.
class SQLTokenizer : public TextTokenizer {
public:
    // Null (with a warning) when `dialect` is null.
    static std::shared_ptr<SQLTokenizer> create(std::shared_ptr<SQLDialect> dialect);

    explicit SQLTokenizer(std::shared_ptr<SQLDialect> dialect);

    const std::shared_ptr<SQLDialect>& dialect() const { return dialect_; }

protected:
    TokenPtr read_word(gunichar c) override;
    TokenPtr read_dollar(gunichar c) override;
    TokenPtr read_other(gunichar c) override;

private:
    static bool is_word_char(gunichar c) { return is_letter(c) || is_digit(c) || is_mark(c) || c == '_'; }
    // The token kind of a reserved text, if it is one (upper-cased first).
    bool reserved_kind(const std::string& text, TokenType* kind) const;

    std::shared_ptr<SQLDialect> dialect_;
    // The dialect's lists, asked once: a dialect always gives equal lists.
    std::unordered_map<std::string, TokenType> reserved_;
    // Upper-case first words of the reserved phrases of several words.
    std::unordered_set<std::string> phrase_starts_;
    std::unordered_set<std::string> operators_;
    std::size_t longest_operator_ = 2;
};

} // namespace Ostrel
