// Quick Look over the grids of a workspace connected to a real SQLite
// database: opening a cell from the grid, editing and saving it as a staged
// change, hex editing of binary cells, images, read-only grids, and what a
// reload of the grid does to an open Quick Look.

#include "workspace_test_env.hpp"

#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "layouts/quick_look_dialog.hpp"
#include "layouts/table_data_view.hpp"
#include "layouts/table_view.hpp"
#include "layouts/view_view.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::QuickLookDialog;
using Partials::OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO;
using Partials::OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_HEX;

// A PNG of 24 by 16 pixels, as hex digits.
std::string png_hex()
{
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 24, 16);
    pixbuf->fill(0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    std::string hex;
    static const char digits[] = "0123456789ABCDEF";
    for (gsize i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(buffer[i]);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    g_free(buffer);
    return hex;
}

class QuickLookTest : public ConnectedWorkspace {
protected:
    // Adds the table files (id, data BLOB): 1 a PNG, 2 the start of a PDF,
    // 3 three other bytes; then connects.
    void open_with_files()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(conn->get_db_path()->c_str(), &db), SQLITE_OK);
        const std::string sql = "CREATE TABLE files (id INTEGER PRIMARY KEY, data BLOB);"
                                "INSERT INTO files VALUES (1, X'" +
                                png_hex() +
                                "'), (2, X'255044462D312E34'), (3, X'01FF7E');";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        open_and_settle();
    }

    // Opens the object in a tab and waits for its rows.
    Partials::DataView& grid_of(const std::string& name, int rows)
    {
        workspace->open_item(item(name));
        Gtk::Widget* page = tabs().notebook->get_nth_page(tabs().notebook->get_current_page());
        Layouts::TableDataView* data = Layouts::MainTabView::get_table_data_view_for_page(page);
        EXPECT_NE(data, nullptr) << name;
        EXPECT_TRUE(run_until([&] { return data && grid_rows(data->get_grid()) == rows; })) << name;
        table_data = data;
        // Cells have their places once the grid has been laid out.
        settle(200);
        return data->get_grid();
    }

    // Opens Quick Look on a cell as a click on it does.
    QuickLookDialog* open_cell(Partials::DataView& grid, int row, const std::string& column,
                               Partials::QuickLookMode mode = OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO)
    {
        Gtk::TreeViewColumn* tree_column = nullptr;
        for (auto* candidate : grid.get_visible_data_columns()) {
            auto sql_column = grid.get_sql_column_for_treeview_column(candidate);
            if (sql_column && sql_column->name == column)
                tree_column = candidate;
        }
        EXPECT_NE(tree_column, nullptr) << column;
        if (!tree_column)
            return nullptr;
        Gtk::TreeModel::Path path;
        path.push_back(row);
        grid.open_quick_look(path, tree_column, mode);
        auto* dialog = workspace->get_quick_look();
        EXPECT_NE(dialog, nullptr);
        if (dialog && !dialog->get_is_detached()) {
            EXPECT_NE(dialog->get_popover(), nullptr);
            EXPECT_TRUE(run_until([&] { return dialog->get_popover() && dialog->get_popover()->get_mapped(); }));
        }
        return dialog;
    }

    static std::string text_of(QuickLookDialog& dialog)
    {
        auto buffer = dialog.get_editor().get_buffer();
        return buffer->get_text(buffer->begin(), buffer->end(), true);
    }
    static void type_into(QuickLookDialog& dialog, const std::string& text)
    {
        dialog.get_editor().get_buffer()->set_text(text);
    }

    // The statements a commit would send now.
    std::vector<std::string> pending_sql()
    {
        std::optional<SQLLiteralError> error;
        auto statements = SQLHelper::generate_queries(facade(), nullptr, nullptr, &error);
        EXPECT_FALSE(error.has_value());
        return statements.value_or(std::vector<std::string>{});
    }

    static std::string joined(const std::vector<std::string>& statements)
    {
        std::string all;
        for (const auto& statement : statements)
            all += statement + "\n";
        return all;
    }

    Layouts::TableDataView* table_data = nullptr;
};

TEST_F(QuickLookTest, EditedTextIsSavedAsAStagedUpdateAndRevertPutsTheLoadedValueBack)
{
    open_and_settle();
    Partials::DataView& grid = grid_of("customers", 3);
    auto row = grid.get_row_at(0);
    QuickLookDialog* dialog = open_cell(grid, 0, "name");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->get_popover(), nullptr);
    EXPECT_TRUE(dialog->get_popover()->get_visible());
    EXPECT_EQ(dialog->get_popover()->get_relative_to(), &grid);
    EXPECT_FALSE(dialog->get_is_detached());
    EXPECT_EQ(dialog->get_origin(), &grid);
    EXPECT_EQ(dialog->get_row(), row);
    EXPECT_EQ(dialog->get_content(), QuickLookDialog::CONTENT_TEXT);
    EXPECT_EQ(text_of(*dialog), "Ada");
    EXPECT_TRUE(dialog->get_editor().get_monospace());
    EXPECT_TRUE(dialog->get_editor().get_editable());
    EXPECT_TRUE(dialog->get_save_button().get_visible());

    // A quote in the text stays data: the grid quotes it.
    type_into(*dialog, "O'Hara; DROP TABLE customers");
    EXPECT_FALSE(row->is_modified_field(1));
    dialog->get_save_button().clicked();
    EXPECT_EQ(row->last_raw(1), "O'Hara; DROP TABLE customers");
    EXPECT_EQ(row->raw(1), "Ada");
    EXPECT_TRUE(facade()->has_pending_changes());
    auto statements = pending_sql();
    ASSERT_EQ(statements.size(), 1u) << joined(statements);
    EXPECT_NE(statements[0].find("UPDATE"), std::string::npos) << statements[0];
    EXPECT_NE(statements[0].find("'O''Hara; DROP TABLE customers'"), std::string::npos) << statements[0];
    EXPECT_EQ(grid_cell(grid, 1, 1), "Brian");
    shot("quick-look-text");
    draw_to_png(dialog->get_card(), "quick-look-text-card");

    dialog->get_revert_button().clicked();
    EXPECT_EQ(text_of(*dialog), "Ada");
    EXPECT_FALSE(row->is_modified_field(1));
    EXPECT_EQ(row->last_raw(1), "Ada");
    EXPECT_TRUE(pending_sql().empty()) << joined(pending_sql());
    EXPECT_EQ(workspace->get_quick_look(), dialog);
}

TEST_F(QuickLookTest, ClosingStagesAValidEditAndANewCellReplacesTheQuickLook)
{
    open_and_settle();
    Partials::DataView& grid = grid_of("customers", 3);
    QuickLookDialog* first = open_cell(grid, 1, "name");
    ASSERT_NE(first, nullptr);
    type_into(*first, "Bea");
    // Clicking outside the popover closes it.
    first->get_popover()->popdown();
    EXPECT_TRUE(run_until([&] { return workspace->get_quick_look() == nullptr; }));
    EXPECT_EQ(grid.get_row_at(1)->last_raw(1), "Bea");

    QuickLookDialog* second = open_cell(grid, 2, "name");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(text_of(*second), "Chen");
    // Opening another cell while a popover shows closes that one.
    QuickLookDialog* third = open_cell(grid, 0, "id");
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, second);
    EXPECT_EQ(workspace->get_quick_look(), third);
    EXPECT_EQ(text_of(*third), "1");
    EXPECT_EQ(grid.get_row_at(2)->last_raw(1), "Chen");
    settle(50);
}

TEST_F(QuickLookTest, AGridThatGoesAwayTakesItsQuickLookAlong)
{
    open_and_settle();
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "window" : "popover");
        Partials::DataView& grid = grid_of(detached ? "customers" : "orders", detached ? 3 : 4);
        QuickLookDialog* dialog = open_cell(grid, 0, "id");
        ASSERT_NE(dialog, nullptr);
        if (detached)
            dialog->detach();
        ASSERT_EQ(dialog->get_is_detached(), detached);
        bool closed = false;
        dialog->signal_disposed().connect([&] { closed = true; });
        // The next object takes the preview tab and its grid.
        grid_of(detached ? "orders" : "customers", detached ? 4 : 3);
        EXPECT_TRUE(closed);
        EXPECT_EQ(workspace->get_quick_look(), nullptr);
    }
}

TEST_F(QuickLookTest, HexEditsOfABinaryCellAreStagedOnlyWhenValid)
{
    open_with_files();
    Partials::DataView& grid = grid_of("files", 3);
    auto row = grid.get_row_at(2);

    struct Case {
        const char* typed;
        std::optional<std::string> staged; // absent: refused
    };
    const Case cases[] = {
        {"0A0", std::nullopt},
        {"0G", std::nullopt},
        {"0x01", std::nullopt},
        {"0a 0B\n0c\t", "0A0B0C"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        row->discard();
        QuickLookDialog* dialog = open_cell(grid, 2, "data", OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_HEX);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->get_content(), QuickLookDialog::CONTENT_HEX);
        EXPECT_EQ(text_of(*dialog), "01FF7E");
        EXPECT_EQ(dialog->get_info().get_text(), "BINARY - 3 bytes");
        ASSERT_TRUE(dialog->get_save_button().get_visible());
        type_into(*dialog, c.typed);
        const bool saved = dialog->save();
        EXPECT_EQ(saved, c.staged.has_value());
        if (c.staged) {
            EXPECT_FALSE(dialog->get_status().get_visible());
            EXPECT_EQ(row->last_raw(1), *c.staged);
            EXPECT_EQ(row->raw(1), "01FF7E");
            const auto sql = joined(pending_sql());
            EXPECT_NE(sql.find("X'" + *c.staged + "'"), std::string::npos) << sql;
        } else {
            EXPECT_TRUE(dialog->get_status().get_visible());
            EXPECT_EQ(dialog->get_status().get_text(), "Hex must be pairs of 0-9 and A-F.");
            if (std::string(c.typed) == "0G")
                shot("quick-look-hex-error");
            EXPECT_FALSE(row->is_modified_field(1));
            // Closing does not stage it either, and the editor never lost the text.
            EXPECT_EQ(text_of(*dialog), c.typed);
            dialog->close();
            EXPECT_FALSE(row->is_modified_field(1));
            EXPECT_TRUE(pending_sql().empty()) << joined(pending_sql());
        }
        dialog->close();
        EXPECT_EQ(workspace->get_quick_look(), nullptr);
    }
    row->discard();

    // A text cell in HEX mode shows the bytes of its text and saves bytes.
    Partials::DataView& customers = grid_of("customers", 3);
    QuickLookDialog* dialog = open_cell(customers, 0, "name", OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_HEX);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of(*dialog), "416461");
    type_into(*dialog, "416E6E");
    EXPECT_TRUE(dialog->save());
    EXPECT_EQ(customers.get_row_at(0)->last_raw(1), "416E6E");
    EXPECT_EQ(customers.get_row_at(0)->field(1)->edited_type, SQL_FIELD_TYPE_HEX);
}

TEST_F(QuickLookTest, BinaryCellsShowAnImageOrTheirBytesByKind)
{
    open_with_files();
    Partials::DataView& grid = grid_of("files", 3);
    const std::string png = png_hex();

    QuickLookDialog* dialog = open_cell(grid, 0, "data");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get_content(), QuickLookDialog::CONTENT_IMAGE);
    EXPECT_TRUE(dialog->get_image().get_visible());
    ASSERT_TRUE(dialog->get_image().get_pixbuf());
    EXPECT_EQ(dialog->get_image().get_pixbuf()->get_width(), 24);
    EXPECT_EQ(dialog->get_image().get_pixbuf()->get_height(), 16);
    EXPECT_FALSE(dialog->get_editor().get_parent()->get_visible());
    EXPECT_EQ(dialog->get_info().get_text(), "PNG - " + std::to_string(png.size() / 2) + " bytes");
    EXPECT_FALSE(dialog->get_save_button().get_visible());
    shot("quick-look-image");

    // The same cell in HEX mode is its bytes, editable.
    dialog = open_cell(grid, 0, "data", OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_HEX);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get_content(), QuickLookDialog::CONTENT_HEX);
    EXPECT_FALSE(dialog->get_image().get_visible());
    EXPECT_EQ(text_of(*dialog), png);
    EXPECT_TRUE(dialog->get_save_button().get_visible());

    // A PDF has no viewer: its bytes and size.
    dialog = open_cell(grid, 1, "data");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get_content(), QuickLookDialog::CONTENT_HEX);
    EXPECT_EQ(dialog->get_info().get_text(), "PDF - 8 bytes");
    EXPECT_EQ(text_of(*dialog), "255044462D312E34");
    settle(50);
}

TEST_F(QuickLookTest, AReadOnlyGridOffersNoSave)
{
    open_and_settle();
    Partials::DataView& grid = grid_of("big_orders", 2);
    auto row = grid.get_row_at(0);
    QuickLookDialog* dialog = open_cell(grid, 0, "total");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of(*dialog), "20");
    EXPECT_FALSE(dialog->get_is_writable());
    EXPECT_FALSE(dialog->get_save_button().get_visible());
    EXPECT_FALSE(dialog->get_revert_button().get_visible());
    EXPECT_FALSE(dialog->get_editor().get_editable());
    type_into(*dialog, "999");
    EXPECT_FALSE(dialog->save());
    dialog->close();
    EXPECT_FALSE(row->is_modified());
    EXPECT_FALSE(facade()->has_pending_changes());
}

TEST_F(QuickLookTest, AReloadClosesThePopoverAndMovesADetachedWindowToTheReloadedRow)
{
    open_and_settle();
    Partials::DataView& grid = grid_of("customers", 3);
    QuickLookDialog* dialog = open_cell(grid, 1, "name");
    ASSERT_NE(dialog, nullptr);
    bool closed = false;
    bool popover_shown = true;
    dialog->signal_disposed().connect([&] {
        closed = true;
        popover_shown = dialog->get_popover() && dialog->get_popover()->get_visible();
    });
    table_data->reload_item();
    EXPECT_TRUE(run_until([&] { return closed; }));
    EXPECT_FALSE(popover_shown);
    EXPECT_EQ(workspace->get_quick_look(), nullptr);
    ASSERT_TRUE(run_until([&] { return grid_rows(grid) == 3; }));
    settle(50);

    // Detached, it follows the reload and keeps its window.
    dialog = open_cell(grid, 1, "name");
    ASSERT_NE(dialog, nullptr);
    dialog->get_window_button().clicked();
    ASSERT_TRUE(dialog->get_is_detached());
    Gtk::Window* window_of_dialog = dialog->get_window();
    EXPECT_TRUE(window_of_dialog->get_visible());
    EXPECT_EQ(window_of_dialog->get_transient_for(), window);
    EXPECT_EQ(window_of_dialog->get_title(), "Quick Look");
    EXPECT_EQ(dialog->get_window_button().get_label(), "Close Window");
    EXPECT_FALSE(dialog->get_popover()->get_visible());
    shot("quick-look-detached");
    draw_to_png(*window_of_dialog, "quick-look-detached-window");

    auto old_row = dialog->get_row();
    table_data->reload_item();
    ASSERT_TRUE(run_until([&] { return dialog->get_row() != old_row; }));
    EXPECT_EQ(workspace->get_quick_look(), dialog);
    EXPECT_EQ(grid.get_row_at(1), dialog->get_row());
    EXPECT_EQ(text_of(*dialog), "Brian");
    EXPECT_TRUE(dialog->get_save_button().get_sensitive());

    // Without a row to follow it stays open and stops writing back.
    auto shown_row = dialog->get_row();
    dialog->origin_reloaded(nullptr);
    EXPECT_TRUE(window_of_dialog->get_visible());
    EXPECT_TRUE(dialog->get_save_button().get_visible());
    EXPECT_FALSE(dialog->get_save_button().get_sensitive());
    EXPECT_FALSE(dialog->get_editor().get_editable());
    type_into(*dialog, "Zed");
    EXPECT_FALSE(dialog->save());
    dialog->close();
    EXPECT_FALSE(shown_row->is_modified());
    EXPECT_FALSE(window_of_dialog->get_visible());
    EXPECT_EQ(workspace->get_quick_look(), nullptr);
    settle(50);
}

} // namespace
} // namespace Ostrel::Test
