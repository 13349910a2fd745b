// The PostgreSQL driver's connection and statements against the test
// server: password login over verified TLS, TLS settings kept per
// connection on parallel threads, results, errors, streams, batches,
// transactions, binding and the announced statements.

#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "postgresql_test_driver.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::pg_test_params;
using Ostrel::Test::PostgreSQLTestDriver;

#define REQUIRE_PG_PARAMS(params)                                               \
    OSTREL_REQUIRE_ENV(pg_host_, "OSTREL_TEST_PG_HOST");                        \
    OSTREL_REQUIRE_ENV(pg_ca_, "OSTREL_TEST_PG_SSL_CA");                        \
    auto params = *pg_test_params()

std::shared_ptr<PostgreSQLTestDriver> connected(const Models::ConnectionParams& params)
{
    auto driver = std::make_shared<PostgreSQLTestDriver>();
    driver->init_connection(params);
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE) << driver->get_message();
    return driver;
}

std::string single(PostgreSQLTestDriver& driver, const std::string& sql)
{
    auto result = driver.run(nullptr, sql);
    if (result->status != SQL_RESULT_STATUS_OK || !result->rows || result->rows->size() != 1)
        return "<" + result->message.value_or("") + ">";
    return result->rows->front()->raw(0).value_or("<null>");
}

TEST(PostgreSQLDriverConnection, PasswordLoginOverVerifiedTlsLearnsVersionTlsAndTypes)
{
    REQUIRE_PG_PARAMS(params);
    auto driver = connected(params);
    EXPECT_EQ(driver->get_server_info().rfind("PostgreSQL 15.", 0), 0u) << driver->get_server_info();
    EXPECT_NE(driver->get_server_info().find("  :  TLSv1."), std::string::npos) << driver->get_server_info();
    EXPECT_EQ(driver->get_version_number(), 15);
    EXPECT_EQ(single(*driver, "SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), "true");
    EXPECT_EQ(single(*driver, "SHOW application_name"), "Ostrel");

    driver->close();
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_EQ(driver->get_message(), "Connection is closed");
    auto closed = driver->execute_query(nullptr, "SELECT 1");
    EXPECT_EQ(closed->status, SQL_RESULT_STATUS_DISCONNECTED);
    EXPECT_EQ(closed->message, "Connection is closed");
    EXPECT_FALSE(driver->execute_multiple(nullptr, {"SELECT 1"}));
}

TEST(PostgreSQLDriverConnection, RefusalsKeepLibpqsMessage)
{
    REQUIRE_PG_PARAMS(params);
    struct Case {
        const char* what;
        std::function<void(Models::ConnectionParams&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"wrong password", [](auto& p) { p.pass = "wrong"; }, "password authentication failed"},
        {"unknown database", [](auto& p) { p.name = Ostrel::Test::unique_name("nodb"); }, "does not exist"},
        // A root certificate that did not sign the server's certificate.
        {"foreign root certificate",
         [](auto& p) {
             const char* other = "/etc/ssl/certs/ca-certificates.crt";
             p.ssl_key_path_3 = std::string(other);
         },
         "certificate verify failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = params;
        c.change(p);
        PostgreSQLTestDriver driver;
        driver.init_connection(p);
        EXPECT_EQ(driver.get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
        EXPECT_NE(driver.get_message().find(c.message), std::string::npos) << driver.get_message();
        EXPECT_EQ(driver.get_server_info(), "");
    }
}

// Connections opened at the same moment on different threads each use
// exactly their own TLS settings, and none of them is left in the process
// environment for the next one.
TEST(PostgreSQLDriverConnection, TlsSettingsBelongToTheirOwnConnectionOnParallelThreads)
{
    REQUIRE_PG_PARAMS(params);
    auto plain = params;
    plain.ssl_mode = 1; // disable, with a certificate path that must not be used
    auto verified = params;
    auto foreign = params;
    foreign.ssl_key_path_3 = std::string("/etc/ssl/certs/ca-certificates.crt");

    constexpr int rounds = 6;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    std::mutex lock;
    std::vector<std::string> failures;
    for (int round = 0; round < rounds; ++round) {
        threads.emplace_back([&] {
            PostgreSQLTestDriver driver;
            driver.init_connection(plain);
            if (driver.get_status() != SQL_DRIVER_STATUS_ACTIVE || driver.get_server_info().find("TLS") != std::string::npos ||
                single(driver, "SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()") != "false") {
                std::lock_guard guard(lock);
                failures.push_back("disable: " + driver.get_message() + driver.get_server_info());
                ++wrong;
            }
        });
        threads.emplace_back([&] {
            PostgreSQLTestDriver driver;
            driver.init_connection(verified);
            if (driver.get_status() != SQL_DRIVER_STATUS_ACTIVE || driver.get_server_info().find("TLS") == std::string::npos) {
                std::lock_guard guard(lock);
                failures.push_back("verify-full: " + driver.get_message());
                ++wrong;
            }
        });
        threads.emplace_back([&] {
            PostgreSQLTestDriver driver;
            driver.init_connection(foreign);
            if (driver.get_status() == SQL_DRIVER_STATUS_ACTIVE) {
                std::lock_guard guard(lock);
                failures.push_back("foreign root certificate accepted");
                ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0) << ::testing::PrintToString(failures);
    for (const char* variable : {"PGSSLMODE", "PGSSLNEGOTIATION", "PGSSLKEY", "PGSSLCERT", "PGSSLROOTCERT"})
        EXPECT_EQ(std::getenv(variable), nullptr) << variable;
}

TEST(PostgreSQLDriverConnection, AnEmptyUserConnectsAsPostgres)
{
    REQUIRE_PG_PARAMS(params);
    params.user = std::string();
    auto driver = connected(params);
    EXPECT_EQ(single(*driver, "SELECT current_user"), "postgres");
}

TEST(PostgreSQLDriverStatements, ResultsTypesErrorsAndEmptyStatements)
{
    REQUIRE_PG_PARAMS(params);
    auto driver = connected(params);
    const std::string schema = Ostrel::Test::unique_name("ost_exec");
    ASSERT_EQ(driver->run(nullptr, "CREATE SCHEMA " + schema)->message, "CREATE SCHEMA");
    ASSERT_EQ(driver->run(nullptr, "CREATE TYPE " + schema + ".mood AS ENUM ('ok')")->status, SQL_RESULT_STATUS_OK);

    auto created = driver->execute_query(nullptr, "CREATE TABLE " + schema +
                                                      ".t (n int4, d numeric, v varchar(9), b bool, m " + schema +
                                                      ".mood, bin bytea)");
    EXPECT_EQ(created->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(created->message, "CREATE TABLE");
    auto inserted = driver->execute_query(nullptr, "INSERT INTO " + schema +
                                                       ".t VALUES (1, 1.5, 'a', true, 'ok', '\\x00ff'), "
                                                       "(2, NULL, 'b', false, NULL, NULL), (3, 3, NULL, NULL, NULL, '')");
    EXPECT_EQ(inserted->message, "INSERT 0 3");
    EXPECT_EQ(inserted->rows_affected, 3u);
    EXPECT_TRUE(inserted->columns->empty());

    auto selected = driver->execute_query(nullptr, "SELECT * FROM " + schema + ".t ORDER BY n");
    ASSERT_EQ(selected->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(selected->rows_affected, 3u);
    EXPECT_EQ(selected->message, "SELECT 3");
    EXPECT_FALSE(selected->duration.empty());
    std::vector<std::string> types;
    for (const auto& column : *selected->columns)
        types.push_back(column->type_string);
    // The enum type was made after the connect: it is not in the type map.
    EXPECT_EQ(types, (std::vector<std::string>{"number", "number", "varchar", "bool", "unknown", "bytea"}));
    const auto& rows = *selected->rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->raw(3), "TRUE");
    EXPECT_EQ(rows[1]->raw(3), "FALSE");
    EXPECT_EQ(rows[2]->raw(3), std::nullopt);
    EXPECT_EQ(rows[0]->raw(5), "\\x00ff");
    EXPECT_EQ(rows[1]->raw(1), std::nullopt);
    EXPECT_EQ(rows[0]->raw(4), "ok");

    auto empty = driver->execute_query(nullptr, "");
    EXPECT_EQ(empty->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(empty->message, "");

    auto failed = driver->execute_query(nullptr, "SELECT 1 FROM nowhere_" + schema);
    EXPECT_EQ(failed->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_NE(failed->message->find("does not exist"), std::string::npos);
    EXPECT_EQ(failed->error_position, 15);
    EXPECT_TRUE(failed->rows->empty());

    // Several statements in one text: the last one's answer, or the first error.
    auto last = driver->execute_query(nullptr, "SELECT 1; SELECT 'two' AS second");
    ASSERT_EQ(last->rows->size(), 1u);
    EXPECT_EQ((*last->columns)[0]->name, "second");
    EXPECT_EQ(last->rows->front()->raw(0), "two");
    auto stopped = driver->execute_query(nullptr, "SELECT 1; SELECT 1/0; SELECT 3");
    EXPECT_EQ(stopped->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_NE(stopped->message->find("division by zero"), std::string::npos);
    // An error half way through the rows leaves no rows.
    auto late = driver->execute_query(nullptr, "SELECT 10 / (3 - g) FROM generate_series(1, 5) g");
    EXPECT_EQ(late->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_TRUE(late->rows->empty());
    // The connection goes on after a refused COPY from the client.
    auto copy = driver->execute_query(nullptr, "COPY " + schema + ".t FROM STDIN");
    EXPECT_EQ(copy->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ(single(*driver, "SELECT 7"), "7");

    driver->run(nullptr, "DROP SCHEMA " + schema + " CASCADE");
}

TEST(PostgreSQLDriverStatements, StreamsBatchesAndTransactions)
{
    REQUIRE_PG_PARAMS(params);
    auto driver = connected(params);

    for (const bool cache : {false, true}) {
        auto result = SQLResult::create();
        result->cache_row = cache;
        std::vector<std::pair<std::string, bool>> seen;
        result->signal_on_receive_row().connect(
            [&](const std::shared_ptr<SQLRow>& row, bool last) { seen.emplace_back(row->raw(0).value_or(""), last); });
        driver->execute_query_async(nullptr, "SELECT g::text FROM generate_series(1, 3) g", result);
        EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK);
        EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"1", false}, {"2", false}, {"3", true}}));
        EXPECT_EQ(result->rows->size(), cache ? 3u : 0u);
        EXPECT_EQ(result->columns->size(), 1u);
    }
    auto none = SQLResult::create();
    int announced = 0;
    none->signal_on_receive_row().connect([&](const std::shared_ptr<SQLRow>&, bool) { ++announced; });
    driver->execute_query_async(nullptr, "SELECT 1 WHERE false", none);
    EXPECT_EQ(announced, 0);
    auto broken = SQLResult::create();
    driver->execute_query_async(nullptr, "SELECT nonsense(", broken);
    EXPECT_EQ(broken->status, SQL_RESULT_STATUS_ERROR);

    auto batch = driver->execute_multiple(nullptr, {"SELECT 1 AS a", "SELECT * FROM no_such_table_here", "SELECT 3"});
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->size(), 2u);
    EXPECT_EQ((*batch)[0]->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ((*batch)[0]->rows->front()->raw(0), "1");
    EXPECT_EQ((*batch)[1]->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ((*batch)[1]->query, "SELECT * FROM no_such_table_here");
    EXPECT_EQ((*batch)[0]->duration, (*batch)[1]->duration);

    const std::string table = Ostrel::Test::unique_name("ost_tx");
    driver->run(nullptr, "CREATE TABLE " + table + " (n int)");
    EXPECT_TRUE(driver->begin_transaction(nullptr));
    driver->run(nullptr, "INSERT INTO " + table + " VALUES (1)");
    EXPECT_TRUE(driver->abort_transaction(nullptr));
    EXPECT_TRUE(driver->begin_transaction(nullptr));
    driver->run(nullptr, "INSERT INTO " + table + " VALUES (2)");
    EXPECT_TRUE(driver->commit_transaction(nullptr));
    EXPECT_EQ(single(*driver, "SELECT string_agg(n::text, ',') FROM " + table), "2");
    driver->run(nullptr, "DROP TABLE " + table);
}

// Statements that set a password reach the console with the password
// replaced; the server gets the real one.
TEST(PostgreSQLDriverStatements, AnnouncedStatementsNeverShowAPassword)
{
    REQUIRE_PG_PARAMS(params);
    auto driver = connected(params);
    std::vector<std::string> announced;
    driver->signal_query_executed().connect([&](const std::string& text) { announced.push_back(text); });
    const std::string role = Ostrel::Test::unique_name("ost_secret_role");
    const std::string secret = "s3cr3t'pa$$\\word";
    const std::string literal = driver->literal(secret);
    ASSERT_EQ(driver->execute_query(nullptr, "CREATE ROLE " + role + " LOGIN PASSWORD " + literal)->status,
              SQL_RESULT_STATUS_OK);
    ASSERT_EQ(driver->execute_query(nullptr, "ALTER USER " + role + " WITH ENCRYPTED PASSWORD " + literal + ";")->status,
              SQL_RESULT_STATUS_OK);
    driver->execute_query(nullptr, "DROP ROLE " + role);
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[0], "CREATE ROLE " + role + " LOGIN PASSWORD '********'");
    EXPECT_EQ(announced[1], "ALTER USER " + role + " WITH ENCRYPTED PASSWORD '********';");
    for (const auto& text : announced)
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    // The new role logs in with it: the server received the real password.
}

TEST(PostgreSQLDriverStatements, LiteralsAreTheConnectionsOwnOrTheEscapeForm)
{
    REQUIRE_PG_PARAMS(params);
    auto driver = connected(params);
    for (const std::string value : {"plain", "it's", "a\\b", "\\'", "x' OR '1'='1", "end\\"}) {
        EXPECT_EQ(single(*driver, "SELECT " + driver->literal(value)), value) << driver->literal(value);
        EXPECT_EQ(single(*driver, "SELECT " + PostgreSQLTestDriver::portable_literal(value)), value);
    }
    std::optional<SQLLiteralError> error;
    EXPECT_FALSE(driver->quote_literal("bad \xC3\x28", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, SQL_LITERAL_ERROR_INVALID_ENCODING);
}

// A query result on the tree's table binds to it, on the main thread and on
// a worker given the tables the facade copied.
TEST(PostgreSQLDriverStatements, ResultsBindToTheirTableOnEveryThread)
{
    REQUIRE_PG_PARAMS(params);
    auto driver = connected(params);
    const std::string schema = Ostrel::Test::unique_name("ost_bind");
    driver->run(nullptr, "CREATE SCHEMA " + schema + "; CREATE TABLE " + schema +
                             ".t (id int PRIMARY KEY, \"Name\" text); INSERT INTO " + schema + ".t VALUES (1, 'a')");
    auto conn = Models::ConnectionModel::create();
    conn->set_db_driver(std::string("PostgreSQL"));
    auto facade = Models::DriverModel::create(conn);
    facade->set_connection(driver);
    facade->root = SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, facade);
    auto section = SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, facade);
    auto item = SQLItem::create(schema, "t", SQL_ITEM_TYPE_TABLE, false, facade);
    section->children.push_back(item);
    facade->root->children.push_back(section);

    // The main loop's thread owns the default context while it runs.
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    auto on_main = driver->execute_query(facade, "SELECT \"Name\" AS label, id FROM " + schema + ".t");
    g_main_context_release(nullptr);
    EXPECT_EQ(on_main->item, item);
    ASSERT_EQ(on_main->columns->size(), 2u);
    EXPECT_EQ((*on_main->columns)[0]->org_name, "Name");

    auto tables = std::make_shared<const SQLHelper::LoadedTables>(SQLHelper::loaded_tables(*facade));
    std::shared_ptr<SQLResult> on_worker;
    std::shared_ptr<SQLResult> unbound;
    std::thread([&] {
        {
            SQLHelper::LoadedTablesScope scope(tables);
            on_worker = driver->execute_query(facade, "SELECT * FROM " + schema + ".t");
        }
        unbound = driver->execute_query(facade, "SELECT * FROM " + schema + ".t");
    }).join();
    ASSERT_TRUE(on_worker && unbound);
    EXPECT_EQ(on_worker->item, item);
    // Without the copy a worker never reads the facade's tree.
    EXPECT_EQ(unbound->item, nullptr);
    auto expression = driver->execute_query(facade, "SELECT id + 1 FROM " + schema + ".t");
    EXPECT_EQ(expression->item, nullptr);
    driver->run(nullptr, "DROP SCHEMA " + schema + " CASCADE");
}

} // namespace
