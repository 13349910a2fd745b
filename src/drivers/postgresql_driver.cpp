#include "drivers/postgresql_driver.hpp"

#include "drivers/pg_string_escape.hpp"
#include "drivers/sql_helper_quoting.hpp"

namespace Ostrel::Drivers {

PostgreSQLDriver::~PostgreSQLDriver()
{
    if (connection_)
        PQfinish(connection_);
}

std::optional<std::string> PostgreSQLDriver::escape_through_connection(
    std::string_view value, std::optional<SQLLiteralError>* error)
{
    std::unique_lock lock(connection_lock_, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (error)
            *error = SQLLiteralError::not_connected(SQLLiteralError::busy_message);
        return std::nullopt;
    }
    return escape_string_conn(connection_, value, error);
}

std::string PostgreSQLDriver::literal(const std::optional<std::string>& value)
{
    if (!value)
        return "NULL";
    if (value->find('\\') == std::string::npos)
        return SQLHelper::add_single_quote(*value);

    std::optional<SQLLiteralError> error;
    if (auto escaped = escape_through_connection(*value, &error))
        return "'" + *escaped + "'";

    // An escape-string literal means the same on every server setting.
    std::string out = "E'";
    out.reserve(value->size() + 4);
    for (char c : *value) {
        if (c == '\\' || c == '\'')
            out += c;
        out += c;
    }
    out += '\'';
    return out;
}

} // namespace Ostrel::Drivers
