// A user's way through a workspace against a real database: open a saved
// connection, open tables in preview and kept tabs, run queries into result
// tabs, split the tab area, walk the history, reconnect after the connection
// was lost and close with staged changes. Each database kind the tests can
// reach is one parameter.

#include "workspace_test_env.hpp"

#include "drivers/sql_row.hpp"
#include "layouts/connection_form.hpp"
#include "layouts/connection_view.hpp"
#include "layouts/console_view.hpp"
#include "layouts/query_view.hpp"
#include "layouts/result_tab_view.hpp"
#include "layouts/result_view.hpp"
#include "layouts/table_view.hpp"
#include "layouts/view_view.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::MainTabHeader;
using Layouts::QueryView;
using Layouts::TableView;
using Layouts::ViewView;

class WorkspaceFlow : public ConnectedWorkspace, public ::testing::WithParamInterface<DriverCase> {
protected:
    WorkspaceFlow() : ConnectedWorkspace(GetParam()) {}

    // Selects the object's row in the sidebar as a click does.
    void click_in_sidebar(const std::string& name)
    {
        auto row = sidebar_row(name);
        ASSERT_TRUE(row) << name << " is not listed";
        tree().get_item_list().set_selected(row);
    }
    // Activates the row as a double click does.
    void activate_in_sidebar(const std::string& name)
    {
        auto row = sidebar_row(name);
        ASSERT_TRUE(row) << name << " is not listed";
        row->emit_activated();
    }

    Gtk::Widget* page_titled(Gtk::Notebook& nb, const std::string& title)
    {
        const auto titles = titles_of(nb);
        auto it = std::find(titles.begin(), titles.end(), title);
        return it == titles.end() ? nullptr : nb.get_nth_page(static_cast<int>(it - titles.begin()));
    }

    static std::string markup_of(Gtk::Notebook& nb, Gtk::Widget& page)
    {
        auto* header = dynamic_cast<MainTabHeader*>(nb.get_tab_label(page));
        return header ? std::string(header->get_label().get_label()) : std::string();
    }

    static bool rows_shown(Gtk::Widget* page, int rows)
    {
        Layouts::TableDataView* data = Layouts::MainTabView::get_table_data_view_for_page(page);
        return data && grid_rows(data->get_grid()) == rows;
    }

    // Runs the text in a new query tab and waits for its results.
    QueryView* run_in_new_query_tab(const std::string& text)
    {
        QueryView* query = tabs().new_editor_tab();
        query->set_text(text);
        bool finished = false;
        sigc::connection done = query->signal_run_finished().connect([&] { finished = true; });
        query->run_all_queries();
        EXPECT_TRUE(run_until([&] { return finished; }));
        done.disconnect();
        // The result views load from idle callbacks.
        run_until([&] {
            for (auto* view : query->get_result_tab_view().get_result_views()) {
                if (view->get_counter_label().get_text() == "Fetching...")
                    return false;
            }
            return true;
        });
        return query;
    }
};

TEST_P(WorkspaceFlow, OpensASavedConnectionFromTheList)
{
    auto service = Services::SettingService::instance();
    service->append_connection(conn);
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "connection_form");
    EXPECT_EQ(workspace->sidebar_stack.get_visible_child_name(), "connection_view");
    auto& list = *workspace->connection_view;
    const auto& listed = list.get_connections();
    auto it = std::find(listed.begin(), listed.end(), conn);
    ASSERT_NE(it, listed.end());
    const int index = static_cast<int>(it - listed.begin());
    list.get_list().select_row(*list.get_list().get_row_at_index(index));
    EXPECT_TRUE(workspace->connection_form->get_connect_button().get_sensitive());
    shot(std::string("workspace-connection-list-") + GetParam().name);

    workspace->connection_form->get_connect_button().clicked();
    ASSERT_TRUE(wait_until_settled());
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "tab_view");
    EXPECT_EQ(workspace->sidebar_stack.get_visible_child_name(), "item_view");
    std::vector<std::string> names;
    for (const auto& [listed_item, row] : tree().get_item_map())
        names.push_back(listed_item->name);
    for (const char* expected : {"customers", "orders", "big_orders"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(window->get_title(), facade()->get_connection_title());
    EXPECT_EQ(tabs().tabs_count(), 0);
    shot(std::string("workspace-connected-") + GetParam().name);
    service->remove_connection(conn);
}

TEST_P(WorkspaceFlow, TableTabsFollowThePreviewRule)
{
    open_and_settle();
    Gtk::Notebook& nb = *tabs().notebook;
    EXPECT_FALSE(nb.get_show_tabs());

    click_in_sidebar("customers");
    EXPECT_EQ(titles_of(nb), std::vector<std::string>{"customers"});
    Gtk::Widget* customers = nb.get_nth_page(0);
    EXPECT_EQ(markup_of(nb, *customers), "<i>customers</i>");
    ASSERT_TRUE(run_until([&] { return rows_shown(customers, 3); }));
    EXPECT_EQ(window->get_title(), facade()->get_connection_title() + "  :  " +
                                       workspace->tab_view().get_active_tab_title());

    // The next object takes the preview tab's place.
    click_in_sidebar("orders");
    EXPECT_EQ(titles_of(nb), std::vector<std::string>{"orders"});
    Gtk::Widget* orders = nb.get_nth_page(0);
    ASSERT_TRUE(run_until([&] { return rows_shown(orders, 4); }));

    // Activating the row keeps the tab; the next object opens beside it.
    activate_in_sidebar("orders");
    EXPECT_EQ(markup_of(nb, *orders), "orders");
    click_in_sidebar("customers");
    EXPECT_EQ(titles_of(nb), (std::vector<std::string>{"orders", "customers"}));
    // Choosing an object that is open only switches to its tab.
    click_in_sidebar("orders");
    EXPECT_EQ(nb.get_current_page(), 0);
    EXPECT_EQ(nb.get_n_pages(), 2);

    // "Always open item in new tab": a kept tab at the end.
    test_settings().set_open_tab_mode(0);
    click_in_sidebar("big_orders");
    EXPECT_EQ(titles_of(nb), (std::vector<std::string>{"orders", "customers", "big_orders"}));
    auto* view = dynamic_cast<ViewView*>(nb.get_nth_page(2));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->get_is_strong());
    ASSERT_TRUE(run_until([&] { return rows_shown(view, 2); }));
    EXPECT_TRUE(nb.get_show_tabs());
    shot(std::string("table-tabs-") + GetParam().name);

    // The structure page loads when it is first shown.
    view->show_structure();
    EXPECT_TRUE(view->get_structure_loaded());
    EXPECT_EQ(view->get_visible_child_name(), "structure_view");
}

TEST_P(WorkspaceFlow, QueriesRunThroughSafeModeIntoResultTabsAndTheConsole)
{
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    open_and_settle();
    QueryView* query = run_in_new_query_tab(
        "SELECT * FROM customers ORDER BY id;\n"
        "SELECT customer_id, SUM(total) AS spent FROM orders GROUP BY customer_id ORDER BY customer_id;\n");
    EXPECT_TRUE(query->is_primary());
    auto views = query->get_result_tab_view().get_result_views();
    ASSERT_EQ(views.size(), 2u);
    Gtk::Notebook& results = query->get_result_tab_view().get_notebook();
    EXPECT_EQ(results.get_current_page(), 1);
    EXPECT_TRUE(results.get_show_tabs());
    EXPECT_EQ(views[0]->get_counter_label().get_text(), "3 rows");
    EXPECT_EQ(grid_titles(views[1]->get_data_view()), (std::vector<std::string>{"customer_id", "spent"}));
    EXPECT_EQ(grid_cell(views[1]->get_data_view(), 0, 1), "25");
    EXPECT_EQ(views[1]->get_stack().get_visible_child_name(), "data_view");
    const std::string console = tabs().get_console().get_text();
    EXPECT_NE(console.find("SELECT * FROM customers ORDER BY id;"), std::string::npos) << console;
    EXPECT_EQ(window->get_title(), facade()->get_connection_title() + "  :  SQL Query");
    shot(std::string("query-results-") + GetParam().name);

    // A failing statement ends the run with its error.
    QueryView* failing = run_in_new_query_tab("SELECT * FROM no_such_table;");
    EXPECT_FALSE(failing->is_primary());
    auto failed = failing->get_result_tab_view().get_result_views();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]->get_counter_label().get_text(), "Error");
    EXPECT_EQ(failed[0]->get_stack().get_visible_child_name(), "message");
    EXPECT_NE(failed[0]->get_message().get_text().find("no_such_table"), std::string::npos);
}

TEST_P(WorkspaceFlow, SplitsCollapseAndHistoryWalksBackAndForth)
{
    open_and_settle();
    test_settings().set_open_tab_mode(0);
    Gtk::Notebook& nb = *tabs().notebook;
    for (const char* name : {"customers", "orders", "big_orders"})
        workspace->open_item(item(name));
    EXPECT_EQ(titles_of(nb), (std::vector<std::string>{"customers", "orders", "big_orders"}));
    auto* state = tabs().get_notebook_state(nb);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->back_button->get_sensitive());
    EXPECT_FALSE(state->forward_button->get_sensitive());

    workspace->go_back();
    workspace->go_back();
    EXPECT_EQ(nb.get_current_page(), 0);
    EXPECT_TRUE(state->forward_button->get_sensitive());
    workspace->go_forward();
    EXPECT_EQ(nb.get_current_page(), 1);

    // A closed tab is opened again when the history reaches it.
    workspace->go_forward();
    EXPECT_EQ(nb.get_current_page(), 2);
    tabs().close_page_for_notebook(nb, 1);
    EXPECT_EQ(titles_of(nb), (std::vector<std::string>{"customers", "big_orders"}));
    workspace->go_back();
    EXPECT_EQ(titles_of(nb), (std::vector<std::string>{"customers", "big_orders", "orders"}));
    EXPECT_EQ(nb.get_current_page(), 2);

    // Splitting opens the current tab again in a new notebook on the right,
    // which takes the focus.
    nb.set_current_page(0);
    tabs().create_split(nb);
    ASSERT_EQ(tabs().get_notebooks().size(), 2u);
    Gtk::Notebook& right = *tabs().get_notebooks()[1];
    EXPECT_EQ(titles_of(right), std::vector<std::string>{"customers"});
    EXPECT_EQ(tabs().get_focused_notebook(), &right);
    EXPECT_TRUE(right.get_style_context()->has_class("main-tabs"));
    EXPECT_TRUE(nb.get_style_context()->has_class("qx-inactive-bar"));
    EXPECT_TRUE(tabs().get_notebook_state(right)->close_button->get_visible());
    ASSERT_TRUE(run_until([&] { return rows_shown(right.get_nth_page(0), 3); }));
    EXPECT_EQ(tabs().notebooks_in_order(), (std::vector<Gtk::Notebook*>{&nb, &right}));
    shot(std::string("split-") + GetParam().name);

    // Closing its last tab closes the split.
    workspace->close_current_tab();
    EXPECT_TRUE(run_until([&] { return tabs().get_notebooks().size() == 1; }));
    EXPECT_EQ(tabs().get_focused_notebook(), &nb);
    EXPECT_FALSE(nb.get_style_context()->has_class("qx-inactive-bar"));
    EXPECT_FALSE(tabs().get_notebook_state(nb)->close_button->get_visible());
    EXPECT_EQ(tabs().tabs_count(), 3);
    shot(std::string("split-collapsed-") + GetParam().name);
}

TEST_P(WorkspaceFlow, ReconnectsAfterTheConnectionIsLost)
{
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    open_and_settle();
    // Kept tabs: the query tab opens beside the table's.
    test_settings().set_open_tab_mode(0);
    workspace->open_item(item("customers"));
    Gtk::Notebook& nb = *tabs().notebook;
    ASSERT_TRUE(run_until([&] { return rows_shown(nb.get_nth_page(0), 3); }));
    auto before = facade();
    GetParam().lose_connection(*before);

    run_in_new_query_tab("SELECT name FROM customers;");
    Gtk::MessageDialog* question = wait_for_message(*window);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->property_text().get_value(), "Database is disconnected.");
    EXPECT_EQ(question->property_secondary_text().get_value(), "Would you like to reconnect?");
    EXPECT_TRUE(workspace->get_is_reconnecting());
    settle();
    draw_to_png(*question, std::string("reconnect-question-") + GetParam().name);
    // A second loss while the question is open asks nothing more.
    workspace->show_reconnect_if_needed();
    EXPECT_EQ(dialogs_of(*window).size(), 1u);

    question->response(Gtk::RESPONSE_OK);
    ASSERT_TRUE(run_until([&] { return facade() != before; }));
    ASSERT_TRUE(wait_until_settled());
    // The table tab follows the table of the new connection and shows its rows.
    auto* table = dynamic_cast<TableView*>(nb.get_nth_page(0));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(run_until([&] { return table->get_item()->driver.lock() == facade(); }));
    EXPECT_TRUE(run_until([&] { return rows_shown(table, 3); }));
    EXPECT_TRUE(run_until([&] { return !workspace->get_is_reconnecting(); }));
    shot(std::string("reconnected-") + GetParam().name);
}

TEST_P(WorkspaceFlow, ClosingWithStagedChangesAsksAndKeepsThemUntilDiscarded)
{
    open_and_settle();
    workspace->open_item(item("customers"));
    Gtk::Notebook& nb = *tabs().notebook;
    auto* table = dynamic_cast<TableView*>(nb.get_nth_page(0));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(run_until([&] { return rows_shown(table, 3); }));
    auto shown = table->data_view->get_grid().result;
    auto row = shown->rows->front();
    row->update_name("name", "Zed");
    table->get_item()->add_update(row, SQL_ROW_TYPE_DATA);
    ASSERT_TRUE(facade()->has_pending_changes());

    window->close_current_workspace();
    Gtk::MessageDialog* dialog = wait_for_message(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property_secondary_text().get_value(),
              "Discard all changes?\nTips: You can save the changes by pressing: Ctrl + S");
    dialog->response(Gtk::RESPONSE_CANCEL);
    ASSERT_TRUE(run_until([&] { return dialogs_of(*window).empty(); }));
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "tab_view");
    EXPECT_EQ(tabs().tabs_count(), 1);
    EXPECT_TRUE(facade()->has_pending_changes());

    window->close_current_workspace();
    dialog = wait_for_message(*window);
    ASSERT_NE(dialog, nullptr);
    dialog->response(Gtk::RESPONSE_ACCEPT);
    // The only workspace stays, back on the connection list.
    ASSERT_TRUE(run_until([&] { return workspace->main_stack.get_visible_child_name() == "connection_form"; }));
    EXPECT_EQ(window->workspace_tab->get_workspaces(), std::vector<Layouts::Workspace*>{workspace});
    EXPECT_EQ(tabs().tabs_count(), 0);
    EXPECT_EQ(facade(), nullptr);
    EXPECT_EQ(window->workspace_tab->get_header(*workspace)->get_label(), "New...");
    EXPECT_EQ(window->get_title(), Window::version_title());
    shot(std::string("closed-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Drivers, WorkspaceFlow, ::testing::Values(sqlite_case(), mariadb_case(), postgresql_case()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Ostrel::Test
