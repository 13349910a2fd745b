// The MySQL and MariaDB drivers against the test MariaDB server: opening
// connections in every TLS mode, running and streaming statements, reading
// every kind of cell, browsing, paging and filtering, the process list and
// accounts. Each test works in a database of its own.

#include "drivers/mysql_tls_options.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_item_meta_batch.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_schema.hpp"
#include "models/driver_model_facade_support.hpp"
#include "models/sql_user.hpp"
#include "mysql_server_fixture.hpp"
#include "utils.hpp"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

using namespace Ostrel;
using Drivers::MariaDBDriver;
using Drivers::MySQLDriver;
using Ostrel::Test::MariaDB;
using Ostrel::Test::Table;
using Ostrel::Test::Text;

// A certificate of an authority that signed nothing of the server's.
std::string other_authority(const std::string& folder)
{
    const std::string key = folder + "/other.key";
    const std::string cert = folder + "/other.crt";
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=other -keyout '" + key +
                                "' -out '" + cert + "'";
    gint status = 0;
    g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr);
    EXPECT_EQ(status, 0);
    return cert;
}

std::string temp_folder()
{
    gchar* dir = g_dir_make_tmp("ostrel-my-XXXXXX", nullptr);
    std::string out = dir;
    g_free(dir);
    return out;
}

template <class Driver>
std::shared_ptr<Driver> open_with(const Models::ConnectionParams& params)
{
    auto driver = std::make_shared<Driver>();
    driver->init_connection(params);
    return driver;
}

// The TLS protocol the server sees for the driver's own session.
template <class Driver>
std::string session_tls(Driver& driver)
{
    auto result = driver.execute_query(nullptr, "show session status like 'ssl_version'");
    if (result->status != SQL_RESULT_STATUS_OK || !result->rows || result->rows->size() != 1)
        return "?";
    return result->rows->front()->raw(1).value_or("");
}

TEST(MySQLFamilyServer, EveryTlsModeDoesWhatItsNameSays)
{
    OPEN_MARIADB(db);
    const auto& server = db.server;
    const std::string folder = temp_folder();
    const std::string wrong_ca = other_authority(folder);

    struct Case {
        const char* what;
        int32_t mode;
        std::string ca;
        std::string host;
        std::optional<std::string> server_name;
        bool connects;
        bool encrypted;
    };
    const Case cases[] = {
        {"disabled", Drivers::MYSQL_TLS_MODE_DISABLED, server.ca, server.host, {}, true, false},
        {"preferred", Drivers::MYSQL_TLS_MODE_PREFERRED, "", server.host, {}, true, true},
        {"preferred with a foreign CA", Drivers::MYSQL_TLS_MODE_PREFERRED, wrong_ca, server.host, {}, true, true},
        {"required", Drivers::MYSQL_TLS_MODE_REQUIRED, wrong_ca, server.host, {}, true, true},
        {"verify-ca", Drivers::MYSQL_TLS_MODE_VERIFY_CA, server.ca, server.host, {}, true, true},
        {"verify-ca, wrong CA", Drivers::MYSQL_TLS_MODE_VERIFY_CA, wrong_ca, server.host, {}, false, false},
        {"verify-ca, no CA (system authorities)", Drivers::MYSQL_TLS_MODE_VERIFY_CA, "", server.host, {}, false, false},
        {"verify-ca ignores the host name", Drivers::MYSQL_TLS_MODE_VERIFY_CA, server.ca, "127.1", {}, true, true},
        {"verify-identity", Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, server.ca, server.host, {}, true, true},
        {"verify-identity, wrong CA", Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, wrong_ca, server.host, {}, false, false},
        {"verify-identity, name not in the certificate", Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, server.ca, "127.1",
         {}, false, false},
        // Through a tunnel the driver connects elsewhere and checks the
        // server's own name itself.
        {"verify-identity through a tunnel", Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, server.ca, server.host,
         std::string("localhost"), true, true},
        {"verify-identity through a tunnel, wrong name", Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, server.ca,
         server.host, std::string("db.example.org"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto params = server.params(c.mode, db.name);
        params.host = c.host;
        params.tls_server_name = c.server_name ? *c.server_name : c.host;
        params.ssl_key_path_3 = c.ca;
        auto driver = open_with<MariaDBDriver>(params);
        const bool active = driver->get_status() == SQL_DRIVER_STATUS_ACTIVE;
        ASSERT_EQ(active, c.connects) << driver->get_message();
        if (!active) {
            EXPECT_NE(driver->get_message(), "Disconnected");
            continue;
        }
        EXPECT_EQ(!session_tls(*driver).empty(), c.encrypted);
        EXPECT_EQ(driver->get_server_info().find("  :  TLSv") != std::string::npos, c.encrypted)
            << driver->get_server_info();
    }
    g_spawn_command_line_sync(("rm -rf '" + folder + "'").c_str(), nullptr, nullptr, nullptr, nullptr);
}

TEST(MySQLFamilyServer, ConnectionStateVersionSocketAndFailures)
{
    OPEN_MARIADB(db);
    // Both classes speak to either server; the version text names the server.
    for (int kind = 0; kind < 2; ++kind) {
        std::shared_ptr<Drivers::MySQLFamilyDriver> driver;
        if (kind == 0)
            driver = std::make_shared<MySQLDriver>();
        else
            driver = std::make_shared<MariaDBDriver>();
        EXPECT_EQ(driver->get_message(), "Disconnected");
        EXPECT_EQ(driver->get_server_info(), "");
        EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
        driver->init_connection(db.server.params(Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, db.name));
        ASSERT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE) << driver->get_message();
        EXPECT_EQ(driver->get_message(), "");
        EXPECT_EQ(driver->version(), db.version());
        EXPECT_EQ(driver->get_server_info().rfind(db.version() + "  :  TLSv", 0), 0u) << driver->get_server_info();
        EXPECT_EQ(driver->check_support(), SQL_CHECK_SUPPORT_EDITABLE);

        // A failed attempt keeps the working connection.
        auto wrong = db.server.params(Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, db.name);
        wrong.pass = "not the password";
        driver->init_connection(wrong);
        EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);
        EXPECT_EQ(driver->execute_query(nullptr, "SELECT 1")->status, SQL_RESULT_STATUS_OK);
        driver->close();
        driver->close();
        EXPECT_NE(driver->get_message().find("Access denied"), std::string::npos) << driver->get_message();
        EXPECT_EQ(driver->execute_query(nullptr, "SELECT 1")->status, SQL_RESULT_STATUS_DISCONNECTED);
        EXPECT_FALSE(driver->execute_multiple(nullptr, {"SELECT 1"}));
        const auto begun = driver->begin_transaction(nullptr);
        EXPECT_FALSE(begun.ok);
        EXPECT_FALSE(begun.message.empty());
    }

    // A Unix socket: the host is the socket's path.
    auto params = db.server.params(Drivers::MYSQL_TLS_MODE_REQUIRED, db.name);
    params.host = db.server.socket;
    auto local = open_with<MariaDBDriver>(params);
    ASSERT_EQ(local->get_status(), SQL_DRIVER_STATUS_ACTIVE) << local->get_message();
    auto where = local->execute_query(nullptr, "SELECT @@socket = " + MariaDB::literal(db.server.socket) +
                                                   ", DATABASE()");
    ASSERT_EQ(where->rows->size(), 1u);
    EXPECT_EQ(where->rows->front()->raw(0), Text("1"));
    EXPECT_EQ(where->rows->front()->raw(1), Text(db.name));
}

TEST(MySQLFamilyServer, LocalFilesOnlyWhenTheConnectionAllowsThem)
{
    OPEN_MARIADB(db);
    db.exec("CREATE TABLE loaded (t varchar(100))");
    const std::string folder = temp_folder();
    const std::string file = folder + "/lines.txt";
    std::ofstream(file) << "one\ntwo\n";
    const std::string load =
        "LOAD DATA LOCAL INFILE " + MariaDB::literal(file) + " INTO TABLE loaded";
    auto params = db.server.params(Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, db.name);
    auto refused = open_with<MySQLDriver>(params);
    EXPECT_EQ(refused->execute_query(nullptr, load)->status, SQL_RESULT_STATUS_ERROR);
    params.enable_load_local_infile = true;
    auto allowed = open_with<MySQLDriver>(params);
    auto loaded = allowed->execute_query(nullptr, load);
    EXPECT_EQ(loaded->status, SQL_RESULT_STATUS_OK) << loaded->message.value_or("");
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM loaded"), (Table{{"2"}}));
    g_spawn_command_line_sync(("rm -rf '" + folder + "'").c_str(), nullptr, nullptr, nullptr, nullptr);
}

TEST(MySQLFamilyServer, StatementsResultSetsAndBatches)
{
    OPEN_MARIADB(db);
    CONNECT_DRIVER(s, MariaDBDriver, db);
    db.exec("CREATE TABLE t (id int PRIMARY KEY, v varchar(10))");
    db.exec("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')");

    std::vector<std::string> executed;
    s.driver->signal_query_executed().connect([&](const std::string& text) { executed.push_back(text); });

    // Two sets: the first set's columns, the rows of both.
    auto two = s.driver->execute_query(s.facade, "SELECT 1 AS one; SELECT 2 AS a, 3 AS b");
    EXPECT_EQ(two->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(two->message, Text(""));
    ASSERT_EQ(two->columns->size(), 1u);
    ASSERT_EQ(two->rows->size(), 2u);
    EXPECT_EQ((*two->rows)[1]->columns().size(), 2u);
    EXPECT_FALSE(two->duration.empty());
    EXPECT_EQ(executed, std::vector<std::string>{"SELECT 1 AS one; SELECT 2 AS a, 3 AS b"});

    // A failing second statement: error, the first set's row kept.
    auto failing = s.driver->execute_query(s.facade, "SELECT 1; SELECT * FROM missing_table");
    EXPECT_EQ(failing->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_NE(failing->message->find("missing_table"), std::string::npos);
    EXPECT_EQ(failing->rows->size(), 1u);
    // The connection takes the next statement.
    EXPECT_EQ(s.driver->execute_query(s.facade, "SELECT 1")->status, SQL_RESULT_STATUS_OK);

    // Rows are counted as matched: writing a value a row holds counts it.
    auto update = s.driver->execute_query(s.facade, "UPDATE t SET v = 'a' WHERE id <= 2");
    EXPECT_EQ(update->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(update->rows_affected, 2u);
    EXPECT_TRUE(update->columns->empty());
    EXPECT_TRUE(update->rows->empty());

    // Streaming: one announcement per row, each set's last marked; rows
    // kept only when asked.
    auto streamed = SQLResult::create(s.facade);
    std::vector<std::pair<std::string, bool>> announced;
    streamed->signal_on_receive_row().connect([&](const std::shared_ptr<SQLRow>& row, bool last) {
        announced.emplace_back(row->raw(0).value_or(""), last);
    });
    s.driver->execute_query_async(s.facade, "SELECT id FROM t ORDER BY id; SELECT 'x' AS p, 'y' AS q", streamed);
    EXPECT_EQ(streamed->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(announced, (std::vector<std::pair<std::string, bool>>{{"1", false}, {"2", false}, {"3", true},
                                                                    {"x", true}}));
    EXPECT_TRUE(streamed->rows->empty());
    EXPECT_EQ(streamed->columns->size(), 2u);
    auto cached = SQLResult::create(s.facade);
    cached->cache_row = true;
    s.driver->execute_query_async(s.facade, "SELECT id FROM t", cached);
    EXPECT_EQ(cached->rows->size(), 3u);
    auto broken = SQLResult::create(s.facade);
    s.driver->execute_query_async(s.facade, "SELEKT 1", broken);
    EXPECT_EQ(broken->status, SQL_RESULT_STATUS_ERROR);

    // Batches: one result per statement up to the one that fails.
    executed.clear();
    auto batch = s.driver->execute_multiple(s.facade, {"SELECT 1", " SELECT * FROM missing_table", "SELECT 3"});
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->size(), 2u);
    EXPECT_EQ((*batch)[0]->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ((*batch)[0]->query, Text("SELECT 1"));
    EXPECT_EQ((*batch)[1]->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ((*batch)[1]->query, Text(" SELECT * FROM missing_table"));
    EXPECT_EQ((*batch)[0]->duration, (*batch)[1]->duration);
    EXPECT_EQ(executed, std::vector<std::string>{"SELECT 1;\nSELECT * FROM missing_table;\nSELECT 3;"});
    auto first_fails = s.driver->execute_multiple(s.facade, {"SELEKT", "SELECT 2"});
    ASSERT_EQ(first_fails->size(), 1u);
    EXPECT_EQ(first_fails->front()->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ(first_fails->front()->query, Text("SELEKT"));
    EXPECT_EQ(s.driver->execute_query(s.facade, "SELECT 1")->status, SQL_RESULT_STATUS_OK);

    // Transactions report what the server says.
    EXPECT_TRUE(s.driver->begin_transaction(s.facade).ok);
    db.exec("SELECT 1");
    s.driver->execute_query(s.facade, "DELETE FROM t");
    EXPECT_TRUE(s.driver->abort_transaction(s.facade).ok);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM t"), (Table{{"3"}}));
}

TEST(MySQLFamilyServer, CellsOfEveryKind)
{
    OPEN_MARIADB(db);
    CONNECT_DRIVER(s, MySQLDriver, db);
    db.exec("CREATE TABLE k (i int, d decimal(5,2), b bit(10), g geometry, vb varbinary(8), t text, dt datetime,"
            " bl blob, c char(3))");
    db.exec("INSERT INTO k VALUES (1, 2.50, 5, ST_GeomFromText('POINT(1 2)'), X'41005C42', 'a\\0b',"
            " '2024-01-02 03:04:05', X'FF00', 'x'), (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    auto result = s.driver->execute_query(s.facade, "SELECT * FROM k");
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << result->message.value_or("");
    std::vector<std::string> types;
    for (const auto& col : *result->columns)
        types.push_back(col->type_string);
    EXPECT_EQ(types, (std::vector<std::string>{"number", "number", "bit", "geometry", "varbinary", "blob", "datetime",
                                               "blob", "string"}));
    const auto& row = *result->rows->front();
    EXPECT_EQ(row.raw(0), Text("1"));
    EXPECT_EQ(row.raw(2), Text("0000000101"));
    EXPECT_EQ(row.raw(3), Text("POINT(1 2)"));
    EXPECT_EQ(row.raw(4), Text("A\\0\\\\B"));
    EXPECT_EQ(row.stored_type(4), SQL_FIELD_TYPE_ESCAPED);
    EXPECT_TRUE(row.field(4)->mysql_binary);
    EXPECT_EQ(row.raw(5), Text("a b"));
    EXPECT_EQ(row.raw(6), Text("2024-01-02 03:04:05"));
    EXPECT_EQ(row.raw(7), Text("FF00"));
    EXPECT_EQ(row.stored_type(7), SQL_FIELD_TYPE_HEX);
    EXPECT_TRUE(row.field(7)->mysql_binary);
    const auto& nulls = *(*result->rows)[1];
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_FALSE(nulls.raw(i)) << i;
    EXPECT_TRUE(nulls.field(4)->mysql_binary);
    EXPECT_EQ(nulls.stored_type(4), SQL_FIELD_TYPE_ESCAPED);

    // Text that is not UTF-8 (results in the server's own character set)
    // comes as its hexadecimal digits.
    auto raw = s.driver->execute_query(s.facade, "SET character_set_results = NULL;"
                                                 " SELECT CONVERT(X'E9' USING latin1) AS e");
    ASSERT_EQ(raw->rows->size(), 1u);
    EXPECT_EQ(raw->rows->front()->raw(0), Text("E9"));
    EXPECT_EQ(raw->rows->front()->stored_type(0), SQL_FIELD_TYPE_TEXT);
    EXPECT_EQ(raw->columns->front()->name, "e");

    // A computed column: its own name as source column, no table.
    auto computed = s.driver->execute_query(s.facade, "SELECT COUNT(*) AS n FROM k");
    EXPECT_EQ(computed->columns->front()->org_name, "n");
    EXPECT_EQ(computed->columns->front()->org_table, "");
}

TEST(MySQLFamilyServer, QueryResultsBindToTheirOneLoadedTable)
{
    OPEN_MARIADB(db);
    CONNECT_DRIVER(s, MariaDBDriver, db);
    db.exec("CREATE TABLE a (id int PRIMARY KEY, v int); CREATE TABLE b (id int PRIMARY KEY)");
    db.exec("INSERT INTO a VALUES (1, 1); INSERT INTO b VALUES (1)");
    s.facade->selected_schema = SQLSchema::create(db.name);
    s.facade->root = s.driver->get_item(s.facade);
    for (const auto& section : s.facade->root->children)
        s.driver->load_children(s.facade, section);
    Ostrel::Test::RecordingWorkspace workspace;
    s.facade->workspace = &workspace;
    s.facade->status = SQL_DRIVER_STATUS_ACTIVE;

    // Through the facade, as the editor runs a query on a worker thread.
    auto run = [&](const std::string& query) {
        std::shared_ptr<SQLResult> out;
        s.facade->execute_query(query, [&](const std::shared_ptr<SQLResult>& result) { out = result; });
        Ostrel::Test::drive_until([&] { return out != nullptr; });
        return out;
    };
    auto one = run("SELECT v, id FROM a");
    ASSERT_NE(one->item, nullptr);
    EXPECT_EQ(one->item->name, "a");
    EXPECT_EQ(one->item, s.facade->find_item_for_name(db.name, "a", std::nullopt));
    EXPECT_EQ(run("SELECT a.id, b.id FROM a JOIN b ON a.id = b.id")->item, nullptr);
    EXPECT_EQ(run("SELECT id, 1 + 1 FROM a")->item, nullptr);
    EXPECT_EQ(run("SELECT User FROM mysql.user LIMIT 1")->item, nullptr);
    // The statements reached the console of the workspace.
    Ostrel::Test::drain(20);
    EXPECT_FALSE(workspace.console.empty());
    s.facade->workspace = nullptr;
}

TEST(MySQLFamilyServer, CatalogOfTablesViewsRoutinesAndKeys)
{
    OPEN_MARIADB(db);
    CONNECT_DRIVER(s, MySQLDriver, db);
    std::string message;
    const std::string odd = db.create_database("my o'dd\\ db", message);
    ASSERT_FALSE(odd.empty()) << message;
    db.exec("CREATE TABLE parent (a int, b int, PRIMARY KEY (b, a))");
    db.exec("CREATE TABLE Child (id int PRIMARY KEY, pa int, pb int, CONSTRAINT fk_two FOREIGN KEY (pb, pa)"
            " REFERENCES parent (b, a) ON DELETE CASCADE, CONSTRAINT c_id CHECK (id > 0))");
    db.exec("CREATE TABLE `" + odd + "`.elsewhere (id int PRIMARY KEY)");
    db.exec("CREATE TABLE outside (id int, CONSTRAINT fk_out FOREIGN KEY (id) REFERENCES `" + odd +
            "`.elsewhere (id) ON UPDATE SET NULL)");
    db.exec("CREATE VIEW v AS SELECT * FROM parent");
    db.exec("CREATE FUNCTION f() RETURNS int RETURN 1");
    db.exec("CREATE PROCEDURE p() SELECT 1");
    db.exec("CREATE TRIGGER tr BEFORE INSERT ON Child FOR EACH ROW SET NEW.pa = NEW.pa");

    s.facade->conn->set_name(std::string("Prod"));
    auto root = s.driver->get_item(s.facade);
    EXPECT_EQ(root->name, "Prod");
    EXPECT_TRUE(root->loaded);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->name, "Function");
    EXPECT_EQ(root->children[1]->name, "Table");

    const auto databases = s.driver->get_databases(s.facade);
    std::vector<std::string> names;
    for (const auto& d : databases)
        names.push_back(d->name);
    EXPECT_NE(std::find(names.begin(), names.end(), db.name), names.end());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& l, const std::string& r) {
        return Utils::ascii_lower(l) < Utils::ascii_lower(r);
    }));
    EXPECT_EQ(s.driver->get_schemas(s.facade).size(), databases.size());

    s.facade->selected_schema = SQLSchema::create(db.name);
    s.driver->load_children(s.facade, root->children[1]);
    std::vector<std::pair<std::string, SQLItemType>> tables;
    for (const auto& item : root->children[1]->children)
        tables.emplace_back(item->name, item->type);
    EXPECT_EQ(tables, (std::vector<std::pair<std::string, SQLItemType>>{{"Child", SQL_ITEM_TYPE_TABLE},
                                                                        {"outside", SQL_ITEM_TYPE_TABLE},
                                                                        {"parent", SQL_ITEM_TYPE_TABLE},
                                                                        {"v", SQL_ITEM_TYPE_VIEW}}));
    s.driver->load_children(s.facade, root->children[0]);
    std::vector<std::pair<std::string, SQLItemType>> routines;
    for (const auto& item : root->children[0]->children)
        routines.emplace_back(item->name, item->type);
    std::sort(routines.begin(), routines.end());
    EXPECT_EQ(routines, (std::vector<std::pair<std::string, SQLItemType>>{{"f", SQL_ITEM_TYPE_FUNCTION},
                                                                          {"p", SQL_ITEM_TYPE_PROCEDURE}}));
    // A schema name with a quote and a backslash still selects exactly it.
    const auto elsewhere = s.driver->get_table_items_for_schema(s.facade, odd);
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_EQ(elsewhere.front()->schema, odd);

    // Keys: the primary key in key order, foreign keys from the server's text.
    auto child = SQLItem::create(db.name, "Child", SQL_ITEM_TYPE_TABLE, false, s.facade);
    s.driver->load_meta(s.facade, child);
    EXPECT_EQ(child->primary->val(), std::vector<std::string>{"id"});
    ASSERT_EQ(child->foreign_keys.size(), 1u);
    const auto& key = *child->foreign_keys.front();
    EXPECT_EQ(key.constraint_name, "fk_two");
    EXPECT_EQ(key.child_columns, (std::vector<std::string>{"pb", "pa"}));
    EXPECT_EQ(key.parent_columns, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(key.on_delete, "CASCADE");
    EXPECT_EQ(key.on_update, "NO ACTION");
    auto parent = SQLItem::create(db.name, "parent", SQL_ITEM_TYPE_TABLE, false, s.facade);
    parent->primary->update({"a"});
    auto outside = SQLItem::create(db.name, "outside", SQL_ITEM_TYPE_TABLE, false, s.facade);
    // The batch form: both statements of both items in one exchange.
    auto entries = SQLItemMetaBatchEntryList{};
    for (const auto& item : {parent, outside}) {
        auto copy = SQLItem::create(item->schema, item->name, item->type, false, s.facade);
        copy->primary = item->primary;
        entries.push_back(SQLItemMetaBatchEntry::create(item, copy, s.driver->item_meta_statements(s.facade, copy),
                                                        s.driver->item_structure_query(copy)));
    }
    auto loaded = SQLItemMetaBatch::load(s.driver, s.facade, entries);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 2u);
    const auto& parent_loaded = *entries[0]->loaded_item;
    EXPECT_EQ(parent_loaded.primary->val(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(parent_loaded.primary->last(), std::vector<std::string>{"a"}) << "the pending edit stays";
    const auto& outside_loaded = *entries[1]->loaded_item;
    ASSERT_EQ(outside_loaded.foreign_keys.size(), 1u);
    EXPECT_EQ(outside_loaded.foreign_keys.front()->parent_schema, odd);
    EXPECT_EQ(outside_loaded.foreign_keys.front()->parent_names, (std::vector<std::string>{odd, "elsewhere"}));
    EXPECT_EQ(outside_loaded.foreign_keys.front()->on_update, "SET NULL");

    // Checks, triggers and definitions.
    const auto checks = s.driver->table_checks(s.facade, child);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks.front()->name, "c_id");
    EXPECT_EQ(checks.front()->columns, std::vector<std::string>{"id"});
    auto triggers = s.driver->execute_query(s.facade, s.driver->table_triggers_query(child));
    ASSERT_EQ(triggers->rows->size(), 1u);
    EXPECT_EQ(triggers->rows->front()->raw_name("name"), Text("tr"));
    EXPECT_EQ(triggers->rows->front()->raw_name("timing"), Text("BEFORE"));
    auto view = SQLItem::create(db.name, "v", SQL_ITEM_TYPE_VIEW, false, s.facade);
    const auto view_text = s.driver->fetch_definition(view);
    ASSERT_EQ(view_text.size(), 1u);
    EXPECT_NE(view_text.front().find("VIEW `v`"), std::string::npos);
    auto procedure = SQLItem::create(db.name, "p", SQL_ITEM_TYPE_PROCEDURE, false, s.facade);
    ASSERT_EQ(s.driver->fetch_definition(procedure).size(), 1u);
    auto trigger = SQLItem::create(db.name, "tr", SQL_ITEM_TYPE_TRIGGER, false, s.facade);
    EXPECT_TRUE(s.driver->fetch_definition(trigger).empty());
    const auto view_structure = s.driver->fetch_structure(s.facade, view);
    ASSERT_EQ(view_structure->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(view_structure->columns->size(), 8u) << "MySQL driver: a view's rows have a table's eight columns";

    // Databases made, switched to and dropped.
    const std::string made = Ostrel::Test::unique_name("my made");
    EXPECT_EQ(s.driver->create_database(s.facade, made)->status, SQL_RESULT_STATUS_OK);
    s.facade->selected_schema = SQLSchema::create(made);
    s.driver->change_schema(s.facade);
    EXPECT_EQ(s.driver->execute_query(s.facade, "SELECT DATABASE()")->rows->front()->raw(0), Text(made));
    EXPECT_EQ(s.driver->drop_database(s.facade, made)->status, SQL_RESULT_STATUS_OK);
    auto again = s.driver->drop_database(s.facade, made);
    EXPECT_EQ(again->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_FALSE(again->message->empty());
}

TEST(MySQLFamilyServer, PagesCountsAndFiltersThatCannotChangeTheStatement)
{
    OPEN_MARIADB(db);
    CONNECT_DRIVER(s, MariaDBDriver, db);
    db.exec("CREATE TABLE t (id int PRIMARY KEY, name varchar(20), b bit(3))");
    db.exec("INSERT INTO t VALUES (1, 'plain', b'001'), (2, '50% off', b'010'), (3, 'a_b', b'011'),"
            " (4, 'C:\\\\dir', b'100'), (5, 'it''s', b'101')");
    auto item = SQLItem::create(db.name, "t", SQL_ITEM_TYPE_TABLE, false, s.facade);
    item->primary = SQLPrimary::create({"id"}, "PRIMARY");
    auto param = SQLQueryParam::create();
    param->limit = 2;
    param->skip = 1;
    auto page = s.driver->fetch_rows(s.facade, item, param);
    ASSERT_EQ(page->status, SQL_RESULT_STATUS_OK);
    ASSERT_EQ(page->rows->size(), 2u);
    EXPECT_EQ(page->rows->front()->raw(0), Text("2"));
    EXPECT_EQ(page->item, item);
    EXPECT_EQ(item->cached_columns.size(), 3u);
    param->sort_columns = {"name"};
    param->sort_direction = 0;
    param->unlimited = true;
    EXPECT_EQ(s.driver->fetch_rows(s.facade, item, param)->rows->front()->raw(1), Text("plain"));

    // Every filter on the server: the ids it selects.
    auto ids = [&](const std::string& column, const std::string& op, const std::string& value) {
        auto p = SQLQueryParam::create();
        p->unlimited = true;
        std::shared_ptr<SQLColumn> col;
        for (const auto& c : item->cached_columns)
            if (c->name == column)
                col = c;
        p->condition = s.driver->get_condition(col, column, op, value);
        auto rows = s.driver->fetch_rows(s.facade, item, p);
        EXPECT_EQ(rows->status, SQL_RESULT_STATUS_OK) << p->condition << ": " << rows->message.value_or("");
        std::string out;
        for (const auto& row : *rows->rows)
            out += row->raw(0).value_or("") + " ";
        auto count = s.driver->count_rows(s.facade, item, p);
        EXPECT_EQ(count->rows_count, static_cast<long>(rows->rows->size())) << p->condition;
        EXPECT_FALSE(count->is_estimated);
        return out;
    };
    EXPECT_EQ(ids("name", "Contains", "\\' OR 1=1 -- "), "");
    EXPECT_EQ(ids("name", "Not contains", "\\' OR 1=1 -- "), "1 2 3 4 5 ");
    EXPECT_EQ(ids("name", "Contains", "%"), "2 ");
    EXPECT_EQ(ids("name", "Contains", "_"), "3 ");
    EXPECT_EQ(ids("name", "Has prefix", "C:\\"), "4 ");
    EXPECT_EQ(ids("name", "Has suffix", "'s"), "5 ");
    EXPECT_EQ(ids("name", "=", "it's"), "5 ");
    EXPECT_EQ(ids("id", "IN", "1, 3"), "1 3 ");
    // One value, which the server reads as the number 1: no second condition.
    EXPECT_EQ(ids("id", "IN", "1) OR (1=1"), "1 ");
    EXPECT_EQ(ids("id", "NOT BETWEEN", "2 AND 4"), "1 5 ");
    EXPECT_EQ(ids("id", ">", "3"), "4 5 ");
    EXPECT_EQ(ids("b", "=", "011"), "3 ");
    // Not binary digits: one quoted value (the number 1 again), never a
    // second condition.
    EXPECT_EQ(ids("b", "=", "1' OR '1"), "1 ");
    EXPECT_EQ(s.driver->count_rows(s.facade, item, SQLQueryParam::create())->rows_count, 5);
}

TEST(MySQLFamilyServer, RunningStatementListedAndKilled)
{
    OPEN_MARIADB(db);
    CONNECT_DRIVER(watcher, MySQLDriver, db);
    CONNECT_DRIVER(sleeper, MariaDBDriver, db);
    const std::string marker = Ostrel::Test::unique_name("sleeper");
    std::atomic<bool> finished{false};
    std::shared_ptr<SQLResult> slept;
    const auto started = std::chrono::steady_clock::now();
    std::thread thread([&] {
        slept = sleeper.driver->execute_query(sleeper.facade, "SELECT SLEEP(60) AS `" + marker + "`");
        finished = true;
    });

    SQLRowList mine;
    EXPECT_TRUE(Ostrel::Test::wait_until([&] {
        auto list = watcher.driver->get_process_list(watcher.facade, {db.name});
        EXPECT_EQ(list->status, SQL_RESULT_STATUS_OK);
        mine.clear();
        for (const auto& row : *list->rows)
            if (row->raw_name("info").value_or("").find(marker) != std::string::npos)
                mine.push_back(row);
        return !mine.empty();
    })) << "the sleeping statement is not in the process list";
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine.front()->raw_name("db"), Text(db.name));
    std::vector<std::string> columns;
    for (const auto& col : mine.front()->columns())
        columns.push_back(col->name);
    EXPECT_EQ(columns, (std::vector<std::string>{"id", "user", "host", "db", "command", "time", "state", "info"}));
    // Other databases do not show it; all databases do.
    auto elsewhere = watcher.driver->get_process_list(watcher.facade, {"no such database"});
    EXPECT_TRUE(elsewhere->rows->empty());

    watcher.driver->kill_processes(watcher.facade, mine);
    EXPECT_TRUE(Ostrel::Test::wait_until([&] { return finished.load(); }, std::chrono::seconds(20)));
    thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // The statement was stopped, its connection stays open.
    EXPECT_EQ(sleeper.driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);
    EXPECT_EQ(sleeper.driver->execute_query(sleeper.facade, "SELECT 1")->status, SQL_RESULT_STATUS_OK);
    (void)slept;
}

TEST(MySQLFamilyServer, AccountsCreatedGrantedRevokedAndDropped)
{
    OPEN_MARIADB(db);
    CONNECT_DRIVER(s, MariaDBDriver, db);
    EXPECT_TRUE(s.driver->uses_legacy_password_syntax());
    const std::string name = Ostrel::Test::unique_name("acct");
    const std::string password = "pa's\\wo\"rd\nx";

    auto user = Models::SQLUser::create();
    user->will_create = true;
    user->name->edited_value = name;
    user->host->edited_value = "%";
    user->password->edited_value = password;
    user->get_mysql_privilege("Select_priv")->edited_value = true;
    user->get_mysql_privilege("Process_priv")->edited_value = true;
    user->resource_max_questions->edited_value = 50;
    user->db_edited[db.name] = {"select", "Insert"};
    auto run_all = [&](const SQLStatementList& statements) {
        for (const auto& statement : statements) {
            auto result = s.driver->execute_query(s.facade, statement);
            EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK) << statement << ": " << result->message.value_or("");
        }
    };
    run_all(s.driver->get_update_user_queries(user));

    // The new account logs in with its password.
    auto as_user = db.server.params(Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY, db.name);
    as_user.user = name;
    as_user.pass = password;
    EXPECT_EQ(open_with<MySQLDriver>(as_user)->get_status(), SQL_DRIVER_STATUS_ACTIVE);

    // Read back as the user-management dialog reads it.
    auto users = s.driver->get_users(s.facade);
    std::shared_ptr<Models::SQLUser> loaded;
    for (const auto& row : *users->rows)
        if (row->raw_name("User") == Text(name))
            loaded = Models::SQLUser::parse_mysql_row(row, true);
    ASSERT_NE(loaded, nullptr);
    loaded->parse_mysql_detail_row(s.driver->get_user_detail(s.facade, loaded)->rows->front());
    loaded->parse_mysql_db_rows(s.driver->get_user_privileges(s.facade, loaded, db.name)->rows);
    EXPECT_TRUE(loaded->get_mysql_privilege("Select_priv")->value);
    EXPECT_TRUE(loaded->get_mysql_privilege("Process_priv")->value);
    EXPECT_FALSE(loaded->get_mysql_privilege("Insert_priv")->value);
    EXPECT_EQ(loaded->resource_max_questions->value, 50);
    auto granted = loaded->db[db.name];
    std::sort(granted.begin(), granted.end());
    EXPECT_EQ(granted, (std::vector<std::string>{"INSERT", "SELECT"}));
    EXPECT_EQ(s.driver->get_privilege_tree(s.facade)->status, SQL_RESULT_STATUS_OK);

    // Revoke and rename in one go.
    loaded->get_mysql_privilege("Process_priv")->edited_value = false;
    loaded->db_edited[db.name] = {"SELECT"};
    loaded->host->edited_value = "127.0.0.1";
    const auto changes = s.driver->get_update_user_queries(loaded);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].rfind("RENAME USER", 0), 0u);
    run_all(changes);
    EXPECT_EQ(db.query("SELECT Process_priv, Select_priv FROM mysql.user WHERE User = " + MariaDB::literal(name) +
                       " AND Host = '127.0.0.1'"),
              (Table{{"N", "Y"}}));
    EXPECT_EQ(db.query("SELECT Insert_priv, Select_priv FROM mysql.db WHERE User = " + MariaDB::literal(name)),
              (Table{{"N", "Y"}}));

    auto gone = Models::SQLUser::create();
    gone->name = Models::TrackedString::create(name);
    gone->host = Models::TrackedString::create("127.0.0.1");
    gone->will_delete = true;
    run_all(s.driver->get_update_user_queries(gone));
    EXPECT_TRUE(db.query("SELECT User FROM mysql.user WHERE User = " + MariaDB::literal(name)).empty());
}

} // namespace
