#pragma once

#include "drivers/sql_literal_error.hpp"
#include "drivers/sql_protocol.hpp"

#include <libpq-fe.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::Drivers {

// The driver of Amazon Redshift clusters.
class RedshiftDriver : public SQLProtocol {
public:
    RedshiftDriver() = default;
    // Closes the connection when one is still open.
    ~RedshiftDriver() override;

    // '…' around `value` escaped by libpq for the open connection; waits for
    // the connection lock. Absent on failure, with `error` set:
    // SQL_LITERAL_ERROR_NOT_CONNECTED ("Connection is closed") while
    // disconnected, SQL_LITERAL_ERROR_INVALID_ENCODING with libpq's message
    // when libpq refuses the text.
    std::optional<std::string> quote_literal(std::string_view value,
                                             std::optional<SQLLiteralError>* error);

protected:
    // The open connection; null while not connected. Owned by the driver.
    PGconn* connection_ = nullptr;
    // Held by whoever uses connection_; the same thread may take it again.
    std::recursive_mutex connection_lock_;
};

} // namespace Ostrel::Drivers
