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

// Table "t" (id, name, age) with the primary key (id). Each fetch() is one
// load of the grid: a fresh column list shared by its rows.
class SQLItemStagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        item = make_item("t");
        item->primary = SQLPrimary::create({"id"}, "t_pkey");
    }

    static std::shared_ptr<SQLColumnList> fetch() { return make_columns({"id", "name", "age"}); }

    Text edited(const std::shared_ptr<SQLRow>& row, uint32_t index) const
    {
        auto field = row->field(index);
        return field && field->is_modified ? field->edited_data() : Text("<unmodified>");
    }

    std::shared_ptr<SQLItem> item;
};

TEST_F(SQLItemStagingTest, EditingOneRowObjectKeepsOneEntry)
{
    auto cols = fetch();
    auto other = make_row(cols, {"2", "bob", "40"});
    auto row = make_row(cols, {"1", "alice", "30"});
    other->update(2, "41");
    item->add_update(other, SQL_ROW_TYPE_DATA);

    row->update(1, "ann");
    item->add_update(row, SQL_ROW_TYPE_DATA);
    row->update(2, "31");
    item->add_update(row, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(item->will_update_rows, (SQLRowList {other, row}));
    EXPECT_FALSE(row->field(1)->touched);

    row->update(1, "alice");
    row->update(2, "30");
    item->add_update(row, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(item->will_update_rows, (SQLRowList {other}));
    EXPECT_TRUE(item->is_modified());
}

TEST_F(SQLItemStagingTest, EditsOfARefetchedRowAreCarriedForward)
{
    auto first = make_row(fetch(), {"1", "alice", "30"});
    first->update(1, "ann");
    first->update(2, "31");
    item->add_update(first, SQL_ROW_TYPE_DATA);

    // The grid reloads (other sort, page, filter) and the same database row
    // comes back as a new object, with a different cell value elsewhere.
    auto second = make_row(fetch(), {"1", "alice", "30"});
    second->update(2, "35");
    item->add_update(second, SQL_ROW_TYPE_DATA);

    EXPECT_EQ(item->will_update_rows, (SQLRowList {second}));
    EXPECT_EQ(edited(second, 1), Text("ann"));
    EXPECT_EQ(edited(second, 2), Text("35")); // the newer edit wins
    EXPECT_FALSE(first->is_modified());
}

TEST_F(SQLItemStagingTest, DeletionMarkIsCarriedForward)
{
    auto first = make_row(fetch(), {"1", "alice", "30"});
    first->will_delete = true;
    item->add_update(first, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(item->will_update_rows, (SQLRowList {first}));

    auto second = make_row(fetch(), {"1", "alice", "30"});
    second->update(1, "ann");
    item->add_update(second, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(item->will_update_rows, (SQLRowList {second}));
    EXPECT_TRUE(second->will_delete);
    EXPECT_FALSE(first->will_delete);
    EXPECT_EQ(edited(second, 1), Text("ann"));
}

TEST_F(SQLItemStagingTest, AnEditWithoutAFieldInTheNewRowStaysStaged)
{
    auto first = make_row(fetch(), {"1", "alice", "30"});
    first->update(2, "31");
    item->add_update(first, SQL_ROW_TYPE_DATA);

    // The new result lacks the column "age".
    auto narrow = make_row(make_columns({"id", "name"}), {"1", "alice"});
    narrow->update(1, "ann");
    item->add_update(narrow, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(item->will_update_rows, (SQLRowList {first, narrow}));
    EXPECT_EQ(edited(first, 2), Text("31"));
}

// Rows with identical values in a table without a key, or in a result that
// lacks the key columns, are distinct database rows: staging one must never
// swallow the other.
TEST_F(SQLItemStagingTest, IdenticalRowsOfOneFetchStayDistinct)
{
    struct Case {
        const char* what;
        std::vector<std::string> key;
        std::vector<std::string> columns;
    };
    const std::vector<Case> cases = {
        {"table without a key", {}, {"id", "name", "age"}},
        {"key column not fetched", {"id"}, {"name", "age"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = make_item("t");
        table->primary = SQLPrimary::create(c.key, "");
        auto cols = make_columns(c.columns);
        const std::vector<Text> values(c.columns.size(), Text("same"));
        auto a = make_row(cols, values);
        auto b = make_row(cols, values);

        a->update(0, "from a");
        table->add_update(a, SQL_ROW_TYPE_DATA);
        b->update(1, "from b");
        table->add_update(b, SQL_ROW_TYPE_DATA);
        EXPECT_EQ(table->will_update_rows, (SQLRowList {a, b}));
        EXPECT_EQ(edited(a, 0), Text("from a"));
        EXPECT_EQ(edited(a, 1), Text("<unmodified>"));
        EXPECT_EQ(edited(b, 1), Text("from b"));
        EXPECT_EQ(edited(b, 0), Text("<unmodified>"));

        // Neither shows the other's edit.
        EXPECT_FALSE(table->pending_data_field(b, 0));
        EXPECT_FALSE(table->pending_data_field(a, 1));

        // Deleting both keeps both.
        a->will_delete = true;
        table->add_update(a, SQL_ROW_TYPE_DATA);
        b->will_delete = true;
        table->add_update(b, SQL_ROW_TYPE_DATA);
        EXPECT_EQ(table->will_update_rows, (SQLRowList {a, b}));
        EXPECT_TRUE(a->will_delete && b->will_delete);
    }
}

TEST_F(SQLItemStagingTest, RowsOfATableWithoutAKeyAreStillFoundAfterARefetch)
{
    item->primary = SQLPrimary::create({}, "");
    auto first = make_row(fetch(), {"1", "alice", "30"});
    first->update(1, "ann");
    item->add_update(first, SQL_ROW_TYPE_DATA);

    auto again = make_row(fetch(), {"1", "alice", "30"});
    auto field = item->pending_data_field(again, 1);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->edited_data(), Text("ann"));

    again->update(2, "31");
    item->add_update(again, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(item->will_update_rows, (SQLRowList {again}));
    EXPECT_EQ(edited(again, 1), Text("ann"));
    EXPECT_EQ(edited(again, 2), Text("31"));
}

TEST_F(SQLItemStagingTest, RowsWithoutColumnsMatchOnlyThemselves)
{
    auto a = SQLRow::create();
    auto b = SQLRow::create();
    a->will_delete = b->will_delete = true;
    item->add_update(a, SQL_ROW_TYPE_DATA);
    item->add_update(b, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(item->will_update_rows, (SQLRowList {a, b}));
}

TEST_F(SQLItemStagingTest, PendingDataField)
{
    auto cols = fetch();
    auto row = make_row(cols, {"1", "alice", "30"});
    EXPECT_FALSE(item->pending_data_field(row, 1)); // nothing staged

    row->update(1, "ann");
    item->add_update(row, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(item->pending_data_field(row, 1), row->field(1));
    EXPECT_FALSE(item->pending_data_field(row, 2)); // not modified
    EXPECT_FALSE(item->pending_data_field(row, 7)); // no such column

    auto fresh = make_row(fetch(), {"1", "alice", "30"});
    EXPECT_EQ(item->pending_data_field(fresh, 1), row->field(1));
    auto other = make_row(fetch(), {"2", "alice", "30"});
    EXPECT_FALSE(item->pending_data_field(other, 1));

    fresh->will_insert = true;
    EXPECT_FALSE(item->pending_data_field(fresh, 1));
    EXPECT_FALSE(item->pending_data_field(nullptr, 1));
}

TEST_F(SQLItemStagingTest, NewRowsAreStagedOnlyThroughTheInsertList)
{
    auto cols = fetch();
    auto fresh = SQLRow::create_empty_row(cols);
    fresh->update(1, "carol");
    item->add_update(fresh, SQL_ROW_TYPE_DATA);
    EXPECT_TRUE(item->will_update_rows.empty());

    struct Case {
        SQLRowType type;
        SQLRowList SQLItem::*list;
    };
    const std::vector<Case> cases = {
        {SQL_ROW_TYPE_DATA, &SQLItem::will_insert_rows},
        {SQL_ROW_TYPE_STRUCTURE, &SQLItem::will_insert_columns},
        {SQL_ROW_TYPE_INDEX, &SQLItem::will_insert_indexes},
        {SQL_ROW_TYPE_CHECK, &SQLItem::will_insert_checks},
        {SQL_ROW_TYPE_TRIGGER, &SQLItem::will_insert_triggers},
    };
    for (const auto& c : cases) {
        auto target = make_item("t");
        auto other = SQLRow::create_empty_row(cols);
        target->add_insert(fresh, c.type);
        target->add_insert(other, c.type);
        target->add_insert(fresh, c.type);
        EXPECT_EQ((*target).*c.list, (SQLRowList {fresh, other, fresh}));
        EXPECT_TRUE(target->is_modified());
        target->remove_insert(SQLRow::create_empty_row(cols), c.type);
        EXPECT_EQ((*target).*c.list, (SQLRowList {fresh, other, fresh}));
        target->remove_insert(fresh, c.type);
        EXPECT_EQ((*target).*c.list, (SQLRowList {other}));
    }

    auto unknown = make_item("t");
    unknown->add_insert(fresh, SQL_ROW_TYPE_UNKNOWN);
    auto loaded = make_row(cols, {"1", "a", "2"});
    loaded->update(1, "b");
    unknown->add_update(loaded, SQL_ROW_TYPE_UNKNOWN);
    EXPECT_FALSE(unknown->is_modified());
}

// ---- Structure, index, CHECK and trigger rows ------------------------------

std::shared_ptr<SQLRow> column_row(const std::shared_ptr<SQLColumnList>& cols, const std::string& name,
    const std::string& type)
{
    return make_row(cols, {name, type});
}

TEST_F(SQLItemStagingTest, StructureRowsMergeEarlierEditsAndKeepTheirPlacement)
{
    auto cols = make_columns({"column_name", "data_type"});
    auto moved = column_row(cols, "age", "int");
    moved->after_column = "";
    item->add_update(moved, SQL_ROW_TYPE_STRUCTURE);
    EXPECT_EQ(item->will_update_columns, (SQLRowList {moved}));

    auto typed = column_row(cols, "name", "text");
    typed->update(1, "varchar");
    item->add_update(typed, SQL_ROW_TYPE_STRUCTURE);

    // The editor rebuilds its rows; the new object of "name" only moves.
    auto again = column_row(make_columns({"column_name", "data_type"}), "name", "text");
    again->after_column = "id";
    item->add_update(again, SQL_ROW_TYPE_STRUCTURE);
    EXPECT_EQ(item->will_update_columns, (SQLRowList {moved, again}));
    EXPECT_EQ(edited(again, 1), Text("varchar"));
    EXPECT_EQ(again->after_column, Text("id"));

    // Reverting the type on the same object keeps it staged while it moves.
    again->update(1, "text");
    item->add_update(again, SQL_ROW_TYPE_STRUCTURE);
    EXPECT_EQ(item->will_update_columns, (SQLRowList {moved, again}));
    again->after_column.reset();
    item->add_update(again, SQL_ROW_TYPE_STRUCTURE);
    EXPECT_EQ(item->will_update_columns, (SQLRowList {moved}));
}

TEST_F(SQLItemStagingTest, IndexRowsLeaveTheListOnceReverted)
{
    auto cols = make_columns({"index_name", "columns"});
    auto index = make_row(cols, {"t_name_idx", "name"});
    index->update(1, "name, age");
    item->add_update(index, SQL_ROW_TYPE_INDEX);
    EXPECT_EQ(item->will_update_indexes, (SQLRowList {index}));
    index->update(1, "name");
    item->add_update(index, SQL_ROW_TYPE_INDEX);
    EXPECT_TRUE(item->will_update_indexes.empty());

    index->will_delete = true;
    item->add_update(index, SQL_ROW_TYPE_INDEX);
    EXPECT_EQ(item->will_update_indexes, (SQLRowList {index}));
}

TEST_F(SQLItemStagingTest, CheckAndTriggerRowsMatchByName)
{
    struct Case {
        SQLRowType type;
        const char* name_column;
        SQLRowList SQLItem::*list;
    };
    const std::vector<Case> cases = {
        {SQL_ROW_TYPE_CHECK, "check_name", &SQLItem::will_update_checks},
        {SQL_ROW_TYPE_TRIGGER, "name", &SQLItem::will_update_triggers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name_column);
        auto target = make_item("t");
        auto cols = make_columns({c.name_column, "body"});
        auto first = make_row(cols, {"positive", "x > 0"});
        first->update(1, "x >= 0");
        target->add_update(first, c.type);

        auto second = make_row(make_columns({c.name_column, "body"}), {"positive", "x > 0"});
        target->add_update(second, c.type);
        EXPECT_EQ((*target).*c.list, (SQLRowList {second}));
        EXPECT_EQ(edited(second, 1), Text("x >= 0"));

        // Without a name a row matches only itself.
        auto unnamed = make_row(cols, {std::nullopt, "y > 0"});
        unnamed->will_delete = true;
        target->add_update(unnamed, c.type);
        auto unnamed_too = make_row(cols, {std::nullopt, "y > 0"});
        unnamed_too->update(1, "y > 1");
        target->add_update(unnamed_too, c.type);
        EXPECT_EQ((*target).*c.list, (SQLRowList {second, unnamed, unnamed_too}));
        EXPECT_FALSE(unnamed_too->will_delete);

        unnamed->will_delete = false;
        target->add_update(unnamed, c.type);
        EXPECT_EQ((*target).*c.list, (SQLRowList {second, unnamed_too}));
    }
}

// ---- Name, comment and modified tests ---------------------------------------

TEST_F(SQLItemStagingTest, NameAndComment)
{
    std::vector<std::string> notified;
    item->signal_notify().connect([&](const std::string& property) { notified.push_back(property); });

    item->update_name("t");
    EXPECT_FALSE(item->is_name_modified());
    item->update_name("t2");
    EXPECT_TRUE(item->is_name_modified());
    EXPECT_EQ(item->last_name(), "t2");
    EXPECT_EQ(item->name, "t");
    EXPECT_TRUE(item->is_definition_modified());
    item->update_name("t");
    EXPECT_FALSE(item->is_name_modified());

    struct Case {
        Text committed, typed, staged;
        bool modified;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {std::nullopt, "", "", true},
        {std::nullopt, "new", "new", true},
        {"x", "x", std::nullopt, false},
        {"x", std::nullopt, std::nullopt, false},
        {"x", "", "", true},
        {"x", "y", "y", true},
    };
    for (const auto& c : cases) {
        item->comment = c.committed;
        item->update_comment("something else");
        item->update_comment(c.typed);
        EXPECT_EQ(item->get_edited_comment(), c.staged);
        EXPECT_EQ(item->is_comment_modified(), c.modified);
        EXPECT_EQ(item->is_modified(), c.modified);
    }
    EXPECT_FALSE(notified.empty());
    EXPECT_TRUE(std::all_of(notified.begin(), notified.end(), [](const auto& p) { return p == "edited-comment"; }));
}

TEST_F(SQLItemStagingTest, WhatCountsAsModified)
{
    item->will_insert = true;
    item->will_clone = true;
    item->will_clone_with_name = "t_copy";
    item->primary->update({"id", "name"});
    EXPECT_FALSE(item->is_modified());

    item->will_truncate = true;
    EXPECT_TRUE(item->is_modified());
    item->will_truncate = false;

    auto key = SQLForeignKey::create("fk", "", "u", {"id"}, "public", "t", {"u_id"}, "", "");
    item->foreign_keys.push_back(key);
    EXPECT_FALSE(item->is_modified());
    key->set_will_delete(true);
    EXPECT_TRUE(item->has_foreign_key_changes());
    EXPECT_TRUE(item->is_modified());
    key->set_will_delete(false);

    item->sequence = SQLSequence::create("1", "1", "9", "1", "1", "1", "o");
    item->sequence->edited_max = "10";
    EXPECT_TRUE(item->is_modified());
    item->sequence->discard();
    item->user_type = SQLUserType::create("ENUM", "o");
    item->user_type->add_element();
    EXPECT_TRUE(item->is_modified());
    item->user_type->elements.clear();
    EXPECT_FALSE(item->is_modified());

    // A modified item makes every node above it modified.
    auto root = make_item("conn", SQL_ITEM_TYPE_CONNECTION, true);
    auto section = make_item("Tables", SQL_ITEM_TYPE_TABLE_SECTION, true);
    root->children = {section};
    section->children = {make_item("a"), item};
    EXPECT_FALSE(root->is_modified());
    item->will_delete = true;
    EXPECT_TRUE(root->is_modified());
}

// ---- Discard and apply ------------------------------------------------------

TEST_F(SQLItemStagingTest, DiscardOfATableClearsItsOwnStagedState)
{
    auto row = make_row(fetch(), {"1", "alice", "30"});
    row->update(1, "ann");
    item->add_update(row, SQL_ROW_TYPE_DATA);
    auto fresh = SQLRow::create_empty_row(fetch());
    item->add_insert(fresh, SQL_ROW_TYPE_DATA);
    item->update_name("t2");
    item->update_comment("hello");
    item->update_creation_statement("CREATE TABLE t (id int)");
    item->update_creation_statement("CREATE TABLE t (id bigint)");
    item->primary->update({"name"});
    item->will_truncate = item->will_delete = item->will_cascade = item->will_ignore_foreign_key = true;
    item->will_clone = item->will_clone_with_data = true;
    item->will_clone_with_name = "copy";
    auto kept = SQLForeignKey::create("fk1", "", "u", {"id"}, "public", "t", {"u_id"}, "", "");
    kept->set_will_delete(true);
    kept->edited_foreign_key = SQLForeignKey::create("fk1", "", "v", {"id"}, "public", "t", {"v_id"}, "", "");
    auto added = SQLForeignKey::create("fk2", "", "w", {"id"}, "public", "t", {"w_id"}, "", "");
    added->set_will_insert(true);
    item->foreign_keys = {kept, added};
    auto child = make_item("t_trigger", SQL_ITEM_TYPE_TRIGGER);
    child->will_delete = true;
    item->children = {child};

    std::vector<std::string> notified;
    item->signal_notify().connect([&](const std::string& property) { notified.push_back(property); });
    int key_notices = 0;
    kept->signal_notify().connect([&](const std::string&) { ++key_notices; });

    item->discard();
    EXPECT_FALSE(row->is_modified());
    EXPECT_EQ(row->raw(1), Text("alice"));
    EXPECT_TRUE(item->will_update_rows.empty());
    EXPECT_TRUE(item->will_insert_rows.empty());
    EXPECT_EQ(item->name, "t");
    EXPECT_FALSE(item->is_name_modified());
    EXPECT_FALSE(item->get_edited_comment());
    EXPECT_FALSE(item->get_edited_creation_statement());
    EXPECT_EQ(item->get_creation_statement(), Text("CREATE TABLE t (id int)"));
    EXPECT_FALSE(item->primary->is_modified());
    EXPECT_FALSE(item->will_truncate || item->will_delete || item->will_cascade || item->will_ignore_foreign_key);
    EXPECT_FALSE(item->will_clone || item->will_clone_with_data);
    EXPECT_EQ(item->will_clone_with_name, "");
    EXPECT_EQ(item->foreign_keys, (SQLForeignKeyList {kept}));
    EXPECT_FALSE(kept->get_will_delete());
    EXPECT_FALSE(kept->edited_foreign_key);
    EXPECT_EQ(key_notices, 1);
    EXPECT_EQ(notified, (std::vector<std::string> {"edited-comment", "edited-creation-statement"}));
    // The table's children are not visited: only the trigger's drop is left.
    EXPECT_TRUE(child->will_delete);
    EXPECT_TRUE(item->is_modified());
    child->will_delete = false;
    EXPECT_FALSE(item->is_modified());
}

TEST_F(SQLItemStagingTest, DiscardOfATreeNodeDropsNewChildren)
{
    auto root = make_item("conn", SQL_ITEM_TYPE_CONNECTION, true);
    auto section = make_item("Tables", SQL_ITEM_TYPE_TABLE_SECTION, true);
    auto fresh = make_item("new_table");
    fresh->will_insert = true;
    item->will_truncate = true;
    section->children = {fresh, item};
    root->children = {section};

    root->discard();
    EXPECT_EQ(section->children, (SQLItemList {item}));
    EXPECT_TRUE(fresh->will_delete);
    EXPECT_FALSE(item->will_truncate);
    EXPECT_FALSE(root->is_modified());

    // A trigger node, or a node that holds no children, keeps its state.
    auto trigger = make_item("trg", SQL_ITEM_TYPE_TRIGGER);
    trigger->will_delete = true;
    trigger->discard();
    EXPECT_TRUE(trigger->will_delete);
}

TEST_F(SQLItemStagingTest, ApplyCommitsTheStagedStateAndClearsTheRest)
{
    auto row = make_row(fetch(), {"1", "alice", "30"});
    row->update(1, "ann");
    item->add_update(row, SQL_ROW_TYPE_DATA);
    auto column = make_row(make_columns({"column_name", "data_type"}), {"age", "int"});
    column->update(1, "bigint");
    item->add_update(column, SQL_ROW_TYPE_STRUCTURE);
    item->add_insert(SQLRow::create_empty_row(fetch()), SQL_ROW_TYPE_DATA);
    item->update_name("people");
    item->comment = "old";
    item->update_comment("");
    item->update_creation_statement("CREATE TABLE t (id int)");
    item->update_creation_statement("CREATE TABLE people (id int)");
    item->primary->update({"id", "name"});
    auto added = SQLForeignKey::create("fk", "", "u", {"id"}, "public", "t", {"u_id"}, "", "");
    added->set_will_insert(true);
    item->foreign_keys = {added};

    std::vector<std::string> notified;
    item->signal_notify().connect([&](const std::string& property) { notified.push_back(property); });

    item->apply_committed_changes();
    EXPECT_EQ(item->name, "people");
    EXPECT_EQ(item->last_name(), "people");
    EXPECT_EQ(item->comment, Text(""));
    EXPECT_EQ(item->get_creation_statement(), Text("CREATE TABLE people (id int)"));
    EXPECT_FALSE(item->get_edited_creation_statement());
    EXPECT_EQ(item->primary->val(), (std::vector<std::string> {"id", "name"}));
    EXPECT_EQ(row->raw(1), Text("ann"));
    EXPECT_FALSE(row->is_modified());
    EXPECT_EQ(column->raw(1), Text("bigint"));
    EXPECT_TRUE(item->foreign_keys.empty());
    EXPECT_TRUE(item->will_insert_rows.empty());
    EXPECT_FALSE(item->is_modified());
    EXPECT_EQ(notified,
        (std::vector<std::string> {"creation-statement", "edited-comment", "edited-creation-statement"}));
}

TEST_F(SQLItemStagingTest, ApplyCommitsSequenceAndTypeEdits)
{
    auto sequence_item = make_item("s", SQL_ITEM_TYPE_SEQUENCE);
    sequence_item->sequence = SQLSequence::create("1", "1", "9", "1", "1", "1", "o");
    sequence_item->sequence->edited_start = SQLSequence::edit_for("1", "0x05");
    sequence_item->apply_committed_changes();
    EXPECT_EQ(sequence_item->sequence->start, "5");
    EXPECT_FALSE(sequence_item->is_modified());

    auto type_item = make_item("mood", SQL_ITEM_TYPE_USER_DEFINED);
    type_item->user_type = SQLUserType::create("ENUM", "o");
    type_item->user_type->elements.push_back(SQLUserTypeElement::create("sad", "", false));
    type_item->user_type->add_element()->update_name("happy");
    type_item->user_type->elements[0]->update_name("blue");
    type_item->discard();
    ASSERT_EQ(type_item->user_type->elements.size(), 1u);
    EXPECT_EQ(type_item->user_type->elements[0]->last_name(), "sad");

    type_item->user_type->add_element()->update_name("happy");
    type_item->apply_committed_changes();
    ASSERT_EQ(type_item->user_type->elements.size(), 2u);
    EXPECT_EQ(type_item->user_type->elements[1]->name, "happy");
    EXPECT_FALSE(type_item->is_modified());
}

} // namespace
