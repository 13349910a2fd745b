#include "d1_test_server.hpp"

#include "drivers/cloudflare_d1_client.hpp"
#include "drivers/cloudflare_d1_driver.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
using Drivers::CloudflareD1Client;
using Drivers::CloudflareD1Driver;
using Drivers::CloudflareD1QueryResponseData;

struct D1Fixture : ::testing::Test {
    Ostrel::Test::D1TestServer server;
    std::shared_ptr<CloudflareD1Driver> driver;
    std::shared_ptr<Models::DriverModel> facade;

    void SetUp() override
    {
        CloudflareD1Client::Options options;
        options.ca_file = server.ca_file();
        options.timeout_seconds = 5;
        driver = std::make_shared<CloudflareD1Driver>(server.base(), options);
        facade = Models::DriverModel::create(Models::ConnectionModel::create());
        connect(server.token);
    }

    void connect(const std::string& token)
    {
        Models::ConnectionParams params;
        params.host = server.account;
        params.name = server.database;
        params.pass = token;
        driver->init_connection(params);
    }
};

TEST_F(D1Fixture, SendsOnePostWithBearerTokenAndSqlBody)
{
    const auto result = driver->execute_query(facade, "SELECT 1");
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << result->message.value_or("");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/client/v4/accounts/acc123/d1/database/db-1/raw");
    EXPECT_EQ(requests[0].authorization, "Bearer secret-token");
    EXPECT_EQ(requests[0].content_type, "application/json");
    EXPECT_EQ(requests[0].body, "{\"sql\":\"SELECT 1\"}");
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);
    EXPECT_EQ(driver->get_server_info(), "Cloudflare D1");
}

TEST_F(D1Fixture, ReadsTextNumbersNullAndBlobs)
{
    server.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, b BLOB, r REAL);"
                "INSERT INTO t VALUES (1, 'it''s \"q\"\\\n', x'00FF10', 1.5), (2, NULL, x'', NULL);");
    std::vector<bool> last_flags;
    auto result = SQLResult::create(facade);
    result->signal_on_receive_row().connect(
        [&](const std::shared_ptr<SQLRow>&, bool last) { last_flags.push_back(last); });
    driver->execute_query_async(facade, "SELECT id, name, b, r FROM t ORDER BY id;", result);
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << result->message.value_or("");
    ASSERT_EQ(result->columns->size(), 4u);
    EXPECT_EQ(result->columns->at(2)->name, "b");
    EXPECT_EQ(result->columns->at(2)->type_string, "unknown");
    ASSERT_EQ(result->rows->size(), 2u);
    const auto& first = result->rows->at(0);
    EXPECT_EQ(first->raw(0), "1");
    EXPECT_EQ(first->raw(1), "it's \"q\"\\\n");
    EXPECT_EQ(first->raw(2), "00FF10");
    EXPECT_EQ(first->field(2)->type, SQL_FIELD_TYPE_HEX);
    EXPECT_EQ(first->raw(3), "1.5");
    const auto& second = result->rows->at(1);
    EXPECT_EQ(second->raw(1), std::nullopt);
    EXPECT_EQ(second->raw(2), "");
    EXPECT_EQ(second->field(2)->type, SQL_FIELD_TYPE_HEX);
    EXPECT_EQ(last_flags, (std::vector<bool>{false, true}));
}

TEST_F(D1Fixture, ServiceErrorsShowTheServiceMessage)
{
    const auto result = driver->execute_query(facade, "SELECT * FROM missing;");
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ(result->message, "no such table: missing: SQLITE_ERROR\nCode: 400\n");
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);
}

TEST_F(D1Fixture, RejectedTokenDisconnectsUntilReconnected)
{
    connect("wrong");
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);
    const auto result = driver->execute_query(facade, "SELECT 1;");
    EXPECT_EQ(result->message, "Authentication error\nCode: 403\n");
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    connect(server.token);
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);
}

TEST_F(D1Fixture, ClosedDriverSendsNothing)
{
    int announced = 0;
    driver->signal_query_executed().connect([&](const std::string&) { ++announced; });
    driver->close();
    const auto result = driver->execute_query(facade, "SELECT 1;");
    EXPECT_EQ(result->message, "No connection");
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(D1Fixture, TransactionIsOneRequestThatAppliesAllOrNone)
{
    server.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL);"
                "INSERT INTO t VALUES (1, 'a');");
    // A failing statement: nothing of the commit stays.
    ASSERT_TRUE(driver->begin_transaction(facade));
    driver->execute_query(facade, "UPDATE t SET v = 'b' WHERE id = 1;");
    driver->execute_query(facade, "INSERT INTO t VALUES (2, NULL);");
    EXPECT_TRUE(server.requests().empty());
    const auto failed = driver->commit_transaction(facade);
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.message.find("NOT NULL constraint failed"), std::string::npos) << failed.message;
    EXPECT_EQ(server.scalar("SELECT v FROM t WHERE id = 1;"), "a");
    EXPECT_EQ(server.scalar("SELECT COUNT(*) FROM t;"), "1");
    ASSERT_EQ(server.sql_sent(), (std::vector<std::string>{
                                     "UPDATE t SET v = 'b' WHERE id = 1;\nINSERT INTO t VALUES (2, NULL);"}));

    // A sound commit applies every statement.
    ASSERT_TRUE(driver->begin_transaction(facade));
    driver->execute_query(facade, "UPDATE t SET v = 'b' WHERE id = 1;");
    driver->execute_query(facade, "INSERT INTO t VALUES (2, 'c');");
    EXPECT_TRUE(driver->commit_transaction(facade));
    EXPECT_EQ(server.scalar("SELECT group_concat(v, ',') FROM t;"), "b,c");

    // An aborted transaction sends nothing.
    const auto before = server.requests().size();
    ASSERT_TRUE(driver->begin_transaction(facade));
    driver->execute_query(facade, "DELETE FROM t;");
    (void)driver->abort_transaction(facade);
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(server.scalar("SELECT COUNT(*) FROM t;"), "2");
}

TEST_F(D1Fixture, ServiceRefusesExplicitTransactions)
{
    const auto result = driver->execute_query(facade, "BEGIN;");
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_ERROR);
}

TEST_F(D1Fixture, WritesReportChangedRows)
{
    server.exec("CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1), (1), (2);");
    const auto result = driver->execute_query(facade, "UPDATE t SET id = 3 WHERE id = 1;");
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(result->rows_affected, 2u);
    EXPECT_TRUE(result->columns->empty());
}

TEST_F(D1Fixture, CatalogReadsTablesKeysForeignKeysAndDefinitions)
{
    server.exec("CREATE TABLE parent (a INTEGER, b INTEGER, PRIMARY KEY (b, a));"
                "CREATE TABLE \"ch\"\"ild\" (x INTEGER, y INTEGER, FOREIGN KEY (x, y) REFERENCES parent (a, b));"
                "CREATE VIEW v AS SELECT 1 AS one;");
    const auto items = driver->get_table_items_for_schema(facade, "");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->name, "ch\"ild");
    EXPECT_EQ(items[2]->type, SQL_ITEM_TYPE_VIEW);

    auto parent = SQLItem::create("", "parent", SQL_ITEM_TYPE_TABLE, false, facade);
    driver->load_meta(facade, parent);
    EXPECT_EQ(parent->primary->val(), (std::vector<std::string>{"b", "a"}));

    auto child = items[0];
    driver->load_meta(facade, child);
    ASSERT_EQ(child->foreign_keys.size(), 1u);

    auto param = SQLQueryParam::create();
    param->limit = 10;
    EXPECT_EQ(driver->fetch_rows_query(facade, parent, param),
              "SELECT * FROM \"parent\" ORDER BY \"b\",\"a\" LIMIT 10 OFFSET 0;");
    server.exec("INSERT INTO parent VALUES (1, 2), (3, 4);");
    EXPECT_EQ(driver->count_rows(facade, parent, param)->rows_count, 2);
    EXPECT_EQ(driver->fetch_structure(facade, parent)->columns->size(), 5u);
    EXPECT_EQ(driver->fetch_structure(facade, items[2])->columns->size(), 3u);
    EXPECT_EQ(driver->fetch_definition(items[2]), (SQLStatementList{"CREATE VIEW v AS SELECT 1 AS one;"}));
}

TEST_F(D1Fixture, EditedRowsRoundTripThroughTheService)
{
    server.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, b BLOB);"
                "INSERT INTO t VALUES (1, 'x', x'0A');");
    auto item = SQLItem::create("", "t", SQL_ITEM_TYPE_TABLE, false, facade);
    driver->load_meta(facade, item);
    auto param = SQLQueryParam::create();
    auto rows = driver->fetch_rows(facade, item, param)->rows.value();
    ASSERT_EQ(rows.size(), 1u);
    // Text that looks like SQL stays text; a replaced blob stays a blob.
    rows[0]->update(1, std::string("'); DROP TABLE t; --"));
    rows[0]->update(2, std::string("FF00"));
    const auto statements = driver->get_update_data_query(item, rows);
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0],
              "UPDATE \"t\" SET \"name\" = '''); DROP TABLE t; --',\"b\" = X'FF00' WHERE \"id\" = '1';");
    ASSERT_EQ(driver->execute_query(facade, statements[0])->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(server.scalar("SELECT name || '|' || hex(b) FROM t;"), "'); DROP TABLE t; --|FF00");
}

TEST(CloudflareD1Client, ParsesAnswers)
{
    auto client = CloudflareD1Client::create(std::string("https://x/raw"), std::string("t"));
    auto empty = client->parse_result(200, "");
    EXPECT_TRUE(dynamic_cast<Drivers::CloudflareD1QueryResponseEmpty*>(empty.get()));
    EXPECT_EQ(client->parse_result(200, "[]"), nullptr);
    auto broken = std::dynamic_pointer_cast<CloudflareD1QueryResponseData>(client->parse_result(200, "{"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->errors.size(), 1u);
    auto rows = std::dynamic_pointer_cast<CloudflareD1QueryResponseData>(client->parse_result(
        200, "{\"success\":true,\"result\":[{\"results\":{\"columns\":[\"a\",\"b\",\"c\"],"
             "\"rows\":[[1,\"a\"],5,[true,[0,255,16,256],null,9]]}}]}"));
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->errors.empty());
    const auto& r = rows->result.at(0)->results->rows;
    ASSERT_EQ(r.size(), 2u);
    ASSERT_EQ(r[1].size(), 3u);
    auto* t = dynamic_cast<Drivers::CloudflareD1ValueString*>(r[1][0].get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->value, "true");
    auto* blob = dynamic_cast<Drivers::CloudflareD1ValueBase64*>(r[1][1].get());
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->hex, "00FF1000");
    auto* missing = dynamic_cast<Drivers::CloudflareD1ValueString*>(r[0][2].get());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->value, std::nullopt);
    EXPECT_FALSE(client->needs_refresh_token);
    client->parse_result(401, "");
    EXPECT_TRUE(client->needs_refresh_token);
}

TEST(CloudflareD1Client, NeverSendsTheTokenWithoutHttps)
{
    auto client = CloudflareD1Client::create(std::string("http://127.0.0.1:1/raw"), std::string("t"));
    auto answer = std::dynamic_pointer_cast<CloudflareD1QueryResponseData>(client->query({"SELECT 1"}));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->success);
    ASSERT_EQ(answer->errors.size(), 1u);
    EXPECT_NE(answer->errors[0]->message.find("HTTPS"), std::string::npos);
    EXPECT_EQ(CloudflareD1Driver::endpoint("https://h", "a/../b", "d b"),
              "https://h/client/v4/accounts/a%2F..%2Fb/d1/database/d%20b/raw");
}

TEST(CloudflareD1Driver, UntrustedCertificateIsRefused)
{
    Ostrel::Test::D1TestServer server;
    CloudflareD1Client::Options options; // the system's authorities only
    options.timeout_seconds = 5;
    CloudflareD1Driver driver(server.base(), options);
    Models::ConnectionParams params;
    params.host = server.account;
    params.name = server.database;
    params.pass = server.token;
    driver.init_connection(params);
    const auto result = driver.execute_query(nullptr, "SELECT 1;");
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
