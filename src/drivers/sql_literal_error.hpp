#pragma once

#include <glib-object.h>

#include <string>

namespace Ostrel {

// Why a statement could not be built.
enum SQLLiteralErrorCode : int {
    // The text could not be escaped because the connection is closed (or,
    // for PostgreSQL, busy).
    SQL_LITERAL_ERROR_NOT_CONNECTED = 0,
    // The client library refused to escape the text.
    SQL_LITERAL_ERROR_INVALID_ENCODING = 1,
    // Edited rows cannot be matched to their table rows.
    SQL_LITERAL_ERROR_MISSING_KEY = 2,
};

// The enumeration type "SQLLiteralError", registered once on the first call.
GType sql_literal_error_get_type();
// The error domain "sql-literal-error-quark".
GQuark sql_literal_error_quark();

// A failure of statement building: the only error the commit generation
// passes on. Operations that can fail take an `std::optional<SQLLiteralError>*`
// out-parameter (it may be null when the caller does not want the reason),
// set it on failure and leave it untouched on success.
struct SQLLiteralError {
    SQLLiteralErrorCode code = SQL_LITERAL_ERROR_NOT_CONNECTED;
    // A sentence for the user.
    std::string message;

    static constexpr const char* closed_message = "Connection is closed";
    static constexpr const char* busy_message = "Connection is busy";
    static constexpr const char* missing_key_message =
        "Include the table's primary key in the query to edit these rows.";

    static SQLLiteralError not_connected(std::string message = closed_message)
    {
        return {SQL_LITERAL_ERROR_NOT_CONNECTED, std::move(message)};
    }
    static SQLLiteralError invalid_encoding(std::string message)
    {
        return {SQL_LITERAL_ERROR_INVALID_ENCODING, std::move(message)};
    }
    static SQLLiteralError missing_key() { return {SQL_LITERAL_ERROR_MISSING_KEY, missing_key_message}; }

    // The same failure as a GError of the "sql-literal-error-quark" domain,
    // owned by the caller (g_error_free).
    GError* to_gerror() const;
};

} // namespace Ostrel
