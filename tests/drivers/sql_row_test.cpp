#include "drivers/sql_row.hpp"
#include "drivers/sql_row_builder.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;

using Text = std::optional<std::string>;

// A loaded row of table "t": id, name, name (a second column with the same
// label from another table) and a read-only computed column. Every case runs
// on rows holding field objects and on rows from SQLRowBuilder, which keeps
// stored values compactly until a cell is used as an object.
class SQLRowTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        cols = std::make_shared<SQLColumnList>();
        cols->push_back(SQLColumn::create("id", 0, 0, 0, "number", "", "t"));
        cols->push_back(SQLColumn::create("name", 1, 0, 0, "varchar", "", "t"));
        cols->push_back(SQLColumn::create("name", 2, 0, 0, "varchar", "label", "u"));
        cols->push_back(SQLColumn::create("calc", 3, 0, 0, "number", "", ""));
        (*cols)[3]->is_read_only = true;
        row = load({"1", "alice", "other", std::nullopt});
    }

    std::shared_ptr<SQLRow> load(const std::vector<Text>& values) const
    {
        if (GetParam()) {
            SQLRowBuilder builder(cols);
            for (const auto& value : values) {
                if (value)
                    builder.add_text(*value);
                else
                    builder.add_null();
            }
            return builder.finish_row();
        }
        auto loaded = SQLRow::create();
        loaded->cols = cols;
        for (size_t i = 0; i < values.size(); ++i) {
            loaded->fields.set(static_cast<uint32_t>(i), SQLField::create(values[i]));
        }
        return loaded;
    }

    std::shared_ptr<SQLColumnList> cols;
    std::shared_ptr<SQLRow> row;
};

TEST_P(SQLRowTest, NewRowIsEmpty)
{
    auto empty = SQLRow::create();
    EXPECT_TRUE(empty->fields.empty());
    EXPECT_FALSE(empty->cols);
    EXPECT_TRUE(empty->columns().empty());
    EXPECT_FALSE(empty->will_delete || empty->will_insert || empty->is_read_only || empty->uses_row_ident);
    EXPECT_FALSE(empty->after_column.has_value());
    EXPECT_FALSE(empty->raw(0).has_value());
    EXPECT_FALSE(empty->is_modified_field(0));
    EXPECT_FALSE(empty->raw_name("id").has_value());
    EXPECT_FALSE(empty->is_modified());
}

TEST_P(SQLRowTest, CreateEmptyRowSharesColumnsAndMarksBinaryFields)
{
    (*cols)[2]->mysql_binary = true;
    auto fresh = SQLRow::create_empty_row(cols);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->cols, cols);
    EXPECT_TRUE(fresh->will_insert);
    EXPECT_FALSE(fresh->is_modified());
    ASSERT_EQ(fresh->fields.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        auto field = fresh->field(i);
        ASSERT_TRUE(field);
        EXPECT_FALSE(field->data.has_value());
        EXPECT_EQ(field->mysql_binary, i == 2);
        EXPECT_EQ(field->type, i == 2 ? SQL_FIELD_TYPE_ESCAPED : SQL_FIELD_TYPE_TEXT);
    }
    EXPECT_FALSE(SQLRow::create_empty_row(nullptr));
}

TEST_P(SQLRowTest, UpdateComparesWithStoredValue)
{
    row->update(1, "alice");
    EXPECT_FALSE(row->is_modified_field(1));
    EXPECT_TRUE(row->field(1)->touched);

    row->update(1, "bob");
    EXPECT_TRUE(row->is_modified_field(1));
    EXPECT_EQ(row->last_raw(1), Text("bob"));
    EXPECT_EQ(row->raw(1), Text("alice"));

    row->update(1, "alice");
    EXPECT_FALSE(row->is_modified_field(1));
    EXPECT_EQ(row->field(1)->edited_data(), Text("alice"));
    EXPECT_EQ(row->last_raw(1), Text("alice"));
    EXPECT_FALSE(row->is_modified());

    // NULL stored: the empty text is a change, NULL is not.
    row->update(3, std::string());
    EXPECT_TRUE(row->is_modified_field(3));
    row->update(3, std::nullopt);
    EXPECT_FALSE(row->is_modified_field(3));
}

TEST_P(SQLRowTest, UpdateCreatesMissingFieldAndDropsConstant)
{
    row->update(9, "x");
    ASSERT_TRUE(row->field(9));
    EXPECT_TRUE(row->is_modified_field(9));

    row->update_constant(0, "NOW()");
    row->field(0)->edited_type = SQL_FIELD_TYPE_HEX;
    row->update(0, "2");
    EXPECT_FALSE(row->constant(0).has_value());
    EXPECT_FALSE(row->field(0)->edited_type.has_value());
    EXPECT_EQ(row->last_raw(0), Text("2"));

    row->update(-1, "bad");
    EXPECT_EQ(row->fields.size(), 5u);
}

TEST_P(SQLRowTest, ConstantIsAlwaysAChange)
{
    row->update(1, "bob");
    row->update_constant(1, "alice");
    EXPECT_TRUE(row->is_modified_field(1));
    EXPECT_EQ(row->constant(1), Text("alice"));
    EXPECT_EQ(row->constant_name("name"), Text("alice"));
    EXPECT_FALSE(row->last_raw(1).has_value());
    EXPECT_FALSE(row->last_raw_name("name").has_value());

    row->approve();
    EXPECT_FALSE(row->raw(1).has_value());
    EXPECT_FALSE(row->is_modified());
}

TEST_P(SQLRowTest, NameLookupsTakeFirstColumnAndSetDataTakesAll)
{
    EXPECT_EQ(row->raw_name("name"), Text("alice"));
    EXPECT_FALSE(row->raw_name("Name").has_value());
    EXPECT_FALSE(row->raw_name("missing").has_value());

    row->update_name("name", "bob");
    EXPECT_TRUE(row->is_modified_field_name("name"));
    EXPECT_TRUE(row->is_modified_field(1));
    EXPECT_FALSE(row->is_modified_field(2));
    row->update_name("nobody", "x");
    EXPECT_EQ(row->fields.size(), 4u);

    row->update(2, "edit");
    row->set_data("name", "carol");
    EXPECT_EQ(row->raw(1), Text("carol"));
    EXPECT_EQ(row->raw(2), Text("carol"));
    EXPECT_FALSE(row->is_modified_field(1));
    EXPECT_FALSE(row->is_modified_field(2));
    EXPECT_FALSE(row->field(2)->touched);
}

TEST_P(SQLRowTest, ModifiedIgnoresMarksButCountsPlacement)
{
    row->will_delete = true;
    row->will_insert = true;
    EXPECT_FALSE(row->is_modified());
    row->after_column = std::string();
    EXPECT_TRUE(row->is_modified());

    row->discard();
    EXPECT_FALSE(row->will_delete || row->will_insert);
    EXPECT_FALSE(row->after_column.has_value());
    EXPECT_FALSE(row->is_modified());
}

TEST_P(SQLRowTest, JsonEditsFollowKindRules)
{
    auto doc = SQLRow::create();
    auto null_key = SQLField::create(std::nullopt);
    null_key->json_kind = SQL_JSON_KIND_NULL;
    doc->fields.set(0, null_key);
    doc->fields.set(1, SQLField::create(std::nullopt)); // missing key
    auto number = SQLField::create("5");
    number->json_kind = SQL_JSON_KIND_NUMBER;
    doc->fields.set(2, number);

    // Removing a key that holds null is a change.
    doc->update_json(0, std::nullopt, SQL_JSON_KIND_MISSING, false);
    EXPECT_TRUE(doc->is_modified_field(0));
    EXPECT_EQ(doc->field(0)->edited_json_kind, SQL_JSON_KIND_MISSING);

    // A null staged into a missing key is no change unless written explicitly.
    doc->update_json(1, std::nullopt, SQL_JSON_KIND_NULL, false);
    EXPECT_FALSE(doc->is_modified_field(1));
    EXPECT_FALSE(doc->field(1)->edited_data().has_value());
    EXPECT_EQ(doc->field(1)->edited_json_kind, SQL_JSON_KIND_UNKNOWN);
    EXPECT_TRUE(doc->field(1)->touched);
    doc->update_json(1, std::nullopt, SQL_JSON_KIND_NULL, true);
    EXPECT_TRUE(doc->is_modified_field(1));

    // Same text, different kind: "5" as a string instead of a number.
    doc->update_json(2, "5", SQL_JSON_KIND_STRING, false);
    EXPECT_TRUE(doc->is_modified_field(2));
    doc->update_json(2, "5", SQL_JSON_KIND_NUMBER, false);
    EXPECT_FALSE(doc->is_modified_field(2));
    EXPECT_FALSE(doc->field(2)->edited_data().has_value());

    // A relational field with a value has no stored kind: only the text counts.
    row->update_json(1, "alice", SQL_JSON_KIND_STRING, false);
    EXPECT_FALSE(row->is_modified_field(1));
}

TEST_P(SQLRowTest, ApprovePromotesStagedState)
{
    auto doc = SQLRow::create();
    auto removed = SQLField::create("1");
    removed->json_kind = SQL_JSON_KIND_NUMBER;
    doc->fields.set(0, removed);
    auto typed = SQLField::create("x");
    doc->fields.set(1, typed);
    doc->fields.set(2, SQLField::create("keep"));
    doc->update_json(0, std::nullopt, SQL_JSON_KIND_MISSING, false);
    doc->update(1, "4142");
    doc->field(1)->edited_type = SQL_FIELD_TYPE_HEX;
    doc->field(2)->touched = true;
    doc->will_insert = true;
    doc->after_column = "id";

    doc->approve();

    EXPECT_FALSE(doc->raw(0).has_value());
    EXPECT_EQ(removed->json_kind, SQL_JSON_KIND_UNKNOWN); // reads as a missing key again
    EXPECT_EQ(doc->raw(1), Text("4142"));
    EXPECT_EQ(typed->type, SQL_FIELD_TYPE_HEX);
    EXPECT_EQ(doc->raw(2), Text("keep"));
    EXPECT_FALSE(doc->field(2)->touched);
    EXPECT_FALSE(doc->is_modified());
    EXPECT_FALSE(doc->will_insert);
    EXPECT_FALSE(doc->after_column.has_value());
    for (const auto& entry : doc->fields) {
        EXPECT_FALSE(entry.second->edited_type.has_value());
        EXPECT_EQ(entry.second->edited_json_kind, SQL_JSON_KIND_UNKNOWN);
    }
}

TEST_P(SQLRowTest, ApproveToNullKeepsType)
{
    auto field = row->field(1);
    field->type = SQL_FIELD_TYPE_ESCAPED;
    row->update(1, std::nullopt);
    field->edited_type = SQL_FIELD_TYPE_HEX;
    row->approve();
    EXPECT_FALSE(field->data.has_value());
    EXPECT_EQ(field->type, SQL_FIELD_TYPE_ESCAPED);
}

TEST_P(SQLRowTest, DiscardKeepsStoredValues)
{
    row->update(0, "2");
    row->update_constant(1, "NOW()");
    row->will_delete = true;
    row->discard();
    EXPECT_EQ(row->raw(0), Text("1"));
    EXPECT_EQ(row->raw(1), Text("alice"));
    EXPECT_FALSE(row->constant(1).has_value());
    EXPECT_FALSE(row->is_modified());
    EXPECT_FALSE(row->will_delete);
    EXPECT_FALSE(row->field(0)->touched);
}

TEST_P(SQLRowTest, SourceFieldByIdentityThenBySource)
{
    EXPECT_EQ(row->source_field((*cols)[1]), row->field(1));

    // A column of another result: matched by source name, table and read-only flag.
    auto other = SQLColumn::create("x", 0, 0, 0, "varchar", "label", "u");
    EXPECT_EQ(row->source_field(other), row->field(2));
    other->is_read_only = true;
    EXPECT_FALSE(row->source_field(other));
    auto unknown = SQLColumn::create("x", 1, 0, 0, "varchar", "nope", "t");
    EXPECT_FALSE(row->source_field(unknown));
    EXPECT_FALSE(row->source_field(nullptr));

    // Same index but another column object: falls back to the source match.
    auto same_index = SQLColumn::create("id", 1, 0, 0, "number", "id", "t");
    EXPECT_EQ(row->source_field(same_index), row->field(0));
}

TEST_P(SQLRowTest, CompareUsesStoredKeyValues)
{
    auto same = load({"1", "zed", "x", std::nullopt});
    auto different = load({"2", "alice", "other", std::nullopt});
    const SQLColumnList id_key = {(*cols)[0]};
    EXPECT_TRUE(row->compare(same, id_key));
    EXPECT_FALSE(row->compare(different, id_key));
    EXPECT_TRUE(row->compare(different, {}));

    // Staged edits are ignored.
    same->update(0, "2");
    EXPECT_TRUE(row->compare(same, id_key));

    // NULL equals NULL; a key that one row lacks never matches.
    const SQLColumnList calc_key = {(*cols)[3]};
    EXPECT_TRUE(row->compare(same, calc_key));
    auto lacking = load({"1"});
    EXPECT_FALSE(row->compare(lacking, calc_key));
    EXPECT_FALSE(row->compare(nullptr, id_key));
}

TEST_P(SQLRowTest, PrimaryColumns)
{
    EXPECT_EQ(row->primary({}), cols);
    (*cols)[0]->org_name = "calc_src";
    (*cols)[3]->org_name = "calc_src";
    auto keys = row->primary({"calc_src", "label"});
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0], (*cols)[0]);
    EXPECT_EQ((*keys)[1], (*cols)[2]);
    EXPECT_TRUE(row->primary({"nothing"})->empty());
    EXPECT_TRUE(SQLRow::create()->primary({})->empty());
}

TEST_P(SQLRowTest, ColumnChangesInIndexOrderWithoutExtraFields)
{
    // Columns listed out of index order.
    auto shuffled = std::make_shared<SQLColumnList>(SQLColumnList{(*cols)[2], (*cols)[0], (*cols)[1]});
    row->cols = shuffled;
    row->update(2, "y");
    row->update(0, "9");
    row->update(1, "alice");
    row->fields.set(SQLRow::DOC_EXTRA_FIELD_BASE, SQLField::create());
    row->update_json(SQLRow::DOC_EXTRA_FIELD_BASE, "1", SQL_JSON_KIND_NUMBER, false);
    const auto changes = row->column_changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]->index, 0);
    EXPECT_EQ(changes[1]->index, 2);
}

TEST_P(SQLRowTest, RestoreMergeOverwritesTarget)
{
    auto pending = load({"1", "alice", "other", std::nullopt});
    pending->update(1, "from pending");
    pending->update_constant(2, "NOW()");
    pending->field(2)->mysql_binary = true;
    pending->update(3, "ignored: read-only column");
    pending->after_column = "id";

    row->update(1, "user typed");
    row->will_delete = true;
    const int matched = row->merge(pending, SQL_ROW_MERGE_MODE_RESTORE);

    EXPECT_EQ(matched, 2);
    EXPECT_EQ(row->last_raw(1), Text("from pending"));
    EXPECT_EQ(row->constant(2), Text("NOW()"));
    EXPECT_TRUE(row->field(2)->mysql_binary);
    EXPECT_EQ(row->raw(2), Text("other"));
    EXPECT_FALSE(row->is_modified_field(3));
    EXPECT_FALSE(row->will_delete); // taken from the pending row
    EXPECT_EQ(row->after_column, Text("id"));
    // Restore leaves the source untouched.
    EXPECT_TRUE(pending->is_modified_field(1));
}

TEST_P(SQLRowTest, TransferMergeKeepsNewerEditsAndEmptiesSource)
{
    auto older = load({"1", "alice", "other", std::nullopt});
    older->update(0, "7");
    older->update(1, "older name");
    older->will_delete = true;

    row->update(1, "newer name");
    auto touched_only = row->field(0);
    touched_only->touched = true;

    const int matched = row->merge(older, SQL_ROW_MERGE_MODE_TRANSFER);
    EXPECT_EQ(matched, 2);
    EXPECT_EQ(row->last_raw(1), Text("newer name"));
    EXPECT_FALSE(row->is_modified_field(0)); // touched target keeps its state
    EXPECT_FALSE(older->is_modified());
    EXPECT_FALSE(older->field(1)->touched);
    EXPECT_TRUE(row->will_delete);
    EXPECT_FALSE(older->will_delete);

    // An untouched target receives the edit.
    auto fresh = load({"1", "alice", "other", std::nullopt});
    auto older2 = load({"1", "alice", "other", std::nullopt});
    older2->update(1, "moved");
    EXPECT_EQ(fresh->merge(older2, SQL_ROW_MERGE_MODE_TRANSFER), 1);
    EXPECT_EQ(fresh->last_raw(1), Text("moved"));
    EXPECT_TRUE(fresh->is_modified_field(1));
    EXPECT_FALSE(fresh->field(1)->touched);
    EXPECT_FALSE(older2->is_modified_field(1));
}

TEST_P(SQLRowTest, MergeIntoSelfCountsButChangesNothing)
{
    row->update(1, "bob");
    row->will_delete = true;
    row->after_column = "id";
    EXPECT_EQ(row->merge(row, SQL_ROW_MERGE_MODE_TRANSFER), 1);
    EXPECT_TRUE(row->will_delete);
    EXPECT_TRUE(row->is_modified_field(1));
    EXPECT_EQ(row->after_column, Text("id"));

    // Rows sharing a field object: counted, not copied.
    auto sharing = SQLRow::create();
    sharing->cols = cols;
    sharing->fields.set(1, row->field(1));
    EXPECT_EQ(row->merge(sharing, SQL_ROW_MERGE_MODE_TRANSFER), 1);
    EXPECT_TRUE(row->is_modified_field(1));
    EXPECT_EQ(row->merge(nullptr, SQL_ROW_MERGE_MODE_RESTORE), 0);
}

TEST_P(SQLRowTest, ClearTouches)
{
    row->update(0, "1");
    row->update(1, "x");
    row->clear_touches();
    for (const auto& entry : row->fields) {
        EXPECT_FALSE(entry.second->touched);
    }
    EXPECT_TRUE(row->is_modified_field(1));
}

TEST(SQLFieldMapTest, KeepsKeysSortedWhateverTheInsertOrder)
{
    SQLFieldMap map;
    const uint32_t keys[] = {5, 1, SQLRow::DOC_EXTRA_FIELD_BASE, 3, 0, 1};
    for (uint32_t key : keys) {
        map.set(key, SQLField::create(std::to_string(key)));
    }
    ASSERT_EQ(map.size(), 5u);
    uint32_t previous = 0;
    bool first = true;
    for (const auto& entry : map) {
        if (!first) {
            EXPECT_LT(previous, entry.first);
        }
        first = false;
        previous = entry.first;
        EXPECT_EQ(entry.second->data, Text(std::to_string(entry.first)));
    }
    EXPECT_FALSE(map.find(2));
    EXPECT_TRUE(map.find(3));
    EXPECT_TRUE(map.remove(3));
    EXPECT_FALSE(map.remove(3));
    EXPECT_FALSE(map.find(3));
    EXPECT_TRUE(map.find(SQLRow::DOC_EXTRA_FIELD_BASE));
}

TEST(SQLRowEnumTest, Nicks)
{
    const char* types[] = {"data", "structure", "index", "check", "unknown", "trigger"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(nick(static_cast<SQLRowType>(i)), types[i]);
        EXPECT_EQ(sql_row_type_from_nick(types[i]), static_cast<SQLRowType>(i));
    }
    EXPECT_STREQ(nick(SQL_ROW_MERGE_MODE_RESTORE), "restore");
    EXPECT_EQ(sql_row_merge_mode_from_nick("transfer"), SQL_ROW_MERGE_MODE_TRANSFER);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Storage, SQLRowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compact" : "Objects"; });
