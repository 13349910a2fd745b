#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "models/driver_model.hpp"
#include "warning_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;
using Text = std::optional<std::string>;

// Structure rows of a table with the columns A, B, C (positions 1, 2, 3),
// described by "column_name", "#" and "data_type".
class StructureOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cols = std::make_shared<SQLColumnList>();
        cols->push_back(SQLColumn::create("column_name", 0, 0, 0, "text", "", ""));
        cols->push_back(SQLColumn::create("#", 1, 0, 0, "number", "", ""));
        cols->push_back(SQLColumn::create("data_type", 2, 0, 0, "text", "", ""));
        a = column("A", "1");
        b = column("B", "2");
        c = column("C", "3");
        base = {a, b, c};
    }

    std::shared_ptr<SQLRow> column(const std::string& name, const std::string& position) const
    {
        auto row = SQLRow::create();
        row->cols = cols;
        row->fields.set(0, SQLField::create(name));
        row->fields.set(1, SQLField::create(position));
        row->fields.set(2, SQLField::create("int"));
        return row;
    }

    // The pending order moved by the grid: `moving` taken out and put back at `index`.
    static SQLRowList moved(SQLRowList order, const std::shared_ptr<SQLRow>& moving, size_t index)
    {
        order.erase(std::find(order.begin(), order.end(), moving));
        order.insert(order.begin() + static_cast<long>(std::min(index, order.size())), moving);
        return order;
    }

    static std::vector<std::string> names(const SQLRowList& rows)
    {
        std::vector<std::string> out;
        for (const auto& row : rows) {
            out.push_back(H::get_structure_row_name(row).value_or("<none>"));
        }
        return out;
    }

    // Drags `moving` to `index` of the current pending order, as the grid does.
    SQLRowList drag(const std::shared_ptr<SQLRow>& moving, size_t index)
    {
        const auto final_order = moved(H::get_structure_rows_in_pending_order(base), moving, index);
        return H::sync_structure_after_column_to_final_order(final_order, base, moving);
    }

    std::shared_ptr<SQLColumnList> cols;
    std::shared_ptr<SQLRow> a, b, c;
    SQLRowList base;
};

TEST_F(StructureOrderTest, DraggingWritesPlacementAndPositionOfTheMovedRowOnly)
{
    struct Case {
        const char* what;
        char moving;
        size_t index;
        Text placement;
        const char* position;
        std::vector<std::string> pending;
    };
    const std::vector<Case> cases = {
        {"C to the front", 'C', 0, std::string(), "1", {"C", "A", "B"}},
        {"A to index 1", 'A', 1, std::string("B"), "2", {"B", "A", "C"}},
        {"A to the end", 'A', 2, std::string("C"), "3", {"B", "C", "A"}},
        {"index past the end is clamped", 'B', 9, std::string("C"), "3", {"A", "C", "B"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        const auto moving = k.moving == 'A' ? a : k.moving == 'B' ? b : c;
        const auto changed = drag(moving, k.index);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0], moving);
        EXPECT_EQ(moving->after_column, k.placement);
        EXPECT_EQ(moving->last_raw_name("#"), Text(k.position));
        EXPECT_TRUE(H::is_structure_pos_modified(moving));
        for (const auto& other : base) {
            if (other != moving) {
                EXPECT_FALSE(other->after_column.has_value());
                EXPECT_FALSE(H::is_structure_pos_modified(other));
            }
        }
        EXPECT_EQ(names(H::get_structure_rows_in_pending_order(base)), k.pending);
    }
}

TEST_F(StructureOrderTest, DraggingBackToTheBaseOrderClearsEveryPlacement)
{
    drag(a, 1);
    drag(c, 0); // pending C, B, A
    ASSERT_EQ(names(H::get_structure_rows_in_pending_order(base)), (std::vector<std::string> {"C", "B", "A"}));

    // The sidebar passes its visible order after a drop, here the base order.
    const auto changed = H::sync_structure_after_column_to_final_order(base, base, b);
    EXPECT_EQ(changed, (SQLRowList {a, c}));
    for (const auto& row : base) {
        EXPECT_FALSE(row->after_column.has_value());
        EXPECT_FALSE(H::is_structure_pos_modified(row));
        EXPECT_FALSE(row->is_modified());
    }
    EXPECT_EQ(a->last_raw_name("#"), Text("1"));
    EXPECT_EQ(c->last_raw_name("#"), Text("3"));
}

TEST_F(StructureOrderTest, DraggingTheSameRowBackRestoresItsStoredPosition)
{
    drag(a, 1);
    const auto changed = drag(a, 0);
    EXPECT_EQ(changed, SQLRowList {a});
    EXPECT_FALSE(a->after_column.has_value());
    EXPECT_EQ(a->last_raw_name("#"), Text("1"));
    EXPECT_FALSE(H::is_structure_pos_modified(a));
}

TEST_F(StructureOrderTest, LaterDragsReplaceEarlierPlacementsOfMovedRows)
{
    drag(c, 0);                    // C, A, B
    const auto changed = drag(b, 0); // B, C, A
    EXPECT_EQ(changed, (SQLRowList {b, c}));
    EXPECT_EQ(b->after_column, Text(""));
    EXPECT_EQ(c->after_column, Text("B"));
    EXPECT_EQ(c->last_raw_name("#"), Text("2"));
    EXPECT_FALSE(a->after_column.has_value());
    EXPECT_EQ(names(H::get_structure_rows_in_pending_order(base)), (std::vector<std::string> {"B", "C", "A"}));
}

TEST_F(StructureOrderTest, PlacementFollowsTheStoredNameOfThePreviousRow)
{
    b->update_name("column_name", "B2"); // renamed, not yet committed
    drag(a, 1);                          // B2, A, C
    EXPECT_EQ(a->after_column, Text("B"));
    EXPECT_EQ(names(H::get_structure_rows_in_pending_order(base)), (std::vector<std::string> {"B2", "A", "C"}));

    // A new column has no stored name: its current name is used.
    auto n = column("N", "4");
    n->fields.set(0, SQLField::create());
    n->update_name("column_name", "N");
    n->will_insert = true;
    base.push_back(n);
    drag(c, 3); // B2, A, N, C
    EXPECT_EQ(c->after_column, Text("N"));
    EXPECT_EQ(names(H::get_structure_rows_in_pending_order(base)),
              (std::vector<std::string> {"B2", "A", "N", "C"}));
}

TEST_F(StructureOrderTest, PendingOrderResolvesPlacements)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Text>> rows; // name, after_column
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing pending", {{"A", {}}, {"B", {}}, {"C", {}}}, {"A", "B", "C"}},
        {"two rows first: the later one ends first",
         {{"A", {}}, {"B", {}}, {"X", ""}, {"Y", ""}}, {"Y", "X", "A", "B"}},
        {"two rows after one anchor: the later one ends next to it",
         {{"A", {}}, {"B", {}}, {"X", "A"}, {"Y", "A"}}, {"A", "Y", "X", "B"}},
        {"an unknown anchor goes last", {{"A", {}}, {"X", "nope"}, {"B", {}}}, {"A", "B", "X"}},
        {"a chain that never resolves goes last in base order",
         {{"X", "Y"}, {"A", {}}, {"Y", "nope"}, {"B", {}}}, {"A", "B", "X", "Y"}},
        {"an anchor placed later in the same pass or a later pass",
         {{"X", "Y"}, {"A", {}}, {"Y", "A"}, {"Z", "X"}}, {"A", "Y", "X", "Z"}},
        {"names compare case-sensitively", {{"A", {}}, {"X", "a"}, {"B", {}}}, {"A", "B", "X"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SQLRowList rows;
        int position = 1;
        for (const auto& [name, placement] : k.rows) {
            auto row = column(name, std::to_string(position++));
            row->after_column = placement;
            rows.push_back(row);
        }
        EXPECT_EQ(names(H::get_structure_rows_in_pending_order(rows)), k.expected);
    }
}

TEST_F(StructureOrderTest, PendingOrderFindsAnAnchorByItsStoredOrNewName)
{
    b->update_name("column_name", "B2");
    auto x = column("X", "4");
    x->after_column = "B";
    auto y = column("Y", "5");
    y->after_column = "B2";
    const auto order = H::get_structure_rows_in_pending_order({a, b, c, x, y});
    EXPECT_EQ(names(order), (std::vector<std::string> {"A", "B2", "Y", "X", "C"}));
}

TEST_F(StructureOrderTest, RetargetingMovesPlacementsOffDeletedColumns)
{
    struct Case {
        const char* what;
        char deleted;
        bool deleted_is_new;
        Text before;
        Text after;
    };
    const std::vector<Case> cases = {
        {"deleting B: after the column before it", 'B', false, std::string("B"), std::string("A")},
        {"deleting A: first place", 'A', false, std::string("A"), std::string("")},
        {"a new row deleted retargets nothing", 'B', true, std::string("B"), std::string("B")},
        {"placements naming other columns stay", 'B', false, std::string("C"), std::string("C")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        const auto deleted = k.deleted == 'A' ? a : b;
        deleted->will_delete = true;
        deleted->will_insert = k.deleted_is_new;
        auto moved_row = column("N", "4");
        moved_row->after_column = k.before;
        c->after_column = k.before;
        H::retarget_deleted_columns(base, {moved_row, c});
        EXPECT_EQ(moved_row->after_column, k.after);
        EXPECT_EQ(c->after_column, k.after);
        EXPECT_FALSE(moved_row->is_modified_field_name("#"));
    }
}

TEST_F(StructureOrderTest, RetargetingSkipsNewAndDeletedRowsWhenLookingForAnAnchor)
{
    auto n = column("N", "");
    n->will_insert = true;
    b->will_delete = true;
    c->will_delete = true;
    auto x = column("X", "9");
    x->after_column = "C";
    H::retarget_deleted_columns({a, n, b, c}, {x});
    EXPECT_EQ(x->after_column, Text("A"));
}

TEST_F(StructureOrderTest, CommitOrderPutsUpdatesBeforeInserts)
{
    auto n1 = column("N1", "4");
    auto n2 = column("N2", "5");
    EXPECT_EQ(H::get_structure_commit_order({n1, n2}, {a}), (SQLRowList {a, n1, n2}));
    EXPECT_TRUE(H::get_structure_commit_order({}, {}).empty());
}

TEST_F(StructureOrderTest, RowNameAndPositionFallBacks)
{
    // "name" / "ordinal_position" drivers: the name comes from field 0.
    auto other = std::make_shared<SQLColumnList>();
    other->push_back(SQLColumn::create("name", 0, 0, 0, "text", "", ""));
    other->push_back(SQLColumn::create("ordinal_position", 1, 0, 0, "number", "", ""));
    auto row = SQLRow::create();
    row->cols = other;
    row->fields.set(0, SQLField::create("id"));
    row->fields.set(1, SQLField::create("1"));
    EXPECT_EQ(H::get_structure_row_name(row), Text("id"));
    row->update(0, "ident");
    EXPECT_EQ(H::get_structure_row_name(row), Text("ident"));

    H::update_structure_position(row, "3");
    EXPECT_TRUE(H::is_structure_pos_modified(row));
    EXPECT_EQ(row->last_raw_name("ordinal_position"), Text("3"));
    EXPECT_FALSE(row->column_by_name("#"));

    // A current "column_name" of NULL falls back to the stored one.
    a->update_name("column_name", std::nullopt);
    EXPECT_EQ(H::get_structure_row_name(a), Text("A"));
    EXPECT_EQ(H::get_structure_row_name(SQLRow::create()), std::nullopt);

    // Both position fields are staged where a row has both.
    auto both = std::make_shared<SQLColumnList>(*cols);
    both->push_back(SQLColumn::create("ordinal_position", 3, 0, 0, "number", "", ""));
    auto row2 = column("A", "1");
    row2->cols = both;
    row2->fields.set(3, SQLField::create("1"));
    H::update_structure_position(row2, "2");
    EXPECT_EQ(row2->last_raw_name("#"), Text("2"));
    EXPECT_EQ(row2->last_raw_name("ordinal_position"), Text("2"));
}

TEST(StructureOrder, CreateStructureResultOfANewTable)
{
    auto driver = Models::DriverModel::create(nullptr);
    auto item = SQLItem::create("public", "fresh", SQL_ITEM_TYPE_TABLE, false, driver);
    item->will_insert = true;

    auto empty = H::get_create_structure_result(driver, item);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(empty->duration, "");
    EXPECT_EQ(empty->item, item);
    EXPECT_EQ(empty->driver, driver);
    ASSERT_TRUE(empty->rows);
    EXPECT_TRUE(empty->rows->empty());
    ASSERT_TRUE(empty->columns);
    EXPECT_TRUE(empty->columns->empty());

    auto cols = std::make_shared<SQLColumnList>();
    cols->push_back(SQLColumn::create("column_name", 0, 0, 0, "text", "", ""));
    item->will_insert_columns.push_back(SQLRow::create_empty_row(cols));
    auto with_columns = H::get_create_structure_result(driver, item);
    EXPECT_EQ(with_columns->columns, cols);
    EXPECT_TRUE(with_columns->rows->empty());
}

TEST(StructureOrder, MissingArgumentsAreReported)
{
    Ostrel::Test::WarningCapture warnings;
    auto driver = Models::DriverModel::create(nullptr);
    EXPECT_FALSE(H::get_create_structure_result(nullptr, nullptr));
    EXPECT_TRUE(warnings.single_message_contains("driver != NULL"));
    EXPECT_FALSE(H::get_create_structure_result(driver, nullptr));
    EXPECT_NE(warnings.messages().back().find("item != NULL"), std::string::npos);
    EXPECT_FALSE(H::get_structure_row_name(nullptr));
    EXPECT_FALSE(H::is_structure_pos_modified(nullptr));
    H::update_structure_position(nullptr, "1");
    EXPECT_TRUE(H::sync_structure_after_column_to_final_order({}, {}, nullptr).empty());
    EXPECT_NE(warnings.messages().back().find("moving_row != NULL"), std::string::npos);
    EXPECT_EQ(warnings.messages().size(), 6u);
}

} // namespace
