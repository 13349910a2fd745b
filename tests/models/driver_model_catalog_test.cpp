#include "driver_model_facade_support.hpp"

#include "drivers/sql_database.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"

#include <gtest/gtest.h>

namespace Ostrel::Models {
namespace {

using Ostrel::Test::drive_until;
using Ostrel::Test::SQLiteFacade;

std::vector<std::string> names_of(const SQLItemList& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item->name);
    return out;
}

// ---- Catalog loading ----------------------------------------------------------

TEST(DriverModelCatalog, SchemasDatabasesAndTables)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE b (id INTEGER); CREATE TABLE a (id INTEGER); CREATE VIEW v AS SELECT 1;");
    bool done = false;
    c.facade->load_schemas([&] { done = true; });
    drive_until([&] { return done; });
    ASSERT_EQ(c.facade->schemas.size(), 1u);
    EXPECT_EQ(c.facade->schemas[0]->name, "main");

    done = false;
    c.facade->load_databases([&] { done = true; });
    drive_until([&] { return done; });
    ASSERT_EQ(c.facade->databases.size(), 1u);
    EXPECT_EQ(c.facade->databases[0]->name, "main");

    done = false;
    std::vector<std::string> names;
    c.facade->load_table_names_for_schema("main", [&](const auto& n) {
        names = n;
        done = true;
    });
    drive_until([&] { return done; });
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "v"}));

    auto created = c.result_of([&](auto d) { c.facade->create_database("extra", d); });
    EXPECT_EQ(created->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(c.facade->find_database_for_name("extra")->name, "extra");
    EXPECT_EQ(c.facade->find_database_for_name("missing"), nullptr);
    auto dropped = c.result_of([&](auto d) { c.facade->drop_database("extra", d); });
    EXPECT_EQ(dropped->status, SQL_RESULT_STATUS_OK);
}

TEST(DriverModelCatalog, TableItemsAreCanonicalObjects)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE inside (id INTEGER); CREATE TABLE outside (id INTEGER);");
    c.load_tree();
    auto tree_table = c.facade->get_tables_with_name("inside").at(0);
    c.facade->root->children.front()->children = {tree_table}; // "outside" is not in the tree

    auto load = [&]() {
        bool done = false;
        SQLItemList items;
        c.facade->load_table_items_for_schema("main", [&](const SQLItemList& list) {
            items = list;
            done = true;
        });
        drive_until([&] { return done; });
        return items;
    };
    const auto first = load();
    const auto second = load();
    ASSERT_EQ(names_of(first), (std::vector<std::string>{"inside", "outside"}));
    EXPECT_EQ(first[0], tree_table);
    EXPECT_EQ(second[0], tree_table);
    EXPECT_EQ(second[1], first[1]); // the first loaded copy stands for it
}

TEST(DriverModelCatalog, ForeignKeyTableCache)
{
    EXPECT_EQ(DriverModel::foreign_key_table_key("public", "users", std::nullopt), "public\nusers");
    EXPECT_EQ(DriverModel::foreign_key_table_key("public", "users", std::string()), "public\nusers");
    EXPECT_EQ(DriverModel::foreign_key_table_key("public", "users", std::string("db1")), "public\nusers\ndb1");

    SQLiteFacade c;
    auto t = c.table("t");
    auto copy = c.table("t");
    EXPECT_EQ(c.facade->cache_foreign_key_table(t), t);
    EXPECT_EQ(c.facade->cache_foreign_key_table(copy), t);
    // A view under the key of a cached table replaces it.
    auto view = SQLItem::create("", "t", SQL_ITEM_TYPE_VIEW, false, c.facade);
    EXPECT_EQ(c.facade->cache_foreign_key_table(view), view);
    EXPECT_EQ(c.facade->cache_foreign_key_table(c.table("t")), c.facade->cache_foreign_key_table(c.table("t")));

    // Without a tree, get_items holds only cached tables with staged key changes.
    auto edited = c.facade->cache_foreign_key_table(c.table("edited"));
    auto fk = SQLForeignKey::create("fk", "", "t", {"id"}, "", "edited", {"t_id"}, "NO ACTION", "NO ACTION");
    fk->set_will_insert(true);
    edited->foreign_keys.push_back(fk);
    EXPECT_EQ(c.facade->get_items(), (SQLItemList{edited}));
}

TEST(DriverModelCatalog, ReloadChildrenIgnoresAStaleTree)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER);");
    c.facade->root = c.driver->get_item(c.facade);
    auto section = c.facade->root->children.front();
    bool done = false;
    c.facade->reload_children(section, [&] { done = true; });
    c.facade->root = c.driver->get_item(c.facade); // rebuilt meanwhile
    drive_until([&] { return done; });
    EXPECT_TRUE(section->children.empty());

    c.load_tree();
    EXPECT_EQ(names_of(c.facade->get_tables()), (std::vector<std::string>{"t"}));
}

// ---- Schema memory -------------------------------------------------------------------

TEST(DriverModelSchemas, PrefixPerDatabase)
{
    SQLiteFacade c;
    EXPECT_EQ(c.facade->recent_schema_prefix(), ".");
    c.conn->set_db_path(std::string("/data/a.db"));
    EXPECT_EQ(c.facade->recent_schema_prefix(), "/data/a.db.");
    c.facade->set_db_name("shop");
    EXPECT_EQ(c.facade->recent_schema_prefix(), "shop.");
}

TEST(DriverModelSchemas, RecordingAndReadingBack)
{
    SQLiteFacade c;
    c.facade->set_db_name("shop");
    c.conn->set_recent_schemas(ConnectionModel::TextList{"shop.public", "crm.main", "shop.x"});
    c.facade->record_recent_schema("sales");
    EXPECT_EQ(*c.conn->get_recent_schemas(), (ConnectionModel::TextList{"shop.sales", "crm.main"}));
    c.facade->record_recent_schema("");
    EXPECT_EQ(c.conn->get_recent_schemas()->size(), 2u);

    c.conn->set_recent_schemas(ConnectionModel::TextList{"shop.", "shop.sales"});
    EXPECT_EQ(c.facade->recent_schema_for_db(), std::optional<std::string>("sales"));
    c.conn->set_recent_schemas(ConnectionModel::TextList{"crm.main"});
    EXPECT_EQ(c.facade->recent_schema_for_db(), std::nullopt);

    // Database a: an entry of database a.b starts with the prefix too.
    c.facade->set_db_name("a");
    c.conn->set_recent_schemas(ConnectionModel::TextList{"a.b.x", "c.y"});
    c.facade->record_recent_schema("s");
    EXPECT_EQ(*c.conn->get_recent_schemas(), (ConnectionModel::TextList{"a.s", "c.y"}));
}

TEST(DriverModelSchemas, SavedByAnotherDatabase)
{
    SQLiteFacade c;
    c.facade->set_db_name("shop");
    struct Case {
        const char* first;
        const char* saved;
        bool expected;
    };
    const Case cases[] = {
        {"crm.main", "main", true},
        {"crm.mainx", "main", false},
        {"shop.main", "main", false},
        {"crm.main", "", false},
    };
    for (const auto& k : cases) {
        c.conn->set_recent_schemas(ConnectionModel::TextList{k.first});
        EXPECT_EQ(c.facade->saved_by_other_database(k.saved), k.expected) << k.first << " " << k.saved;
    }
    c.conn->set_recent_schemas(ConnectionModel::TextList{});
    EXPECT_FALSE(c.facade->saved_by_other_database("main"));
}

class SchemaDriver : public Ostrel::Test::SQLiteTestDriver {
public:
    bool schemas = true;
    std::string default_name;
    bool has_schema() override { return schemas; }
    std::string default_schema() override { return default_name; }
    bool is_system_schema(const std::string& name) override { return name.rfind("pg_", 0) == 0; }
};

TEST(DriverModelSchemas, PreferredSchemaIndex)
{
    auto driver = std::make_shared<SchemaDriver>();
    SQLiteFacade c("PostgreSQL", driver);
    EXPECT_EQ(c.facade->preferred_schema_index(), -1);
    auto list = [](std::initializer_list<const char*> names) {
        std::vector<std::shared_ptr<SQLSchema>> out;
        for (const char* n : names)
            out.push_back(SQLSchema::create(n));
        return out;
    };
    c.facade->schemas = list({"pg_catalog", "public", "sales"});
    EXPECT_EQ(c.facade->find_schema_index(""), -1);
    c.facade->schemas.push_back(SQLSchema::create(""));
    EXPECT_EQ(c.facade->find_schema_index(""), -1);
    c.facade->schemas = list({"pg_catalog", "public", "sales"});

    // Selected schema first.
    c.facade->selected_schema = SQLSchema::create("sales");
    EXPECT_EQ(c.facade->preferred_schema_index(), 2);
    // A selected schema no longer listed: default schema, first non-system, 0.
    c.facade->selected_schema = SQLSchema::create("gone");
    driver->default_name = "public";
    EXPECT_EQ(c.facade->preferred_schema_index(), 1);
    driver->default_name = "nope";
    c.facade->schemas = list({"pg_catalog", "pg_toast", "sales"});
    EXPECT_EQ(c.facade->preferred_schema_index(), 2);
    c.facade->schemas = list({"pg_catalog", "pg_toast"});
    EXPECT_EQ(c.facade->preferred_schema_index(), 0);

    // Nothing selected: the remembered schema of this database.
    c.facade->schemas = list({"pg_catalog", "public", "sales"});
    c.facade->selected_schema = nullptr;
    c.facade->set_db_name("shop");
    c.conn->set_recent_schemas(ConnectionModel::TextList{"shop.sales"});
    EXPECT_EQ(c.facade->preferred_schema_index(), 2);
    // Else the saved schema, unless another database saved it and there is a default.
    c.conn->set_recent_schemas(ConnectionModel::TextList{"crm.sales"});
    c.conn->set_selected_schema(std::string("sales"));
    driver->default_name = "public";
    EXPECT_EQ(c.facade->preferred_schema_index(), 1);
    driver->default_name = "";
    EXPECT_EQ(c.facade->preferred_schema_index(), 2);
}

// ---- Sections, lookups and transactions -------------------------------------------------

TEST(DriverModelSections, ReloadOfADisconnectedFacadeShowsItsMessage)
{
    SQLiteFacade c;
    c.facade->status = SQL_DRIVER_STATUS_DISCONNECTED;
    c.facade->message = "server went away";
    std::vector<SQLDriverStatus> ready;
    c.facade->signal_on_connection_ready().connect([&](SQLDriverStatus s) { ready.push_back(s); });
    c.facade->reload();
    EXPECT_EQ(ready, (std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED}));
    EXPECT_EQ(c.workspace.errors, (std::vector<std::string>{"server went away"}));
    EXPECT_EQ(c.workspace.action_buttons, 1);
    EXPECT_EQ(c.workspace.ready, (std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED}));
    EXPECT_FALSE(c.facade->get_is_reloading());
}

TEST(DriverModelSections, ReloadRebuildsTheTreeAndLoadsSections)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER); CREATE TABLE u (id INTEGER);");
    c.facade->selected_schema = SQLSchema::create("main");
    c.facade->cache_foreign_key_table(c.table("cached"));
    std::vector<bool> reloading;
    c.facade->signal_is_reloading_changed().connect([&] { reloading.push_back(c.facade->get_is_reloading()); });
    int ready = 0;
    c.facade->signal_on_connection_ready().connect([&](SQLDriverStatus s) {
        EXPECT_EQ(s, SQL_DRIVER_STATUS_ACTIVE);
        ++ready;
    });
    c.facade->reload();
    EXPECT_TRUE(c.facade->get_is_reloading());
    c.facade->reload(); // refused while a reload runs
    drive_until([&] { return ready > 0; });
    Ostrel::Test::drain();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(reloading, (std::vector<bool>{true, false}));
    EXPECT_EQ(c.workspace.schema_reloads, 1);
    EXPECT_EQ(c.workspace.item_reloads, 1);
    EXPECT_EQ(c.workspace.tab_reloads, 1);
    EXPECT_EQ(c.workspace.ready, (std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE}));
    EXPECT_EQ(names_of(c.facade->get_tables()), (std::vector<std::string>{"t", "u"}));
    EXPECT_EQ(c.facade->find_item_for_name("", "cached", std::nullopt), nullptr); // cache emptied
    ASSERT_EQ(c.facade->schemas.size(), 1u);
}

TEST(DriverModelSections, ShutdownWhileSectionsLoadStopsAfterTheCurrentOne)
{
    SQLiteFacade c;
    c.facade->root = c.driver->get_item(c.facade);
    auto second = SQLItem::create("", "More", SQL_ITEM_TYPE_TABLE_SECTION, true, c.facade);
    c.facade->root->children.push_back(second);
    c.exec("CREATE TABLE t (id INTEGER);");
    // Something on the main loop closes the connection during the wait.
    Models::run_on_main_loop([&] { c.facade->shutdown(); });
    c.facade->load_sections();
    EXPECT_EQ(c.facade->root->children.front()->children.size(), 0u); // stale: not merged
    EXPECT_TRUE(second->children.empty());
}

TEST(DriverModelSections, LookupsByIdentityAndName)
{
    SQLiteFacade c;
    auto root = SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, c.facade);
    auto tables = SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, c.facade);
    auto routines = SQLItem::create("", "Routines", SQL_ITEM_TYPE_FUNCTION_SECTION, true, c.facade);
    root->children = {tables, routines};
    auto make = [&](const char* name, SQLItemType type, const char* oid) {
        auto item = SQLItem::create("s", name, type, false, c.facade);
        item->oid = oid;
        return item;
    };
    auto t1 = make("t", SQL_ITEM_TYPE_TABLE, "db1");
    auto t2 = make("t", SQL_ITEM_TYPE_TABLE, "db2");
    auto f1 = make("f", SQL_ITEM_TYPE_FUNCTION, "1");
    auto f2 = make("f", SQL_ITEM_TYPE_FUNCTION, "2");
    tables->children = {t1, t2};
    routines->children = {f1, f2};

    EXPECT_EQ(c.facade->find_item_named("t"), nullptr); // no tree yet
    c.facade->root = root;
    EXPECT_EQ(c.facade->find_item(make("f", SQL_ITEM_TYPE_FUNCTION, "2")), f2);
    EXPECT_EQ(c.facade->find_item(make("t", SQL_ITEM_TYPE_TABLE, "db2")), t1); // first wins
    EXPECT_EQ(c.facade->find_item(make("t", SQL_ITEM_TYPE_VIEW, "db1")), nullptr);
    EXPECT_EQ(c.facade->find_item_named("f"), f1);
    EXPECT_EQ(c.facade->find_item_named("F"), nullptr);
    c.conn->set_db_driver(std::string("DuckDB"));
    EXPECT_EQ(c.facade->find_item(make("t", SQL_ITEM_TYPE_TABLE, "db2")), t2);

    // Foreign-key lookup: a cached table with staged key changes wins, one
    // of another catalog is dropped for the tree's.
    c.conn->set_db_driver(std::string("SQLite"));
    auto cached = make("t", SQL_ITEM_TYPE_TABLE, "db3");
    auto fk = SQLForeignKey::create("fk", "s", "p", {"id"}, "s", "t", {"p_id"}, "NO ACTION", "NO ACTION");
    fk->set_will_insert(true);
    cached->foreign_keys.push_back(fk);
    c.facade->root = nullptr;
    EXPECT_EQ(c.facade->cache_foreign_key_table(cached), cached);
    c.facade->root = root;
    EXPECT_EQ(c.facade->find_item_for_name("s", "t", std::nullopt), cached);
    EXPECT_EQ(c.facade->find_item_for_name("s", "t", std::string("db2")), t2);
    // Same key (empty catalog), but the cached table belongs to another catalog.
    EXPECT_EQ(c.facade->find_item_for_name("s", "t", std::string("")), nullptr);
    EXPECT_EQ(c.facade->find_item_for_name("s", "f", std::nullopt), f1);
}

TEST(DriverModelSections, ChangeSchemaNamesTheDatabaseWithoutSchemas)
{
    SQLiteFacade c;
    c.facade->selected_schema = SQLSchema::create("other");
    bool done = false;
    c.facade->change_schema([&] { done = true; });
    EXPECT_EQ(c.workspace.tasks, 1);
    drive_until([&] { return done; });
    EXPECT_EQ(c.facade->get_db_name(), "other");
    EXPECT_EQ(c.facade->get_operators(), (std::vector<std::string>{"=", "<>"}));
}

TEST(DriverModelSections, ExplicitTransactions)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER);");
    ASSERT_TRUE(c.facade->begin_transaction());
    c.exec("INSERT INTO t VALUES (1);");
    ASSERT_TRUE(c.facade->abort_transaction());
    EXPECT_EQ(c.driver->scalar("SELECT COUNT(*) FROM t"), "0");

    ASSERT_TRUE(c.facade->begin_transaction());
    c.exec("INSERT INTO t VALUES (2);");
    ASSERT_TRUE(c.facade->commit_transaction());
    EXPECT_EQ(c.driver->scalar("SELECT COUNT(*) FROM t"), "1");

    const auto stray = c.facade->commit_transaction();
    EXPECT_FALSE(stray);
    EXPECT_FALSE(stray.message.empty());

    c.facade->set_connection(nullptr);
    const auto closed = c.facade->begin_transaction();
    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.message, "Connection is closed");
}

} // namespace
} // namespace Ostrel::Models
