#include "drivers/sql_protocol.hpp"

#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"

#include <utility>

namespace Ostrel {

SQLTransactionResult SQLTransactionResult::success()
{
    return SQLTransactionResult{true, std::string()};
}

SQLTransactionResult SQLTransactionResult::failure(std::string message)
{
    if (message.empty())
        message = "The transaction statement failed without a message from the server.";
    return SQLTransactionResult{false, std::move(message)};
}

SQLTransactionResult SQLTransactionResult::of(const std::shared_ptr<SQLResult>& result)
{
    if (result && result->status == SQL_RESULT_STATUS_OK)
        return success();
    return failure(result ? result->message.value_or("") : std::string());
}

SQLProtocol::~SQLProtocol() = default;

bool SQLProtocol::can_kill_query()
{
    return has_process_list();
}

std::optional<SQLProtocol::ResultList> SQLProtocol::execute_multiple(
    const DriverPtr& driver, const std::vector<std::string>& /*queries*/)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("SQLProtocol::execute_multiple", "driver != nullptr");
    return std::nullopt;
}

std::string SQLProtocol::default_schema()
{
    return std::string();
}

bool SQLProtocol::is_system_schema(const std::string& /*name*/)
{
    return false;
}

std::optional<SQLProtocol::MetaStatementList> SQLProtocol::item_meta_statements(
    const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("SQLProtocol::item_meta_statements", "driver != nullptr");
    else if (!item)
        OSTREL_PRECONDITION_FAILED("SQLProtocol::item_meta_statements", "item != nullptr");
    return std::nullopt;
}

std::string SQLProtocol::item_structure_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("SQLProtocol::item_structure_query", "item != nullptr");
    return std::string();
}

SQLProtocol::ResultPtr SQLProtocol::format_structure(const DriverPtr& driver, const ItemPtr& item,
                                                     const ResultPtr& result)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLProtocol::format_structure", "driver != nullptr");
        return nullptr;
    }
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLProtocol::format_structure", "item != nullptr");
        return nullptr;
    }
    if (!result) {
        OSTREL_PRECONDITION_FAILED("SQLProtocol::format_structure", "result != nullptr");
        return nullptr;
    }
    return result;
}

bool SQLProtocol::is_read_only()
{
    return false;
}

bool SQLProtocol::has_sequences()
{
    return false;
}

bool SQLProtocol::has_user_define()
{
    return false;
}

bool SQLProtocol::has_trigger()
{
    return false;
}

std::string SQLProtocol::table_triggers_query(const ItemPtr& item)
{
    if (!item)
        OSTREL_PRECONDITION_FAILED("SQLProtocol::table_triggers_query", "item != nullptr");
    return std::string();
}

namespace {

// True when both objects of a statement builder are present; warns about the
// first missing one otherwise.
bool item_and_row_present(const char* operation, const SQLProtocol::ItemPtr& item,
                          const SQLProtocol::RowPtr& row)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED(operation, "item != nullptr");
        return false;
    }
    if (!row) {
        OSTREL_PRECONDITION_FAILED(operation, "row != nullptr");
        return false;
    }
    return true;
}

} // namespace

SQLStatementList SQLProtocol::alter_table_insert_trigger_query(const ItemPtr& item,
                                                               const RowPtr& row)
{
    item_and_row_present("SQLProtocol::alter_table_insert_trigger_query", item, row);
    return SQLStatementList();
}

SQLStatementList SQLProtocol::alter_table_update_trigger_query(const ItemPtr& item,
                                                               const RowPtr& row)
{
    item_and_row_present("SQLProtocol::alter_table_update_trigger_query", item, row);
    return SQLStatementList();
}

SQLCheckSupport SQLProtocol::check_support()
{
    return SQL_CHECK_SUPPORT_UNSUPPORTED;
}

std::vector<std::shared_ptr<SQLCheck>> SQLProtocol::table_checks(const DriverPtr& driver,
                                                                 const ItemPtr& item)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("SQLProtocol::table_checks", "driver != nullptr");
    else if (!item)
        OSTREL_PRECONDITION_FAILED("SQLProtocol::table_checks", "item != nullptr");
    return {};
}

std::string SQLProtocol::alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row)
{
    item_and_row_present("SQLProtocol::alter_table_insert_check_query", item, row);
    return std::string();
}

std::string SQLProtocol::alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row)
{
    item_and_row_present("SQLProtocol::alter_table_delete_check_query", item, row);
    return std::string();
}

void SQLProtocol::lock_session() {}

void SQLProtocol::unlock_session() {}

std::optional<std::string> SQLProtocol::get_foreign_key_checks_query(bool /*enabled*/)
{
    return std::nullopt;
}

} // namespace Ostrel
