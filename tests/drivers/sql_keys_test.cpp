#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_primary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Names = std::vector<std::string>;

// ---- Primary keys ---------------------------------------------------------

TEST(SQLPrimaryTest, UpdateStagesOnlyADifferentColumnList)
{
    auto key = SQLPrimary::create({"id"}, "t_pkey");
    EXPECT_EQ(key->constraint(), "t_pkey");

    key->update({"id"});
    EXPECT_FALSE(key->is_modified());

    key->update({"id", "name"});
    EXPECT_TRUE(key->is_modified());
    EXPECT_EQ(key->val(), (Names {"id"}));
    EXPECT_EQ(key->last(), (Names {"id", "name"}));

    key->update({"id"});
    EXPECT_FALSE(key->is_modified());
    EXPECT_EQ(key->last(), (Names {"id"}));

    // Order is part of the key.
    auto pair = SQLPrimary::create({"a", "b"}, "");
    pair->update({"b", "a"});
    EXPECT_TRUE(pair->is_modified());
    pair->update({});
    EXPECT_TRUE(pair->is_modified());
    EXPECT_TRUE(pair->last().empty());
}

TEST(SQLPrimaryTest, ReloadedKeepsOnlyAStagedChange)
{
    EXPECT_EQ(SQLPrimary::reloaded(nullptr, {"id"}, "t_pkey")->val(), (Names {"id"}));

    auto staged = SQLPrimary::create({"id"}, "");
    staged->update({"id", "code"});
    auto read = SQLPrimary::reloaded(staged, {"id"}, "t_pkey");
    EXPECT_EQ(read->constraint(), "t_pkey");
    EXPECT_EQ(read->last(), (Names {"id", "code"}));

    // A staged list that the database now holds is staged no more.
    read = SQLPrimary::reloaded(staged, {"id", "code"}, "");
    EXPECT_FALSE(read->is_modified());
    EXPECT_FALSE(SQLPrimary::reloaded(SQLPrimary::create({"a"}, ""), {"b"}, "")->is_modified());
}

TEST(SQLPrimaryTest, ApproveAndDiscard)
{
    auto key = SQLPrimary::create({"id"}, "");
    key->approve();
    EXPECT_EQ(key->val(), (Names {"id"}));
    EXPECT_FALSE(key->is_modified());

    key->update({"code"});
    key->discard();
    EXPECT_FALSE(key->is_modified());
    EXPECT_EQ(key->last(), (Names {"id"}));

    key->update({"code", "id"});
    key->approve();
    EXPECT_FALSE(key->is_modified());
    EXPECT_EQ(key->val(), (Names {"code", "id"}));
    // Editing back to the new committed list now stages nothing.
    key->update({"code", "id"});
    EXPECT_FALSE(key->is_modified());
}

// ---- Foreign keys ---------------------------------------------------------

std::shared_ptr<SQLForeignKey> key_to(const std::string& schema, const std::string& table, Names parent_columns,
    Names child_columns = {"customer_id"})
{
    return SQLForeignKey::create("fk", schema, table, std::move(parent_columns), "public", "invoices",
        std::move(child_columns), "NO ACTION", "CASCADE");
}

TEST(SQLForeignKeyTest, NewKeyIsCommitted)
{
    auto key = key_to("public", "orders", {"id"});
    EXPECT_EQ(key->constraint_name, "fk");
    EXPECT_EQ(key->child_name, "invoices");
    EXPECT_EQ(key->on_update, "NO ACTION");
    EXPECT_EQ(key->on_delete, "CASCADE");
    EXPECT_TRUE(key->parent_names.empty());
    EXPECT_EQ(key->display_column, "");
    EXPECT_FALSE(key->get_will_delete());
    EXPECT_FALSE(key->get_will_insert());
    EXPECT_FALSE(key->edited_foreign_key);
    EXPECT_FALSE(key->has_pending_changes());
    EXPECT_EQ(key->last(), key);
}

TEST(SQLForeignKeyTest, ReferenceTitles)
{
    struct Case {
        std::string schema, table;
        Names columns;
        std::string separator, title;
    };
    const std::vector<Case> cases = {
        {"", "orders", {"id", "code"}, ",", "orders(id,code)"},
        {"", "orders", {"id", "code"}, ", ", "orders(id, code)"},
        {"shop", "orders", {"id"}, ",", "shop.orders(id)"},
        {"", "", {}, ",", ".()"},
        {"shop", "", {"id"}, ",", "shop.(id)"},
        {"`shop`", "`orders`", {"`id`", "\"code\""}, ",", "shop.orders(id,code)"},
        {"\"My Schema\"", "\"Orders\"", {"\"Id\""}, "|", "My Schema.Orders(Id)"},
    };
    for (const auto& c : cases) {
        auto key = key_to(c.schema, c.table, c.columns);
        EXPECT_EQ(key->get_reference_title(c.separator), c.title) << c.schema << "." << c.table;
    }
    EXPECT_EQ(key_to("", "orders", {"id", "code"})->get_full_title(), "-> orders(id, code)");
}

TEST(SQLForeignKeyTest, FullTitleAndChildColumnsFollowTheStagedReplacement)
{
    auto key = key_to("", "orders", {"id"}, {"\"order_id\""});
    EXPECT_TRUE(key->contains_child_column("order_id"));
    EXPECT_FALSE(key->contains_child_column("\"order_id\""));

    key->edited_foreign_key = key_to("", "customers", {"id", "region"}, {"customer_id", "`region`"});
    EXPECT_TRUE(key->has_pending_changes());
    EXPECT_EQ(key->last(), key->edited_foreign_key);
    EXPECT_EQ(key->get_full_title(), "-> customers(id, region)");
    // The reference title describes the key it is asked on.
    EXPECT_EQ(key->get_reference_title(","), "orders(id)");
    EXPECT_FALSE(key->contains_child_column("order_id"));
    EXPECT_TRUE(key->contains_child_column("region"));
}

TEST(SQLForeignKeyTest, KeyWithoutChildColumnsUsesItsDisplayColumn)
{
    auto key = key_to("", "orders", {"id"}, {});
    EXPECT_TRUE(key->contains_child_column(""));
    EXPECT_FALSE(key->contains_child_column("customer_id"));
    key->display_column = "`customer_id`";
    // Compared as it is, quotes included.
    EXPECT_FALSE(key->contains_child_column("customer_id"));
    EXPECT_TRUE(key->contains_child_column("`customer_id`"));
}

TEST(SQLForeignKeyTest, PendingChangesAndNotifications)
{
    auto key = key_to("", "orders", {"id"});
    std::vector<std::string> notified;
    key->signal_notify().connect([&](const std::string& property) { notified.push_back(property); });

    key->set_will_delete(false);
    key->set_will_insert(false);
    EXPECT_TRUE(notified.empty());

    key->set_will_delete(true);
    EXPECT_TRUE(key->has_pending_changes());
    key->set_will_delete(true);
    key->set_will_delete(false);
    EXPECT_FALSE(key->has_pending_changes());
    key->set_will_insert(true);
    EXPECT_TRUE(key->has_pending_changes());
    EXPECT_EQ(notified, (std::vector<std::string> {"will-delete", "will-delete", "will-insert"}));
}

} // namespace
