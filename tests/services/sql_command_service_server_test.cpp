#include "tool_run_fixture.hpp"

#include "../drivers/mysql_test_driver.hpp"
#include "../drivers/postgresql_test_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/sql_database.hpp"
#include "models/backup_params_model.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/restore_params_model.hpp"
#include "services/password_service.hpp"
#include "services/sql_command_service.hpp"
#include "services/ssh_service.hpp"

#include <libpq-fe.h>
#include <mysql.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostrel::Test {
namespace {

using Services::SQLCommandService;

std::vector<std::string> split_args(const std::string& text)
{
    return Models::split_extra_arguments(text).value_or(std::vector<std::string>{});
}

// The PostgreSQL driver's own tool commands, noting where each one
// connects.
class PgToolDriver : public PostgreSQLTestDriver {
public:
    // "host:port" of every command built.
    std::vector<std::string> targets;
    std::vector<std::string> dump_command(const Models::BackupParamsModel& p) override
    {
        targets.push_back(p.host + ":" + p.port);
        return PostgreSQLTestDriver::dump_command(p);
    }
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& p) override
    {
        targets.push_back(p.host + ":" + p.port);
        return PostgreSQLTestDriver::restore_command(p);
    }
};

// The MySQL driver's tool commands in argument-vector form: the dump
// writes its file itself and the restore reads it with "source"; a gzip
// file goes through the tools' standard output and input instead.
class MyToolDriver : public MySQLFamilyTestDriver<Drivers::MySQLDriver> {
public:
    std::string ca;
    std::vector<std::string> targets;
    std::string get_base_backup_command() override { return "mysqldump"; }
    std::string get_base_restore_command() override { return "mysql"; }
    std::vector<std::string> connection(const std::string& tool, const std::string& host,
                                        const std::string& port, const std::string& user) const
    {
        return {tool, "-h", host, "-P", port, "-u", user, "--ssl-ca=" + ca, "--ssl-verify-server-cert"};
    }
    std::vector<std::string> dump_command(const Models::BackupParamsModel& p) override
    {
        targets.push_back(p.host + ":" + p.port);
        auto argv = connection("mariadb-dump", p.host, p.port, *p.conn_model->get_db_user());
        for (auto& arg : split_args(p.extra_args))
            argv.push_back(arg);
        if (!p.gzip)
            argv.push_back("--result-file=" + p.outfile_path);
        argv.push_back(p.database->name);
        return argv;
    }
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& p) override
    {
        targets.push_back(p.host + ":" + p.port);
        auto argv = connection("mariadb", p.host, p.port, *p.conn_model->get_db_user());
        argv.push_back(p.database->name);
        if (!p.gzip)
            argv.push_back("--execute=source " + p.infile_path);
        return argv;
    }
};

class DumpRestoreServer : public ToolRunHome {
protected:
    // Sends `conn` through the test sshd with key login; the database host
    // and port stay as the SSH server sees them.
    void use_tunnel(const std::shared_ptr<Models::ConnectionModel>& conn)
    {
        OSTREL_REQUIRE_ENV(ssh_host, "OSTREL_TEST_SSH_HOST");
        OSTREL_REQUIRE_ENV(ssh_port, "OSTREL_TEST_SSH_PORT");
        OSTREL_REQUIRE_ENV(ssh_user, "OSTREL_TEST_SSH_USER");
        OSTREL_REQUIRE_ENV(key, "OSTREL_TEST_SSH_KEY");
        OSTREL_REQUIRE_ENV(known_hosts, "OSTREL_TEST_SSH_KNOWN_HOSTS");
        conn->set_use_ssh_tunnel(1);
        conn->set_ssh_host(ssh_host);
        conn->set_ssh_port(ssh_port);
        conn->set_ssh_user(ssh_user);
        conn->set_ssh_key_path(key);
        put(home + "/ssh/known_hosts", read_file(known_hosts));
        put(home + "/ssh/config", "");
        tunnelled = true;
    }

    // Every tunnel made by the services of this test, unattended and with
    // the test's own known hosts.
    std::shared_ptr<Services::SSHService> make_tunnel()
    {
        auto tunnel = Services::SSHService::create();
        tunnel->is_unattended = true;
        tunnel->known_hosts_file = home + "/ssh/known_hosts";
        tunnel->global_known_hosts_file = home + "/ssh/no_global_known_hosts";
        tunnel->config_file = home + "/ssh/config";
        tunnels.push_back(tunnel);
        return tunnel;
    }

    // True once every tunnel made so far has stopped forwarding.
    bool tunnels_closed()
    {
        return wait_until([&] {
            for (const auto& tunnel : tunnels)
                if (tunnel->get_is_alive() || tunnel->get_local_listenport() != 0)
                    return false;
            return true;
        });
    }

    bool tunnelled = false;
    // A dump restored into a fresh database, directly or through a tunnel.
    void pg_round_trip(bool ssh);
    void mariadb_round_trip(bool ssh);
    // Each tool was given the tunnel's local port or the server's own.
    void expect_targets(const std::vector<std::string>& targets, const std::string& host,
                        const std::string& port)
    {
        ASSERT_FALSE(targets.empty());
        for (const auto& target : targets) {
            if (tunnelled) {
                EXPECT_EQ(target.rfind("127.0.0.1:", 0), 0u) << target;
                EXPECT_NE(target, "127.0.0.1:" + port) << "the tool went around the tunnel";
            } else {
                EXPECT_EQ(target, host + ":" + port);
            }
        }
        if (tunnelled) {
            EXPECT_EQ(tunnels.size(), targets.size()) << "one fresh tunnel per run";
            EXPECT_TRUE(tunnels_closed());
        }
    }
    std::vector<std::shared_ptr<Services::SSHService>> tunnels;

    // Every runner opens its tunnels through make_tunnel().
    void prepare(SQLCommandService& service) override
    {
        service.tunnel_factory = [this] { return make_tunnel(); };
    }
};

std::string pg_rows(const std::string& conninfo, const std::string& sql)
{
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::string text;
    if (PQstatus(conn) != CONNECTION_OK) {
        ADD_FAILURE() << PQerrorMessage(conn);
        PQfinish(conn);
        return text;
    }
    PGresult* res = PQexec(conn, sql.c_str());
    if (PQresultStatus(res) != PGRES_TUPLES_OK && PQresultStatus(res) != PGRES_COMMAND_OK)
        ADD_FAILURE() << sql << ": " << PQresultErrorMessage(res);
    for (int r = 0; r < PQntuples(res); ++r) {
        for (int c = 0; c < PQnfields(res); ++c)
            text += (PQgetisnull(res, r, c) ? std::string("<null>") : std::string(PQgetvalue(res, r, c))) + "|";
        text += "\n";
    }
    PQclear(res);
    PQfinish(conn);
    return text;
}

void DumpRestoreServer::pg_round_trip(bool ssh)
{
    OSTREL_REQUIRE_ENV(admin, "OSTREL_TEST_PG");
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_PG_PORT");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_PG_SSL_CA");
    const std::string role = unique_name("dumper");
    const std::string source = unique_name("dump_src");
    const std::string target = unique_name("dump_dst");
    // A password that a naive password file or command line would break.
    const std::string password = "p:w\\ 'x\" #1";
    std::string escaped;
    for (char c : password)
        escaped += c == '\'' ? std::string("''") : std::string(1, c);
    pg_rows(admin, "CREATE ROLE " + role + " LOGIN PASSWORD '" + escaped + "'");
    pg_rows(admin, "CREATE DATABASE " + source + " OWNER " + role);
    pg_rows(admin, "CREATE DATABASE " + target + " OWNER " + role);
    auto in = [&](const std::string& db) {
        std::string info = admin;
        const auto at = info.find("dbname=");
        return info.substr(0, at) + "dbname=" + db + info.substr(info.find(' ', at) == std::string::npos ? info.size() : info.find(' ', at));
    };
    pg_rows(in(source), "SET ROLE " + role + "; CREATE TABLE t (id int PRIMARY KEY, name text, note text);"
                        "INSERT INTO t VALUES (1, 'ä ß 😀', NULL), (2, 'it''s; DROP', 'x'), (3, '', E'line\\nbreak')");

    auto conn = Models::ConnectionModel::create();
    conn->set_id(unique_name("pgconn"));
    conn->set_db_driver("PostgreSQL");
    conn->set_db_host(host);
    conn->set_db_port(port);
    conn->set_db_user(role);
    // Verified TLS: the tools take the mode and the certificate from the URI.
    conn->set_ssl_mode(5);
    conn->set_ssl_key_path_3(ca);
    store_password(*conn->get_id(), password);
    if (ssh)
        use_tunnel(conn);
    auto driver = std::make_shared<PgToolDriver>();
    auto facade = Models::DriverModel::create(conn);
    facade->connection = driver;
    const auto folders_before = private_folders();

    const std::string dump_file = home + "/dump file.custom";
    auto dumped = run([&](SQLCommandService& service, auto done) {
        service.dump_database(facade, SQLDatabase::create(source), dump_file, "-Fc", "15", false, done);
    });
    EXPECT_EQ(dumped.completions, std::vector<int>{0}) << dumped.output;
    EXPECT_NE(dumped.output.find("pg_dump: "), std::string::npos) << "the verbose flag was added";
    EXPECT_EQ(dumped.output.find(password), std::string::npos);
    ASSERT_TRUE(g_file_test(dump_file.c_str(), G_FILE_TEST_IS_REGULAR));

    auto restored = run([&](SQLCommandService& service, auto done) {
        service.restore_database(facade, SQLDatabase::create(target), dump_file, "--no-owner", "15", done);
    });
    EXPECT_EQ(restored.completions, std::vector<int>{0}) << restored.output;
    EXPECT_NE(restored.output.find("pg_restore: "), std::string::npos);

    const std::string query = "SELECT id, name, note FROM t ORDER BY id";
    const std::string expected = pg_rows(in(source), query);
    EXPECT_NE(expected, "");
    EXPECT_EQ(pg_rows(in(target), query), expected);
    EXPECT_EQ(private_folders(), folders_before);
    expect_targets(driver->targets, host, port);

    // A wrong password fails with the tool's status and still cleans up.
    store_password(*conn->get_id(), "wrong");
    auto refused = run([&](SQLCommandService& service, auto done) {
        service.dump_database(facade, SQLDatabase::create(source), home + "/no.custom", "-Fc", "15", false, done);
    });
    EXPECT_EQ(refused.completions.size(), 1u);
    EXPECT_GT(refused.completions.at(0), 0) << refused.output;
    EXPECT_EQ(private_folders(), folders_before);

    EXPECT_TRUE(tunnels_closed());

    pg_rows(admin, "DROP DATABASE " + source);
    pg_rows(admin, "DROP DATABASE " + target);
    pg_rows(admin, "DROP ROLE " + role);
}

TEST_F(DumpRestoreServer, PostgreSQLDumpRestoredIntoAFreshDatabaseMatchesTheSource)
{
    pg_round_trip(false);
}

TEST_F(DumpRestoreServer, PostgreSQLDumpAndRestoreThroughAnSSHTunnel)
{
    pg_round_trip(true);
}

using MyConn = std::unique_ptr<MYSQL, decltype(&mysql_close)>;

// The test MariaDB server as its administrator, to set up and read back.
struct MariaAdmin {
    MyConn conn{mysql_init(nullptr), &mysql_close};

    bool open(const std::string& host, const std::string& port, const std::string& user,
              const std::string& password, const std::string& ca)
    {
        mysql_options(conn.get(), MYSQL_OPT_SSL_CA, ca.c_str());
        mysql_options(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const bool open = mysql_real_connect(conn.get(), host.c_str(), user.c_str(), password.c_str(), nullptr,
                                             static_cast<unsigned>(std::stoul(port)), nullptr, 0);
        if (!open)
            ADD_FAILURE() << mysql_error(conn.get());
        return open;
    }
    void exec(const std::string& sql)
    {
        EXPECT_EQ(mysql_query(conn.get(), sql.c_str()), 0) << sql << ": " << mysql_error(conn.get());
    }
    std::string rows(const std::string& sql)
    {
        std::string text;
        if (mysql_query(conn.get(), sql.c_str()) != 0) {
            ADD_FAILURE() << mysql_error(conn.get());
            return text;
        }
        MYSQL_RES* res = mysql_store_result(conn.get());
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            for (unsigned c = 0; c < mysql_num_fields(res); ++c)
                text += (row[c] ? std::string(row[c]) : std::string("<null>")) + "|";
            text += "\n";
        }
        mysql_free_result(res);
        return text;
    }
};

void DumpRestoreServer::mariadb_round_trip(bool ssh)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_MYSQL_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_MYSQL_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_MYSQL_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_MYSQL_SSL_CA");
    MariaAdmin admin;
    ASSERT_TRUE(admin.open(host, port, user, password, ca));
    auto exec = [&](const std::string& sql) { admin.exec(sql); };
    auto rows = [&](const std::string& sql) { return admin.rows(sql); };
    const std::string source = unique_name("dump_src");
    const std::string target = unique_name("dump_dst");
    exec("CREATE DATABASE " + source);
    exec("CREATE DATABASE " + target);
    exec("CREATE TABLE " + source + ".t (id int PRIMARY KEY, name text, note text) CHARACTER SET utf8mb4");
    exec("INSERT INTO " + source + ".t VALUES (1, 'ä ß 😀', NULL), (2, 'it\\'s; DROP', 'x'), (3, '', 'line\\nbreak')");

    auto conn = Models::ConnectionModel::create();
    conn->set_id(unique_name("myconn"));
    conn->set_db_driver("MySQL");
    conn->set_db_host(host);
    conn->set_db_port(port);
    conn->set_db_user(user);
    store_password(*conn->get_id(), password);
    if (ssh)
        use_tunnel(conn);
    auto driver = std::make_shared<MyToolDriver>();
    driver->ca = ca;
    auto facade = Models::DriverModel::create(conn);
    facade->connection = driver;
    const auto folders_before = private_folders();

    const std::string dump_file = home + "/dump.sql";
    auto dumped = run([&](SQLCommandService& service, auto done) {
        service.dump_database(facade, SQLDatabase::create(source), dump_file, "", "", false, done);
    });
    EXPECT_EQ(dumped.completions, std::vector<int>{0}) << dumped.output;
    // The dump goes to the file; the output has only the tool's messages.
    EXPECT_EQ(dumped.output.find("INSERT INTO"), std::string::npos);
    EXPECT_NE(dumped.output.find("-- "), std::string::npos) << "verbose messages: " << dumped.output;
    EXPECT_NE(read_file(dump_file).find("INSERT INTO"), std::string::npos);

    auto restored = run([&](SQLCommandService& service, auto done) {
        service.restore_database(facade, SQLDatabase::create(target), dump_file, "", "", done);
    });
    EXPECT_EQ(restored.completions, std::vector<int>{0}) << restored.output;
    const std::string expected = rows("SELECT id, name, note FROM " + source + ".t ORDER BY id");
    EXPECT_NE(expected, "");
    EXPECT_EQ(rows("SELECT id, name, note FROM " + target + ".t ORDER BY id"), expected);
    EXPECT_EQ(private_folders(), folders_before);
    expect_targets(driver->targets, host, port);

    exec("DROP DATABASE " + source);
    exec("DROP DATABASE " + target);
}

TEST_F(DumpRestoreServer, MariaDBDumpRestoredIntoAFreshDatabaseMatchesTheSource)
{
    mariadb_round_trip(false);
}

TEST_F(DumpRestoreServer, MariaDBDumpAndRestoreThroughAnSSHTunnel)
{
    mariadb_round_trip(true);
}

// The names in `folder`, sorted.
std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir))
            names.push_back(name);
        g_dir_close(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The content of a gzip file as the gzip program decompresses it.
std::string gunzip(const std::string& path)
{
    const gchar* argv[] = {"gzip", "-dc", path.c_str(), nullptr};
    gchar* out = nullptr;
    gint status = 0;
    EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             &out, nullptr, &status, nullptr));
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << path;
    std::string text = out ? out : "";
    g_free(out);
    return text;
}

TEST_F(DumpRestoreServer, MariaDBGzipDumpAndRestoreArePipedThroughTheRunner)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_MYSQL_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_MYSQL_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_MYSQL_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_MYSQL_SSL_CA");
    MariaAdmin admin;
    ASSERT_TRUE(admin.open(host, port, user, password, ca));
    const std::string source = unique_name("gz_src");
    const std::string target = unique_name("gz_dst");
    const std::string damaged = unique_name("gz_bad");
    for (const auto& name : {source, target, damaged})
        admin.exec("CREATE DATABASE " + name);
    admin.exec("CREATE TABLE " + source + ".t (id int PRIMARY KEY, name mediumtext) CHARACTER SET utf8mb4");
    // More than one block of the pipes and the compressor.
    admin.exec("INSERT INTO " + source + ".t VALUES (1, 'ä ß 😀'), (2, 'it\\'s; DROP'), (3, REPEAT('x', 300000))");

    auto conn = Models::ConnectionModel::create();
    conn->set_id(unique_name("myconn"));
    conn->set_db_driver("MySQL");
    conn->set_db_host(host);
    conn->set_db_port(port);
    conn->set_db_user(user);
    store_password(*conn->get_id(), password);
    auto driver = std::make_shared<MyToolDriver>();
    driver->ca = ca;
    auto facade = Models::DriverModel::create(conn);
    facade->connection = driver;
    const auto folders_before = private_folders();
    auto dump = [&](const std::string& database, const std::string& file) {
        return run([&](SQLCommandService& service, auto done) {
            service.dump_database(facade, SQLDatabase::create(database), file, "", "", true, done);
        });
    };
    auto restore = [&](const std::string& database, const std::string& file) {
        return run([&](SQLCommandService& service, auto done) {
            service.restore_database(facade, SQLDatabase::create(database), file, "", "", done);
        });
    };
    auto table = [&](const std::string& database) {
        return admin.rows("SELECT id, name FROM " + database + ".t ORDER BY id");
    };

    // The dump is compressed into a private file; only the tool's messages
    // reach the output.
    const std::string folder = home + "/dumps";
    ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
    const std::string dump_file = folder + "/dump.sql.gz";
    auto dumped = dump(source, dump_file);
    EXPECT_EQ(dumped.completions, std::vector<int>{0}) << dumped.output;
    EXPECT_EQ(dumped.output.find("INSERT INTO"), std::string::npos);
    EXPECT_NE(dumped.output.find("-- "), std::string::npos) << "verbose messages: " << dumped.output;
    const std::string compressed = read_file(dump_file);
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed.substr(0, 2), "\x1f\x8b");
    EXPECT_NE(gunzip(dump_file).find("INSERT INTO `t`"), std::string::npos);
    struct stat info{};
    ASSERT_EQ(stat(dump_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"dump.sql.gz"});

    auto restored = restore(target, dump_file);
    EXPECT_EQ(restored.completions, std::vector<int>{0}) << restored.output;
    EXPECT_NE(table(source), "");
    EXPECT_EQ(table(target), table(source));

    // A dump that fails keeps the earlier file as it was.
    auto failed = dump(unique_name("no_such_db"), dump_file);
    ASSERT_EQ(failed.completions.size(), 1u);
    EXPECT_GT(failed.completions.front(), 0) << failed.output;
    EXPECT_EQ(read_file(dump_file), compressed);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"dump.sql.gz"});

    // A damaged file is refused before any statement of it runs: cut off,
    // with a changed byte (caught by the checksum at its end at the
    // latest), or gzip in its first two bytes only.
    std::string changed = compressed;
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x55);
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"cut off", compressed.substr(0, compressed.size() - 20)},
        {"changed byte", changed},
        {"no gzip data", "\x1f\x8b not compressed at all"},
    };
    for (const auto& [what, content] : damages) {
        SCOPED_TRACE(what);
        const std::string bad_file = folder + "/damaged.sql.gz";
        put(bad_file, content);
        auto refused = restore(damaged, bad_file);
        EXPECT_EQ(refused.completions, std::vector<int>{-1});
        EXPECT_NE(refused.output.find(bad_file + " is not valid gzip data, so nothing was restored"),
                  std::string::npos)
            << refused.output;
        EXPECT_EQ(admin.rows("SHOW TABLES FROM " + damaged), "");
    }
    EXPECT_EQ(private_folders(), folders_before);

    for (const auto& name : {source, target, damaged})
        admin.exec("DROP DATABASE " + name);
}

// A port on 127.0.0.1 where nothing listens.
std::string closed_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return std::to_string(ntohs(address.sin_port));
}

TEST_F(DumpRestoreServer, SQLCommandTunnelThatCannotOpenEndsTheRunWithItsError)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_PG_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_PG_USER");
    struct Case {
        const char* name;
        std::function<void(Models::ConnectionModel&)> spoil;
    };
    const Case cases[] = {
        {"nothing listens on the SSH port", [](Models::ConnectionModel& c) { c.set_ssh_port(closed_port()); }},
        {"login refused", [](Models::ConnectionModel& c) { c.set_ssh_user(unique_name("nobody")); }},
        {"SSH host missing", [](Models::ConnectionModel& c) { c.set_ssh_host(std::string()); }},
    };
    for (const bool restore : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (restore ? " (restore)" : " (dump)"));
            auto conn = Models::ConnectionModel::create();
            conn->set_id(unique_name("pgconn"));
            conn->set_db_driver("PostgreSQL");
            conn->set_db_host(host);
            conn->set_db_port(port);
            conn->set_db_user(user);
            use_tunnel(conn);
            c.spoil(*conn);
            auto driver = std::make_shared<PgToolDriver>();
            auto facade = Models::DriverModel::create(conn);
            facade->connection = driver;
            const auto folders_before = private_folders();
            put(home + "/in.custom", "not a dump");
            auto outcome = run([&](SQLCommandService& service, auto done) {
                if (restore)
                    service.restore_database(facade, SQLDatabase::create("postgres"), home + "/in.custom", "", "15", done);
                else
                    service.dump_database(facade, SQLDatabase::create("postgres"), home + "/out.custom", "", "15", false, done);
            });
            EXPECT_EQ(outcome.completions, std::vector<int>{-1});
            EXPECT_EQ(outcome.output.rfind("SSH Error: ", 0), 0u) << outcome.output;
            EXPECT_GT(outcome.output.size(), std::string("SSH Error: \n").size()) << outcome.output;
            EXPECT_EQ(outcome.output.back(), '\n');
            EXPECT_TRUE(driver->targets.empty()) << "no tool without a tunnel";
            EXPECT_FALSE(g_file_test((home + "/out.custom").c_str(), G_FILE_TEST_EXISTS));
            EXPECT_EQ(private_folders(), folders_before);
            EXPECT_TRUE(tunnels_closed());
        }
    }
}

TEST_F(DumpRestoreServer, SQLCommandConnectionClosedWhileTheTunnelConnects)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_PG_PORT");
    auto conn = Models::ConnectionModel::create();
    conn->set_id(unique_name("pgconn"));
    conn->set_db_driver("PostgreSQL");
    conn->set_db_host(host);
    conn->set_db_port(port);
    use_tunnel(conn);
    auto driver = std::make_shared<PgToolDriver>();
    auto facade = Models::DriverModel::create(conn);
    facade->connection = driver;
    auto outcome = run([&](SQLCommandService& service, auto done) {
        service.dump_database(facade, SQLDatabase::create("postgres"), home + "/x", "", "15", false, done);
        facade->connection = nullptr;
    });
    EXPECT_EQ(outcome.completions, std::vector<int>{-1});
    EXPECT_EQ(outcome.output, "Connection closed\n");
    EXPECT_TRUE(driver->targets.empty());
    EXPECT_TRUE(tunnels_closed());
}

// Connects through the tunnel with psql and stays connected in a long
// statement, so that a cancellation finds a tool using the tunnel. The
// server checks the client connection often, so that its session ends as
// soon as the tunnel's connection to it is gone.
class SleepingPgToolDriver : public PgToolDriver {
public:
    std::string ca;
    std::string application;
    std::vector<std::string> dump_command(const Models::BackupParamsModel& p) override
    {
        targets.push_back(p.host + ":" + p.port);
        const std::string uri = "postgresql://" + *p.conn_model->get_db_user() + "@" + p.host + ":" + p.port + "/" +
                                p.database->name + "?sslmode=verify-full&sslrootcert=" + ca;
        return {"psql", "--no-psqlrc",
                "--dbname=" + uri + "&application_name=" + application +
                    "&options=-c%20client_connection_check_interval%3D100",
                "--command=SELECT pg_sleep(120)"};
    }
};

TEST_F(DumpRestoreServer, SQLCommandCancelClosesTheTunnel)
{
    OSTREL_REQUIRE_ENV(admin, "OSTREL_TEST_PG");
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_PG_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_PG_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_PG_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_PG_SSL_CA");
    auto conn = Models::ConnectionModel::create();
    conn->set_id(unique_name("pgconn"));
    conn->set_db_driver("PostgreSQL");
    conn->set_db_host(host);
    conn->set_db_port(port);
    conn->set_db_user(user);
    store_password(*conn->get_id(), password);
    use_tunnel(conn);
    auto driver = std::make_shared<SleepingPgToolDriver>();
    driver->ca = ca;
    driver->application = unique_name("tunnelled_tool");
    auto facade = Models::DriverModel::create(conn);
    facade->connection = driver;
    const auto folders_before = private_folders();

    {
        SCOPED_TRACE("cancelled while the tunnel connects");
        auto outcome = run([&](SQLCommandService& service, auto done) {
            service.dump_database(facade, SQLDatabase::create("postgres"), home + "/x", "", "15", false, done);
            service.cancel_current_command();
        });
        EXPECT_EQ(outcome.completions, std::vector<int>{-1});
        EXPECT_EQ(outcome.output, "Command was cancelled\n");
        EXPECT_TRUE(driver->targets.empty());
        EXPECT_TRUE(tunnels_closed());
    }
    {
        SCOPED_TRACE("cancelled while the tool runs through the tunnel");
        SQLCommandService service;
        service.tunnel_factory = [this] { return make_tunnel(); };
        Outcome outcome;
        service.signal_command_output().connect([&](const std::string& line) { outcome.output += line; });
        service.signal_command_completed().connect([&](int status) { outcome.completions.push_back(status); });
        bool done = false;
        service.dump_database(facade, SQLDatabase::create("postgres"), home + "/x", "", "15", false,
                              [&] { done = true; });
        const std::string sessions = "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" +
                                     driver->application + "'";
        ASSERT_TRUE(run_until([&] { return done || pg_rows(admin, sessions) == "1|\n"; },
                              std::chrono::seconds(30)))
            << outcome.output;
        ASSERT_FALSE(done) << outcome.output;
        ASSERT_EQ(tunnels.size(), 2u);
        EXPECT_NE(tunnels.back()->get_local_listenport(), 0);
        EXPECT_EQ(driver->targets.size(), 1u);

        service.cancel_current_command();
        EXPECT_TRUE(run_until([&] { return done; }, std::chrono::seconds(30)));
        EXPECT_EQ(outcome.completions, std::vector<int>{-1});
        EXPECT_NE(outcome.output.find("Command was cancelled\n"), std::string::npos) << outcome.output;
        EXPECT_TRUE(tunnels_closed());
        // The tool's session through the tunnel is gone.
        EXPECT_TRUE(run_until([&] { return pg_rows(admin, sessions) == "0|\n"; }, std::chrono::seconds(30)));
    }
    EXPECT_EQ(private_folders(), folders_before);
}

} // namespace
} // namespace Ostrel::Test
