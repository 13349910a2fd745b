#include "drivers/sql_item.hpp"

#include "sql_item_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::make_columns;
using Ostrel::Test::make_item;
using Ostrel::Test::make_row;
using Text = std::optional<std::string>;

std::vector<std::string> names_of(const SQLItemList& items)
{
    std::vector<std::string> names;
    for (const auto& item : items) {
        names.push_back(item->name);
    }
    return names;
}

TEST(SQLItemTest, NewItemHasNothingLoadedOrStaged)
{
    auto item = make_item("orders", SQL_ITEM_TYPE_TABLE, true, "shop");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->schema, "shop");
    EXPECT_EQ(item->name, "orders");
    EXPECT_EQ(item->oid, "");
    EXPECT_EQ(item->type, SQL_ITEM_TYPE_TABLE);
    EXPECT_TRUE(item->has_child);
    EXPECT_FALSE(item->loaded);
    EXPECT_EQ(item->get_driver(), Ostrel::Test::test_driver());
    ASSERT_TRUE(item->primary);
    EXPECT_TRUE(item->primary->val().empty());
    EXPECT_EQ(item->primary->constraint(), "");
    EXPECT_TRUE(item->children.empty());
    EXPECT_TRUE(item->foreign_keys.empty());
    EXPECT_FALSE(item->comment);
    EXPECT_FALSE(item->cached_triggers || item->sequence || item->user_type);
    EXPECT_FALSE(item->will_insert || item->will_delete || item->will_clone || item->will_clone_with_data);
    EXPECT_EQ(item->will_clone_with_name, "");
    EXPECT_FALSE(item->get_creation_statement());
    EXPECT_FALSE(item->get_edited_creation_statement());
    EXPECT_FALSE(item->get_edited_comment());
    EXPECT_FALSE(item->is_modified());

    EXPECT_FALSE(SQLItem::create("s", "n", SQL_ITEM_TYPE_TABLE, false, nullptr));
}

TEST(SQLItemTest, TypeStrings)
{
    struct Case {
        SQLItemType type;
        const char* nick;
        const char* text;
    };
    const std::vector<Case> cases = {
        {SQL_ITEM_TYPE_CONNECTION, "connection", "CONNECTION"},
        {SQL_ITEM_TYPE_TABLE_SECTION, "table-section", "TABLE SECTION"},
        {SQL_ITEM_TYPE_FUNCTION_SECTION, "function-section", "FUNCTION SECTION"},
        {SQL_ITEM_TYPE_TABLE, "table", "TABLE"},
        {SQL_ITEM_TYPE_VIEW, "view", "VIEW"},
        {SQL_ITEM_TYPE_MATERIALIZED_VIEW, "materialized-view", "MATERIALIZED VIEW"},
        {SQL_ITEM_TYPE_PROCEDURE, "procedure", "PROCEDURE"},
        {SQL_ITEM_TYPE_FUNCTION, "function", "FUNCTION"},
        {SQL_ITEM_TYPE_TRIGGER, "trigger", "TRIGGER"},
        {SQL_ITEM_TYPE_SEQUENCE, "sequence", "SEQUENCE"},
        {SQL_ITEM_TYPE_SEQUENCE_SECTION, "sequence-section", "SEQUENCE SECTION"},
        {SQL_ITEM_TYPE_USER_DEFINED, "user-defined", "TYPE"},
        {SQL_ITEM_TYPE_USER_DEFINED_SECTION, "user-defined-section", "USER DEFINED SECTION"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(make_item("x", c.type)->type_string(), c.text) << c.nick;
        EXPECT_STREQ(nick(c.type), c.nick);
        EXPECT_EQ(sql_item_type_from_nick(c.nick), c.type);
        EXPECT_EQ(static_cast<int>(c.type), &c - cases.data());
    }
    EXPECT_EQ(make_item("x", static_cast<SQLItemType>(13))->type_string(), "UNKNOWN");
    EXPECT_FALSE(sql_item_type_from_nick("table_section"));

    auto domain = make_item("d", SQL_ITEM_TYPE_USER_DEFINED);
    domain->user_type = SQLUserType::create("DOMAIN", "alice");
    EXPECT_EQ(domain->type_string(), "DOMAIN");
    domain->user_type = SQLUserType::create("ENUM", "alice");
    EXPECT_EQ(domain->type_string(), "TYPE");
}

TEST(SQLItemTest, CompareByCommittedNameSchemaAndOid)
{
    auto a = make_item("orders");
    auto b = make_item("orders");
    a->oid = b->oid = "16384";
    EXPECT_TRUE(a->compare(b));
    EXPECT_TRUE(b->compare(a));

    a->update_name("invoices");
    EXPECT_TRUE(a->compare(b));

    b->oid = "16385";
    EXPECT_FALSE(a->compare(b));
    b->oid = "16384";
    b->schema = "other";
    EXPECT_FALSE(a->compare(b));
    EXPECT_FALSE(a->compare(nullptr));

    // A new object is only ever itself.
    auto fresh = make_item("orders");
    fresh->oid = "16384";
    fresh->will_insert = true;
    EXPECT_FALSE(a->compare(fresh));
    EXPECT_TRUE(fresh->compare(fresh));
}

TEST(SQLItemTest, IndexOfLooksForTheObjectItself)
{
    auto a = make_item("a");
    auto b = make_item("b");
    const SQLItemList list = {a, b, a};
    EXPECT_EQ(SQLItem::index_of(list, a), 0);
    EXPECT_EQ(SQLItem::index_of(list, b), 1);
    EXPECT_EQ(SQLItem::index_of(list, make_item("b")), -1);
    // A missing item is not found; it must never look like the first entry.
    EXPECT_EQ(SQLItem::index_of(list, nullptr), -1);
}

TEST(SQLItemTest, SortIsStableOnLowerCaseNames)
{
    const SQLItemList input = {make_item("b"), make_item("A"), make_item("a"), make_item("B"),
        make_item("\xC3\x84rzte"), make_item("zeta"), make_item("\xC3\xA4rzte")};
    const auto sorted = SQLItem::sort(input);
    EXPECT_EQ(names_of(sorted),
        (std::vector<std::string> {"A", "a", "b", "B", "zeta", "\xC3\x84rzte", "\xC3\xA4rzte"}));
    EXPECT_EQ(sorted[1], input[2]);
    EXPECT_EQ(names_of(input)[0], "b");
    EXPECT_TRUE(SQLItem::sort({}).empty());
}

class SQLItemTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = make_item("conn", SQL_ITEM_TYPE_CONNECTION, true);
        auto tables = make_item("Tables", SQL_ITEM_TYPE_TABLE_SECTION, true);
        table = make_item("orders", SQL_ITEM_TYPE_TABLE, true);
        trigger = make_item("orders_audit", SQL_ITEM_TYPE_TRIGGER);
        table->children.push_back(trigger);
        view = make_item("recent", SQL_ITEM_TYPE_VIEW);
        auto mview = make_item("totals", SQL_ITEM_TYPE_MATERIALIZED_VIEW);
        tables->children = {table, view, mview};
        auto routines = make_item("Functions", SQL_ITEM_TYPE_FUNCTION_SECTION, true);
        routines->children = {make_item("f", SQL_ITEM_TYPE_FUNCTION), make_item("p", SQL_ITEM_TYPE_PROCEDURE)};
        auto sequences = make_item("Sequences", SQL_ITEM_TYPE_SEQUENCE_SECTION, true);
        sequences->children = {make_item("s", SQL_ITEM_TYPE_SEQUENCE)};
        auto types = make_item("Types", SQL_ITEM_TYPE_USER_DEFINED_SECTION, true);
        types->children = {make_item("mood", SQL_ITEM_TYPE_USER_DEFINED)};
        root->children = {tables, routines, sequences, types};
    }

    std::shared_ptr<SQLItem> root, table, trigger, view;
};

TEST_F(SQLItemTreeTest, QueriesWalkDepthFirstAndStopAtMatches)
{
    EXPECT_EQ(names_of(root->get_tables()), (std::vector<std::string> {"orders", "recent", "totals"}));
    EXPECT_EQ(names_of(root->get_functions()), (std::vector<std::string> {"f", "p"}));
    EXPECT_EQ(names_of(root->get_sequences()), (std::vector<std::string> {"s"}));
    EXPECT_EQ(names_of(root->get_user_types()), (std::vector<std::string> {"mood"}));
    EXPECT_EQ(root->get_tables()[0], table);

    auto views = view->get_tables();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0], view);
    EXPECT_TRUE(trigger->get_tables().empty());
    // A table's own children are not searched.
    auto nested = make_item("inner", SQL_ITEM_TYPE_TABLE);
    table->children.push_back(nested);
    EXPECT_EQ(names_of(root->get_tables()), (std::vector<std::string> {"orders", "recent", "totals"}));
}

TEST(SQLItemTest, ResultKeys)
{
    auto item = make_item("t");
    auto cols = make_columns({"a", "b"});
    EXPECT_TRUE(item->has_result_key(*cols));
    for (const auto& col : *cols) {
        col->is_read_only = true;
    }
    EXPECT_FALSE(item->has_result_key(*cols));
    EXPECT_FALSE(item->has_result_key({}));

    item->primary = SQLPrimary::create({"a", "b"}, "t_pkey");
    EXPECT_TRUE(item->is_primary("a"));
    EXPECT_FALSE(item->is_primary("A"));
    item->primary->update({"c"});
    EXPECT_FALSE(item->is_primary("c"));

    struct Case {
        std::vector<std::string> names;
        std::vector<bool> read_only;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{"a", "b"}, {false, false}, true},
        {{"b", "a", "x"}, {false, false, true}, true},
        {{"a"}, {false}, false},
        {{"a", "b"}, {false, true}, false},
        {{"A", "b"}, {false, false}, false},
    };
    for (const auto& c : cases) {
        auto result = make_columns(c.names);
        for (size_t i = 0; i < c.read_only.size(); ++i) {
            (*result)[i]->is_read_only = c.read_only[i];
        }
        EXPECT_EQ(item->has_result_key(*result), c.expected) << testing::PrintToString(c.names);
    }
    // Source names count, not labels.
    auto aliased = std::make_shared<SQLColumnList>();
    aliased->push_back(SQLColumn::create("x", 0, 0, 0, "number", "a", "t"));
    aliased->push_back(SQLColumn::create("y", 1, 0, 0, "number", "b", "t"));
    EXPECT_TRUE(item->has_result_key(*aliased));
}

TEST(SQLItemTest, CreationStatementOfAnExistingObject)
{
    auto item = make_item("v", SQL_ITEM_TYPE_VIEW);
    std::vector<std::string> notified;
    item->signal_notify().connect([&](const std::string& property) { notified.push_back(property); });

    item->update_creation_statement(std::string());
    item->update_creation_statement(std::nullopt);
    EXPECT_FALSE(item->get_creation_statement());
    EXPECT_TRUE(notified.empty());

    item->update_creation_statement("SELECT 1");
    EXPECT_EQ(item->get_creation_statement(), Text("SELECT 1"));
    EXPECT_EQ(item->get_edited_creation_statement(), Text("SELECT 1"));
    EXPECT_FALSE(item->is_definition_modified());
    EXPECT_FALSE(item->is_modified());

    item->update_creation_statement("SELECT 2");
    EXPECT_EQ(item->get_creation_statement(), Text("SELECT 1"));
    EXPECT_EQ(item->get_last_creation_statement(), Text("SELECT 2"));
    EXPECT_TRUE(item->is_definition_modified());
    EXPECT_TRUE(item->is_modified());
    EXPECT_EQ(notified,
        (std::vector<std::string> {"creation-statement", "edited-creation-statement", "edited-creation-statement"}));
}

TEST(SQLItemTest, CreationStatementOfANewObjectAndNotifications)
{
    auto item = make_item("v", SQL_ITEM_TYPE_VIEW);
    item->will_insert = true;
    std::vector<std::string> notified;
    item->signal_notify().connect([&](const std::string& property) { notified.push_back(property); });

    item->update_creation_statement("SELECT 1");
    item->update_creation_statement("SELECT 2");
    EXPECT_EQ(item->get_creation_statement(), Text("SELECT 2"));
    EXPECT_FALSE(item->get_edited_creation_statement());
    EXPECT_EQ(item->get_last_creation_statement(), Text("SELECT 2"));
    EXPECT_EQ(notified.size(), 2u);

    notified.clear();
    item->set_creation_statement(std::string("SELECT 2"));
    EXPECT_TRUE(notified.empty());
    item->set_creation_statement(std::nullopt);
    item->set_creation_statement(std::string());
    EXPECT_EQ(notified, (std::vector<std::string> {"creation-statement", "creation-statement"}));
    EXPECT_EQ(item->get_creation_statement(), Text(""));
}

} // namespace
