#include "models/connection_model.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Ostrel::Models {
namespace {

std::shared_ptr<ConnectionModel> connection_of(const char* driver)
{
    auto connection = ConnectionModel::create();
    connection->set_db_driver(std::string(driver));
    return connection;
}

TEST(ConnectionOptions, HostFallsBackToTheLoopbackAddress)
{
    auto connection = connection_of("PostgreSQL");
    EXPECT_EQ(connection->get_db_host_or_default(), "127.0.0.1");
    connection->set_db_host(std::string(""));
    EXPECT_EQ(connection->get_db_host_or_default(), "127.0.0.1");
    connection->set_db_host(std::string("  \t"));
    EXPECT_EQ(connection->get_db_host_or_default(), "127.0.0.1");
    connection->set_db_host(std::string("  db.example.org "));
    EXPECT_EQ(connection->get_db_host_or_default(), "db.example.org");
}

TEST(ConnectionOptions, PortTextsAndDefaults)
{
    struct Case {
        const char* port;
        int32_t expected;
    };
    const Case cases[] = {
        {"", 5432},         {"5433", 5433}, {" 5433", 5433},       {"5433 ", 5432},
        {"0x10", 5432},     {"010", 10},    {"08", 8},          {"99999999999", 5432},
        {"-1", -1},         {"abc", 5432},  {"2147483648", 5432},
    };
    auto connection = connection_of("PostgreSQL");
    for (const Case& c : cases) {
        connection->set_db_port(std::string(c.port));
        EXPECT_EQ(connection->get_db_port_or_default(), c.expected) << '"' << c.port << '"';
    }
    connection->set_db_port(std::nullopt);
    EXPECT_EQ(connection->get_db_port_or_default(), 5432);
    EXPECT_EQ(connection_of("SQLite")->get_db_port_or_default(), 0);

    EXPECT_EQ(ConnectionModel::default_port("MySQL"), 3306);
    EXPECT_EQ(ConnectionModel::default_port("MariaDB"), 3306);
    EXPECT_EQ(ConnectionModel::default_port("Vertica"), 5433);
    EXPECT_EQ(ConnectionModel::default_port("Redshift"), 5439);
    EXPECT_EQ(ConnectionModel::default_port("Cockroach"), 26257);
    EXPECT_EQ(ConnectionModel::default_port("MongoDB"), 27017);
    EXPECT_EQ(ConnectionModel::default_port("Mongo"), 0);
    EXPECT_EQ(ConnectionModel::default_port("MicrosoftSQLServer"), 1433);
    EXPECT_EQ(ConnectionModel::default_port("Redis"), 6379);
    EXPECT_EQ(ConnectionModel::default_port("ElasticSearch"), 9200);
    EXPECT_EQ(ConnectionModel::default_port("Oracle"), 1521);
    EXPECT_EQ(ConnectionModel::default_port("Snowflake"), 443);
    EXPECT_EQ(ConnectionModel::default_port("mysql"), 0);
}

TEST(ConnectionOptions, InfluxEndpoints)
{
    struct Case {
        const char* host;
        const char* port;
        int32_t ssl_mode;
        const char* expected_host;
        int32_t expected_port;
    };
    const Case cases[] = {
        {"", "", 0, "127.0.0.1", 8181},
        {"influx.local", "", 0, "influx.local", 8181},
        {"influx.local", "8086", 0, "influx.local", 8086},
        {"influx.local", "80x", 0, "influx.local", 8181},
        {"influx.local:9999", "8086", 0, "influx.local", 9999},
        {"https://cloud.example.org", "8086", 1, "cloud.example.org", 443},
        {"http://cloud.example.org", "", 0, "cloud.example.org", 80},
        {"http://cloud.example.org:8080/path", "", 0, "cloud.example.org", 8080},
        {"influx.local", "70000", 0, "127.0.0.1", 8181},
    };
    for (const Case& c : cases) {
        auto connection = connection_of("InfluxDB");
        connection->set_db_host(std::string(c.host));
        connection->set_db_port(std::string(c.port));
        connection->set_ssl_mode(c.ssl_mode);
        EXPECT_EQ(connection->get_db_host_or_default(), c.expected_host) << c.host;
        EXPECT_EQ(connection->get_db_port_or_default(), c.expected_port) << c.host;
    }
}

TEST(ConnectionOptions, SqlServerSignIn)
{
    struct Case {
        const char* driver;
        const char* role;
        const char* authenticator;
        MSSQLAuth expected;
    };
    const Case cases[] = {
        {"MicrosoftSQLServer", "Microsoft Entra ID (Device Code)", "", OSTREL_MODELS_MSSQL_AUTH_ENTRA_DEVICE},
        {"MicrosoftSQLServer", "  MICROSOFT_ENTRA_ID_TOKEN_ONLY ", "", OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN},
        {"MicrosoftSQLServer", "microsoft entra id", "", OSTREL_MODELS_MSSQL_AUTH_ENTRA},
        {"MicrosoftSQLServer", "Default", "MICROSOFT_ENTRA_ID", OSTREL_MODELS_MSSQL_AUTH_ENTRA},
        {"MicrosoftSQLServer", "", "MICROSOFT_ENTRA_ID_DEVICE_CODE", OSTREL_MODELS_MSSQL_AUTH_ENTRA_DEVICE},
        {"MicrosoftSQLServer", "", "microsoft_entra_id", OSTREL_MODELS_MSSQL_AUTH_PASSWORD},
        {"MicrosoftSQLServer", "Admin", "MICROSOFT_ENTRA_ID", OSTREL_MODELS_MSSQL_AUTH_PASSWORD},
        {"MicrosoftSQLServer", "WINDOWS Authentication", "", OSTREL_MODELS_MSSQL_AUTH_UNSUPPORTED},
        {"MicrosoftSQLServer", "windows", "", OSTREL_MODELS_MSSQL_AUTH_UNSUPPORTED},
        {"MicrosoftSQLServer", "Default", "", OSTREL_MODELS_MSSQL_AUTH_PASSWORD},
        {"PostgreSQL", "Microsoft Entra ID", "MICROSOFT_ENTRA_ID", OSTREL_MODELS_MSSQL_AUTH_PASSWORD},
    };
    for (const Case& c : cases) {
        auto connection = connection_of(c.driver);
        connection->set_db_user_role(std::string(c.role));
        connection->set_db_authenticator(std::string(c.authenticator));
        EXPECT_EQ(connection->mssql_auth(), c.expected) << c.role << " / " << c.authenticator;
        EXPECT_EQ(connection->uses_mssql_entra(), c.expected > 0) << c.role;
        EXPECT_EQ(connection->is_mssql_interactive(), mssql_auth_is_interactive(c.expected)) << c.role;
    }
    auto absent_role = connection_of("MicrosoftSQLServer");
    absent_role->set_db_user_role(std::nullopt);
    absent_role->set_db_authenticator(std::string("MICROSOFT_ENTRA_ID_TOKEN_ONLY"));
    EXPECT_EQ(absent_role->mssql_auth(), OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN);
}

TEST(ConnectionOptions, SqlServerTenant)
{
    auto connection = connection_of("MicrosoftSQLServer");
    connection->set_db_authenticator(std::string("0000-tenant"));
    EXPECT_EQ(connection->mssql_tenant(), "0000-tenant");
    for (const char* code : ConnectionModel::MSSQL_CORE) {
        connection->set_db_authenticator(std::string(code));
        EXPECT_EQ(connection->mssql_tenant(), "") << code;
    }
    connection->set_db_authenticator(std::nullopt);
    EXPECT_EQ(connection->mssql_tenant(), "");
}

TEST(ConnectionOptions, SqlServerTlsServerName)
{
    struct Case {
        const char* host;
        const char* expected;
    };
    const Case cases[] = {
        {"tcp:Server,1433", "Server"},   {"TCP:Server", "Server"},
        {"Server\\Instance", "Server"},  {"[fe80::1]:1433", "fe80::1"},
        {"[fe80::1", "[fe80::1"},        {"fe80::1", "fe80::1"},
        {"Server:1433", "Server"},       {"Server:abc", "Server:abc"},
        {"Server:", "Server:"},          {"", "127.0.0.1"},
        {"Server:08", "Server"},         {"Server:0x5", "Server:0x5"},
    };
    for (const Case& c : cases) {
        auto connection = connection_of("MicrosoftSQLServer");
        connection->set_db_host(std::string(c.host));
        EXPECT_EQ(connection->mssql_tls_server_name(), c.expected) << c.host;
    }
    auto named = connection_of("MicrosoftSQLServer");
    named->set_db_host(std::string("Server,1433"));
    named->set_server_name_indication(std::string("  sni.example.org "));
    EXPECT_EQ(named->mssql_tls_server_name(), "sni.example.org");
    named->set_server_name_indication(std::string("   "));
    EXPECT_EQ(named->mssql_tls_server_name(), "Server");
}

TEST(ConnectionOptions, OptionTables)
{
    auto postgres = ConnectionModel::get_ssl_modes(SQL_DRIVER_POSTGRESQL);
    EXPECT_EQ(postgres, ConnectionModel::get_ssl_modes(SQL_DRIVER_VERTICA));
    ASSERT_EQ(postgres.size(), 6u);
    EXPECT_EQ(postgres[0], "PREFERRED");
    EXPECT_EQ(postgres[5], "VERIFY-FULL");
    auto mysql = ConnectionModel::get_ssl_modes(SQL_DRIVER_MARIADB);
    ASSERT_EQ(mysql.size(), 5u);
    EXPECT_EQ(mysql[4], "VERIFY-IDENTITY");
    EXPECT_EQ(ConnectionModel::get_ssl_modes(SQL_DRIVER_CASSANDRA).at(4), "SSL VERIFY PEER IDENTITY DNS");
    EXPECT_EQ(ConnectionModel::get_ssl_modes(SQL_DRIVER_CLICKHOUSE).at(2), "USE SSL (SKIP VALIDATE)");
    EXPECT_EQ(ConnectionModel::get_ssl_modes(SQL_DRIVER_REDIS).at(0), "NO TLS");
    EXPECT_EQ(ConnectionModel::get_ssl_modes(SQL_DRIVER_INFLUXDB),
              ConnectionModel::get_ssl_modes(SQL_DRIVER_ELASTICSEARCH));
    EXPECT_EQ(ConnectionModel::get_ssl_modes(SQL_DRIVER_ORACLE),
              (std::map<int, std::string>{{0, "DISABLED"}, {1, "REQUIRED"}}));
    EXPECT_TRUE(ConnectionModel::get_ssl_modes(SQL_DRIVER_SNOWFLAKE).empty());
    EXPECT_TRUE(ConnectionModel::get_ssl_modes(SQL_DRIVER_MICROSOFT_SQL_SERVER).empty());

    EXPECT_EQ(ConnectionModel::get_ssl_negotiation_modes(),
              (std::map<int, std::string>{{0, "POSTGRES"}, {1, "DIRECT"}}));
    EXPECT_EQ(ConnectionModel::get_redis_modes(),
              (std::map<int, std::string>{{0, "Default"}, {1, "Sentinel"}}));
    auto dialects = ConnectionModel::get_mssql_dialects();
    ASSERT_EQ(dialects.size(), 9u);
    EXPECT_EQ(dialects[6], "DBVERSION_74");
    EXPECT_EQ(dialects[8], "DBVERSION_UNKNOWN");
}

TEST(ConnectionOptions, WithoutOptionAndFileName)
{
    using List = ConnectionModel::TextList;
    const List options{"ENABLE_ENCRYPTION", "X", "ENABLE_ENCRYPTION"};
    EXPECT_EQ(ConnectionModel::without_option(options, "ENABLE_ENCRYPTION"), List{"X"});
    EXPECT_EQ(ConnectionModel::without_option(options, "Y"), options);
    EXPECT_EQ(options.size(), 3u);

    auto connection = connection_of("SQLite");
    EXPECT_EQ(connection->get_file_name(), "");
    connection->set_db_path(std::string(""));
    EXPECT_EQ(connection->get_file_name(), "");
    connection->set_db_path(std::string("/data/app.sqlite"));
    EXPECT_EQ(connection->get_file_name(), "app.sqlite");
}

} // namespace
} // namespace Ostrel::Models
