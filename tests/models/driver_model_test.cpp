#include "models/driver_model.hpp"

#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "models/connection_model.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Models {
namespace {

// A facade whose foreign-key table cache the test can fill directly.
class CachingDriverModel : public DriverModel {
public:
    using DriverModel::DriverModel;
    void cache(const std::string& key, std::shared_ptr<SQLItem> table)
    {
        foreign_key_table_cache_[key] = std::move(table);
    }
};

class DriverModelItems : public ::testing::Test {
protected:
    std::shared_ptr<CachingDriverModel> facade =
        std::make_shared<CachingDriverModel>(ConnectionModel::create());

    std::shared_ptr<SQLItem> make(const std::string& name, SQLItemType type, bool has_child = false)
    {
        return SQLItem::create("public", name, type, has_child, facade);
    }
    static void add(const std::shared_ptr<SQLItem>& parent, const std::shared_ptr<SQLItem>& child)
    {
        parent->children.push_back(child);
    }
    static std::vector<std::string> names(const SQLItemList& items)
    {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item->name);
        return out;
    }
    static void stage_foreign_key(const std::shared_ptr<SQLItem>& table)
    {
        auto key = SQLForeignKey::create("fk_" + table->name, "public", "parent", {"id"},
                                         table->schema, table->name, {"parent_id"}, "NO ACTION",
                                         "NO ACTION");
        key->set_will_insert(true);
        table->foreign_keys.push_back(key);
    }
};

TEST_F(DriverModelItems, NothingLoadedGivesEmptyLists)
{
    EXPECT_TRUE(facade->get_tables().empty());
    EXPECT_TRUE(facade->get_items().empty());
    EXPECT_EQ(facade->status, SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_EQ(facade->connection, nullptr);
    EXPECT_EQ(facade->selected_schema, nullptr);
}

// connection
// ├── tables: users, audit (view, holding a trigger), orders (with a trigger)
// ├── functions: calc (function), sub-folder { load (procedure), mv (materialized view) }
// ├── sequences: seq_a
// └── types: money_t
TEST_F(DriverModelItems, ItemsComeKindByKindEachInTreeOrder)
{
    facade->root = make("conn", SQL_ITEM_TYPE_CONNECTION, true);
    auto tables = make("tables", SQL_ITEM_TYPE_TABLE_SECTION, true);
    auto functions = make("functions", SQL_ITEM_TYPE_FUNCTION_SECTION, true);
    auto sequences = make("sequences", SQL_ITEM_TYPE_SEQUENCE_SECTION, true);
    auto types = make("types", SQL_ITEM_TYPE_USER_DEFINED_SECTION, true);
    // Types first among the sections: each kind is still gathered as a whole.
    for (const auto& section : {types, tables, functions, sequences})
        add(facade->root, section);

    add(tables, make("users", SQL_ITEM_TYPE_TABLE));
    auto audit = make("audit", SQL_ITEM_TYPE_VIEW, true);
    add(audit, make("audit_trigger", SQL_ITEM_TYPE_TRIGGER));
    add(tables, audit);
    auto orders = make("orders", SQL_ITEM_TYPE_TABLE, true);
    add(orders, make("orders_trigger", SQL_ITEM_TYPE_TRIGGER));
    add(tables, orders);
    add(functions, make("calc", SQL_ITEM_TYPE_FUNCTION));
    auto folder = make("folder", SQL_ITEM_TYPE_FUNCTION_SECTION, true);
    add(folder, make("load", SQL_ITEM_TYPE_PROCEDURE));
    add(folder, make("mv", SQL_ITEM_TYPE_MATERIALIZED_VIEW));
    add(functions, folder);
    add(sequences, make("seq_a", SQL_ITEM_TYPE_SEQUENCE));
    add(types, make("money_t", SQL_ITEM_TYPE_USER_DEFINED));

    EXPECT_EQ(names(facade->get_tables()),
              (std::vector<std::string>{"users", "audit", "orders", "mv"}));
    EXPECT_EQ(names(facade->get_items()),
              (std::vector<std::string>{"users", "audit", "orders", "mv", "calc", "load", "seq_a",
                                        "money_t"}));
    // The lists hold the tree's own objects.
    EXPECT_EQ(facade->get_tables().front(), tables->children.front());
}

TEST_F(DriverModelItems, CachedTablesJoinOnlyWithStagedForeignKeysAndOnlyOnce)
{
    facade->root = make("conn", SQL_ITEM_TYPE_CONNECTION, true);
    auto tables = make("tables", SQL_ITEM_TYPE_TABLE_SECTION, true);
    add(facade->root, tables);
    auto in_tree = make("orders", SQL_ITEM_TYPE_TABLE);
    add(tables, in_tree);

    auto untouched = make("customers", SQL_ITEM_TYPE_TABLE);
    auto staged = make("invoices", SQL_ITEM_TYPE_TABLE);
    stage_foreign_key(staged);
    stage_foreign_key(in_tree);
    // An equal but distinct object of a tree table is not the tree's object.
    auto twin = make("orders", SQL_ITEM_TYPE_TABLE);
    stage_foreign_key(twin);

    facade->cache("public\norders", in_tree);
    facade->cache("public\ncustomers", untouched);
    facade->cache("public\ninvoices", staged);
    facade->cache("public\norders\nother", twin);

    SQLItemList items = facade->get_items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], in_tree);
    EXPECT_NE(SQLItem::index_of(items, staged), -1);
    EXPECT_NE(SQLItem::index_of(items, twin), -1);
    EXPECT_EQ(SQLItem::index_of(items, untouched), -1);
    // Only tables of the tree count as loaded tables.
    EXPECT_EQ(facade->get_tables(), (SQLItemList{in_tree}));
}

TEST_F(DriverModelItems, WithoutARootOnlyStagedCachedTablesRemain)
{
    auto staged = make("invoices", SQL_ITEM_TYPE_TABLE);
    stage_foreign_key(staged);
    facade->cache("public\ninvoices", staged);
    facade->cache("public\nplain", make("plain", SQL_ITEM_TYPE_TABLE));

    EXPECT_EQ(facade->get_items(), (SQLItemList{staged}));
    EXPECT_TRUE(facade->get_tables().empty());
}

} // namespace
} // namespace Ostrel::Models
