// The catalog statements of the SQLite dialect and the readers of their
// answers.

#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sqlite_dialect.hpp"
#include "utils.hpp"

namespace Ostrel::Drivers::SQLiteDialect {

namespace {

std::string dq(const std::string& value)
{
    return SQLHelper::add_double_quote(std::string_view(value));
}

std::string sq(const std::string& value)
{
    return SQLHelper::add_single_quote(std::string_view(value));
}

} // namespace

const SQLRowList& answer_rows(const std::shared_ptr<SQLResult>& answer)
{
    static const SQLRowList none;
    return answer && answer->status == SQL_RESULT_STATUS_OK && answer->rows ? *answer->rows : none;
}

std::string relations_query()
{
    return "SELECT name, type FROM sqlite_master WHERE type = 'table' OR type = 'view';";
}

SQLItemList relation_items(const std::shared_ptr<SQLResult>& answer, const std::string& schema,
                           const std::shared_ptr<Models::DriverModel>& driver)
{
    SQLItemList items;
    for (const auto& row : answer_rows(answer)) {
        const bool table = Utils::ascii_lower(row->raw(1).value_or("")) == "table";
        items.push_back(SQLItem::create(schema, row->raw(0).value_or(""),
                                        table ? SQL_ITEM_TYPE_TABLE : SQL_ITEM_TYPE_VIEW, false, driver));
    }
    return items;
}

std::string primary_key_query(const std::string& table)
{
    return "SELECT name FROM pragma_table_info(" + table + ") WHERE pk >= 1 ORDER BY pk ASC;";
}

void apply_primary_key(const ItemPtr& item, const std::shared_ptr<SQLResult>& answer)
{
    std::vector<std::string> names;
    for (const auto& row : answer_rows(answer))
        names.push_back(row->raw(0).value_or(""));
    item->primary = SQLPrimary::reloaded(item->primary, std::move(names), "");
}

std::string foreign_key_list_query(const ItemPtr& item)
{
    return "SELECT id AS constraint_name,\"table\" AS parent_name,\"to\" AS parent_column,\"from\" AS "
           "child_column,on_update,on_delete FROM pragma_foreign_key_list(" +
           sq(item->name) + ");";
}

std::string rows_query(const ItemPtr& item, const std::shared_ptr<SQLQueryParam>& param)
{
    std::string query = "SELECT * FROM " + name_for_query(item);
    if (!param->condition.empty())
        query += " WHERE " + param->condition;
    std::vector<std::string> order;
    if (!param->sort_columns.empty()) {
        for (const auto& column : param->sort_columns)
            order.push_back(dq(column));
        query += SQLHelper::get_order_by_clause(order, param->sort_direction);
    } else if (item->primary && !item->primary->val().empty()) {
        for (const auto& column : item->primary->val())
            order.push_back(dq(column));
        query += " ORDER BY " + Utils::join(order, ",");
    }
    if (!param->unlimited)
        query += " LIMIT " + std::to_string(param->limit) + " OFFSET " + std::to_string(param->skip);
    return query + ";";
}

std::string count_query(const ItemPtr& item, const std::string& condition)
{
    std::string query = "SELECT COUNT(*) FROM " + name_for_query(item);
    if (!condition.empty())
        query += " WHERE " + condition;
    return query + ";";
}

std::string table_columns_query(const std::string& table)
{
    return "SELECT name AS column_name, TYPE AS data_type, CASE \"notnull\" WHEN 1 THEN 'NO' ELSE 'YES' END "
           "AS is_nullable, dflt_value as column_default, '' AS foreign_key FROM pragma_table_info (" +
           table + ");";
}

std::string view_columns_query(const std::string& view)
{
    return "SELECT name AS column_name, TYPE AS data_type, CASE \"notnull\" WHEN 1 THEN 'NO' ELSE 'YES' END "
           "AS is_nullable FROM pragma_table_info (" +
           view + ");";
}

std::string index_query(const std::string& table)
{
    return "SELECT il.name AS index_name, CASE il.\"unique\" WHEN 1 THEN 'TRUE' ELSE 'FALSE' END AS "
           "is_unique, ii.name AS 'column_name' FROM sqlite_master AS m, pragma_index_list (m.name) AS "
           "il, pragma_index_info (il.name) AS ii WHERE m.name =" +
           table + ";";
}

std::string create_statement_query(const ItemPtr& item)
{
    return "SELECT sql AS create_statement FROM sqlite_master WHERE type='table' AND name=" + sq(item->name) +
           ";";
}

std::vector<std::shared_ptr<SQLCheck>> checks_from(const std::shared_ptr<SQLResult>& answer)
{
    const auto& rows = answer_rows(answer);
    if (rows.empty())
        return {};
    const auto statement = rows.front()->raw(0);
    if (!statement)
        return {};
    return SQLCheck::parse_create_table(*statement);
}

std::string definition_query(const ItemPtr& item)
{
    return "SELECT sql FROM sqlite_master WHERE name=" + sq(item->name) + ";";
}

SQLStatementList definition_from(const std::shared_ptr<SQLResult>& answer)
{
    const auto& rows = answer_rows(answer);
    if (rows.size() != 1)
        return {};
    return {SQLHelper::semicolon_if_needed(rows.front()->raw(0).value_or(""))};
}

} // namespace Ostrel::Drivers::SQLiteDialect
