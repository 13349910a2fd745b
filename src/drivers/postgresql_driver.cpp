#include "drivers/postgresql_driver.hpp"

#include "drivers/pg_string_escape.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_precondition.hpp"

namespace Ostrel::Drivers {

namespace {

// The escape-string literal, which means the same on every server setting.
std::string escape_string_literal(const std::string& value)
{
    std::string out = "E'";
    out.reserve(value.size() + 4);
    for (char c : value) {
        if (c == '\\' || c == '\'')
            out += c;
        out += c;
    }
    out += '\'';
    return out;
}

} // namespace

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
    return escape_string_literal(*value);
}

std::string PostgreSQLDriver::portable_literal(const std::string& value)
{
    if (value.find('\\') == std::string::npos)
        return SQLHelper::add_single_quote(value);
    return escape_string_literal(value);
}

std::string PostgreSQLDriver::name_for_query(const std::shared_ptr<SQLItem>& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::name_for_query", "item != NULL");
        return {};
    }
    return SQLHelper::add_double_quote(item->schema) + "." + SQLHelper::add_double_quote(item->name);
}

std::string PostgreSQLDriver::edited_name_for_query(const std::shared_ptr<SQLItem>& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::edited_name_for_query", "item != NULL");
        return {};
    }
    return SQLHelper::add_double_quote(item->schema) + "." + SQLHelper::add_double_quote(item->last_name());
}

int32_t PostgreSQLDriver::server_major_version() const
{
    return SQLHelper::get_postgres_version_number(version_);
}

} // namespace Ostrel::Drivers
