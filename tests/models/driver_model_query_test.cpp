#include "driver_model_facade_support.hpp"

#include "drivers/sql_result.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Ostrel::Models {
namespace {

using Ostrel::Test::drive_until;
using Ostrel::Test::SQLiteFacade;

// Gives every query a chain of results; `items[i]`, when set, is attached
// to the i-th result.
class ChainDriver : public Ostrel::Test::SQLiteTestDriver {
public:
    std::vector<std::shared_ptr<SQLItem>> items;

    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override
    {
        auto head = SQLiteTestDriver::execute_query(driver, query);
        attach(driver, head);
        return head;
    }
    void execute_query_async(const DriverPtr& driver, const std::string& query,
                             const ResultPtr& result) override
    {
        SQLiteTestDriver::execute_query_async(driver, query, result);
        attach(driver, result);
    }

private:
    void attach(const DriverPtr& driver, const ResultPtr& head)
    {
        ResultPtr current = head;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) {
                current->next_result = SQLResult::create(driver);
                current = current->next_result;
            }
            current->item = items[i];
        }
    }
};

TEST(DriverModelQuery, DefaultErrorPositionPerKind)
{
    struct Case {
        const char* kind;
        SQLResultStatus status;
        int32_t position;
        int32_t expected;
    };
    const Case cases[] = {
        {"MySQL", SQL_RESULT_STATUS_ERROR, -1, 1},
        {"MariaDB", SQL_RESULT_STATUS_ERROR, -1, 1},
        {"MicrosoftSQLServer", SQL_RESULT_STATUS_ERROR, -1, 1},
        {"LibSQL", SQL_RESULT_STATUS_ERROR, -1, 1},
        {"CloudflareD1", SQL_RESULT_STATUS_ERROR, -1, 1},
        {"PostgreSQL", SQL_RESULT_STATUS_ERROR, -1, -1},
        {"SQLite", SQL_RESULT_STATUS_ERROR, -1, -1},
        {"MySQL", SQL_RESULT_STATUS_OK, -1, -1},
        {"MySQL", SQL_RESULT_STATUS_ERROR, 17, 17},
        {"MySQL", SQL_RESULT_STATUS_DISCONNECTED, -1, -1},
    };
    for (const auto& c : cases) {
        auto conn = ConnectionModel::create();
        conn->set_db_driver(std::string(c.kind));
        auto facade = DriverModel::create(conn);
        auto result = SQLResult::create(facade);
        result->status = c.status;
        result->error_position = c.position;
        facade->set_default_error_pos(result);
        EXPECT_EQ(result->error_position, c.expected) << c.kind << " " << int(c.status) << " " << c.position;
    }
}

TEST(DriverModelQuery, DriverErrorsArriveWithTheDefaultPosition)
{
    SQLiteFacade c("MySQL");
    auto result = c.result_of([&](auto done) { c.facade->execute_query("SELEC 1", done); });
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_NE(result->message.value_or("").find("syntax error"), std::string::npos);
    EXPECT_EQ(result->error_position, 1);
}

TEST(DriverModelQuery, ChainItemsGetTheirMetadataBeforeDelivery)
{
    auto driver = std::make_shared<ChainDriver>();
    SQLiteFacade c("SQLite", driver);
    c.exec("CREATE TABLE t (a INTEGER, b INTEGER, PRIMARY KEY (b, a));");
    auto t = c.table("t");
    driver->items = {nullptr, t, nullptr};
    bool meta_loaded_before = false;
    auto result = c.result_of([&](auto done) {
        c.facade->execute_query("SELECT 1", [&, done](const auto& r) {
            meta_loaded_before = t->is_meta_loaded;
            done(r);
        });
    });
    EXPECT_TRUE(meta_loaded_before);
    EXPECT_EQ(driver->meta_loads, 1);
    EXPECT_EQ(t->primary->val(), (std::vector<std::string>{"b", "a"}));
    ASSERT_NE(result->next_result, nullptr);
    EXPECT_EQ(result->next_result->item, t);
}

TEST(DriverModelQuery, ATableAttachedTwiceIsLoadedOnce)
{
    auto driver = std::make_shared<ChainDriver>();
    SQLiteFacade c("SQLite", driver);
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY);");
    auto t = c.table("t");
    driver->items = {t, nullptr, t};
    c.result_of([&](auto done) { c.facade->execute_query("SELECT 1", done); });
    EXPECT_EQ(driver->meta_loads, 1);
    EXPECT_TRUE(t->is_meta_loaded);
}

TEST(DriverModelQuery, StreamedRowsOnTheWorkerThenOneCompletion)
{
    auto driver = std::make_shared<ChainDriver>();
    SQLiteFacade c("SQLite", driver);
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c');");
    auto t = c.table("t");
    driver->items = {t};
    const auto main_thread = std::this_thread::get_id();

    auto result = SQLResult::create(c.facade);
    std::mutex lock;
    std::vector<std::string> rows;
    std::vector<bool> last_flags;
    std::atomic<int> rows_on_main{0};
    int completes = 0;
    size_t rows_at_complete = 0;
    bool meta_at_complete = false;
    result->signal_on_receive_row().connect([&](const std::shared_ptr<SQLRow>& row, bool last) {
        if (std::this_thread::get_id() == main_thread)
            ++rows_on_main;
        std::lock_guard<std::mutex> guard(lock);
        rows.push_back(row->raw(1).value_or(""));
        last_flags.push_back(last);
    });
    result->signal_on_query_complete().connect([&] {
        ++completes;
        std::lock_guard<std::mutex> guard(lock);
        rows_at_complete = rows.size();
        meta_at_complete = t->is_meta_loaded;
    });
    bool done = false;
    int completes_at_done = -1;
    c.facade->execute_query_stream(result, "SELECT * FROM t ORDER BY id", [&] {
        completes_at_done = completes;
        done = true;
    });
    drive_until([&] { return done; });
    EXPECT_EQ(rows, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(last_flags, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(rows_on_main, 0);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(completes_at_done, 1);
    EXPECT_EQ(rows_at_complete, 3u);
    EXPECT_TRUE(meta_at_complete);
    // The facade keeps no rows unless the result asks for them.
    EXPECT_TRUE(result->rows->empty());
}

TEST(DriverModelQuery, StreamWithoutDriverCompletesDuringTheCall)
{
    SQLiteFacade c;
    c.facade->set_connection(nullptr);
    auto result = SQLResult::create(c.facade);
    int rows = 0;
    int completes = 0;
    result->signal_on_receive_row().connect([&](const auto&, bool) { ++rows; });
    result->signal_on_query_complete().connect([&] { ++completes; });
    bool done = false;
    c.facade->execute_query_stream(result, "SELECT 1", [&] { done = true; });
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(done);
    drive_until([&] { return done; });
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_DISCONNECTED);
    EXPECT_EQ(result->message.value_or(""), "Connection is closed");
    EXPECT_EQ(result->query.value_or(""), "SELECT 1");
    EXPECT_TRUE(result->columns->empty());
    EXPECT_TRUE(result->rows->empty());
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(completes, 1);
}

TEST(DriverModelQuery, ReconnectDuringAStreamSkipsTheMetadata)
{
    auto driver = std::make_shared<ChainDriver>();
    SQLiteFacade c("SQLite", driver);
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2);");
    auto t = c.table("t");
    driver->items = {t};
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    driver->before_statement = [&](const std::string&) {
        std::unique_lock<std::mutex> guard(lock);
        cv.wait(guard, [&] { return release; });
    };
    auto result = SQLResult::create(c.facade);
    std::atomic<int> rows{0};
    int completes = 0;
    result->signal_on_receive_row().connect([&](const auto&, bool) { ++rows; });
    result->signal_on_query_complete().connect([&] { ++completes; });
    bool done = false;
    c.facade->execute_query_stream(result, "SELECT * FROM t", [&] { done = true; });

    // Reconnected with another driver while the query runs.
    c.facade->set_connection(std::make_shared<Ostrel::Test::SQLiteTestDriver>());
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    cv.notify_all();
    drive_until([&] { return done; });
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t->is_meta_loaded);
    EXPECT_EQ(driver->meta_loads, 0);
}

} // namespace
} // namespace Ostrel::Models
