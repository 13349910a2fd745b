#include "drivers/sql_helper_comments.hpp"

#include "drivers/clickhouse_driver.hpp"
#include "drivers/cockroach_driver.hpp"
#include "drivers/greenplum_driver.hpp"
#include "drivers/mysql_family_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/redshift_driver.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/vertica_driver.hpp"

namespace Ostrel::SQLHelper {

namespace {

template <class Driver>
bool is(const SQLProtocol& connection)
{
    return dynamic_cast<const Driver*>(&connection) != nullptr;
}

bool is_mysql_family(const SQLProtocol& connection)
{
    return is<Drivers::MySQLFamilyDriver>(connection);
}

// The drivers that write COMMENT ON, other than PostgreSQL itself.
bool is_comment_on_family(const SQLProtocol& connection)
{
    return is<Drivers::GreenplumDriver>(connection) || is<Drivers::CockroachDriver>(connection)
        || is<Drivers::RedshiftDriver>(connection) || is<Drivers::VerticaDriver>(connection);
}

bool is_table_or_view(SQLItemType type)
{
    return type == SQL_ITEM_TYPE_TABLE || type == SQL_ITEM_TYPE_VIEW || type == SQL_ITEM_TYPE_MATERIALIZED_VIEW;
}

} // namespace

bool can_comment_item(const SQLProtocol& connection, SQLItemType type)
{
    if (is_mysql_family(connection))
        return type == SQL_ITEM_TYPE_TABLE;
    if (is<Drivers::PostgreSQLDriver>(connection))
        return is_table_or_view(type) || type == SQL_ITEM_TYPE_SEQUENCE || type == SQL_ITEM_TYPE_USER_DEFINED;
    if (is_comment_on_family(connection) || is<Drivers::ClickhouseDriver>(connection))
        return is_table_or_view(type);
    return false;
}

std::optional<std::string> table_comment_query(SQLProtocol& connection, const std::shared_ptr<SQLItem>& item,
    std::optional<SQLLiteralError>* error)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::table_comment_query", "item != NULL");
        return std::nullopt;
    }
    if (!can_comment_item(connection, item->type))
        return std::nullopt;

    const std::string comment = item->get_edited_comment().value_or("");
    const bool new_view = item->will_insert
        && (item->type == SQL_ITEM_TYPE_VIEW || item->type == SQL_ITEM_TYPE_MATERIALIZED_VIEW);
    const std::string name = new_view ? item->name : item->last_name();

    if (is_mysql_family(connection)) {
        return "ALTER TABLE " + add_backtick(item->schema) + "." + add_backtick(name) + " COMMENT = "
            + add_single_quote_and_escape_slash(comment) + ";";
    }
    if (is<Drivers::ClickhouseDriver>(connection)) {
        return "ALTER TABLE " + add_double_quote(item->schema) + "." + add_double_quote(name)
            + " MODIFY COMMENT " + add_single_quote_and_escape_slash(comment);
    }

    std::string literal;
    if (auto* redshift = dynamic_cast<Drivers::RedshiftDriver*>(&connection)) {
        auto quoted = redshift->quote_literal(comment, error);
        if (!quoted)
            return std::nullopt;
        literal = std::move(*quoted);
    } else if (auto* postgresql = dynamic_cast<Drivers::PostgreSQLDriver*>(&connection)) {
        literal = postgresql->literal(comment);
    } else {
        literal = add_single_quote(comment);
    }
    return "COMMENT ON " + item->type_string() + " " + add_double_quote(item->schema) + "."
        + add_double_quote(name) + " IS " + literal + ";";
}

bool append_comment_query(SQLStatementList& queries, SQLProtocol& connection,
    const std::shared_ptr<SQLItem>& item, std::optional<SQLLiteralError>* error)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::append_comment_query", "item != NULL");
        return true;
    }
    if (!item->is_comment_modified())
        return true;
    std::optional<SQLLiteralError> failure;
    auto query = table_comment_query(connection, item, &failure);
    if (failure) {
        if (error)
            *error = std::move(failure);
        return false;
    }
    if (query)
        queries.push_back(std::move(*query));
    return true;
}

} // namespace Ostrel::SQLHelper
