#include "layouts/result_view.hpp"

#include "drivers/sql_primary.hpp"
#include "drivers/sql_row_builder.hpp"
#include "layouts/result_chart.hpp"
#include "layouts/result_tab_view.hpp"
#include "workspace_test_env.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::ChartInfo;
using Layouts::ResultTabView;
using Layouts::ResultView;

// A result with the named columns (the first `read_only` of them read-only)
// and rows of texts.
std::shared_ptr<SQLResult> make_result(const std::vector<std::string>& names,
                                       const std::vector<std::vector<std::string>>& rows, std::string query = "",
                                       std::size_t read_only = 0)
{
    auto result = SQLResult::create();
    result->query = std::move(query);
    result->columns = std::make_shared<SQLColumnList>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto column = SQLColumn::create(names[i], static_cast<int32_t>(i), 0, 0, "text", names[i], "t");
        column->is_read_only = i < read_only;
        result->columns->push_back(column);
    }
    result->rows = SQLRowList{};
    SQLRowBuilder builder(result->columns);
    for (const auto& row : rows) {
        for (const auto& cell : row)
            builder.add_text(cell);
        result->rows->push_back(builder.finish_row());
    }
    return result;
}

class ResultViewTest : public ConnectedWorkspace {
protected:
    std::unique_ptr<Gtk::Window> host_window;
    ResultTabView* tabs_view = nullptr;

    void SetUp() override
    {
        ConnectedWorkspace::SetUp();
        if (HasFatalFailure())
            return;
        host_window = std::make_unique<Gtk::Window>();
        tabs_view = Gtk::manage(new ResultTabView(*workspace));
        host_window->set_default_size(700, 400);
        host_window->add(*tabs_view);
        host_window->show_all();
    }

    // Adds the result and waits for its deferred load.
    ResultView* show(const std::shared_ptr<SQLResult>& result)
    {
        ResultView* view = tabs_view->add_tab(result, nullptr);
        run_until([&] { return view->get_counter_label().get_text() != "Fetching..."; });
        return view;
    }
};

TEST(ResultViewCharts, CommentsAreRecognisedWhateverTheirCaseAndKeepTheColumnsCase)
{
    struct Case {
        const char* query;
        bool mongo;
        const char* prefix;
    };
    for (const Case& c : {Case{"-- ostrel barchart x: month, y: total\nSELECT 1", false, "-- ostrel barchart"},
                          Case{"  -- BARCHART x:Day, y:Total\nSELECT 1", false, "-- barchart"},
                          Case{"-- chartjunk\nSELECT 1", false, "-- chart"},
                          Case{"-- first\n-- barchart x: a\nSELECT 1", false, ""},
                          Case{"// piechart value:n, label:k", true, "// piechart"},
                          Case{"-- piechart value:n", true, ""}, Case{"SELECT 1", false, ""}}) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ResultView::find_chart_prefix(c.query, c.mongo), c.prefix);
    }

    const ChartInfo bar = ResultView::get_chart_info_from_comment(
        "-- ostrel BarChart x: Month, y: Total, y: Count, y:, junk\nSELECT 1", "-- ostrel barchart");
    EXPECT_EQ(bar.x, "Month");
    EXPECT_EQ(bar.y, (std::vector<std::string>{"Total", "Count"}));
    const ChartInfo pie = ResultView::get_chart_info_from_comment("-- PieChart value:Amount, label:Region", "-- piechart");
    EXPECT_EQ(pie.value, "Amount");
    EXPECT_EQ(pie.label, "Region");
    const ChartInfo empty = ResultView::get_chart_info_from_comment("-- chart", "-- chart");
    EXPECT_EQ(empty.x, "");
    EXPECT_TRUE(empty.y.empty());
}

TEST(ResultViewCharts, ChartColumnsAreTheResultsColumnsOfThatName)
{
    SQLColumnList columns;
    for (const char* name : {"Day", "Total", "total", "TotalAmount"})
        columns.push_back(SQLColumn::create(name, 0, 0, 0, "text", name, ""));
    // Exactly that name first; case-sensitive names stay apart.
    EXPECT_EQ(ResultView::resolve_chart_column("Total", columns), "Total");
    EXPECT_EQ(ResultView::resolve_chart_column("total", columns), "total");
    // A name in another case finds the only column it can mean.
    EXPECT_EQ(ResultView::resolve_chart_column("day", columns), "Day");
    EXPECT_EQ(ResultView::resolve_chart_column("totalamount", columns), "TotalAmount");
    // Ambiguous or unknown names stay as written.
    EXPECT_EQ(ResultView::resolve_chart_column("TOTAL", columns), "TOTAL");
    EXPECT_EQ(ResultView::resolve_chart_column("nothing", columns), "nothing");
}

TEST(ResultViewCounts, RowCountsAreGroupedAndNameTheAutomaticLimit)
{
    auto result = make_result({"a"}, {});
    for (int i = 0; i < 1234; ++i)
        result->rows->push_back(result->rows->empty() ? nullptr : result->rows->front());
    EXPECT_EQ(ResultView::row_count_text(*result), "1,234 rows");
    auto limited = make_result({"a"}, std::vector<std::vector<std::string>>(500, {"x"}));
    limited->is_auto_limit = true;
    limited->auto_row_limit = 500;
    EXPECT_EQ(ResultView::row_count_text(*limited), "500 rows (auto limit 500 rows)");
    limited->auto_row_limit = 0;
    EXPECT_EQ(ResultView::row_count_text(*limited), "500 rows");
}

TEST_F(ResultViewTest, EachResultGetsANumberedTabAndTheNewestIsCurrent)
{
    Gtk::Notebook& notebook = tabs_view->get_notebook();
    show(make_result({"a"}, {{"1"}}));
    EXPECT_FALSE(notebook.get_show_tabs());
    ResultView* second = show(make_result({"a"}, {{"2"}}));
    EXPECT_TRUE(notebook.get_show_tabs());
    EXPECT_EQ(notebook.get_current_page(), 1);
    auto* header = dynamic_cast<Layouts::ResultTabHeader*>(notebook.get_tab_label(*second));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->get_label(), "Result 2");
    tabs_view->clear_tabs();
    EXPECT_EQ(notebook.get_n_pages(), 0);
    EXPECT_FALSE(notebook.get_show_tabs());
}

TEST_F(ResultViewTest, MessagesErrorsAndEmptyResultsShowTheirSubView)
{
    auto failed = make_result({}, {});
    failed->status = SQL_RESULT_STATUS_ERROR;
    failed->message = "no such table: x";
    ResultView* error = show(failed);
    EXPECT_EQ(error->get_counter_label().get_text(), "Error");
    EXPECT_EQ(error->get_stack().get_visible_child_name(), "message");
    EXPECT_EQ(error->get_message().get_text(), "no such table: x");

    auto update = make_result({}, {});
    update->rows_affected = 7;
    ResultView* affected = show(update);
    EXPECT_EQ(affected->get_message().get_text(), "7 rows affected");

    auto empty = make_result({"a"}, {});
    empty->message = "done";
    EXPECT_EQ(show(empty)->get_stack().get_visible_child_name(), "message");
    tabs_view->current_tab = "chart_view";
    EXPECT_EQ(show(make_result({"a"}, {}))->get_stack().get_visible_child_name(), "chart_view");

    // A toggle chooses the sub-view of the next results too; the active
    // toggle stays active when clicked again.
    tabs_view->current_tab = "data_view";
    ResultView* rows = show(make_result({"a"}, {{"1"}}));
    EXPECT_EQ(rows->get_stack().get_visible_child_name(), "data_view");
    rows->get_message_button().clicked();
    EXPECT_EQ(rows->get_stack().get_visible_child_name(), "message");
    EXPECT_TRUE(rows->get_message_button().get_active());
    EXPECT_FALSE(rows->get_data_button().get_active());
    rows->get_message_button().clicked();
    EXPECT_TRUE(rows->get_message_button().get_active());
    EXPECT_EQ(tabs_view->current_tab, "message");
    EXPECT_EQ(show(make_result({"a"}, {{"1"}}))->get_stack().get_visible_child_name(), "message");
}

// Rows of a table are editable only when the result holds the table's key,
// whatever the database: an edit without it could change many rows.
TEST_F(ResultViewTest, RowsWithoutTheirTablesKeyAreReadOnlyOnEveryDriver)
{
    auto facade = Models::DriverModel::create(Models::ConnectionModel::create());
    facade->conn->set_db_driver(std::string("MySQL"));
    auto table = SQLItem::create("", "t", SQL_ITEM_TYPE_TABLE, false, facade);
    table->primary = SQLPrimary::create({"id"}, "");
    struct Case {
        const char* name;
        std::vector<std::string> columns;
        std::size_t read_only;
        bool meta_loaded;
        bool editable;
    };
    for (const Case& c : {Case{"key present", {"id", "name"}, 0, true, true},
                          Case{"key missing", {"name"}, 0, true, false},
                          Case{"key read-only", {"id", "name"}, 1, true, false},
                          Case{"metadata not loaded", {"id", "name"}, 0, false, false}}) {
        SCOPED_TRACE(c.name);
        table->is_meta_loaded = c.meta_loaded;
        auto result = make_result(c.columns, {std::vector<std::string>(c.columns.size(), "1")}, "", c.read_only);
        result->item = table;
        ResultView* view = show(result);
        EXPECT_EQ(view->get_data_view().options.allow_editing, c.editable);
        EXPECT_EQ(result->missing_key, !c.editable);
    }
    // A result of no table has no key to miss.
    auto free = make_result({"x"}, {{"1"}});
    EXPECT_TRUE(show(free)->get_data_view().options.allow_editing);
    EXPECT_FALSE(free->missing_key);
}

TEST_F(ResultViewTest, AChartCommentOpensTheChartOfTheNamedColumns)
{
    auto result = make_result({"Day", "Total", "total"}, {{"mon", "3", "4"}},
                              "-- BARCHART x:day, y:Total\nSELECT Day, Total, total FROM t");
    ResultView* view = show(result);
    EXPECT_EQ(view->get_stack().get_visible_child_name(), "chart_view");
    EXPECT_EQ(view->get_chart_view().get_kind(), Layouts::ResultChart::BAR);
    EXPECT_EQ(view->get_chart_view().get_x(), "Day");
    EXPECT_EQ(view->get_chart_view().get_y(), std::vector<std::string>{"Total"});
    settle();
    draw_to_png(*host_window, "result-chart");

    auto pie = make_result({"n", "k"}, {{"1", "a"}}, "// piechart value:n, label:k");
    pie->is_mongo_shell = true;
    ResultView* pie_view = show(pie);
    EXPECT_EQ(pie_view->get_chart_view().get_kind(), Layouts::ResultChart::PIE);
    EXPECT_EQ(pie_view->get_chart_view().get_value(), "n");
}

TEST_F(ResultViewTest, EscapeClearsTheFindBarThenClosesIt)
{
    ResultView* view = show(make_result({"a"}, {{"apple"}, {"pear"}, {"grape"}}));
    // Other tests' windows on the display may hold the focus: the window is
    // told it has it, as the window manager would.
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.in = TRUE;
    focus->focus_change.window = GDK_WINDOW(g_object_ref(host_window->get_window()->gobj()));
    gtk_widget_send_focus_change(GTK_WIDGET(host_window->gobj()), focus);
    gdk_event_free(focus);
    view->show_search();
    EXPECT_TRUE(view->get_data_view().get_search_visible());
    EXPECT_TRUE(view->get_result_search().get_visible());
    view->get_result_search().get_entry().set_text("ap");
    // The grid keeps the rows that contain the text.
    ASSERT_TRUE(run_until([&] { return view->get_data_view().get_model()->children().size() == 2; }));
    view->get_result_search().focus_on_search_entry();
    ASSERT_TRUE(run_until([&] { return view->get_result_search().entry_is_focused(); }));
    window->signal_request_escape().emit();
    EXPECT_EQ(view->get_result_search().get_entry().get_text(), "");
    EXPECT_EQ(view->get_data_view().get_model()->children().size(), 3u);
    EXPECT_TRUE(view->get_data_view().get_search_visible());
    window->signal_request_escape().emit();
    EXPECT_FALSE(view->get_data_view().get_search_visible());
    EXPECT_FALSE(view->get_result_search().get_visible());
}

} // namespace
} // namespace Ostrel::Test
