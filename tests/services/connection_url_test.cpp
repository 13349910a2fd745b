#include "services/connection_url.hpp"

#include "logger.hpp"
#include "models/setting_model.hpp"
#include "services/password_secret_store.hpp"
#include "services/password_service.hpp"
#include "services/safe_mode_service.hpp"
#include "support/test_env.hpp"

#include <giomm/init.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Ostrel::Models::ConnectionModel;
using namespace Ostrel::Services;
using ConnectionPtr = std::shared_ptr<ConnectionModel>;
using Fields = std::map<std::string, std::string>;

constexpr auto DB_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS;
constexpr auto SSH_USER_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_USER_PASS;
constexpr auto SAFE_MODE_LEVEL = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL;
constexpr auto ADVANCED_SAFE_MODE_LEVEL = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL;

// The properties a URL can carry, as text; an absent text reads as empty
// (a URL cannot tell the two apart).
Fields fields_of(const ConnectionModel& c)
{
    auto t = [](const std::optional<std::string>& v) { return v.value_or(""); };
    return {
        {"name", t(c.get_name())},
        {"color", t(c.get_color())},
        {"tag", t(c.get_tag())},
        {"db-driver", t(c.get_db_driver())},
        {"db-url", t(c.get_db_url())},
        {"db-host", t(c.get_db_host())},
        {"db-port", t(c.get_db_port())},
        {"db-user", t(c.get_db_user())},
        {"db-name", t(c.get_db_name())},
        {"db-path", t(c.get_db_path())},
        {"driver-version", std::to_string(c.get_driver_version())},
        {"use-ssh-tunnel", std::to_string(c.get_use_ssh_tunnel())},
        {"ssh-host", t(c.get_ssh_host())},
        {"ssh-port", t(c.get_ssh_port())},
        {"ssh-user", t(c.get_ssh_user())},
        {"ssl-mode", std::to_string(c.get_ssl_mode())},
        {"ssl-negotiation", std::to_string(c.get_ssl_negotiation())},
        {"db-use-command-line-password", std::to_string(c.get_db_use_command_line_password())},
        {"db-authenticator", t(c.get_db_authenticator())},
        {"db-warehouse", t(c.get_db_warehouse())},
        {"db-user-role", t(c.get_db_user_role())},
        {"show-system-schemas", std::to_string(c.get_show_system_schemas())},
    };
}

// The keyring and saved list in memory, with a record of every write.
class FakeUrlStore : public ConnectionUrlStore {
public:
    std::vector<ConnectionPtr> saved;
    std::map<std::string, std::map<int, std::string>> items; // id → key type → text
    int writes = 0;

    std::vector<ConnectionPtr> saved_connections() override { return saved; }
    void store_secrets(const ConnectionPtr& c, const std::string& db, const std::string& ssh) override
    {
        ++writes;
        items[*c->get_id()][DB_PASS] = db;
        items[*c->get_id()][SSH_USER_PASS] = ssh;
    }
    std::string read_secret(const ConnectionPtr& c, PasswordServiceKeyType key) override
    {
        return items[*c->get_id()][key];
    }
    int load_safe_mode(const ConnectionPtr& c, PasswordServiceKeyType key) override
    {
        auto& slot = items[*c->get_id()];
        return slot.count(key) ? std::stoi(slot[key]) : 0;
    }
    void save_safe_mode(const ConnectionPtr& c, PasswordServiceKeyType key, int value) override
    {
        ++writes;
        items[*c->get_id()][key] = std::to_string(value);
    }

    std::optional<std::string> item(const ConnectionPtr& c, int key)
    {
        auto& slot = items[*c->get_id()];
        return slot.count(key) ? std::optional<std::string>(slot[key]) : std::nullopt;
    }
};

// ---------------------------------------------------------------------------
// Reading

struct ReadCase {
    const char* url;
    Fields expected; // a subset of fields_of()
    std::optional<std::string> db_password = std::nullopt;
    std::optional<std::string> ssh_password = std::nullopt;
    std::optional<int> level = std::nullopt;
    std::optional<int> advanced = std::nullopt;
};

TEST(ConnectionUrlRead, KindsOptionsAndSecrets)
{
    const std::vector<ReadCase> cases = {
        {"mysql://u:p%40ss@h:3307/d?statusColor=ff0000&env=prod&name=Main",
         {{"db-driver", "MySQL"}, {"db-host", "h"}, {"db-port", "3307"}, {"db-user", "u"}, {"db-name", "d"},
          {"color", "rgb(255,0,0)"}, {"tag", "prod"}, {"name", "Main"}},
         "p@ss", ""},
        // No port, two-level path, no name.
        {"mysql://u@h/a/b", {{"db-port", ""}, {"db-name", ""}, {"name", "New Connection"}}, "", ""},
        // Both spellings are PostgreSQL.
        {"postgres://h/d", {{"db-driver", "PostgreSQL"}, {"db-name", "d"}}},
        {"postgresql://h/d", {{"db-driver", "PostgreSQL"}}},
        // Ports are decimal: a leading zero is no octal number.
        {"postgresql://h:010/d", {{"db-port", "10"}}},
        {"MariaDB://h", {{"db-driver", "MariaDB"}}},
        // Keys are lower-cased before they are decoded.
        {"mysql://h?STATUSCOLOR=0f0", {{"color", "rgb(0,255,0)"}}},
        {"mysql://h?%53tatusColor=00ff00", {{"color", ""}}},
        {"mysql://h?color=0000ffffffff", {{"color", "rgb(0,255,255)"}}},
        {"mysql://h?statusColor=00ff00&color=ff0000", {{"color", "rgb(0,255,0)"}}},
        {"mysql://h?statusColor=zzz", {{"color", "rgb(0,0,0)"}}},
        // Environment keys in their order of precedence.
        {"mysql://h?tag=t&env=e", {{"tag", "e"}}},
        {"mysql://h?tag=t&environment=n&enviroment=o", {{"tag", "o"}}},
        {"mysql://h?env=", {{"tag", ""}}},
        // Numbers: leading integer, whole integer, levels.
        {"mysql://h?tLSMode=2x&safeModeLevel=abc&driverVersion=2x", {{"ssl-mode", "2"}, {"driver-version", "0"}},
         std::nullopt, std::nullopt, 0},
        {"mysql://h?safeModeLevel=3&advancedSafeModeLevel=1", {}, std::nullopt, std::nullopt, std::nullopt, 1},
        {"mysql://h?safeModeLevel=2&driverVersion=0x1F", {{"driver-version", "31"}}, std::nullopt, std::nullopt, 2},
        {"mysql://h?tlsmode=99999999999", {{"ssl-mode", "2147483647"}}},
        {"postgresql://h?sslNegotiation=DIRECT", {{"ssl-negotiation", "1"}}},
        {"postgresql://h?sslNegotiation=postgres", {{"ssl-negotiation", "0"}}},
        {"postgresql://h?sslNegotiation=1", {{"ssl-negotiation", "1"}}},
        {"postgresql://h?sslNegotiation=2", {{"ssl-negotiation", "0"}}},
        // A value with a literal "=" must be encoded; the last of two wins.
        {"mysql://h?name=a=b&name=x&name=y%3Dz", {{"name", "y=z"}}},
        // Redis database names and TLS.
        {"redis://h", {{"db-driver", "Redis"}, {"db-name", "db0"}, {"ssl-mode", "0"}}},
        {"redis://h/3", {{"db-name", "db3"}}},
        {"rediss://h:6380/db07", {{"ssl-mode", "1"}, {"db-name", "db7"}, {"db-port", "6380"}}},
        {"rediss://h?tLSMode=0", {{"ssl-mode", "0"}}},
        // Tunnels.
        {"postgresql+ssh://s:sp@j:2222/u:p@db.internal/d",
         {{"use-ssh-tunnel", "1"}, {"ssh-host", "j"}, {"ssh-port", "2222"}, {"ssh-user", "s"},
          {"db-host", "db.internal"}, {"db-port", ""}, {"db-user", "u"}, {"db-name", "d"}},
         "p", "sp"},
        {"postgresql+ssh://s@j/u@db:443/d", {{"db-port", "443"}, {"ssh-port", ""}}, "", ""},
        {"rediss+ssh://s@j/@r:6390/2", {{"ssl-mode", "1"}, {"db-name", "db2"}, {"db-port", "6390"}}},
        // Without a server part nothing is stored, not even the SSH password.
        {"postgresql+ssh://s:sp@j", {{"ssh-host", "j"}, {"db-host", ""}}, std::nullopt, ""},
        // Files.
        {"sqlite://%2Fhome%2Fu%2Fdata.db", {{"db-path", "/home/u/data.db"}, {"db-host", ""}, {"db-port", ""}}},
        {"sqlite:///home/u/data.db", {{"db-path", ""}}},
        {"duckdb://%2Ftmp%2Fx.duckdb", {{"db-driver", "DuckDB"}, {"db-path", "/tmp/x.duckdb"}}},
        // MotherDuck.
        {"duckdb://md%3Asales", {{"db-path", "md:sales"}, {"db-name", "sales"}, {"driver-version", "0"}}},
        {"duckdb://pg.us-east-1-aws.motherduck.com:5432/sales",
         {{"db-path", "md:sales"}, {"db-name", "sales"}, {"driver-version", "1"}, {"db-port", ""}}},
        {"duckdb://PG.eastus-azure.motherduck.com/md%3Ab%3Fx%3D1", {{"db-path", "md:b?x=1"}, {"db-name", "b"}}},
        // InfluxDB endpoints.
        {"influxdb://i", {{"db-host", "http://i:8181"}, {"db-port", ""}}},
        {"influxdb://[::1]:9000?tLSMode=1", {{"db-host", "https://[::1]:9000"}}},
        {"influxdb://%3A%3A1", {{"db-host", "http://[::1]:8181"}}},
        // LibSQL keeps its host as the URL.
        {"libsql://db.example.io", {{"db-driver", "LibSQL"}, {"db-url", "db.example.io"}}},
        // SQL Server sign-ins.
        {"mssql://u:p@h/d?authenticator=MICROSOFT_ENTRA_ID&microsoftEntraIDTenantID=t%201"
         "&microsoftEntraIDApplicationID=a&driverVersion=2",
         {{"db-driver", "MicrosoftSQLServer"}, {"db-user-role", "Microsoft Entra ID"}, {"db-authenticator", "t 1"},
          {"db-warehouse", "a"}, {"db-use-command-line-password", "2"}, {"db-user", ""}, {"driver-version", "6"}},
         "", ""},
        {"sqlserver://u:p@h?authenticator=microsoft%20entra%20id%20(token%20only)&showSystemSchemas=%20TRUE",
         {{"db-user-role", "Microsoft Entra ID (Token Only)"}, {"db-use-command-line-password", "0"},
          {"show-system-schemas", "1"}, {"db-user", ""}},
         ""},
        {"microsoftsqlserver://u:p@h?authenticator=windows",
         {{"db-user-role", ""}, {"db-user", "u"}, {"show-system-schemas", "0"}}, "p"},
        // MongoDB keeps its own URL in the keyring.
        {"mongodb://u:p@h/db?authSource=admin&statusColor=00ff00&name=M",
         {{"db-driver", "MongoDB"}, {"color", "rgb(0,255,0)"}, {"name", "M"}, {"db-user", ""}, {"db-url", ""}},
         "mongodb://u:p@h/db?authSource=admin"},
        {"mongodb://h/db?authSource=admin&tLSMode=1", {{"db-url", "mongodb://h/db?authSource=admin"}},
         "mongodb://h/db?authSource=admin"},
        {"mongodb+srv://u:p@cluster.example.net/db?retryWrites=true&name=S",
         {{"use-ssh-tunnel", "0"}, {"db-host", "cluster.example.net"}, {"name", "S"}},
         "mongodb+srv://u:p@cluster.example.net/db?retryWrites=true"},
        {"mongodb://u:p@h1:27017,h2:27018/db?replicaSet=rs0&env=dev",
         {{"db-host", "h1:27017,h2:27018"}, {"db-port", ""}, {"db-name", "db"}, {"tag", "dev"}, {"db-url", ""}},
         "mongodb://u:p@h1:27017,h2:27018/db?replicaSet=rs0"},
        {"mongodb://h1,h2:1/db", {{"db-host", "h1,h2:1"}, {"db-url", "mongodb://h1,h2:1/db"}}, "mongodb://h1,h2:1/db"},
        {"mongodb+ssh://s@j/u:p@h:27018/db?replicaSet=r&name=X",
         {{"use-ssh-tunnel", "1"}, {"db-port", "27018"}, {"db-user", ""}, {"name", "X"}},
         "mongodb://u:p@h:27018/db?replicaSet=r"},
        // Each component is decoded exactly once; a stray "%" stays.
        {"mysql://us%C3%A9r:%2541%zz@h%2Dx/my%20db+x", {{"db-user", "usér"}, {"db-host", "h-x"}, {"db-name", "my db+x"}},
         "%41%zz"},
        {"mysql://@h", {{"db-user", ""}}, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.url);
        ConnectionUrlReading reading = ConnectionUrl::read(c.url);
        ASSERT_TRUE(reading.connection) << reading.error;
        EXPECT_TRUE(reading.error.empty());
        const Fields got = fields_of(*reading.connection);
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(got.at(key), value) << key;
        if (c.db_password) {
            EXPECT_TRUE(reading.store_secrets);
            EXPECT_EQ(reading.secrets.db_password, *c.db_password);
        }
        if (c.ssh_password) {
            EXPECT_EQ(reading.secrets.ssh_password, *c.ssh_password);
        }
        EXPECT_EQ(reading.secrets.safe_mode_level, c.level);
        EXPECT_EQ(reading.secrets.advanced_safe_mode_level, c.advanced);
    }
}

TEST(ConnectionUrlRead, EveryKindWordNamesItsDriver)
{
    const std::vector<std::pair<const char*, const char*>> words = {
        {"mysql", "MySQL"}, {"mariadb", "MariaDB"}, {"postgresql", "PostgreSQL"}, {"postgres", "PostgreSQL"},
        {"greenplum", "Greenplum"}, {"redshift", "Redshift"}, {"cockroach", "Cockroach"}, {"sqlite", "SQLite"},
        {"cassandra", "Cassandra"}, {"mssql", "MicrosoftSQLServer"}, {"sqlserver", "MicrosoftSQLServer"},
        {"microsoftsqlserver", "MicrosoftSQLServer"}, {"mongodb", "MongoDB"}, {"libsql", "LibSQL"},
        {"cloudflared1", "CloudflareD1"}, {"duckdb", "DuckDB"}, {"clickhouse", "ClickHouse"}, {"redis", "Redis"},
        {"rediss", "Redis"}, {"elasticsearch", "ElasticSearch"}, {"athena", "Athena"}, {"influxdb", "InfluxDB"},
        {"oracle", "Oracle"}, {"snowflake", "Snowflake"}, {"vertica", "Vertica"}, {"dynamodb", "DynamoDB"},
        {"bigquery", "BigQuery"}};
    for (const auto& [word, driver] : words) {
        ConnectionUrlReading reading = ConnectionUrl::read(std::string(word) + "://host");
        ASSERT_TRUE(reading.connection) << word << ": " << reading.error;
        EXPECT_EQ(reading.connection->get_db_driver(), driver) << word;
    }
}

TEST(ConnectionUrlRead, BadUrlsGiveASentenceAndStoreNothing)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", "empty"},
        {"no scheme here", "not a connection URL"},
        {"mysql://h:abc/d", "port"},
        {"mysql://u:Sup3rS3cret#x@h/d", "port"}, // the password is taken for a port
        {"mysql://h:70000/d", "port"},
        {"file:///etc/passwd", "file URL"},
        {"foo://h/d", "unknown kind"},
        {"http://h/d", "unknown kind"},
        {"mysql+foo://h/d", "+ssh"},
        {"postgresql+ssh+x://s@j/u@h/d", "+ssh"},
        {"postgresql+ssh://s:Sup3rS3cret@j//d", "no database server"},
        {"postgresql+ssh://s@j/u:Sup3rS3cret@h:xx/d", "port"},
        {"mongodb://u:Sup3rS3cret@h1:27017,h2:x/db", "port"},
    };
    for (const auto& [url, words] : cases) {
        SCOPED_TRACE(url);
        FakeUrlStore store;
        std::string error;
        EXPECT_EQ(ConnectionUrl::create_connection_from_url(url, store, &error), nullptr);
        EXPECT_NE(error.find(words), std::string::npos) << error;
        EXPECT_EQ(error.back(), '.') << error;
        EXPECT_EQ(error.find("Sup3rS3cret"), std::string::npos) << error;
        EXPECT_EQ(store.writes, 0);
        EXPECT_TRUE(store.items.empty());
    }
}

TEST(ConnectionUrlRead, StoresSecretsAndOnlyTheLevelsGiven)
{
    FakeUrlStore store;
    auto conn = ConnectionUrl::create_connection_from_url(
        "postgresql+ssh://s:ssh%20pw@j/u:db%3Apw@h/d?safeModeLevel=2", store);
    ASSERT_TRUE(conn);
    EXPECT_EQ(store.item(conn, DB_PASS), "db:pw");
    EXPECT_EQ(store.item(conn, SSH_USER_PASS), "ssh pw");
    EXPECT_EQ(store.item(conn, SAFE_MODE_LEVEL), "2");
    EXPECT_EQ(store.item(conn, ADVANCED_SAFE_MODE_LEVEL), std::nullopt);

    // Entra sign-in: the password of the URL is not kept; it clears the item.
    auto entra = ConnectionUrl::create_connection_from_url(
        "mssql://u:p@h?authenticator=MICROSOFT_ENTRA_ID_DEVICE_CODE&safeModeLevel=7&advancedSafeModeLevel=1", store);
    ASSERT_TRUE(entra);
    EXPECT_EQ(store.item(entra, DB_PASS), "");
    EXPECT_EQ(store.item(entra, SAFE_MODE_LEVEL), std::nullopt);
    EXPECT_EQ(store.item(entra, ADVANCED_SAFE_MODE_LEVEL), "1");

    // Each URL makes a new connection with an id of its own.
    auto again = ConnectionUrl::create_connection_from_url("mysql://h", store);
    ASSERT_TRUE(again);
    EXPECT_NE(again->get_id(), conn->get_id());
}

TEST(ConnectionUrlRead, SavedConnectionFormFindsTheSavedObject)
{
    FakeUrlStore store;
    auto first = ConnectionModel::create();
    first->set_id(std::string("Abc-123"));
    auto second = ConnectionModel::create();
    second->set_id(std::string("def-456"));
    store.saved = {first, second};

    EXPECT_EQ(ConnectionUrl::create_connection_from_url("ostrel://connection?id=aBC-123", store), first);
    EXPECT_EQ(ConnectionUrl::create_connection_from_url("Ostrel://x/y?name=z&id=DEF-456", store), second);
    std::string error;
    EXPECT_EQ(ConnectionUrl::create_connection_from_url("ostrel://connection?id=nope", store, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ConnectionUrl::create_connection_from_url("ostrel://connection", store), nullptr);
    EXPECT_EQ(store.writes, 0);
}

// ---------------------------------------------------------------------------
// Writing

ConnectionPtr mysql_main()
{
    auto c = ConnectionModel::create();
    c->set_db_driver(std::string("MySQL"));
    c->set_db_host(std::string("h"));
    c->set_db_port(std::string("3306"));
    c->set_db_user(std::string("u"));
    c->set_db_name(std::string("d"));
    c->set_color(std::string("rgb(255,0,0)"));
    c->set_tag(std::string("prod"));
    c->set_name(std::string("Main"));
    return c;
}

constexpr const char* default_keys =
    "&tLSMode=0&sslNegotiation=0&driverVersion=0&safeModeLevel=0&advancedSafeModeLevel=0";

TEST(ConnectionUrlWrite, DirectConnections)
{
    auto c = mysql_main();
    ConnectionUrlSecrets secrets{"p@ss w", "", std::nullopt, std::nullopt};
    const std::string query = std::string("?statusColor=ff0000&env=prod&name=Main") + default_keys;
    EXPECT_EQ(ConnectionUrl::write(*c, secrets, true, true), "mysql://u:p%40ss%20w@h/d" + query);
    EXPECT_EQ(ConnectionUrl::write(*c, secrets, false, true), "mysql://u@h/d" + query);
    c->set_db_port(std::string("3307"));
    EXPECT_EQ(ConnectionUrl::write(*c, secrets, true, true), "mysql://u:p%40ss%20w@h:3307/d" + query);

    // No user and no password still write "@"; the host defaults.
    auto bare = ConnectionModel::create();
    bare->set_db_driver(std::string("PostgreSQL"));
    bare->set_name(std::string("Größe"));
    bare->set_tag(std::string("Prüf"));
    bare->set_color(std::string("#336699"));
    bare->set_ssl_mode(-1);
    EXPECT_EQ(ConnectionUrl::write(*bare, {}, true, true),
              "postgresql://@127.0.0.1?statusColor=336699&env=Pr%C3%BCf&name=Größe&tLSMode=0&sslNegotiation=0"
              "&driverVersion=0&safeModeLevel=0&advancedSafeModeLevel=0");

    // A password command is written as the password.
    c->set_db_use_command_line_password(Ostrel::PASSWORD_INPUT_TYPE_COMMAND_LINE);
    c->set_db_command_line_password(std::string("pass show db"));
    EXPECT_EQ(ConnectionUrl::write(*c, secrets, true, true).rfind("mysql://u:pass%20show%20db@h:3307/d?", 0), 0u);
}

TEST(ConnectionUrlWrite, TunnelsRedisFilesAndEndpoints)
{
    auto t = ConnectionModel::create();
    t->set_db_driver(std::string("PostgreSQL"));
    t->set_use_ssh_tunnel(1);
    t->set_ssh_user(std::string("s"));
    t->set_ssh_host(std::string("j"));
    t->set_ssh_port(std::string("22"));
    t->set_db_host(std::string("db"));
    t->set_db_user(std::string("u"));
    t->set_db_port(std::string("5433"));
    ConnectionUrlSecrets secrets{"p", "", 2, 1};
    EXPECT_EQ(ConnectionUrl::write(*t, secrets, true, true),
              "postgresql+ssh://s:@j/u:p@db:5433?statusColor=&env=&name=&tLSMode=0&sslNegotiation=0"
              "&driverVersion=0&safeModeLevel=2&advancedSafeModeLevel=1");
    t->set_ssh_port(std::string("2222"));
    EXPECT_EQ(ConnectionUrl::write(*t, {"p", "x/y", {}, {}}, true, false).rfind("postgresql+ssh://s@j:2222/u:p@db", 0),
              0u);

    auto r = ConnectionModel::create();
    r->set_db_driver(std::string("Redis"));
    r->set_ssl_mode(1);
    r->set_db_name(std::string("db3"));
    r->set_db_port(std::string("6380"));
    r->set_db_host(std::string("r"));
    EXPECT_EQ(ConnectionUrl::write(*r, {}, true, true).rfind("rediss://@r:6380/3?", 0), 0u);
    r->set_ssl_mode(0);
    r->set_db_port(std::string("6379"));
    r->set_db_name(std::nullopt);
    EXPECT_EQ(ConnectionUrl::write(*r, {}, true, true).rfind("redis://@r/0?", 0), 0u);

    auto f = ConnectionModel::create();
    f->set_db_driver(std::string("SQLite"));
    f->set_db_path(std::string("/home/u/data.db"));
    f->set_db_port(std::string("99"));
    EXPECT_EQ(ConnectionUrl::write(*f, {}, true, true).rfind("sqlite://@%2Fhome%2Fu%2Fdata.db?", 0), 0u);

    auto i = ConnectionModel::create();
    i->set_db_driver(std::string("InfluxDB"));
    i->set_db_host(std::string("https://influx.example:8181"));
    EXPECT_EQ(ConnectionUrl::write(*i, {}, true, true).rfind("influxdb://@influx.example?", 0), 0u);
    i->set_db_host(std::string("http://influx.example:9000"));
    EXPECT_EQ(ConnectionUrl::write(*i, {}, true, true).rfind("influxdb://@influx.example:9000?", 0), 0u);
}

TEST(ConnectionUrlWrite, SqlServerMongoDbAndMotherDuck)
{
    auto s = ConnectionModel::create();
    s->set_db_driver(std::string("MicrosoftSQLServer"));
    s->set_db_host(std::string("sql"));
    s->set_db_user(std::string("u"));
    s->set_db_user_role(std::string("Microsoft Entra ID (Device Code)"));
    s->set_db_authenticator(std::string("ten ant"));
    s->set_db_warehouse(std::string("app"));
    s->set_driver_version(6);
    EXPECT_EQ(ConnectionUrl::write(*s, {"p", "", {}, {}}, true, true),
              "microsoftsqlserver://@sql?statusColor=&env=&name=&tLSMode=0&sslNegotiation=0&driverVersion=6"
              "&safeModeLevel=0&advancedSafeModeLevel=0&authenticator=MICROSOFT_ENTRA_ID_DEVICE_CODE"
              "&microsoftEntraIDTenantID=ten%20ant&microsoftEntraIDApplicationID=app");

    auto m = ConnectionModel::create();
    m->set_db_driver(std::string("MongoDB"));
    m->set_use_ssh_tunnel(1);
    m->set_ssh_host(std::string("j"));
    m->set_name(std::string("M"));
    EXPECT_EQ(ConnectionUrl::write(*m, {"mongodb://u:p@h/db?authSource=admin", "", {}, {}}, true, true),
              std::string("mongodb://u:p@h/db?authSource=admin&statusColor=&env=&name=M") + default_keys);
    m->set_db_url(std::string("mongodb+srv://c.example.net/db"));
    EXPECT_EQ(ConnectionUrl::write(*m, {"not a url", "", {}, {}}, true, true),
              std::string("mongodb+srv://c.example.net/db?statusColor=&env=&name=M") + default_keys);

    auto d = ConnectionModel::create();
    d->set_db_driver(std::string("DuckDB"));
    d->set_db_path(std::string("md:"));
    d->set_ssh_key_path(std::string("/k"));
    EXPECT_EQ(ConnectionUrl::write(*d, {"", "", 1, 0}, true, true),
              "duckdb://@127.0.0.1/md%3A?statusColor=&env=&name=&tLSMode=0&usePrivateKey=true&safeModeLevel=1"
              "&advancedSafeModeLevel=0&driverVersion=0&lazyload=false");
}

// ---------------------------------------------------------------------------
// Round trips: what is written reads back as the same connection.

std::vector<std::pair<ConnectionPtr, ConnectionUrlSecrets>> round_trip_connections()
{
    std::vector<std::pair<ConnectionPtr, ConnectionUrlSecrets>> all;
    auto add = [&](const std::map<std::string, std::string>& texts, const ConnectionUrlSecrets& secrets,
                   const std::function<void(ConnectionModel&)>& more = {}) {
        auto c = ConnectionModel::create();
        c->set_tag(std::string());
        for (const auto& [key, value] : texts) {
            if (key == "driver") {
                c->set_db_driver(value);
            } else if (key == "host") {
                c->set_db_host(value);
            } else if (key == "port") {
                c->set_db_port(value);
            } else if (key == "user") {
                c->set_db_user(value);
            } else if (key == "db") {
                c->set_db_name(value);
            } else if (key == "path") {
                c->set_db_path(value);
            } else if (key == "name") {
                c->set_name(value);
            } else if (key == "color") {
                c->set_color(value);
            } else if (key == "tag") {
                c->set_tag(value);
            }
        }
        if (more)
            more(*c);
        all.push_back({c, secrets});
    };
    add({{"driver", "MySQL"}, {"host", "db.example.com"}, {"port", "3307"}, {"user", "app user"}, {"db", "shop"},
         {"name", "Shop – prod"}, {"color", "rgb(218,235,194)"}, {"tag", "Production é"}},
        {"p:@/?#%&=+ é%41", "", 2, 1}, [](ConnectionModel& c) { c.set_ssl_mode(3); });
    add({{"driver", "MariaDB"}, {"host", "[::1]"}, {"user", "root"}, {"name", "v6"}}, {"", "", 1, 0});
    add({{"driver", "PostgreSQL"}, {"host", "db.internal"}, {"port", "5433"}, {"user", "u@corp"}, {"db", "my db"},
         {"name", "Tunnel"}, {"color", "rgb(0,83,146)"}},
        {"db pw", "ssh:pw@", 0, 0}, [](ConnectionModel& c) {
            c.set_use_ssh_tunnel(1);
            c.set_ssh_host("bastion.example.com");
            c.set_ssh_port("2222");
            c.set_ssh_user("jump user");
            c.set_ssl_negotiation(1);
            c.set_ssl_mode(2);
        });
    add({{"driver", "Redis"}, {"host", "cache"}, {"port", "6380"}, {"db", "db3"}, {"name", "R"}}, {"r", "", 0, 0},
        [](ConnectionModel& c) { c.set_ssl_mode(1); });
    add({{"driver", "SQLite"}, {"path", "/home/u/data é.db"}, {"name", "File"}}, {"", "", 0, 0});
    add({{"driver", "DuckDB"}, {"path", "/tmp/a b.duckdb"}, {"name", "Duck"}}, {"", "", 0, 0});
    add({{"driver", "DuckDB"}, {"host", "md:sales"}, {"path", "md:sales"}, {"db", "sales"}, {"name", "MD"}},
        {"", "", 1, 1});
    add({{"driver", "MicrosoftSQLServer"}, {"host", "sql.example"}, {"db", "sales"}, {"name", "Entra"}},
        {"", "", 0, 0}, [](ConnectionModel& c) {
            c.set_driver_version(6);
            c.set_db_user_role("Microsoft Entra ID (Device Code)");
            c.set_db_authenticator("tenant&1");
            c.set_db_warehouse("app=2");
            c.set_db_use_command_line_password(Ostrel::PASSWORD_INPUT_TYPE_NO_PASSWORD);
        });
    add({{"driver", "MicrosoftSQLServer"}, {"host", "sql"}, {"port", "1434"}, {"user", "sa"}, {"name", "SA"}},
        {"Pa$$w0rd", "", 0, 0}, [](ConnectionModel& c) { c.set_driver_version(6); });
    add({{"driver", "MongoDB"}, {"host", "h"}, {"db", "db"}, {"name", "Mongo"}},
        {"mongodb://u:p%40x@h/db?authSource=admin&tls=true", "", 0, 0});
    add({{"driver", "InfluxDB"}, {"host", "https://influx.example:9000"}, {"name", "Influx"}}, {"tok", "", 0, 0},
        [](ConnectionModel& c) { c.set_ssl_mode(1); });
    add({{"driver", "ClickHouse"}, {"host", "ch"}, {"port", "8443"}, {"user", "default"}, {"db", "logs"},
         {"name", "CH"}},
        {"c", "", 0, 0});
    add({{"driver", "Cockroach"}, {"host", "crdb"}, {"user", "root"}, {"db", "defaultdb"}, {"name", "C"}},
        {"", "", 0, 0}, [](ConnectionModel& c) { c.set_driver_version(3); });
    return all;
}

// The fields a written URL must give back; the user of an Entra sign-in is
// never written.
void expect_same_connection(const ConnectionModel& original, const ConnectionModel& read_back)
{
    Fields expected = fields_of(original);
    Fields got = fields_of(read_back);
    EXPECT_EQ(got, expected);
}

TEST(ConnectionUrlRoundTrip, WrittenUrlsReadBackEqual)
{
    for (auto& [original, secrets] : round_trip_connections()) {
        SCOPED_TRACE(*original->get_name());
        FakeUrlStore store;
        store.items[*original->get_id()] = {{DB_PASS, secrets.db_password},
                                           {SSH_USER_PASS, secrets.ssh_password},
                                           {SAFE_MODE_LEVEL, std::to_string(*secrets.safe_mode_level)},
                                           {ADVANCED_SAFE_MODE_LEVEL,
                                            std::to_string(*secrets.advanced_safe_mode_level)}};
        const std::string url = ConnectionUrl::export_connection_url(original, true, true, store);
        SCOPED_TRACE(url);
        std::string error;
        auto copy = ConnectionUrl::create_connection_from_url(url, store, &error);
        ASSERT_TRUE(copy) << error;
        EXPECT_NE(copy->get_id(), original->get_id());
        expect_same_connection(*original, *copy);
        EXPECT_EQ(store.item(copy, DB_PASS), secrets.db_password);
        EXPECT_EQ(store.item(copy, SSH_USER_PASS), secrets.ssh_password);
        EXPECT_EQ(store.item(copy, SAFE_MODE_LEVEL), std::to_string(*secrets.safe_mode_level));
        EXPECT_EQ(store.item(copy, ADVANCED_SAFE_MODE_LEVEL), std::to_string(*secrets.advanced_safe_mode_level));
        // Writing the copy gives the same URL again.
        EXPECT_EQ(ConnectionUrl::export_connection_url(copy, true, true, store), url);
    }
}

// ---------------------------------------------------------------------------
// Helpers

TEST(ConnectionUrlHelpers, RedisNamesNumbersAndColours)
{
    const std::vector<std::pair<std::optional<std::string>, std::string>> imports = {
        {std::nullopt, "db0"}, {"", "db0"}, {"  DB3 ", "db3"}, {"5", "db5"}, {"db07", "db7"},
        {"db08", "db08"}, {"db0x1F", "db31"}, {"db-1", "db-1"}, {"cache", "cache"}, {"db", "db0"}};
    for (const auto& [in, out] : imports)
        EXPECT_EQ(ConnectionUrl::normalize_redis_db_name_for_import(in), out) << in.value_or("<unset>");
    EXPECT_EQ(ConnectionUrl::normalize_redis_db_name_for_export(std::string("db5")), "5");
    EXPECT_EQ(ConnectionUrl::normalize_redis_db_name_for_export(std::nullopt), "0");
    EXPECT_EQ(ConnectionUrl::normalize_redis_db_name_for_export(std::string("cache")), "cache");

    EXPECT_EQ(ConnectionUrl::leading_int(" -12abc"), -12);
    EXPECT_EQ(ConnectionUrl::leading_int("08"), 0);
    EXPECT_EQ(ConnectionUrl::leading_int("-99999999999"), 2147483647);
    EXPECT_EQ(ConnectionUrl::whole_int("010"), 8);
    EXPECT_EQ(ConnectionUrl::whole_int("1 "), std::nullopt);
    EXPECT_EQ(ConnectionUrl::whole_int("2147483648"), std::nullopt);

    EXPECT_EQ(ConnectionUrl::color_from_hex("ff0010"), "rgb(255,0,16)");
    EXPECT_EQ(ConnectionUrl::color_from_hex("f08"), "rgb(255,0,136)");
    EXPECT_EQ(ConnectionUrl::color_from_hex("800800800"), "rgb(127,127,127)");
    EXPECT_EQ(ConnectionUrl::color_from_hex("ff00"), "rgb(0,0,0)");
    EXPECT_EQ(ConnectionUrl::color_to_hex("rgb(255,0,16)"), "ff0010");
    EXPECT_EQ(ConnectionUrl::color_to_hex("rgb(1,2)"), "010200");
    EXPECT_EQ(ConnectionUrl::color_to_hex("#FF0010"), "ff0010");
    EXPECT_EQ(ConnectionUrl::color_to_hex("transparent"), "");
    EXPECT_EQ(ConnectionUrl::percent_encode("a b/é~", true), "a%20b%2Fé~");
    EXPECT_EQ(ConnectionUrl::percent_encode("é", false), "%C3%A9");
    EXPECT_EQ(ConnectionUrl::percent_decode("%41%4%zz+%"), "A%4%zz+%");
}

// ---------------------------------------------------------------------------
// Passwords never reach the debug log.

TEST(ConnectionUrlLog, PasswordsNeverReachTheDebugLog)
{
    const bool was = Ostrel::enable_debug_log;
    Ostrel::enable_debug_log = true;
    testing::internal::CaptureStdout();
    FakeUrlStore store;
    for (const char* url : {"mysql://u:Sup3rS3cret@h/d", "postgresql+ssh://s:Sup3rS3cret@j/u:Sup3rS3cret@h/d",
                            "mysql://u:Sup3rS3cret#@h/d", "nope://u:Sup3rS3cret@h", "mysql+x://u:Sup3rS3cret@h",
                            "mongodb://u:Sup3rS3cret@h/db?x=1", "postgresql+ssh://s:Sup3rS3cret@j/u@h:zz/d"}) {
        if (auto conn = ConnectionUrl::create_connection_from_url(url, store))
            ConnectionUrl::export_connection_url(conn, true, true, store);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    Ostrel::enable_debug_log = was;
    EXPECT_EQ(log.find("Sup3rS3cret"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------
// The real keyring.

class ConnectionUrlKeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gio::init();
        passwords = std::make_shared<PasswordService>();
        ConnectionModel::set_secret_store(std::make_shared<PasswordSecretStore>(passwords));
        safe_mode = SafeModeService::create(std::make_shared<KeyringSafeModeSecrets>(passwords),
                                            Ostrel::Models::SettingModel::create());
        store = std::make_unique<KeyringConnectionUrlStore>(nullptr, passwords, safe_mode);
    }
    void TearDown() override
    {
        for (const std::string& id : ids) {
            auto loop = Glib::MainLoop::create();
            passwords->clear_password_async(id, [&](const Glib::RefPtr<Gio::AsyncResult>& r) {
                try {
                    passwords->clear_password_finish(r);
                } catch (const Glib::Error&) {
                }
                loop->quit();
            });
            loop->run();
        }
        ConnectionModel::set_secret_store(nullptr);
    }

    std::string secret(const ConnectionPtr& c, PasswordServiceKeyType key)
    {
        PasswordLookup lookup = passwords->find_password_sync(*c->get_id(), key);
        EXPECT_NE(lookup.status, PasswordLookup::FAILED) << lookup.error;
        return lookup.text;
    }

    std::shared_ptr<PasswordService> passwords;
    std::shared_ptr<SafeModeService> safe_mode;
    std::unique_ptr<KeyringConnectionUrlStore> store;
    std::vector<std::string> ids;
};

TEST_F(ConnectionUrlKeyringTest, ExportThenImportKeepsSecretsAndLevels)
{
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    const bool was = Ostrel::enable_debug_log;
    Ostrel::enable_debug_log = true;
    testing::internal::CaptureStdout();
    std::vector<std::string> secrets_seen;

    for (auto& [original, secrets] : round_trip_connections()) {
        SCOPED_TRACE(*original->get_name());
        ids.push_back(*original->get_id());
        original->update_secret(secrets.db_password, secrets.ssh_password, "");
        store->save_safe_mode(original, SAFE_MODE_LEVEL, *secrets.safe_mode_level);
        store->save_safe_mode(original, ADVANCED_SAFE_MODE_LEVEL, *secrets.advanced_safe_mode_level);

        const std::string url = ConnectionUrl::export_connection_url(original, true, true, *store);
        std::string error;
        auto copy = ConnectionUrl::create_connection_from_url(url, *store, &error);
        ASSERT_TRUE(copy) << error;
        ids.push_back(*copy->get_id());
        expect_same_connection(*original, *copy);
        EXPECT_EQ(secret(copy, DB_PASS), secrets.db_password);
        EXPECT_EQ(secret(copy, SSH_USER_PASS), secrets.ssh_password);
        EXPECT_EQ(safe_mode->load_safe_mode(copy, SAFE_MODE_LEVEL), *secrets.safe_mode_level);
        EXPECT_EQ(safe_mode->load_safe_mode(copy, ADVANCED_SAFE_MODE_LEVEL), *secrets.advanced_safe_mode_level);
        for (const std::string& s : {secrets.db_password, secrets.ssh_password}) {
            if (s.size() > 3)
                secrets_seen.push_back(s);
        }
    }

    // A rejected URL stores nothing.
    std::string error;
    EXPECT_EQ(ConnectionUrl::create_connection_from_url("postgresql+ssh://s:Sup3rS3cret@j//d", *store, &error),
              nullptr);
    EXPECT_FALSE(error.empty());

    const std::string log = testing::internal::GetCapturedStdout();
    Ostrel::enable_debug_log = was;
    for (const std::string& s : secrets_seen)
        EXPECT_EQ(log.find(s), std::string::npos) << s << "\n" << log;
}

} // namespace
