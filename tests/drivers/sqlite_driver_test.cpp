// The SQLite driver against real database files, checked against what the
// sqlite3 command-line program reads from the same files.

#include "drivers/sql_column.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "support/test_env.hpp"

#include <giomm/cancellable.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace Ostrel::Test {
namespace {

using Drivers::SQLiteDriver;

// A private folder that is removed with everything in it.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        gchar* dir = g_dir_make_tmp("ostrel-sqlite-XXXXXX", nullptr);
        path = dir;
        g_free(dir);
    }
    ~TempFolder()
    {
        const std::vector<std::string> argv = {"rm", "-rf", path};
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Runs the sqlite3 program on `file` with `args` and returns its standard output.
std::string sqlite3_cli(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"sqlite3", "-batch"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (const auto& a : argv)
        raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    gsize length = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, raw.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                  &out, &err, &status, &error);
    EXPECT_TRUE(ran) << (error ? error->message : "");
    EXPECT_EQ(status, 0) << (err ? err : "");
    std::string text;
    if (out) {
        length = std::strlen(out);
        text.assign(out, length);
    }
    g_free(out);
    g_free(err);
    if (error)
        g_error_free(error);
    return text;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::shared_ptr<Models::DriverModel> facade_for(const std::string& path, const std::string& name = "local")
{
    auto conn = Models::ConnectionModel::create();
    conn->set_db_driver(std::string("SQLite"));
    conn->set_name(name);
    conn->set_db_path(path);
    return Models::DriverModel::create(conn);
}

struct SQLiteDriverFile : ::testing::Test {
    TempFolder folder;
    std::string path = folder.file("data.db");
    std::shared_ptr<SQLiteDriver> driver = std::make_shared<SQLiteDriver>();
    std::shared_ptr<Models::DriverModel> facade;

    void SetUp() override
    {
        sqlite3_cli({path, "CREATE TABLE seed(x);"});
        facade = facade_for(path);
        facade->set_connection(driver);
        Models::ConnectionParams params;
        params.path = path;
        driver->init_connection(params);
        ASSERT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE) << driver->get_message();
    }
    std::shared_ptr<SQLResult> run(const std::string& sql)
    {
        return driver->execute_query(facade, sql);
    }
    void exec(const std::string& sql)
    {
        const auto result = run(sql);
        ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << sql << ": " << result->message.value_or("");
    }
};

// ---- What the driver reads equals what sqlite3 prints -----------------------------------

TEST_F(SQLiteDriverFile, CellsMatchTheCommandLineProgram)
{
    // Written by the command-line program itself, so the driver reads what
    // another writer stored.
    sqlite3_cli({path,
                 "CREATE TABLE v(id INTEGER PRIMARY KEY, c INTEGER, d TEXT);"
                 "INSERT INTO v(c, d) VALUES "
                 "(0, 'plain'), (-9223372036854775808, 'ünïcødé ✓'), (9223372036854775807, ''),"
                 "(0.1, 'line\nbreak'), (3.141592653589793, 'tab\there'), (1e300, 'quote '' \"'),"
                 "(-0.0, NULL), (1.0/3, 'x'), (NULL, 'y'),"
                 "(x'00ff', x'41'), (x'', CAST(x'c328' AS TEXT)), (CAST(x'ff41' AS TEXT), CAST(x'610062' AS TEXT)),"
                 "('text in int', 12.5);"});
    const std::string query = "SELECT c, d FROM v ORDER BY id";
    // Per cell: storage class, hex of the bytes, the value as printed.
    const std::string cli = sqlite3_cli({"-ascii", "-nullvalue", "<NULL>", path,
                                         "SELECT typeof(c), hex(c), c, typeof(d), hex(d), d FROM v ORDER BY id"});
    auto cli_rows = split(cli, '\x1e');
    cli_rows.pop_back(); // after the last row separator
    const auto result = run(query);
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << result->message.value_or("");
    ASSERT_EQ(result->rows->size(), cli_rows.size());
    for (size_t r = 0; r < cli_rows.size(); ++r) {
        const auto cells = split(cli_rows[r], '\x1f');
        ASSERT_EQ(cells.size(), 6u) << r;
        const auto& row = result->rows->at(r);
        for (uint32_t c = 0; c < 2; ++c) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
            const std::string& storage = cells[c * 3];
            const std::string& hex = cells[c * 3 + 1];
            const std::string& printed = cells[c * 3 + 2];
            const auto field = row->field(c);
            ASSERT_TRUE(field);
            const bool valid_text = g_utf8_validate(printed.data(), static_cast<gssize>(hex.size() / 2), nullptr) &&
                                    printed.size() == hex.size() / 2;
            if (storage == "null") {
                EXPECT_FALSE(row->raw(c).has_value());
                EXPECT_EQ(field->type, SQL_FIELD_TYPE_TEXT);
            } else if (storage == "blob" || (storage == "text" && !valid_text)) {
                EXPECT_EQ(field->type, SQL_FIELD_TYPE_HEX);
                EXPECT_EQ(row->raw(c), hex);
            } else {
                EXPECT_EQ(field->type, SQL_FIELD_TYPE_TEXT);
                EXPECT_EQ(row->raw(c), printed);
            }
        }
    }
    // The cases that matter most, spelt out.
    EXPECT_EQ(result->rows->at(9)->raw(0), "00FF");
    EXPECT_EQ(result->rows->at(10)->raw(0), "");
    EXPECT_EQ(result->rows->at(10)->field(0)->type, SQL_FIELD_TYPE_HEX);
    EXPECT_EQ(result->rows->at(10)->raw(1), "C328");
    EXPECT_EQ(result->rows->at(11)->raw(1), "610062");
    EXPECT_EQ(result->rows->at(12)->raw(0), "text in int");
}

TEST_F(SQLiteDriverFile, LargeResultsKeepEveryRowInOrder)
{
    // Big enough to be built in batches on other threads.
    sqlite3_cli({path, "CREATE TABLE big(a, b, c);"
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                       "INSERT INTO big SELECT x, CASE x % 4 WHEN 0 THEN NULL WHEN 1 THEN 'row ' || x "
                       "WHEN 2 THEN CAST(x'ff' || printf('%04d', x) AS TEXT) ELSE x * 0.5 END, "
                       "CAST(printf('%06d', x) AS BLOB) FROM n;"});
    const std::string cli = sqlite3_cli({"-ascii", "-nullvalue", "<NULL>", path,
                                         "SELECT a, typeof(b), hex(b), b, hex(c) FROM big ORDER BY rowid"});
    auto lines = split(cli, '\x1e');
    lines.pop_back();
    const auto result = run("SELECT a, b, c FROM big ORDER BY rowid;");
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK);
    ASSERT_EQ(result->rows->size(), 20000u);
    ASSERT_EQ(lines.size(), 20000u);
    size_t mismatches = 0;
    for (size_t r = 0; r < lines.size(); ++r) {
        const auto cells = split(lines[r], '\x1f');
        const auto& row = result->rows->at(r);
        std::optional<std::string> b;
        if (cells[1] == "text" && cells[2].substr(0, 2) == "FF")
            b = cells[2];
        else if (cells[1] != "null")
            b = cells[3];
        if (row->raw(0) != cells[0] || row->raw(1) != b || row->raw(2) != cells[4])
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(SQLiteDriverFile, ColumnsAreClassifiedByDeclaredType)
{
    exec("CREATE TABLE k(a POINT, b DOUBLE PRECISION, c VARCHAR(3), d BLOB, e DECIMAL(10,2), f);");
    const auto result = run("SELECT a, b, c, d, e, f, count(*) AS n FROM k;");
    ASSERT_EQ(result->columns->size(), 7u);
    const std::vector<std::pair<int32_t, std::string>> want = {
        {1, "number"}, {2, "number"}, {0, "text"}, {4, "blob"}, {2, "number"}, {0, "text"}, {0, "text"}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(result->columns->at(i)->type_id, want[i].first) << i;
        EXPECT_EQ(result->columns->at(i)->type_string, want[i].second) << i;
    }
    EXPECT_EQ(result->columns->at(0)->org_table, "k");
    EXPECT_EQ(result->columns->at(6)->org_name, "n");
}

// ---- Statements ---------------------------------------------------------------------------

TEST_F(SQLiteDriverFile, StatementsReportOutcomeAndChangedRows)
{
    exec("CREATE TABLE t(a INTEGER);");
    std::vector<std::string> announced;
    driver->signal_query_executed().connect([&](const std::string& q) { announced.push_back(q); });

    auto insert = run("INSERT INTO t VALUES (1), (2), (3);");
    EXPECT_EQ(insert->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(insert->rows_affected, 3u);
    EXPECT_TRUE(insert->columns->empty());
    EXPECT_TRUE(insert->rows->empty());
    EXPECT_EQ(driver->get_changes(), 3);

    EXPECT_EQ(run("UPDATE t SET a = 9 WHERE a = 42;")->rows_affected, 0u);
    EXPECT_EQ(run("SELECT * FROM t;")->rows_affected, 0u);

    // Only the first statement of a text runs.
    const auto two = run("SELECT 1; SELECT 2, 3;");
    ASSERT_EQ(two->rows->size(), 1u);
    EXPECT_EQ(two->rows->front()->raw(0), "1");

    for (const std::string text : {"", "   ", "-- only a comment"}) {
        const auto none = run(text);
        EXPECT_EQ(none->status, SQL_RESULT_STATUS_ERROR) << text;
        EXPECT_EQ(none->message, "") << text;
    }

    const auto bad = run("SELEC 1;");
    EXPECT_EQ(bad->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_NE(bad->message->find("syntax error"), std::string::npos);
    EXPECT_EQ(announced.back(), "SELEC 1;");

    exec("CREATE TABLE u(a UNIQUE);");
    exec("INSERT INTO u VALUES (1);");
    const auto dup = run("INSERT INTO u VALUES (1);");
    EXPECT_EQ(dup->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_NE(dup->message->find("UNIQUE constraint failed"), std::string::npos);
    EXPECT_EQ(run("SELECT count(*) FROM u;")->rows->front()->raw(0), "1");
}

TEST_F(SQLiteDriverFile, StreamingAnnouncesEveryRowAndMarksTheLast)
{
    exec("CREATE TABLE t(a);");
    exec("INSERT INTO t VALUES (1), (2), (3);");
    for (const bool cache : {false, true}) {
        auto result = SQLResult::create(facade);
        result->cache_row = cache;
        std::vector<std::pair<std::string, bool>> seen;
        result->signal_on_receive_row().connect([&](const std::shared_ptr<SQLRow>& row, bool last) {
            seen.emplace_back(row->raw(0).value_or("?"), last);
        });
        driver->execute_query_async(facade, "SELECT a FROM t ORDER BY a;", result);
        EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK);
        const std::vector<std::pair<std::string, bool>> want = {{"1", false}, {"2", false}, {"3", true}};
        EXPECT_EQ(seen, want);
        EXPECT_EQ(result->rows->size(), cache ? 3u : 0u);
    }
    auto empty = SQLResult::create(facade);
    int calls = 0;
    empty->signal_on_receive_row().connect([&](const std::shared_ptr<SQLRow>&, bool) { ++calls; });
    driver->execute_query_async(facade, "SELECT a FROM t WHERE 0;", empty);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(empty->columns->size(), 1u);
}

TEST_F(SQLiteDriverFile, CancelledQueryIsInterruptedAndTheConnectionStaysUsable)
{
    auto cancellable = Gio::Cancellable::create();
    std::thread canceller([cancellable] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancellable->cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto result = driver->execute_cancellable(
        facade, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c;",
        cancellable);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ(result->message, "interrupted");

    const auto next = run("SELECT 40 + 2;");
    EXPECT_EQ(next->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(next->rows->front()->raw(0), "42");
    // A later plain query is not interrupted by the old cancellation.
    const auto longer = run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                            "SELECT count(*) FROM c;");
    EXPECT_EQ(longer->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(longer->rows->front()->raw(0), "100000");
}

TEST_F(SQLiteDriverFile, SessionLockKeepsOtherThreadsWaiting)
{
    driver->lock_session();
    exec("CREATE TABLE s(a);"); // the holder keeps running statements
    std::atomic<bool> ran{false};
    std::thread other([&] {
        driver->execute_query(facade, "INSERT INTO s VALUES (1);");
        ran = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran);
    driver->unlock_session();
    other.join();
    EXPECT_TRUE(ran);
}

TEST_F(SQLiteDriverFile, TransactionsReportFailures)
{
    EXPECT_TRUE(driver->begin_transaction(facade));
    exec("CREATE TABLE tx(a);");
    EXPECT_TRUE(driver->abort_transaction(facade));
    EXPECT_EQ(run("SELECT * FROM tx;")->status, SQL_RESULT_STATUS_ERROR);
    const auto commit = driver->commit_transaction(facade);
    EXPECT_FALSE(commit);
    EXPECT_NE(commit.message.find("no transaction"), std::string::npos);
}

TEST_F(SQLiteDriverFile, ClosedDriverAnswersDisconnected)
{
    EXPECT_EQ(driver->get_server_info(), std::string("SQLite ") + sqlite3_libversion());
    driver->close();
    EXPECT_EQ(driver->get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_EQ(driver->get_changes(), -1);
    const auto result = run("SELECT 1;");
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_DISCONNECTED);
    EXPECT_EQ(result->message, "Disconnected");
    EXPECT_EQ(result->query, "SELECT 1;");
    EXPECT_TRUE(result->rows->empty());
}

// ---- Opening --------------------------------------------------------------------------------

TEST(SQLiteDriverOpen, MissingOrBrokenFilesAreReportedNotCreated)
{
    TempFolder folder;
    const std::string missing = folder.file("mistyped.db");
    SQLiteDriver driver;
    Models::ConnectionParams params;
    params.path = missing;
    driver.init_connection(params);
    EXPECT_EQ(driver.get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_NE(driver.get_message().find("does not exist"), std::string::npos) << driver.get_message();
    EXPECT_FALSE(g_file_test(missing.c_str(), G_FILE_TEST_EXISTS)) << "an empty database was created";
    EXPECT_EQ(driver.get_server_info(), "");

    const std::string junk = folder.file("junk.db");
    std::ofstream(junk) << "this is not a database file, just some text long enough to be read........"
                           "..................................................................";
    params.path = junk;
    driver.init_connection(params);
    EXPECT_EQ(driver.get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_NE(driver.get_message().find("not a database"), std::string::npos) << driver.get_message();

    params.path = folder.path; // a folder
    driver.init_connection(params);
    EXPECT_EQ(driver.get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_FALSE(driver.get_message().empty());

    // Asked for a new database: created.
    driver.create_if_missing = true;
    params.path = missing;
    driver.init_connection(params);
    EXPECT_EQ(driver.get_status(), SQL_DRIVER_STATUS_ACTIVE) << driver.get_message();
    EXPECT_EQ(driver.get_message(), "");
    EXPECT_TRUE(g_file_test(missing.c_str(), G_FILE_TEST_IS_REGULAR));
}

TEST(SQLiteDriverOpen, DatabaseNameSelectsASiblingFile)
{
    TempFolder folder;
    const std::string a = folder.file("a.db");
    const std::string b = folder.file("b.db");
    sqlite3_cli({a, "CREATE TABLE in_a(x);"});
    sqlite3_cli({b, "CREATE TABLE in_b(x);"});
    g_mkdir(folder.file("dir.db").c_str(), 0700);
    EXPECT_EQ(SQLiteDriver::database_path(a, std::string("b.db")), b);
    EXPECT_EQ(SQLiteDriver::database_path(a, std::string("none.db")), a);
    EXPECT_EQ(SQLiteDriver::database_path(a, std::string("dir.db")), a);
    EXPECT_EQ(SQLiteDriver::database_path(a, std::string("x/b.db")), a);
    EXPECT_EQ(SQLiteDriver::database_path(a, std::string("")), a);
    EXPECT_EQ(SQLiteDriver::database_path(a, std::nullopt), a);
    EXPECT_EQ(SQLiteDriver::database_path("", std::string("b.db")), "");

    SQLiteDriver driver;
    Models::ConnectionParams params;
    params.path = a;
    params.name = std::string("b.db");
    driver.init_connection(params);
    const auto result = driver.execute_query(nullptr, "SELECT name FROM sqlite_master;");
    ASSERT_EQ(result->rows->size(), 1u);
    EXPECT_EQ(result->rows->front()->raw(0), "in_b");
}

// ---- Catalog ----------------------------------------------------------------------------------

TEST_F(SQLiteDriverFile, TreeListsTablesAndViewsSorted)
{
    exec("CREATE TABLE Zeta(a);");
    exec("CREATE TABLE alpha(a);");
    exec("CREATE VIEW Beta AS SELECT 1;");
    exec("CREATE INDEX zi ON Zeta(a);");
    const auto root = driver->get_item(facade);
    EXPECT_EQ(root->name, "local");
    EXPECT_EQ(root->type, SQL_ITEM_TYPE_CONNECTION);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->name, "Function");
    EXPECT_EQ(root->children[1]->name, "Table");
    driver->load_children(facade, root->children[1]);
    std::vector<std::string> names;
    for (const auto& item : root->children[1]->children) {
        names.push_back(item->name);
        EXPECT_EQ(item->schema, "data.db");
        EXPECT_EQ(item->type, item->name == "Beta" ? SQL_ITEM_TYPE_VIEW : SQL_ITEM_TYPE_TABLE);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "seed", "Zeta"}));
    const auto schemas = driver->get_schemas(facade);
    ASSERT_EQ(schemas.size(), 1u);
    EXPECT_EQ(schemas[0]->name, "data.db");
    EXPECT_TRUE(driver->get_databases(facade).empty());
}

TEST_F(SQLiteDriverFile, KeysStructureIndexesAndDefinition)
{
    exec("CREATE TABLE parent(p INTEGER, q TEXT, PRIMARY KEY (q, p));");
    exec("CREATE TABLE \"ch\"\"ild\"(id INTEGER PRIMARY KEY, c INTEGER, d TEXT DEFAULT 'x', e TEXT, "
         "FOREIGN KEY (c, d) REFERENCES parent(p, q) ON DELETE CASCADE, "
         "FOREIGN KEY (e) REFERENCES parent, CHECK (c > 0));");
    exec("CREATE UNIQUE INDEX ch_e ON \"ch\"\"ild\"(e);");
    auto parent = SQLItem::create("data.db", "parent", SQL_ITEM_TYPE_TABLE, false, facade);
    driver->load_meta(facade, parent);
    EXPECT_EQ(parent->primary->val(), (std::vector<std::string>{"q", "p"}));

    auto child = SQLItem::create("data.db", "ch\"ild", SQL_ITEM_TYPE_TABLE, false, facade);
    driver->load_meta(facade, child);
    EXPECT_EQ(child->primary->val(), std::vector<std::string>{"id"});
    ASSERT_EQ(child->foreign_keys.size(), 1u) << "a key without parent columns is not listed";
    const auto& key = child->foreign_keys[0];
    EXPECT_EQ(key->parent_name, "parent");
    EXPECT_EQ(key->parent_columns, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(key->child_columns, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(key->on_delete, "CASCADE");
    EXPECT_EQ(key->on_update, "NO ACTION");
    EXPECT_EQ(key->constraint_name.substr(0, 3), "fk_");

    const auto structure = driver->fetch_structure(facade, child);
    ASSERT_EQ(structure->status, SQL_RESULT_STATUS_OK) << structure->message.value_or("");
    ASSERT_EQ(structure->rows->size(), 4u);
    EXPECT_EQ(structure->rows->at(1)->raw_name("foreign_key"), "parent(p,q)");
    EXPECT_EQ(structure->rows->at(0)->raw_name("foreign_key"), "");
    EXPECT_EQ(structure->rows->at(2)->raw_name("column_default"), "'x'");

    const auto indexes = driver->fetch_index(facade, child);
    ASSERT_EQ(indexes->rows->size(), 1u);
    EXPECT_EQ(indexes->rows->front()->raw_name("index_name"), "ch_e");
    EXPECT_EQ(indexes->rows->front()->raw_name("is_unique"), "TRUE");

    EXPECT_EQ(driver->table_checks(facade, child).size(), 1u);
    const auto definition = driver->fetch_definition(child);
    ASSERT_EQ(definition.size(), 1u);
    EXPECT_EQ(definition[0].substr(0, 13), "CREATE TABLE ");
    EXPECT_EQ(definition[0].back(), ';');
}

TEST_F(SQLiteDriverFile, RowPagesAndCounts)
{
    exec("CREATE TABLE t(id INTEGER PRIMARY KEY, a, b);");
    exec("INSERT INTO t(a, b) VALUES (1, 'x'), (2, 'y'), (3, 'z'), (4, 'x'), (5, 'x');");
    auto item = SQLItem::create("data.db", "t", SQL_ITEM_TYPE_TABLE, false, facade);
    driver->load_meta(facade, item);
    auto param = std::make_shared<SQLQueryParam>();
    param->sort_columns = {"a", "b"};
    param->sort_direction = 0;
    param->limit = 300;
    param->skip = 600;
    EXPECT_EQ(driver->fetch_rows_query(facade, item, param),
              "SELECT * FROM \"t\" ORDER BY \"a\" DESC,\"b\" DESC LIMIT 300 OFFSET 600;");
    param->sort_columns.clear();
    param->skip = 0;
    param->condition = "\"b\" = 'x'";
    EXPECT_EQ(driver->fetch_rows_query(facade, item, param),
              "SELECT * FROM \"t\" WHERE \"b\" = 'x' ORDER BY \"id\" LIMIT 300 OFFSET 0;");
    const auto page = driver->fetch_rows(facade, item, param);
    EXPECT_EQ(page->rows->size(), 3u);
    EXPECT_EQ(page->item, item);
    EXPECT_EQ(item->cached_columns.size(), 3u);
    EXPECT_EQ(driver->count_rows(facade, item, param)->rows_count, 3);
    param->condition = "0";
    EXPECT_EQ(driver->count_rows(facade, item, param)->rows_count, 0);
    param->condition.clear();
    EXPECT_EQ(driver->count_rows(facade, item, param)->rows_count, 5);
    param->unlimited = true;
    EXPECT_EQ(driver->fetch_rows_query(facade, item, param), "SELECT * FROM \"t\" ORDER BY \"id\";");
}

TEST_F(SQLiteDriverFile, CountsAbove32BitsAreKept)
{
    // No test can hold three thousand million rows; the filter text makes
    // the count query answer such a count instead.
    auto item = SQLItem::create("data.db", "seed", SQL_ITEM_TYPE_TABLE, false, facade);
    auto param = std::make_shared<SQLQueryParam>();
    param->condition = "0 UNION ALL SELECT 3000000000 LIMIT 1 OFFSET 1";
    const auto result = driver->count_rows(facade, item, param);
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << result->message.value_or("");
    EXPECT_EQ(result->rows_count, 3000000000L);
}

TEST_F(SQLiteDriverFile, DatabasesCannotBeCreatedOrDropped)
{
    const auto created = driver->create_database(facade, "other");
    EXPECT_EQ(created->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_FALSE(created->message.value_or("").empty());
    const auto dropped = driver->drop_database(facade, "other");
    EXPECT_EQ(dropped->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_EQ(dropped->message, "Not supported");
}

} // namespace
} // namespace Ostrel::Test
