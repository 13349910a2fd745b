// CHECK, trigger and column-order statements run against real servers: the
// staged edits of a loaded table are turned into statements, the statements
// are run, and the catalog is read back.

#include "dialect_test_driver.hpp"
#include "drivers/sql_check.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_trigger.hpp"
#include "models/driver_model.hpp"
#include "support/test_env.hpp"

#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::DialectTestDriver;
namespace H = Ostrel::SQLHelper;
using Text = std::optional<std::string>;
using Table = std::vector<std::vector<Text>>;

// A result of the shape a driver loads: named text columns, one row per record.
std::shared_ptr<SQLResult> as_result(const std::vector<std::string>& names, const Table& records)
{
    auto result = SQLResult::create();
    result->columns = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < names.size(); ++i) {
        result->columns->push_back(SQLColumn::create(names[i], static_cast<int32_t>(i), 0, 0, "text", "", ""));
    }
    result->rows = SQLRowList {};
    for (const auto& record : records) {
        auto row = SQLRow::create();
        row->cols = result->columns;
        for (size_t i = 0; i < record.size(); ++i) {
            row->fields.set(static_cast<uint32_t>(i), SQLField::create(record[i]));
        }
        result->rows->push_back(row);
    }
    return result;
}

std::shared_ptr<SQLRow> row_named(const SQLResult& result, const std::string& column, const std::string& name)
{
    for (const auto& row : *result.rows) {
        if (row->raw_name(column) == name) {
            return row;
        }
    }
    ADD_FAILURE() << "no row " << name;
    return SQLRow::create();
}

std::vector<std::shared_ptr<SQLCheck>> checks_of(const Table& records, const std::vector<std::string>& columns)
{
    std::vector<std::shared_ptr<SQLCheck>> checks;
    for (const auto& record : records) {
        checks.push_back(SQLCheck::create(record[0].value_or(""), SQLCheck::columns_in(*record[1], columns),
                                          *record[1], false));
    }
    return checks;
}

// ---------------------------------------------------------------------------
// PostgreSQL: everything runs inside one transaction that is rolled back.

class PgSession {
public:
    explicit PgSession(const std::string& conninfo)
        : conn_(PQconnectdb(conninfo.c_str()), &PQfinish)
    {
    }
    ~PgSession()
    {
        if (open_transaction_) {
            PQclear(PQexec(conn_.get(), "ROLLBACK"));
        }
    }

    bool ok() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
    std::string error() const { return PQerrorMessage(conn_.get()); }

    void begin()
    {
        exec("BEGIN");
        open_transaction_ = true;
    }

    // Runs one statement; a failure is a test failure naming the statement.
    void exec(const std::string& sql)
    {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn_.get(), sql.c_str()), &PQclear);
        const auto status = PQresultStatus(result.get());
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << "\n" << error();
    }

    Table query(const std::string& sql)
    {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn_.get(), sql.c_str()), &PQclear);
        EXPECT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << sql << "\n" << error();
        Table table;
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            std::vector<Text> record;
            for (int c = 0; c < PQnfields(result.get()); ++c) {
                record.push_back(PQgetisnull(result.get(), r, c) ? Text() : Text(PQgetvalue(result.get(), r, c)));
            }
            table.push_back(std::move(record));
        }
        return table;
    }

private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn_;
    bool open_transaction_ = false;
};

TEST(ChangeStatementsServers, PostgreSQLChecksAndTriggers)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    PgSession pg(conninfo);
    ASSERT_TRUE(pg.ok()) << pg.error();
    pg.begin();

    // A mixed-case schema name needs its quotes.
    const std::string schema = Ostrel::Test::unique_name("Shop");
    const std::string qs = H::add_double_quote(schema);
    pg.exec("CREATE SCHEMA " + qs);
    pg.exec("CREATE TABLE " + qs + ".orders (id int, qty int, price numeric, created_at timestamptz,"
            " CONSTRAINT c1 CHECK (qty > 0), CONSTRAINT \"we\"\"ird\" CHECK (price >= 0))");
    pg.exec("CREATE FUNCTION " + qs + ".stamp() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN NEW.created_at := '2001-02-03 04:05:06+00'; RETURN NEW; END$$");
    pg.exec("CREATE TRIGGER audit BEFORE INSERT ON " + qs + ".orders FOR EACH ROW EXECUTE FUNCTION " + qs +
            ".stamp()");

    auto facade = Models::DriverModel::create(nullptr);
    auto driver = std::make_shared<DialectTestDriver>(DialectTestDriver::POSTGRESQL);
    auto item = SQLItem::create(schema, "orders", SQL_ITEM_TYPE_TABLE, false, facade);
    const std::string checks_sql = "SELECT conname, pg_get_constraintdef(oid) FROM pg_constraint WHERE conrelid = '" +
                                   qs + ".orders'::regclass AND contype = 'c' ORDER BY conname";

    // The check page: rename and tighten c1, drop the oddly named one, add an
    // unnamed check (the server names it).
    auto page = SQLCheck::checks_result(checks_of(pg.query(checks_sql), {"id", "qty", "price", "created_at"}), facade);
    ASSERT_EQ(page->rows->size(), 2u);
    auto c1 = row_named(*page, "check_name", "c1");
    EXPECT_EQ(c1->raw_name("column_name"), Text("qty"));
    c1->update_name("check_name", "c1 renamed");
    c1->update_name("definition", "qty > 1");
    item->add_update(c1, SQL_ROW_TYPE_CHECK);
    auto weird = row_named(*page, "check_name", "we\"ird");
    weird->will_delete = true;
    item->add_update(weird, SQL_ROW_TYPE_CHECK);
    auto fresh = SQLRow::create_empty_row(page->columns);
    fresh->update_name("definition", " id IS NOT NULL ");
    item->add_insert(fresh, SQL_ROW_TYPE_CHECK);

    const auto check_statements = SQLCheck::alter_queries(driver, item);
    ASSERT_EQ(check_statements.size(), 4u);
    for (const auto& statement : check_statements) {
        pg.exec(statement);
    }
    EXPECT_EQ(pg.query(checks_sql), (Table {{"c1 renamed", "CHECK ((qty > 1))"},
                                            {"orders_id_check", "CHECK ((id IS NOT NULL))"}}));

    // Triggers as the driver lists them: rename audit, add a second one.
    const std::string triggers_sql =
        "SELECT trigger_name, event_manipulation, action_timing, action_statement FROM information_schema.triggers"
        " WHERE event_object_schema = '" + schema + "' ORDER BY trigger_name, event_manipulation";
    auto listing = as_result({"name", "event", "timing", "statement"}, pg.query(triggers_sql));
    ASSERT_EQ(listing->rows->size(), 1u);
    auto audit = row_named(*listing, "name", "audit");
    audit->update_name("name", "audit \"2\"");
    item->add_update(audit, SQL_ROW_TYPE_TRIGGER);
    auto added = SQLRow::create_empty_row(listing->columns);
    added->update_name("name", "on update");
    added->update_name("event", "UPDATE");
    added->update_name("timing", "BEFORE");
    added->update_name("statement", *audit->raw_name("statement"));
    item->add_insert(added, SQL_ROW_TYPE_TRIGGER);

    for (const auto& statement : SQLTrigger::alter_queries(driver, item)) {
        pg.exec(statement);
    }
    const std::string stamp = "EXECUTE FUNCTION " + qs + ".stamp()";
    EXPECT_EQ(pg.query(triggers_sql), (Table {{"audit \"2\"", "INSERT", "BEFORE", stamp},
                                              {"on update", "UPDATE", "BEFORE", stamp}}));
    pg.exec("INSERT INTO " + qs + ".orders (id, qty, price) VALUES (1, 2, 3)");
    EXPECT_EQ(pg.query("SELECT extract(year FROM created_at AT TIME ZONE 'UTC')::int FROM " + qs + ".orders"),
              (Table {{"2001"}}));

    // A second commit deletes the new trigger.
    item->apply_committed_changes();
    listing = as_result({"name", "event", "timing", "statement"}, pg.query(triggers_sql));
    auto doomed = row_named(*listing, "name", "on update");
    doomed->will_delete = true;
    item->add_update(doomed, SQL_ROW_TYPE_TRIGGER);
    const auto drops = SQLTrigger::alter_queries(driver, item);
    EXPECT_EQ(drops, (std::vector<std::string> {"DROP TRIGGER \"on update\" ON " + qs + ".\"orders\";"}));
    for (const auto& statement : drops) {
        pg.exec(statement);
    }
    EXPECT_EQ(pg.query(triggers_sql).size(), 1u);
}

// ---------------------------------------------------------------------------
// MariaDB: DDL commits by itself there, so the test works in a database of
// its own and drops it.

class MyDatabase {
public:
    MyDatabase()
        : conn_(mysql_init(nullptr), &mysql_close)
    {
    }
    ~MyDatabase()
    {
        if (!name.empty()) {
            mysql_query(conn_.get(), ("DROP DATABASE IF EXISTS " + H::add_backtick(name)).c_str());
        }
    }

    // Connects and creates and selects a new database; false with a message.
    bool open(std::string& message)
    {
        const auto host = Ostrel::Test::env("OSTREL_TEST_MYSQL_HOST");
        const auto port = Ostrel::Test::env("OSTREL_TEST_MYSQL_PORT");
        const auto user = Ostrel::Test::env("OSTREL_TEST_MYSQL_USER");
        const auto password = Ostrel::Test::env("OSTREL_TEST_MYSQL_PASSWORD");
        const auto ca = Ostrel::Test::env("OSTREL_TEST_MYSQL_SSL_CA");
        for (const auto* var : {&host, &port, &user, &password, &ca}) {
            if (!*var) {
                message = Ostrel::Test::missing_env_message("OSTREL_TEST_MYSQL_*");
                return false;
            }
        }
        mysql_options(conn_.get(), MYSQL_OPT_SSL_CA, ca->c_str());
        mysql_options(conn_.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(conn_.get(), host->c_str(), user->c_str(), password->c_str(), nullptr,
                                static_cast<unsigned>(std::stoul(*port)), nullptr, 0)) {
            message = mysql_error(conn_.get());
            return false;
        }
        const std::string wanted = Ostrel::Test::unique_name("shop");
        if (mysql_query(conn_.get(), ("CREATE DATABASE " + H::add_backtick(wanted)).c_str()) != 0 ||
            mysql_select_db(conn_.get(), wanted.c_str()) != 0) {
            message = mysql_error(conn_.get());
            return false;
        }
        name = wanted;
        return true;
    }

    void exec(const std::string& sql)
    {
        EXPECT_EQ(mysql_real_query(conn_.get(), sql.c_str(), sql.size()), 0) << sql << "\n" << mysql_error(conn_.get());
    }

    Table query(const std::string& sql)
    {
        Table table;
        if (mysql_real_query(conn_.get(), sql.c_str(), sql.size()) != 0) {
            ADD_FAILURE() << sql << "\n" << mysql_error(conn_.get());
            return table;
        }
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(conn_.get()),
                                                                         &mysql_free_result);
        if (!result) {
            return table;
        }
        const unsigned count = mysql_num_fields(result.get());
        while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
            const unsigned long* lengths = mysql_fetch_lengths(result.get());
            std::vector<Text> record;
            for (unsigned i = 0; i < count; ++i) {
                record.push_back(row[i] ? Text(std::string(row[i], lengths[i])) : Text());
            }
            table.push_back(std::move(record));
        }
        return table;
    }

    std::string name;

private:
    std::unique_ptr<MYSQL, decltype(&mysql_close)> conn_;
};

TEST(ChangeStatementsServers, MariaDBChecksAndTriggers)
{
    MyDatabase db;
    std::string message;
    ASSERT_TRUE(db.open(message)) << message;
    const std::string literal = "'" + db.name + "'";
    db.exec("CREATE TABLE orders (id int, qty int, price decimal(10,2), created_at datetime,"
            " CONSTRAINT c1 CHECK (qty > 0), CONSTRAINT `we``ird` CHECK (price >= 0))");
    db.exec("CREATE TRIGGER audit BEFORE INSERT ON orders FOR EACH ROW SET NEW.created_at = '2001-02-03 04:05:06'");

    auto facade = Models::DriverModel::create(nullptr);
    auto driver = std::make_shared<DialectTestDriver>(DialectTestDriver::MARIADB);
    auto item = SQLItem::create(db.name, "orders", SQL_ITEM_TYPE_TABLE, false, facade);
    const std::string checks_sql = "SELECT CONSTRAINT_NAME, CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS"
                                   " WHERE CONSTRAINT_SCHEMA = " + literal + " ORDER BY CONSTRAINT_NAME";

    auto page = SQLCheck::checks_result(checks_of(db.query(checks_sql), {"id", "qty", "price", "created_at"}), facade);
    ASSERT_EQ(page->rows->size(), 2u);
    auto c1 = row_named(*page, "check_name", "c1");
    c1->update_name("check_name", "c1 renamed");
    c1->update_name("definition", "qty > 1");
    item->add_update(c1, SQL_ROW_TYPE_CHECK);
    auto weird = row_named(*page, "check_name", "we`ird");
    weird->will_delete = true;
    item->add_update(weird, SQL_ROW_TYPE_CHECK);
    auto fresh = SQLRow::create_empty_row(page->columns);
    fresh->update_name("check_name", "c3");
    fresh->update_name("definition", "id is not null");
    item->add_insert(fresh, SQL_ROW_TYPE_CHECK);

    for (const auto& statement : SQLCheck::alter_queries(driver, item)) {
        db.exec(statement);
    }
    EXPECT_EQ(db.query(checks_sql), (Table {{"c1 renamed", "`qty` > 1"}, {"c3", "`id` is not null"}}));

    const std::string triggers_sql = "SELECT TRIGGER_NAME, EVENT_MANIPULATION, ACTION_TIMING, ACTION_STATEMENT"
                                     " FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = " + literal +
                                     " ORDER BY TRIGGER_NAME";
    auto listing = as_result({"name", "event", "timing", "statement"}, db.query(triggers_sql));
    ASSERT_EQ(listing->rows->size(), 1u);
    auto audit = row_named(*listing, "name", "audit");
    audit->update_name("name", "audit`2");
    item->add_update(audit, SQL_ROW_TYPE_TRIGGER);
    auto added = SQLRow::create_empty_row(listing->columns);
    added->update_name("name", "on_update");
    added->update_name("event", "UPDATE");
    added->update_name("timing", "AFTER");
    added->update_name("statement", "SET @updated = OLD.id");
    item->add_insert(added, SQL_ROW_TYPE_TRIGGER);

    for (const auto& statement : SQLTrigger::alter_queries(driver, item)) {
        db.exec(statement);
    }
    const std::string stamp = "SET NEW.created_at = '2001-02-03 04:05:06'";
    EXPECT_EQ(db.query(triggers_sql), (Table {{"audit`2", "INSERT", "BEFORE", stamp},
                                              {"on_update", "UPDATE", "AFTER", "SET @updated = OLD.id"}}));
    db.exec("INSERT INTO orders (id, qty, price) VALUES (7, 2, 3)");
    db.exec("UPDATE orders SET qty = 5");
    EXPECT_EQ(db.query("SELECT created_at, @updated FROM orders"), (Table {{"2001-02-03 04:05:06", "7"}}));
}

// The column statements a MySQL-family driver writes for structure rows, in
// commit order: drops, then changed columns with their placement, then new
// columns.
std::vector<std::string> column_statements(const SQLItem& item, const std::string& table)
{
    auto placement = [](const SQLRow& row) -> std::string {
        if (!row.after_column) {
            return "";
        }
        return row.after_column->empty() ? " FIRST" : " AFTER " + H::add_backtick(*row.after_column);
    };
    std::vector<std::string> statements;
    for (const auto& row : item.will_update_columns) {
        if (row->will_delete) {
            statements.push_back("ALTER TABLE " + table + " DROP COLUMN " + H::add_backtick(*row->raw_name("column_name")));
        }
    }
    for (const auto& row : H::get_structure_commit_order(item.will_insert_columns, item.will_update_columns)) {
        if (row->will_delete) {
            continue;
        }
        const std::string definition = H::add_backtick(*H::get_structure_row_name(row)) + " " +
                                       *row->last_raw_name("data_type");
        if (row->will_insert) {
            statements.push_back("ALTER TABLE " + table + " ADD COLUMN " + definition + placement(*row));
        } else if (H::is_structure_pos_modified(row) && row->after_column) {
            statements.push_back("ALTER TABLE " + table + " MODIFY COLUMN " + definition + placement(*row));
        }
    }
    return statements;
}

TEST(ChangeStatementsServers, MariaDBColumnOrderMatchesThePendingOrder)
{
    MyDatabase db;
    std::string message;
    ASSERT_TRUE(db.open(message)) << message;
    db.exec("CREATE TABLE t (a int, b varchar(5), c date, d bigint)");
    const std::string columns_sql = "SELECT COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE FROM information_schema.COLUMNS"
                                    " WHERE TABLE_SCHEMA = '" + db.name + "' AND TABLE_NAME = 't' ORDER BY ORDINAL_POSITION";
    auto structure = as_result({"column_name", "#", "data_type"}, db.query(columns_sql));
    ASSERT_EQ(structure->rows->size(), 4u);
    const auto d = row_named(*structure, "column_name", "d");
    const auto a = row_named(*structure, "column_name", "a");
    const auto c = row_named(*structure, "column_name", "c");

    auto facade = Models::DriverModel::create(nullptr);
    auto item = SQLItem::create(db.name, "t", SQL_ITEM_TYPE_TABLE, false, facade);
    SQLRowList base = *structure->rows;

    // The grid's drag: the pending order with the row moved to `index`.
    auto drag = [&](const std::shared_ptr<SQLRow>& moving, size_t index) {
        auto order = H::get_structure_rows_in_pending_order(base);
        order.erase(std::find(order.begin(), order.end(), moving));
        order.insert(order.begin() + static_cast<long>(std::min(index, order.size())), moving);
        for (const auto& row : H::sync_structure_after_column_to_final_order(order, base, moving)) {
            item->add_update(row, SQL_ROW_TYPE_STRUCTURE);
        }
    };
    drag(d, 0); // d a b c
    drag(a, 3); // d b c a

    // A new column placed after c, then c deleted: both placements on c move
    // to b.
    auto n = SQLRow::create_empty_row(structure->columns);
    n->update_name("column_name", "n");
    n->update_name("data_type", "int");
    n->after_column = "c";
    item->add_insert(n, SQL_ROW_TYPE_STRUCTURE);
    base.push_back(n);
    c->will_delete = true;
    item->add_update(c, SQL_ROW_TYPE_STRUCTURE);
    H::retarget_deleted_columns(base, base);
    EXPECT_EQ(a->after_column, Text("b"));
    EXPECT_EQ(n->after_column, Text("b"));

    std::vector<std::string> expected;
    for (const auto& row : H::get_structure_rows_in_pending_order(base)) {
        if (!row->will_delete) {
            expected.push_back(*H::get_structure_row_name(row));
        }
    }
    EXPECT_EQ(expected, (std::vector<std::string> {"d", "b", "n", "a"}));

    for (const auto& statement : column_statements(*item, "`" + db.name + "`.`t`")) {
        db.exec(statement);
    }
    std::vector<std::string> actual;
    for (const auto& record : db.query(columns_sql)) {
        actual.push_back(*record[0]);
    }
    EXPECT_EQ(actual, expected);
}

// ---------------------------------------------------------------------------
// SQLite keeps checks read-only: they are only shown. Column checks there
// usually have no name, and each must still appear on its own column.

TEST(ChangeStatementsServers, SQLiteUnnamedColumnChecksInTheStructure)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db.get(),
                           "CREATE TABLE t (a INTEGER CHECK (a > 0), b TEXT CHECK (length(b) < 5), "
                           "\"Mixed\" INT CONSTRAINT named CHECK (\"Mixed\" <> 0), c INT, CHECK (a < c))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    auto read = [&](const char* sql) {
        Table table;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr), SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<Text> record;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                record.push_back(text ? Text(reinterpret_cast<const char*>(text)) : Text());
            }
            table.push_back(std::move(record));
        }
        sqlite3_finalize(stmt);
        return table;
    };
    const auto create = read("SELECT sql FROM sqlite_master WHERE name = 't'");
    ASSERT_EQ(create.size(), 1u);
    const auto checks = SQLCheck::parse_create_table(*create[0][0]);
    ASSERT_EQ(checks.size(), 4u);

    auto structure = as_result({"column_name", "data_type", "is_nullable"},
                               read("SELECT name, type, CASE \"notnull\" WHEN 0 THEN 'YES' ELSE 'NO' END"
                                    " FROM pragma_table_info('t') ORDER BY cid"));
    auto facade = Models::DriverModel::create(nullptr);
    SQLCheck::add_check_column(structure, checks);
    std::vector<Text> shown;
    for (const auto& row : *structure->rows) {
        shown.push_back(row->raw_name("check"));
    }
    EXPECT_EQ(shown, (std::vector<Text> {"a > 0", "length(b) < 5", "\"Mixed\" <> 0", std::nullopt}));

    const auto page = SQLCheck::checks_result(checks, facade);
    ASSERT_EQ(page->rows->size(), 4u);
    EXPECT_EQ((*page->rows)[3]->raw_name("column_name"), Text("a, c"));
}

} // namespace
