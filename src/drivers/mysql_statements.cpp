#include "drivers/mysql_statements.hpp"

#include "drivers/geometry_data.hpp"
#include "drivers/sql_column.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_helper_views.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_trigger.hpp"
#include "utils.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Ostrel::Drivers::MySQLStatements {

namespace H = Ostrel::SQLHelper;

namespace {

std::string B(const std::optional<std::string>& text)
{
    return H::add_backtick(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

std::string L(const std::string& text)
{
    return H::add_single_quote(text);
}

std::string E(const std::string& text)
{
    return H::add_single_quote_and_escape_slash(text);
}

std::string ascii_upper(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Upper case of UTF-8 text (invalid sequences fall back to ASCII rules).
std::string utf8_upper(const std::string& text)
{
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return ascii_upper(text);
    gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    std::string result(upper);
    g_free(upper);
    return result;
}

std::string trim(std::string_view text)
{
    return std::string(Utils::trim_ascii(text));
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::vector<std::string> split(const std::string& text, std::string_view separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

bool is_bit(const SQLColumn& col)
{
    return col.type_id == MYSQL_TYPE_BIT_ID;
}

bool is_geometry(const SQLColumn& col)
{
    return col.type_id == MYSQL_TYPE_GEOMETRY_ID;
}

bool is_date_or_time(const SQLColumn& col)
{
    return contains(col.type_string, "time") || contains(col.type_string, "date");
}

uint32_t index_of(const SQLColumn& col)
{
    return static_cast<uint32_t>(col.index);
}

// A value typed into a date or time cell that calls for the current time.
bool asks_for_now(const SQLColumn& col, const std::string& value)
{
    return is_date_or_time(col) && is_now_call(value);
}

std::string value_or_empty(const std::optional<std::string>& text)
{
    return text.value_or("");
}

} // namespace

bool is_mariadb_server(const std::string& version)
{
    return starts_with(version, "MariaDB");
}

// ---- Table names -----------------------------------------------------------

std::string name_for_query(const SQLItem& item)
{
    return B(item.schema) + "." + B(item.name);
}

std::string name_for_insert_query(const SQLItem& item, bool include_schema)
{
    return include_schema ? name_for_query(item) : B(item.name);
}

std::string edited_name_for_query(const SQLItem& item)
{
    return B(item.schema) + "." + B(item.last_name());
}

// ---- Filters ---------------------------------------------------------------

std::vector<std::string> get_operators()
{
    return {"=",         "<>",          "<",         ">",        "<=",       ">=",           "separator",
            "IN",        "NOT IN",      "separator", "NULL",     "NOT NULL", "separator",    "BETWEEN",
            "NOT BETWEEN", "separator", "Contains",  "Not contains", "separator", "Has prefix", "Has suffix"};
}

namespace {

// The pattern text of a LIKE operand in which "%", "_" and the backslash
// (MySQL's default LIKE escape) stand for themselves.
std::string like_escaped(const std::string& value)
{
    std::string out;
    out.reserve(value.size() + 8);
    for (char c : value) {
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

// One item of an IN list or a BETWEEN bound as the user typed it: a quoted
// SQL string ('it''s', "x" or 'a\'b') stands for its content, any other
// text for itself.
std::string unquoted_item(std::string_view item)
{
    const std::string text = trim(item);
    if (text.size() < 2 || (text.front() != '\'' && text.front() != '"') || text.back() != text.front())
        return text;
    const char quote = text.front();
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 2 < text.size()) {
            out += text[++i];
        } else if (c == quote && i + 2 < text.size() && text[i + 1] == quote) {
            out += quote;
            ++i;
        } else if (c == quote) {
            // A quote that ends the string early: not one quoted string.
            return text;
        } else {
            out += c;
        }
    }
    return out;
}

// The positions at which `text` splits at `separator` outside quoted parts;
// `fold` compares ASCII letters without case.
std::vector<std::string> split_outside_quotes(const std::string& text, std::string_view separator, bool fold)
{
    std::vector<std::string> parts;
    char quote = 0;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        if (i + separator.size() > text.size())
            continue;
        const std::string_view here(text.data() + i, separator.size());
        const bool match = fold ? Utils::ascii_lower(std::string(here)) == Utils::ascii_lower(std::string(separator))
                                : here == separator;
        if (match) {
            parts.push_back(text.substr(begin, i - begin));
            begin = i + separator.size();
            i = begin - 1;
        }
    }
    parts.push_back(text.substr(begin));
    return parts;
}

// The quoted list of an IN condition: each item of `value` (with or
// without enclosing parentheses) as its own literal.
std::string in_list(const std::string& value)
{
    std::string list = trim(value);
    if (starts_with(list, "(") && ends_with(list, ")"))
        list = list.substr(1, list.size() - 2);
    if (trim(list).empty())
        return "()";
    std::vector<std::string> items;
    for (const auto& item : split_outside_quotes(list, ",", false))
        items.push_back(E(unquoted_item(item)));
    return "(" + Utils::join(items, ", ") + ")";
}

// The two bounds of a BETWEEN condition ("a AND b") as literals; a text
// without exactly one AND between bounds stays one literal, which the
// server refuses as an incomplete condition.
std::string between_bounds(const std::string& value)
{
    const std::string text = trim(value);
    const auto bounds = split_outside_quotes(text, " AND ", true);
    if (bounds.size() != 2)
        return E(unquoted_item(text));
    return E(unquoted_item(bounds[0])) + " AND " + E(unquoted_item(bounds[1]));
}

// The literal of a hexadecimal value typed as digits or as X'<digits>':
// X'<digits>' upper-cased when the digits are hexadecimal, else a quoted
// literal of the text.
std::string checked_hex_literal(const std::string& value)
{
    const std::string upper = utf8_upper(trim(value));
    std::string digits = upper;
    if (starts_with(upper, "X'") && ends_with(upper, "'") && upper.size() >= 3)
        digits = upper.substr(2, upper.size() - 3);
    if (!H::valid_hex(digits))
        return E(value);
    return "X'" + digits + "'";
}

// A value for a numeric column: the number itself when it is one.
std::string number_value(const std::string& value)
{
    return is_number_literal(value) ? value : E(value);
}

} // namespace

bool Dialect::mariadb_server() const
{
    return version.empty() ? flavor == Flavor::MARIADB : is_mariadb_server(version);
}

bool is_number_literal(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++exponent;
        }
        if (exponent == 0)
            return false;
    }
    return i == text.size();
}

bool is_now_call(std::string_view text)
{
    const std::string lower = Utils::ascii_lower(trim(text));
    if (!starts_with(lower, "now"))
        return false;
    size_t i = 3;
    auto blanks = [&] {
        while (i < lower.size() && lower[i] == ' ')
            ++i;
    };
    blanks();
    if (i >= lower.size() || lower[i] != '(')
        return false;
    ++i;
    blanks();
    while (i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])))
        ++i;
    blanks();
    return i + 1 == lower.size() && lower[i] == ')';
}

std::string bit_value(const std::string& value)
{
    const bool digits = !value.empty() && value.find_first_not_of("01") == std::string::npos;
    return digits ? "b'" + value + "'" : E(value);
}

std::string geometry_value(const std::optional<std::string>& value, const Dialect& dialect)
{
    std::string text = GeometryData::get_geometry_update(value);
    static constexpr std::string_view axis_order = ",'axis-order=long-lat')";
    if (dialect.mariadb_server() && ends_with(text, axis_order))
        text = text.substr(0, text.size() - axis_order.size()) + ")";
    return text;
}

std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column, const std::string& op,
                          const std::optional<std::string>& val, const Dialect& dialect)
{
    if (!val) {
        OSTREL_PRECONDITION_FAILED("get_condition", "val != NULL");
        return {};
    }
    const std::string name = B(column);
    const std::string& value = *val;
    if (op == "NULL" || op == "NOT NULL")
        return name + " IS " + op;
    if (op == "Contains")
        return name + " LIKE " + E("%" + like_escaped(value) + "%");
    if (op == "Not contains")
        return name + " NOT LIKE " + E("%" + like_escaped(value) + "%");
    if (op == "Has prefix")
        return name + " LIKE " + E(like_escaped(value) + "%");
    if (op == "Has suffix")
        return name + " LIKE " + E("%" + like_escaped(value));
    if (op == "IN" || op == "NOT IN")
        return name + " " + op + " " + in_list(value);
    if (op == "BETWEEN" || op == "NOT BETWEEN")
        return name + " " + op + " " + between_bounds(value);

    std::string compared;
    if (col && is_bit(*col))
        compared = bit_value(value);
    else if (col && is_geometry(*col))
        compared = geometry_value(value, dialect);
    else if (col && col->type_string == "binary")
        compared = checked_hex_literal(value);
    else
        compared = E(value);
    return name + " " + op + " " + compared;
}

// ---- Row data --------------------------------------------------------------

bool is_untouched_default(const SQLField* field)
{
    return field && !field->is_modified && field->constant() == std::optional<std::string>("DEFAULT");
}

std::string get_condition_row(const SQLRow& row, const SQLColumnList& primary, const Dialect& dialect)
{
    std::vector<std::string> terms;
    for (const auto& col : primary) {
        if (!col)
            continue;
        const uint32_t index = index_of(*col);
        const std::string name = B(col->org_name);
        const auto loaded = row.raw(index);
        if (!loaded) {
            terms.push_back(name + " IS NULL");
        } else if (const auto binary = row.original_binary_sql(index)) {
            terms.push_back(name + " = " + *binary);
        } else if (row.is_hex(index)) {
            terms.push_back(name + " = " + checked_hex_literal(*loaded));
        } else if (is_bit(*col)) {
            terms.push_back(name + " = " + bit_value(*loaded));
        } else if (is_geometry(*col)) {
            terms.push_back(name + " = " + geometry_value(*loaded, dialect));
        } else if (!col->is_numeric()) {
            terms.push_back(name + " = " + E(*loaded));
        } else {
            terms.push_back(name + " = " + number_value(*loaded));
        }
    }
    return Utils::join(terms, " AND ");
}

namespace {

std::string update_value(const SQLRow& row, const SQLColumn& col, const Dialect& dialect)
{
    const uint32_t index = index_of(col);
    if (const auto constant = row.constant(index))
        return *constant;
    const auto last = row.last_raw(index);
    if (!last)
        return "NULL";
    if (const auto binary = row.binary_sql(index))
        return *binary;
    if (last->empty() && col.is_numeric())
        return "NULL";
    if (is_bit(col))
        return bit_value(*last);
    if (is_geometry(col))
        return geometry_value(*last, dialect);
    if (asks_for_now(col, *last))
        return *last;
    if (!col.is_numeric())
        return E(*last);
    return number_value(*last);
}

// `nan_is_null`: the MariaDB single-row insert also writes NaN as NULL.
std::string insert_value(const SQLRow& row, const SQLColumn& col, const Dialect& dialect, bool nan_is_null)
{
    const uint32_t index = index_of(col);
    const SQLField* field = row.fields.find(index);
    if (const auto constant = row.constant(index)) {
        if (dialect.flavor == Flavor::MARIADB || !is_untouched_default(field))
            return *constant;
    }
    const auto last = row.last_raw(index);
    if (!last)
        return "NULL";
    if (const auto binary = row.binary_sql(index))
        return *binary;
    if (is_bit(col))
        return bit_value(*last);
    if (is_geometry(col))
        return geometry_value(*last, dialect);
    if (asks_for_now(col, *last))
        return *last;
    if (col.is_numeric()) {
        if (last->empty() || (nan_is_null && *last == "NaN"))
            return "NULL";
        return number_value(*last);
    }
    return E(*last);
}

std::string where_tail(const std::string& condition, bool limit_one)
{
    return " WHERE " + condition + (limit_one ? " LIMIT 1;" : ";");
}

} // namespace

std::string get_update_row(const SQLItem& item, const SQLRow& row, const SQLColumnList& primary, bool limit_one,
                           const Dialect& dialect)
{
    std::vector<std::string> sets;
    for (const auto& col : row.columns()) {
        if (!col || !row.is_modified_field(index_of(*col)))
            continue;
        sets.push_back(B(col->org_name) + " = " + update_value(row, *col, dialect));
    }
    return "UPDATE " + name_for_query(item) + " SET " + Utils::join(sets, ",") +
           where_tail(get_condition_row(row, primary, dialect), limit_one);
}

std::string get_deletion_row(const SQLItem& item, const SQLRow& row, const SQLColumnList& primary, bool limit_one,
                             const Dialect& dialect)
{
    return "DELETE FROM " + name_for_query(item) + where_tail(get_condition_row(row, primary, dialect), limit_one);
}

std::string get_insert_row(const SQLItem& item, const SQLRow& row, bool include_schema, bool skip_untouched_defaults,
                           const Dialect& dialect)
{
    const Flavor flavor = dialect.flavor;
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const auto& col : row.columns()) {
        if (!col)
            continue;
        const uint32_t index = index_of(*col);
        if (skip_untouched_defaults && is_untouched_default(row.fields.find(index)))
            continue;
        if (flavor == Flavor::MARIADB && !skip_untouched_defaults && row.will_insert &&
            !row.is_modified_field(index))
            continue;
        names.push_back(B(col->name));
        values.push_back(insert_value(row, *col, dialect, flavor == Flavor::MARIADB));
    }
    const char* separator = flavor == Flavor::MARIADB ? "," : ", ";
    return "INSERT INTO " + name_for_insert_query(item, include_schema) + " (" + Utils::join(names, separator) +
           ") VALUES (" + Utils::join(values, separator) + ");";
}

std::string get_insert_rows(const SQLItem& item, const SQLRowList& rows, bool include_schema,
                            const Dialect& dialect)
{
    std::vector<std::string> names;
    if (!rows.empty() && rows.front()) {
        for (const auto& col : rows.front()->columns())
            if (col)
                names.push_back(B(col->name));
    }
    std::vector<std::string> tuples;
    for (const auto& row : rows) {
        if (!row || row->will_delete)
            continue;
        std::vector<std::string> values;
        for (const auto& col : row->columns())
            if (col)
                values.push_back(insert_value(*row, *col, dialect, false));
        tuples.push_back("(" + Utils::join(values, ", ") + ")");
    }
    return "INSERT INTO " + name_for_insert_query(item, include_schema) + " (" + Utils::join(names, ", ") + ") VALUES \n" +
           Utils::join(tuples, ",\n") + ";";
}

SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows, const Dialect& dialect,
                                       const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    const std::vector<std::string> key_names = item->primary ? item->primary->val() : std::vector<std::string>{};
    // Without a key, the condition compares every value of the row, which
    // identical rows share: only one of them may change.
    const bool limit_one = key_names.empty();
    SQLStatementList statements;
    for (const auto& row : rows) {
        if (!row || row->will_insert)
            continue;
        const auto primary = row->primary(key_names);
        const SQLColumnList& key = primary ? *primary : SQLColumnList{};
        if (row->will_delete)
            statements.push_back(get_deletion_row(*item, *row, key, limit_one, dialect));
        else
            statements.push_back(get_update_row(*item, *row, key, limit_one, dialect));
    }
    return statements;
}

SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows, bool include_schema,
                                       const Dialect& dialect, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    if (rows.empty())
        return {};
    if (rows.size() == 1) {
        if (!rows.front() || rows.front()->will_delete)
            return {};
        return {get_insert_row(*item, *rows.front(), include_schema, false, dialect)};
    }
    const bool any_kept = std::any_of(rows.begin(), rows.end(), [](const auto& row) {
        return row && !row->will_delete;
    });
    if (!any_kept)
        return {};
    return {get_insert_rows(*item, rows, include_schema, dialect)};
}

SQLStatementList get_grid_insert_queries(const ItemPtr& item, const SQLRowList& rows, bool include_schema,
                                         const Dialect& dialect, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    SQLStatementList statements;
    for (const auto& row : rows) {
        if (!row || row->will_delete)
            continue;
        statements.push_back(get_insert_row(*item, *row, include_schema, true, dialect));
    }
    return statements;
}

namespace {

// A default as a MariaDB server's catalog prints it: a quoted string.
bool is_quoted_default(const std::string& value)
{
    return value.size() >= 2 && value.front() == '\'' && value.back() == '\'';
}

} // namespace

std::string get_default_op(const SQLRow& row, const Dialect& dialect)
{
    const Flavor flavor = dialect.flavor;
    const std::string& version = dialect.version;
    const std::string nullable = value_or_empty(row.last_raw_name("is_nullable"));
    const bool not_null = flavor == Flavor::MARIADB ? nullable == "NO" : ascii_upper(nullable) == "NO";
    const std::string null_part = not_null ? "NOT NULL " : "NULL ";

    const std::string constant = value_or_empty(row.constant_name("column_default"));
    std::string value = value_or_empty(row.last_raw_name("column_default"));
    // A default chosen as an SQL expression leaves the cell without a value;
    // the expression then stands for it, so that it is not dropped.
    if (value.empty() && !constant.empty() && ascii_upper(constant) != "DEFAULT")
        value = constant;

    std::string default_text;
    if (!constant.empty() && ascii_upper(constant) != "DEFAULT") {
        default_text = constant;
    } else {
        std::string type = Utils::ascii_lower(value_or_empty(row.last_raw_name("data_type")));
        type = type.substr(0, type.find('('));
        const bool bare = !type.empty() && contains("date datetime time timestamp bit", type);
        default_text = bare ? value : L(value);
    }

    if (value.empty())
        return null_part;
    if (Utils::ascii_lower(value) == "auto_increment")
        return null_part + "AUTO_INCREMENT ";
    if (value == "NULL" && not_null)
        return "NOT NULL ";
    if (is_mariadb_server(version) && constant.empty()) {
        // The catalog of a MariaDB server writes "no default" as the word
        // NULL and string defaults already quoted: quoting them again would
        // change the column's default.
        if (value == "NULL")
            return null_part;
        if (is_quoted_default(value))
            return null_part + "DEFAULT " + value + " ";
    }
    return null_part + "DEFAULT " + default_text + " ";
}

// ---- Structure, indexes, checks and triggers -------------------------------

namespace {

std::string where_schema_and_table(const SQLItem& item, const char* schema_column, const char* table_column)
{
    return std::string(" WHERE ") + schema_column + " = " + E(item.schema) + " AND " + table_column + " = " +
           E(item.name);
}

} // namespace

std::string item_structure_query(const SQLItem& item, Flavor flavor)
{
    if (item.will_insert)
        return {};
    if (flavor == Flavor::MARIADB)
        return mariadb_table_structure_query(item);
    return "SELECT ordinal_position AS `#`, column_name AS column_name, column_type AS data_type,"
           " is_nullable AS is_nullable, column_default AS column_default, extra AS extra,"
           " '' AS foreign_key, column_comment AS comment FROM information_schema.columns"
           " WHERE table_name = " +
           E(item.name) + " AND table_schema = " + E(item.schema) + " ORDER BY ordinal_position ASC;";
}

std::string mariadb_table_structure_query(const SQLItem& item)
{
    if (item.type == SQL_ITEM_TYPE_TABLE) {
        return "SELECT ordinal_position AS ordinal_position, column_name AS column_name,"
               " column_type AS data_type, character_set_name AS character_set, collation_name AS collation,"
               " is_nullable AS is_nullable, column_default AS column_default, extra AS extra,"
               " '' AS foreign_key, column_comment AS comment FROM information_schema.columns" +
               where_schema_and_table(item, "table_schema", "table_name") + " ORDER BY ordinal_position ASC;";
    }
    if (item.type == SQL_ITEM_TYPE_VIEW) {
        return "SELECT ordinal_position AS ordinal_position, column_name AS column_name, data_type AS data_type,"
               " is_nullable AS is_nullable, column_type AS column_type FROM information_schema.columns" +
               where_schema_and_table(item, "table_schema", "table_name") + " ORDER BY ordinal_position ASC;";
    }
    return {};
}

std::string table_indexes_query(const SQLItem& item, Flavor flavor)
{
    const std::string columns = "index_name AS index_name, index_type AS index_algorithm,"
                                " IF(non_unique = 0, 'TRUE', 'FALSE') AS is_unique, column_name AS column_name"
                                " FROM information_schema.statistics" +
                                where_schema_and_table(item, "table_schema", "table_name") +
                                " ORDER BY seq_in_index ASC;";
    if (flavor == Flavor::MYSQL)
        return "SELECT " + columns;
    switch (item.type) {
    case SQL_ITEM_TYPE_TABLE:
        return "SELECT sub_part AS index_length, " + columns;
    case SQL_ITEM_TYPE_VIEW:
        return "SELECT VIEW_DEFINITION AS create_statement FROM INFORMATION_SCHEMA.VIEWS" +
               where_schema_and_table(item, "TABLE_SCHEMA", "TABLE_NAME") + ";";
    case SQL_ITEM_TYPE_FUNCTION:
        return "SHOW CREATE FUNCTION " + name_for_query(item) + ";";
    default:
        return {};
    }
}

ResultPtr format_structure(const ItemPtr& item, const ResultPtr& result, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return nullptr;
    }
    if (!result) {
        OSTREL_PRECONDITION_FAILED(operation, "result != NULL");
        return nullptr;
    }
    result->item = item;
    if (!result->rows)
        return result;
    for (const auto& row : *result->rows) {
        if (!row)
            continue;
        const auto column_name = row->raw_name("column_name");
        for (const auto& key : item->foreign_keys) {
            if (!key)
                continue;
            for (const auto& child : key->child_columns) {
                if (!column_name || H::remove_quotes_and_escapes(child) != *column_name)
                    continue;
                std::vector<std::string> parents;
                for (const auto& parent : key->parent_columns)
                    parents.push_back(H::remove_quotes_and_escapes(parent));
                row->set_data("foreign_key", key->parent_name + "(" + Utils::join(parents, ",") + ")");
            }
        }
    }
    return result;
}

SQLCheckSupport check_support(const std::string& version)
{
    std::vector<std::string> words;
    for (const auto& word : split(version, " "))
        words.push_back(word);
    if (words.size() < 2)
        return SQL_CHECK_SUPPORT_EDITABLE;
    const int minimum_mysql[3] = {8, 0, 16};
    const int minimum_mariadb[3] = {10, 2, 1};
    const int* minimum = words[0] == "MariaDB" ? minimum_mariadb : minimum_mysql;
    const auto components = split(words[1], ".");
    for (size_t i = 0; i < 3; ++i) {
        if (i >= components.size())
            return SQL_CHECK_SUPPORT_UNSUPPORTED;
        long number = 0;
        const std::string& component = components[i];
        size_t digits = 0;
        while (digits < component.size() && std::isdigit(static_cast<unsigned char>(component[digits])))
            ++digits;
        if (digits > 0)
            number = std::strtol(component.substr(0, digits).c_str(), nullptr, 10);
        if (number != minimum[i])
            return number < minimum[i] ? SQL_CHECK_SUPPORT_UNSUPPORTED : SQL_CHECK_SUPPORT_EDITABLE;
    }
    return SQL_CHECK_SUPPORT_EDITABLE;
}

std::string table_checks_query(const SQLItem& item, const std::string& version, bool with_level)
{
    if (!is_mariadb_server(version)) {
        return "SELECT tc.CONSTRAINT_NAME AS check_name, cc.CHECK_CLAUSE AS definition"
               " FROM information_schema.TABLE_CONSTRAINTS tc JOIN information_schema.CHECK_CONSTRAINTS cc"
               " ON tc.CONSTRAINT_SCHEMA = cc.CONSTRAINT_SCHEMA AND tc.CONSTRAINT_NAME = cc.CONSTRAINT_NAME"
               " WHERE tc.CONSTRAINT_TYPE = 'CHECK' AND tc.TABLE_SCHEMA = " +
               E(item.schema) + " AND tc.TABLE_NAME = " + E(item.name) + " ORDER BY tc.CONSTRAINT_NAME;";
    }
    return std::string("SELECT CONSTRAINT_NAME AS check_name, CHECK_CLAUSE AS definition") +
           (with_level ? ", LEVEL AS level" : "") + " FROM information_schema.CHECK_CONSTRAINTS" +
           where_schema_and_table(item, "CONSTRAINT_SCHEMA", "TABLE_NAME") + " ORDER BY CONSTRAINT_NAME;";
}

std::string table_check_columns_query(const SQLItem& item)
{
    return "SELECT COLUMN_NAME AS column_name FROM information_schema.COLUMNS" +
           where_schema_and_table(item, "TABLE_SCHEMA", "TABLE_NAME") + " ORDER BY ORDINAL_POSITION;";
}

std::vector<std::shared_ptr<SQLCheck>> checks_from_results(const std::string& version, const ResultPtr& checks,
                                                           const ResultPtr& columns)
{
    std::vector<std::shared_ptr<SQLCheck>> list;
    if (!checks || checks->status != SQL_RESULT_STATUS_OK || !checks->rows || checks->rows->empty())
        return list;
    std::vector<std::string> column_names;
    if (columns && columns->status == SQL_RESULT_STATUS_OK && columns->rows) {
        for (const auto& row : *columns->rows)
            if (row)
                if (auto name = row->raw_name("column_name"))
                    column_names.push_back(*name);
    }
    bool has_level = false;
    if (checks->columns)
        for (const auto& col : *checks->columns)
            if (col && col->name == "level")
                has_level = true;
    const bool mariadb = is_mariadb_server(version);
    for (const auto& row : *checks->rows) {
        if (!row)
            continue;
        const auto name = row->raw_name("check_name");
        if (!name)
            continue;
        const std::string definition = H::replace_bytes(value_or_empty(row->raw_name("definition")), "\\'", "'");
        bool read_only = false;
        if (mariadb) {
            const auto level = has_level ? row->raw_name("level") : std::nullopt;
            if (level)
                read_only = *level == "Column";
            else
                read_only = std::find(column_names.begin(), column_names.end(), *name) != column_names.end();
        }
        list.push_back(SQLCheck::create(*name, SQLCheck::columns_in(definition, column_names), definition,
                                        read_only));
    }
    return list;
}

namespace {

std::string quote_name(const std::string& name)
{
    return H::add_backtick(name);
}

} // namespace

std::string alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    if (!row) {
        OSTREL_PRECONDITION_FAILED(operation, "row != NULL");
        return {};
    }
    return SQLCheck::add_query(row, edited_name_for_query(*item), "", quote_name);
}

std::string alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row, const std::string& version,
                                           const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    if (!row) {
        OSTREL_PRECONDITION_FAILED(operation, "row != NULL");
        return {};
    }
    return SQLCheck::drop_query(row, edited_name_for_query(*item),
                                is_mariadb_server(version) ? "CONSTRAINT" : "CHECK", quote_name);
}

std::string table_triggers_query(const ItemPtr& item, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    return "SELECT trigger_name AS name, event_manipulation AS event, action_timing AS timing,"
           " action_statement AS statement, created AS created FROM information_schema.triggers"
           " WHERE event_object_schema = " +
           E(item->schema) + " AND event_object_table = " + E(item->name);
}

SQLStatementList alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    if (!row) {
        OSTREL_PRECONDITION_FAILED(operation, "row != NULL");
        return {};
    }
    return SQLTrigger::insert_queries(row, edited_name_for_query(*item), quote_name);
}

SQLStatementList alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    if (!row) {
        OSTREL_PRECONDITION_FAILED(operation, "row != NULL");
        return {};
    }
    const std::string drop =
        "DROP TRIGGER " + B(item->schema) + "." + B(value_or_empty(row->raw_name("name"))) + ";";
    return SQLTrigger::update_queries(row, edited_name_for_query(*item), drop, quote_name);
}

// ---- Foreign keys ----------------------------------------------------------

std::string load_table_foreign_key_query(const ItemPtr& item, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    return "SHOW CREATE TABLE " + name_for_query(*item) + ";";
}

namespace {

// Reads the foreign-key clauses of the CREATE TABLE text that the server
// prints: "CONSTRAINT `name` FOREIGN KEY (`a`, `b`) REFERENCES [`schema`.]
// `table` (`x`, `y`) [ON DELETE rule] [ON UPDATE rule]". Quoted identifiers
// are read whole (a doubled quote inside stands for one), so names with
// blanks, commas, parentheses or quotes come back exactly; string literals
// (comments, defaults) are skipped, so their text is never taken for a key.
class ForeignKeyScanner {
public:
    explicit ForeignKeyScanner(const std::string& text) : text_(text) {}

    struct Clause {
        std::string constraint;
        std::vector<std::string> child_columns;
        std::vector<std::string> parent_names; // [schema,] table
        std::vector<std::string> parent_columns;
        std::string on_delete;
        std::string on_update;
    };

    std::vector<Clause> clauses()
    {
        std::vector<Clause> found;
        size_t at = 0;
        while (at < text_.size()) {
            const char c = text_[at];
            if (c == '\'' || c == '`' || c == '"') {
                at = skip_quoted(at);
                continue;
            }
            const bool word_start = at == 0 || !is_word(text_[at - 1]);
            if (word_start && text_.compare(at, 11, "CONSTRAINT ") == 0) {
                pos_ = at + 11;
                Clause clause;
                if (parse(clause)) {
                    found.push_back(std::move(clause));
                    at = pos_;
                    continue;
                }
            }
            ++at;
        }
        return found;
    }

private:
    static bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

    size_t skip_quoted(size_t at) const
    {
        const char quote = text_[at++];
        while (at < text_.size()) {
            if (quote == '\'' && text_[at] == '\\') {
                at += 2;
                continue;
            }
            if (text_[at] == quote) {
                if (at + 1 < text_.size() && text_[at + 1] == quote) {
                    at += 2;
                    continue;
                }
                return at + 1;
            }
            ++at;
        }
        return at;
    }

    bool literal(std::string_view word)
    {
        if (text_.compare(pos_, word.size(), word) != 0)
            return false;
        pos_ += word.size();
        return true;
    }

    std::optional<std::string> identifier()
    {
        if (pos_ >= text_.size())
            return std::nullopt;
        const char quote = text_[pos_];
        std::string out;
        if (quote == '`' || quote == '"') {
            ++pos_;
            while (pos_ < text_.size()) {
                if (text_[pos_] == quote) {
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                        out += quote;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    return out;
                }
                out += text_[pos_++];
            }
            return std::nullopt;
        }
        while (pos_ < text_.size() && is_word(text_[pos_]))
            out += text_[pos_++];
        if (out.empty())
            return std::nullopt;
        return out;
    }

    bool identifier_list(std::vector<std::string>& names)
    {
        if (!literal("("))
            return false;
        while (true) {
            auto name = identifier();
            if (!name)
                return false;
            names.push_back(*name);
            if (literal(")"))
                return true;
            if (!literal(", ") && !literal(","))
                return false;
        }
    }

    std::string rule()
    {
        for (const char* word : {"SET NULL", "SET DEFAULT", "NO ACTION", "RESTRICT", "CASCADE"})
            if (literal(word))
                return word;
        return {};
    }

    bool parse(Clause& clause)
    {
        auto name = identifier();
        if (!name || !literal(" FOREIGN KEY ") || !identifier_list(clause.child_columns) ||
            !literal(" REFERENCES "))
            return false;
        clause.constraint = *name;
        auto first = identifier();
        if (!first)
            return false;
        clause.parent_names.push_back(*first);
        if (literal(".")) {
            auto table = identifier();
            if (!table)
                return false;
            clause.parent_names.push_back(*table);
        }
        if (!literal(" ") || !identifier_list(clause.parent_columns))
            return false;
        if (literal(" ON DELETE "))
            clause.on_delete = rule();
        if (literal(" ON UPDATE "))
            clause.on_update = rule();
        return true;
    }

    const std::string& text_;
    size_t pos_ = 0;
};

} // namespace

void apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return;
    }
    if (!result) {
        OSTREL_PRECONDITION_FAILED(operation, "result != NULL");
        return;
    }
    SQLForeignKeyList keys;
    if (result->rows && !result->rows->empty() && result->rows->front()) {
        const std::string create = value_or_empty(result->rows->front()->raw_name("Create Table"));
        for (auto& clause : ForeignKeyScanner(create).clauses()) {
            std::vector<std::string> parent_names;
            if (clause.parent_names.size() == 2)
                parent_names = clause.parent_names;
            const std::string parent_schema = parent_names.empty() ? item->schema : parent_names.front();
            auto key = SQLForeignKey::create(clause.constraint, parent_schema, clause.parent_names.back(),
                                             clause.parent_columns, item->schema, item->name, clause.child_columns,
                                             clause.on_update.empty() ? "NO ACTION" : clause.on_update,
                                             clause.on_delete.empty() ? "NO ACTION" : clause.on_delete);
            key->parent_names = std::move(parent_names);
            keys.push_back(std::move(key));
        }
    }
    item->foreign_keys = std::move(keys);
}

std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& key, const char* operation)
{
    if (!key) {
        OSTREL_PRECONDITION_FAILED(operation, "foreign_key != NULL");
        return {};
    }
    std::string text = "ALTER TABLE " + B(key->child_schema) + "." + B(key->child_name) + " ADD FOREIGN KEY (" +
                       Utils::join(H::add_backticks(key->child_columns), ",") + ") REFERENCES " + B(key->parent_schema) +
                       "." + B(key->parent_name) + " (" + Utils::join(H::add_backticks(key->parent_columns), ",") + ")";
    if (!key->on_update.empty() && key->on_update != "NO ACTION")
        text += " ON UPDATE " + key->on_update;
    if (!key->on_delete.empty() && key->on_delete != "NO ACTION")
        text += " ON DELETE " + key->on_delete;
    return text + ";";
}

std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& key, const char* operation)
{
    if (!key) {
        OSTREL_PRECONDITION_FAILED(operation, "foreign_key != NULL");
        return {};
    }
    const std::string name = H::remove_backtick_if_needed(trim(key->constraint_name));
    return "ALTER TABLE " + B(key->child_schema) + "." + B(key->child_name) + " DROP FOREIGN KEY " + B(name) + ";";
}

// ---- Drop, truncate, clone and columns -------------------------------------

SQLStatementList get_drop_item_query(const ItemPtr& item, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    const bool table = item->type == SQL_ITEM_TYPE_TABLE;
    const bool bypass = table && item->will_ignore_foreign_key;
    const bool cascade = table && item->will_cascade && !bypass;
    const std::string drop =
        "DROP " + item->type_string() + " " + name_for_query(*item) + (cascade ? " CASCADE" : "") + ";";
    if (bypass)
        return {foreign_key_checks_query(false), drop, foreign_key_checks_query(true)};
    return {drop};
}

SQLStatementList get_truncate_item_query(const ItemPtr& item, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    if (item->type != SQL_ITEM_TYPE_TABLE)
        return {};
    return {"TRUNCATE TABLE " + name_for_query(*item) + ";"};
}

SQLStatementList get_clone_item_query(const ItemPtr& item, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    const std::string copy = B(item->schema) + "." + B(item->will_clone_with_name);
    SQLStatementList statements = {"CREATE TABLE " + copy + " LIKE " + name_for_query(*item) + ";"};
    if (item->will_clone_with_data)
        statements.push_back("INSERT INTO " + copy + " SELECT * FROM " + name_for_query(*item) + ";");
    return statements;
}

namespace {

// Character set and collation names are words of letters, digits and "_".
bool is_charset_name(const std::optional<std::string>& name)
{
    return name && !name->empty() && std::all_of(name->begin(), name->end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The type takes a character set: the character strings, ENUM and SET.
bool is_character_type(const std::string& type)
{
    const std::string lower = Utils::ascii_lower(trim(type));
    for (const char* word : {"char", "varchar", "tinytext", "text", "mediumtext", "longtext", "enum", "set",
                             "national char", "national varchar", "nchar", "nvarchar"}) {
        const std::string_view prefix(word);
        if (starts_with(lower, prefix) &&
            (lower.size() == prefix.size() || lower[prefix.size()] == '(' || lower[prefix.size()] == ' '))
            return true;
    }
    return false;
}

} // namespace

std::string get_encoding(const SQLRow& row)
{
    if (!is_character_type(value_or_empty(row.last_raw_name("data_type"))))
        return {};
    std::vector<std::string> parts;
    const auto charset = row.last_raw_name("character_set");
    const auto collation = row.last_raw_name("collation");
    if (is_charset_name(charset))
        parts.push_back("CHARACTER SET " + *charset);
    if (is_charset_name(collation))
        parts.push_back("COLLATE " + *collation);
    return Utils::join(parts, " ");
}

namespace {

std::string column_definition(const SQLRow& row, const Dialect& dialect)
{
    const std::string type = value_or_empty(row.last_raw_name("data_type"));
    const std::string comment = value_or_empty(row.last_raw_name("comment"));
    const std::string extra = H::replace_bytes(value_or_empty(row.last_raw_name("extra")), "DEFAULT_GENERATED ", "");
    const std::string lower_extra = Utils::ascii_lower(extra);
    std::string tail;
    if (!extra.empty() && lower_extra != "none" && lower_extra != "default_generated")
        tail = extra + " COMMENT " + L(comment);
    else
        tail = "COMMENT " + L(comment);
    return type + " " + get_encoding(row) + " " + get_default_op(row, dialect) + " " + tail;
}

} // namespace

std::string get_drop_column_query(const SQLItem& item, const SQLRow& row)
{
    return "ALTER TABLE " + name_for_query(item) + " DROP COLUMN " + B(row.raw_name("column_name")) + ";";
}

std::string get_insert_column_query(const SQLItem& item, const SQLRow& row, const Dialect& dialect)
{
    std::string text = "ALTER TABLE " + name_for_query(item) + " ADD COLUMN " + B(row.last_raw_name("column_name")) +
                       " " + column_definition(row, dialect);
    if (row.after_column && !row.after_column->empty())
        text += " AFTER " + B(*row.after_column);
    return text + ";";
}

std::string get_alter_column_query(const SQLItem& item, const std::shared_ptr<SQLRow>& row,
                                   const Dialect& dialect)
{
    std::string text = "ALTER TABLE " + name_for_query(item) + " CHANGE " + B(row->raw_name("column_name")) + " " +
                       B(row->last_raw_name("column_name")) + " " + column_definition(*row, dialect);
    if (H::is_structure_pos_modified(row) && row->after_column) {
        if (row->after_column->empty())
            text += " FIRST";
        else
            text += " AFTER " + B(*row->after_column);
    }
    return text + ";";
}

// ---- Table alteration ------------------------------------------------------

std::string alter_item_name(const SQLItem& item)
{
    // Neither server knows RENAME VIEW: RENAME TABLE renames views too. The
    // new name is qualified, or the object would move to the session's
    // current database.
    const bool table_like = item.type == SQL_ITEM_TYPE_TABLE || item.type == SQL_ITEM_TYPE_VIEW;
    const std::string keyword = table_like ? std::string("TABLE") : item.type_string();
    return "RENAME " + keyword + " " + name_for_query(item) + " TO " + edited_name_for_query(item) + ";";
}

std::string alter_item_primary(const SQLItem& item)
{
    std::vector<std::string> clauses;
    if (item.primary && !item.primary->val().empty())
        clauses.push_back("DROP PRIMARY KEY");
    if (item.primary && !item.primary->last().empty())
        clauses.push_back("ADD PRIMARY KEY (" + Utils::join(H::add_backticks(item.primary->last()), ", ") + ")");
    return "ALTER TABLE " + name_for_query(item) + " " + Utils::join(clauses, ", ") + ";";
}

namespace {

std::string index_columns(const std::string& text)
{
    std::vector<std::string> entries;
    for (const auto& entry : split(text, ",")) {
        if (entry.empty())
            continue;
        const size_t open = entry.find('(');
        if (open != std::string::npos && std::count(entry.begin(), entry.end(), '(') == 1)
            entries.push_back(B(entry.substr(0, open)) + "(" + entry.substr(open + 1));
        else
            entries.push_back(B(entry));
    }
    return "(" + Utils::join(entries, ", ") + ")";
}

std::string index_add_clause(const std::string& name, const std::string& unique, const std::string& algorithm,
                             const std::string& columns)
{
    std::string kind = starts_with(Utils::ascii_lower(unique), "t") ? "UNIQUE INDEX" : "INDEX";
    std::string using_algorithm = ascii_upper(trim(algorithm));
    if (using_algorithm != "BTREE" && using_algorithm != "HASH") {
        kind = using_algorithm + " INDEX";
        using_algorithm.clear();
    }
    std::string clause = "ADD " + ascii_upper(kind) + " " + B(name) + " " + index_columns(columns);
    if (!using_algorithm.empty())
        clause += " USING " + using_algorithm;
    return clause;
}

} // namespace

std::string alter_item_update_index(const SQLItem& item, const SQLRow& row)
{
    const auto old_name = row.raw_name("index_name");
    if (!old_name)
        return {};
    const std::string drop = "ALTER TABLE " + name_for_query(item) + " DROP INDEX " + B(*old_name);
    if (row.will_delete)
        return drop + ";";
    const auto name = row.last_raw_name("index_name");
    const auto unique = row.last_raw_name("is_unique");
    const auto algorithm = row.last_raw_name("index_algorithm");
    const auto columns = row.last_raw_name("column_name");
    if (!name || !unique || !algorithm || !columns || columns->empty())
        return {};
    return drop + ", " + index_add_clause(*name, *unique, *algorithm, *columns) + ";";
}

std::string alter_item_insert_index(const SQLItem& item, const SQLRow& row)
{
    const auto columns = row.last_raw_name("column_name");
    if (!columns || columns->empty())
        return {};
    std::string name = value_or_empty(row.last_raw_name("index_name"));
    if (name.empty()) {
        std::string part = *columns;
        part = H::replace_bytes(part, ",", "_");
        part = H::replace_bytes(part, " ", "_");
        part = H::replace_bytes(part, "(", "_");
        part = H::replace_bytes(part, ")", "");
        name = item.name + "_" + part + "_idx";
    }
    const std::string unique = row.last_raw_name("is_unique").value_or("f");
    const std::string algorithm = row.last_raw_name("index_algorithm").value_or("BTREE");
    return "ALTER TABLE " + name_for_query(item) + " " + index_add_clause(name, unique, algorithm, *columns) + ";";
}

SQLStatementList get_alter_item_query(SQLProtocol& connection, const ItemPtr& item, const Dialect& dialect,
                                      const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    SQLStatementList statements;
    for (const auto& row : H::get_structure_commit_order(item->will_insert_columns, item->will_update_columns)) {
        if (!row)
            continue;
        if (row->will_insert)
            statements.push_back(get_insert_column_query(*item, *row, dialect));
        else if (row->will_delete)
            statements.push_back(get_drop_column_query(*item, *row));
        else if (row->is_modified())
            statements.push_back(get_alter_column_query(*item, row, dialect));
    }
    if (item->primary && item->primary->is_modified())
        statements.push_back(alter_item_primary(*item));
    for (const auto& row : item->will_update_indexes) {
        if (!row)
            continue;
        auto text = alter_item_update_index(*item, *row);
        if (!text.empty())
            statements.push_back(std::move(text));
    }
    for (const auto& row : item->will_insert_indexes) {
        if (!row)
            continue;
        auto text = alter_item_insert_index(*item, *row);
        if (!text.empty())
            statements.push_back(std::move(text));
    }
    for (auto& text : H::get_alter_foreign_key_queries(connection, item))
        statements.push_back(std::move(text));
    if (item->is_name_modified())
        statements.push_back(alter_item_name(*item));
    return statements;
}

// ---- Definitions, new objects, views and routines --------------------------

std::string definition_query(const SQLItem& item)
{
    return "SHOW CREATE " + item.type_string() + " " + name_for_query(item) + ";";
}

SQLStatementList definition_from_result(const SQLItem& item, const ResultPtr& result)
{
    if (!result || result->status != SQL_RESULT_STATUS_OK || !result->rows || result->rows->size() != 1 ||
        !result->rows->front())
        return {};
    uint32_t cell;
    switch (item.type) {
    case SQL_ITEM_TYPE_TABLE:
    case SQL_ITEM_TYPE_VIEW:
        cell = 1;
        break;
    case SQL_ITEM_TYPE_PROCEDURE:
    case SQL_ITEM_TYPE_FUNCTION:
        cell = 2;
        break;
    default:
        return {};
    }
    const auto text = result->rows->front()->raw(cell);
    if (!text) {
        // The server did not show the text (no privilege to see it).
        return {};
    }
    return {H::semicolon_if_needed(*text)};
}

SQLStatementList get_new_item_query(const ItemPtr& item, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    const auto rows = H::get_structure_rows_in_pending_order(item->will_insert_columns);
    const std::vector<std::string> primary = item->primary ? item->primary->last() : std::vector<std::string>{};
    std::string text = "CREATE TABLE " + edited_name_for_query(*item) + " (";
    std::string columns;
    for (const auto& row : rows) {
        if (!row)
            continue;
        const auto name = row->last_raw_name("column_name");
        const auto type = row->last_raw_name("data_type");
        if (!name || !type)
            continue;
        columns += B(*name) + " " + *type;
        if (row->last_raw_name("is_nullable") == std::optional<std::string>("NO"))
            columns += " NOT NULL";
        const auto constant = row->constant_name("column_default");
        const auto value = row->last_raw_name("column_default");
        if (constant) {
            if (*constant == "DEFAULT") {
                // the column's own default
            } else if (ascii_upper(*constant) == "AUTO_INCREMENT") {
                columns += " AUTO_INCREMENT";
            } else {
                columns += " DEFAULT " + *constant;
            }
        } else if (value) {
            columns += " DEFAULT " + E(*value);
        }
        const std::string check = SQLCheck::new_column_check(row);
        if (!check.empty())
            columns += " CHECK (" + check + ")";
        columns += ",";
    }
    if (!columns.empty() && columns.back() == ',')
        columns.pop_back();
    text += columns;
    if (!primary.empty())
        text += ", PRIMARY KEY (" + Utils::join(H::add_backticks(primary), ", ") + ")";
    return {text + ");"};
}

ItemPtr get_new_item(const DriverPtr& driver, const std::string& schema, const std::string& name,
                     SQLCheckSupport support, const char* operation)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED(operation, "driver != NULL");
        return nullptr;
    }
    auto columns = std::make_shared<SQLColumnList>();
    const char* names[] = {"column_name", "data_type", "is_nullable", "column_default"};
    for (int32_t i = 0; i < 4; ++i)
        columns->push_back(SQLColumn::create(names[i], i, 0, 0, "string", "", ""));
    if (support != SQL_CHECK_SUPPORT_UNSUPPORTED)
        SQLCheck::add_new_table_column(columns);

    auto item = SQLItem::create(schema, name, SQL_ITEM_TYPE_TABLE, false, driver);
    item->primary = SQLPrimary::create({}, "");
    item->primary->update({"id"});
    item->will_insert = true;

    auto row = SQLRow::create_empty_row(columns);
    row->will_insert = true;
    row->update(0, "id");
    row->update(1, "serial");
    item->add_insert(row, SQL_ROW_TYPE_STRUCTURE);
    return item;
}

ItemPtr get_new_view(const DriverPtr& driver, const std::string& schema, const std::string& name,
                     const char* operation)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED(operation, "driver != NULL");
        return nullptr;
    }
    auto item = SQLItem::create(schema, name, SQL_ITEM_TYPE_VIEW, false, driver);
    item->will_insert = true;
    return item;
}

SQLStatementList get_new_view_query(const ItemPtr& item, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    return {"CREATE VIEW " + name_for_query(*item) + " AS " + value_or_empty(item->get_creation_statement())};
}

SQLStatementList get_update_view_query(const ItemPtr& item, Flavor flavor, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    const std::string definition = value_or_empty(item->get_last_creation_statement());
    // A view renamed without its definition at hand keeps its definition.
    if (trim(definition).empty())
        return {};
    return {H::mysql_view_replace_statement(item->schema, item->name, definition, flavor == Flavor::MARIADB)};
}

ItemPtr get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema, const std::string& name,
                                      const char* operation)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED(operation, "driver != NULL");
        return nullptr;
    }
    auto item = SQLItem::create(schema, name, SQL_ITEM_TYPE_FUNCTION, false, driver);
    item->will_insert = true;
    return item;
}

SQLStatementList get_update_routine_query(const ItemPtr& item, const char* operation)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != NULL");
        return {};
    }
    const auto& definition = item->get_last_creation_statement();
    // Without a text to create it again, dropping the routine would lose it.
    if (!definition || trim(*definition).empty())
        return {};
    return {"DROP " + item->type_string() + " IF EXISTS " + name_for_query(*item) + ";", *definition};
}

std::string foreign_key_checks_query(bool enabled)
{
    return enabled ? "SET FOREIGN_KEY_CHECKS=1;" : "SET FOREIGN_KEY_CHECKS=0;";
}

} // namespace Ostrel::Drivers::MySQLStatements

namespace Ostrel::Drivers::MySQLStatements {

// ---- Data types ------------------------------------------------------------

namespace {

constexpr const char* numeric_types[] = {"tinyint", "smallint", "mediumint", "int",
                                         "bigint",  "float",    "double",    "decimal"};

} // namespace

std::vector<std::string> data_types()
{
    std::vector<std::string> types(std::begin(numeric_types), std::end(numeric_types));
    for (const char* name : {"bit",        "boolean",    "enum",       "tinytext",   "text",
                             "varchar(255)", "mediumtext", "longtext",   "tinyblob",   "mediumblob",
                             "blob",       "longblob",   "char",       "binary",     "geometry",
                             "point",      "linestring", "polygon",    "multipoint", "multilinestring",
                             "multipolygon", "geometrycollection", "json", "date",   "datetime",
                             "timestamp",  "time",       "year"})
        types.emplace_back(name);
    return types;
}

std::string type_string_of(const std::string& type_name)
{
    for (const char* numeric : numeric_types)
        if (type_name == numeric)
            return "number";
    gchar* lower = g_utf8_strdown(type_name.c_str(), static_cast<gssize>(type_name.size()));
    std::string out = lower ? lower : Utils::ascii_lower(type_name);
    g_free(lower);
    return out;
}

} // namespace Ostrel::Drivers::MySQLStatements
