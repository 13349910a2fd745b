#include "drivers/clickhouse_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sql_helper_new_tables.hpp"
#include "sql_item_fixture.hpp"
#include "stub_driver.hpp"
#include "warning_capture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;
using Ostrel::Test::StubDriver;
namespace T = Ostrel::Test;

std::shared_ptr<SQLForeignKey> key(const std::string& constraint, const std::string& child,
    const std::string& parent, const std::string& schema = "public")
{
    return SQLForeignKey::create(constraint, schema, parent, {"id"}, schema, child, {parent + "_id"},
        "NO ACTION", "CASCADE");
}

std::shared_ptr<SQLForeignKey> new_key(const std::string& constraint, const std::string& child,
    const std::string& parent)
{
    auto k = key(constraint, child, parent);
    k->set_will_insert(true);
    return k;
}

std::shared_ptr<SQLItem> new_table(const std::string& name)
{
    auto item = T::make_item(name);
    item->will_insert = true;
    return item;
}

TEST(SQLHelperNewTables, GridInsertsOneCallPerKeptRowWithSchema)
{
    StubDriver<Drivers::PostgreSQLDriver> driver;
    auto item = T::make_item("t");
    auto cols = T::make_columns({"v"});
    for (const char* v : {"1", "2", "3"})
        item->will_insert_rows.push_back(T::make_row(cols, {v}));
    auto undone = T::make_row(cols, {"x"});
    undone->will_delete = true;
    item->will_insert_rows.insert(item->will_insert_rows.begin() + 1, undone);

    EXPECT_EQ(H::get_grid_insert_queries(driver, item),
        (SQLStatementList{"INSERT t 1", "INSERT t 2", "INSERT t 3"}));
    EXPECT_EQ(driver.insert_calls, (std::vector<std::pair<size_t, bool>>(3, {1, true})));
}

TEST(SQLHelperNewTables, NewRowInsertsFollowTheDriverClass)
{
    auto item = T::make_item("t");
    auto cols = T::make_columns({"v"});
    auto undone = T::make_row(cols, {"x"});
    undone->will_delete = true;
    item->will_insert_rows = {T::make_row(cols, {"1"}), undone, T::make_row(cols, {"2"})};

    StubDriver<Drivers::MySQLDriver> mysql;
    EXPECT_EQ(H::new_row_insert_queries(mysql, item),
        (SQLStatementList{"INSERT INTO `public`.`t` (`v`) VALUES ('1');",
                          "INSERT INTO `public`.`t` (`v`) VALUES ('2');"}));

    // ClickHouse: one call for every kept row.
    StubDriver<Drivers::ClickhouseDriver> clickhouse;
    EXPECT_EQ(H::new_row_insert_queries(clickhouse, item), (SQLStatementList{"INSERT t 1 2"}));
    EXPECT_EQ(clickhouse.insert_calls, (std::vector<std::pair<size_t, bool>>{{2, true}}));
    item->will_insert_rows = {undone};
    EXPECT_TRUE(H::new_row_insert_queries(clickhouse, item).empty());
}

TEST(SQLHelperNewTables, TableKeyFinalNamesAndCopies)
{
    EXPECT_EQ(H::table_key("a", "b"), std::string("a\nb"));

    auto renamed = T::make_item("orders");
    renamed->update_name("purchases");
    auto same_name_later = T::make_item("orders");
    same_name_later->update_name("other");
    auto view = T::make_item("v", SQL_ITEM_TYPE_VIEW);
    view->update_name("w");
    const SQLItemList items = {view, renamed, same_name_later};

    EXPECT_EQ(H::final_table_name(items, "public", "orders"), "purchases");
    EXPECT_EQ(H::final_table_name(items, "other", "orders"), "orders");
    EXPECT_EQ(H::final_table_name(items, "public", "v"), "v"); // not a table
    EXPECT_EQ(H::final_table_name(items, "public", "missing"), "missing");

    auto original = key("fk", "orders", "orders");
    original->set_will_insert(true);
    original->edited_foreign_key = key("fk2", "x", "y");
    auto copy = H::with_final_names(original, items);
    EXPECT_EQ(copy->parent_name, "purchases");
    EXPECT_EQ(copy->child_name, "purchases");
    EXPECT_EQ(copy->parent_columns, original->parent_columns);
    EXPECT_EQ(copy->child_columns, original->child_columns);
    EXPECT_EQ(copy->on_delete, "CASCADE");
    EXPECT_FALSE(copy->get_will_insert());
    EXPECT_EQ(copy->edited_foreign_key, nullptr);
    EXPECT_EQ(original->parent_name, "orders");
}

TEST(SQLHelperNewTables, CreatedTablesExistOnlyDuringAGeneration)
{
    auto created = new_table("a");
    auto dropped_new = new_table("b");
    dropped_new->will_delete = true;
    auto new_view = new_table("c");
    new_view->type = SQL_ITEM_TYPE_VIEW;
    const SQLItemList items = {created, dropped_new, new_view, T::make_item("d")};

    EXPECT_FALSE(H::references_created_table(key("k", "x", "a")));
    {
        H::CreatedTablesScope scope(items);
        EXPECT_TRUE(H::references_created_table(key("k", "x", "a")));
        EXPECT_FALSE(H::references_created_table(key("k", "x", "a", "other")));
        EXPECT_FALSE(H::references_created_table(key("k", "x", "b")));
        EXPECT_FALSE(H::references_created_table(key("k", "x", "c")));
        EXPECT_FALSE(H::references_created_table(key("k", "x", "d")));
    }
    EXPECT_FALSE(H::references_created_table(key("k", "x", "a")));
}

TEST(SQLHelperNewTables, AppendQueryIfPresent)
{
    SQLStatementList queries;
    H::append_query_if_present(queries, std::string("A"));
    H::append_query_if_present(queries, std::string());
    T::WarningCapture warnings;
    H::append_query_if_present(queries, std::nullopt);
    EXPECT_EQ(queries, (SQLStatementList{"A"}));
    EXPECT_TRUE(warnings.single_message_contains("query != NULL"));
}

// Two new tables referring to each other, an existing table with keys to a
// new table, to an existing table and a replaced key, and a renamed new table.
struct Commit {
    std::shared_ptr<SQLItem> a = new_table("a");
    std::shared_ptr<SQLItem> b = new_table("b");
    std::shared_ptr<SQLItem> existing = T::make_item("e");
    std::shared_ptr<SQLItem> dropped = T::make_item("gone");
    SQLItemList items;

    Commit()
    {
        b->update_name("b2");
        a->foreign_keys = {new_key("a_b", "a", "b"), key("a_old", "a", "b"), new_key("a_ext", "a", "e")};
        b->foreign_keys = {new_key("b_a", "b", "a")};
        auto replaced = key("e_old", "e", "x");
        replaced->edited_foreign_key = key("e_new", "e", "b");
        auto dropped_key = new_key("e_dropped", "e", "a");
        dropped_key->set_will_delete(true);
        auto dropped_replaced = key("e_gone", "e", "x");
        dropped_replaced->set_will_delete(true);
        dropped_replaced->edited_foreign_key = key("e_gone_new", "e", "a");
        existing->foreign_keys = {new_key("e_a", "e", "a"), new_key("e_x", "e", "x"), replaced,
            dropped_key, dropped_replaced};
        dropped->will_delete = true;
        dropped->foreign_keys = {new_key("gone_a", "gone", "a")};
        items = {a, existing, b, dropped};
    }
};

TEST(SQLHelperNewTables, HeldBackKeysComeInOrderWithFinalNames)
{
    Commit commit;
    StubDriver<Drivers::PostgreSQLDriver> driver;
    SQLStatementList queries = {"first"};
    {
        H::CreatedTablesScope scope(commit.items);
        H::append_new_table_foreign_key_queries(queries, driver, {commit.a, commit.b}, commit.items);
    }
    EXPECT_EQ(queries, (SQLStatementList{
                           "first",
                           "ADD a_b public.a->public.b2",
                           "ADD a_ext public.a->public.e",
                           "ADD b_a public.b2->public.a",
                           "ADD e_a public.e->public.a",
                           "ADD e_new public.e->public.b2",
                       }));

    // Without foreign-key editing only the existing tables' keys remain.
    driver.edit_foreign_keys = false;
    queries.clear();
    {
        H::CreatedTablesScope scope(commit.items);
        H::append_new_table_foreign_key_queries(queries, driver, {commit.a, commit.b}, commit.items);
    }
    EXPECT_EQ(queries, (SQLStatementList{"ADD e_a public.e->public.a", "ADD e_new public.e->public.b2"}));
}

TEST(SQLHelperNewTables, AlterStatementsHoldBackKeysToCreatedTables)
{
    Commit commit;
    StubDriver<Drivers::PostgreSQLDriver> driver;
    const SQLStatementList expected_in_generation = {
        "ADD e_x public.e->public.x",
        "DROP e_old",
        "DROP e_dropped",
        "DROP e_gone",
    };
    {
        H::CreatedTablesScope scope(commit.items);
        EXPECT_EQ(H::get_alter_foreign_key_queries(driver, commit.existing), expected_in_generation);
    }
    // Outside a generation nothing is held back; statements use staged names.
    EXPECT_EQ(H::get_alter_foreign_key_queries(driver, commit.existing), (SQLStatementList{
                                                                             "ADD e_a public.e->public.a",
                                                                             "ADD e_x public.e->public.x",
                                                                             "DROP e_old",
                                                                             "ADD e_new public.e->public.b",
                                                                             "DROP e_dropped",
                                                                             "DROP e_gone",
                                                                         }));
    // An empty statement of the driver is left out.
    auto item = T::make_item("t");
    item->foreign_keys = {new_key("empty", "t", "x"), key("unchanged", "t", "x")};
    EXPECT_TRUE(H::get_alter_foreign_key_queries(driver, item).empty());
}

} // namespace
