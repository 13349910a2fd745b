#pragma once

#include "tokenizer/token.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel {

class Tokenizer;

// Finds the semicolons that end statements in SQL text: one forward pass over
// the bytes that knows quoted strings and names, comments, dollar-quoted
// bodies, BEGIN ... END and CASE ... END blocks and transaction starts, with
// rule sets for Oracle PL/SQL, Snowflake and the quoting of the database kind.
// A scanner serves one scan.
class QueryTokenizer {
public:
    // How the text is read. Built from a connection's driver name by
    // `for_driver`.
    struct Rules {
        bool oracle = false;
        bool snowflake = false;
        // A backslash escapes the next byte inside '...' and "..." strings
        // (MySQL and MariaDB).
        bool backslash_escapes = false;
        // "#" starts a comment to the end of the line; off for the
        // PostgreSQL family, where "#", "#>" and "#>>" are operators.
        bool hash_comments = true;

        static Rules for_driver(const std::optional<std::string>& driver_name);
    };

    QueryTokenizer(std::string text, bool oracle, bool snowflake);
    QueryTokenizer(std::string text, Rules rules);
    QueryTokenizer(const QueryTokenizer&) = delete;
    QueryTokenizer& operator=(const QueryTokenizer&) = delete;

    // Every statement end, in text order: kind TOKEN_TYPE_SYMBOL, empty text,
    // `pos` the byte offset of the semicolon.
    std::vector<TokenPtr> get_tokens();
    // The first statement end (scanning stops there), or null.
    TokenPtr get_first_token();
    // The last statement end, or null.
    TokenPtr get_last_token();

private:
    friend class Tokenizer;

    // Reads `view` in place; the caller keeps the text alive.
    QueryTokenizer(std::string_view view, Rules rules, std::nullptr_t);

    // Byte offset of the next statement-ending semicolon, or nothing at the
    // end of the text.
    std::optional<std::size_t> next_end();

    enum class Word { NONE, BEGIN, TRANSACTION, OTHER };

    bool at_end() const { return pos_ >= size_; }
    unsigned char cur() const { return pos_ < size_ ? static_cast<unsigned char>(data_[pos_]) : 0; }
    void step()
    {
        if (pos_ < size_)
            ++pos_;
    }

    std::optional<std::size_t> read();
    std::optional<std::size_t> read_oracle();
    std::optional<std::size_t> semicolon();
    std::optional<std::size_t> block_word();
    void plain_word();
    void dollar_tag();
    void snowflake_dollar();
    void skip_quoted(unsigned char quote, bool escapes);
    void skip_to(char byte);
    void skip_block_comment();
    void skip_alternative_quote();
    std::string_view read_word();
    std::string_view read_oracle_word();
    void note_oracle_word(std::string_view word);
    void end_oracle_statement();

    std::string owned_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    Rules rules_;

    int skip_symbol_ = 0;
    bool transaction_begin_ = false;
    Word previous_word_ = Word::NONE;

    int oracle_words_ = 0;
    bool oracle_create_ = false;
    bool oracle_pending_block_ = false;
    bool oracle_package_ = false;
};

} // namespace Ostrel
