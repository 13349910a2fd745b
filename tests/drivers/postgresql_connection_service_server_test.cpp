// A PostgreSQL connection opened the way the program opens it: through the
// connection service and the facade, which choose the real PostgreSQL
// driver; the tree, a query bound to its table on a worker thread, a stream
// and a committed edit.

#include "models/driver_model_facade_support.hpp"

#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "postgresql_test_driver.hpp"
#include "services/connection_service.hpp"

#include <atomic>

namespace Ostrel::Test {
namespace {

using Services::ConnectionService;

class PgServiceWorkspace : public RecordingWorkspace {
public:
    void show_bootstrap_error(const std::string&, const std::string& text, std::function<void()>) override
    {
        errors.push_back(text);
    }
    void show_info(const std::string&) override {}
    void test_finished() override {}
};

TEST(PostgreSQLConnectionService, OpenBrowseQueryStreamAndCommit)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_PG_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_PG_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_PG_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_PG_SSL_CA");
    const std::string schema = unique_name("ost_service");
    auto admin = std::make_shared<PostgreSQLTestDriver>();
    admin->init_connection(*pg_test_params());
    ASSERT_EQ(admin->run(nullptr, "CREATE SCHEMA " + schema + "; CREATE TABLE " + schema +
                                      ".orders (id int PRIMARY KEY, item text, qty int); INSERT INTO " + schema +
                                      ".orders VALUES (1, 'tea', 1), (2, 'cake', 2), (3, 'jam', 3)")
                  ->status,
              SQL_RESULT_STATUS_OK);

    PgServiceWorkspace workspace;
    auto service = ConnectionService::create(&workspace, false);
    auto conn = Models::ConnectionModel::create();
    conn->set_db_driver(std::string("PostgreSQL"));
    conn->set_name(std::string("server"));
    conn->set_db_host(host);
    conn->set_db_port(port);
    conn->set_db_user(user);
    conn->set_db_name(std::string("postgres"));
    conn->set_ssl_mode(5);
    conn->set_ssl_key_path_3(ca);
    conn->set_db_use_command_line_password(1); // asks every time
    service->temp_password = password;

    auto outcomes = std::make_shared<std::vector<SQLDriverStatus>>();
    service->open(conn, std::nullopt, [outcomes](const auto&, SQLDriverStatus status) { outcomes->push_back(status); });
    ASSERT_TRUE(drive_until([&] { return !outcomes->empty(); }));
    drain(100);
    ASSERT_EQ(*outcomes, std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE}) << ::testing::PrintToString(workspace.errors);
    const auto facade = service->get_driver();
    ASSERT_TRUE(dynamic_cast<Drivers::PostgreSQLDriver*>(facade->connection.get()));
    EXPECT_NE(facade->connection->get_server_info().find("  :  TLS"), std::string::npos);

    facade->root = facade->connection->get_item(facade);
    facade->selected_schema = SQLSchema::create(schema);
    std::shared_ptr<SQLItem> section;
    for (const auto& child : facade->root->children)
        if (child->type == SQL_ITEM_TYPE_TABLE_SECTION)
            section = child;
    ASSERT_TRUE(section);
    bool loaded = false;
    facade->reload_children(section, [&] { loaded = true; });
    ASSERT_TRUE(drive_until([&] { return loaded; }));
    ASSERT_EQ(section->children.size(), 1u);
    auto orders = section->children.front();

    // A query on a worker thread is bound to the tree's table.
    std::shared_ptr<SQLResult> bound;
    facade->execute_query("SELECT item, qty FROM " + schema + ".orders ORDER BY id", [&](const auto& r) { bound = r; });
    ASSERT_TRUE(drive_until([&] { return bound != nullptr; }));
    EXPECT_EQ(bound->status, SQL_RESULT_STATUS_OK) << bound->message.value_or("");
    EXPECT_EQ(bound->item, orders);

    auto stream = SQLResult::create(facade);
    std::atomic<int> streamed{0};
    stream->signal_on_receive_row().connect([&](const std::shared_ptr<SQLRow>&, bool) { ++streamed; });
    bool finished = false;
    facade->execute_query_stream(stream, "SELECT * FROM " + schema + ".orders", [&] { finished = true; });
    ASSERT_TRUE(drive_until([&] { return finished; }));
    EXPECT_EQ(streamed, 3);
    EXPECT_EQ(stream->item, orders);

    facade->connection->load_meta(facade, orders);
    const auto page = facade->connection->fetch_rows(facade, orders, SQLQueryParam::create());
    ASSERT_EQ(page->rows->size(), 3u);
    auto second = page->rows->at(1);
    second->update_name("qty", "20");
    orders->add_update(second, SQL_ROW_TYPE_DATA);
    ASSERT_TRUE(facade->has_pending_changes());
    service->commit();
    EXPECT_TRUE(workspace.errors.empty()) << ::testing::PrintToString(workspace.errors);
    EXPECT_FALSE(facade->has_pending_changes());
    auto read = admin->run(nullptr, "SELECT string_agg(item || ',' || qty, ';' ORDER BY id) FROM " + schema + ".orders");
    EXPECT_EQ(read->rows->front()->raw(0), "tea,1;cake,20;jam,3");

    service->shutdown();
    drain(100);
    admin->run(nullptr, "DROP SCHEMA " + schema + " CASCADE");
}

} // namespace
} // namespace Ostrel::Test
