#pragma once

#include "library/sql_formatter/dialect/dialect.hpp"
#include "library/sql_formatter/indentation.hpp"
#include "library/sql_formatter/inline_block.hpp"
#include "models/setting_enums.hpp"
#include "tokenizer/sql_tokenizer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Ostrel {

namespace Models {
class SettingModel;
}

// Case in which the formatter writes keywords.
enum FormatterKeywordCase : int {
    FORMATTER_KEYWORD_CASE_PRESERVE = 0,
    FORMATTER_KEYWORD_CASE_UPPER = 1,
    FORMATTER_KEYWORD_CASE_LOWER = 2,
};

const char* formatter_keyword_case_nick(FormatterKeywordCase value);

// What a beautify run needs from the user's settings.
struct FormatterOptions {
    FormatterKeywordCase keyword_case = FORMATTER_KEYWORD_CASE_UPPER;
    // The indentation unit of the standard style.
    std::string indent = "    ";
    Models::IndentStyle indent_style = Models::OSTREL_MODELS_INDENT_STYLE_STANDARD;

    // Lower-case keywords when automatic upper case is off, upper case
    // otherwise; one tab or the editor's tab width in spaces; the indent style.
    static FormatterOptions from_settings(const Models::SettingModel& settings);
};

// Lays SQL text out for reading (`format`) or puts it on as few lines as
// possible (`uglify`), token by token, with the vocabulary of one dialect.
//
// Neither changes what the text means: quoted strings, quoted names, dollar
// quotes, numbers, runs of operator characters, prefixed names (@var,
// #temp), comments and client command lines (psql backslash commands,
// DELIMITER, GO) come back exactly as they were typed, and two units are
// never written together when the database would read them as one.
// Only white space between units and the case of keywords change.
//
// One formatter serves one run at a time; every run starts from a clean
// layout state.
class Formatter {
public:
    // Null (with a warning) when `dialect` is null.
    static std::shared_ptr<Formatter> create(std::shared_ptr<SQLDialect> dialect);
    explicit Formatter(std::shared_ptr<SQLDialect> dialect);

    // Tokenizes every input; keeps the construction dialect.
    std::shared_ptr<SQLTokenizer> tokenizer;
    // The last token handled as a clause, new-line or plain reserved word.
    TokenPtr previous_reserved_token;

    void set_keyword_case(FormatterKeywordCase keyword_case) { keyword_case_ = keyword_case; }
    FormatterKeywordCase get_keyword_case() const { return keyword_case_; }
    // Stores the style and starts a new, empty indentation: a unit of ten
    // spaces in the tabular styles, `indent` in the standard style.
    void set_indent_options(const std::string& indent, Models::IndentStyle style);
    Models::IndentStyle get_indent_style() const { return indent_style_; }
    // A new, empty indentation with this unit; the style stays.
    void set_default_indentation(const std::string& unit);
    // Replaces the dialect asked for dense operators; tokenizing goes on with
    // the construction dialect.
    void set_dialect(std::shared_ptr<SQLDialect> dialect);
    // Keyword case and indent options in one call.
    void apply(const FormatterOptions& options);

    // Beautify.
    std::string format(std::string_view sql);
    // Lays the text out with this indentation unit in the standard style and
    // strips white space at both ends.
    std::string format_with_indent(std::string_view sql, const std::string& unit);
    // Compact form.
    std::string uglify(std::string_view sql);

    // The units the formatter works on: the SQL tokenizer's tokens, with
    // dollar-quoted strings, prefixed strings (E'', N'', _utf8'', U&''),
    // numbers (1.5e-3, 0x1F), runs of operator characters, prefixed names
    // and client command lines each joined into one token, "#" comments of
    // the dialects that have them made line comments, and quoted texts and
    // comments cut where the database ends them.
    std::vector<TokenPtr> tokenize(std::string_view sql);

private:
    // Lexical rules that follow the database kind of the dialect.
    struct LexicalRules {
        bool hash_comments = false;      // "#" starts a comment
        bool backslash_strings = false;  // backslash escapes in '' and "" texts
        bool dollar_quotes = true;       // $tag$ ... $tag$
        bool nested_comments = true;     // /* /* */ */
        bool psql_commands = true;       // backslash command lines, COPY ... FROM stdin data
        bool go_batches = false;         // GO lines
        bool delimiter_command = false;  // DELIMITER lines
        bool attached_reserved_calls = false; // LEFT(, POSITION( stay attached
    };
    static LexicalRules rules_for(const SQLDialect& dialect);

    // Per-token flags of the current run.
    enum TokenFlag : std::uint8_t {
        FLAG_NONE = 0,
        FLAG_LINE = 1,       // a client command line: starts a line of its own
        FLAG_DATA = 2,       // COPY data: follows the statement's line, as typed
    };

    // ---- layout (formatter.cpp)
    std::string layout(std::vector<TokenPtr> tokens);
    void begin_run();
    void trim();
    void add_newline();
    // Appends the text of the current token; keeps a space where the text
    // would otherwise join the output into one unit.
    void write(const std::string& text);
    void format_top_level(const Token& token);
    void format_top_level_no_indent(const Token& token);
    void format_newline_reserved_word(const Token& token);
    void format_with_spaces(const Token& token);
    void format_open_parentheses(const Token& token);
    void format_close_parentheses(const Token& token);
    void format_comma(const Token& token);
    void format_block_comment(const Token& token);
    void format_line(const Token& token, std::uint8_t flags);
    std::string indent_comment(const std::string& comment) const;
    bool touches_previous(std::size_t index) const;
    bool is_dense_operator(const std::string& text) const { return dense_operators_.count(text) != 0; }
    static std::string equalize_whitespace(const std::string& text);
    static bool joins(char last, char first);

    // ---- keyword case (formatter_keyword_case.cpp)
    std::string show_token(const Token& token);
    bool takes_keyword_case(const Token& token);
    int significant_index(int start, int direction) const;
    std::string significant_word(int direction, int n) const;
    bool follows_name_slot(bool begin);
    bool is_function_argument();
    bool is_window_frame();

    // ---- tabular styles (formatter_tabular.cpp)
    bool is_tabular() const { return indent_style_ != Models::OSTREL_MODELS_INDENT_STYLE_STANDARD; }
    void choose_tabular_pad(std::string_view sql);
    std::string tabular_padding(int n) const;
    std::string to_tabular_format(const std::string& keyword) const;
    void begin_tabular_statement_clause(const Token& token);
    static bool is_tabular_newline_word(const Token& token);
    std::string finish_tabular(std::string text, bool keep_end) const;

    std::shared_ptr<Indentation> indentation_;
    std::vector<TokenPtr> tokens_;
    std::vector<std::uint8_t> flags_;
    std::shared_ptr<InlineBlock> inline_block_;
    std::shared_ptr<SQLDialect> dialect_;
    std::unordered_set<std::string> dense_operators_;
    LexicalRules rules_;
    FormatterKeywordCase keyword_case_ = FORMATTER_KEYWORD_CASE_PRESERVE;
    Models::IndentStyle indent_style_ = Models::OSTREL_MODELS_INDENT_STYLE_STANDARD;
    std::string tabular_pad_ = "\x01";
    int clause_pad_index_ = -1;
    int clause_pad_length_ = 0;
    int index_ = 0;
    int line_between_queries_ = 1;
    std::string out_;
};

} // namespace Ostrel
