#include "drivers/pg_string_escape.hpp"

#include <vector>

namespace Ostrel::Drivers {

std::optional<std::string> escape_string_conn(PGconn* conn, std::string_view value,
                                              std::optional<SQLLiteralError>* error)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = SQLLiteralError::not_connected();
        return std::nullopt;
    }
    // libpq writes at most two bytes per input byte and a terminating NUL.
    std::vector<char> buffer(value.size() * 2 + 1);
    int failed = 0;
    const size_t length = PQescapeStringConn(conn, buffer.data(), value.data(), value.size(), &failed);
    if (failed) {
        if (error)
            *error = SQLLiteralError::invalid_encoding(PQerrorMessage(conn));
        return std::nullopt;
    }
    return std::string(buffer.data(), length);
}

} // namespace Ostrel::Drivers
