#include "driver_model_facade_support.hpp"

#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_result.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace Ostrel::Models {
namespace {

using Ostrel::Test::drive_until;
using Ostrel::Test::SQLiteFacade;

void load(SQLiteFacade& c, const std::shared_ptr<SQLItem>& item)
{
    bool done = false;
    c.facade->load_item_meta(item, [&] { done = true; });
    EXPECT_FALSE(done);
    drive_until([&] { return done; });
}

TEST(DriverModelMeta, LoadsTheKeyIntoTheItem)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (a INTEGER, b INTEGER, PRIMARY KEY (b, a));");
    auto t = c.table("t");
    std::vector<std::shared_ptr<SQLItem>> signalled;
    c.facade->signal_meta_loaded().connect([&](const auto& item) { signalled.push_back(item); });
    load(c, t);
    EXPECT_TRUE(t->is_meta_loaded);
    EXPECT_EQ(t->primary->val(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(signalled, (std::vector<std::shared_ptr<SQLItem>>{t}));

    // Loaded already: no worker, no signal, still a later completion.
    load(c, t);
    EXPECT_EQ(c.driver->meta_loads, 1);
    EXPECT_EQ(signalled.size(), 1u);
}

TEST(DriverModelMeta, ASecondCallWaitsForTheFirst)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY);");
    auto t = c.table("t");
    std::vector<std::string> order;
    c.facade->signal_meta_loaded().connect([&](const auto&) { order.push_back("signal"); });
    c.facade->load_item_meta(c.table("other"), [&] { order.push_back("other"); });
    c.facade->load_item_meta(t, [&] { order.push_back("first"); });
    c.facade->load_item_meta(t, [&] { order.push_back("second"); });
    drive_until([&] { return order.size() == 5; });
    EXPECT_EQ(c.driver->meta_loads, 2); // one worker for t, one for the other table
    // The waiter completes while the signal for t is emitted, before the loader.
    const auto first = std::find(order.begin(), order.end(), "first");
    const auto second = std::find(order.begin(), order.end(), "second");
    EXPECT_LT(second, first);
    EXPECT_TRUE(t->is_meta_loaded);
}

// A failed load leaves the item as it was and not loaded, so that a later
// load can still bring the key.
TEST(DriverModelMeta, AFailedLoadIsNotMarkedLoaded)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);");
    auto t = c.table("t");
    t->primary = SQLPrimary::create({"id"}, "pk_t");
    int signals = 0;
    c.facade->signal_meta_loaded().connect([&](const auto&) { ++signals; });
    c.driver->connected = false;
    load(c, t);
    EXPECT_FALSE(t->is_meta_loaded);
    EXPECT_EQ(t->primary->val(), (std::vector<std::string>{"id"}));
    EXPECT_EQ(t->primary->constraint(), "pk_t");
    EXPECT_EQ(signals, 1);

    c.driver->connected = true;
    load(c, t);
    EXPECT_TRUE(t->is_meta_loaded);
    EXPECT_EQ(t->primary->val(), (std::vector<std::string>{"id"}));
}

TEST(DriverModelMeta, AReconnectDuringTheLoadSkipsTheMerge)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY);");
    auto t = c.table("t");
    bool done = false;
    int signals = 0;
    c.facade->signal_meta_loaded().connect([&](const auto&) { ++signals; });
    c.facade->load_item_meta(t, [&] { done = true; });
    c.facade->set_connection(std::make_shared<Ostrel::Test::SQLiteTestDriver>());
    drive_until([&] { return done; });
    EXPECT_FALSE(t->is_meta_loaded);
    EXPECT_TRUE(t->primary->val().empty());
    EXPECT_EQ(signals, 1);
}

TEST(DriverModelMeta, MergeKeepsStagedEdits)
{
    SQLiteFacade c;
    auto fk = [](const std::string& name) {
        return SQLForeignKey::create(name, "", "parent", {"id"}, "", "t", {"parent_id"}, "NO ACTION",
                                     "NO ACTION");
    };
    struct Case {
        std::vector<std::string> staged; // empty: no staged key edit
        bool staged_foreign_key;
        SQLColumnList loaded_columns;
        std::vector<std::string> expect_last;
        bool expect_modified;
        std::string expect_fk;
        size_t expect_columns;
    };
    const auto column = SQLColumn::create("id", 0, 0, 0, "number", "id", "t");
    const Case cases[] = {
        {{"a", "b"}, false, {}, {"a", "b"}, true, "loaded_fk", 1},  // edit carried over
        {{"id"}, false, {column}, {"id"}, false, "loaded_fk", 1},   // edit equals the loaded key
        {{}, true, {column, column}, {"id"}, false, "own_fk", 2},   // own staged foreign keys kept
    };
    for (const auto& k : cases) {
        auto item = c.table("t");
        item->cached_columns = {column};
        if (!k.staged.empty())
            item->primary->update(k.staged);
        if (k.staged_foreign_key) {
            auto own = fk("own_fk");
            own->set_will_insert(true);
            item->foreign_keys = {own};
        }
        auto loaded = c.table("t");
        loaded->primary = SQLPrimary::create({"id"}, "pk");
        loaded->foreign_keys = {fk("loaded_fk")};
        loaded->oid = "42";
        loaded->cached_columns = k.loaded_columns;
        c.facade->apply_loaded_meta(item, loaded);
        EXPECT_TRUE(item->is_meta_loaded);
        EXPECT_EQ(item->primary->val(), (std::vector<std::string>{"id"}));
        EXPECT_EQ(item->primary->last(), k.expect_last);
        EXPECT_EQ(item->primary->is_modified(), k.expect_modified);
        ASSERT_EQ(item->foreign_keys.size(), 1u);
        EXPECT_EQ(item->foreign_keys[0]->constraint_name, k.expect_fk);
        EXPECT_EQ(item->oid, "42");
        EXPECT_EQ(item->cached_columns.size(), k.expect_columns);
    }
}

TEST(DriverModelMeta, BatchOf120InChunksOf50WithAFailedChunk)
{
    SQLiteFacade c;
    c.driver->batches = true;
    SQLItemList items;
    for (int i = 0; i < 120; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "t%03d", i);
        c.exec(std::string("CREATE TABLE ") + name + " (id INTEGER PRIMARY KEY, v TEXT);");
        items.push_back(c.table(name));
    }
    c.driver->fail_batch_with = "'t060'"; // in the second chunk
    bool done = false;
    std::optional<DriverModel::StructureMap> map;
    c.facade->load_items_meta_and_structure(items, [&](const auto& m) {
        map = m;
        done = true;
    });
    drive_until([&] { return done; });
    EXPECT_EQ(c.driver->batch_calls, 3);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->size(), 70u);
    for (int i = 0; i < 120; ++i) {
        const bool in_failed_chunk = i >= 50 && i < 100;
        EXPECT_EQ(items[i]->is_meta_loaded, !in_failed_chunk) << i;
        EXPECT_EQ(map->count(items[i]), in_failed_chunk ? 0u : 1u) << i;
    }
    const auto& structure = map->at(items[0]);
    ASSERT_EQ(structure->status, SQL_RESULT_STATUS_OK);
    ASSERT_EQ(structure->rows->size(), 2u);
    EXPECT_EQ(structure->rows->at(1)->raw(0).value_or(""), "v");
    EXPECT_EQ(items[0]->primary->val(), (std::vector<std::string>{"id"}));
    EXPECT_EQ(c.driver->meta_loads, 0); // no single loads
}

TEST(DriverModelMeta, BatchPassesOverLoadingAndLoadedItems)
{
    SQLiteFacade c;
    c.exec("CREATE TABLE a (id INTEGER PRIMARY KEY); CREATE TABLE b (id INTEGER PRIMARY KEY);");
    auto a = c.table("a");
    auto b = c.table("b");

    // Without batch support nothing is batched: no map at all.
    bool done = false;
    std::optional<DriverModel::StructureMap> map = DriverModel::StructureMap{};
    c.facade->load_items_meta_and_structure({a, b}, [&](const auto& m) {
        map = m;
        done = true;
    });
    drive_until([&] { return done; });
    EXPECT_FALSE(map);
    EXPECT_EQ(c.driver->batch_calls, 0);

    c.driver->batches = true;
    bool single = false;
    c.facade->load_item_meta(a, [&] { single = true; }); // a is loading
    b->is_meta_loaded = true;                             // b only needs its structure
    done = false;
    c.facade->load_items_meta_and_structure({a, b}, [&](const auto& m) {
        map = m;
        done = true;
    });
    drive_until([&] { return done && single; });
    ASSERT_TRUE(map);
    EXPECT_EQ(map->size(), 1u);
    EXPECT_EQ(map->count(b), 1u);
    EXPECT_TRUE(b->primary->val().empty()); // not merged again
}

} // namespace
} // namespace Ostrel::Models
