// The PostgreSQL driver's statements: its structure listing, and the
// statements of filters and staged changes through the shared builder.

#include "drivers/postgresql_driver.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"
#include "utils.hpp"

#include <algorithm>

namespace Ostrel::Drivers {

// ---- Structure listing ---------------------------------------------------------

std::string PostgreSQLDriver::item_structure_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::item_structure_query", "item != NULL");
        return {};
    }
    if (item->type == SQL_ITEM_TYPE_TABLE && item->will_insert)
        return {};

    const std::string tail = " FROM information_schema.columns WHERE table_name=" + literal(item->name)
        + "AND table_schema=" + literal(item->schema) + ";";
    switch (item->type) {
    case SQL_ITEM_TYPE_TABLE:
        return "SELECT ordinal_position as \"#\",column_name,udt_name AS data_type,numeric_precision,"
               "datetime_precision,numeric_scale,character_maximum_length AS data_length,is_nullable,"
               "column_default, '' as foreign_key"
            + tail;
    case SQL_ITEM_TYPE_VIEW:
        return "SELECT ordinal_position as \"#\",column_name,udt_name AS data_type" + tail;
    case SQL_ITEM_TYPE_MATERIALIZED_VIEW:
        return "SELECT attname AS column_name,format_type(atttypid,atttypmod)AS data_type FROM pg_attribute "
               "WHERE attrelid="
            + literal(name_for_query(item)) + "::regclass AND NOT attisdropped AND attnum>0 ORDER BY attnum;";
    default:
        return "SELECT ordinal_position as \"#\",column_name,udt_name AS data_type,numeric_precision,"
               "datetime_precision,numeric_scale,character_maximum_length AS data_length,is_nullable,"
               "column_default"
            + tail;
    }
}

SQLProtocol::ResultPtr PostgreSQLDriver::format_structure(const DriverPtr&, const ItemPtr& item,
                                                          const ResultPtr& result)
{
    if (!item || !result) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::format_structure", "item != NULL && result != NULL");
        return result;
    }
    PGCatalog::shape_structure(result, item,
                               {"numeric_precision", "numeric_scale", "datetime_precision", "data_length"});
    const SQLRowList rows = result->rows.value_or(SQLRowList{});

    for (const auto& row : rows) {
        if (!row->column_by_name("foreign_key"))
            continue;
        const std::string column = row->raw_name("column_name").value_or("");
        for (const auto& key : item->foreign_keys) {
            if (!key)
                continue;
            for (const auto& child : key->child_columns) {
                if (SQLHelper::remove_quotes_and_escapes(child) != column)
                    continue;
                std::vector<std::string> parents;
                for (const auto& parent : key->parent_columns)
                    parents.push_back(SQLHelper::remove_quotes_and_escapes(parent));
                row->set_data("foreign_key", SQLHelper::remove_quotes_and_escapes(key->parent_schema) + "."
                                                 + SQLHelper::remove_quotes_and_escapes(key->parent_name)
                                                 + "(" + Utils::join(parents, ",") + ")");
            }
        }
    }
    return result;
}

std::string PostgreSQLDriver::get_type_string(const std::string& type_name)
{
    static const std::vector<std::string> numbers = {"int2", "int4", "int8", "numeric", "float4", "float8"};
    if (std::find(numbers.begin(), numbers.end(), type_name) != numbers.end())
        return "number";
    return type_name;
}

// ---- Statements through the builder ------------------------------------------------

std::vector<std::string> PostgreSQLDriver::get_operators()
{
    return PGStatementBuilder::get_operators();
}

std::string PostgreSQLDriver::get_condition(const std::shared_ptr<SQLColumn>&, const std::string& column,
                                            const std::string& op, const std::optional<std::string>& val)
{
    return sql_.get_condition(column, op, val);
}

std::string PostgreSQLDriver::table_triggers_query(const ItemPtr& item)
{
    return sql_.table_triggers_query(item);
}

SQLStatementList PostgreSQLDriver::alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_insert_trigger_query(item, row);
}

SQLStatementList PostgreSQLDriver::alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_update_trigger_query(item, row);
}

std::string PostgreSQLDriver::alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_insert_check_query(item, row);
}

std::string PostgreSQLDriver::alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_delete_check_query(item, row);
}

SQLStatementList PostgreSQLDriver::get_drop_item_query(const ItemPtr& item)
{
    return sql_.get_drop_item_query(item);
}

SQLStatementList PostgreSQLDriver::get_truncate_item_query(const ItemPtr& item)
{
    return sql_.get_truncate_item_query(item);
}

SQLStatementList PostgreSQLDriver::get_clone_item_query(const ItemPtr& item)
{
    return sql_.get_clone_item_query(item);
}

SQLStatementList PostgreSQLDriver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    return sql_.get_update_data_query(item, rows);
}

SQLStatementList PostgreSQLDriver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                                         bool include_schema)
{
    return sql_.get_insert_data_query(item, rows, include_schema);
}

bool PostgreSQLDriver::supports_row_ident(const std::shared_ptr<SQLItem>& item)
{
    return PGStatementBuilder::supports_row_ident(item);
}

std::shared_ptr<SQLRow> PostgreSQLDriver::row_for_statement(const SQLItemList& items, const std::string& statement,
                                                            std::shared_ptr<SQLItem>* item)
{
    return sql_.row_for_statement(items, statement, item);
}

std::string PostgreSQLDriver::get_update_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys)
{
    return sql_.get_update_row(item, row, keys);
}

std::string PostgreSQLDriver::get_deletion_row(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys)
{
    return sql_.get_deletion_row(item, row, keys);
}

std::string PostgreSQLDriver::get_insert_row(const ItemPtr& item, const RowPtr& row)
{
    return sql_.get_insert_row(item, row);
}

std::string PostgreSQLDriver::get_insert_rows(const ItemPtr& item, const SQLRowList& rows)
{
    return sql_.get_insert_rows(item, rows);
}

std::string PostgreSQLDriver::get_row_condition(const ItemPtr& item, const RowPtr& row, const SQLColumnList& keys)
{
    return sql_.get_row_condition(item, row, keys);
}

std::string PostgreSQLDriver::get_condition_row(const RowPtr& row, const SQLColumnList& keys)
{
    return sql_.get_condition_row(row, keys);
}

SQLStatementList PostgreSQLDriver::get_update_routine_query(const ItemPtr& item)
{
    return sql_.get_update_routine_query(item);
}

SQLStatementList PostgreSQLDriver::get_update_view_query(const ItemPtr& item)
{
    return sql_.get_update_view_query(item);
}

SQLStatementList PostgreSQLDriver::get_new_materialized_view_query(const ItemPtr& item)
{
    return sql_.get_new_materialized_view_query(item);
}

SQLStatementList PostgreSQLDriver::get_new_view_query(const ItemPtr& item)
{
    return sql_.get_new_view_query(item);
}

SQLStatementList PostgreSQLDriver::get_new_item_query(const ItemPtr& item)
{
    return sql_.get_new_item_query(item);
}

SQLProtocol::ItemPtr PostgreSQLDriver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                                    const std::string& name)
{
    return sql_.get_new_item(driver, schema, name, check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED);
}

SQLProtocol::ItemPtr PostgreSQLDriver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                                    const std::string& name)
{
    return sql_.get_new_view(driver, schema, name);
}

SQLProtocol::ItemPtr PostgreSQLDriver::get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                                                 const std::string& name)
{
    return sql_.get_new_materialized_view(driver, schema, name);
}

SQLProtocol::ItemPtr PostgreSQLDriver::get_new_function_or_procedure(const DriverPtr& driver,
                                                                     const std::string& schema,
                                                                     const std::string& name)
{
    return sql_.get_new_function_or_procedure(driver, schema, name);
}

std::vector<std::string> PostgreSQLDriver::data_types()
{
    return PGStatementBuilder::data_types();
}

SQLStatementList PostgreSQLDriver::get_alter_item_query(const ItemPtr& item)
{
    return sql_.get_alter_item_query(*this, item, [this](SQLStatementList& queries, const ItemPtr& changed) {
        append_sequence_alter_queries(queries, changed);
        append_user_type_alter_queries(queries, changed);
    });
}

std::string PostgreSQLDriver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return sql_.get_insert_foreign_key_query(foreign_key);
}

std::string PostgreSQLDriver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return sql_.get_delete_foreign_key_query(foreign_key);
}

std::string PostgreSQLDriver::get_drop_column_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.get_drop_column_query(item, row);
}

std::string PostgreSQLDriver::get_insert_column_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.get_insert_column_query(item, row);
}

std::string PostgreSQLDriver::get_set_column_type_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.get_set_column_type_query(item, row);
}

std::string PostgreSQLDriver::get_set_column_null_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.get_set_column_null_query(item, row);
}

std::string PostgreSQLDriver::alter_column_set_default_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_column_set_default_query(item, row);
}

std::string PostgreSQLDriver::alter_column_set_comment_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_column_set_comment_query(item, row);
}

std::string PostgreSQLDriver::get_rename_column_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.get_rename_column_query(item, row);
}

std::string PostgreSQLDriver::alter_item_primary(const ItemPtr& item)
{
    return sql_.alter_item_primary(item);
}

SQLStatementList PostgreSQLDriver::alter_item_update_index(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_item_update_index(item, row);
}

SQLStatementList PostgreSQLDriver::alter_item_insert_index(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_item_insert_index(item, row);
}

std::string PostgreSQLDriver::alter_item_name(const ItemPtr& item)
{
    return sql_.alter_item_name(item);
}

} // namespace Ostrel::Drivers
