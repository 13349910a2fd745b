#include "drivers/sql_column.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sqlite_dialect.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/driver_model.hpp"
#include "utils.hpp"

#include <glib.h>

#include <algorithm>

namespace Ostrel::Drivers {

namespace {

std::string sq(const std::optional<std::string>& value)
{
    if (!value)
        return SQLHelper::add_single_quote(std::nullopt);
    return SQLHelper::add_single_quote(std::string_view(*value));
}

std::string dq(const std::string& value)
{
    return SQLHelper::add_double_quote(std::string_view(value));
}

uint32_t key_of(const std::shared_ptr<SQLColumn>& col)
{
    return static_cast<uint32_t>(col->index);
}

} // namespace

// ---- Capabilities -----------------------------------------------------------

bool SQLiteDriver::can_create_function_or_procedure() { return false; }
bool SQLiteDriver::can_create_index() { return true; }
bool SQLiteDriver::has_index() { return true; }
bool SQLiteDriver::can_edit_foreign_keys() { return false; }
bool SQLiteDriver::can_create_view() { return true; }
bool SQLiteDriver::can_create_materialized_view() { return false; }
bool SQLiteDriver::has_process_list() { return false; }
bool SQLiteDriver::has_process_list_in_schema() { return false; }

SQLProtocol::ResultPtr SQLiteDriver::get_process_list(const DriverPtr& driver,
                                                      const std::vector<std::string>&)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_process_list", "driver != NULL");
    return nullptr;
}

void SQLiteDriver::kill_processes(const DriverPtr& driver, const SQLRowList&)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::kill_processes", "driver != NULL");
}

bool SQLiteDriver::has_user_management() { return false; }

SQLProtocol::ResultPtr SQLiteDriver::get_users(const DriverPtr&) { return nullptr; }

SQLProtocol::ResultPtr SQLiteDriver::get_user_detail(const DriverPtr& driver, const UserPtr& user)
{
    if (!driver || !user)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_user_detail",
                                   !driver ? "driver != NULL" : "user != NULL");
    return nullptr;
}

SQLProtocol::ResultPtr SQLiteDriver::get_user_privileges(const DriverPtr& driver,
                                                         const UserPtr& user, const std::string&)
{
    if (!driver || !user)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_user_privileges",
                                   !driver ? "driver != NULL" : "user != NULL");
    return nullptr;
}

SQLProtocol::ResultPtr SQLiteDriver::get_privilege_tree(const DriverPtr&) { return nullptr; }

SQLStatementList SQLiteDriver::get_update_user_queries(const UserPtr& user)
{
    if (!user)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_update_user_queries", "user != NULL");
    return {};
}

bool SQLiteDriver::support_limit_query_rows_returned() { return true; }
bool SQLiteDriver::support_reordering_columns() { return false; }
SQLCheckSupport SQLiteDriver::check_support() { return SQL_CHECK_SUPPORT_READ_ONLY; }

// ---- Conditions and row statements ---------------------------------------------

std::string SQLiteDriver::get_condition(const std::shared_ptr<SQLColumn>& col,
                                        const std::string& column, const std::string& op,
                                        const std::optional<std::string>& val)
{
    if (!val) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_condition", "val != NULL");
        return {};
    }
    return SQLiteDialect::filter_condition(col, column, op, val, true);
}

SQLStatementList SQLiteDriver::get_drop_item_query(const ItemPtr& item)
{
    return SQLiteDialect::drop_item_query(item);
}

SQLStatementList SQLiteDriver::get_truncate_item_query(const ItemPtr& item)
{
    return SQLiteDialect::truncate_item_query(item);
}

SQLStatementList SQLiteDriver::get_clone_item_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_clone_item_query", "item != NULL");
    return {};
}

std::string SQLiteDriver::name_for_query(const ItemPtr& item)
{
    return SQLiteDialect::name_for_query(item);
}

std::string SQLiteDriver::edited_name_for_query(const ItemPtr& item)
{
    return SQLiteDialect::edited_name_for_query(item);
}

std::string SQLiteDriver::get_condition_row(const RowPtr& row, const SQLColumnList& primary)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_condition_row", "row != NULL");
        return {};
    }
    return SQLiteDialect::row_condition(row, primary);
}

bool SQLiteDriver::is_hex_value(const RowPtr& row, int32_t index)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::is_hex_value", "row != NULL");
        return false;
    }
    const auto key = static_cast<uint32_t>(index);
    return row->last_raw(key).has_value() && row->last_is_hex(key);
}

std::string SQLiteDriver::value_sql(const RowPtr& row, int32_t index)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::value_sql", "row != NULL");
        return {};
    }
    const auto value = row->last_raw(static_cast<uint32_t>(index));
    if (is_hex_value(row, index))
        return hex_literal(*value);
    return sq(value);
}

std::string SQLiteDriver::hex_literal(const std::string& hex) { return "X'" + hex + "'"; }

const std::string& SQLiteDriver::statement_column_name(const std::shared_ptr<SQLColumn>& column)
{
    return column->org_name;
}

bool SQLiteDriver::is_written(const std::shared_ptr<SQLColumn>& column) { return !column->is_read_only; }

std::string SQLiteDriver::constant_sql(const ItemPtr& item, const std::shared_ptr<SQLColumn>& column,
                                       const std::string& constant)
{
    if (!item || !column) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::constant_sql",
                                   !item ? "item != NULL" : "column != NULL");
        return {};
    }
    if (constant != "DEFAULT")
        return constant;
    const auto driver = item->get_driver();
    if (!driver)
        return "NULL";
    const std::string query = "SELECT dflt_value FROM pragma_table_xinfo (" + sq(item->name) +
                              ") WHERE name = " + sq(statement_column_name(column)) + ";";
    const auto result = execute_query(driver, query);
    if (!result || result->status != SQL_RESULT_STATUS_OK || !result->rows ||
        result->rows->empty() || !result->rows->front())
        return "NULL";
    return result->rows->front()->raw(0).value_or("NULL");
}

std::string SQLiteDriver::get_update_row(const ItemPtr& item, const RowPtr& row,
                                         const SQLColumnList& primary)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_update_row",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    std::vector<std::string> assignments;
    for (const auto& col : row->columns()) {
        if (!col || !row->is_modified_field(key_of(col)))
            continue;
        const auto constant = row->constant(key_of(col));
        assignments.push_back(dq(statement_column_name(col)) + " = " +
                              (constant ? constant_sql(item, col, *constant)
                                        : value_sql(row, col->index)));
    }
    return "UPDATE " + name_for_query(item) + " SET " + Utils::join(assignments, ",") + " WHERE " +
           get_condition_row(row, primary) + ";";
}

std::string SQLiteDriver::get_deletion_row(const ItemPtr& item, const RowPtr& row,
                                           const SQLColumnList& primary)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_deletion_row",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    return "DELETE FROM " + name_for_query(item) + " WHERE " + get_condition_row(row, primary) + ";";
}

SQLStatementList SQLiteDriver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_update_data_query", "item != NULL");
        return {};
    }
    const std::vector<std::string> no_names;
    const auto& names = item->primary ? item->primary->val() : no_names;
    SQLStatementList statements;
    for (const auto& row : rows) {
        if (!row || row->will_insert)
            continue;
        const auto keys = row->primary(names);
        const SQLColumnList& primary = keys ? *keys : SQLColumnList{};
        if (row->will_delete)
            statements.push_back(get_deletion_row(item, row, primary));
        else
            statements.push_back(get_update_row(item, row, primary));
    }
    return statements;
}

std::string SQLiteDriver::get_insert_row(const ItemPtr& item, const RowPtr& row)
{
    if (!item || !row) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_insert_row",
                                   !item ? "item != NULL" : "row != NULL");
        return {};
    }
    std::vector<std::string> columns;
    std::vector<std::string> values;
    for (const auto& col : row->columns()) {
        if (!col || !is_written(col))
            continue;
        if (row->will_insert && !row->is_modified_field(key_of(col)))
            continue;
        const auto constant = row->constant(key_of(col));
        if (constant && *constant == "DEFAULT")
            continue;
        const auto value = row->last_raw(key_of(col));
        std::string literal;
        if (constant) {
            literal = constant_sql(item, col, *constant);
        } else if (is_hex_value(row, col->index)) {
            literal = hex_literal(*value);
        } else if (col->type_string == "number") {
            // A number as typed; any other text is a quoted value, never SQL.
            literal = !value || value->empty() || *value == "NaN" ? "NULL"
                                                                  : SQLiteDialect::number_or_quoted(*value);
        } else {
            literal = sq(value);
        }
        columns.push_back(dq(statement_column_name(col)));
        values.push_back(std::move(literal));
    }
    if (columns.empty())
        return row->will_insert || inserts_defaults_for_copied_row() ? "INSERT INTO " + name_for_query(item) + " DEFAULT VALUES;" : "";
    return "INSERT INTO " + name_for_query(item) + " (" + Utils::join(columns, ",") + ") VALUES (" +
           Utils::join(values, ",") + ");";
}

std::string SQLiteDriver::get_insert_rows(const ItemPtr& item, const SQLRowList& rows)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_insert_rows", "item != NULL");
        return {};
    }
    // The column list comes from the first row that is inserted, so that a
    // row added and removed again cannot shape the statement.
    RowPtr first;
    for (const auto& row : rows) {
        if (row && !row->will_delete) {
            first = row;
            break;
        }
    }
    if (!first)
        return {};
    std::vector<std::string> columns;
    for (const auto& col : first->columns()) {
        if (col && is_written(col))
            columns.push_back(SQLHelper::add_backtick(std::string_view(statement_column_name(col))));
    }
    if (columns.empty())
        return {};

    std::vector<std::string> tuples;
    for (const auto& row : rows) {
        if (!row || row->will_delete)
            continue;
        std::vector<std::string> values;
        for (const auto& col : row->columns()) {
            if (!col || !is_written(col))
                continue;
            const auto value = row->last_raw(key_of(col));
            const auto constant = row->constant(key_of(col));
            if (constant) {
                values.push_back(constant_sql(item, col, *constant));
            } else if (is_hex_value(row, col->index)) {
                values.push_back(hex_literal(*value));
            } else if ((col->type_string.find("time") != std::string::npos ||
                        col->type_string.find("date") != std::string::npos) &&
                       value && SQLiteDialect::time_expression(*value)) {
                // The current time as SQLite computes it; other text is quoted.
                values.push_back(*SQLiteDialect::time_expression(*value));
            } else if (col->type_string == "number") {
                values.push_back(!value || value->empty() ? "NULL"
                                                          : SQLiteDialect::number_or_quoted(*value));
            } else {
                values.push_back(sq(value));
            }
        }
        tuples.push_back("(" + Utils::join(values, ", ") + ")");
    }
    return "INSERT INTO " + name_for_query(item) + " (" + Utils::join(columns, ", ") + ") VALUES \n" +
           Utils::join(tuples, ",\n") + ";";
}

SQLStatementList SQLiteDriver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                                     bool)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_insert_data_query", "item != NULL");
        return {};
    }
    if (rows.empty())
        return {};
    std::string statement;
    if (rows.size() == 1) {
        if (!rows.front() || rows.front()->will_delete)
            return {};
        statement = get_insert_row(item, rows.front());
    } else {
        statement = get_insert_rows(item, rows);
    }
    if (statement.empty())
        return {};
    return {statement};
}

// ---- Structure statements ---------------------------------------------------------

SQLStatementList SQLiteDriver::get_alter_item_query(const ItemPtr& item)
{
    return SQLiteDialect::alter_item_query(item);
}

std::string SQLiteDriver::get_drop_column_query(const ItemPtr& item, const RowPtr& row)
{
    return SQLiteDialect::drop_column_query(item, row);
}

std::string SQLiteDriver::get_insert_column_query(const ItemPtr& item, const RowPtr& row)
{
    return SQLiteDialect::insert_column_query(item, row);
}

std::string SQLiteDriver::get_rename_column_query(const ItemPtr& item, const RowPtr& row)
{
    return SQLiteDialect::rename_column_query(item, row);
}

std::string SQLiteDriver::alter_item_name(const ItemPtr& item)
{
    return SQLiteDialect::alter_item_name(item);
}

std::string SQLiteDriver::alter_item_primary(const ItemPtr& item)
{
    return SQLiteDialect::alter_item_primary(item);
}

SQLStatementList SQLiteDriver::alter_item_update_index(const ItemPtr& item, const RowPtr& row)
{
    return SQLiteDialect::alter_item_update_index(item, row);
}

SQLStatementList SQLiteDriver::alter_item_insert_index(const ItemPtr& item, const RowPtr& row)
{
    return SQLiteDialect::alter_item_insert_index(item, row);
}

std::string SQLiteDriver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    if (!foreign_key)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_insert_foreign_key_query", "foreign_key != NULL");
    return {};
}

std::string SQLiteDriver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    if (!foreign_key)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_delete_foreign_key_query", "foreign_key != NULL");
    return {};
}

SQLStatementList SQLiteDriver::get_update_routine_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_update_routine_query", "item != NULL");
    return {};
}

SQLStatementList SQLiteDriver::get_update_view_query(const ItemPtr& item)
{
    return SQLiteDialect::update_view_query(item);
}

SQLStatementList SQLiteDriver::get_new_materialized_view_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_new_materialized_view_query", "item != NULL");
    return {};
}

SQLStatementList SQLiteDriver::get_new_view_query(const ItemPtr& item)
{
    return SQLiteDialect::new_view_query(item);
}

SQLStatementList SQLiteDriver::get_new_item_query(const ItemPtr& item)
{
    return SQLiteDialect::new_item_query(item);
}

// ---- New items -----------------------------------------------------------------------

SQLProtocol::ItemPtr SQLiteDriver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                                const std::string& name)
{
    return SQLiteDialect::new_item(driver, schema, name, check_support());
}

SQLProtocol::ItemPtr SQLiteDriver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                                const std::string& name)
{
    return SQLiteDialect::new_object(driver, schema, name, SQL_ITEM_TYPE_VIEW);
}

SQLProtocol::ItemPtr SQLiteDriver::get_new_materialized_view(const DriverPtr& driver,
                                                             const std::string&, const std::string&)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::get_new_materialized_view", "driver != NULL");
    return nullptr;
}

SQLProtocol::ItemPtr SQLiteDriver::get_new_function_or_procedure(const DriverPtr& driver,
                                                                 const std::string& schema,
                                                                 const std::string& name)
{
    return SQLiteDialect::new_object(driver, schema, name, SQL_ITEM_TYPE_FUNCTION);
}

// ---- Types and options -----------------------------------------------------------------

std::vector<std::string> SQLiteDriver::data_types() { return SQLiteDialect::data_types(); }

std::string SQLiteDriver::get_type_string(const std::string& type_name)
{
    return SQLiteDialect::type_string(type_name);
}

std::string SQLiteDriver::default_data_type() { return "text"; }
std::vector<SQLOtherOptions> SQLiteDriver::get_other_options() { return {}; }

// ---- Backup and restore ------------------------------------------------------------------

bool SQLiteDriver::can_dump_and_restore() { return false; }
std::string SQLiteDriver::get_base_backup_command() { return {}; }
std::string SQLiteDriver::get_base_restore_command() { return {}; }
std::vector<std::string> SQLiteDriver::dump_command(const Models::BackupParamsModel&) { return {}; }
std::vector<std::string> SQLiteDriver::restore_command(const Models::RestoreParamsModel&) { return {}; }
std::string SQLiteDriver::get_default_backup_options() { return {}; }
std::string SQLiteDriver::get_default_restore_options() { return {}; }
std::vector<std::string> SQLiteDriver::get_backup_options() { return {}; }
std::vector<std::string> SQLiteDriver::get_restore_options() { return {}; }

} // namespace Ostrel::Drivers
