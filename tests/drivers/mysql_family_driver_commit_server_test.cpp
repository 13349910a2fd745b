// Staged edits of a MySQL-family connection committed through the driver
// facade, as the workspace saves them, and read back from the server; and
// the session lock that keeps other threads' statements out of a commit.

#include "drivers/sql_check.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_schema.hpp"
#include "models/driver_model_facade_support.hpp"
#include "mysql_server_fixture.hpp"

#include <atomic>
#include <thread>

namespace Ostrel::Test {
namespace {

// The facade of a connected driver with its tree loaded, shown in a
// recording workspace.
template <class Driver>
struct Workspace {
    Connected<Driver> c;
    RecordingWorkspace workspace;

    Workspace(const MariaDB& db) : c(connect_driver<Driver>(db.server, db.name))
    {
        c.facade->status = SQL_DRIVER_STATUS_ACTIVE;
        c.facade->workspace = &workspace;
        c.facade->selected_schema = SQLSchema::create(db.name);
        load_tree();
    }
    ~Workspace()
    {
        c.facade->workspace = nullptr;
        drain(20);
    }

    void load_tree()
    {
        drive_until([&] { return !c.facade->get_is_reloading(); });
        c.facade->root = c.driver->get_item(c.facade);
        for (const auto& section : c.facade->root->children)
            c.driver->load_children(c.facade, section);
    }

    std::shared_ptr<SQLItem> table(const std::string& name)
    {
        for (const auto& section : c.facade->root->children)
            for (const auto& item : section->children)
                if (item->name == name) {
                    c.driver->load_meta(c.facade, item);
                    item->is_meta_loaded = true;
                    return item;
                }
        ADD_FAILURE() << "no table " << name;
        return nullptr;
    }

    // Commits and waits for the tree to be reloaded; the workspace's errors.
    std::vector<std::string> commit()
    {
        workspace.errors.clear();
        c.facade->commit();
        drive_until([&] { return !c.facade->get_is_reloading(); });
        drain(20);
        return workspace.errors;
    }
};

template <class Driver>
void grid_edits_through_the_facade(MariaDB& db)
{
    db.exec("UPDATE items SET price = 1.50, name = 'one', g = NULL, at = NULL WHERE id = 1");
    Workspace<Driver> w(db);
    const auto& facade = w.c.facade;
    // The tree is new after every commit: the table is looked up again.
    auto page_of = [&](std::shared_ptr<SQLItem>& items) {
        items = w.table("items");
        auto page = w.c.driver->fetch_rows(facade, items, SQLQueryParam::create());
        EXPECT_EQ(page->status, SQL_RESULT_STATUS_OK);
        return page;
    };
    std::shared_ptr<SQLItem> items;

    // A cell typed as the value the row holds (1.5 for 1.50) changes
    // nothing but still counts its row as matched, so the save goes through.
    auto page = page_of(items);
    auto same = row_where(*page, "id", "1");
    same->update_name("price", "1.5");
    items->add_update(same, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(w.commit(), std::vector<std::string>{});
    EXPECT_FALSE(facade->has_pending_changes());

    page = page_of(items);
    auto one = row_where(*page, "id", "1");
    one->update_name("name", "uno; DROP TABLE items");
    one->update_name("g", "POINT(3 4),4326");
    one->update_name("at", "now()");
    items->add_update(one, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(w.commit(), std::vector<std::string>{});
    EXPECT_EQ(db.query("SELECT name, price, HEX(code), ST_AsText(g), ST_SRID(g), at IS NOT NULL FROM items"
                       " WHERE id = 1"),
              (Table{{"uno; DROP TABLE items", "1.50", "00FF", "POINT(3 4)", "4326", "1"}}));

    // Text in a numeric cell is one quoted value: whatever the server makes
    // of it, no statement was smuggled in.
    page = page_of(items);
    auto two = row_where(*page, "id", "2");
    two->update_name("price", "2); DELETE FROM items WHERE (1");
    items->add_update(two, SQL_ROW_TYPE_DATA);
    w.commit();
    EXPECT_EQ(db.query("SELECT id, name FROM items ORDER BY id"), (Table{{"1", "uno; DROP TABLE items"}, {"2", "two"}}));
    facade->discard_pending();
}

TEST(MySQLFamilyCommitServer, GridEditsThroughTheFacade)
{
    OPEN_MARIADB(db);
    db.exec("CREATE TABLE items (id int PRIMARY KEY, name varchar(40), price decimal(6,2), code varbinary(4),"
            " g geometry NULL, at datetime NULL)");
    db.exec("INSERT INTO items VALUES (1, 'one', 1.50, X'00FF', NULL, NULL), (2, 'two', 2.00, 'ab', NULL, NULL)");
    {
        SCOPED_TRACE("MySQL driver");
        grid_edits_through_the_facade<Drivers::MySQLDriver>(db);
    }
    {
        SCOPED_TRACE("MariaDB driver");
        grid_edits_through_the_facade<Drivers::MariaDBDriver>(db);
    }
}

TEST(MySQLFamilyCommitServer, StructureEditsThroughTheFacadeReadBackFromTheCatalog)
{
    OPEN_MARIADB(db);
    db.exec("CREATE TABLE parent (id int PRIMARY KEY)");
    db.exec("CREATE TABLE t (id int NOT NULL, a varchar(10) CHARACTER SET latin1 COLLATE latin1_german1_ci DEFAULT 'x',"
            " b int, c int, PRIMARY KEY (id), KEY ix_b (b), CONSTRAINT c_b CHECK (b < 100))");
    db.exec("CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.c = 1");
    db.exec("CREATE VIEW v AS SELECT id FROM t");
    Workspace<Drivers::MariaDBDriver> w(db);
    auto& driver = *w.c.driver;
    auto t = w.table("t");
    ASSERT_NE(t, nullptr);

    auto structure = driver.fetch_structure(w.c.facade, t);
    ASSERT_EQ(structure->status, SQL_RESULT_STATUS_OK);
    // Renaming a column keeps its character set and collation.
    auto a = row_where(*structure, "column_name", "a");
    a->update_name("column_name", "a2");
    t->add_update(a, SQL_ROW_TYPE_STRUCTURE);
    auto c = row_where(*structure, "column_name", "c");
    c->will_delete = true;
    t->add_update(c, SQL_ROW_TYPE_STRUCTURE);
    auto d = SQLRow::create_empty_row(structure->columns);
    d->update_name("column_name", "d");
    d->update_name("data_type", "int(11)");
    d->update_name("is_nullable", "NO");
    d->update_name("column_default", "0");
    d->after_column = "id";
    t->add_insert(d, SQL_ROW_TYPE_STRUCTURE);

    auto indexes = driver.fetch_index(w.c.facade, t);
    auto ix_b = row_where(*indexes, "index_name", "ix_b");
    ix_b->will_delete = true;
    t->add_update(ix_b, SQL_ROW_TYPE_INDEX);
    auto key = SQLForeignKey::create("", db.name, "parent", {"id"}, db.name, "t", {"b"}, "NO ACTION", "CASCADE");
    key->set_will_insert(true);
    t->foreign_keys.push_back(key);
    auto checks = SQLCheck::checks_result(driver.table_checks(w.c.facade, t), w.c.facade);
    ASSERT_EQ(checks->rows->size(), 1u);
    checks->rows->front()->will_delete = true;
    t->add_update(checks->rows->front(), SQL_ROW_TYPE_CHECK);
    auto positive = SQLRow::create_empty_row(checks->columns);
    positive->update_name("check_name", "d_positive");
    positive->update_name("definition", "d >= 0");
    t->add_insert(positive, SQL_ROW_TYPE_CHECK);
    auto triggers = driver.execute_query(w.c.facade, driver.table_triggers_query(t));
    auto tr = row_where(*triggers, "name", "tr");
    tr->update_name("statement", "SET NEW.d = 9");
    t->add_update(tr, SQL_ROW_TYPE_TRIGGER);
    t->update_name("t2");

    // The view is renamed too: both drivers write what MariaDB accepts.
    std::shared_ptr<SQLItem> v;
    for (const auto& item : w.c.facade->get_tables())
        if (item->name == "v")
            v = item;
    ASSERT_NE(v, nullptr);
    v->update_name("v2");

    EXPECT_EQ(w.commit(), std::vector<std::string>{});
    const std::string schema = MariaDB::literal(db.name);
    EXPECT_EQ(db.query("SELECT column_name, column_type, character_set_name, collation_name, is_nullable,"
                       " column_default FROM information_schema.columns WHERE table_schema = " + schema +
                       " AND table_name = 't2' ORDER BY ordinal_position"),
              (Table{{"id", "int(11)", Text(), Text(), "NO", Text()},
                     {"d", "int(11)", Text(), Text(), "NO", "0"},
                     {"a2", "varchar(10)", "latin1", "latin1_german1_ci", "YES", "'x'"},
                     {"b", "int(11)", Text(), Text(), "YES", "NULL"}}));
    EXPECT_EQ(db.query("SELECT index_name FROM information_schema.statistics WHERE table_schema = " + schema +
                       " AND table_name = 't2' ORDER BY index_name"),
              (Table{{"b"}, {"PRIMARY"}}));
    EXPECT_EQ(db.query("SELECT referenced_table_name, delete_rule FROM information_schema.referential_constraints"
                       " WHERE constraint_schema = " + schema),
              (Table{{"parent", "CASCADE"}}));
    EXPECT_EQ(db.query("SELECT constraint_name, check_clause FROM information_schema.check_constraints"
                       " WHERE constraint_schema = " + schema),
              (Table{{"d_positive", "`d` >= 0"}}));
    EXPECT_EQ(db.query("SELECT trigger_name, action_statement, event_object_table FROM information_schema.triggers"
                       " WHERE trigger_schema = " + schema),
              (Table{{"tr", "SET NEW.d = 9", "t2"}}));
    EXPECT_EQ(db.query("SELECT table_name, table_type FROM information_schema.tables WHERE table_schema = " + schema +
                       " ORDER BY table_name"),
              (Table{{"parent", "BASE TABLE"}, {"t2", "BASE TABLE"}, {"v2", "VIEW"}}));
    EXPECT_FALSE(w.c.facade->has_pending_changes());
}

TEST(MySQLFamilyCommitServer, NewTablesViewsAndRoutinesThroughTheFacade)
{
    OPEN_MARIADB(db);
    Workspace<Drivers::MySQLDriver> w(db);
    auto& driver = *w.c.driver;
    auto table = driver.get_new_item(w.c.facade, db.name, "fresh");
    auto name = SQLRow::create_empty_row(table->will_insert_columns.front()->cols);
    name->update_name("column_name", "label");
    name->update_name("data_type", "varchar(30)");
    name->update_name("column_default", "it's");
    table->add_insert(name, SQL_ROW_TYPE_STRUCTURE);
    auto view = driver.get_new_view(w.c.facade, db.name, "fresh_view");
    view->update_creation_statement("SELECT label FROM fresh");
    auto function = driver.get_new_function_or_procedure(w.c.facade, db.name, "f");
    function->update_creation_statement("CREATE FUNCTION f() RETURNS int RETURN 7");
    auto section = w.c.facade->root->children.back();
    section->children.push_back(table);
    section->children.push_back(view);
    w.c.facade->root->children.front()->children.push_back(function);

    EXPECT_EQ(w.commit(), std::vector<std::string>{});
    db.exec("INSERT INTO fresh () VALUES ()");
    EXPECT_EQ(db.query("SELECT id, label FROM fresh_view JOIN fresh USING (label)"), (Table{{"1", "it's"}}));
    EXPECT_EQ(db.query("SELECT f()"), (Table{{"7"}}));
}

TEST(MySQLFamilyCommitServer, TheSessionLockKeepsOtherThreadsOut)
{
    OPEN_MARIADB(db);
    CONNECT_DRIVER(s, Drivers::MariaDBDriver, db);
    std::mutex order_lock;
    std::vector<std::string> order;
    s.driver->signal_query_executed().connect([&](const std::string& text) {
        std::lock_guard<std::mutex> guard(order_lock);
        order.push_back(text);
    });

    s.driver->lock_session();
    std::atomic<bool> done{false};
    std::thread other([&] {
        s.driver->execute_query(s.facade, "SELECT 'other'");
        done = true;
    });
    // The other thread waits for the whole session, however long it takes.
    EXPECT_FALSE(wait_until([&] { return done.load(); }, std::chrono::milliseconds(200)));
    s.driver->execute_query(s.facade, "SELECT 'first'");
    s.driver->execute_query(s.facade, "SELECT 'second'");
    s.driver->unlock_session();
    other.join();
    EXPECT_EQ(order, (std::vector<std::string>{"SELECT 'first'", "SELECT 'second'", "SELECT 'other'"}));
}

} // namespace
} // namespace Ostrel::Test
