#include "drivers/sql_row.hpp"
#include "drivers/sql_row_builder.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace Ostrel;
using Text = std::optional<std::string>;

// A row with a MySQL binary cell in escaped form (0), one in hex form (1), a
// plain text cell (2) and a DuckDB BLOB cell in hex form (3); built from
// field objects, or by SQLRowBuilder (the cells become objects on first use).
class SQLRowBinaryTest : public ::testing::TestWithParam<bool> {
protected:
    // A cell's field object, looked up when used.
    struct Cell {
        const SQLRowBinaryTest* test;
        uint32_t key;
        SQLField* operator->() const { return test->row->field(key).get(); }
    };

    void SetUp() override
    {
        cols = std::make_shared<SQLColumnList>();
        for (int i = 0; i < 4; ++i) {
            cols->push_back(SQLColumn::create("c" + std::to_string(i), i, 0, 0, "blob", "", "t"));
        }
        (*cols)[0]->mysql_binary = true;
        (*cols)[1]->mysql_binary = true;
        (*cols)[3]->duckdb_blob = true;
        const std::tuple<const char*, SQLFieldType, bool> cells[] = {
            {"AB", SQL_FIELD_TYPE_ESCAPED, true},
            {"4142", SQL_FIELD_TYPE_HEX, true},
            {"plain", SQL_FIELD_TYPE_TEXT, false},
            {"00FF", SQL_FIELD_TYPE_HEX, false},
        };
        if (GetParam()) {
            SQLRowBuilder builder(cols);
            for (const auto& [value, type, binary] : cells)
                builder.add_text(value, type, binary);
            row = builder.finish_row();
        } else {
            row = SQLRow::create();
            row->cols = cols;
            uint32_t key = 0;
            for (const auto& [value, type, binary] : cells) {
                auto field = SQLField::create(value);
                field->type = type;
                field->mysql_binary = binary;
                row->fields.set(key++, field);
            }
        }
    }

    std::shared_ptr<SQLColumnList> cols;
    std::shared_ptr<SQLRow> row;
    Cell escaped{this, 0}, hex{this, 1}, text{this, 2}, blob{this, 3};
};

TEST_P(SQLRowBinaryTest, SameBytesInAnotherFormAreAChange)
{
    row->update_binary_hex(0, "4142");
    EXPECT_TRUE(row->is_modified_field(0));
    EXPECT_EQ(escaped->edited_type, SQL_FIELD_TYPE_HEX);

    row->update_binary_hex(1, "4142");
    EXPECT_FALSE(row->is_modified_field(1));
    EXPECT_FALSE(hex->edited_type.has_value());
    EXPECT_TRUE(hex->touched);

    row->update_binary_hex(1, "4143");
    EXPECT_TRUE(row->is_modified_field(1));
    EXPECT_EQ(row->binary_hex(1), Text("4143"));

    row->approve();
    EXPECT_EQ(escaped->type, SQL_FIELD_TYPE_HEX);
    EXPECT_EQ(escaped->data, Text("4142"));
}

TEST_P(SQLRowBinaryTest, BinaryTextAcceptsLiteralsAndFallsBackToBytes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"X'4142'", "4142"},
        {"x'4142", "782734313432"},
        {"X'4G'", "5827344727"},
        {"AB", "4142"},
    };
    for (const auto& [typed, staged] : cases) {
        SCOPED_TRACE(typed);
        row->update_binary_text(1, std::string(typed));
        EXPECT_EQ(hex->edited_data(), Text(staged));
        EXPECT_EQ(hex->edited_type.has_value(), hex->is_modified);
    }
    row->update_binary_text(1, std::nullopt);
    EXPECT_TRUE(row->is_modified_field(1));
    EXPECT_FALSE(row->last_raw(1).has_value());
    EXPECT_FALSE(row->binary_hex(1).has_value());
}

TEST_P(SQLRowBinaryTest, PlainEditOfEscapedCellKeepsEscapedForm)
{
    row->update(0, "a\\0");
    EXPECT_EQ(row->binary_hex(0), Text("6100"));
    EXPECT_EQ(row->binary_sql(0), Text("X'6100'"));
    EXPECT_FALSE(row->last_is_hex(0));

    row->update_binary_hex(0, "6100");
    EXPECT_EQ(row->binary_hex(0), Text("6100"));
    EXPECT_TRUE(row->last_is_hex(0));

    // The original literal reads the stored value while an edit is staged.
    EXPECT_EQ(row->original_binary_sql(0), Text("X'4142'"));
}

TEST_P(SQLRowBinaryTest, HexTests)
{
    EXPECT_TRUE(row->is_hex(1));
    EXPECT_FALSE(row->is_hex(0));
    EXPECT_FALSE(row->is_hex(9));
    EXPECT_TRUE(row->last_is_hex(1));

    // A plain text edit of a hex cell makes the current value text.
    row->update(1, "text");
    EXPECT_FALSE(row->last_is_hex(1));
    EXPECT_TRUE(row->is_hex(1));

    // A constant falls back to the stored form.
    row->update_constant(1, "UNHEX('41')");
    EXPECT_TRUE(row->last_is_hex(1));
    EXPECT_FALSE(row->last_is_hex(9));
}

TEST_P(SQLRowBinaryTest, BinarySqlOnlyForMysqlBinaryFields)
{
    EXPECT_EQ(row->binary_sql(1), Text("X'4142'"));
    EXPECT_FALSE(row->binary_sql(2).has_value());
    EXPECT_FALSE(row->binary_sql(3).has_value());
    EXPECT_FALSE(row->binary_sql(9).has_value());
    EXPECT_FALSE(row->original_binary_sql(3).has_value());
    EXPECT_FALSE(row->original_binary_sql(9).has_value());
}

TEST_P(SQLRowBinaryTest, DuckdbBlobFlagComesFromColumnIndex)
{
    EXPECT_TRUE(row->is_duckdb_blob(3));
    EXPECT_FALSE(row->is_duckdb_blob(1));
    EXPECT_FALSE(row->is_duckdb_blob(7));
    EXPECT_FALSE(SQLRow::create()->is_duckdb_blob(3));
}

TEST_P(SQLRowBinaryTest, ExportRaw)
{
    struct Case {
        const char* stored_hex;
        const char* expected;
        const char* expected_bare;
    };
    const Case cases[] = {
        {"776F7264", "word", "word"},
        {"610062", "X'610062'", "610062"},       // zero byte
        {"FF", "X'FF'", "FF"},                   // not UTF-8
        {"610D62", "X'610D62'", "610D62"},       // carriage return
        {"58273030", "X'58273030'", "58273030"}, // reads like a literal
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored_hex);
        hex->data = c.stored_hex;
        EXPECT_EQ(row->export_raw(1, false), Text(c.expected));
        EXPECT_EQ(row->export_raw(1, true), Text(c.expected_bare));
    }
    EXPECT_EQ(row->export_raw(0, false), Text("AB"));
    EXPECT_EQ(row->export_raw(3, false), Text("X'00FF'"));
    EXPECT_EQ(row->export_raw(3, true), Text("00FF"));
    EXPECT_EQ(row->export_raw(2, false), Text("plain"));
    row->update(2, "typed");
    EXPECT_EQ(row->export_raw(2, true), Text("typed"));
    blob->data.reset();
    EXPECT_FALSE(row->export_raw(3, false).has_value());
    EXPECT_FALSE(row->export_raw(9, false).has_value());
}

TEST_P(SQLRowBinaryTest, ExtraDocumentFields)
{
    EXPECT_FALSE(row->doc_extra_field("tag"));
    const uint32_t first = row->add_doc_extra_field("tag");
    const uint32_t second = row->add_doc_extra_field("note");
    EXPECT_EQ(first, 16777216u);
    EXPECT_EQ(second, 16777217u);
    EXPECT_EQ(row->doc_extra_field("note"), row->field(second));
    EXPECT_EQ(row->doc_extra_field("tag")->doc_key(), Text("tag"));
    EXPECT_FALSE(row->doc_extra_field("Tag"));

    row->update_json(second, "\"x\"", SQL_JSON_KIND_STRING, false);
    EXPECT_TRUE(row->is_modified());
    EXPECT_TRUE(row->column_changes().empty());
    EXPECT_FALSE(row->raw_name("note").has_value());

    // A key freed in the middle is reused.
    row->fields.remove(first);
    EXPECT_EQ(row->add_doc_extra_field("again"), first);

    row->approve();
    EXPECT_EQ(row->field(second)->data, Text("\"x\""));
    EXPECT_EQ(row->field(second)->doc_key(), Text("note"));
}

INSTANTIATE_TEST_SUITE_P(Storage, SQLRowBinaryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compact" : "Objects"; });

} // namespace
