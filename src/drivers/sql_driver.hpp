#pragma once

#include <glib-object.h>
#include <glibmm/value.h>

namespace Ostrel {

// The kind of database a connection talks to. The numbers are stored and
// compared elsewhere (saved state, driver tables): never renumber.
enum SQLDriver : int {
    SQL_DRIVER_MYSQL = 0,
    SQL_DRIVER_MARIADB = 1,
    SQL_DRIVER_POSTGRESQL = 2,
    SQL_DRIVER_GREENPLUM = 3,
    SQL_DRIVER_REDSHIFT = 4,
    SQL_DRIVER_COCKROACH = 5,
    SQL_DRIVER_SQLITE = 6,
    SQL_DRIVER_CASSANDRA = 7,
    SQL_DRIVER_MICROSOFT_SQL_SERVER = 8,
    SQL_DRIVER_MONGODB = 9,
    SQL_DRIVER_LIBSQL = 10,
    SQL_DRIVER_CLOUDFLARED1 = 11,
    SQL_DRIVER_DUCKDB = 12,
    SQL_DRIVER_CLICKHOUSE = 13,
    SQL_DRIVER_REDIS = 14,
    SQL_DRIVER_ELASTICSEARCH = 15,
    SQL_DRIVER_ATHENA = 16,
    SQL_DRIVER_INFLUXDB = 17,
    SQL_DRIVER_ORACLE = 18,
    SQL_DRIVER_SNOWFLAKE = 19,
    SQL_DRIVER_VERTICA = 20,
    SQL_DRIVER_DYNAMODB = 21,
    SQL_DRIVER_BIGQUERY = 22,
};

// The enumeration type "SQLDriver" (value names as above, nicks such as
// "microsoft-sql-server"), registered once on the first call from any thread.
GType sql_driver_get_type();

} // namespace Ostrel

namespace Glib {

// Lets SQLDriver travel in Glib::Property values and GValue signal arguments.
template <>
class Value<Ostrel::SQLDriver> : public Glib::Value_Enum<Ostrel::SQLDriver> {
public:
    static GType value_type() { return Ostrel::sql_driver_get_type(); }
};

} // namespace Glib
