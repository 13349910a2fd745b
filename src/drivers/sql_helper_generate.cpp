#include "drivers/sql_helper_generate.hpp"

#include "drivers/sql_check.hpp"
#include "drivers/sql_helper_bind.hpp"
#include "drivers/sql_helper_comments.hpp"
#include "drivers/sql_helper_new_tables.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_trigger.hpp"
#include "models/driver_model.hpp"

#include <iterator>

namespace Ostrel::SQLHelper {

namespace {

// Moves every statement of `from` to the end of `to`, in order. The list
// grows geometrically: one generation appends thousands of small lists.
void append_all(SQLStatementList& to, SQLStatementList&& from)
{
    if (to.empty()) {
        to = std::move(from);
        return;
    }
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// A lower bound of the statements to come: grid edits and new rows give one
// statement each on every SQL driver. Reserving it spares the list from
// moving a hundred thousand statements while it grows.
size_t expected_statements(const SQLItemList& items)
{
    size_t count = 0;
    for (const auto& item : items)
        if (item && !item->will_delete)
            count += item->will_update_rows.size() + item->will_insert_rows.size();
    return count;
}

bool is_routine(SQLItemType type)
{
    return type == SQL_ITEM_TYPE_FUNCTION || type == SQL_ITEM_TYPE_PROCEDURE;
}

// The statements of a new item. Views, materialized views and other objects
// yield their creation and comment only; a new table also yields the INSERTs
// of the rows staged on it (so that they are not lost) and joins `new_tables`.
// A routine yields its creation statement and false, so that the caller goes
// on with its other steps; every other kind gives true (done).
bool append_new_item(SQLStatementList& queries, SQLProtocol& connection,
                     const std::shared_ptr<SQLItem>& item, SQLItemList& new_tables,
                     std::optional<SQLLiteralError>& error)
{
    switch (item->type) {
    case SQL_ITEM_TYPE_VIEW:
        append_all(queries, connection.get_new_view_query(item));
        break;
    case SQL_ITEM_TYPE_MATERIALIZED_VIEW:
        append_all(queries, connection.get_new_materialized_view_query(item));
        break;
    case SQL_ITEM_TYPE_FUNCTION:
    case SQL_ITEM_TYPE_PROCEDURE:
        // A routine without any definition has nothing to create.
        if (const auto& creation = item->get_last_creation_statement())
            queries.push_back(*creation);
        return false;
    default:
        append_all(queries, connection.get_new_item_query(item));
        break;
    }
    if (!append_comment_query(queries, connection, item, &error)) {
        if (!error)
            error = SQLLiteralError::not_connected();
        return true;
    }
    if (item->type == SQL_ITEM_TYPE_TABLE) {
        new_tables.push_back(item);
        append_all(queries, new_row_insert_queries(connection, item));
    }
    return true;
}

// Restores the side lists to their lengths before a failed generation.
struct SideLists {
    std::vector<std::string>* row_changes;
    std::vector<int32_t>* single_row_changes;
    size_t row_changes_size = row_changes ? row_changes->size() : 0;
    size_t single_row_changes_size = single_row_changes ? single_row_changes->size() : 0;

    void roll_back() const
    {
        if (row_changes)
            row_changes->resize(row_changes_size);
        if (single_row_changes)
            single_row_changes->resize(single_row_changes_size);
    }
};

std::optional<SQLStatementList> fail(const SideLists& side, std::optional<SQLLiteralError>* out,
                                     SQLLiteralError error)
{
    side.roll_back();
    if (out)
        *out = std::move(error);
    return std::nullopt;
}

} // namespace

std::optional<SQLStatementList> generate_queries_in_order(
    const std::shared_ptr<Models::DriverModel>& driver, const SQLItemList& items,
    std::vector<std::string>* row_changes, std::vector<int32_t>* single_row_changes,
    std::optional<SQLLiteralError>* error)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::generate_queries_in_order", "driver != NULL");
        return std::nullopt;
    }
    if (!driver->connection) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::generate_queries_in_order",
                                   "driver->connection != NULL");
        return std::nullopt;
    }
    SQLProtocol& connection = *driver->connection;
    const bool check_keys = checks_result_key(connection);
    const SideLists side{row_changes, single_row_changes};

    SQLStatementList queries;
    queries.reserve(expected_statements(items));
    SQLItemList new_tables;
    std::optional<SQLLiteralError> failure;

    for (const auto& item : items) {
        if (!item)
            continue;

        if (item->will_delete) {
            append_all(queries, connection.get_drop_item_query(item));
            continue;
        }

        if (item->will_insert) {
            const bool done = append_new_item(queries, connection, item, new_tables, failure);
            if (failure)
                return fail(side, error, std::move(*failure));
            if (done)
                continue;
        }

        if (item->will_truncate)
            append_all(queries, connection.get_truncate_item_query(item));

        if (is_routine(item->type) && item->is_modified())
            append_all(queries, connection.get_update_routine_query(item));

        if (item->type == SQL_ITEM_TYPE_VIEW && item->is_definition_modified())
            append_all(queries, connection.get_update_view_query(item));

        if (item->will_clone && !item->will_clone_with_name.empty())
            append_all(queries, connection.get_clone_item_query(item));

        if (check_keys) {
            for (const auto& row : item->will_update_rows) {
                if (row && !item->has_result_key(row->columns()))
                    return fail(side, error, SQLLiteralError::missing_key());
            }
        }

        // Grid edits and deletes: each statement stands for exactly one row,
        // and the caller learns where every one of them sits.
        for (auto& statement : connection.get_update_data_query(item, item->will_update_rows)) {
            if (single_row_changes)
                single_row_changes->push_back(static_cast<int32_t>(queries.size()));
            if (row_changes && !item->will_insert)
                row_changes->push_back(statement);
            queries.push_back(std::move(statement));
        }

        append_all(queries, new_row_insert_queries(connection, item));
        append_all(queries, connection.get_alter_item_query(item));
        append_all(queries, SQLCheck::alter_queries(driver->connection, item));
        append_all(queries, SQLTrigger::alter_queries(driver->connection, item));

        if (!append_comment_query(queries, connection, item, &failure))
            return fail(side, error, failure.value_or(SQLLiteralError::not_connected()));
    }

    append_new_table_foreign_key_queries(queries, connection, new_tables, items);
    return queries;
}

std::optional<SQLStatementList> generate_queries(const std::shared_ptr<Models::DriverModel>& driver,
                                                 std::vector<std::string>* row_changes,
                                                 std::vector<int32_t>* single_row_changes,
                                                 std::optional<SQLLiteralError>* error)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::generate_queries", "driver != NULL");
        return std::nullopt;
    }
    const SQLItemList items = driver->get_items();

    // The set of created tables lives exactly as long as this generation,
    // whatever its outcome.
    const CreatedTablesScope created_tables(items);
    return generate_queries_in_order(driver, items, row_changes, single_row_changes, error);
}

} // namespace Ostrel::SQLHelper
