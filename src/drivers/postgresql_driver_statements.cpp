// The PostgreSQL driver's statements: its structure listing, and the
// statements of filters and staged changes through the shared builder.

#include "drivers/postgresql_driver.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"
#include "utils.hpp"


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

    return catalog_.structure_query(
        item,
        "SELECT ordinal_position as \"#\",column_name,udt_name AS data_type,numeric_precision,"
        "datetime_precision,numeric_scale,character_maximum_length AS data_length,is_nullable,"
        "column_default, '' as foreign_key",
        "SELECT ordinal_position as \"#\",column_name,udt_name AS data_type",
        "SELECT ordinal_position as \"#\",column_name,udt_name AS data_type,numeric_precision,"
        "datetime_precision,numeric_scale,character_maximum_length AS data_length,is_nullable,"
        "column_default");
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
    return PGCatalog::is_number_type(type_name) ? "number" : type_name;
}

// ---- Statements through the builder ------------------------------------------------

std::string PostgreSQLDriver::get_condition(const std::shared_ptr<SQLColumn>&, const std::string& column,
                                            const std::string& op, const std::optional<std::string>& val)
{
    return sql_.get_condition(column, op, val);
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

SQLStatementList PostgreSQLDriver::get_alter_item_query(const ItemPtr& item)
{
    return sql_.get_alter_item_query(*this, item, [this](SQLStatementList& queries, const ItemPtr& changed) {
        append_sequence_alter_queries(queries, changed);
        append_user_type_alter_queries(queries, changed);
    });
}

} // namespace Ostrel::Drivers
