#include "drivers/sql_driver_status.hpp"

namespace Ostrel {

GType sql_driver_status_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {SQL_DRIVER_STATUS_SHUTDOWN, "SQL_DRIVER_STATUS_SHUTDOWN", "shutdown"},
            {SQL_DRIVER_STATUS_ACTIVE, "SQL_DRIVER_STATUS_ACTIVE", "active"},
            {SQL_DRIVER_STATUS_CONNECTING, "SQL_DRIVER_STATUS_CONNECTING", "connecting"},
            {SQL_DRIVER_STATUS_DISCONNECTED, "SQL_DRIVER_STATUS_DISCONNECTED", "disconnected"},
            {0, nullptr, nullptr},
        };
        GType type = g_enum_register_static(g_intern_static_string("SQLDriverStatus"), values);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

} // namespace Ostrel
