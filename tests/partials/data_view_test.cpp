// The grid widget: construction, columns, selection to the sidebar, search
// state, staging of edits and the edit rules, under Xvfb.

#include "partials/data_view_fixture.hpp"

#include "drivers/sql_field.hpp"

#include <glib/gstdio.h>

#include <fstream>

namespace Ostrel::Test {
namespace {

using Partials::DataView;

std::shared_ptr<GridTestDriver<SQLProtocol>> plain_driver()
{
    return std::make_shared<GridTestDriver<SQLProtocol>>();
}

const std::vector<ColumnSpec> PEOPLE = {{"id", "number", 1}, {"name"}, {"email"}};

const std::vector<std::vector<std::optional<std::string>>> THREE_PEOPLE = {
    {"1", "Ann", "ann@example.com"}, {"2", std::nullopt, "bo@example.com"}, {"3", "Cy", ""}};

class DataViewTest : public GridFixture {};

TEST_F(DataViewTest, GridsShareOneStyleProviderThatLeavesWithTheLastGrid)
{
    EXPECT_EQ(grid->get_name(), "data-view");
    auto provider = DataView::shared_style_provider();
    ASSERT_TRUE(provider);
    {
        Gtk::Box box;
        for (int i = 0; i < 20; ++i) {
            box.add(*DataView::create(&host));
        }
        EXPECT_EQ(DataView::shared_style_provider(), provider) << "every grid must reuse the one provider";
    }
    EXPECT_EQ(DataView::shared_style_provider(), provider);
    EXPECT_NE(grid->get_style_sheet().find("#data-view button { border-right-color:"), std::string::npos);
    window.remove();
    scroller.remove();
    delete grid;
    grid = nullptr;
    EXPECT_FALSE(DataView::shared_style_provider()) << "the provider stays on the screen after the last grid";
    grid = DataView::create(&host);
    scroller.add(*grid);
    window.add(scroller);
    EXPECT_TRUE(DataView::shared_style_provider());
    EXPECT_EQ(DataView::create(nullptr), nullptr);
}

TEST_F(DataViewTest, ColumnsToShowKeepResultOrderAndFallBackToAll)
{
    show(plain_driver(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& column : grid->get_columns_to_show())
            out.push_back(column->name);
        return out;
    };
    grid->columns_to_show = {" name ", "id"};
    EXPECT_EQ(names(), (std::vector<std::string>{"id", "name"}));
    grid->columns_to_show = {"nope", "Name"};
    EXPECT_EQ(names(), (std::vector<std::string>{"id", "name", "email"}));
    grid->columns_to_show = {"email"};
    grid->load_data();
    EXPECT_EQ(grid->get_visible_data_columns().size(), 1u);
    EXPECT_EQ(grid->get_columns_in_visual_order().front()->name, "email");
}

// A header shows its column's name as it is: underscores are no mnemonics.
TEST_F(DataViewTest, HeadersShowNamesWithUnderscores)
{
    show(plain_driver(), "PostgreSQL", {{"customer_id", "number", 1}, {"_x_"}}, {{"1", "a"}});
    for (const char* name : {"customer_id", "_x_"}) {
        auto* label = dynamic_cast<Gtk::Label*>(tree_column(name)->get_widget());
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->get_text(), name);
        EXPECT_EQ(label->get_layout()->get_text(), name);
    }
}

TEST_F(DataViewTest, SelectionChangesReachTheSidebarOnceWhenIdle)
{
    show(plain_driver(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    pump(50);
    host.right_sidebar_updates = 0;
    for (int i = 0; i < 10; ++i)
        select({i % 3});
    EXPECT_EQ(host.right_sidebar_updates, 0);
    pump(50);
    EXPECT_EQ(host.right_sidebar_updates, 1);
    ASSERT_EQ(host.right_sidebar_rows.size(), 1u);
    EXPECT_EQ(host.right_sidebar_rows[0], row(0));

    grid->set_suspend_selection_sync(true);
    select({1, 2});
    pump(50);
    EXPECT_EQ(host.right_sidebar_updates, 1);
    grid->set_suspend_selection_sync(false);

    // A trigger grid tells its listeners whatever the sidebar option says.
    grid->type = SQL_ROW_TYPE_TRIGGER;
    grid->options.update_right_sidebar = false;
    SQLRowList triggered;
    grid->signal_trigger_rows_selected().connect([&](const SQLRowList& rows) { triggered = rows; });
    select({0, 2});
    pump(50);
    EXPECT_EQ(host.right_sidebar_updates, 1);
    EXPECT_EQ(triggered, (SQLRowList{row(0), row(2)}));
}

TEST_F(DataViewTest, SearchTermsFollowMatchCaseAndFilterRows)
{
    show(plain_driver(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    grid->update_search_result_options("", "Contains", "ÄNN");
    EXPECT_EQ(grid->get_search_needle(), "änn");
    EXPECT_EQ(grid->get_search_operator(), "contains");
    grid->update_search_match_case(true);
    EXPECT_EQ(grid->get_search_needle(), "ÄNN");
    grid->update_search_match_case(false);
    grid->update_search_content("bo@");
    grid->refilter();
    EXPECT_EQ(grid->get_model()->children().size(), 1u);
    EXPECT_EQ(grid->get_original_path(path(0))[0], 1);
    grid->reset_search_result_options();
    grid->refilter();
    EXPECT_EQ(grid->get_model()->children().size(), 3u);
    grid->refresh_visible_rows();
}

TEST_F(DataViewTest, CellEditsStageOnlyRealChanges)
{
    show(plain_driver(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    int changed = 0;
    int modified = 0;
    grid->signal_row_data_changed().connect([&] { ++changed; });
    grid->signal_data_modified().connect([&] { ++modified; });

    grid->row_edited(1, 1, "");
    EXPECT_FALSE(row(1)->is_modified()) << "an empty edit of a NULL cell keeps the NULL";
    grid->row_edited(0, 1, "Ann");
    EXPECT_FALSE(row(0)->is_modified());
    EXPECT_EQ(modified, 0);

    grid->row_edited(0, 1, "");
    EXPECT_EQ(row(0)->last_raw(1), "");
    EXPECT_TRUE(row(0)->is_modified_field(1));
    EXPECT_EQ(modified, 1);
    grid->row_edited(2, 1, "NULL");
    EXPECT_EQ(row(2)->last_raw(1), "NULL") << "the word NULL is staged as typed";
    EXPECT_EQ(item->will_update_rows.size(), 2u);

    grid->row_edited(99, 1, "x");
    EXPECT_EQ(item->will_update_rows.size(), 2u);
}

TEST_F(DataViewTest, NewRowsStartWithDefaultOnMySQLAndEmptyElsewhere)
{
    show(std::make_shared<GridTestDriver<Drivers::MySQLDriver>>(), "MySQL", PEOPLE, THREE_PEOPLE);
    grid->columns_to_show = {"name"};
    grid->load_data();
    grid->add_empty_row();
    ASSERT_EQ(item->will_insert_rows.size(), 1u);
    auto added = item->will_insert_rows[0];
    EXPECT_EQ(added->columns().size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(added->constant(i), "DEFAULT");
    EXPECT_EQ(grid->get_tree_model()->get_total_row_count(), 4);

    show(std::make_shared<GridTestDriver<Drivers::PostgreSQLDriver>>(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    grid->columns_to_show = {"name"};
    grid->load_data();
    grid->add_empty_row();
    ASSERT_EQ(item->will_insert_rows.size(), 1u);
    EXPECT_EQ(item->will_insert_rows[0]->columns().size(), 1u);
    EXPECT_FALSE(item->will_insert_rows[0]->constant(1));
}

TEST_F(DataViewTest, CloneLeavesTheKeyAndCopiesValuesAndConstants)
{
    show(std::make_shared<GridTestDriver<Drivers::MariaDBDriver>>(), "MariaDB", PEOPLE, THREE_PEOPLE);
    row(0)->update_constant(2, "LOWER('X')");
    grid->clone_row(row(0));
    grid->clone_row(row(1));
    ASSERT_EQ(item->will_insert_rows.size(), 2u);
    auto first = item->will_insert_rows[0];
    EXPECT_EQ(first->constant(0), "DEFAULT");
    EXPECT_EQ(first->last_raw(1), "Ann");
    EXPECT_EQ(first->constant(2), "LOWER('X')");
    auto second = item->will_insert_rows[1];
    EXPECT_EQ(second->constant(1), "NULL") << "a NULL source value becomes the constant NULL";

    show(plain_driver(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    grid->clone_row(row(1));
    auto copy = item->will_insert_rows.at(0);
    EXPECT_FALSE(copy->last_raw(0));
    EXPECT_EQ(copy->constant(1), "NULL");
    EXPECT_EQ(copy->last_raw(2), "bo@example.com");
}

TEST_F(DataViewTest, DeletingMarksLoadedRowsAndDropsNewOnesHighestFirst)
{
    show(plain_driver(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    for (int i = 0; i < 5; ++i)
        grid->add_empty_row();
    ASSERT_EQ(grid->get_tree_model()->get_total_row_count(), 8);
    auto kept = item->will_insert_rows;
    select({1, 5, 7});
    grid->delete_rows();
    EXPECT_TRUE(row(1)->will_delete);
    ASSERT_EQ(item->will_insert_rows.size(), 3u);
    EXPECT_EQ(item->will_insert_rows, (SQLRowList{kept[0], kept[1], kept[3]}));
    EXPECT_EQ(grid->get_tree_model()->get_total_row_count(), 6);
}

TEST_F(DataViewTest, CutCopiesLoadedRowsAsCsvAndMarksThem)
{
    show(plain_driver(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    select({0, 1, 2});
    grid->cut_selected_rows();
    EXPECT_EQ(clipboard_text(), "1\tAnn\tann@example.com\n2\tNULL\tbo@example.com\n3\tCy\t");
    EXPECT_TRUE(row(0)->will_delete && row(1)->will_delete && row(2)->will_delete);

    grid->add_empty_row();
    select({3});
    grid->cut_selected_rows();
    EXPECT_EQ(clipboard_text(), "");
    EXPECT_TRUE(item->will_insert_rows.empty());
}

TEST_F(DataViewTest, ReadOnlyConnectionsRefuseCuttingDeletingAndAdding)
{
    auto driver = plain_driver();
    driver->read_only = true;
    show(driver, "PostgreSQL", PEOPLE, THREE_PEOPLE);
    ASSERT_TRUE(grid->options.allow_editing);
    EXPECT_TRUE(grid->read_only_refused()) << "editing allowed must not let a read-only connection through";
    select({0});
    grid->cut_selected_rows();
    grid->delete_rows();
    grid->add_empty_row();
    grid->duplicate_rows();
    EXPECT_FALSE(row(0)->will_delete);
    EXPECT_FALSE(item->is_modified());
    ASSERT_FALSE(host.errors.empty());
    EXPECT_EQ(host.errors.front(), "This connection is read-only.");
    EXPECT_EQ(clipboard_text().find("Ann"), std::string::npos) << "a refused cut copies nothing";

    driver->read_only = false;
    EXPECT_FALSE(grid->read_only_refused());
}

TEST_F(DataViewTest, FakeDataGridsStayQuiet)
{
    show(plain_driver(), "PostgreSQL", PEOPLE, THREE_PEOPLE);
    grid->options.is_using_fake_data = true;
    int signals = 0;
    grid->signal_row_data_changed().connect([&] { ++signals; });
    grid->signal_data_modified().connect([&] { ++signals; });
    grid->row_edited(0, 1, "Zed");
    grid->add_empty_row();
    EXPECT_EQ(signals, 0);
    EXPECT_EQ(host.sidebar_item_updates, 0);
}

// Structure rows: "#" moves a row on drivers that reorder columns.
class StructureGridTest : public GridFixture {
protected:
    void show_structure(bool reorder)
    {
        auto driver = plain_driver();
        driver->reorder = reorder;
        show(driver, "MySQL", {{"#", "number", 3}, {"column_name"}, {"data_type"}},
             {{"1", "id", "int"}, {"2", "name", "text"}, {"3", "email", "text"}, {"4", "born", "date"}},
             SQL_ROW_TYPE_STRUCTURE, {});
    }
    std::vector<std::string> order()
    {
        std::vector<std::string> names;
        for (int i = 0; i < grid->get_tree_model()->get_total_row_count(); ++i)
            names.push_back(row(i)->last_raw(1).value_or("?"));
        return names;
    }
};

TEST_F(StructureGridTest, PositionsAreDecimalNumbers)
{
    show_structure(true);
    const struct {
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        {"3", {"name", "email", "id", "born"}},
        {"0", {"id", "name", "email", "born"}},
        {"010", {"name", "email", "born", "id"}},  // ten, not eight: clamped to the end
        {"abc", {"name", "email", "born", "id"}},  // no number: nothing moves
        {" 1 ", {"id", "name", "email", "born"}},
    };
    for (const auto& c : cases) {
        int id_index = 0;
        for (int i = 0; i < 4; ++i)
            if (row(i)->last_raw(1) == "id")
                id_index = i;
        grid->row_edited(id_index, 0, c.typed);
        EXPECT_EQ(order(), c.expected) << "typed " << c.typed;
    }
}

TEST_F(StructureGridTest, RenamesAnnounceAndOrdinalsNeedReorderSupport)
{
    show_structure(false);
    std::vector<std::pair<std::string, std::string>> renames;
    grid->signal_structure_column_renamed().connect(
        [&](const std::string& from, const std::string& to) { renames.emplace_back(from, to); });
    grid->row_edited(1, 1, "full_name");
    EXPECT_EQ(renames, (std::vector<std::pair<std::string, std::string>>{{"name", "full_name"}}));

    grid->row_edited(0, 0, "3");
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "MySQL doesn't support changing ordinal position");
    EXPECT_EQ(row(0)->last_raw(0), "1");
    EXPECT_FALSE(row(0)->is_modified_field(0));
}

// Check and trigger grids.
class RulesGridTest : public GridFixture {};

TEST_F(RulesGridTest, CheckGridsWithoutEditableChecksRefuseWithOneMessageBox)
{
    auto driver = plain_driver();
    driver->checks = SQL_CHECK_SUPPORT_READ_ONLY;
    show(driver, "PostgreSQL", {{"check_name"}, {"column_name"}, {"definition"}}, {{"c1", "age", "age > 0"}},
         SQL_ROW_TYPE_CHECK, {});
    grid->add_empty_row();
    ASSERT_TRUE(grid->get_check_message_dialog());
    EXPECT_EQ(grid->get_check_message_dialog()->property_secondary_text().get_value(),
              "This database can't add or drop a check on an existing table.");
    auto* first_box = grid->get_check_message_dialog();
    select({0});
    grid->duplicate_rows();
    grid->set_cell_value(path(0), tree_column("definition"), std::string("x"), std::nullopt, false);
    EXPECT_EQ(grid->get_check_message_dialog(), first_box);
    EXPECT_TRUE(item->will_insert_checks.empty());
    EXPECT_FALSE(item->is_modified());
    first_box->response(Gtk::RESPONSE_OK);
    EXPECT_TRUE(run_until([&] { return !grid->get_check_message_dialog(); }, std::chrono::seconds(10)));
}

TEST_F(RulesGridTest, TriggerCellsTakeOnlyTheirChoicesAndRangesObeyEveryColumn)
{
    show(plain_driver(), "PostgreSQL", {{"name"}, {"event"}, {"timing"}, {"created"}},
         {{"t1", "INSERT", "BEFORE", "2024"}, {"t2", "UPDATE", "AFTER", "2024"}}, SQL_ROW_TYPE_TRIGGER, {});
    EXPECT_EQ(grid->trigger_choices(grid->column_with_index(1)),
              (std::vector<std::string>{"INSERT", "UPDATE", "DELETE"}));
    EXPECT_TRUE(grid->can_edit_trigger_cell(1, std::string("DELETE")));
    EXPECT_FALSE(grid->can_edit_trigger_cell(1, std::string("delete")));
    EXPECT_FALSE(grid->can_edit_trigger_cell(3, std::string("x")));
    EXPECT_TRUE(grid->can_edit_trigger_cell(7, std::string("x")));
    EXPECT_FALSE(grid->column_with_index(7));

    grid->row_edited(0, 1, "insert");
    EXPECT_EQ(row(0)->last_raw(1), "INSERT");

    // A range over name and event, clicked on name: event refuses bulk writes.
    auto range = Partials::CellRange::create(0, 0);
    range->move_active(1, 1);
    grid->set_cell_range(range);
    grid->set_cell_value(path(0), tree_column("name"), std::string("same"), std::nullopt, false);
    EXPECT_EQ(row(0)->last_raw(0), "t1");
    EXPECT_EQ(row(1)->last_raw(1), "UPDATE");
}

} // namespace
} // namespace Ostrel::Test
