#pragma once

#include "drivers/sql_literal_error.hpp"

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::Drivers {

// `value` escaped by libpq for the string-literal rules of the open
// connection `conn` (apostrophes doubled; backslashes too when the server
// does not use standard-conforming strings), without the surrounding
// apostrophes. The caller holds the connection's lock.
//
// Fails with SQL_LITERAL_ERROR_NOT_CONNECTED ("Connection is closed") when
// `conn` is null or not open, and with SQL_LITERAL_ERROR_INVALID_ENCODING and
// libpq's message when libpq refuses the text (an invalid multibyte
// sequence for the connection's encoding).
std::optional<std::string> escape_string_conn(PGconn* conn, std::string_view value,
                                              std::optional<SQLLiteralError>* error);

} // namespace Ostrel::Drivers
