#pragma once

#include <glib-object.h>
#include <glibmm/value.h>

namespace Ostrel {

// The live state of a driver's connection. Drivers themselves only report
// ACTIVE or DISCONNECTED; SHUTDOWN and CONNECTING belong to holders of a
// status such as the driver facade.
enum SQLDriverStatus : int {
    // No usable driver; also what is reported when no driver can be asked.
    SQL_DRIVER_STATUS_SHUTDOWN = 0,
    // The connection is open and answers.
    SQL_DRIVER_STATUS_ACTIVE = 1,
    // A connection attempt is under way.
    SQL_DRIVER_STATUS_CONNECTING = 2,
    // There is no open connection, or it no longer answers.
    SQL_DRIVER_STATUS_DISCONNECTED = 3,
};

// The enumeration type "SQLDriverStatus", registered once on the first call.
GType sql_driver_status_get_type();

} // namespace Ostrel

namespace Glib {

template <>
class Value<Ostrel::SQLDriverStatus> : public Glib::Value_Enum<Ostrel::SQLDriverStatus> {
public:
    static GType value_type() { return Ostrel::sql_driver_status_get_type(); }
};

} // namespace Glib
