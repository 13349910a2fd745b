// A SQLite file opened the way the program opens it: through the connection
// service and the facade, with the real SQLite driver.

#include "models/driver_model_facade_support.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_driver.hpp"
#include "services/connection_service.hpp"

#include <glib/gstdio.h>
#include <sqlite3.h>

namespace Ostrel::Test {
namespace {

using Models::DriverModel;
using Services::ConnectionService;

class ServiceWorkspace : public RecordingWorkspace {
public:
    std::vector<std::pair<std::string, std::string>> dialogs;
    void show_bootstrap_error(const std::string& title, const std::string& text,
                              std::function<void()>) override
    {
        dialogs.emplace_back(title, text);
    }
    void show_info(const std::string&) override {}
    void test_finished() override {}
};

// The text of `sql` on `file`, read through the library, rows as "a,b;".
std::string read_back(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                out += std::string(text ? reinterpret_cast<const char*>(text) : "NULL") +
                       (i + 1 < sqlite3_column_count(stmt) ? "," : ";");
            }
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

struct SQLiteConnectionService : ::testing::Test {
    ServiceWorkspace workspace;
    std::shared_ptr<ConnectionService> service = ConnectionService::create(&workspace, false);
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    std::string folder;
    std::string file;

    void SetUp() override
    {
        gchar* dir = g_dir_make_tmp("ostrel-sqlite-open-XXXXXX", nullptr);
        folder = dir;
        g_free(dir);
        file = folder + "/shop.db";
        conn->set_db_driver(std::string("SQLite"));
        conn->set_name(std::string("Local"));
        conn->set_db_path(file);
    }
    void TearDown() override
    {
        service->shutdown();
        drain(50);
        g_remove(file.c_str());
        g_remove((file + "-journal").c_str());
        g_rmdir(folder.c_str());
    }
    std::vector<SQLDriverStatus> open_and_wait()
    {
        auto outcomes = std::make_shared<std::vector<SQLDriverStatus>>();
        service->open(conn, std::nullopt,
                      [outcomes](const auto&, SQLDriverStatus status) { outcomes->push_back(status); });
        drive_until([&] { return !outcomes->empty(); });
        drain(50);
        return *outcomes;
    }
};

TEST_F(SQLiteConnectionService, OpenListQueryStreamAndCommit)
{
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE orders(id INTEGER PRIMARY KEY, item TEXT, qty INTEGER);"
                     "INSERT INTO orders(item, qty) VALUES ('tea', 1), ('cake', 2), ('jam', 3);"
                     "CREATE VIEW big_orders AS SELECT * FROM orders WHERE qty > 1;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    const auto facade = service->get_driver();
    ASSERT_TRUE(facade);
    ASSERT_TRUE(dynamic_cast<Drivers::SQLiteDriver*>(facade->connection.get()));
    EXPECT_NE(facade->connection->get_server_info().find("SQLite 3."), std::string::npos);

    // The tree: the table section lists the table and the view.
    facade->root = facade->connection->get_item(facade);
    facade->selected_schema = SQLSchema::create(facade->get_file_name());
    std::shared_ptr<SQLItem> section;
    for (const auto& child : facade->root->children)
        if (child->type == SQL_ITEM_TYPE_TABLE_SECTION)
            section = child;
    ASSERT_TRUE(section);
    bool loaded = false;
    facade->reload_children(section, [&] { loaded = true; });
    drive_until([&] { return loaded; });
    std::vector<std::string> names;
    for (const auto& item : section->children)
        names.push_back(item->name);
    EXPECT_EQ(names, (std::vector<std::string>{"big_orders", "orders"}));

    // A query whose rows stream in.
    auto result = SQLResult::create(facade);
    result->cache_row = true;
    std::atomic<int> streamed{0};
    result->signal_on_receive_row().connect([&](const std::shared_ptr<SQLRow>&, bool) { ++streamed; });
    bool finished = false;
    facade->execute_query_stream(result, "SELECT item, qty FROM orders ORDER BY id;", [&] { finished = true; });
    drive_until([&] { return finished; });
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK) << result->message.value_or("");
    EXPECT_EQ(streamed, 3);
    ASSERT_EQ(result->rows->size(), 3u);
    EXPECT_EQ(result->rows->at(1)->raw(0), "cake");
    // Read on a worker thread, the result is still bound to its table.
    ASSERT_TRUE(result->item);
    EXPECT_EQ(result->item->name, "orders");

    // A staged edit committed to the file.
    auto orders = facade->find_item_named("orders");
    ASSERT_TRUE(orders);
    facade->connection->load_meta(facade, orders);
    auto param = std::make_shared<SQLQueryParam>();
    const auto page = facade->connection->fetch_rows(facade, orders, param);
    ASSERT_EQ(page->rows->size(), 3u);
    auto second = page->rows->at(1);
    second->update_name("qty", "20");
    orders->add_update(second, SQL_ROW_TYPE_DATA);
    ASSERT_TRUE(facade->has_pending_changes());
    facade->commit();
    EXPECT_TRUE(workspace.errors.empty()) << workspace.errors.front();
    EXPECT_FALSE(facade->has_pending_changes());
    EXPECT_EQ(read_back(file, "SELECT item, qty FROM orders ORDER BY id"), "tea,1;cake,20;jam,3;");
}

TEST_F(SQLiteConnectionService, MistypedPathFailsAndCreatesNothing)
{
    conn->set_db_path(folder + "/shpo.db");
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    EXPECT_FALSE(g_file_test((folder + "/shpo.db").c_str(), G_FILE_TEST_EXISTS));
    ASSERT_FALSE(workspace.errors.empty());
    EXPECT_NE(workspace.errors.back().find("does not exist"), std::string::npos) << workspace.errors.back();
}

} // namespace
} // namespace Ostrel::Test
