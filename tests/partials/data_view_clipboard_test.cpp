// Copy formats, paste, cell value commands and the grid side of Quick Look.

#include "partials/data_view_fixture.hpp"

#include "drivers/sqlite_driver.hpp"

#include <glib/gstdio.h>

namespace Ostrel::Test {
namespace {

using Partials::CellClipboard;
using Partials::CellRange;
using Partials::DataView;

const std::vector<ColumnSpec> PEOPLE = {{"id", "number", 1}, {"name"}, {"email"}};
const std::vector<std::vector<std::optional<std::string>>> THREE_PEOPLE = {
    {"1", "Ann", "ann@example.com"}, {"2", std::nullopt, "bo@example.com"}, {"3", "O'Brien", ""}};

class GridCopyTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        show(std::make_shared<GridTestDriver<SQLProtocol>>(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    }
    void range(int top, int left, int bottom, int right)
    {
        auto r = CellRange::create(top, left);
        r->move_active(bottom, right);
        grid->set_cell_range(r);
    }
};

TEST_F(GridCopyTest, RowCopiesInEveryFormat)
{
    select({0, 1});
    grid->copy_selected_rows();
    EXPECT_EQ(clipboard_text(), "1\tAnn\tann@example.com\n2\tNULL\tbo@example.com");
    grid->copy_selected_rows_plain_text();
    EXPECT_EQ(clipboard_text(), "1\tAnn\tann@example.com\t\n2\tNULL\tbo@example.com\t\n");
    grid->copy_rows_csv(true);
    EXPECT_EQ(clipboard_text(), "id\tname\temail\n1\tAnn\tann@example.com\n2\tNULL\tbo@example.com");
    grid->copy_selected_rows_as(CellClipboard::OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_MARKDOWN_TABLE);
    EXPECT_EQ(clipboard_text(), "| id | name | email           |\n|----|------|-----------------|\n"
                                "|  1 | Ann  | ann@example.com |\n|  2 |      | bo@example.com  |");
    grid->copy_selected_rows_as(CellClipboard::OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_JSON);
    EXPECT_EQ(clipboard_text().substr(0, 12), "[\n  {\n    \"i");

    // Without an item, INSERT statements name the untitled table.
    result->item = nullptr;
    grid->copy_rows_sql();
    EXPECT_EQ(clipboard_text(), "INSERT untitled_schema.untitled_name (id,name,email) 1,Ann,ann@example.com\n"
                                "INSERT untitled_schema.untitled_name (id,name,email) 2,NULL,bo@example.com");
    select({});
    grid->copy_selected_rows();
    EXPECT_EQ(clipboard_text(), "");

    host.window = nullptr;
    grid->get_clipboard()->set_text("kept");
    select({0});
    grid->copy_selected_rows();
    EXPECT_EQ(clipboard_text(), "kept") << "no window: nothing is copied";
}

TEST_F(GridCopyTest, CellRangesCarryTheirPayloadAndOnlyTheirColumns)
{
    range(1, 1, 1, 1);
    grid->copy_selected_cells();
    EXPECT_EQ(clipboard_text(), "NULL");
    CellClipboard::Block block;
    bool malformed = true;
    ASSERT_TRUE(CellClipboard::read_cells(grid->get_clipboard(), block, malformed));
    EXPECT_EQ(block.values, Partials::CellValues{std::nullopt});

    range(0, 1, 1, 2);
    grid->copy_selected_cells();
    EXPECT_EQ(clipboard_text(), "Ann\tann@example.com\nNULL\tbo@example.com");
    ASSERT_TRUE(CellClipboard::read_cells(grid->get_clipboard(), block, malformed));
    EXPECT_EQ(block.rows, 2);
    EXPECT_EQ(block.values, (Partials::CellValues{"Ann", "ann@example.com", std::nullopt, "bo@example.com"}));

    grid->copy_selected_cells_csv(true);
    EXPECT_EQ(clipboard_text(), "name\temail\nAnn\tann@example.com\nNULL\tbo@example.com");
    grid->copy_selected_cells_sql();
    EXPECT_EQ(clipboard_text(), "INSERT main.people (name,email) Ann,ann@example.com\n"
                                "INSERT main.people (name,email) NULL,bo@example.com");
    EXPECT_EQ(row(0)->columns().size(), 3u) << "rows get their own columns back";
    grid->copy_selected_cells_plain_text();
    EXPECT_EQ(clipboard_text(), "Ann\tann@example.com\nNULL\tbo@example.com");
}

TEST_F(GridCopyTest, AllColumnValuesAreQuotedForText)
{
    grid->copy_all_column_values(path(2), tree_column("name"));
    EXPECT_EQ(clipboard_text(), "'O''Brien'") << "without a selection the clicked row alone";
    select({2, 1, 0});
    grid->copy_all_column_values(path(0), tree_column("email"));
    EXPECT_EQ(clipboard_text(), "'ann@example.com', 'bo@example.com', ' '");
    grid->copy_all_column_values(path(0), tree_column("name"));
    EXPECT_EQ(clipboard_text(), "'Ann', 'NULL', 'O''Brien'");
    grid->copy_all_column_values(path(0), tree_column("id"));
    EXPECT_EQ(clipboard_text(), "1, 2, 3");
}

TEST_F(GridCopyTest, PastedRowsFollowTheSavedDelimiterAndDropExtraValues)
{
    grid->get_clipboard()->set_text("4\tDee\td@x\textra\n5\tNULL\te@x\n\n6\t\"open\n");
    grid->paste_rows();
    ASSERT_EQ(item->will_insert_rows.size(), 4u);
    EXPECT_EQ(item->will_insert_rows[0]->last_raw(1), "Dee");
    EXPECT_EQ(item->will_insert_rows[0]->last_raw(2), "d@x");
    EXPECT_FALSE(item->will_insert_rows[1]->last_raw(1));
    EXPECT_EQ(item->will_insert_rows[2]->last_raw(0), "") << "a blank line is a row with an empty first cell";
    EXPECT_EQ(item->will_insert_rows[3]->last_raw(1), "\"open") << "an open quote is read without quoting";
    EXPECT_EQ(grid->get_tree_model()->get_total_row_count(), 7);

    grid->get_clipboard()->set_text("");
    grid->paste_rows();
    EXPECT_EQ(item->will_insert_rows.size(), 4u);
}

TEST_F(GridCopyTest, PasteIntoCellsWritesTheTopLeftAreaAndSaysSo)
{
    range(0, 0, 1, 1);
    grid->copy_selected_cells();
    range(1, 1, 2, 2);
    grid->paste_to_selected_cells();
    EXPECT_EQ(row(1)->last_raw(1), "1");
    EXPECT_EQ(row(1)->last_raw(2), "Ann");
    EXPECT_EQ(row(2)->last_raw(1), "2");
    EXPECT_FALSE(row(2)->last_raw(2)) << "a copied NULL stays NULL";
    EXPECT_TRUE(host.infos.empty());

    grid->get_clipboard()->set_text("a\tb");
    range(0, 0, 2, 2);
    grid->paste_to_selected_cells();
    ASSERT_EQ(host.infos.size(), 1u);
    EXPECT_EQ(host.infos[0], "Copied range: 1 × 2.\nSelected range: 3 × 3.\nOstrel pasted the top-left 1 × 2 area."
                             "\nSelected cells outside the pasted area were left unchanged.");

    grid->get_clipboard()->set_text("a\tb\nc");
    grid->paste_to_selected_cells();
    EXPECT_EQ(host.errors.back(), "The copied cells must form a rectangular range.");

    row(2)->will_delete = true;
    grid->get_clipboard()->set_text("x\ny\nz");
    range(0, 1, 2, 1);
    grid->paste_to_selected_cells();
    EXPECT_EQ(host.errors.back(), "The selected cells cannot be edited.");
    EXPECT_EQ(row(0)->last_raw(1), "b") << "a refused paste writes no cell";
}

// Number kinds by driver class and type code.
class PasteNumbersTest : public GridFixture {};

TEST_F(PasteNumbersTest, NumbersAreNormalisedByKind)
{
    show(std::make_shared<GridTestDriver<Drivers::MySQLDriver>>(), "MySQL",
         {{"flag", "number", 1}, {"price", "number", 246}, {"note"}}, {{"0", "1.5", "x"}});
    auto flag = grid->column_with_index(0);
    auto price = grid->column_with_index(1);
    auto note = grid->column_with_index(2);
    const struct {
        std::shared_ptr<SQLColumn> column;
        const char* value;
        gunichar mark;
        const char* expected;
    } cases[] = {
        {flag, "true", '.', "1"},   {flag, "FALSE", '.', "0"}, {flag, "t", '.', "1"},
        {flag, "ten", '.', "ten"},  {flag, "fifty", '.', "fifty"}, {flag, "7", '.', "7"},
        {price, "1,5", ',', "1.5"}, {price, "-1,5e3", ',', "-1.5e3"}, {price, "1,5", '.', "1,5"},
        {price, "1.234,5", ',', "1.234,5"}, {price, "3,", ',', "3,"}, {note, "true", '.', "true"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid->pasted_value(c.column, std::string(c.value), c.mark), c.expected) << c.value;
    }
    EXPECT_FALSE(grid->pasted_value(flag, std::nullopt, '.'));
    EXPECT_EQ(DataView::pasted_number_kind(nullptr, flag), Partials::OSTREL_PARTIALS_PASTED_NUMBER_KIND_UNKNOWN);

    // Pasted rows on MySQL: an unquoted NULL replaces the DEFAULT of the new row.
    grid->get_clipboard()->set_text("true\tNULL");
    grid->paste_rows();
    ASSERT_EQ(item->will_insert_rows.size(), 1u);
    EXPECT_EQ(item->will_insert_rows[0]->last_raw(0), "1");
    EXPECT_FALSE(item->will_insert_rows[0]->constant(1));
    EXPECT_FALSE(item->will_insert_rows[0]->last_raw(1));
    EXPECT_EQ(item->will_insert_rows[0]->constant(2), "DEFAULT");
}

class CellValueTest : public GridCopyTest {};

TEST_F(CellValueTest, SetValueTargetsTheRangeOrTheSelectionOrTheCell)
{
    select({0, 1, 2});
    grid->set_cell_value(path(1), tree_column("name"), std::nullopt, std::nullopt, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(row(i)->last_raw(1)) << i;
    select({0});
    grid->set_cell_value(path(2), tree_column("email"), std::string(""), std::nullopt, false);
    EXPECT_EQ(row(2)->last_raw(2), "");
    EXPECT_EQ(row(0)->last_raw(2), "ann@example.com");

    range(0, 1, 1, 2);
    grid->set_cell_value(path(1), tree_column("email"), std::nullopt, std::string("DEFAULT"), false);
    EXPECT_EQ(row(0)->constant(1), "DEFAULT");
    EXPECT_EQ(row(1)->constant(2), "DEFAULT");
    EXPECT_FALSE(row(2)->constant(2));

    grid->column_with_index(2)->is_read_only = true;
    grid->set_cell_value(path(0), tree_column("name"), std::string("z"), std::nullopt, false);
    EXPECT_EQ(row(0)->constant(1), "DEFAULT") << "a read-only column in the range writes nothing";
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(CellValueTest, NowStagesOnceAndRefusesColumnsWithoutTime)
{
    show(std::make_shared<GridTestDriver<Drivers::PostgreSQLDriver>>(), "PostgreSQL",
         {{"id", "number", 23}, {"seen", "timestamp", 1114}, {"note"}}, {{"1", "2024-01-01", "a"}});
    int modified = 0;
    grid->signal_row_data_changed().connect([&] { ++modified; });
    grid->set_now_value(path(0), tree_column("seen"));
    EXPECT_EQ(row(0)->constant(1), "NOW()");
    EXPECT_EQ(modified, 1);
    grid->set_now_value(path(0), tree_column("seen"));
    EXPECT_EQ(modified, 1) << "choosing NOW() again changes nothing";

    range(0, 1, 0, 2);
    grid->set_now_value(path(0), tree_column("seen"));
    ASSERT_FALSE(host.errors.empty());
    EXPECT_EQ(host.errors.back(), "The value cannot be applied to column 'note'.");
    EXPECT_EQ(row(0)->last_raw(2), "a");
}

TEST_F(CellValueTest, FilesAreCappedAndStagedAsHexOrBytea)
{
    gchar* dir = g_dir_make_tmp("ostrel-grid-XXXXXX", nullptr);
    const std::string folder = dir;
    g_free(dir);
    const std::string small = folder + "/small.png";
    Glib::file_set_contents(small, std::string("\x89PNG\r\n\x1a\n\x00\x01", 10));
    const auto hex = grid->read_file_hex(small);
    ASSERT_TRUE(hex);
    EXPECT_EQ(*hex, "89504E470D0A1A0A0001");
    EXPECT_EQ(DataView::binary_label(*hex), "PNG - 10 bytes");
    EXPECT_EQ(DataView::binary_label("ABC"), "BINARY - 1 bytes");
    EXPECT_EQ(DataView::classify_binary("25504446aa"), Partials::OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_PDF);

    const std::string empty = folder + "/empty.bin";
    Glib::file_set_contents(empty, "");
    EXPECT_EQ(grid->read_file_hex(empty), "");

    // A huge (sparse) file is refused before any of it is read.
    const std::string huge = folder + "/huge.bin";
    {
        FILE* file = fopen(huge.c_str(), "wb");
        ASSERT_TRUE(file);
        ASSERT_EQ(fseek(file, 4L * 1024 * 1024 * 1024, SEEK_SET), 0);
        fputc(0, file);
        fclose(file);
    }
    EXPECT_FALSE(grid->read_file_hex(huge));
    ASSERT_FALSE(host.errors.empty());
    EXPECT_NE(host.errors.back().find("too large"), std::string::npos) << host.errors.back();
    EXPECT_FALSE(grid->read_file_hex(folder + "/missing"));

    // bytea takes the PostgreSQL escape; a SQLite blob the hex itself.
    show(std::make_shared<GridTestDriver<Drivers::PostgreSQLDriver>>(), "PostgreSQL",
         {{"id", "number", 23}, {"data", "bytea", 17}}, {{"1", std::nullopt}});
    EXPECT_TRUE(grid->accepts_file(grid->column_with_index(1)));
    grid->set_cell_value(path(0), tree_column("data"), *hex, std::nullopt, true);
    EXPECT_EQ(row(0)->last_raw(1), "\\x89504E470D0A1A0A0001");
    show(std::make_shared<GridTestDriver<SQLProtocol>>(), "SQLite", {{"id", "number", 1}, {"data", "blob", 4}},
         {{"1", std::nullopt}});
    grid->set_cell_value(path(0), tree_column("data"), *hex, std::nullopt, true);
    EXPECT_TRUE(row(0)->last_is_hex(1));
    EXPECT_EQ(row(0)->last_raw(1), *hex);
    show(std::make_shared<GridTestDriver<SQLProtocol>>(), "DuckDB", {{"id", "number", 1}, {"data", "bytes"}},
         {{"1", std::nullopt}});
    EXPECT_FALSE(grid->accepts_file(grid->column_with_index(1)));

    for (const auto& file : {small, empty, huge})
        g_remove(file.c_str());
    g_rmdir(folder.c_str());
}

TEST_F(CellValueTest, DuplicateClonesTheSelectionAndExportHandsOverThePage)
{
    select({0, 2});
    grid->duplicate_rows();
    ASSERT_EQ(item->will_insert_rows.size(), 2u);
    EXPECT_EQ(item->will_insert_rows[1]->last_raw(1), "O'Brien");
    grid->export_current_page();
    EXPECT_EQ(host.exported, result);
}

class QuickLookGridTest : public GridFixture {};

TEST_F(QuickLookGridTest, OpensOnCellsFollowsTheCursorAndFindsRowsAfterReload)
{
    show(std::make_shared<GridTestDriver<SQLProtocol>>(), "SQLite", PEOPLE, THREE_PEOPLE);
    grid->quick_look_shortcut = true;
    grid->open_quick_look(path(1), tree_column("email"), Partials::OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO);
    ASSERT_TRUE(host.quick_look);
    EXPECT_EQ(host.quick_look->popups, 1);
    EXPECT_EQ(host.quick_look->row, row(1));

    host.quick_look->detached = true;
    grid->set_cursor(path(2), *tree_column("name"));
    pump(20);
    EXPECT_EQ(host.quick_look->row, row(2)) << "a detached Quick Look follows the cursor";
    EXPECT_EQ(host.quick_look->column->name, "name");

    // Staging through Quick Look.
    grid->stage_quick_look(row(2), grid->column_with_index(1), std::string("Cyd"), SQL_FIELD_TYPE_TEXT,
                           std::nullopt);
    EXPECT_EQ(row(2)->last_raw(1), "Cyd");
    grid->stage_quick_look(row(0), grid->column_with_index(2), std::nullopt, SQL_FIELD_TYPE_HEX, std::nullopt);
    EXPECT_FALSE(row(0)->last_raw(2));
    EXPECT_TRUE(grid->writes_binary(grid->column_with_index(2)));

    // A reload keeps the row by its key.
    auto old = row(2);
    auto fresh = SQLResult::create(facade);
    fresh->columns = result->columns;
    fresh->item = item;
    fresh->rows.emplace();
    SQLRowBuilder builder(result->columns);
    for (const char* id : {"3", "1"}) {
        builder.add_text(id);
        builder.add_text("n");
        builder.add_text("e");
        fresh->rows->push_back(builder.finish_row());
    }
    host.quick_look->row = old;
    grid->result = fresh;
    grid->load_data();
    ASSERT_EQ(host.quick_look->reloads.size(), 1u);
    EXPECT_EQ(host.quick_look->reloads[0], row(0));

    // Columns of another table are not written on a result that names tables.
    auto other = SQLColumn::create("x", 1, 0, 0, "text", "x", "other");
    EXPECT_FALSE(grid->column_belongs_to_item(item, other));
    EXPECT_TRUE(grid->column_belongs_to_item(item, grid->column_with_index(1)));
}

} // namespace
} // namespace Ostrel::Test
