#include "drivers/sql_helper_generate.hpp"

#include "drivers/clickhouse_driver.hpp"
#include "drivers/duckdb_driver.hpp"
#include "drivers/fake_sql_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/redshift_driver.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_helper_new_tables.hpp"
#include "drivers/sql_item_fixture.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sqlite_driver.hpp"
#include "drivers/stub_driver.hpp"
#include "drivers/warning_capture.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
namespace {

using Statements = std::vector<std::string>;

// Answers every statement operation with a short text naming the operation
// and the item, so that a test reads the generated order directly. The
// structure statement adds the item's new foreign keys the way the SQL
// drivers do: every key except those that refer to a table being created.
template <class Base>
class RecordingDriver : public Test::StubDriver<Base> {
public:
    using ItemPtr = SQLProtocol::ItemPtr;

    SQLStatementList get_drop_item_query(const ItemPtr& item) override { return {"DROP " + item->name}; }
    SQLStatementList get_truncate_item_query(const ItemPtr& item) override
    {
        return {"TRUNCATE " + item->name};
    }
    SQLStatementList get_clone_item_query(const ItemPtr& item) override
    {
        return {"CLONE " + item->name + " AS " + item->will_clone_with_name};
    }
    SQLStatementList get_new_item_query(const ItemPtr& item) override { return {"CREATE " + item->name}; }
    SQLStatementList get_new_view_query(const ItemPtr& item) override
    {
        return {"CREATE VIEW " + item->name};
    }
    SQLStatementList get_new_materialized_view_query(const ItemPtr& item) override
    {
        return {"CREATE MATERIALIZED VIEW " + item->name};
    }
    SQLStatementList get_update_routine_query(const ItemPtr& item) override
    {
        return {"ROUTINE " + item->name};
    }
    SQLStatementList get_update_view_query(const ItemPtr& item) override
    {
        return {"REDEFINE " + item->name};
    }
    // One statement per row: "UPDATE <table> <first value>" or "DELETE ...".
    SQLStatementList get_update_data_query(const ItemPtr& item, const SQLRowList& rows) override
    {
        SQLStatementList statements;
        for (const auto& row : rows)
            statements.push_back((row->will_delete ? "DELETE " : "UPDATE ") + item->name + " " +
                                 row->raw(0).value_or("NULL"));
        return statements;
    }
    SQLStatementList get_alter_item_query(const ItemPtr& item) override
    {
        SQLStatementList statements;
        for (const auto& key : item->foreign_keys)
            if (key->get_will_insert() && !SQLHelper::references_created_table(key))
                statements.push_back("ALTER " + item->name + " ADD " + key->constraint_name);
        return statements;
    }
};

// A commit fixture: a connection of driver class `Base` whose loaded tree
// holds the items a test adds, in the order it adds them.
template <class Base>
class Commit {
public:
    std::shared_ptr<RecordingDriver<Base>> driver = std::make_shared<RecordingDriver<Base>>();
    std::shared_ptr<Models::DriverModel> facade;
    std::shared_ptr<SQLItem> section;
    std::shared_ptr<SQLColumnList> cols;

    Commit()
    {
        facade = Models::DriverModel::create(Models::ConnectionModel::create());
        facade->connection = driver;
        facade->root = SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, facade);
        section = SQLItem::create("public", "Tables", SQL_ITEM_TYPE_TABLE_SECTION, true, facade);
        facade->root->children.push_back(section);
        cols = Test::make_columns({"id", "name"});
    }

    std::shared_ptr<SQLItem> add(const std::string& name, SQLItemType type = SQL_ITEM_TYPE_TABLE)
    {
        auto item = SQLItem::create("public", name, type, false, facade);
        section->children.push_back(item);
        return item;
    }
    std::shared_ptr<SQLItem> add_new(const std::string& name, SQLItemType type = SQL_ITEM_TYPE_TABLE)
    {
        auto item = add(name, type);
        item->will_insert = true;
        return item;
    }
    // A grid edit (or, with `remove`, a deletion) of the row whose id is `id`.
    void edit(const std::shared_ptr<SQLItem>& item, const std::string& id, bool remove = false)
    {
        auto row = Test::make_row(cols, {id, "old"});
        row->update(1, "new");
        row->will_delete = remove;
        item->will_update_rows.push_back(row);
    }
    void add_row(const std::shared_ptr<SQLItem>& item, const std::string& id, bool removed_again = false)
    {
        auto row = Test::make_row(cols, {id, "x"});
        row->will_insert = true;
        row->will_delete = removed_again;
        item->will_insert_rows.push_back(row);
    }
    static void add_key(const std::shared_ptr<SQLItem>& child, const std::string& parent)
    {
        auto key = SQLForeignKey::create("fk_" + child->name + "_" + parent, "public", parent, {"id"},
                                         child->schema, child->name, {parent + "_id"}, "NO ACTION",
                                         "NO ACTION");
        key->set_will_insert(true);
        child->foreign_keys.push_back(key);
    }

    std::optional<SQLStatementList> run(std::vector<std::string>* row_changes = nullptr,
                                        std::vector<int32_t>* single_row_changes = nullptr,
                                        std::optional<SQLLiteralError>* error = nullptr)
    {
        return SQLHelper::generate_queries(facade, row_changes, single_row_changes, error);
    }
};

TEST(SQLHelperGenerateTest, DroppedItemYieldsItsDropOnly)
{
    Commit<Drivers::PostgreSQLDriver> c;
    auto t = c.add("t");
    t->will_delete = true;
    t->will_truncate = true;
    t->update_comment("gone");
    c.edit(t, "1");
    c.add_row(t, "2");
    Commit<Drivers::PostgreSQLDriver>::add_key(t, "t");

    std::vector<int32_t> positions;
    EXPECT_EQ(c.run(nullptr, &positions), (Statements{"DROP t"}));
    EXPECT_TRUE(positions.empty());
}

TEST(SQLHelperGenerateTest, NewTableKeepsItsRowsAndDefersItsKeys)
{
    Commit<Drivers::PostgreSQLDriver> c;
    auto orders = c.add_new("orders");
    orders->update_comment("all orders");
    c.add_row(orders, "1");
    c.add_row(orders, "2", true); // added and removed again
    c.add_row(orders, "3");
    c.edit(orders, "9"); // a new table's rows are all inserts
    orders->will_truncate = true;
    Commit<Drivers::PostgreSQLDriver>::add_key(orders, "customers");
    auto customers = c.add("customers");
    c.edit(customers, "5");
    auto report = c.add_new("report", SQL_ITEM_TYPE_VIEW);
    report->will_truncate = true;

    std::vector<std::string> row_changes;
    std::vector<int32_t> positions;
    EXPECT_EQ(c.run(&row_changes, &positions), (Statements{
                                                   "CREATE orders",
                                                   "COMMENT ON TABLE \"public\".\"orders\" IS 'all orders';",
                                                   "INSERT orders 1",
                                                   "INSERT orders 3",
                                                   "UPDATE customers 5",
                                                   "CREATE VIEW report",
                                                   "ADD fk_orders_customers public.orders->public.customers",
                                               }));
    // Each new row goes to the driver alone, with its schema.
    EXPECT_EQ(c.driver->insert_calls, (std::vector<std::pair<size_t, bool>>{{1, true}, {1, true}}));
    EXPECT_EQ(positions, (std::vector<int32_t>{4}));
    EXPECT_EQ(row_changes, (Statements{"UPDATE customers 5"}));
}

TEST(SQLHelperGenerateTest, NewTableRowsUseTheMySQLRowBuilder)
{
    Commit<Drivers::MySQLDriver> c;
    auto t = c.add_new("t");
    c.add_row(t, "1");
    c.add_row(t, "2", true);
    c.add_row(t, "3");
    EXPECT_EQ(c.run(), (Statements{"CREATE t", "INSERT INTO `public`.`t` (`id`, `name`) VALUES ('1', 'x');",
                                   "INSERT INTO `public`.`t` (`id`, `name`) VALUES ('3', 'x');"}));
}

TEST(SQLHelperGenerateTest, KeysToCreatedTablesCloseTheList)
{
    Commit<Drivers::PostgreSQLDriver> c;
    auto a = c.add_new("a");
    auto b = c.add_new("b");
    Commit<Drivers::PostgreSQLDriver>::add_key(a, "b");
    Commit<Drivers::PostgreSQLDriver>::add_key(b, "a");
    auto z = c.add("z");
    Commit<Drivers::PostgreSQLDriver>::add_key(z, "a");     // to a created table: deferred
    Commit<Drivers::PostgreSQLDriver>::add_key(z, "other"); // to an existing table: stays
    auto other = c.add("other");
    other->update_name("other2");

    EXPECT_EQ(c.run(), (Statements{
                           "CREATE a",
                           "CREATE b",
                           "ALTER z ADD fk_z_other",
                           "ADD fk_a_b public.a->public.b",
                           "ADD fk_b_a public.b->public.a",
                           "ADD fk_z_a public.z->public.a",
                       }));
    // Outside a generation no table counts as created.
    EXPECT_FALSE(SQLHelper::references_created_table(a->foreign_keys.front()));
}

TEST(SQLHelperGenerateTest, StepsOfOneItemKeepTheirOrder)
{
    Commit<Drivers::PostgreSQLDriver> c;
    auto f = c.add_new("f", SQL_ITEM_TYPE_FUNCTION);
    f->update_creation_statement("CREATE FUNCTION f() ...");
    f->update_comment("ignored for routines on this driver");
    auto v = c.add("v", SQL_ITEM_TYPE_VIEW);
    v->update_name("v2");
    auto t = c.add("t");
    t->will_truncate = true;
    t->will_clone = true;
    t->will_clone_with_name = "t_copy";
    c.edit(t, "1");
    c.edit(t, "2", true);
    c.add_row(t, "3");
    Commit<Drivers::PostgreSQLDriver>::add_key(t, "v");
    t->update_comment("c");
    auto no_name_clone = c.add("u");
    no_name_clone->will_clone = true;

    std::vector<int32_t> positions;
    EXPECT_EQ(c.run(nullptr, &positions), (Statements{
                                              "REDEFINE v",
                                              "TRUNCATE t",
                                              "CLONE t AS t_copy",
                                              "UPDATE t 1",
                                              "DELETE t 2",
                                              "INSERT t 3",
                                              "ALTER t ADD fk_t_v",
                                              "COMMENT ON TABLE \"public\".\"t\" IS 'c';",
                                              "CREATE FUNCTION f() ...",
                                              "ROUTINE f",
                                          }));
    EXPECT_EQ(positions, (std::vector<int32_t>{3, 4}));
}

TEST(SQLHelperGenerateTest, MissingKeyStopsEverythingOnKeyCheckingDrivers)
{
    const char* message = "Include the table's primary key in the query to edit these rows.";
    auto stage = [](auto& c) {
        auto first = c.add("first");
        c.edit(first, "1");
        auto t = c.add("t");
        t->primary = SQLPrimary::create({"id", "name"}, "t_pkey");
        // The rows were read by a query that left "name" out of the key:
        // the column is there only as a read-only value.
        c.cols->at(1)->is_read_only = true;
        c.edit(t, "7");
    };

    Commit<Drivers::PostgreSQLDriver> pg;
    stage(pg);
    std::vector<std::string> row_changes{"earlier"};
    std::vector<int32_t> positions{42};
    std::optional<SQLLiteralError> error;
    EXPECT_FALSE(pg.run(&row_changes, &positions, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, SQL_LITERAL_ERROR_MISSING_KEY);
    EXPECT_EQ(error->message, message);
    EXPECT_EQ(row_changes, (Statements{"earlier"}));
    EXPECT_EQ(positions, (std::vector<int32_t>{42}));

    Commit<Drivers::MySQLDriver> my;
    stage(my);
    error.reset();
    EXPECT_EQ(my.run(nullptr, nullptr, &error), (Statements{"UPDATE first 1", "UPDATE t 7"}));
    EXPECT_FALSE(error);
}

// Every data-update statement is reported on every driver, so that the
// commit can refuse any of them that touches more than one row.
template <class Base>
void expect_single_row_positions()
{
    Commit<Base> c;
    auto created = c.add_new("created");
    auto t = c.add("t");
    t->will_truncate = true;
    c.edit(t, "1");
    c.edit(t, "2", true);
    c.add_row(t, "3");
    auto u = c.add("u");
    c.edit(u, "4");
    // A new routine whose driver answers data statements all the same:
    // they are positioned but never reach row_changes.
    auto f = c.add_new("f", SQL_ITEM_TYPE_PROCEDURE);
    f->update_creation_statement("CREATE PROCEDURE f");
    c.edit(f, "5");

    std::vector<std::string> row_changes;
    std::vector<int32_t> positions;
    auto queries = c.run(&row_changes, &positions);
    ASSERT_TRUE(queries);
    Statements data_statements;
    for (int32_t position : positions) {
        ASSERT_LT(static_cast<size_t>(position), queries->size());
        data_statements.push_back((*queries)[static_cast<size_t>(position)]);
    }
    EXPECT_EQ(data_statements,
              (Statements{"UPDATE t 1", "DELETE t 2", "UPDATE u 4", "UPDATE f 5"}));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(row_changes, (Statements{"UPDATE t 1", "DELETE t 2", "UPDATE u 4"}));
}

TEST(SQLHelperGenerateTest, SingleRowPositionsOnEveryDriver)
{
    {
        SCOPED_TRACE("PostgreSQL");
        expect_single_row_positions<Drivers::PostgreSQLDriver>();
    }
    {
        SCOPED_TRACE("SQLite");
        expect_single_row_positions<Drivers::SQLiteDriver>();
    }
    {
        SCOPED_TRACE("MySQL");
        expect_single_row_positions<Drivers::MySQLDriver>();
    }
    {
        SCOPED_TRACE("ClickHouse");
        expect_single_row_positions<Drivers::ClickhouseDriver>();
    }
    {
        SCOPED_TRACE("DuckDB");
        expect_single_row_positions<Drivers::DuckDBDriver>();
    }
    {
        SCOPED_TRACE("any other driver");
        expect_single_row_positions<Ostrel::Test::FakeSQLDriver>();
    }
}

TEST(SQLHelperGenerateTest, CommentLiteralErrorStopsTheGeneration)
{
    Commit<Drivers::RedshiftDriver> c; // never connected
    auto first = c.add("first");
    c.edit(first, "1");
    auto t = c.add("t");
    t->update_comment("needs the connection");
    std::vector<int32_t> positions;
    std::optional<SQLLiteralError> error;
    EXPECT_FALSE(c.run(nullptr, &positions, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, SQL_LITERAL_ERROR_NOT_CONNECTED);
    EXPECT_EQ(error->message, "Connection is closed");
    EXPECT_TRUE(positions.empty());
}

TEST(SQLHelperGenerateTest, NothingStagedIsAnEmptyList)
{
    Commit<Drivers::PostgreSQLDriver> c;
    c.add("a");
    c.add("v", SQL_ITEM_TYPE_VIEW);
    auto queries = c.run();
    ASSERT_TRUE(queries);
    EXPECT_TRUE(queries->empty());

    Commit<Drivers::PostgreSQLDriver> bare;
    bare.facade->root.reset();
    EXPECT_EQ(bare.run(), Statements{});
}

TEST(SQLHelperGenerateTest, MissingFacadeOrDriverIsRefusedWithoutError)
{
    Ostrel::Test::WarningCapture warnings;
    std::optional<SQLLiteralError> error;
    EXPECT_FALSE(SQLHelper::generate_queries(nullptr, nullptr, nullptr, &error));
    auto facade = Models::DriverModel::create(Models::ConnectionModel::create());
    facade->set_connection(nullptr);
    EXPECT_FALSE(SQLHelper::generate_queries(facade, nullptr, nullptr, &error));
    EXPECT_FALSE(SQLHelper::generate_queries_in_order(nullptr, {}, nullptr, nullptr, &error));
    EXPECT_FALSE(error);
    ASSERT_EQ(warnings.messages().size(), 3u);
    EXPECT_NE(warnings.messages()[1].find("driver->connection != NULL"), std::string::npos);
}

} // namespace
} // namespace Ostrel
