#include "drivers/sql_row_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Text = std::optional<std::string>;

std::shared_ptr<SQLColumnList> columns(int count)
{
    auto cols = std::make_shared<SQLColumnList>();
    for (int i = 0; i < count; ++i)
        cols->push_back(SQLColumn::create("c" + std::to_string(i), i, 0, 0, "text", "", "t"));
    return cols;
}

// Rows whose text needs one-, two- and four-byte offsets, with NULLs, empty
// texts and zero bytes among them, read back exactly, with and without
// field objects.
TEST(SQLRowBuilder, CellsOfEverySizeReadBackExactly)
{
    const std::vector<std::vector<Text>> rows = {
        {"1", std::nullopt, "", "short"},
        {std::string(300, 'x'), "é", std::nullopt, std::string("a\0b", 3)},
        {std::string(70000, 'y'), "", "z", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    auto cols = columns(4);
    SQLRowBuilder builder(cols);
    SQLRowList built;
    for (const auto& values : rows) {
        for (const auto& value : values)
            value ? builder.add_text(*value) : builder.add_null();
        built.push_back(builder.finish_row());
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " cell " << c);
            const auto& expected = rows[r][c];
            EXPECT_EQ(built[r]->raw(c), expected);
            const auto view = built[r]->stored_view(c);
            EXPECT_EQ(view.has_value(), expected.has_value());
            if (view && expected) {
                EXPECT_EQ(std::string(*view), *expected);
            }
            EXPECT_EQ(built[r]->stored_type(c), SQL_FIELD_TYPE_TEXT);
            EXPECT_EQ(built[r]->field(c)->data, expected);
            EXPECT_EQ(built[r]->raw(c), expected) << "after the cell became an object";
        }
        EXPECT_EQ(built[r]->fields.size(), 4u);
        EXPECT_EQ(built[r]->cols, cols);
    }
}

TEST(SQLRowBuilder, HexAndBinaryCellsKeepTheirForm)
{
    SQLRowBuilder builder(columns(3));
    builder.add_hex(std::string("\x00\xff\x10", 3));
    builder.add_text("a\\0", SQL_FIELD_TYPE_ESCAPED, true);
    builder.add_hex("AB", true);
    const auto row = builder.finish_row();
    EXPECT_EQ(row->raw(0), Text("00FF10"));
    EXPECT_EQ(row->stored_type(0), SQL_FIELD_TYPE_HEX);
    EXPECT_TRUE(row->is_hex(0));
    EXPECT_FALSE(row->binary_hex(0).has_value()) << "only MySQL binary cells convert";
    EXPECT_EQ(row->binary_hex(1), Text("6100"));
    EXPECT_EQ(row->original_binary_sql(2), Text("X'4142'"));
    EXPECT_TRUE(row->field(1)->mysql_binary);
    EXPECT_EQ(row->field(1)->type, SQL_FIELD_TYPE_ESCAPED);
}

// The row keeps the field object it was given; cells missing at the end
// are no fields, cells beyond the columns are dropped.
TEST(SQLRowBuilder, GivenObjectsMissingAndExtraCells)
{
    SQLRowBuilder builder(columns(3));
    auto given = SQLField::create("doc");
    given->json_kind = SQL_JSON_KIND_STRING;
    builder.add_text("a");
    builder.add_field(given);
    auto row = builder.finish_row();
    EXPECT_EQ(row->field(1), given);
    EXPECT_EQ(row->raw(1), Text("doc"));
    EXPECT_FALSE(row->fields.contains(2));
    EXPECT_FALSE(row->field(2));
    EXPECT_EQ(row->fields.size(), 2u);

    for (int i = 0; i < 5; ++i)
        builder.add_text(std::to_string(i));
    row = builder.finish_row();
    EXPECT_EQ(row->fields.size(), 3u);
    EXPECT_EQ(row->raw(2), Text("2"));
    EXPECT_FALSE(row->fields.contains(3));
}

// Columns whose index is not their position still get their cells under
// their index.
TEST(SQLRowBuilder, ColumnIndexesOtherThanPositions)
{
    auto cols = std::make_shared<SQLColumnList>();
    cols->push_back(SQLColumn::create("b", 1, 0, 0, "text", "", "t"));
    cols->push_back(SQLColumn::create("a", 0, 0, 0, "text", "", "t"));
    SQLRowBuilder builder(cols);
    builder.add_text("for b");
    builder.add_null();
    const auto row = builder.finish_row();
    EXPECT_EQ(row->raw(1), Text("for b"));
    EXPECT_TRUE(row->fields.contains(0));
    EXPECT_FALSE(row->raw(0).has_value());
    EXPECT_EQ(row->raw_name("b"), Text("for b"));
}

TEST(SQLRowBuilder, RemovingACompactCellHidesIt)
{
    SQLRowBuilder builder(columns(2));
    builder.add_text("x");
    builder.add_text("y");
    const auto row = builder.finish_row();
    EXPECT_TRUE(row->fields.remove(0));
    EXPECT_FALSE(row->fields.remove(0));
    EXPECT_FALSE(row->fields.contains(0));
    EXPECT_FALSE(row->raw(0).has_value());
    EXPECT_FALSE(row->field(0));
    EXPECT_EQ(row->fields.size(), 1u);
    row->fields.set(0, SQLField::create("z"));
    EXPECT_EQ(row->raw(0), Text("z"));
    EXPECT_EQ(row->fields.size(), 2u);
}

// A row kept alone outlives the result it came from, edits and all; once
// every row is gone, so are they (each row held the shared column list).
TEST(SQLRowBuilder, RowsLiveAsLongAsTheyAreHeld)
{
    auto cols = columns(2);
    std::shared_ptr<SQLRow> kept;
    {
        SQLRowBuilder builder(cols);
        SQLRowList rows;
        for (int i = 0; i < 20000; ++i) {
            builder.add_text(std::to_string(i));
            builder.add_text(std::string(40, static_cast<char>('a' + i % 26)));
            rows.push_back(builder.finish_row());
        }
        kept = rows[12345];
        kept->update(1, "edited");
    }
    EXPECT_EQ(kept->raw(0), Text("12345"));
    EXPECT_EQ(kept->last_raw(1), Text("edited"));
    EXPECT_TRUE(kept->is_modified());
    kept->approve();
    EXPECT_EQ(kept->raw(1), Text("edited"));
    EXPECT_LT(cols.use_count(), 20000 / 4) << "only the kept row's block of rows remains";
    kept.reset();
    EXPECT_EQ(cols.use_count(), 1);
}

} // namespace
