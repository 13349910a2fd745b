#include "drivers/sql_trigger.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"

#include <utility>

namespace Ostrel {

std::shared_ptr<SQLTrigger> SQLTrigger::create()
{
    return std::make_shared<SQLTrigger>();
}

std::string SQLTrigger::create_query(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                     const SQLTriggerQuote& quote)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLTrigger::create_query", "row != NULL");
        return {};
    }
    if (!quote) {
        OSTREL_PRECONDITION_FAILED("SQLTrigger::create_query", "quote != NULL");
        return {};
    }
    const auto name = row->last_raw_name("name");
    const auto statement = row->last_raw_name("statement");
    const auto timing = row->last_raw_name("timing");
    const auto event = row->last_raw_name("event");
    if (!name || !statement || !timing || !event) {
        return {};
    }
    return "CREATE TRIGGER " + quote(*name) + " " + *timing + " " + *event + " ON " + table +
           " FOR EACH ROW " + *statement + ";";
}

SQLStatementList SQLTrigger::insert_queries(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                            const SQLTriggerQuote& quote)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLTrigger::insert_queries", "row != NULL");
        return {};
    }
    SQLStatementList statements;
    auto create = create_query(row, table, quote);
    if (!create.empty()) {
        statements.push_back(std::move(create));
    }
    return statements;
}

SQLStatementList SQLTrigger::update_queries(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                            const std::string& drop, const SQLTriggerQuote& quote)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLTrigger::update_queries", "row != NULL");
        return {};
    }
    auto create = create_query(row, table, quote);
    if (!row->raw_name("name") || create.empty()) {
        return {};
    }
    SQLStatementList statements { drop };
    if (!row->will_delete) {
        statements.push_back(std::move(create));
    }
    return statements;
}

SQLStatementList SQLTrigger::alter_queries(const std::shared_ptr<SQLProtocol>& connection,
                                           const std::shared_ptr<SQLItem>& item)
{
    if (!connection) {
        OSTREL_PRECONDITION_FAILED("SQLTrigger::alter_queries", "connection != NULL");
        return {};
    }
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLTrigger::alter_queries", "item != NULL");
        return {};
    }
    SQLStatementList statements;
    if (item->will_delete || !connection->has_trigger()) {
        return statements;
    }
    auto append = [&statements](SQLStatementList more) {
        statements.insert(statements.end(), std::make_move_iterator(more.begin()),
                          std::make_move_iterator(more.end()));
    };
    for (const auto& row : item->will_update_triggers) {
        if (row) {
            append(connection->alter_table_update_trigger_query(item, row));
        }
    }
    for (const auto& row : item->will_insert_triggers) {
        if (row) {
            append(connection->alter_table_insert_trigger_query(item, row));
        }
    }
    return statements;
}

} // namespace Ostrel
