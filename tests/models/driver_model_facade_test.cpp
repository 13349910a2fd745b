#include "driver_model_facade_support.hpp"

#include "drivers/sql_result.hpp"
#include "drivers/cloudflare_d1_driver.hpp"
#include "drivers/greenplum_driver.hpp"
#include "drivers/lib_sql_driver.hpp"
#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/sqlite_driver.hpp"
#include "drivers/unavailable_driver.hpp"
#include "models/connection_params.hpp"

#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Ostrel::Models {
namespace {

using Ostrel::Test::drain;
using Ostrel::Test::drive_until;
using Ostrel::Test::SQLiteFacade;

std::shared_ptr<DriverModel> facade_of_kind(const std::string& kind)
{
    auto conn = ConnectionModel::create();
    conn->set_db_driver(kind);
    return DriverModel::create(conn);
}

// ---- Choice of driver ------------------------------------------------------

TEST(DriverModelChoice, EveryKnownKindGetsItsDriverThroughOneTable)
{
    const std::vector<std::string> kinds = {
        "MySQL",     "MariaDB", "PostgreSQL", "Greenplum", "Vertica", "DynamoDB",
        "BigQuery",  "Redshift", "Cockroach", "SQLite",   "Cassandra", "MicrosoftSQLServer",
        "MongoDB",   "LibSQL",  "CloudflareD1", "DuckDB", "ClickHouse", "Redis",
        "ElasticSearch", "Athena", "InfluxDB", "Oracle", "Snowflake"};
    for (const auto& kind : kinds) {
        auto facade = facade_of_kind(kind);
        ASSERT_NE(facade->connection, nullptr) << kind;
        EXPECT_EQ(facade->message, "") << kind;
        if (kind == "SQLite") {
            EXPECT_NE(dynamic_cast<Drivers::SQLiteDriver*>(facade->connection.get()), nullptr);
            continue;
        }
        if (kind == "LibSQL") {
            EXPECT_NE(dynamic_cast<Drivers::LibSQLDriver*>(facade->connection.get()), nullptr);
            continue;
        }
        if (kind == "CloudflareD1") {
            EXPECT_NE(dynamic_cast<Drivers::CloudflareD1Driver*>(facade->connection.get()), nullptr);
            continue;
        }
        if (kind == "MySQL") {
            EXPECT_NE(dynamic_cast<Drivers::MySQLDriver*>(facade->connection.get()), nullptr);
            continue;
        }
        if (kind == "MariaDB") {
            EXPECT_NE(dynamic_cast<Drivers::MariaDBDriver*>(facade->connection.get()), nullptr);
            continue;
        }
        if (kind == "PostgreSQL") {
            EXPECT_NE(dynamic_cast<Drivers::PostgreSQLDriver*>(facade->connection.get()), nullptr);
            continue;
        }
        if (kind == "Greenplum") {
            EXPECT_NE(dynamic_cast<Drivers::GreenplumDriver*>(facade->connection.get()), nullptr);
            continue;
        }
        // The other kinds reach no server in this build yet: opening reports it.
        auto* standin = dynamic_cast<Drivers::UnavailableDriver*>(facade->connection.get());
        ASSERT_NE(standin, nullptr) << kind;
        standin->init_connection(ConnectionParams{});
        EXPECT_EQ(standin->get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
        EXPECT_EQ(standin->get_message(), "The " + kind + " driver is not available yet.");
    }
}

TEST(DriverModelChoice, OtherNamesGetNoDriverAndComingSoon)
{
    for (const std::string kind : {"Elasticsearch", "mysql", "postgres", "", "Mongo "}) {
        auto facade = facade_of_kind(kind);
        EXPECT_EQ(facade->connection, nullptr) << kind;
        EXPECT_EQ(facade->message, "Coming soon!") << kind;
    }
}

TEST(DriverModelChoice, StandInAnswersEveryCallWithItsSentence)
{
    auto facade = facade_of_kind("Oracle");
    bool done = false;
    std::shared_ptr<SQLResult> result;
    facade->execute_query("SELECT 1", [&](const auto& r) {
        result = r;
        done = true;
    });
    drive_until([&] { return done; });
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ(result->message.value_or(""), "The Oracle driver is not available yet.");
    const auto begun = facade->begin_transaction();
    EXPECT_FALSE(begun.ok);
    EXPECT_EQ(begun.message, "The Oracle driver is not available yet.");
}

// ---- Titles, file names and quoting ------------------------------------------

class FixedInfoDriver : public Ostrel::Test::SQLiteTestDriver {
public:
    std::string info = "S";
    std::string get_server_info() override { return info; }
};

TEST(DriverModelTitle, PartsInOrderPerKind)
{
    auto driver = std::make_shared<FixedInfoDriver>();
    SQLiteFacade c("PostgreSQL", driver);
    c.conn->set_tag(std::string("prod"));
    c.conn->set_use_ssh_tunnel(1);
    c.conn->set_name(std::string("N"));
    c.facade->set_db_name("D");
    EXPECT_EQ(c.facade->get_connection_title(), "PROD | S  :  SSH  :  N  :  D");

    c.conn->set_db_driver(std::string("LibSQL"));
    EXPECT_EQ(c.facade->get_connection_title(), "PROD | S  :  SSH  :  N");

    c.conn->set_tag(std::string(""));
    c.conn->set_use_ssh_tunnel(0);
    c.conn->set_db_driver(std::string("SQLite"));
    c.conn->set_db_path(std::string("/data/shop.db"));
    EXPECT_EQ(c.facade->get_connection_title(), "S  :  N  :  shop.db");

    driver->info = "";
    EXPECT_EQ(c.facade->get_connection_title(), "Collecting database information...");
    c.facade->set_connection(nullptr);
    EXPECT_EQ(c.facade->get_connection_title(), "");
}

TEST(DriverModelTitle, SummaryNamesDriverConnectionAndDatabase)
{
    auto driver = std::make_shared<FixedInfoDriver>();
    driver->info = "PostgreSQL 15.4  :  x86_64";
    SQLiteFacade c("PostgreSQL", driver);
    c.conn->set_name(std::string("N"));
    c.facade->set_db_name("shop");
    EXPECT_EQ(c.facade->get_connection_summary(), "- Driver: PostgreSQL 15.4\n- Name: N\n- Database: shop");

    // Without a driver the saved kind names the driver.
    c.facade->set_connection(nullptr);
    EXPECT_EQ(c.facade->get_connection_summary(), "- Driver: PostgreSQL\n- Name: N\n- Database: shop");
}

TEST(DriverModelTitle, FileNamesOfFileDatabases)
{
    gchar* folder = g_dir_make_tmp("ostrel-facade-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string main_db = std::string(folder) + "/main.db";
    const std::string other_db = std::string(folder) + "/other.db";
    g_file_set_contents(main_db.c_str(), "", 0, nullptr);
    g_file_set_contents(other_db.c_str(), "", 0, nullptr);

    SQLiteFacade c("SQLite");
    c.conn->set_db_path(main_db);
    EXPECT_EQ(c.facade->get_file_name(), "main.db");
    c.facade->set_db_name("other.db"); // a file next to it
    EXPECT_EQ(c.facade->get_file_name(), "other.db");
    c.facade->set_db_name("missing.db"); // no such file: the saved path
    EXPECT_EQ(c.facade->get_file_name(), "main.db");

    c.conn->set_db_driver(std::string("DuckDB"));
    c.conn->set_db_path(std::string("  MD:my_db"));
    c.facade->set_db_name("cloud");
    EXPECT_EQ(c.facade->get_file_name(), "cloud");
    c.conn->set_db_path(main_db);
    EXPECT_EQ(c.facade->get_file_name(), "main.db");

    g_remove(main_db.c_str());
    g_remove(other_db.c_str());
    g_rmdir(folder);
    g_free(folder);
}

TEST(DriverModelTitle, NamesQuotedPerKind)
{
    struct Case {
        const char* kind;
        const char* name;
        const char* quoted;
    };
    const Case cases[] = {
        {"PostgreSQL", "order", "\"order\""},   // a keyword
        {"PostgreSQL", "ab", "\"ab\""},         // inside "abort"
        {"PostgreSQL", "customer", "customer"},
        {"PostgreSQL", "Customer", "\"Customer\""},
        {"Redshift", "a-b", "\"a-b\""},
        {"MySQL", "a-b", "`a-b`"},
        {"MariaDB", "two words", "`two words`"},
        {"MySQL", "MixedCase", "MixedCase"},
        {"SQLite", "Users", "\"Users\""},
        {"LibSQL", "users", "users"},
        {"Cassandra", "a b", "\"a b\""},
        {"MicrosoftSQLServer", "a b", "[a b]"},
        {"MicrosoftSQLServer", "orders", "orders"},
        {"Oracle", "EMPLOYEES", "EMPLOYEES"},
        {"Oracle", "employees", "\"employees\""},
        {"Oracle", "EMP", "\"EMP\""}, // emp occurs within "empty"
        {"Snowflake", "a\"b", "\"a\"\"b\""},
        {"Snowflake", "A\"B", "A\"B"},
        {"Redis", "Any Name", "Any Name"},
        {"Unknown", "order", "order"},
    };
    for (const auto& c : cases) {
        auto facade = facade_of_kind(c.kind);
        EXPECT_EQ(facade->quote_item_if_needed(c.name), c.quoted) << c.kind << " " << c.name;
    }
}

TEST(DriverModelTitle, DatabaseNameChangeSchedulesOneTitleUpdate)
{
    SQLiteFacade c;
    c.facade->set_db_name("shop");
    c.facade->set_db_name("shop");
    drain();
    EXPECT_EQ(c.workspace.title_updates, 1);

    // From a worker thread the update still arrives on the main loop.
    std::thread([&] { c.facade->set_db_name("crm"); }).join();
    drive_until([&] { return c.workspace.title_updates == 2; });
    EXPECT_EQ(c.facade->get_db_name(), "crm");
}

// ---- Worker threads -------------------------------------------------------------

TEST(DriverModelWorkers, WithoutDriverTheFixedResultsArriveLater)
{
    SQLiteFacade c;
    c.facade->set_connection(nullptr);
    bool data_done = false;
    bool query_done = false;
    bool items_done = false;
    std::shared_ptr<SQLResult> data;
    std::shared_ptr<SQLResult> query;
    SQLItemList items{nullptr};
    c.facade->schemas = {SQLSchema::create("kept")};
    c.facade->fetch_item_data(c.table("t"), nullptr, [&](const auto& r) {
        data = r;
        data_done = true;
    });
    c.facade->execute_query("SELECT 1", [&](const auto& r) {
        query = r;
        query_done = true;
    });
    c.facade->load_table_items_for_schema("main", [&](const SQLItemList& list) {
        items = list;
        items_done = true;
    });
    bool schemas_done = false;
    c.facade->load_schemas([&] { schemas_done = true; });
    // Never inside the starting call.
    EXPECT_FALSE(data_done || query_done || items_done || schemas_done);
    drive_until([&] { return data_done && query_done && items_done && schemas_done; });

    EXPECT_EQ(data->status, SQL_RESULT_STATUS_DISCONNECTED);
    EXPECT_EQ(data->message.value_or(""), "Connection is closed");
    EXPECT_EQ(data->query.value_or("?"), "");
    EXPECT_EQ(query->status, SQL_RESULT_STATUS_DISCONNECTED);
    EXPECT_EQ(query->query.value_or(""), "SELECT 1");
    ASSERT_NE(query->columns, nullptr);
    EXPECT_TRUE(query->columns->empty());
    EXPECT_TRUE(items.empty());
    ASSERT_EQ(c.facade->schemas.size(), 1u);
    EXPECT_EQ(c.facade->schemas[0]->name, "kept");
    // The loading indicator was never touched.
    EXPECT_EQ(c.workspace.tasks, 0);
    EXPECT_EQ(c.workspace.task_drops_to_zero, 0);

    bool structure_done = false;
    std::shared_ptr<SQLResult> structure;
    c.facade->fetch_item_structure(c.table("t"), [&](const auto& r) {
        structure = r;
        structure_done = true;
    });
    drive_until([&] { return structure_done; });
    EXPECT_EQ(structure->status, SQL_RESULT_STATUS_DISCONNECTED);
}

TEST(DriverModelWorkers, DriverRunsOnAWorkerAndTheResultOnTheMainLoop)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b');");
    const auto main_thread = std::this_thread::get_id();
    std::thread::id driver_thread;
    c.driver->before_statement = [&](const std::string&) { driver_thread = std::this_thread::get_id(); };

    bool done = false;
    int tasks_in_callback = -1;
    std::thread::id callback_thread;
    std::shared_ptr<SQLResult> result;
    c.facade->execute_query("SELECT name FROM t ORDER BY id", [&](const auto& r) {
        callback_thread = std::this_thread::get_id();
        tasks_in_callback = c.workspace.tasks;
        result = r;
        done = true;
    });
    EXPECT_EQ(c.workspace.tasks, 1); // raised at once
    EXPECT_FALSE(done);
    drive_until([&] { return done; });
    EXPECT_NE(driver_thread, main_thread);
    EXPECT_EQ(callback_thread, main_thread);
    // The decrement is deferred past the callback.
    EXPECT_EQ(tasks_in_callback, 1);
    drive_until([&] { return c.workspace.tasks == 0; });
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK);
    ASSERT_EQ(result->rows->size(), 2u);
    EXPECT_EQ(result->rows->at(1)->raw(0).value_or(""), "b");

    // The executed statement reaches the console, on the main thread.
    drive_until([&] { return !c.workspace.console.empty(); });
    EXPECT_EQ(c.workspace.console.back(), "SELECT name FROM t ORDER BY id");
    EXPECT_EQ(c.workspace.console_threads.back(), main_thread);
}

TEST(DriverModelWorkers, FollowUpFromACallbackKeepsTheTaskCountUp)
{
    SQLiteFacade c;
    bool second = false;
    c.facade->execute_query("SELECT 1", [&](const auto&) {
        c.facade->execute_query("SELECT 2", [&](const auto&) { second = true; });
    });
    drive_until([&] { return second; });
    drive_until([&] { return c.workspace.tasks == 0; });
    EXPECT_EQ(c.workspace.task_drops_to_zero, 1);
}

TEST(DriverModelWorkers, FetchesOfOneItem)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL); CREATE INDEX t_name ON t(name);"
           "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');");
    auto t = c.table("t");

    size_t columns_at_completion = 0;
    auto data = c.result_of([&](auto done) {
        c.facade->fetch_item_data(t, nullptr, [&, done](const auto& r) {
            columns_at_completion = t->cached_columns.size();
            done(r);
        });
    });
    ASSERT_EQ(data->rows->size(), 3u);
    EXPECT_EQ(data->item, t);
    EXPECT_EQ(columns_at_completion, 2u);

    auto count = c.result_of([&](auto done) { c.facade->count_item_rows(t, nullptr, done); });
    EXPECT_EQ(count->rows_count, 3);

    auto index = c.result_of([&](auto done) { c.facade->fetch_item_index(t, done); });
    ASSERT_EQ(index->status, SQL_RESULT_STATUS_OK);
    ASSERT_EQ(index->rows->size(), 1u);
    EXPECT_EQ(index->rows->front()->raw(0).value_or(""), "t_name");

    auto checks = c.result_of([&](auto done) { c.facade->fetch_item_checks(t, done); });
    EXPECT_EQ(checks->item, t);
    auto triggers = c.result_of([&](auto done) { c.facade->fetch_item_triggers(t, done); });
    EXPECT_EQ(triggers->item, t);

    bool done = false;
    std::vector<std::string> definition{"x"};
    c.facade->fetch_item_definition(t, [&](const std::vector<std::string>& d) {
        definition = d;
        done = true;
    });
    drive_until([&] { return done; });
    EXPECT_TRUE(definition.empty());

    auto param = SQLQueryParam::create();
    param->limit = 7;
    EXPECT_EQ(c.facade->fetch_rows_query(t, param), "SELECT * FROM \"t\" LIMIT 7;");
    c.facade->set_connection(nullptr);
    EXPECT_EQ(c.facade->fetch_rows_query(t, param), "");
}

TEST(DriverModelWorkers, StructureWithChecksOnlyForExistingTables)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, qty INTEGER CHECK (qty > 0));");
    auto has_check_column = [](const std::shared_ptr<SQLResult>& result) {
        for (const auto& column : *result->columns)
            if (column->name == "check")
                return true;
        return false;
    };
    auto t = c.table("t");
    auto plain = c.result_of([&](auto done) { c.facade->fetch_item_structure(t, done); });
    ASSERT_EQ(plain->status, SQL_RESULT_STATUS_OK);
    EXPECT_FALSE(has_check_column(plain));
    auto with = c.result_of([&](auto done) { c.facade->fetch_item_structure_with_checks(t, done); });
    EXPECT_TRUE(has_check_column(with));

    t->will_insert = true;
    auto staged = c.result_of([&](auto done) { c.facade->fetch_item_structure_with_checks(t, done); });
    EXPECT_FALSE(has_check_column(staged));
}

TEST(DriverModelWorkers, ColumnNamesArriveWithTheNextCall)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER, name TEXT); INSERT INTO t VALUES (1, 'a');");
    auto t = c.table("t");
    EXPECT_TRUE(c.facade->get_column_names(t).empty());
    drive_until([&] { return c.workspace.task_drops_to_zero == 1; });
    EXPECT_EQ(c.facade->get_column_names(t), (std::vector<std::string>{"id", "name"}));
}

// ---- Shutdown and liveness -----------------------------------------------------------

TEST(DriverModelLifecycle, ShutdownClosesTheDriverOnAThreadAndDetaches)
{
    SQLiteFacade c;
    c.facade->shutdown();
    EXPECT_EQ(c.facade->connection, nullptr);
    EXPECT_EQ(c.facade->workspace, nullptr);
    EXPECT_EQ(c.facade->status, SQL_DRIVER_STATUS_ACTIVE); // not changed here
    EXPECT_TRUE(Ostrel::Test::wait_until([&] { return !c.driver->connected; }));
}

TEST(DriverModelLifecycle, ShutdownDuringAnOpenLeavesTheDriverOpen)
{
    SQLiteFacade c;
    c.facade->status = SQL_DRIVER_STATUS_CONNECTING;
    c.facade->shutdown();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(c.driver->connected);
}

TEST(DriverModelLifecycle, OperationStartedBeforeShutdownStillCompletes)
{
    SQLiteFacade c;
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    c.driver->before_statement = [&](const std::string&) {
        std::unique_lock<std::mutex> guard(lock);
        cv.wait(guard, [&] { return release; });
    };
    bool done = false;
    std::shared_ptr<SQLResult> result;
    c.facade->execute_query("SELECT 42", [&](const auto& r) {
        result = r;
        done = true;
    });
    c.facade->status = SQL_DRIVER_STATUS_CONNECTING; // keep the driver open for the query
    c.facade->shutdown();
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    cv.notify_all();
    drive_until([&] { return done; });
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(result->rows->front()->raw(0).value_or(""), "42");
    // The statement is no longer relayed to a console.
    EXPECT_TRUE(c.workspace.console.empty());
}

class CountingStatusDriver : public Ostrel::Test::SQLiteTestDriver {
public:
    std::atomic<int> status_calls{0};
    SQLDriverStatus get_status() override
    {
        ++status_calls;
        return SQLiteTestDriver::get_status();
    }
};

TEST(DriverModelLifecycle, LivenessProbe)
{
    auto driver = std::make_shared<CountingStatusDriver>();
    SQLiteFacade c("SQLite", driver);
    auto probe = [&]() {
        bool done = false;
        bool alive = false;
        c.facade->is_alive([&](bool a) {
            alive = a;
            done = true;
        });
        EXPECT_FALSE(done);
        drive_until([&] { return done; });
        return alive;
    };
    EXPECT_TRUE(probe());
    EXPECT_EQ(driver->status_calls, 1);
    c.facade->status = SQL_DRIVER_STATUS_CONNECTING;
    EXPECT_TRUE(probe());
    EXPECT_EQ(driver->status_calls, 1); // not asked while connecting
    c.facade->status = SQL_DRIVER_STATUS_ACTIVE;
    driver->connected = false;
    EXPECT_FALSE(probe());
    c.facade->set_connection(nullptr);
    EXPECT_FALSE(probe());
}

} // namespace
} // namespace Ostrel::Models
