// Splitting real dumps: a PostgreSQL and a MariaDB database with functions,
// procedures, triggers, views and awkward data are dumped with the servers'
// own tools, the dump is split and run statement by statement into a fresh
// database, and the dumps of both databases must be equal. Each statement is
// sent on its own through an interface that refuses several statements in
// one call, so a statement cut too short or two statements run together
// fail the run.
#include "support/test_env.hpp"
#include "tokenizer/tokenizer.hpp"

#include <glib.h>
#include <libpq-fe.h>
#include <mysql.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace T = Ostrel::Test;

struct ToolRun {
    bool ok = false;
    std::string out;
    std::string err;
};

// Runs a client tool with extra environment variables (passwords go there,
// never on the command line).
ToolRun run_tool(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    gchar** envp = g_get_environ();
    for (const auto& [name, value] : env)
        envp = g_environ_setenv(envp, name.c_str(), value.c_str(), TRUE);

    ToolRun run;
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool spawned = g_spawn_sync(nullptr, argv.data(), envp, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
        &status, &error);
    g_strfreev(envp);
    if (!spawned) {
        run.err = error ? error->message : "spawn failed";
        g_clear_error(&error);
        return run;
    }
    run.ok = g_spawn_check_wait_status(status, nullptr);
    run.out = out ? out : "";
    run.err = err ? err : "";
    g_free(out);
    g_free(err);
    return run;
}

// The statement with leading white space and "--" comment lines removed.
std::string leading_code(const std::string& statement)
{
    std::size_t i = 0;
    while (i < statement.size()) {
        if (g_ascii_isspace(statement[i])) {
            ++i;
        } else if (statement.compare(i, 2, "--") == 0) {
            const auto eol = statement.find('\n', i);
            i = eol == std::string::npos ? statement.size() : eol + 1;
        } else {
            break;
        }
    }
    return statement.substr(i);
}

bool is_blank_statement(const std::string& statement)
{
    const auto code = leading_code(statement);
    return code.empty() || code == ";";
}

// ---- PostgreSQL -------------------------------------------------------------

using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

PgConn pg_connect(const std::string& conninfo, const std::string& dbname)
{
    const char* keywords[] = {"dbname", "dbname", nullptr};
    const char* values[] = {conninfo.c_str(), dbname.c_str(), nullptr};
    return PgConn(PQconnectdbParams(keywords, values, 1), &PQfinish);
}

// One statement through the extended protocol, which refuses a text that
// holds several statements.
std::string pg_run_one(PGconn* conn, const std::string& sql)
{
    PgResult result(PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0), &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return "";
    return PQerrorMessage(conn);
}

// psql's own commands ("\restrict" and "\unrestrict" lines) are no SQL.
std::string without_client_commands(const std::string& dump)
{
    std::istringstream in(dump);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '\\')
            continue;
        out += line;
        out += '\n';
    }
    return out;
}

class TokenizerDumpPostgreSQL : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (!admin_)
            return;
        for (const auto& db : created_)
            PgResult(PQexec(admin_.get(), ("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)").c_str()), &PQclear);
    }

    std::string create_database()
    {
        const auto name = T::unique_name("split_pg");
        PgResult result(PQexec(admin_.get(), ("CREATE DATABASE " + name).c_str()), &PQclear);
        EXPECT_EQ(PQresultStatus(result.get()), PGRES_COMMAND_OK) << PQerrorMessage(admin_.get());
        created_.push_back(name);
        return name;
    }

    ToolRun dump(const std::string& db, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {"pg_dump", "-h", host_, "-p", port_, "-U", user_, "--no-password"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(db);
        return run_tool(args, {{"PGPASSWORD", password_}, {"PGSSLMODE", "verify-full"}, {"PGSSLROOTCERT", ca_}});
    }

    std::string conninfo_, host_, port_, user_, password_, ca_;
    PgConn admin_{nullptr, &PQfinish};
    std::vector<std::string> created_;
};

const char* const pg_fixture = R"SQL(
CREATE TABLE t (id int PRIMARY KEY, note text, data jsonb, path text);
COMMENT ON TABLE t IS 'it''s; a table';
CREATE FUNCTION stamp() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  i int := 0;
BEGIN
  IF NEW.note IS NULL THEN
    NEW.note := 'it''s; set by the trigger';
  END IF;
  LOOP
    i := i + 1;
    EXIT WHEN i > 2;
  END LOOP;
  CASE WHEN NEW.id > 10 THEN NEW.path := E'big\\; one'; ELSE NULL; END CASE;
  RETURN NEW;
END;
$$;
CREATE TRIGGER t_stamp BEFORE INSERT ON t FOR EACH ROW EXECUTE FUNCTION stamp();
CREATE FUNCTION tagged(x int) RETURNS text LANGUAGE plpgsql AS $fn1$
BEGIN
  RETURN $$a;b$$ || x::text || ';';
END;
$fn1$;
CREATE FUNCTION plus_one(a int) RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT a + 1; END;
CREATE VIEW v AS SELECT id, data #>> '{a}' AS a, note FROM t WHERE note <> 'x;y';
INSERT INTO t VALUES (1, 'C:\path\; it''s', '{"a": "x;y"}', 'BEGIN;'), (2, NULL, NULL, '$$'), (12, 'END; --', NULL, NULL);
)SQL";

TEST_F(TokenizerDumpPostgreSQL, RestoresADumpStatementByStatement)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_PG_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_PG_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_PG_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_PG_SSL_CA");
    conninfo_ = conninfo;
    host_ = host;
    port_ = port;
    user_ = user;
    password_ = password;
    ca_ = ca;
    admin_ = pg_connect(conninfo_, "postgres");
    ASSERT_EQ(PQstatus(admin_.get()), CONNECTION_OK) << PQerrorMessage(admin_.get());

    const auto source = create_database();
    const auto target = create_database();
    {
        auto conn = pg_connect(conninfo_, source);
        ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
        PgResult result(PQexec(conn.get(), pg_fixture), &PQclear);
        ASSERT_EQ(PQresultStatus(result.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn.get());
    }

    const auto full = dump(source, {"--inserts"});
    ASSERT_TRUE(full.ok) << full.err;

    const auto statements = Ostrel::Tokenizer(without_client_commands(full.out), std::string("PostgreSQL"))
                                .split_string_into_queries();
    // The function bodies arrive whole.
    int bodies = 0;
    for (const auto& s : statements) {
        if (s.find("CREATE FUNCTION") != std::string::npos) {
            ++bodies;
            EXPECT_NE(s.find("RETURN"), std::string::npos) << s;
            EXPECT_EQ(s.find("ALTER FUNCTION"), std::string::npos) << s;
        }
    }
    EXPECT_EQ(bodies, 3);

    auto conn = pg_connect(conninfo_, target);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    int run = 0;
    for (const auto& s : statements) {
        if (is_blank_statement(s))
            continue;
        const auto error = pg_run_one(conn.get(), s);
        ASSERT_EQ(error, "") << "statement " << run << ":\n" << s;
        ++run;
    }
    EXPECT_GT(run, 20);
    conn.reset();

    for (const auto& options : {std::vector<std::string>{"-s"}, std::vector<std::string>{"--inserts"}}) {
        const auto a = dump(source, options);
        const auto b = dump(target, options);
        ASSERT_TRUE(a.ok && b.ok) << a.err << b.err;
        EXPECT_EQ(without_client_commands(b.out), without_client_commands(a.out)) << options[0];
    }
}

// ---- MariaDB ----------------------------------------------------------------

using MyConn = std::unique_ptr<MYSQL, decltype(&mysql_close)>;

class TokenizerDumpMariaDB : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (!admin_)
            return;
        for (const auto& db : created_)
            mysql_query(admin_.get(), ("DROP DATABASE IF EXISTS " + db).c_str());
    }

    MyConn connect(const char* db)
    {
        MyConn conn(mysql_init(nullptr), &mysql_close);
        my_bool verify = 1;
        mysql_options(conn.get(), MYSQL_OPT_SSL_CA, ca_.c_str());
        mysql_options(conn.get(), MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
        mysql_options(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(conn.get(), host_.c_str(), user_.c_str(), password_.c_str(), db,
                static_cast<unsigned>(std::stoul(port_)), nullptr, 0)) {
            ADD_FAILURE() << mysql_error(conn.get());
            return MyConn(nullptr, &mysql_close);
        }
        return conn;
    }

    std::string create_database()
    {
        const auto name = T::unique_name("split_my");
        EXPECT_EQ(mysql_query(admin_.get(), ("CREATE DATABASE " + name).c_str()), 0) << mysql_error(admin_.get());
        created_.push_back(name);
        return name;
    }

    ToolRun dump(const std::string& db, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {"mariadb-dump", "-h", host_, "-P", port_, "-u", user_, "--ssl-ca=" + ca_,
            "--ssl-verify-server-cert", "--routines", "--triggers", "--skip-dump-date"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(db);
        return run_tool(args, {{"MYSQL_PWD", password_}});
    }

    std::string host_, port_, user_, password_, ca_;
    MyConn admin_{nullptr, &mysql_close};
    std::vector<std::string> created_;
};

// The procedure and trigger need a client-side delimiter when typed in a
// console; here each is sent as one statement.
const std::vector<std::string> mariadb_fixture = {
    "CREATE TABLE t (id int PRIMARY KEY, note text, twice int)",
    "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN\n"
    "  IF NEW.note IS NULL THEN SET NEW.note = 'it\\'s; x'; END IF;\n"
    "  SET NEW.twice = NEW.id * 2;\n"
    "END",
    "CREATE PROCEDURE p(IN n INT)\n"
    "BEGIN\n"
    "  DECLARE i INT DEFAULT 0;\n"
    "  WHILE i < n DO\n"
    "    INSERT INTO t (id, note) VALUES (100 + i, CONCAT('row\\\\', i, ';'));\n"
    "    SET i = i + 1;\n"
    "  END WHILE;\n"
    "  SELECT CASE WHEN n > 0 THEN 'a;b' ELSE \"c\\\";d\" END;\n"
    "END",
    "CREATE VIEW v AS SELECT id, note FROM t WHERE note <> 'x;y'",
    "INSERT INTO t (id, note) VALUES (1, 'it\\'s; DROP TABLE t; --'), (2, NULL), (3, 'C:\\\\path\\\\'), "
    "(4, 'two''quotes; \"x\"'), (5, '# not; a comment')",
};

// A database name inside a dump's comments.
std::string without_name(std::string dump, const std::string& name)
{
    return std::regex_replace(dump, std::regex(name), "DB");
}

TEST_F(TokenizerDumpMariaDB, RestoresADumpStatementByStatement)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_MYSQL_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_MYSQL_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_MYSQL_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_MYSQL_SSL_CA");
    host_ = host;
    port_ = port;
    user_ = user;
    password_ = password;
    ca_ = ca;
    admin_ = connect(nullptr);
    ASSERT_TRUE(admin_);

    const auto source = create_database();
    const auto target = create_database();
    {
        auto conn = connect(source.c_str());
        ASSERT_TRUE(conn);
        for (const auto& sql : mariadb_fixture)
            ASSERT_EQ(mysql_query(conn.get(), sql.c_str()), 0) << mysql_error(conn.get()) << "\n" << sql;
    }

    const auto full = dump(source, {});
    ASSERT_TRUE(full.ok) << full.err;
    ASSERT_NE(full.out.find("DELIMITER ;;"), std::string::npos);
    ASSERT_NE(full.out.find("'it\\'s; DROP TABLE t; --'"), std::string::npos);

    const auto statements = Ostrel::Tokenizer(full.out, std::string("MariaDB")).split_string_into_queries();

    // The connection runs one statement per call (no multi-statement flag),
    // so a wrong cut fails here.
    auto conn = connect(target.c_str());
    ASSERT_TRUE(conn);
    int run = 0;
    bool procedure = false;
    for (const auto& s : statements) {
        if (is_blank_statement(s))
            continue;
        // DELIMITER is a command of the console client, not of the server.
        if (g_ascii_strncasecmp(leading_code(s).c_str(), "DELIMITER", 9) == 0)
            continue;
        procedure = procedure || s.find("PROCEDURE `p`") != std::string::npos;
        ASSERT_EQ(mysql_real_query(conn.get(), s.c_str(), s.size()), 0)
            << mysql_error(conn.get()) << "\nstatement " << run << ":\n" << s;
        // Drain any result.
        do {
            if (MYSQL_RES* result = mysql_store_result(conn.get()))
                mysql_free_result(result);
        } while (mysql_next_result(conn.get()) == 0);
        ++run;
    }
    EXPECT_TRUE(procedure);
    EXPECT_GT(run, 20);
    conn.reset();

    for (const auto& options : {std::vector<std::string>{"--no-data"}, std::vector<std::string>{}}) {
        const auto a = dump(source, options);
        const auto b = dump(target, options);
        ASSERT_TRUE(a.ok && b.ok) << a.err << b.err;
        EXPECT_EQ(without_name(b.out, target), without_name(a.out, source));
    }
}

} // namespace
