#include "drivers/redshift_driver.hpp"

#include "drivers/pg_string_escape.hpp"

namespace Ostrel::Drivers {

RedshiftDriver::~RedshiftDriver()
{
    if (connection_)
        PQfinish(connection_);
}

std::optional<std::string> RedshiftDriver::quote_literal(std::string_view value,
                                                         std::optional<SQLLiteralError>* error)
{
    std::lock_guard lock(connection_lock_);
    auto escaped = escape_string_conn(connection_, value, error);
    if (!escaped)
        return std::nullopt;
    return "'" + *escaped + "'";
}

} // namespace Ostrel::Drivers
