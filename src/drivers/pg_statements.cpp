// Statements the PostgreSQL-protocol drivers build from staged changes:
// rows, new objects, structure, indexes, keys, CHECK constraints and
// triggers.

#include "drivers/pg_statements.hpp"

#include "drivers/pg_connection.hpp"

#include "drivers/pg_sql_text.hpp"
#include "drivers/sql_check.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_new_tables.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_trigger.hpp"
#include "utils.hpp"

#include <algorithm>
#include <cctype>

namespace Ostrel::Drivers {

namespace {

using SQLHelper::add_double_quote;

// A name in double quotes, for the shared CHECK and trigger writers.
std::string quote_name(const std::string& name)
{
    return add_double_quote(name);
}

bool starts_with_any(const std::string& text, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (text.rfind(prefix, 0) == 0)
            return true;
    return false;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool is_time_type(const std::string& type)
{
    return contains(type, "time") || contains(type, "date");
}

using PGSQLText::data_type_text;
using PGSQLText::is_now_expression;
using PGSQLText::is_plain_number;
using PGSQLText::is_single_expression;

// A default typed for a column of `type`, as the statement writes it. A
// number is written bare, and so is an expression (a function call, a time
// expression) where the type takes one; anything that is not one single
// expression goes in as a literal, so that no typed text can end the
// statement or add another.
std::string default_value(PGStatementBuilder& driver, const std::string& value, bool expression_allowed)
{
    if (is_plain_number(value))
        return value;
    if (expression_allowed && is_single_expression(value))
        return value;
    return driver.literal(value);
}

// SQL typed for a condition, check or trigger action: as typed when it is
// one expression, else a literal that the server refuses.
std::string sql_piece(PGStatementBuilder& driver, const std::string& text)
{
    return text.empty() || is_single_expression(text) ? text : driver.literal(text);
}

bool is_hex_digits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string current(const std::shared_ptr<SQLRow>& row, const std::string& name)
{
    return row->last_raw_name(name).value_or("");
}

// The parts of a comma-separated column text, empty parts dropped.
std::vector<std::string> split_columns(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The table an INSERT writes to. A table created in the same commit exists
// only under its final name, which a staged rename gives it.
std::string insert_target(const std::shared_ptr<SQLItem>& item)
{
    return item->will_insert ? PGStatementBuilder::edited_name_for_query(item) : PGStatementBuilder::name_for_query(item);
}

std::vector<std::string> key_names(const std::shared_ptr<SQLItem>& item)
{
    return item->primary ? item->primary->val() : std::vector<std::string>{};
}

} // namespace

// ---- The builder ---------------------------------------------------------------

PGStatementBuilder::PGStatementBuilder(PGConnection& connection, Dialect dialect)
    : connection_(connection), dialect_(dialect)
{
}

std::string PGStatementBuilder::literal(const std::optional<std::string>& value)
{
    return connection_.literal(value);
}

int32_t PGStatementBuilder::server_major_version() const
{
    return SQLHelper::get_postgres_version_number(connection_.version());
}

std::string PGStatementBuilder::name_for_query(const std::shared_ptr<SQLItem>& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::name_for_query", "item != NULL");
        return {};
    }
    return add_double_quote(item->schema) + "." + add_double_quote(item->name);
}

std::string PGStatementBuilder::edited_name_for_query(const std::shared_ptr<SQLItem>& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::edited_name_for_query", "item != NULL");
        return {};
    }
    return add_double_quote(item->schema) + "." + add_double_quote(item->last_name());
}

std::string PGStatementBuilder::like_escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// ---- Filter conditions -------------------------------------------------------

std::vector<std::string> PGStatementBuilder::get_operators()
{
    return SQLHelper::sql_operators();
}

std::string PGStatementBuilder::get_condition(const std::string& column, const std::string& op,
                                              const std::optional<std::string>& val)
{
    const std::string name = add_double_quote(column);
    const std::string as_text = dialect_.like_casts_to_text ? name + "::TEXT" : name;
    const std::string value = val.value_or("");
    // The pattern of the LIKE family: with escaped wildcards the typed text
    // matches as typed.
    auto pattern = [this](const std::string& before, const std::string& text, const std::string& after) {
        return literal(before + (dialect_.like_escapes_wildcards ? like_escaped(text) : text) + after);
    };

    if (op == "NULL" || op == "NOT NULL")
        return name + " IS " + op;
    // The list and the bounds are SQL as typed; text that is more than one
    // expression goes in as a literal, which the server refuses.
    auto value_literal = [this](const std::string& item) {
        return is_plain_number(item) ? item : literal(item);
    };
    if (dialect_.literal_lists && (op == "IN" || op == "NOT IN")) {
        std::string list(Utils::trim_ascii(value));
        if (list.size() >= 2 && list.front() == '(' && list.back() == ')')
            list = list.substr(1, list.size() - 2);
        std::vector<std::string> literals;
        for (const auto& item : SQLHelper::split_value_list(list))
            literals.push_back(value_literal(item));
        return name + " " + op + " (" + Utils::join(literals, ", ") + ")";
    }
    if (dialect_.literal_lists && (op == "BETWEEN" || op == "NOT BETWEEN")) {
        // The two bounds around the first AND that stands between them.
        const std::string text(Utils::trim_ascii(value));
        const std::string upper = Utils::ascii_upper(text);
        size_t at = std::string::npos;
        for (size_t i = upper.find("AND"); i != std::string::npos; i = upper.find("AND", i + 1)) {
            const bool alone = i > 0 && std::isspace(static_cast<unsigned char>(upper[i - 1])) && i + 3 < upper.size()
                && std::isspace(static_cast<unsigned char>(upper[i + 3]));
            if (alone) {
                at = i;
                break;
            }
        }
        if (at == std::string::npos)
            return name + " " + op + " " + literal(value) + " AND " + literal(value);
        auto bound = [&](const std::string& part) {
            const auto items = SQLHelper::split_value_list(std::string(Utils::trim_ascii(part)));
            return value_literal(items.size() == 1 ? items.front() : std::string(Utils::trim_ascii(part)));
        };
        return name + " " + op + " " + bound(text.substr(0, at)) + " AND " + bound(text.substr(at + 3));
    }
    if (op == "IN" || op == "NOT IN") {
        std::string list(Utils::trim_ascii(value));
        if (!(list.size() >= 1 && list.front() == '(' && list.back() == ')'))
            list = "(" + list + ")";
        if (!is_single_expression(list))
            list = "(" + literal(value) + ")";
        return name + " " + op + " " + list;
    }
    if (op == "BETWEEN" || op == "NOT BETWEEN")
        return name + " " + op + " " + sql_piece(*this, value);
    if (op == "Contains")
        return as_text + " LIKE " + pattern("%", value, "%");
    if (op == "Not contains")
        return as_text + " NOT LIKE " + pattern("%", value, "%");
    if (op == "Has prefix")
        return as_text + " LIKE " + pattern("", value, "%");
    if (op == "Has suffix")
        return as_text + " LIKE " + pattern("%", value, "");
    return name + " " + op + " " + literal(val);
}

// ---- CHECK constraints and triggers ----------------------------------------------

namespace {

// The CREATE TRIGGER of a row whose timing, event or action is more than
// one expression, with those pieces as literals (the server refuses it);
// none for a sound row.
std::optional<std::string> unsound_trigger(PGStatementBuilder& driver, const std::shared_ptr<SQLRow>& row,
                                           const std::string& table)
{
    const auto name = row->last_raw_name("name");
    const auto timing = row->last_raw_name("timing");
    const auto event = row->last_raw_name("event");
    const auto statement = row->last_raw_name("statement");
    if (!name || !timing || !event || !statement)
        return std::nullopt;
    if (is_single_expression(*timing) && is_single_expression(*event) && is_single_expression(*statement))
        return std::nullopt;
    return "CREATE TRIGGER " + add_double_quote(*name) + " " + sql_piece(driver, *timing) + " "
        + sql_piece(driver, *event) + " ON " + table + " FOR EACH ROW " + sql_piece(driver, *statement) + ";";
}

} // namespace

std::string PGStatementBuilder::alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::alter_table_insert_check_query",
                                   "item != NULL && row != NULL");
        return {};
    }
    const std::string definition(Utils::trim_ascii(current(row, "definition")));
    if (!definition.empty() && !is_single_expression(definition))
        return "ALTER TABLE " + edited_name_for_query(item) + " ADD CHECK (" + literal(definition) + ");";
    return SQLCheck::add_query(row, edited_name_for_query(item), "", quote_name);
}

std::string PGStatementBuilder::alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::alter_table_delete_check_query",
                                   "item != NULL && row != NULL");
        return {};
    }
    return SQLCheck::drop_query(row, edited_name_for_query(item), "CONSTRAINT", quote_name);
}

std::string PGStatementBuilder::table_triggers_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::table_triggers_query", "item != NULL");
        return {};
    }
    return "SELECT trigger_name as name,event_manipulation as event,action_timing as timing,"
           "action_statement as statement FROM information_schema.triggers as t WHERE event_object_table="
        + literal(item->name) + " AND event_object_schema=" + literal(item->schema) + ";";
}

SQLStatementList PGStatementBuilder::alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::alter_table_insert_trigger_query",
                                   "item != NULL && row != NULL");
        return {};
    }
    if (auto refused = unsound_trigger(*this, row, edited_name_for_query(item)))
        return {*refused};
    return SQLTrigger::insert_queries(row, edited_name_for_query(item), quote_name);
}

SQLStatementList PGStatementBuilder::alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::alter_table_update_trigger_query",
                                   "item != NULL && row != NULL");
        return {};
    }
    const std::string table = edited_name_for_query(item);
    const std::string drop
        = "DROP TRIGGER " + add_double_quote(row->raw_name("name").value_or("")) + " ON " + table + ";";
    if (auto refused = unsound_trigger(*this, row, table)) {
        if (row->will_delete || !row->raw_name("name"))
            return SQLTrigger::update_queries(row, table, drop, quote_name);
        return {drop, *refused};
    }
    return SQLTrigger::update_queries(row, table, drop, quote_name);
}

// ---- Rows -------------------------------------------------------------------------

bool PGStatementBuilder::supports_row_ident(const std::shared_ptr<SQLItem>& item)
{
    return item && item->type == SQL_ITEM_TYPE_TABLE;
}

std::string PGStatementBuilder::value_for_write(const SQLRow& row, const SQLColumn& column, bool for_insert)
{
    const auto index = static_cast<uint32_t>(column.index);
    if (auto constant = row.constant(index))
        return *constant;
    const auto value = row.last_raw(index);
    const bool number = column.type_string == "number";
    if (!for_insert) {
        if (!value)
            return "NULL";
        if (value->empty() && number)
            return "NULL";
    } else if (number && (!value || value->empty() || *value == "NaN")) {
        return "NULL";
    }
    if (value && is_time_type(column.type_string) && is_now_expression(*value))
        return *value;
    if (number && value && is_plain_number(*value))
        return *value;
    return literal(value);
}

std::string PGStatementBuilder::get_update_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys)
{
    std::vector<std::string> assignments;
    for (const auto& column : row->columns()) {
        if (!column || column->index < 0 || !row->is_modified_field(static_cast<uint32_t>(column->index)))
            continue;
        assignments.push_back(add_double_quote(column->org_name) + " = " + value_for_write(*row, *column, false));
    }
    return "UPDATE " + name_for_query(item) + " SET " + Utils::join(assignments, ",") + " WHERE "
        + get_row_condition(item, row, keys) + ";";
}

std::string PGStatementBuilder::get_deletion_row(const ItemPtr& item, const RowPtr& row,
                                               const SQLColumnList& keys)
{
    return "DELETE FROM " + name_for_query(item) + " WHERE " + get_row_condition(item, row, keys) + ";";
}

std::string PGStatementBuilder::get_condition_row(const RowPtr& row, const SQLColumnList& keys)
{
    std::vector<std::string> comparisons;
    for (const auto& column : keys) {
        if (!column || column->index < 0)
            continue;
        const auto index = static_cast<uint32_t>(column->index);
        const std::string name = add_double_quote(column->org_name);
        const auto value = row->raw(index);
        if (!value) {
            comparisons.push_back(name + " IS NULL");
        } else if (row->is_hex(index)) {
            const std::string text = Utils::ascii_upper(*value);
            if (text.size() >= 3 && text.rfind("X'", 0) == 0 && text.back() == '\'') {
                comparisons.push_back(name + " = "
                                      + (SQLHelper::is_hex_literal(text) ? text : literal(*value)));
            } else if (is_hex_digits(text)) {
                comparisons.push_back(name + " = X'" + text + "'");
            } else {
                comparisons.push_back(name + " = " + literal(*value));
            }
        } else if (column->type_string == "number" && is_plain_number(*value)) {
            comparisons.push_back(name + " = " + *value);
        } else {
            comparisons.push_back(name + " = " + literal(*value));
        }
    }
    return Utils::join(comparisons, " AND ");
}

std::string PGStatementBuilder::get_row_condition(const ItemPtr& item, const RowPtr& row,
                                                const SQLColumnList& keys)
{
    const std::string condition = get_condition_row(row, keys);
    if (dialect_.row_identity && row->uses_row_ident && supports_row_ident(item)) {
        return "(tableoid, ctid) = (SELECT tableoid, ctid FROM " + name_for_query(item) + " WHERE " + condition
            + " LIMIT 1)";
    }
    return condition;
}

SQLStatementList PGStatementBuilder::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_update_data_query", "item != NULL");
        return {};
    }
    SQLStatementList statements;
    const auto names = key_names(item);
    for (const auto& row : rows) {
        if (!row || row->will_insert)
            continue;
        const auto keys = row->primary(names);
        statements.push_back(row->will_delete ? get_deletion_row(item, row, *keys)
                                              : get_update_row(item, row, *keys));
    }
    return statements;
}

SQLColumnList PGStatementBuilder::insert_columns(const SQLRow& row)
{
    SQLColumnList columns;
    for (const auto& column : row.columns()) {
        if (!column || column->index < 0)
            continue;
        if (!row.will_insert || row.is_modified_field(static_cast<uint32_t>(column->index)))
            columns.push_back(column);
    }
    return columns;
}

std::string PGStatementBuilder::get_insert_row(const ItemPtr& item, const RowPtr& row)
{
    const auto columns = insert_columns(*row);
    if (columns.empty())
        return "INSERT INTO " + insert_target(item) + " DEFAULT VALUES;";
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const auto& column : columns) {
        names.push_back(add_double_quote(column->org_name));
        values.push_back(value_for_write(*row, *column, true));
    }
    return "INSERT INTO " + insert_target(item) + " (" + Utils::join(names, ",") + ") VALUES (" + Utils::join(values, ",")
        + ");";
}

std::string PGStatementBuilder::get_insert_rows(const ItemPtr& item, const SQLRowList& rows)
{
    std::vector<std::string> names;
    if (!rows.empty() && rows.front()) {
        for (const auto& column : insert_columns(*rows.front()))
            names.push_back(add_double_quote(column->org_name));
    }
    std::vector<std::string> tuples;
    for (const auto& row : rows) {
        if (!row || row->will_delete)
            continue;
        std::vector<std::string> values;
        for (const auto& column : insert_columns(*row))
            values.push_back(value_for_write(*row, *column, true));
        tuples.push_back("(" + Utils::join(values, ",") + ")");
    }
    return "INSERT INTO " + insert_target(item) + " (" + Utils::join(names, ",") + ") VALUES \n" + Utils::join(tuples, ",\n")
        + ";";
}

SQLStatementList PGStatementBuilder::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows, bool)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_insert_data_query", "item != NULL");
        return {};
    }
    if (rows.empty())
        return {};
    if (rows.size() == 1) {
        if (!rows.front() || rows.front()->will_delete)
            return {};
        return {get_insert_row(item, rows.front())};
    }
    return {get_insert_rows(item, rows)};
}

std::shared_ptr<SQLRow> PGStatementBuilder::row_for_statement(const SQLItemList& items, const std::string& statement,
                                                            std::shared_ptr<SQLItem>* item)
{
    if (item)
        item->reset();
    for (const auto& candidate : items) {
        if (!candidate || candidate->will_delete)
            continue;
        const auto statements = get_update_data_query(candidate, candidate->will_update_rows);
        size_t position = 0;
        for (const auto& row : candidate->will_update_rows) {
            if (!row || row->will_insert)
                continue;
            if (position < statements.size() && statements[position] == statement) {
                if (item)
                    *item = candidate;
                return row;
            }
            ++position;
        }
    }
    return nullptr;
}

SQLStatementList PGStatementBuilder::get_drop_item_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_drop_item_query", "item != NULL");
        return {};
    }
    return {"DROP " + item->type_string() + " " + name_for_query(item) + ";"};
}

SQLStatementList PGStatementBuilder::get_truncate_item_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_truncate_item_query", "item != NULL");
        return {};
    }
    if (item->type != SQL_ITEM_TYPE_TABLE)
        return {};
    return {"TRUNCATE TABLE " + name_for_query(item) + ";"};
}

SQLStatementList PGStatementBuilder::get_clone_item_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_clone_item_query", "item != NULL");
        return {};
    }
    return {"CREATE TABLE " + add_double_quote(item->schema) + "." + add_double_quote(item->will_clone_with_name)
            + " AS TABLE " + name_for_query(item) + (item->will_clone_with_data ? ";" : " WITH NO DATA;")};
}

// ---- Definitions and new objects ---------------------------------------------------

SQLStatementList PGStatementBuilder::get_update_routine_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_update_routine_query", "item != NULL");
        return {};
    }
    // Without any text there is nothing to create.
    const auto& statement = item->get_last_creation_statement();
    if (!statement)
        return {};
    return {*statement};
}

SQLStatementList PGStatementBuilder::get_update_view_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_update_view_query", "item != NULL");
        return {};
    }
    return {"CREATE OR REPLACE VIEW " + name_for_query(item) + " AS "
            + item->get_last_creation_statement().value_or(" ")};
}

SQLStatementList PGStatementBuilder::get_new_materialized_view_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_new_materialized_view_query", "item != NULL");
        return {};
    }
    return {"CREATE MATERIALIZED VIEW " + name_for_query(item) + " AS "
            + item->get_creation_statement().value_or(" ")};
}

SQLStatementList PGStatementBuilder::get_new_view_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_new_view_query", "item != NULL");
        return {};
    }
    return {"CREATE VIEW " + name_for_query(item) + " AS " + item->get_creation_statement().value_or(" ")};
}

SQLStatementList PGStatementBuilder::get_new_item_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_new_item_query", "item != NULL");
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
            if (auto column_type = row->last_raw_name("column_type"))
                type = column_type;
        }
        query += add_double_quote(*name) + " " + data_type_text(*type);
        if (row->last_raw_name("is_nullable") == "NO")
            query += " NOT NULL";

        const auto constant = row->constant_name("column_default");
        const auto value = row->last_raw_name("column_default");
        if (constant) {
            if (*constant == "DEFAULT") {
                // the column's own default
            } else if (constant->rfind("nextval('", 0) == 0) {
                query += " DEFAULT " + *constant;
            } else {
                query += " DEFAULT " + literal(*constant);
            }
        } else if (value && !value->empty()) {
            const bool expression = is_time_type(*type) && !std::isdigit(static_cast<unsigned char>(value->front()));
            if (expression || starts_with_any(*type, {"int", "float", "numeric", "real", "integer"}))
                query += " DEFAULT " + default_value(*this, *value, true);
            else
                query += " DEFAULT " + literal(*value);
        }

        const std::string check = SQLCheck::new_column_check(row);
        if (!check.empty())
            query += " CHECK (" + sql_piece(*this, check) + ")";
        query += ",";
    }
    if (!query.empty() && query.back() == ',')
        query.pop_back();
    if (item->primary && !item->primary->last().empty())
        query += ", PRIMARY KEY (" + Utils::join(SQLHelper::add_quotes(item->primary->last()), ", ") + ")";
    query += ");";
    return {query};
}

PGStatementBuilder::ItemPtr PGStatementBuilder::get_new_item(const DriverPtr& driver, const std::string& schema,
                                                             const std::string& name, bool with_checks)
{
    return SQLHelper::new_table(driver, schema, name, server_major_version() > 8 ? "serial" : "int", with_checks,
                                "PGStatementBuilder::get_new_item");
}

PGStatementBuilder::ItemPtr PGStatementBuilder::get_new_view(const DriverPtr& driver, const std::string& schema,
                                                    const std::string& name)
{
    return SQLHelper::new_item(driver, schema, name, SQL_ITEM_TYPE_VIEW, "PGStatementBuilder::get_new_view");
}

PGStatementBuilder::ItemPtr PGStatementBuilder::get_new_materialized_view(const DriverPtr& driver,
                                                                 const std::string& schema,
                                                                 const std::string& name)
{
    return SQLHelper::new_item(driver, schema, name, SQL_ITEM_TYPE_MATERIALIZED_VIEW,
                               "PGStatementBuilder::get_new_materialized_view");
}

PGStatementBuilder::ItemPtr PGStatementBuilder::get_new_function_or_procedure(const DriverPtr& driver,
                                                                     const std::string& schema,
                                                                     const std::string& name)
{
    return SQLHelper::new_item(driver, schema, name, SQL_ITEM_TYPE_FUNCTION,
                               "PGStatementBuilder::get_new_function_or_procedure");
}

std::vector<std::string> PGStatementBuilder::data_types()
{
    return {"int2", "int4",     "int8", "numeric",   "float4",      "float8", "char",
            "varchar", "text",  "interval", "date", "time",     "timetz", "timestamp",
            "timestamptz", "json", "jsonb", "xml", "bool", "bytea", "uuid"};
}

// ---- Structure alteration ----------------------------------------------------------

SQLStatementList PGStatementBuilder::get_alter_item_query(SQLProtocol& driver, const ItemPtr& item,
                                                          const ExtraStatements& before_rename)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_alter_item_query", "item != NULL");
        return {};
    }
    SQLStatementList queries;
    auto columns = [&](const SQLRowList& rows) {
        for (const auto& row : rows) {
            if (!row)
                continue;
            if (row->will_delete) {
                // A new column given up again has nothing to drop.
                if (!row->will_insert)
                    queries.push_back(get_drop_column_query(item, row));
            } else if (row->will_insert) {
                queries.push_back(get_insert_column_query(item, row));
            } else {
                if (row->is_modified_field_name("data_type"))
                    queries.push_back(get_set_column_type_query(item, row));
                if (row->is_modified_field_name("is_nullable"))
                    queries.push_back(get_set_column_null_query(item, row));
                if (row->is_modified_field_name("column_default"))
                    queries.push_back(alter_column_set_default_query(item, row));
                if (row->is_modified_field_name("comment"))
                    queries.push_back(alter_column_set_comment_query(item, row));
                if (row->is_modified_field_name("column_name"))
                    queries.push_back(get_rename_column_query(item, row));
            }
        }
    };
    columns(item->will_insert_columns);
    columns(item->will_update_columns);

    if (item->primary && item->primary->is_modified())
        queries.push_back(alter_item_primary(item));
    for (const auto& row : item->will_update_indexes) {
        if (!row)
            continue;
        for (auto& statement : alter_item_update_index(item, row))
            queries.push_back(std::move(statement));
    }
    for (const auto& row : item->will_insert_indexes) {
        if (!row)
            continue;
        for (auto& statement : alter_item_insert_index(item, row))
            queries.push_back(std::move(statement));
    }
    for (auto& statement : SQLHelper::get_alter_foreign_key_queries(driver, item))
        queries.push_back(std::move(statement));
    if (before_rename)
        before_rename(queries, item);
    if (item->is_name_modified())
        queries.push_back(alter_item_name(item));
    return queries;
}

std::string PGStatementBuilder::get_drop_column_query(const ItemPtr& item, const RowPtr& row)
{
    return "ALTER TABLE " + name_for_query(item) + " DROP COLUMN " + add_double_quote(row->raw_name("column_name"))
        + ";";
}

namespace {

bool is_not_nullable(const std::shared_ptr<SQLRow>& row)
{
    const std::string nullable = Utils::ascii_lower(current(row, "is_nullable"));
    return nullable == "no" || nullable == "false";
}

} // namespace

std::string PGStatementBuilder::get_insert_column_query(const ItemPtr& item, const RowPtr& row)
{
    const std::string type = current(row, "data_type");
    std::string query = "ALTER TABLE " + name_for_query(item) + " ADD COLUMN "
        + add_double_quote(row->last_raw_name("column_name")) + " " + data_type_text(type);
    if (is_not_nullable(row))
        query += " NOT NULL";
    if (auto value = row->last_raw_name("column_default")) {
        const bool expression = contains(type, "time") || contains(type, "int") || contains(type, "float")
            || contains(type, "numeric") || contains(type, "real");
        query += " DEFAULT " + (expression ? default_value(*this, *value, true) : literal(*value));
    }
    return query + ";";
}

std::string PGStatementBuilder::get_set_column_type_query(const ItemPtr& item, const RowPtr& row)
{
    return "ALTER TABLE " + name_for_query(item) + " ALTER COLUMN " + add_double_quote(row->raw_name("column_name"))
        + " SET DATA TYPE " + data_type_text(current(row, "data_type")) + ";";
}

std::string PGStatementBuilder::get_set_column_null_query(const ItemPtr& item, const RowPtr& row)
{
    return "ALTER TABLE " + name_for_query(item) + " ALTER COLUMN " + add_double_quote(row->raw_name("column_name"))
        + (is_not_nullable(row) ? " SET NOT NULL" : " DROP NOT NULL") + ";";
}

std::string PGStatementBuilder::alter_column_set_default_query(const ItemPtr& item, const RowPtr& row)
{
    const auto column = row->raw_name("column_name");
    if (!column)
        return {};
    const std::string type = Utils::ascii_lower(current(row, "data_type"));
    const auto value = row->last_raw_name("column_default");
    std::string clause;
    if (!value) {
        clause = "DROP DEFAULT";
    } else if (starts_with_any(type, {"int", "float", "numeric", "real", "integer"})) {
        clause = "SET DEFAULT " + default_value(*this, *value, true) + ";";
    } else if (is_time_type(type)) {
        const bool starts_with_digit = !value->empty() && std::isdigit(static_cast<unsigned char>(value->front()));
        clause = "SET DEFAULT " + (starts_with_digit ? literal(*value) : default_value(*this, *value, true)) + ";";
    } else {
        clause = "SET DEFAULT " + literal(*value) + ";";
    }
    return "ALTER TABLE " + name_for_query(item) + " " + "ALTER COLUMN " + add_double_quote(*column) + " " + clause;
}

std::string PGStatementBuilder::alter_column_set_comment_query(const ItemPtr& item, const RowPtr& row)
{
    const auto column = row->raw_name("column_name");
    if (Utils::is_string_null_or_empty(column))
        return {};
    return "COMMENT ON COLUMN " + add_double_quote(item->schema) + "." + add_double_quote(item->name) + "."
        + add_double_quote(*column) + " IS " + literal(current(row, "comment")) + ";";
}

std::string PGStatementBuilder::get_rename_column_query(const ItemPtr& item, const RowPtr& row)
{
    return "ALTER TABLE " + name_for_query(item) + " RENAME COLUMN " + add_double_quote(row->raw_name("column_name"))
        + " TO " + add_double_quote(row->last_raw_name("column_name")) + ";";
}

std::string PGStatementBuilder::alter_item_primary(const ItemPtr& item)
{
    std::vector<std::string> actions;
    if (item->primary && !item->primary->val().empty())
        actions.push_back("DROP CONSTRAINT " + add_double_quote(item->primary->constraint()));
    if (item->primary && !item->primary->last().empty())
        actions.push_back("ADD PRIMARY KEY (" + Utils::join(SQLHelper::add_quotes(item->primary->last()), ", ") + ")");
    return "ALTER TABLE " + name_for_query(item) + " " + Utils::join(actions, ", ") + ";";
}

namespace {

// CREATE [UNIQUE] INDEX, or the UNIQUE constraint of servers before 9.
std::string create_index(PGStatementBuilder& driver, int32_t version, const std::string& name, const std::string& target,
                         const std::string& unique, const std::string& algorithm,
                         const std::vector<std::string>& columns, const std::string& condition)
{
    std::string tail;
    if (!columns.empty())
        tail += " (" + Utils::join(columns, ", ") + ")";
    if (!condition.empty())
        tail += (columns.empty() ? " " : " WHERE ") + sql_piece(driver, condition);
    if (version >= 9) {
        const std::string kind = Utils::ascii_lower(unique).rfind('t', 0) == 0 ? "UNIQUE INDEX" : "INDEX";
        return "CREATE " + kind + " " + add_double_quote(name) + " ON " + target + " " + "USING "
            + data_type_text(algorithm) + tail
            + ";";
    }
    return "ALTER TABLE " + target + " ADD CONSTRAINT " + add_double_quote(name) + " UNIQUE" + tail + ";";
}

} // namespace

SQLStatementList PGStatementBuilder::alter_item_update_index(const ItemPtr& item, const RowPtr& row)
{
    const auto old_name = row->raw_name("index_name");
    if (!old_name)
        return {};
    const std::string schema = add_double_quote(item->schema);
    auto comment_statement = [&](const std::string& index) {
        const auto comment = row->last_raw_name("comment");
        return "COMMENT ON INDEX " + schema + "." + add_double_quote(index)
            + (comment ? " IS " + literal(*comment) + ";" : std::string(" IS NULL;"));
    };
    const bool others_modified = row->is_modified_field_name("index_algorithm")
        || row->is_modified_field_name("is_unique") || row->is_modified_field_name("column_name")
        || row->is_modified_field_name("condition");
    const bool name_modified = row->is_modified_field_name("index_name");

    if (!row->will_delete && !others_modified && !name_modified) {
        if (row->is_modified_field_name("comment"))
            return {comment_statement(*old_name)};
        return {""};
    }
    if (!row->will_delete && name_modified && !others_modified) {
        const auto new_name = row->last_raw_name("index_name");
        if (!new_name)
            return {};
        SQLStatementList statements{"ALTER INDEX " + schema + "." + add_double_quote(*old_name) + " RENAME TO "
                                    + add_double_quote(*new_name) + ";"};
        if (row->is_modified_field_name("comment"))
            statements.push_back(comment_statement(*new_name));
        return statements;
    }

    const int32_t version = server_major_version();
    SQLStatementList statements;
    if (version >= 9)
        statements.push_back("DROP INDEX " + schema + "." + add_double_quote(*old_name) + ";");
    else
        statements.push_back("ALTER TABLE " + name_for_query(item) + " DROP CONSTRAINT "
                             + add_double_quote(*old_name) + ";");
    if (row->will_delete)
        return statements;

    const auto name = row->last_raw_name("index_name");
    const auto unique = row->last_raw_name("is_unique");
    const auto algorithm = row->last_raw_name("index_algorithm");
    if (!name || !unique || !algorithm)
        return statements;
    std::vector<std::string> columns;
    for (const auto& part : split_columns(current(row, "column_name")))
        columns.push_back(is_single_expression(part) ? SQLHelper::add_double_quote_if_needed(part)
                                                     : add_double_quote(part));
    statements.push_back(create_index(*this, version, *name, name_for_query(item), *unique, *algorithm, columns,
                                      current(row, "condition")));
    if (auto comment = row->last_raw_name("comment"))
        statements.push_back("COMMENT ON INDEX " + schema + "." + add_double_quote(*name) + " IS "
                             + literal(*comment) + ";");
    return statements;
}

SQLStatementList PGStatementBuilder::alter_item_insert_index(const ItemPtr& item, const RowPtr& row)
{
    const std::string column_text = current(row, "column_name");
    std::string name;
    if (auto given = row->last_raw_name("index_name")) {
        name = *given;
    } else {
        std::string columns_part;
        for (char c : column_text) {
            if (c == '"')
                continue;
            columns_part += (c == ' ' || c == ',') ? '_' : c;
        }
        name = item->name + "_" + columns_part + "_idx";
    }
    const std::string unique = row->last_raw_name("is_unique").value_or("f");
    const std::string algorithm = row->last_raw_name("index_algorithm").value_or("BTREE");
    std::vector<std::string> columns;
    for (const auto& part : split_columns(column_text))
        columns.push_back(add_double_quote(part));
    return {create_index(*this, server_major_version(), name, name_for_query(item), unique, algorithm, columns,
                         current(row, "condition"))};
}

std::string PGStatementBuilder::alter_item_name(const ItemPtr& item)
{
    return "ALTER " + item->type_string() + " " + name_for_query(item) + " RENAME TO "
        + add_double_quote(item->last_name()) + ";";
}

std::string PGStatementBuilder::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    if (!foreign_key) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_insert_foreign_key_query", "foreign_key != NULL");
        return {};
    }
    std::string query = "ALTER TABLE " + add_double_quote(foreign_key->child_schema) + "."
        + add_double_quote(foreign_key->child_name) + " ADD FOREIGN KEY ("
        + Utils::join(SQLHelper::add_quotes(foreign_key->child_columns), ",") + ") REFERENCES "
        + add_double_quote(foreign_key->parent_schema) + "." + add_double_quote(foreign_key->parent_name) + " ("
        + Utils::join(SQLHelper::add_quotes(foreign_key->parent_columns), ",") + ")";
    if (!foreign_key->on_update.empty() && foreign_key->on_update != "NO ACTION")
        query += " ON UPDATE " + foreign_key->on_update;
    if (!foreign_key->on_delete.empty() && foreign_key->on_delete != "NO ACTION")
        query += " ON DELETE " + foreign_key->on_delete;
    return query + ";";
}

std::string PGStatementBuilder::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    if (!foreign_key) {
        OSTREL_PRECONDITION_FAILED("PGStatementBuilder::get_delete_foreign_key_query", "foreign_key != NULL");
        return {};
    }
    return "ALTER TABLE " + add_double_quote(foreign_key->child_schema) + "."
        + add_double_quote(foreign_key->child_name) + " DROP CONSTRAINT "
        + add_double_quote(foreign_key->constraint_name) + ";";
}

} // namespace Ostrel::Drivers
