// The generated statements and the result readers against real servers:
// PostgreSQL and MariaDB from scripts/with-test-servers, SQLite in memory.
#include "drivers/mariadb_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/redshift_driver.hpp"
#include "drivers/sql_helper_bind.hpp"
#include "drivers/sql_helper_comments.hpp"
#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sqlite_driver.hpp"
#include "sql_item_fixture.hpp"
#include "stub_driver.hpp"
#include "support/test_env.hpp"

#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <type_traits>

#include <future>
#include <memory>
#include <thread>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;
namespace T = Ostrel::Test;
using Ostrel::Test::StubDriver;

// ---- PostgreSQL -----------------------------------------------------------

using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The PostgreSQL (or Redshift) driver on a connection of the test server.
template <class Driver>
class PgDriver : public StubDriver<Driver> {
public:
    bool connect()
    {
        const auto conninfo = T::env("OSTREL_TEST_PG");
        if (!conninfo)
            return false;
        if constexpr (std::is_same_v<Driver, Drivers::PostgreSQLDriver>) {
            this->open_conninfo(*conninfo);
        } else {
            this->connection_ = PQconnectdb(conninfo->c_str());
        }
        return PQstatus(conn()) == CONNECTION_OK && PQsetClientEncoding(conn(), "UTF8") == 0;
    }
    PGconn* conn()
    {
        if constexpr (std::is_same_v<Driver, Drivers::PostgreSQLDriver>)
            return this->pg_.handle();
        else
            return this->connection_;
    }
    std::recursive_mutex& lock()
    {
        if constexpr (std::is_same_v<Driver, Drivers::PostgreSQLDriver>)
            return this->pg_.lock();
        else
            return this->connection_lock_;
    }

    PgResult exec(const std::string& sql)
    {
        return PgResult(PQexec(conn(), sql.c_str()), &PQclear);
    }
    bool run(const std::string& sql)
    {
        auto result = exec(sql);
        const auto status = PQresultStatus(result.get());
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    // The single value of a one-row, one-column query.
    std::optional<std::string> value(const std::string& sql)
    {
        auto result = exec(sql);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1
            || PQgetisnull(result.get(), 0, 0))
            return std::nullopt;
        return std::string(PQgetvalue(result.get(), 0, 0), static_cast<size_t>(PQgetlength(result.get(), 0, 0)));
    }
    // A query result as the drivers hand results on.
    std::shared_ptr<SQLResult> result(const std::string& sql) { return to_result(exec(sql).get()); }

    static std::shared_ptr<SQLResult> to_result(PGresult* res)
    {
        auto result = SQLResult::create();
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            result->status = SQL_RESULT_STATUS_ERROR;
            return result;
        }
        result->columns = std::make_shared<SQLColumnList>();
        for (int c = 0; c < PQnfields(res); ++c)
            result->columns->push_back(SQLColumn::create(PQfname(res, c), c, 0, 0, "text", "", ""));
        result->rows = SQLRowList{};
        for (int r = 0; r < PQntuples(res); ++r) {
            std::vector<std::optional<std::string>> values;
            for (int c = 0; c < PQnfields(res); ++c) {
                if (PQgetisnull(res, r, c))
                    values.emplace_back();
                else
                    values.emplace_back(PQgetvalue(res, r, c));
            }
            result->rows->push_back(T::make_row(result->columns, values));
        }
        return result;
    }
};

#define REQUIRE_PG(driver)                                              \
    OSTREL_REQUIRE_ENV(pg_conninfo_, "OSTREL_TEST_PG");                 \
    ASSERT_TRUE((driver).connect()) << PQerrorMessage((driver).conn()); \
    ASSERT_TRUE((driver).run("BEGIN"))

const std::vector<std::string> literal_values = {"", "plain", "it's", "a\\b", "\\'", "\\\\", "end\\",
    "x' OR '1'='1", "línea\nnueva\\n", "E'\\x41'"};

TEST(SQLHelperStatementsServers, PostgreSQLLiteralsReadBackUnderEverySetting)
{
    PgDriver<Drivers::PostgreSQLDriver> driver;
    REQUIRE_PG(driver);
    for (const char* setting : {"on", "off"}) {
        ASSERT_TRUE(driver.run(std::string("SET LOCAL standard_conforming_strings = ") + setting
            + "; SET LOCAL escape_string_warning = off"));
        for (const auto& value : literal_values) {
            const std::string literal = driver.literal(value);
            SCOPED_TRACE(std::string(setting) + ": " + literal);
            EXPECT_EQ(driver.value("SELECT " + literal), value);
        }
        // With the lock taken by another thread the driver writes its own
        // escape-string form, which reads back as well.
        std::promise<void> locked;
        std::promise<void> release;
        std::thread holder([&] {
            std::lock_guard guard(driver.lock());
            locked.set_value();
            release.get_future().wait();
        });
        locked.get_future().wait();
        const std::string busy = driver.literal("a\\b'c");
        release.set_value();
        holder.join();
        EXPECT_EQ(busy, "E'a\\\\b''c'");
        EXPECT_EQ(driver.value("SELECT " + busy), "a\\b'c");
    }
    EXPECT_EQ(driver.value("SELECT " + driver.literal(std::nullopt) + " IS NULL"), "t");
    driver.run("ROLLBACK");
}

TEST(SQLHelperStatementsServers, RedshiftQuoteLiteralThroughTheConnection)
{
    PgDriver<Drivers::RedshiftDriver> driver;
    REQUIRE_PG(driver);
    for (const auto& value : literal_values) {
        std::optional<SQLLiteralError> error;
        const auto literal = driver.quote_literal(value, &error);
        ASSERT_TRUE(literal) << error->message;
        EXPECT_EQ(driver.value("SELECT " + *literal), value) << *literal;
    }
    // Invalid UTF-8 is refused with libpq's message.
    std::optional<SQLLiteralError> error;
    EXPECT_FALSE(driver.quote_literal("bad \xC3\x28", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, SQL_LITERAL_ERROR_INVALID_ENCODING);
    EXPECT_NE(error->message.find("invalid"), std::string::npos) << error->message;
    driver.run("ROLLBACK");
}

TEST(SQLHelperStatementsServers, PostgreSQLCommentsReadBackFromTheCatalog)
{
    PgDriver<Drivers::PostgreSQLDriver> driver;
    REQUIRE_PG(driver);
    const std::string schema = T::unique_name("ostrel_comments");
    ASSERT_TRUE(driver.run("CREATE SCHEMA " + schema));
    ASSERT_TRUE(driver.run("CREATE TABLE " + schema + ".\"Old Name\" (id int)"));
    ASSERT_TRUE(driver.run("ALTER TABLE " + schema + ".\"Old Name\" RENAME TO \"New \"\"Name\"\"\""));
    ASSERT_TRUE(driver.run("CREATE VIEW " + schema + ".v AS SELECT 1 AS one"));
    ASSERT_TRUE(driver.run("CREATE SEQUENCE " + schema + ".s"));
    ASSERT_TRUE(driver.run("CREATE DOMAIN " + schema + ".d AS int"));

    struct Case {
        std::shared_ptr<SQLItem> item;
        std::string comment;
        std::string read_back;
    };
    auto table = T::make_item("Old Name", SQL_ITEM_TYPE_TABLE, false, schema);
    table->update_name("New \"Name\"");
    auto domain = T::make_item("d", SQL_ITEM_TYPE_USER_DEFINED, false, schema);
    domain->user_type = SQLUserType::create("DOMAIN", "");
    const Case cases[] = {
        {table, "it's a\\b", "SELECT obj_description('" + schema + ".\"New \"\"Name\"\"\"'::regclass, 'pg_class')"},
        {T::make_item("v", SQL_ITEM_TYPE_VIEW, false, schema), "",
            "SELECT obj_description('" + schema + ".v'::regclass, 'pg_class')"},
        {T::make_item("s", SQL_ITEM_TYPE_SEQUENCE, false, schema), "n\\",
            "SELECT obj_description('" + schema + ".s'::regclass, 'pg_class')"},
        {domain, "dom'", "SELECT obj_description('" + schema + ".d'::regtype, 'pg_type')"},
    };
    for (const auto& c : cases) {
        c.item->comment = "before";
        c.item->update_comment(c.comment);
        SQLStatementList queries;
        std::optional<SQLLiteralError> error;
        ASSERT_TRUE(H::append_comment_query(queries, driver, c.item, &error));
        ASSERT_EQ(queries.size(), 1u);
        SCOPED_TRACE(queries.front());
        ASSERT_TRUE(driver.run(queries.front())) << PQerrorMessage(driver.conn());
        // PostgreSQL stores an empty comment as no comment.
        const auto stored = driver.value(c.read_back);
        if (c.comment.empty())
            EXPECT_EQ(stored, std::nullopt);
        else
            EXPECT_EQ(stored, c.comment);
    }
    driver.run("ROLLBACK");
}

TEST(SQLHelperStatementsServers, PostgreSQLForeignKeysFromTheCatalog)
{
    PgDriver<Drivers::PostgreSQLDriver> driver;
    REQUIRE_PG(driver);
    const std::string schema = T::unique_name("ostrel_fk");
    ASSERT_TRUE(driver.run("CREATE SCHEMA " + schema + "; SET LOCAL search_path = " + schema));
    ASSERT_TRUE(driver.run("CREATE TABLE users (id int, tenant int, PRIMARY KEY (id, tenant))"));
    ASSERT_TRUE(driver.run("CREATE TABLE \"Teams\" (id int PRIMARY KEY)"));
    ASSERT_TRUE(driver.run("CREATE TABLE orders (id int, user_id int, tenant_id int, team int, "
                           "CONSTRAINT fk_user FOREIGN KEY (user_id, tenant_id) REFERENCES users (id, tenant) "
                           "ON DELETE CASCADE ON UPDATE SET NULL, "
                           "CONSTRAINT \"Fk Team\" FOREIGN KEY (team) REFERENCES \"Teams\" (id) ON DELETE RESTRICT)"));

    // One row per key column; the catalog's action codes as letters.
    const std::string query =
        "SELECT c.conname AS constraint_name, pn.nspname AS parent_schema, p.relname AS parent_name, "
        "pa.attname AS parent_column, ca.attname AS child_column, "
        "CASE c.confupdtype WHEN 'a' THEN 'NO ACTION' WHEN 'r' THEN 'RESTRICT' WHEN 'c' THEN 'CASCADE' "
        "WHEN 'n' THEN 'SET NULL' WHEN 'd' THEN 'SET DEFAULT' END AS on_update, "
        "CASE c.confdeltype WHEN 'a' THEN 'NO ACTION' WHEN 'r' THEN 'RESTRICT' WHEN 'c' THEN 'CASCADE' "
        "WHEN 'n' THEN 'SET NULL' WHEN 'd' THEN 'SET DEFAULT' END AS on_delete "
        "FROM pg_constraint c JOIN pg_class p ON p.oid = c.confrelid "
        "JOIN pg_namespace pn ON pn.oid = p.relnamespace "
        "CROSS JOIN LATERAL unnest(c.conkey, c.confkey) WITH ORDINALITY AS k(child, parent, n) "
        "JOIN pg_attribute ca ON ca.attrelid = c.conrelid AND ca.attnum = k.child "
        "JOIN pg_attribute pa ON pa.attrelid = c.confrelid AND pa.attnum = k.parent "
        "WHERE c.contype = 'f' AND c.conrelid = 'orders'::regclass ORDER BY c.conname DESC, k.n";
    auto item = T::make_item("orders", SQL_ITEM_TYPE_TABLE, false, schema);
    auto keys = H::foreign_keys_from_result(item, driver.result(query));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]->constraint_name, "fk_user");
    EXPECT_EQ(keys[0]->parent_schema, schema);
    EXPECT_EQ(keys[0]->parent_columns, (std::vector<std::string>{"id", "tenant"}));
    EXPECT_EQ(keys[0]->child_columns, (std::vector<std::string>{"user_id", "tenant_id"}));
    EXPECT_EQ(keys[0]->on_delete, "CASCADE");
    EXPECT_EQ(keys[0]->on_update, "SET NULL");
    EXPECT_EQ(keys[1]->constraint_name, "Fk Team");
    EXPECT_EQ(keys[1]->parent_name, "Teams");
    EXPECT_EQ(keys[1]->on_delete, "RESTRICT");
    EXPECT_EQ(keys[1]->on_update, "NO ACTION");
    driver.run("ROLLBACK");
}

TEST(SQLHelperStatementsServers, PostgreSQLResultsBindToTheirOneTable)
{
    PgDriver<Drivers::PostgreSQLDriver> driver;
    REQUIRE_PG(driver);
    const std::string schema = T::unique_name("ostrel_bind");
    ASSERT_TRUE(driver.run("CREATE SCHEMA " + schema + "; SET LOCAL search_path = " + schema));
    ASSERT_TRUE(driver.run("CREATE TABLE t (gone int, id int PRIMARY KEY, \"Name\" text)"));
    ASSERT_TRUE(driver.run("ALTER TABLE t DROP COLUMN gone"));
    ASSERT_TRUE(driver.run("CREATE TABLE u (id int)"));
    ASSERT_TRUE(driver.run("INSERT INTO t VALUES (1, 'a'); INSERT INTO u VALUES (1)"));

    auto loaded_t = T::make_item("t", SQL_ITEM_TYPE_TABLE, false, schema);
    H::LoadedTables loaded;
    loaded.tables.push_back({T::make_item("t", SQL_ITEM_TYPE_TABLE, false, "public"), "public", "t", std::nullopt});
    loaded.tables.push_back({loaded_t, schema, "t", std::nullopt});

    int lookups = 0;
    bool fail_lookup = false;
    const H::ColumnLookup lookup = [&](const std::string& sql) -> std::shared_ptr<SQLResult> {
        ++lookups;
        if (fail_lookup)
            return driver.result("SELECT nonsense FROM nowhere");
        return driver.result(sql);
    };
    auto bind = [&](const std::string& sql, const H::LoadedTables& tables) {
        auto res = driver.exec(sql);
        EXPECT_EQ(PQresultStatus(res.get()), PGRES_TUPLES_OK) << PQerrorMessage(driver.conn());
        auto result = driver.to_result(res.get());
        for (auto& column : *result->columns)
            column->org_name = "label";
        H::bind_pg_result(tables, result, res.get(), lookup);
        return result;
    };

    auto single = bind("SELECT \"Name\" AS n, id AS i FROM t", loaded);
    EXPECT_EQ(single->item, loaded_t);
    EXPECT_EQ(single->columns->at(0)->org_name, "Name");
    EXPECT_EQ(single->columns->at(1)->org_name, "id");

    // Not loaded in the sidebar: the names still come back, no item.
    auto unloaded = bind("SELECT id FROM t", {});
    EXPECT_EQ(unloaded->item, nullptr);
    EXPECT_EQ(unloaded->columns->at(0)->org_name, "id");

    lookups = 0;
    for (const char* sql : {"SELECT t.id, u.id FROM t JOIN u ON t.id = u.id", "SELECT id, id + 1 FROM t",
             "SELECT 1 AS one"}) {
        auto result = bind(sql, loaded);
        EXPECT_EQ(result->item, nullptr) << sql;
        EXPECT_EQ(result->columns->at(0)->org_name, "label") << sql;
    }
    EXPECT_EQ(lookups, 0);

    fail_lookup = true;
    auto failed = bind("SELECT id FROM t", loaded);
    EXPECT_EQ(failed->item, nullptr);
    EXPECT_EQ(failed->columns->at(0)->org_name, "label");
    driver.run("ROLLBACK");
}

// ---- MariaDB --------------------------------------------------------------

class MariaDB {
public:
    MariaDB()
        : name(T::unique_name("ostrel_stmts"))
        , conn(mysql_init(nullptr), &mysql_close)
    {
    }
    ~MariaDB()
    {
        if (created)
            run("DROP DATABASE IF EXISTS " + name);
    }

    bool connect()
    {
        const auto host = T::env("OSTREL_TEST_MYSQL_HOST");
        const auto port = T::env("OSTREL_TEST_MYSQL_PORT");
        const auto user = T::env("OSTREL_TEST_MYSQL_USER");
        const auto password = T::env("OSTREL_TEST_MYSQL_PASSWORD");
        const auto ca = T::env("OSTREL_TEST_MYSQL_SSL_CA");
        if (!host || !port || !user || !password || !ca)
            return false;
        mysql_options(conn.get(), MYSQL_OPT_SSL_CA, ca->c_str());
        mysql_options(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(conn.get(), host->c_str(), user->c_str(), password->c_str(), nullptr,
                static_cast<unsigned>(std::stoul(*port)), nullptr, 0))
            return false;
        created = run("CREATE DATABASE " + name);
        return created && run("USE " + name) && run("SET SESSION sql_mode = DEFAULT");
    }
    bool run(const std::string& sql) { return mysql_real_query(conn.get(), sql.c_str(), sql.size()) == 0; }
    std::string error() { return mysql_error(conn.get()); }

    std::shared_ptr<SQLResult> result(const std::string& sql)
    {
        auto result = SQLResult::create();
        if (!run(sql)) {
            result->status = SQL_RESULT_STATUS_ERROR;
            return result;
        }
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> res(mysql_store_result(conn.get()), &mysql_free_result);
        result->columns = std::make_shared<SQLColumnList>();
        const unsigned count = mysql_num_fields(res.get());
        for (unsigned c = 0; c < count; ++c) {
            const MYSQL_FIELD* field = mysql_fetch_field_direct(res.get(), c);
            result->columns->push_back(SQLColumn::create(field->name, static_cast<int32_t>(c), 0, 0, "text", "", ""));
        }
        result->rows = SQLRowList{};
        while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
            const unsigned long* lengths = mysql_fetch_lengths(res.get());
            std::vector<std::optional<std::string>> values;
            for (unsigned c = 0; c < count; ++c) {
                if (row[c])
                    values.emplace_back(std::string(row[c], lengths[c]));
                else
                    values.emplace_back();
            }
            result->rows->push_back(T::make_row(result->columns, values));
        }
        return result;
    }

    const std::string name;

private:
    std::unique_ptr<MYSQL, decltype(&mysql_close)> conn;
    bool created = false;
};

TEST(SQLHelperStatementsServers, MariaDBCommentsAndForeignKeysReadBack)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");
    MariaDB db;
    ASSERT_TRUE(db.connect()) << db.error();
    ASSERT_TRUE(db.run("CREATE TABLE users (id INT, tenant INT, PRIMARY KEY (id, tenant))")) << db.error();
    ASSERT_TRUE(db.run("CREATE TABLE `odd``name` (id INT PRIMARY KEY, user_id INT, tenant_id INT, "
                       "CONSTRAINT fk_user FOREIGN KEY (user_id, tenant_id) REFERENCES users (id, tenant) "
                       "ON DELETE SET NULL ON UPDATE CASCADE)"))
        << db.error();

    StubDriver<Drivers::MariaDBDriver> driver;
    auto item = T::make_item("odd`name", SQL_ITEM_TYPE_TABLE, false, db.name);
    for (const std::string comment : {"it's a\\b \"q\"", ""}) {
        item->update_comment(comment);
        SQLStatementList queries;
        ASSERT_TRUE(H::append_comment_query(queries, driver, item, nullptr));
        ASSERT_EQ(queries.size(), 1u);
        ASSERT_TRUE(db.run(queries.front())) << queries.front() << ": " << db.error();
        auto stored = db.result("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = '"
            + db.name + "' AND TABLE_NAME = 'odd`name'");
        ASSERT_EQ(stored->rows->size(), 1u);
        EXPECT_EQ(stored->rows->front()->raw(0), comment);
        item->comment = comment;
    }

    auto result = db.result(
        "SELECT k.CONSTRAINT_NAME AS constraint_name, k.REFERENCED_TABLE_SCHEMA AS parent_schema, "
        "k.REFERENCED_TABLE_NAME AS parent_name, k.REFERENCED_COLUMN_NAME AS parent_column, "
        "k.COLUMN_NAME AS child_column, r.UPDATE_RULE AS on_update, r.DELETE_RULE AS on_delete "
        "FROM information_schema.KEY_COLUMN_USAGE k JOIN information_schema.REFERENTIAL_CONSTRAINTS r "
        "ON r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA AND r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
        "WHERE k.TABLE_SCHEMA = '" + db.name + "' AND k.TABLE_NAME = 'odd`name' ORDER BY k.ORDINAL_POSITION");
    auto keys = H::foreign_keys_from_result(item, result);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->parent_schema, db.name);
    EXPECT_EQ(keys[0]->parent_name, "users");
    EXPECT_EQ(keys[0]->parent_columns, (std::vector<std::string>{"id", "tenant"}));
    EXPECT_EQ(keys[0]->child_columns, (std::vector<std::string>{"user_id", "tenant_id"}));
    EXPECT_EQ(keys[0]->on_update, "CASCADE");
    EXPECT_EQ(keys[0]->on_delete, "SET NULL");
}

// ---- SQLite in memory -----------------------------------------------------

class SQLiteMemory {
public:
    SQLiteMemory() { sqlite3_open(":memory:", &db); }
    ~SQLiteMemory() { sqlite3_close(db); }
    bool run(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The result of a query with each column's table of origin.
    std::shared_ptr<SQLResult> result(const std::string& sql)
    {
        auto result = SQLResult::create();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            result->status = SQL_RESULT_STATUS_ERROR;
            return result;
        }
        result->columns = std::make_shared<SQLColumnList>();
        const int count = sqlite3_column_count(stmt);
        for (int c = 0; c < count; ++c) {
            const char* table = sqlite3_column_table_name(stmt, c);
            result->columns->push_back(
                SQLColumn::create(sqlite3_column_name(stmt, c), c, 0, 0, "text", "", table ? table : ""));
        }
        result->rows = SQLRowList{};
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> values;
            for (int c = 0; c < count; ++c) {
                const auto* text = sqlite3_column_text(stmt, c);
                if (text)
                    values.emplace_back(reinterpret_cast<const char*>(text));
                else
                    values.emplace_back();
            }
            result->rows->push_back(T::make_row(result->columns, values));
        }
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3* db = nullptr;
};

TEST(SQLHelperStatementsServers, SQLiteForeignKeysAndColumnOrigins)
{
    SQLiteMemory db;
    ASSERT_TRUE(db.run("PRAGMA foreign_keys = ON; BEGIN;"
                       "CREATE TABLE users (id INT, tenant INT, PRIMARY KEY (id, tenant));"
                       "CREATE TABLE teams (id INT PRIMARY KEY);"
                       "CREATE TABLE Orders (id INT PRIMARY KEY, user_id INT, tenant_id INT, note TEXT,"
                       " FOREIGN KEY (user_id, tenant_id) REFERENCES users (id, tenant) ON DELETE CASCADE,"
                       " FOREIGN KEY (id) REFERENCES \"teams\" (id) ON UPDATE SET DEFAULT);"
                       "INSERT INTO users VALUES (1, 1); INSERT INTO teams VALUES (1); INSERT INTO Orders VALUES (1, 1, 1, 'n');"));

    auto item = T::make_item("Orders", SQL_ITEM_TYPE_TABLE, false, "main");
    auto keys = H::foreign_keys_from_result(item,
        db.result("SELECT id AS constraint_name, NULL AS parent_schema, \"table\" AS parent_name,"
                  " \"to\" AS parent_column, \"from\" AS child_column, on_update, on_delete"
                  " FROM pragma_foreign_key_list('Orders') ORDER BY id, seq"));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]->constraint_name, "0");
    EXPECT_EQ(keys[0]->parent_schema, "main");
    EXPECT_EQ(keys[0]->parent_name, "teams");
    EXPECT_EQ(keys[1]->parent_name, "users");
    EXPECT_EQ(keys[1]->parent_columns, (std::vector<std::string>{"id", "tenant"}));
    EXPECT_EQ(keys[1]->child_columns, (std::vector<std::string>{"user_id", "tenant_id"}));
    EXPECT_EQ(keys[1]->on_delete, "CASCADE");
    EXPECT_EQ(keys[1]->on_update, "NO ACTION");
    EXPECT_EQ(keys[0]->on_update, "SET DEFAULT");

    StubDriver<Drivers::SQLiteDriver> sqlite;
    H::LoadedTables loaded;
    loaded.tables.push_back({item, "main", "Orders", std::nullopt});
    loaded.selected_schema = "main";
    const std::string query = "select id, note || '!' AS loud, (select max(id) from users) AS m, user_id from orders";
    auto result = db.result(query);
    H::populate_item(sqlite, loaded, result, query);
    // The query names the table in another case than the sidebar: no match.
    EXPECT_EQ(result->item, nullptr);

    const std::string exact = "select id, note || '!' AS loud, (select max(id) from users) AS m, user_id from Orders";
    result = db.result(exact);
    H::populate_item(sqlite, loaded, result, exact);
    ASSERT_EQ(result->item, item);
    std::vector<bool> read_only;
    for (const auto& column : *result->columns)
        read_only.push_back(column->is_read_only);
    EXPECT_EQ(read_only, (std::vector<bool>{false, true, true, false}));
}

} // namespace
