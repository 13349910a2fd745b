#include "drivers/unavailable_driver.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"

#include <utility>

namespace Ostrel::Drivers {

UnavailableDriver::UnavailableDriver(std::string kind) : kind_(std::move(kind)) {}

UnavailableDriver::~UnavailableDriver() = default;

std::string UnavailableDriver::unavailable_message() const
{
    return "The " + kind_ + " driver is not available yet.";
}

void UnavailableDriver::close() {}

void UnavailableDriver::init_connection(const Models::ConnectionParams&) {}

SQLProtocol::ResultPtr UnavailableDriver::error_result(const DriverPtr& driver,
                                                       const std::string& query) const
{
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_ERROR;
    result->query = query;
    result->message = unavailable_message();
    return result;
}

SQLProtocol::ResultPtr UnavailableDriver::get_process_list(const DriverPtr& driver,
                                                           const std::vector<std::string>&)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::get_users(const DriverPtr& driver)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::get_user_detail(const DriverPtr& driver, const UserPtr&)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::get_user_privileges(const DriverPtr& driver,
                                                              const UserPtr&, const std::string&)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::get_privilege_tree(const DriverPtr& driver)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::execute_query(const DriverPtr& driver,
                                                        const std::string& query)
{
    return error_result(driver, query);
}

void UnavailableDriver::execute_query_async(const DriverPtr&, const std::string& query,
                                            const ResultPtr& result)
{
    if (!result)
        return;
    result->status = SQL_RESULT_STATUS_ERROR;
    result->query = query;
    result->message = unavailable_message();
}

SQLProtocol::ItemPtr UnavailableDriver::get_item(const DriverPtr& driver)
{
    if (!driver)
        return nullptr;
    return SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, driver);
}

SQLProtocol::ResultPtr UnavailableDriver::create_database(const DriverPtr& driver, const std::string&)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::drop_database(const DriverPtr& driver, const std::string&)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::fetch_rows(const DriverPtr& driver, const ItemPtr&,
                                                     const ParamPtr&)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::count_rows(const DriverPtr& driver, const ItemPtr&,
                                                     const ParamPtr&)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::fetch_structure(const DriverPtr& driver, const ItemPtr&)
{
    return error_result(driver, "");
}

SQLProtocol::ResultPtr UnavailableDriver::fetch_index(const DriverPtr& driver, const ItemPtr&)
{
    return error_result(driver, "");
}

SQLTransactionResult UnavailableDriver::begin_transaction(const DriverPtr&)
{
    return SQLTransactionResult::failure(unavailable_message());
}

SQLTransactionResult UnavailableDriver::abort_transaction(const DriverPtr&)
{
    return SQLTransactionResult::failure(unavailable_message());
}

SQLTransactionResult UnavailableDriver::commit_transaction(const DriverPtr&)
{
    return SQLTransactionResult::failure(unavailable_message());
}

} // namespace Ostrel::Drivers
