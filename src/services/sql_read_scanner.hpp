#pragma once

#include <glib-object.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Services {

enum SQLReadScannerDialect : int {
    OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_POSTGRESQL = 0,
    OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_MYSQL = 1,
    OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQL_SERVER = 2,
    OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_SQLITE = 3,
    OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CLICKHOUSE = 4,
    OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_CASSANDRA = 5,
    OSTREL_SERVICES_SQL_READ_SCANNER_DIALECT_GENERIC = 6,
};

// "OstrelServicesSQLReadScannerDialect".
GType sql_read_scanner_dialect_get_type();

// Tells whether SQL text only reads. The text is lexed the way the
// database's dialect would read it; whenever the server could read it in
// two ways (a backslash that may or may not escape, an executable comment,
// a nested comment where comments do not nest) or a quote or comment is not
// closed, the answer is "not read-only". Each statement, with its strings,
// quoted names and comments replaced by neutral tokens, must hold no
// writing keyword, call no built-in function that changes data or server
// state, and begin like a read.
//
// One scanner reads one text once; is_read_only() is the usual entry point.
class SQLReadScanner {
public:
    // True when `piece` only reads on a connection with this driver name.
    static bool is_read_only(const std::optional<std::string>& db_driver, std::string_view piece);

    static SQLReadScannerDialect dialect_for(const std::optional<std::string>& db_driver);
    // The backslash interpretations the server may apply, in the order tried.
    static std::vector<bool> backslash_modes(SQLReadScannerDialect dialect);

    SQLReadScanner(SQLReadScannerDialect dialect, bool backslash_escapes, std::string_view text);

    // False when the text cannot be read unambiguously; fills statements().
    bool scan();
    // Every statement found only reads.
    bool statements_read() const;

    // The normalised statements: strings are '', quoted names "", comments
    // one space; never a semicolon.
    const std::vector<std::string>& statements() const { return statements_; }

    // Rules of the assistant's read classification that the scanner uses.

    // Some word of `text` (Unicode lower-cased; a word is a longest run of
    // letters, digits and "_") equals one of `words` (lower case).
    static bool has_any_word(std::string_view text, const std::vector<std::string_view>& words);
    // The first-word rule: the statement's first word (letters only) is
    // "select", "explain" or "show", looking past a leading WITH clause;
    // a WITH with a data-changing word, or EXPLAIN ANALYZE of a data-changing
    // statement, does not read.
    static bool statement_is_read(std::string_view query);
    // The text after the WITH clause's last definition, trimmed.
    static std::string trim_with_clause(std::string_view query);
    // The statement calls a built-in function known to change data or server
    // state (nextval, set_config, pg_terminate_backend, ...) or a function
    // whose name is quoted, so it cannot be told.
    static bool calls_writing_function(std::string_view normalised);

    static const std::vector<std::string_view>& write_keywords();
    static const std::vector<std::string_view>& sql_server_write_keywords();
    static const std::vector<std::string_view>& data_changing_words();

private:
    void end_statement();
    bool starts_dash_comment() const;
    bool skip_line_comment(size_t start);
    bool is_executable_comment() const;
    bool skip_block_comment();
    bool single_quote_escapes() const;
    bool double_quote_escapes() const;
    bool skip_quoted(char quote, bool escapes, bool doubling);
    int skip_dollar_quote();
    static bool is_dollar_tag_start(unsigned char c);
    static bool is_dollar_tag_part(unsigned char c);
    static bool is_identifier_start(unsigned char c);
    bool is_identifier_part(unsigned char c) const;
    bool read_identifier();

    SQLReadScannerDialect dialect_;
    bool backslash_escapes_;
    std::string_view text_;
    size_t length_;
    size_t position_ = 0;
    std::string current_;
    std::vector<std::string> statements_;
};

} // namespace Ostrel::Services
