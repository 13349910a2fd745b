#pragma once

#include "drivers/sql_literal_error.hpp"
#include "drivers/sql_protocol.hpp"

#include <libpq-fe.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::Drivers {

// The driver of PostgreSQL servers.
class PostgreSQLDriver : public SQLProtocol {
public:
    PostgreSQLDriver() = default;
    // Closes the connection when one is still open.
    ~PostgreSQLDriver() override;

    // `value` as an SQL literal; never fails. Absent gives NULL. A text
    // without a backslash is quoted with SQLHelper::add_single_quote. A text
    // with a backslash is escaped by libpq for the open connection and put
    // between apostrophes; when that is not possible (the connection is
    // closed, its lock is held by another thread, or libpq refuses the text)
    // it is written as E'…' with every backslash and apostrophe doubled.
    // The connection lock is only tried, never waited for.
    std::string literal(const std::optional<std::string>& value);

protected:
    // `value` escaped through the open connection under a try-lock of
    // connection_lock_; "Connection is busy" when another thread holds it.
    std::optional<std::string> escape_through_connection(std::string_view value,
                                                         std::optional<SQLLiteralError>* error);

    // The open connection; null while not connected. Owned by the driver.
    PGconn* connection_ = nullptr;
    // Held by whoever uses connection_; the same thread may take it again.
    std::recursive_mutex connection_lock_;
};

} // namespace Ostrel::Drivers
