#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

// How far a driver supports CHECK constraints.
enum SQLCheckSupport : int {
    SQL_CHECK_SUPPORT_UNSUPPORTED = 0, // no check page, no "check" column, no statements
    SQL_CHECK_SUPPORT_READ_ONLY = 1,   // checks are listed, never changed
    SQL_CHECK_SUPPORT_EDITABLE = 2,    // checks can be added, changed and dropped
};

// The short name of a support level: "unsupported", "read-only", "editable";
// the empty text for a value outside the enumeration.
std::string sql_check_support_nick(SQLCheckSupport support);

// One token of a statement read by the CHECK parser. `start` and `end` are
// inclusive code-point positions into the statement.
struct SQLCheckToken {
    std::string text; // exactly as written, quotes included
    int32_t start = 0;
    int32_t end = 0;
    bool is_quoted = false; // a quoted identifier (never a string literal)

    SQLCheckToken() = default;
    SQLCheckToken(std::string text, int32_t start, int32_t end, bool is_quoted);

    // The identifier the token names: quotes removed and doubled closing
    // characters undoubled for quoted identifiers, the text itself otherwise.
    std::string get_name() const;
};

// One comma-separated element of the body of a CREATE TABLE statement.
struct SQLCheckItem {
    std::vector<SQLCheckToken> tokens;
};

// One CHECK constraint of a table.
class SQLCheck {
public:
    std::string name; // empty for an unnamed check
    std::vector<std::string> columns;
    std::string definition; // the bare condition
    bool is_read_only = false;

    // Stores `condition(definition)` as the definition.
    SQLCheck(std::string name, std::vector<std::string> columns, const std::string& definition,
             bool is_read_only);

    static std::shared_ptr<SQLCheck> create(std::string name, std::vector<std::string> columns,
                                            const std::string& definition, bool is_read_only);

    // The condition without a leading "CHECK", a trailing " NOT VALID" and
    // redundant enclosing parentheses, trimmed.
    static std::string condition(const std::string& text);

    // True when the parenthesis that opens `text` closes only at its last
    // character (quotes respected).
    static bool closes_at_end(const std::string& text);

    // The text as code points; invalid UTF-8 sequences become U+FFFD.
    static std::u32string characters_of(const std::string& text);

    // UTF-8 text of the code points from `start` to `end`, both inclusive;
    // positions outside the array are ignored.
    static std::string text_of(const std::u32string& characters, int32_t start, int32_t end);

    static bool is_letter(char32_t c);
    static bool is_number(char32_t c);

    static std::vector<SQLCheckToken> tokens(const std::u32string& characters);

    // True when the token opens a table constraint rather than a column.
    static bool is_constraint_word(const SQLCheckToken& token);

    // The CHECK constraints that a CREATE TABLE statement declares, in the
    // order of their CHECK keywords. Never fails; may be empty.
    static std::vector<std::shared_ptr<SQLCheck>> parse_create_table(const std::string& sql);

    // The entries of `columns`, in their order, that `definition` mentions:
    // quoted names match exactly, bare words whatever their case.
    static std::vector<std::string> columns_in(const std::string& definition,
                                               const std::vector<std::string>& columns);

    // The strings of a JSON array of strings; empty for anything else.
    static std::vector<std::string> names_from_json(const std::optional<std::string>& json);
};

} // namespace Ostrel
