// The grid's clipboard formats: tab text, the private payload, the CSV
// reader and the HTML and Markdown tables.

#include "drivers/sql_row_builder.hpp"
#include "partials/cell_clipboard.hpp"
#include "partials/cell_range.hpp"
#include "support/ui_env.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace Ostrel::Test {
namespace {

using Partials::CellClipboard;
using Partials::CellValues;

TEST(CellClipboard, TabTextAndPayloadKeepNulls)
{
    EXPECT_EQ(CellClipboard::encode({std::nullopt}, 1, 1), "NULL");
    EXPECT_EQ(CellClipboard::encode({"1", std::nullopt, "3", "4"}, 2, 2), "1\tNULL\n3\t4");
    EXPECT_EQ(CellClipboard::encode({"1", "2", "3"}, 2, 2), "");
    const auto payload = CellClipboard::encode_payload({"x", std::nullopt}, {std::nullopt, std::nullopt}, 1, 2);
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, "{\"version\":1,\"rowCount\":1,\"columnCount\":2,\"values\":[\"x\",null],"
                        "\"binaryHex\":[null,null]}");
    EXPECT_FALSE(CellClipboard::encode_payload({"x"}, {}, 1, 1));

    CellClipboard::Block block;
    ASSERT_TRUE(CellClipboard::decode_payload(*payload, block));
    EXPECT_EQ(block.values, (CellValues{"x", std::nullopt}));
    ASSERT_TRUE(CellClipboard::decode_payload(
        "{\"version\":1,\"rowCount\":1,\"columnCount\":1,\"values\":[\"a\"],\"binaryHex\":[\"\"]}", block));
    EXPECT_EQ(block.binary_hex, CellValues{""});
    ASSERT_TRUE(CellClipboard::decode_payload("{\"version\":1,\"rowCount\":1,\"columnCount\":1,\"values\":[\"a\"]}",
                                              block));
    EXPECT_EQ(block.binary_hex, CellValues{std::nullopt});
    for (const char* bad : {
             "{\"version\":2,\"rowCount\":1,\"columnCount\":1,\"values\":[\"a\"]}",
             "{\"version\":1,\"rowCount\":0,\"columnCount\":1,\"values\":[]}",
             "{\"version\":1,\"rowCount\":2,\"columnCount\":2,\"values\":[\"a\",\"b\",\"c\",\"d\",\"e\"]}",
             "{\"version\":1,\"rowCount\":1,\"columnCount\":1,\"values\":[1]}",
             "{\"version\":1,\"rowCount\":1,\"columnCount\":1,\"values\":[\"a\"],\"binaryHex\":[]}",
             "{\"version\":1,\"rowCount\":1,\"columnCount\":1,\"values\":[\"a\"],\"binaryHex\":[\"ABC\"]}",
             "{\"version\":1,\"rowCount\":1,\"columnCount\":1,\"values\":[\"a\"],\"binaryHex\":[\"GG\"]}",
             "{\"version\":1,\"rowCount\":1,\"columnCount\":1,\"values\":[null],\"binaryHex\":[\"AB\"]}",
             "{\"version\":1,\"rowCount\":65536,\"columnCount\":65536,\"values\":[]}",
             "not json",
         }) {
        EXPECT_FALSE(CellClipboard::decode_payload(bad, block)) << bad;
        EXPECT_TRUE(block.values.empty());
    }
}

TEST(CellClipboard, DelimitedTextReadsLikeTheCsvReader)
{
    CellClipboard::Block block;
    using R = CellClipboard::DecodeResult;
    EXPECT_EQ(CellClipboard::decode("1\t2\n3\t4", '\t', '"', block), R::OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_OK);
    EXPECT_EQ(block.values, (CellValues{"1", "2", "3", "4"}));
    EXPECT_EQ(CellClipboard::decode("1\t2\n3\t4\n", '\t', '"', block), R::OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_OK);
    EXPECT_EQ(CellClipboard::decode("1\t2\n3\t4\n\n", '\t', '"', block),
              R::OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_NOT_RECTANGULAR);
    EXPECT_EQ(CellClipboard::decode("", '\t', '"', block), R::OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_OK);
    EXPECT_EQ(block.values, CellValues{""});

    std::vector<CellValues> records;
    EXPECT_TRUE(CellClipboard::parse_csv("NULL,nUlL,\"NULL\",\"a\"\"b\",\"c,d\",\"e\nf\"  ,g", ',', '"', records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (CellValues{std::nullopt, std::nullopt, "NULL", "a\"b", "c,d", "e\nf", "g"}));
    EXPECT_FALSE(CellClipboard::parse_csv("\"a\"x", ',', '"', records));
    EXPECT_FALSE(CellClipboard::parse_csv("\"open", ',', '"', records));
    EXPECT_TRUE(CellClipboard::parse_csv(" \"q\"", ',', '"', records));
    EXPECT_EQ(records[0], CellValues{" \"q\""});
    EXPECT_TRUE(CellClipboard::parse_csv("a\r\nb\rc\r\n", ',', '"', records));
    EXPECT_EQ(records.size(), 3u);
    EXPECT_TRUE(CellClipboard::parse_csv("\"a", ',', 0, records));
    EXPECT_EQ(records[0], CellValues{"\"a"});
}

TEST(CellClipboard, HtmlAndMarkdownTables)
{
    auto columns = std::make_shared<SQLColumnList>();
    columns->push_back(SQLColumn::create("name", 0, 0, 0, "text", "name", ""));
    columns->push_back(SQLColumn::create("n", 1, 0, 0, "number", "n", ""));
    SQLRowBuilder builder(columns);
    builder.add_text("Al");
    builder.add_text("7");
    auto first = builder.finish_row();
    builder.add_null();
    builder.add_text("12");
    auto second = builder.finish_row();
    EXPECT_EQ(CellClipboard::encode_as({first, second}, *columns,
                                       CellClipboard::OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_MARKDOWN_TABLE),
              "| name | n  |\n|------|----|\n| Al   |  7 |\n|      | 12 |");
    auto single = std::make_shared<SQLColumnList>();
    single->push_back(SQLColumn::create("a<b", 0, 0, 0, "text", "a<b", ""));
    SQLRowBuilder one(single);
    one.add_null();
    EXPECT_EQ(CellClipboard::encode_as({one.finish_row()}, *single, CellClipboard::OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_HTML),
              "<table>\n    <tr>\n        <th>a&#60;b</th>\n    </tr>\n    <tr>\n        <td>NULL</td>\n    </tr>\n</table>");
    EXPECT_EQ(CellClipboard::encode_as({}, *columns, CellClipboard::OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_JSON), "");
}

TEST(CellClipboard, BlocksGoThroughTheDisplayClipboard)
{
    OSTREL_REQUIRE_DISPLAY();
    // A selection of this process's own: other tests run on the same display.
    const std::string name = "OSTREL_TEST_CELLS_" + std::to_string(getpid());
    auto clipboard = Gtk::Clipboard::get(gdk_atom_intern(name.c_str(), FALSE));
    CellClipboard::set_cells(clipboard, "a\tNULL", {"a", std::nullopt}, {"", std::nullopt}, 1, 2);
    EXPECT_EQ(clipboard->wait_for_text(), "a\tNULL");
    CellClipboard::Block block;
    bool malformed = true;
    ASSERT_TRUE(CellClipboard::read_cells(clipboard, block, malformed));
    EXPECT_EQ(block.values, (CellValues{"a", std::nullopt}));
    EXPECT_EQ(block.binary_hex, (CellValues{"", std::nullopt}));

    // Sizes that don't fit: the text alone.
    CellClipboard::set_cells(clipboard, "plain", {"a"}, {}, 1, 1);
    EXPECT_EQ(clipboard->wait_for_text(), "plain");
    EXPECT_FALSE(CellClipboard::read_cells(clipboard, block, malformed));
    EXPECT_FALSE(malformed);
}

TEST(CellRange, CornersAndGrabs)
{
    Partials::CellRange range(5, 2);
    EXPECT_FALSE(range.get_active_is_top());
    range.move_active(3, 2);
    EXPECT_EQ(range.get_top(), 3);
    EXPECT_TRUE(range.get_active_is_top());
    EXPECT_TRUE(range.get_active_is_left());
    range.move_active(5, 4);
    EXPECT_FALSE(range.get_active_is_top());
    EXPECT_FALSE(range.get_active_is_left());
    Partials::CellRange block(2, 1);
    block.move_active(6, 3);
    block.grab_corner(true, false);
    EXPECT_EQ(block.anchor_row, 6);
    EXPECT_EQ(block.anchor_column, 1);
    EXPECT_EQ(block.active_row, 2);
    EXPECT_EQ(block.active_column, 3);
    EXPECT_TRUE(block.get_active_is_top());
    EXPECT_FALSE(block.equals(nullptr));
}

} // namespace
} // namespace Ostrel::Test
