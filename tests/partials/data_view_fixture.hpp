#pragma once

// A grid in a window of its own, with a recording workspace and results
// built the way drivers build them.

#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_column.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row_builder.hpp"
#include "drivers/stub_driver.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "partials/data_view.hpp"
#include "support/ui_env.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Test {

// A driver of class `Base` whose capabilities the test sets. INSERT
// statements name the table and, per row, its columns and values.
template <class Base>
class GridTestDriver : public StubDriver<Base> {
public:
    bool read_only = false;
    bool reorder = false;
    SQLCheckSupport checks = SQL_CHECK_SUPPORT_UNSUPPORTED;

    bool is_read_only() override { return read_only; }
    bool support_reordering_columns() override { return reorder; }
    SQLCheckSupport check_support() override { return checks; }
    SQLStatementList get_insert_data_query(const SQLProtocol::ItemPtr& item, const SQLRowList& rows,
                                           bool include_schema) override
    {
        SQLStatementList statements;
        for (const auto& row : rows) {
            std::string names;
            std::string values;
            for (const auto& column : row->columns()) {
                names += (names.empty() ? "" : ",") + column->name;
                values += (values.empty() ? "" : ",") + row->raw(static_cast<uint32_t>(column->index)).value_or("NULL");
            }
            statements.push_back("INSERT " + std::string(include_schema ? item->schema + "." : "") + item->name + " (" +
                                 names + ") " + values);
        }
        return statements;
    }
};

// What a quick look needs to be told in tests.
class FakeQuickLook : public Partials::DataViewQuickLook {
public:
    bool detached = false;
    Partials::DataView* origin = nullptr;
    std::shared_ptr<SQLRow> row;
    std::shared_ptr<SQLColumn> column;
    int shows = 0;
    int popups = 0;
    int closes = 0;
    int presents = 0;
    std::vector<std::shared_ptr<SQLRow>> reloads;

    bool get_is_detached() const override { return detached; }
    Partials::DataView* get_origin() const override { return origin; }
    std::shared_ptr<SQLRow> get_row() const override { return row; }
    void show_cell(Partials::DataView& grid, const std::shared_ptr<SQLRow>& shown,
                   const std::shared_ptr<SQLColumn>& col, Partials::QuickLookMode) override
    {
        origin = &grid;
        row = shown;
        column = col;
        ++shows;
    }
    void popup_at(Partials::DataView&, const Gdk::Rectangle&) override { ++popups; }
    void present() override { ++presents; }
    void close() override { ++closes; }
    void origin_reloaded(const std::shared_ptr<SQLRow>& found) override { reloads.push_back(found); }
};

// A workspace that records what grids ask of it.
class GridHost : public Partials::DataViewHost {
public:
    Gtk::Window* window = nullptr;
    std::vector<std::string> errors;
    std::vector<std::string> infos;
    int right_sidebar_updates = 0;
    SQLRowList right_sidebar_rows;
    int sidebar_item_updates = 0;
    std::unique_ptr<FakeQuickLook> quick_look;
    int quick_looks_made = 0;
    std::shared_ptr<SQLResult> exported;

    Gtk::Window* get_window() override { return window; }
    void show_error(const std::string& message) override { errors.push_back(message); }
    void show_info(const std::string& message) override { infos.push_back(message); }
    void update_right_sidebar(const SQLRowList& rows, const std::shared_ptr<SQLItem>&, SQLRowType) override
    {
        ++right_sidebar_updates;
        right_sidebar_rows = rows;
    }
    void update_sidebar_item(const std::shared_ptr<SQLItem>&, bool) override { ++sidebar_item_updates; }
    Partials::DataViewQuickLook* get_quick_look() override { return quick_look.get(); }
    Partials::DataViewQuickLook* new_quick_look() override
    {
        quick_look = std::make_unique<FakeQuickLook>();
        ++quick_looks_made;
        return quick_look.get();
    }
    void export_result(const std::shared_ptr<SQLResult>& result) override { exported = result; }
};

// Tests run side by side on one display: each process copies and pastes
// through a selection of its own, never the shared CLIPBOARD.
inline void use_private_selection()
{
    const std::string name = "OSTREL_TEST_SELECTION_" + std::to_string(getpid());
    Partials::CellClipboard::set_selection(gdk_atom_intern(name.c_str(), FALSE));
}

// One column of a test result: name, type text, type code.
struct ColumnSpec {
    std::string name;
    std::string type = "text";
    int32_t type_id = 0;
};

// A grid showing a result of `driver` (a connection of kind `db_driver`)
// for the table item "people" in schema "main".
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        use_private_selection();
        host.window = &window;
        grid = Partials::DataView::create(&host);
        scroller.add(*grid);
        window.add(scroller);
        window.set_default_size(640, 320);
    }

    void TearDown() override
    {
        if (host.quick_look) {
            host.quick_look->origin = nullptr;
        }
        window.hide();
        host.quick_look.reset();
    }

    // Shows rows of `specs` (NULL as nullopt) on a connection of kind
    // `db_driver` with `driver`; `primary` names the key columns.
    void show(std::shared_ptr<SQLProtocol> driver, const std::string& db_driver, const std::vector<ColumnSpec>& specs,
              const std::vector<std::vector<std::optional<std::string>>>& values, SQLRowType row_type = SQL_ROW_TYPE_DATA,
              std::vector<std::string> primary = {"id"})
    {
        auto conn = Models::ConnectionModel::create();
        conn->set_db_driver(db_driver);
        facade = std::make_shared<Models::DriverModel>(conn);
        facade->set_connection(std::move(driver));
        item = SQLItem::create("main", "people", SQL_ITEM_TYPE_TABLE, false, facade);
        item->primary = SQLPrimary::create(std::move(primary), "pk");
        auto columns = std::make_shared<SQLColumnList>();
        for (size_t i = 0; i < specs.size(); ++i) {
            columns->push_back(SQLColumn::create(specs[i].name, static_cast<int32_t>(i), 0, specs[i].type_id,
                                                 specs[i].type, specs[i].name, "people"));
        }
        item->cached_columns = *columns;
        result = SQLResult::create(facade);
        result->columns = columns;
        result->item = item;
        result->rows.emplace();
        SQLRowBuilder builder(columns);
        for (const auto& line : values) {
            for (const auto& value : line) {
                if (value) {
                    builder.add_text(*value);
                } else {
                    builder.add_null();
                }
            }
            result->rows->push_back(builder.finish_row());
        }
        grid->type = row_type;
        grid->result = result;
        grid->load_data();
        window.show_all();
        run_until([&] { return grid->get_realized(); });
    }

    // The row at a model index.
    std::shared_ptr<SQLRow> row(int index) { return grid->get_row_at(index); }

    void select(std::initializer_list<int> view_rows)
    {
        grid->get_selection()->unselect_all();
        for (int r : view_rows) {
            Gtk::TreeModel::Path path;
            path.push_back(r);
            grid->get_selection()->select(path);
        }
    }

    Gtk::TreeViewColumn* tree_column(const std::string& name)
    {
        for (auto* column : grid->get_visible_data_columns()) {
            if (auto sql = grid->get_sql_column_for_treeview_column(column); sql && sql->name == name) {
                return column;
            }
        }
        return nullptr;
    }

    static Gtk::TreeModel::Path path(int view_row)
    {
        Gtk::TreeModel::Path p;
        p.push_back(view_row);
        return p;
    }

    // The text a program reading the clipboard would get.
    std::string clipboard_text()
    {
        std::optional<std::string> text;
        grid->get_clipboard()->request_text([&](const Glib::ustring& got) { text = got; });
        run_until([&] { return text.has_value(); });
        return text.value_or("");
    }

    // GTK starts before the window members are made.
    bool gtk_ready_ = init_gtk();
    GridHost host;
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Partials::DataView* grid = nullptr;
    std::shared_ptr<Models::DriverModel> facade;
    std::shared_ptr<SQLItem> item;
    std::shared_ptr<SQLResult> result;
};

// Runs every main-loop callback that is pending or arrives within `ms`.
inline void pump(int ms)
{
    // What is pending runs however long the machine took to get here.
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    run_until([&] { return std::chrono::steady_clock::now() >= limit; }, std::chrono::milliseconds(ms + 1000));
}

} // namespace Ostrel::Test
