#pragma once

#include <glib-object.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Services {

// The SQL dialect whose lexing rules the unconditional-write lexer follows.
enum UnconditionalWriteDetectorDialect : int {
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_MYSQL = 0,
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_POSTGRESQL = 1,
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQL_SERVER = 2,
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_SQLITE = 3,
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_DUCKDB = 4,
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_ATHENA = 5,
};

enum UnconditionalWriteTokenKind : int {
    // A string literal, quoted identifier or dollar-quoted string, quotes included.
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_QUOTED = 0,
    // @name or @@name.
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_VARIABLE = 1,
    // Keywords, names, qualified names, numbers.
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_WORD = 2,
    // A scope boundary: a PostgreSQL function-body delimiter, a MySQL
    // DELIMITER directive, an Athena $name$ marker.
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_FUNCTION = 3,
    // Any other single byte.
    OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_OTHER = 4,
};

// Registered enumeration types ("OstrelServicesUnconditionalWriteDetectorDialect",
// "OstrelServicesUnconditionalWriteTokenKind").
GType unconditional_write_detector_dialect_get_type();
GType unconditional_write_token_kind_get_type();

// One token: byte offsets into the UTF-8 text, end exclusive.
struct UnconditionalWriteToken {
    UnconditionalWriteTokenKind kind = OSTREL_SERVICES_UNCONDITIONAL_WRITE_TOKEN_KIND_OTHER;
    int32_t start = 0;
    int32_t end = 0;

    bool operator==(const UnconditionalWriteToken& other) const = default;
};

using UnconditionalWriteTokenList = std::vector<UnconditionalWriteToken>;

// A one-pass lexer that cuts one statement text into the flat tokens the
// unconditional-write detector reads: white space and comments are dropped,
// strings and quoted names are opaque tokens, and the few places where a
// statement's scope ends without punctuation are marked FUNCTION. It never
// fails: unterminated strings, comments and dollar-quoted strings run to the
// end of the text. The lexer borrows the text; the caller keeps it alive.
class UnconditionalWriteLexer {
public:
    // All tokens of the text, in order.
    static UnconditionalWriteTokenList tokenize(std::string_view text, UnconditionalWriteDetectorDialect dialect);

    UnconditionalWriteLexer(std::string_view text, UnconditionalWriteDetectorDialect dialect);

    // Reads the whole text, appending to tokens().
    void scan();

    const UnconditionalWriteTokenList& tokens() const { return tokens_; }
    UnconditionalWriteTokenList take_tokens() { return std::move(tokens_); }

    bool is_mysql() const { return dialect_ == OSTREL_SERVICES_UNCONDITIONAL_WRITE_DETECTOR_DIALECT_MYSQL; }

    static bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool is_word_char(unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '.' || c == '@' || c >= 0x80;
    }
    static bool is_tag_start(unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
    }
    bool is_word_part(unsigned char c) const { return is_word_char(c) || (c == '$' && dollar_in_words_); }

private:
    void add(UnconditionalWriteTokenKind kind, int32_t start, int32_t end);
    void add_quoted(int32_t start, int32_t end);
    int32_t skip_quoted(int32_t start, unsigned char quote, bool escapes, bool doubling) const;
    bool starts_dash_comment() const;
    void skip_line_comment();
    void skip_block_comment();
    void read_word();
    bool read_dollar();

    unsigned char at(int32_t i) const { return static_cast<unsigned char>(text_[static_cast<size_t>(i)]); }

    UnconditionalWriteDetectorDialect dialect_;
    std::string_view text_;
    int32_t length_;
    int32_t position_ = 0;
    UnconditionalWriteTokenList tokens_;
    std::string body_tag_;
    bool after_body_keyword_ = false;
    bool dollar_in_words_;
};

} // namespace Ostrel::Services
