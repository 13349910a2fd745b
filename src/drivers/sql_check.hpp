#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_row.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel {

class SQLItem;
class SQLProtocol;
class SQLResult;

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

// Quotes a constraint name for the dialect of a driver.
using SQLCheckQuote = std::function<std::string(const std::string& name)>;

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

    // ---- Results and statements ------------------------------------------
    //
    // Checks reach the user as rows of the check page (columns "check_name",
    // "column_name", "definition"), as the "check" column of a table's
    // structure, and as the "check" column of a new table's structure grid.
    // Edits of the check page come back as ALTER TABLE statements. The empty
    // text always means "no statement".

    // A text column: size 0, type id 0, type "text", empty origin name and table.
    static std::shared_ptr<SQLColumn> text_column(const std::string& name, int32_t index);

    // A result with one row per check ("check_name", "column_name" with the
    // columns joined by ", ", and the definition), all rows sharing the
    // result's column list and read-only where the check is.
    static std::shared_ptr<SQLResult> checks_result(const std::vector<std::shared_ptr<SQLCheck>>& checks,
                                                    const std::shared_ptr<Models::DriverModel>& driver);

    // Adds a "check" column right after "is_nullable" (at the end without
    // one) to a structure result that is OK and has columns and rows, then
    // fills it; when the column is there already, only fills it again.
    static void add_check_column(const std::shared_ptr<SQLResult>& result,
                                 const std::vector<std::shared_ptr<SQLCheck>>& checks);

    // Writes, at `index` of every row, the definition of the single-column
    // check on the column that row describes (exact name first, then case
    // ignored), or no value. Each check is shown on at most one row.
    static void fill_check_column(const std::shared_ptr<SQLResult>& result, int32_t index,
                                  const std::vector<std::shared_ptr<SQLCheck>>& checks);

    // Appends an empty "check" column to a new table's column list unless
    // one is there.
    static void add_new_table_column(const std::shared_ptr<SQLColumnList>& columns);

    // The condition typed in the "check" column of a new table's row,
    // trimmed; empty when there is none.
    static std::string new_column_check(const std::shared_ptr<SQLRow>& row);

    // ALTER TABLE `table` ADD [CONSTRAINT quote(name)] CHECK (definition);
    // from the current "check_name" (else `default_name`) and "definition".
    // Empty when the definition is blank.
    static std::string add_query(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                 const std::string& default_name, const SQLCheckQuote& quote);

    // ALTER TABLE `table` DROP `keyword` quote(name); for the stored
    // "check_name". Empty when the check was loaded without a name.
    static std::string drop_query(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                  const std::string& keyword, const SQLCheckQuote& quote);

    // The statements of the item's staged check edits in execution order:
    // the drops of changed and deleted checks, then the re-additions of the
    // changed ones, then the new ones. Empty for a table to be dropped or a
    // driver that cannot edit checks.
    static std::vector<std::string> alter_queries(const std::shared_ptr<SQLProtocol>& connection,
                                                  const std::shared_ptr<SQLItem>& item);
};

} // namespace Ostrel
