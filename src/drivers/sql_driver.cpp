#include "drivers/sql_driver.hpp"

namespace Ostrel {

GType sql_driver_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {SQL_DRIVER_MYSQL, "SQL_DRIVER_MYSQL", "mysql"},
            {SQL_DRIVER_MARIADB, "SQL_DRIVER_MARIADB", "mariadb"},
            {SQL_DRIVER_POSTGRESQL, "SQL_DRIVER_POSTGRESQL", "postgresql"},
            {SQL_DRIVER_GREENPLUM, "SQL_DRIVER_GREENPLUM", "greenplum"},
            {SQL_DRIVER_REDSHIFT, "SQL_DRIVER_REDSHIFT", "redshift"},
            {SQL_DRIVER_COCKROACH, "SQL_DRIVER_COCKROACH", "cockroach"},
            {SQL_DRIVER_SQLITE, "SQL_DRIVER_SQLITE", "sqlite"},
            {SQL_DRIVER_CASSANDRA, "SQL_DRIVER_CASSANDRA", "cassandra"},
            {SQL_DRIVER_MICROSOFT_SQL_SERVER, "SQL_DRIVER_MICROSOFT_SQL_SERVER", "microsoft-sql-server"},
            {SQL_DRIVER_MONGODB, "SQL_DRIVER_MONGODB", "mongodb"},
            {SQL_DRIVER_LIBSQL, "SQL_DRIVER_LIBSQL", "libsql"},
            {SQL_DRIVER_CLOUDFLARED1, "SQL_DRIVER_CLOUDFLARED1", "cloudflared1"},
            {SQL_DRIVER_DUCKDB, "SQL_DRIVER_DUCKDB", "duckdb"},
            {SQL_DRIVER_CLICKHOUSE, "SQL_DRIVER_CLICKHOUSE", "clickhouse"},
            {SQL_DRIVER_REDIS, "SQL_DRIVER_REDIS", "redis"},
            {SQL_DRIVER_ELASTICSEARCH, "SQL_DRIVER_ELASTICSEARCH", "elasticsearch"},
            {SQL_DRIVER_ATHENA, "SQL_DRIVER_ATHENA", "athena"},
            {SQL_DRIVER_INFLUXDB, "SQL_DRIVER_INFLUXDB", "influxdb"},
            {SQL_DRIVER_ORACLE, "SQL_DRIVER_ORACLE", "oracle"},
            {SQL_DRIVER_SNOWFLAKE, "SQL_DRIVER_SNOWFLAKE", "snowflake"},
            {SQL_DRIVER_VERTICA, "SQL_DRIVER_VERTICA", "vertica"},
            {SQL_DRIVER_DYNAMODB, "SQL_DRIVER_DYNAMODB", "dynamodb"},
            {SQL_DRIVER_BIGQUERY, "SQL_DRIVER_BIGQUERY", "bigquery"},
            {0, nullptr, nullptr},
        };
        GType type = g_enum_register_static(g_intern_static_string("SQLDriver"), values);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

} // namespace Ostrel
