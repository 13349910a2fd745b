#include "drivers/sql_literal_error.hpp"

namespace Ostrel {

GType sql_literal_error_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {SQL_LITERAL_ERROR_NOT_CONNECTED, "SQL_LITERAL_ERROR_NOT_CONNECTED", "not-connected"},
            {SQL_LITERAL_ERROR_INVALID_ENCODING, "SQL_LITERAL_ERROR_INVALID_ENCODING", "invalid-encoding"},
            {SQL_LITERAL_ERROR_MISSING_KEY, "SQL_LITERAL_ERROR_MISSING_KEY", "missing-key"},
            {0, nullptr, nullptr},
        };
        GType type = g_enum_register_static(g_intern_static_string("SQLLiteralError"), values);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

GQuark sql_literal_error_quark()
{
    return g_quark_from_static_string("sql-literal-error-quark");
}

GError* SQLLiteralError::to_gerror() const
{
    return g_error_new_literal(sql_literal_error_quark(), code, message.c_str());
}

} // namespace Ostrel
