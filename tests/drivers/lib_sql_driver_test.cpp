#include "drivers/lib_sql_driver.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "libsql_test_server.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

using namespace Ostrel;
using Ostrel::Drivers::LibSQLDriver;

namespace {

std::shared_ptr<Models::DriverModel> make_facade();

class LibSQLDriverTest : public ::testing::Test {
protected:
    static Ostrel::Test::TestCertificates* certs;
    static void SetUpTestSuite() { certs = new Ostrel::Test::TestCertificates(); }
    static void TearDownTestSuite() { delete certs; }

    void SetUp() override
    {
        ASSERT_TRUE(certs->ok) << "openssl could not make the test certificates";
        db_file = certs->folder + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        server = std::make_unique<Ostrel::Test::LibSQLTestServer>(*certs, db_file, "secret");
        ASSERT_NE(server->port(), 0u);
    }

    std::unique_ptr<LibSQLDriver> connect(const std::string& url, const std::string& token = "secret")
    {
        auto driver = std::make_unique<LibSQLDriver>();
        driver->tls_ca_file = certs->ca_file;
        driver->request_timeout = 10;
        Models::ConnectionParams params;
        params.host = "127.0.0.1";
        params.url = url;
        params.pass = token;
        driver->init_connection(params);
        return driver;
    }

    std::vector<std::string> read(const std::string& sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open(db_file.c_str(), &db);
        std::vector<std::string> out;
        sqlite3_exec(db, sql.c_str(), [](void* data, int n, char** values, char**) {
            std::string line;
            for (int i = 0; i < n; ++i)
                line += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
            static_cast<std::vector<std::string>*>(data)->push_back(line);
            return 0;
        }, &out, nullptr);
        sqlite3_close(db);
        return out;
    }

    std::string db_file;
    std::unique_ptr<Ostrel::Test::LibSQLTestServer> server;
};

Ostrel::Test::TestCertificates* LibSQLDriverTest::certs = nullptr;

std::shared_ptr<Models::DriverModel> make_facade()
{
    return Models::DriverModel::create(Models::ConnectionModel::create());
}

} // namespace

TEST_F(LibSQLDriverTest, ConnectsAndSendsExactPipelineRequests)
{
    auto driver = connect(server->url());
    EXPECT_EQ(driver->version, std::string("LibSQL ") + sqlite3_libversion());
    EXPECT_EQ(driver->get_message(), "");
    server->clear_requests();
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v2/pipeline");
    EXPECT_EQ(requests[0].authorization, "Bearer secret");
    EXPECT_EQ(requests[0].content_type, "");
    EXPECT_EQ(requests[0].body,
              "{\"requests\":[{\"type\":\"execute\",\"stmt\":{\"sql\":\"SELECT 1;\"}},{\"type\":\"close\"}]}");
    EXPECT_EQ(server->open_streams(), 0u);
}

TEST_F(LibSQLDriverTest, TypedValuesBecomeTextAndHexFields)
{
    auto driver = connect(server->url());
    std::vector<std::string> announced;
    driver->signal_query_executed().connect([&](const std::string& q) { announced.push_back(q); });
    auto result = SQLResult::create();
    driver->execute_query_async(make_facade(),
                                "SELECT 'it''s' AS a, 42 AS b, 1.5 AS c, NULL AS d, x'01020aff' AS e "
                                "UNION ALL SELECT 'x', -7, 0.25, 'n', x'';",
                                result);
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << result->message.value_or("");
    ASSERT_EQ(result->columns->size(), 5u);
    EXPECT_EQ((*result->columns)[1]->name, "b");
    EXPECT_EQ((*result->columns)[1]->type_string, "unknown");
    EXPECT_EQ((*result->columns)[1]->type_id, -1);
    ASSERT_EQ(result->rows->size(), 2u);
    const auto& row = (*result->rows)[0];
    EXPECT_EQ(row->raw(0), "it's");
    EXPECT_EQ(row->raw(1), "42");
    EXPECT_EQ(row->raw(2), "1.5");
    EXPECT_EQ(row->raw(3), std::nullopt);
    EXPECT_EQ(row->raw(4), "01020AFF");
    EXPECT_EQ(row->field(4)->type, SQL_FIELD_TYPE_HEX);
    EXPECT_EQ(row->field(0)->type, SQL_FIELD_TYPE_TEXT);
    EXPECT_EQ((*result->rows)[1]->raw(4), "");
    EXPECT_EQ(announced.size(), 1u);
}

TEST_F(LibSQLDriverTest, ErrorsAreShownWithTheServicesMessage)
{
    auto driver = connect(server->url());
    auto facade = make_facade();
    // A statement error inside a 200 answer.
    auto result = driver->execute_query(facade, "SELECT * FROM missing_table;");
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ(result->message, "no such table: missing_table");

    struct Case {
        unsigned status;
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {400, "{\"error\":\"oops\"}", "oops"},
        {500, "{\"message\":\"bad\"}", "bad"},
        {400, "{\"error\":{\"message\":\"not an error\"}}", "not an error"},
        {502, "upstream down", "The server answered HTTP 502 Bad Gateway: upstream down"},
        {503, "", "The server answered HTTP 503 Service Unavailable."},
        {200, "not json", "The data couldn’t be read because it isn’t in the correct format.:\nnot json"},
        {200, "{}", "The data couldn’t be read because it is missing.:\n{}"},
    };
    for (const auto& c : cases) {
        server->answer_next(c.status, c.body);
        result = driver->execute_query(facade, "SELECT 1;");
        EXPECT_EQ(result->status, SQL_RESULT_STATUS_ERROR) << c.body;
        EXPECT_EQ(result->message, c.message);
    }
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);
}

TEST_F(LibSQLDriverTest, RefusedTokenDisconnectsWithoutFurtherProbes)
{
    auto driver = connect(server->url(), "wrong");
    EXPECT_EQ(driver->version, "LibSQL");
    EXPECT_EQ(driver->get_message(), "Could not connect to the server.");
    server->clear_requests();
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_TRUE(server->requests().empty());
    auto result = driver->execute_query(make_facade(), "SELECT 1;");
    EXPECT_EQ(result->message,
              "The server refused the access token: Authentication failed: the token is not valid");
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(LibSQLDriverTest, UrlSchemes)
{
    const std::string address = "127.0.0.1:" + std::to_string(server->port());
    for (const std::string& url : {"libsql://" + address, address, "https://" + address + "/v2/pipeline"}) {
        auto driver = connect(url);
        EXPECT_TRUE(driver->is_using_https()) << url;
        EXPECT_EQ(driver->get_message(), "") << url;
    }
    // Plain HTTP only when the saved URL asks for it; the TLS server then refuses.
    auto plain = connect("http://" + address);
    EXPECT_FALSE(plain->is_using_https());
    EXPECT_EQ(plain->get_message(), "Could not connect to the server.");
    // Without the test authority the server's certificate is not trusted.
    auto untrusted = std::make_unique<LibSQLDriver>();
    Models::ConnectionParams params;
    params.host = "127.0.0.1";
    params.url = server->url();
    params.pass = "secret";
    server->clear_requests();
    untrusted->init_connection(params);
    EXPECT_EQ(untrusted->get_message(), "Could not connect to the server.");
    EXPECT_TRUE(server->requests().empty());
    // No token: no client, no request.
    auto none = connect(server->url(), "");
    EXPECT_EQ(none->get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_EQ(none->execute_query(make_facade(), "SELECT 1;")->message,
              "No connection");
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(LibSQLDriverTest, TransactionAppliesAllOrNone)
{
    auto driver = connect(server->url());
    auto facade = make_facade();
    server->clear_requests();

    ASSERT_TRUE(driver->begin_transaction(facade));
    EXPECT_EQ(driver->execute_query(facade, "INSERT INTO t VALUES (1, 'a');")->rows_affected, 1u);
    auto failed = driver->execute_query(facade, "INSERT INTO t VALUES (1, 'duplicate');");
    EXPECT_EQ(failed->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_TRUE(driver->abort_transaction(facade));
    EXPECT_TRUE(read("SELECT * FROM t;").empty());
    EXPECT_EQ(server->open_streams(), 0u);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].body, "{\"requests\":[{\"type\":\"execute\",\"stmt\":{\"sql\":\"BEGIN;\"}}]}");
    EXPECT_EQ(requests[1].body, "{\"baton\":\"baton-1\",\"requests\":[{\"type\":\"execute\",\"stmt\":"
                                "{\"sql\":\"INSERT INTO t VALUES (1, 'a');\"}}]}");
    EXPECT_EQ(requests[3].body, "{\"baton\":\"baton-3\",\"requests\":[{\"type\":\"execute\",\"stmt\":"
                                "{\"sql\":\"ROLLBACK;\"}},{\"type\":\"close\"}]}");

    ASSERT_TRUE(driver->begin_transaction(facade));
    EXPECT_EQ(driver->execute_query(facade, "INSERT INTO t VALUES (2, 'b');")->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(driver->execute_query(facade, "UPDATE t SET name = 'c' WHERE id = 2;")->rows_affected, 1u);
    // Not visible outside the stream before COMMIT.
    EXPECT_TRUE(read("SELECT * FROM t;").empty());
    EXPECT_TRUE(driver->commit_transaction(facade));
    EXPECT_EQ(read("SELECT * FROM t;"), std::vector<std::string>{"2|c"});
    EXPECT_EQ(server->open_streams(), 0u);
}

TEST_F(LibSQLDriverTest, RequestsTimeOut)
{
    // A socket that accepts connections but never answers.
    GError* error = nullptr;
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
    ASSERT_TRUE(socket);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    ASSERT_TRUE(g_socket_bind(socket, address, TRUE, &error));
    ASSERT_TRUE(g_socket_listen(socket, &error));
    GSocketAddress* bound = g_socket_get_local_address(socket, &error);
    const unsigned port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));

    auto driver = std::make_unique<LibSQLDriver>();
    driver->request_timeout = 1;
    Models::ConnectionParams params;
    params.host = "127.0.0.1";
    params.url = "https://127.0.0.1:" + std::to_string(port);
    params.pass = "secret";
    const auto start = std::chrono::steady_clock::now();
    driver->init_connection(params);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(8));
    EXPECT_EQ(driver->get_message(), "Could not connect to the server.");

    g_object_unref(bound);
    g_object_unref(address);
    g_object_unref(loopback);
    g_object_unref(socket);
}

// Names with quotes and backslashes are SQL identifiers in a page query:
// sorted by such a column, the page reads the right rows.
TEST_F(LibSQLDriverTest, PagesOfTablesWithAwkwardNames)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE \"we\"\"ird\\\" (\"a\"\"b\\\" INTEGER PRIMARY KEY, v TEXT);"
                 "INSERT INTO \"we\"\"ird\\\" VALUES (2, 'two'), (1, 'one'), (3, 'three');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto driver = connect(server->url());
    auto facade = make_facade();
    auto item = SQLItem::create("main", "we\"ird\\", SQL_ITEM_TYPE_TABLE, false, facade);
    item->primary = SQLPrimary::create({"a\"b\\"}, "");
    auto param = std::make_shared<SQLQueryParam>();
    param->sort_columns = {"a\"b\\"};
    param->sort_direction = 0;
    auto page = driver->fetch_rows(facade, item, param);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, SQL_RESULT_STATUS_OK) << page->message.value_or("");
    ASSERT_EQ(page->rows->size(), 3u);
    EXPECT_EQ((*page->rows)[0]->raw(1), "three");
    param->sort_columns.clear();
    page = driver->fetch_rows(facade, item, param);
    ASSERT_EQ(page->status, SQL_RESULT_STATUS_OK) << page->message.value_or("");
    EXPECT_EQ((*page->rows)[0]->raw(1), "one") << "ordered by the key";
}
