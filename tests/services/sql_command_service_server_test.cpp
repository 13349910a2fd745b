#include "history_fixture.hpp"

#include "../drivers/mysql_test_driver.hpp"
#include "../drivers/postgresql_test_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/sql_database.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/password_service.hpp"
#include "services/sql_command_service.hpp"

#include <libpq-fe.h>
#include <mysql.h>

namespace Ostrel::Test {
namespace {

using Services::SQLCommandService;

std::vector<std::string> split_args(const std::string& text)
{
    return Models::split_extra_arguments(text).value_or(std::vector<std::string>{});
}

// The PostgreSQL driver's tool commands in argument-vector form, connecting
// with a URI that carries no password.
class PgToolDriver : public PostgreSQLTestDriver {
public:
    std::string ca;
    std::string get_base_backup_command() override { return "pg_dump"; }
    std::string get_base_restore_command() override { return "pg_restore"; }
    std::string uri(const Models::BackupParamsModel& p) const { return uri(p.host, p.port, *p.conn_model->get_db_user(), p.database->name); }
    std::string uri(const std::string& host, const std::string& port, const std::string& user,
                    const std::string& db) const
    {
        return "postgresql://" + user + "@" + host + ":" + port + "/" + db +
               "?sslmode=verify-full&sslrootcert=" + ca;
    }
    std::vector<std::string> dump_command(const Models::BackupParamsModel& p) override
    {
        std::vector<std::string> argv = {"pg_dump"};
        for (auto& arg : split_args(p.extra_args))
            argv.push_back(arg);
        argv.push_back("--file=" + p.outfile_path);
        argv.push_back("--dbname=" + uri(p));
        return argv;
    }
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& p) override
    {
        std::vector<std::string> argv = {"pg_restore"};
        for (auto& arg : split_args(p.extra_args))
            argv.push_back(arg);
        argv.push_back("--dbname=" + uri(p.host, p.port, *p.conn_model->get_db_user(), p.database->name));
        argv.push_back(p.infile_path);
        return argv;
    }
};

// The MySQL driver's tool commands in argument-vector form: the dump
// writes its file itself and the restore reads it with "source".
class MyToolDriver : public MySQLFamilyTestDriver<Drivers::MySQLDriver> {
public:
    std::string ca;
    std::string get_base_backup_command() override { return "mysqldump"; }
    std::string get_base_restore_command() override { return "mysql"; }
    std::vector<std::string> connection(const std::string& tool, const std::string& host,
                                        const std::string& port, const std::string& user) const
    {
        return {tool, "-h", host, "-P", port, "-u", user, "--ssl-ca=" + ca, "--ssl-verify-server-cert"};
    }
    std::vector<std::string> dump_command(const Models::BackupParamsModel& p) override
    {
        auto argv = connection("mariadb-dump", p.host, p.port, *p.conn_model->get_db_user());
        for (auto& arg : split_args(p.extra_args))
            argv.push_back(arg);
        argv.push_back("--result-file=" + p.outfile_path);
        argv.push_back(p.database->name);
        return argv;
    }
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& p) override
    {
        auto argv = connection("mariadb", p.host, p.port, *p.conn_model->get_db_user());
        argv.push_back(p.database->name);
        argv.push_back("--execute=source " + p.infile_path);
        return argv;
    }
};

class DumpRestoreServer : public HistoryHome {
protected:
    // Stores the database password of `id` in the keyring.
    void store_password(const std::string& id, const std::string& password)
    {
        Services::PasswordService keyring;
        bool done = false;
        keyring.store_password_async(id, Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS, password,
                                     [&](Glib::RefPtr<Gio::AsyncResult>& result) {
                                         keyring.store_password_finish(result);
                                         done = true;
                                     });
        ASSERT_TRUE(run_until([&] { return done; }));
    }

    struct Outcome {
        std::string output;
        std::vector<int> completions;
    };
    template <class Start>
    Outcome run(Start start)
    {
        SQLCommandService service;
        Outcome outcome;
        service.signal_command_output().connect([&](const std::string& line) { outcome.output += line; });
        service.signal_command_completed().connect([&](int status) { outcome.completions.push_back(status); });
        bool done = false;
        start(service, [&] { done = true; });
        EXPECT_TRUE(run_until([&] { return done; }, std::chrono::seconds(120)));
        return outcome;
    }

    std::vector<std::string> private_folders() const
    {
        std::vector<std::string> found;
        if (GDir* dir = g_dir_open(g_get_user_runtime_dir(), 0, nullptr)) {
            while (const gchar* name = g_dir_read_name(dir))
                if (g_str_has_prefix(name, "ostrel-tool-"))
                    found.push_back(name);
            g_dir_close(dir);
        }
        return found;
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

TEST_F(DumpRestoreServer, PostgreSQLDumpRestoredIntoAFreshDatabaseMatchesTheSource)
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
    store_password(*conn->get_id(), password);
    auto driver = std::make_shared<PgToolDriver>();
    driver->ca = ca;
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

    // A wrong password fails with the tool's status and still cleans up.
    store_password(*conn->get_id(), "wrong");
    auto refused = run([&](SQLCommandService& service, auto done) {
        service.dump_database(facade, SQLDatabase::create(source), home + "/no.custom", "-Fc", "15", false, done);
    });
    EXPECT_EQ(refused.completions.size(), 1u);
    EXPECT_GT(refused.completions.at(0), 0) << refused.output;
    EXPECT_EQ(private_folders(), folders_before);

    pg_rows(admin, "DROP DATABASE " + source);
    pg_rows(admin, "DROP DATABASE " + target);
    pg_rows(admin, "DROP ROLE " + role);
}

using MyConn = std::unique_ptr<MYSQL, decltype(&mysql_close)>;

TEST_F(DumpRestoreServer, MariaDBDumpRestoredIntoAFreshDatabaseMatchesTheSource)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_MYSQL_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_MYSQL_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_MYSQL_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_MYSQL_SSL_CA");
    MyConn admin(mysql_init(nullptr), &mysql_close);
    mysql_options(admin.get(), MYSQL_OPT_SSL_CA, ca.c_str());
    mysql_options(admin.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    ASSERT_TRUE(mysql_real_connect(admin.get(), host.c_str(), user.c_str(), password.c_str(), nullptr,
                                   static_cast<unsigned>(std::stoul(port)), nullptr, 0))
        << mysql_error(admin.get());
    auto exec = [&](const std::string& sql) {
        EXPECT_EQ(mysql_query(admin.get(), sql.c_str()), 0) << sql << ": " << mysql_error(admin.get());
    };
    auto rows = [&](const std::string& sql) {
        std::string text;
        if (mysql_query(admin.get(), sql.c_str()) != 0) {
            ADD_FAILURE() << mysql_error(admin.get());
            return text;
        }
        MYSQL_RES* res = mysql_store_result(admin.get());
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            for (unsigned c = 0; c < mysql_num_fields(res); ++c)
                text += (row[c] ? std::string(row[c]) : std::string("<null>")) + "|";
            text += "\n";
        }
        mysql_free_result(res);
        return text;
    };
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

    exec("DROP DATABASE " + source);
    exec("DROP DATABASE " + target);
}

} // namespace
} // namespace Ostrel::Test
