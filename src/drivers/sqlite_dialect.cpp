#include "drivers/sqlite_dialect.hpp"

#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_new_tables.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_precondition.hpp"
#include "utils.hpp"

#include <glib.h>

#include <algorithm>
#include <regex>

namespace Ostrel::Drivers::SQLiteDialect {

namespace {

std::string dq(const std::optional<std::string>& value)
{
    if (!value)
        return SQLHelper::add_double_quote(std::nullopt);
    return SQLHelper::add_double_quote(std::string_view(*value));
}

std::string sq(const std::optional<std::string>& value)
{
    if (!value)
        return SQLHelper::add_single_quote(std::nullopt);
    return SQLHelper::add_single_quote(std::string_view(*value));
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

// "CREATE INDEX" or "CREATE UNIQUE INDEX" over the comma-separated columns.
// Index statements run after a staged table rename in the same commit, so
// `table` is the table's name after that rename.
std::string create_index(const std::string& table, const std::string& name,
                         const std::string& unique, const std::string& columns)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= columns.size()) {
        size_t end = columns.find(',', start);
        if (end == std::string::npos)
            end = columns.size();
        if (end > start)
            parts.push_back(dq(columns.substr(start, end - start)));
        start = end + 1;
    }
    const bool is_unique = !unique.empty() && g_ascii_tolower(unique[0]) == 't';
    return "CREATE " + std::string(is_unique ? "UNIQUE INDEX" : "INDEX") + " " + dq(name) +
           " ON " + dq(table) + " " + "(" + Utils::join(parts, ", ") + ");";
}

} // namespace

std::string strip(const std::string& text)
{
    const char* spaces = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(spaces);
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}


// ---- Values ------------------------------------------------------------------

bool is_number_literal(const std::string& text)
{
    static const std::regex number(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)");
    return std::regex_match(text, number);
}

std::optional<std::string> time_expression(const std::string& text)
{
    const std::string v = strip(text);
    const std::string lower = Utils::ascii_lower(v);
    if (lower == "current_timestamp" || lower == "current_date" || lower == "current_time")
        return Utils::ascii_upper(v);
    static const std::regex call(
        R"(^(datetime|date|time|julianday|unixepoch|strftime)\s*\(\s*'[^']*'(\s*,\s*'[^']*')*\s*\)$)",
        std::regex::icase);
    if (std::regex_match(v, call) && lower.find("'now'") != std::string::npos)
        return v;
    return std::nullopt;
}

std::string number_or_quoted(const std::string& value)
{
    const std::string v = strip(value);
    return is_number_literal(v) ? v : sq(value);
}

std::string like_pattern(const std::string& prefix, const std::string& value, const std::string& suffix)
{
    std::string escaped;
    for (char c : value) {
        if (c == '\\' || c == '%' || c == '_')
            escaped += '\\';
        escaped += c;
    }
    return sq(prefix + escaped + suffix) + " ESCAPE '\\'";
}

namespace {

std::string item_literal(const std::string& item, bool was_quoted_allowed)
{
    (void)was_quoted_allowed;
    return is_number_literal(item) ? item : sq(item);
}

} // namespace

// ---- Names -------------------------------------------------------------------

std::string name_for_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::name_for_query", "item != NULL");
        return {};
    }
    return dq(item->name);
}

std::string edited_name_for_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::edited_name_for_query", "item != NULL");
        return {};
    }
    return dq(item->last_name());
}

// ---- Conditions --------------------------------------------------------------

std::string filter_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                             const std::string& op, const std::optional<std::string>& val,
                             bool hex_literals)
{
    if (!val) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::filter_condition", "val != NULL");
        return {};
    }
    const std::string name = dq(column);
    const std::string& value = *val;

    if (op == "NULL" || op == "NOT NULL")
        return name + " IS " + op;
    if (op == "IN" || op == "NOT IN") {
        // Each item is a literal of its own: a number as typed, anything
        // else quoted, so that no list text becomes SQL.
        std::string v = strip(value);
        if (starts_with(v, "(") && ends_with(v, ")"))
            v = v.substr(1, v.size() - 2);
        std::vector<std::string> literals;
        for (const auto& item : SQLHelper::split_value_list(v))
            literals.push_back(item_literal(item, true));
        return name + " " + op + " (" + Utils::join(literals, ", ") + ")";
    }
    if (op == "BETWEEN" || op == "NOT BETWEEN") {
        static const std::regex and_word(R"(\s+AND\s+)", std::regex::icase);
        const std::string v = strip(value);
        std::sregex_token_iterator it(v.begin(), v.end(), and_word, -1), end;
        std::vector<std::string> bounds(it, end);
        if (bounds.size() != 2)
            return name + " " + op + " " + sq(value) + " AND " + sq(value);
        auto bound = [](const std::string& b) {
            const std::string t = strip(b);
            if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'')
                return sq(replace_all(t.substr(1, t.size() - 2), "''", "'"));
            return number_or_quoted(t);
        };
        return name + " " + op + " " + bound(bounds[0]) + " AND " + bound(bounds[1]);
    }
    if (op == "Contains")
        return name + " LIKE " + like_pattern("%", value, "%");
    if (op == "Not contains")
        return name + " NOT LIKE " + like_pattern("%", value, "%");
    if (op == "Has prefix")
        return name + " LIKE " + like_pattern("", value, "%");
    if (op == "Has suffix")
        return name + " LIKE " + like_pattern("%", value, "");

    if (hex_literals && col && col->type_string == "blob") {
        const std::string v = strip(value);
        if (SQLHelper::is_hex_literal(v))
            return name + " " + op + " " + v;
    }
    return name + " " + op + " " + sq(value);
}

std::string row_condition(const RowPtr& row, const SQLColumnList& keys, RowConditionStyle style)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::row_condition", "row != NULL");
        return {};
    }
    std::vector<std::string> parts;
    for (const auto& col : keys) {
        if (!col || (style.skip_read_only && col->is_read_only))
            continue;
        const std::string n = dq(style.by_origin_name ? col->org_name : col->name);
        const auto v = row->raw(static_cast<uint32_t>(col->index));
        if (!v) {
            parts.push_back(n + " IS NULL");
        } else if (row->is_hex(static_cast<uint32_t>(col->index))) {
            const std::string u = Utils::ascii_upper(*v);
            if (starts_with(u, "X'") && ends_with(u, "'"))
                parts.push_back(n + " = " + u);
            else
                parts.push_back(n + " = X'" + u + "'");
        } else {
            parts.push_back(n + " = " + sq(v));
        }
    }
    return Utils::join(parts, " AND ");
}

// ---- Items ---------------------------------------------------------------------

SQLStatementList drop_item_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::drop_item_query", "item != NULL");
        return {};
    }
    return {"DROP " + item->type_string() + " " + name_for_query(item) + ";"};
}

SQLStatementList truncate_item_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::truncate_item_query", "item != NULL");
        return {};
    }
    if (item->type != SQL_ITEM_TYPE_TABLE)
        return {};
    // SQLite has no TRUNCATE; a DELETE without WHERE takes its fast path.
    return {"DELETE FROM " + name_for_query(item) + ";"};
}

// ---- Structure -------------------------------------------------------------------

std::string drop_column_query(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::drop_column_query",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    return "ALTER TABLE " + name_for_query(item) + " DROP COLUMN " + dq(row->raw_name("column_name")) +
           ";";
}

std::string insert_column_query(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::insert_column_query",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    const std::string type = row->last_raw_name("data_type").value_or("");
    const auto nullable = row->last_raw_name("is_nullable");
    std::string not_null;
    if (nullable) {
        const std::string n = Utils::ascii_lower(*nullable);
        if (n == "no" || n == "false")
            not_null = " NOT NULL";
    }
    std::string default_clause;
    if (const auto d = row->last_raw_name("column_default")) {
        // Numbers and the current-time keywords stay bare; any other text is
        // a quoted value, never SQL.
        const bool numeric = type.find("time") != std::string::npos ||
                             type.find("int") != std::string::npos ||
                             type.find("float") != std::string::npos ||
                             type.find("numeric") != std::string::npos ||
                             type.find("real") != std::string::npos;
        std::string literal = sq(d);
        if (numeric && is_number_literal(strip(*d)))
            literal = strip(*d);
        else if (type.find("time") != std::string::npos) {
            const std::string keyword = Utils::ascii_upper(strip(*d));
            if (keyword == "CURRENT_TIMESTAMP" || keyword == "CURRENT_DATE" || keyword == "CURRENT_TIME")
                literal = keyword;
        }
        default_clause = " DEFAULT " + literal;
    }
    return "ALTER TABLE " + name_for_query(item) + " ADD COLUMN " +
           dq(row->last_raw_name("column_name")) + " " + type + not_null + default_clause + ";";
}

std::string rename_column_query(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::rename_column_query",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    return "ALTER TABLE " + name_for_query(item) + " RENAME COLUMN " +
           dq(row->raw_name("column_name")) + " TO " + dq(row->last_raw_name("column_name")) + ";";
}

std::string alter_item_name(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::alter_item_name", "item != NULL");
        return {};
    }
    return "ALTER " + item->type_string() + " " + name_for_query(item) + " RENAME TO " +
           dq(item->last_name()) + ";";
}

std::string alter_item_primary(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::alter_item_primary", "item != NULL");
        return {};
    }
    if (!item->primary) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::alter_item_primary", "primary != NULL");
        return {};
    }
    std::vector<std::string> parts;
    if (!item->primary->val().empty())
        parts.push_back("DROP PRIMARY KEY");
    const auto& last = item->primary->last();
    if (!last.empty()) {
        std::vector<std::string> names;
        for (const auto& name : last)
            names.push_back(dq(name));
        parts.push_back("ADD PRIMARY KEY (" + Utils::join(names, ", ") + ")");
    }
    return "ALTER TABLE " + name_for_query(item) + " " + Utils::join(parts, ", ") + ";";
}

SQLStatementList alter_item_update_index(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::alter_item_update_index",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    const auto old = row->raw_name("index_name");
    if (!old)
        return {};
    SQLStatementList statements{"DROP INDEX " + dq(old) + ";"};
    if (row->will_delete)
        return statements;
    const auto name = row->last_raw_name("index_name");
    const auto unique = row->last_raw_name("is_unique");
    const auto columns = row->last_raw_name("column_name");
    if (!name || !unique || !columns || columns->empty())
        return {};
    statements.push_back(create_index(item->last_name(), *name, *unique, *columns));
    return statements;
}

SQLStatementList alter_item_insert_index(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::alter_item_insert_index",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    const auto columns = row->last_raw_name("column_name");
    if (!columns || columns->empty())
        return {};
    const auto unique = row->last_raw_name("is_unique");
    if (!unique)
        return {};
    const auto typed = row->last_raw_name("index_name");
    const std::string name =
        typed ? *typed : item->name + "_" + replace_all(*columns, ", ", "_ ") + "_idx";
    return {create_index(item->last_name(), name, *unique, *columns)};
}

bool changes_column_definition(const RowPtr& row)
{
    if (!row)
        return false;
    for (const char* name : {"data_type", "is_nullable", "column_default"}) {
        if (row->is_modified_field_name(name) && row->raw_name(name) != row->last_raw_name(name))
            return true;
    }
    return false;
}

std::string column_change_refusal(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::column_change_refusal",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    // SQLite's ALTER TABLE cannot change an existing column. This statement
    // fails when the commit runs it, so the commit is rolled back as a whole
    // and the user reads why.
    const std::string reason = "SQLite cannot change the type, nullability or default of the "
                               "existing column " +
                               dq(row->raw_name("column_name")) + " of table " + dq(item->name) +
                               ": nothing was changed; drop the column and add it again, or "
                               "recreate the table";
    return "SELECT * FROM " + dq(reason) + ";";
}

SQLStatementList alter_item_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::alter_item_query", "item != NULL");
        return {};
    }
    SQLStatementList statements;
    for (const auto* list : {&item->will_insert_columns, &item->will_update_columns}) {
        for (const auto& row : *list) {
            if (!row)
                continue;
            if (row->will_delete)
                statements.push_back(drop_column_query(item, row));
            else if (row->will_insert)
                statements.push_back(insert_column_query(item, row));
            else {
                if (row->is_modified_field_name("column_name"))
                    statements.push_back(rename_column_query(item, row));
                if (changes_column_definition(row))
                    statements.push_back(column_change_refusal(item, row));
            }
        }
    }
    if (item->is_name_modified())
        statements.push_back(alter_item_name(item));
    if (item->primary && item->primary->is_modified())
        statements.push_back(alter_item_primary(item));
    for (const auto& row : item->will_update_indexes) {
        if (row) {
            for (auto& statement : alter_item_update_index(item, row))
                statements.push_back(std::move(statement));
        }
    }
    for (const auto& row : item->will_insert_indexes) {
        if (row) {
            for (auto& statement : alter_item_insert_index(item, row))
                statements.push_back(std::move(statement));
        }
    }
    return statements;
}

SQLStatementList new_item_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::new_item_query", "item != NULL");
        return {};
    }
    std::string query = "CREATE TABLE " + edited_name_for_query(item) + " (";
    for (const auto& row : item->will_insert_columns) {
        if (!row)
            continue;
        const auto name = row->last_raw_name("column_name");
        auto type = row->last_raw_name("data_type");
        if (!name || !type)
            continue;
        if (*type == "ENUM") {
            if (const auto column_type = row->last_raw_name("column_type"))
                type = column_type;
        }
        query += dq(name) + " " + *type;
        if (row->last_raw_name("is_nullable") == std::optional<std::string>("NO"))
            query += " NOT NULL";
        if (const auto constant = row->constant_name("column_default")) {
            if (*constant != "DEFAULT")
                query += " DEFAULT " + *constant;
        } else if (const auto value = row->last_raw_name("column_default")) {
            query += " DEFAULT " + sq(value);
        }
        const std::string check = SQLCheck::new_column_check(row);
        if (!check.empty())
            query += " CHECK (" + check + ")";
        query += ",";
    }
    if (!query.empty() && query.back() == ',')
        query.pop_back();
    if (item->primary && !item->primary->last().empty()) {
        std::vector<std::string> names;
        for (const auto& key : item->primary->last())
            names.push_back(dq(key));
        query += ", PRIMARY KEY (" + Utils::join(names, ", ") + ")";
    }
    query += ");";
    return {query};
}

ItemPtr new_object(const std::shared_ptr<Models::DriverModel>& driver, const std::string& schema,
                   const std::string& name, SQLItemType type)
{
    return SQLHelper::new_item(driver, schema, name, type, "SQLiteDialect::new_object");
}

ItemPtr new_item(const std::shared_ptr<Models::DriverModel>& driver, const std::string& schema,
                 const std::string& name, SQLCheckSupport check_support)
{
    auto item = new_object(driver, schema, name, SQL_ITEM_TYPE_TABLE);
    if (!item)
        return nullptr;
    item->primary = SQLPrimary::create({}, "");
    item->primary->update({"id"});

    auto cols = std::make_shared<SQLColumnList>();
    int32_t index = 0;
    for (const char* column : {"column_name", "data_type", "is_nullable", "column_default"})
        cols->push_back(SQLColumn::create(column, index++, 0, 0, "string", "", ""));
    if (check_support != SQL_CHECK_SUPPORT_UNSUPPORTED)
        SQLCheck::add_new_table_column(cols);

    auto row = SQLRow::create_empty_row(cols);
    row->update_name("column_name", std::string("id"));
    row->update_name("data_type", std::string("integer"));
    item->add_insert(row, SQL_ROW_TYPE_STRUCTURE);
    return item;
}

SQLStatementList new_view_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::new_view_query", "item != NULL");
        return {};
    }
    const std::string definition = item->get_creation_statement().value_or("");
    return {"CREATE VIEW " + dq(item->name) + " AS " + SQLHelper::semicolon_if_needed(definition)};
}

SQLStatementList update_view_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDialect::update_view_query", "item != NULL");
        return {};
    }
    static const std::regex whole_statement(R"(^CREATE\s+((TEMP|TEMPORARY)\s+)?VIEW\b)",
                                            std::regex::ECMAScript | std::regex::icase);
    const std::string edited = item->get_edited_creation_statement().value_or("");
    const std::string stripped = strip(edited);
    SQLStatementList statements{"DROP VIEW " + dq(item->name) + ";"};
    if (std::regex_search(stripped, whole_statement))
        statements.push_back(SQLHelper::semicolon_if_needed(stripped));
    else
        statements.push_back(SQLHelper::semicolon_if_needed("CREATE VIEW " + dq(item->name) +
                                                            " AS " + edited));
    return statements;
}

// ---- Types ---------------------------------------------------------------------

std::vector<std::string> data_types()
{
    return {"datetime", "text", "varchar", "blob", "integer", "int", "num", "bigint"};
}

std::string type_string(const std::string& type_name)
{
    if (type_name == "integer" || type_name == "int" || type_name == "num" || type_name == "bigint")
        return "number";
    return type_name;
}

} // namespace Ostrel::Drivers::SQLiteDialect
