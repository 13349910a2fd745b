#include "layouts/workspace.hpp"

#include "drivers/sql_database.hpp"
#include "layouts/console_view.hpp"
#include "layouts/query_tree_view.hpp"
#include "layouts/table_view.hpp"
#include "models/filter_model.hpp"
#include "workspace_test_env.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::Workspace;

TEST(WorkspaceTraffic, TheSpeedTextGrowsFromBytesToMegabytes)
{
    struct Case {
        int64_t in, out;
        const char* text;
    };
    for (const Case& c : {Case{600, 500, "1 KB/s"}, Case{999, 0, "999 B/s"}, Case{1000, 0, "1 KB/s"},
                          Case{999999, 0, "999 KB/s"}, Case{1000000, 0, "1.00 MB/s"},
                          Case{2500000, 1234567, "3.73 MB/s"}, Case{0, 0, "0 B/s"}})
        EXPECT_EQ(Workspace::traffic_text(c.in, c.out), c.text) << c.in << "+" << c.out;
}

class WorkspaceTest : public ConnectedWorkspace {
protected:
    void TearDown() override
    {
        Workspace::set_password_prompt(nullptr);
        Workspace::set_access_token_provider(nullptr);
        ConnectedWorkspace::TearDown();
    }
};

TEST_F(WorkspaceTest, TrafficShowsOnlyForTheCurrentWorkspace)
{
    workspace->report_traffic(600, 500);
    EXPECT_EQ(window->headerbar.speed_label().get_text(), "1 KB/s");
    EXPECT_TRUE(window->headerbar.speed_label().get_visible());
    window->add_workspace();
    window->headerbar.set_status_speed("");
    workspace->report_traffic(999, 0);
    EXPECT_EQ(window->headerbar.speed_label().get_text(), "");
}

TEST_F(WorkspaceTest, LoadingChangesAreAnnouncedOnlyWhenTheStateChanges)
{
    std::vector<bool> announced;
    workspace->signal_loading_changed().connect([&](bool loading) { announced.push_back(loading); });
    workspace->end_database_task();
    workspace->begin_database_task();
    workspace->begin_database_task();
    workspace->end_database_task();
    workspace->end_database_task();
    workspace->end_database_task();
    EXPECT_EQ(announced, (std::vector<bool>{true, false}));
    EXPECT_FALSE(workspace->get_is_loading());
}

TEST_F(WorkspaceTest, WithoutAConnectionTheSidebarStaysAndTheTabTitleIsEmpty)
{
    bool toggled = false;
    workspace->signal_left_sidebar_toggled().connect([&](bool) { toggled = true; });
    test_settings().set_is_hide_left_sidebar(0);
    workspace->set_left_sidebar_active(false);
    EXPECT_TRUE(workspace->get_left_sidebar_active());
    EXPECT_FALSE(toggled);
    EXPECT_EQ(test_settings().get_is_hide_left_sidebar(), 0);
    EXPECT_EQ(workspace->get_current_tab_title(), "");
}

TEST_F(WorkspaceTest, TheLeftSidebarGoesAndComesBackOnceConnected)
{
    open_and_settle();
    std::vector<bool> toggles;
    workspace->signal_left_sidebar_toggled().connect([&](bool active) { toggles.push_back(active); });
    workspace->toggle_left_sidebar();
    EXPECT_FALSE(workspace->get_left_sidebar_active());
    EXPECT_EQ(workspace->get_child1(), nullptr);
    EXPECT_EQ(test_settings().get_is_hide_left_sidebar(), 1);
    EXPECT_FALSE(window->workspace_tab->get_notebook().get_style_context()->has_class("qx-left-sidebar"));
    workspace->toggle_left_sidebar();
    EXPECT_EQ(workspace->get_child1(), &workspace->sidebar_stack);
    EXPECT_EQ(toggles, (std::vector<bool>{false, true}));
    EXPECT_TRUE(window->workspace_tab->get_notebook().get_style_context()->has_class("qx-left-sidebar"));
    workspace->open_item(item("orders"));
    EXPECT_EQ(workspace->get_current_tab_title(), "  :  orders");
}

TEST_F(WorkspaceTest, TheReconnectQuestionIsAskedOnceAndCancelEndsTheReconnectingStateLater)
{
    open_and_settle();
    for (int i = 0; i < 3; ++i)
        workspace->show_reconnect_if_needed();
    EXPECT_EQ(dialogs_of(*window).size(), 1u);
    EXPECT_TRUE(workspace->get_is_reconnecting());
    window->update_title();
    EXPECT_EQ(window->get_title(), "Reconnecting...");
    Gtk::MessageDialog* question = wait_for_message(*window);
    ASSERT_NE(question, nullptr);
    question->response(Gtk::RESPONSE_CANCEL);
    EXPECT_TRUE(workspace->get_is_reconnecting());
    const auto cancelled = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_until([&] { return !workspace->get_is_reconnecting(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(900));
    EXPECT_EQ(window->get_title(), facade()->get_connection_title());
}

TEST_F(WorkspaceTest, DisconnectingKeepsTheTabsAndMarksTheConnection)
{
    open_and_settle();
    workspace->open_item(item("orders"));
    int closed = 0;
    workspace->signal_connection_closed().connect([&] { ++closed; });
    workspace->disconnect_connection();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(facade()->status, SQL_DRIVER_STATUS_DISCONNECTED);
    EXPECT_FALSE(workspace->get_is_loading());
    EXPECT_EQ(workspace->tabs_count(), 1);
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "tab_view");
    EXPECT_NE(window->get_title().find("is disconnected! Tap to reconnect..."), std::string::npos);
}

TEST_F(WorkspaceTest, AConnectionThatAsksForItsPasswordClosesWhenThePromptIsCancelled)
{
    conn->set_db_use_command_line_password(PASSWORD_INPUT_TYPE_ASK_EVERY_TIME);
    std::vector<std::string> asked;
    std::optional<std::string> answer;
    Workspace::set_password_prompt([&](Workspace&, const std::string& name) {
        asked.push_back(name);
        return answer;
    });
    workspace->init_connection(conn, std::nullopt);
    EXPECT_EQ(asked, std::vector<std::string>{conn->get_name().value_or("")});
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "connection_form");
    EXPECT_EQ(facade(), nullptr);
    EXPECT_FALSE(workspace->connection_service->temp_password.has_value());

    // A typed password goes to the next open only, which takes it.
    answer = "typed secret";
    workspace->init_connection(conn, std::nullopt);
    ASSERT_TRUE(wait_until_settled());
    EXPECT_FALSE(workspace->connection_service->temp_password.has_value());
}

TEST_F(WorkspaceTest, ThePasswordPromptShowsTheConnectionNameLiterally)
{
    std::string shown;
    Glib::signal_idle().connect_once([&] {
        for (Gtk::Dialog* dialog : dialogs_of(*window)) {
            if (dialog->get_title() != "Password Required")
                continue;
            for (Gtk::Widget* child : dialog->get_content_area()->get_children()) {
                if (auto* label = dynamic_cast<Gtk::Label*>(child); label && label->get_use_markup())
                    shown = label->get_text();
            }
            settle(100);
            draw_to_png(*dialog, "password-prompt");
            dialog->response(Gtk::RESPONSE_CANCEL);
        }
    });
    EXPECT_EQ(workspace->prompt_for_password("<prod> & co"), std::nullopt);
    EXPECT_EQ(shown, "<prod> & co");
}

TEST_F(WorkspaceTest, OnlyTheLatestSignInOpensAndAFailedOneClosesTheWorkspace)
{
    auto make = [] {
        auto entra = Models::ConnectionModel::create();
        entra->set_db_driver(std::string("MicrosoftSQLServer"));
        entra->set_db_user_role(std::string("Microsoft Entra ID"));
        entra->set_name(std::string("cloud"));
        return entra;
    };
    auto first = make();
    auto second = make();
    std::vector<Workspace::AccessTokenDone> pending;
    std::vector<Glib::RefPtr<Gio::Cancellable>> cancellables;
    Workspace::set_access_token_provider(
        [&](Gtk::Window&, const Workspace::ConnectionPtr&, const Glib::RefPtr<Gio::Cancellable>& cancellable,
            Workspace::AccessTokenDone done) {
            pending.push_back(done);
            cancellables.push_back(cancellable);
        });
    int finished = 0;
    workspace->signal_sign_in_finished().connect([&] { ++finished; });
    workspace->init_connection(first, std::nullopt);
    EXPECT_TRUE(workspace->is_signing_in());
    EXPECT_EQ(workspace->get_sign_in_conn(), first);
    workspace->init_connection(second, std::nullopt);
    EXPECT_EQ(workspace->get_sign_in_conn(), second);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(cancellables[0]->is_cancelled());

    // The first request ends cancelled: its answer changes nothing.
    pending[0](std::nullopt, std::nullopt);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "tab_view");
    EXPECT_TRUE(workspace->is_signing_in());

    // The second fails: its message is shown and the workspace closes.
    pending[1](std::nullopt, std::string("The sign-in was refused."));
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(workspace->is_signing_in());
    EXPECT_EQ(workspace->get_sign_in_conn(), nullptr);
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "connection_form");
    Gtk::MessageDialog* error = wait_for_message(*window);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->property_text().get_value(), "The sign-in was refused.");
    error->response(Gtk::RESPONSE_OK);
}

// The filtered object opens in the new workspace when its connection first
// becomes active, and once: reloading that workspace later leaves its tabs
// as the user left them.
TEST_F(WorkspaceTest, AFilteredObjectOpensInTheOtherDatabaseOnce)
{
    open_and_settle();
    auto filter = Models::FilterModel::create(std::string("name"), std::string("="));
    filter->set_content(std::string("Brian"));
    const std::string schema = item("customers")->schema;
    workspace->open_database_then_add_and_apply_filter(SQLDatabase::create("main"), schema, "customers", filter);
    ASSERT_EQ(window->workspace_tab->get_workspaces().size(), 2u);
    Workspace* other = window->get_current_workspace();
    ASSERT_NE(other, workspace);
    Gtk::Notebook& nb = *other->tab_view().notebook;
    ASSERT_TRUE(run_until([&] { return nb.get_n_pages() == 1; }));
    auto* table = dynamic_cast<Layouts::TableView*>(nb.get_nth_page(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_item()->name, "customers");
    ASSERT_TRUE(run_until([&] { return grid_rows(table->data_view->get_grid()) == 1; }));
    EXPECT_TRUE(table->data_view->is_filter_shown());
    EXPECT_TRUE(table->data_view->get_filter_bar().get_visible());
    EXPECT_NE(table->data_view->get_condition().find("Brian"), std::string::npos);
    shot("filtered-in-other-database");

    other->close_current_tab();
    EXPECT_EQ(nb.get_n_pages(), 0);
    other->get_driver()->reload();
    ASSERT_TRUE(run_until([&] { return !other->get_is_loading(); }));
    settle(200);
    EXPECT_EQ(nb.get_n_pages(), 0);
}

TEST_F(WorkspaceTest, SavedQueryListsOfEveryWorkspaceReload)
{
    window->add_workspace();
    Workspace* second = window->get_current_workspace();
    const int before = workspace->item_view().query_tree_view->get_show_count();
    const int second_before = second->item_view().query_tree_view->get_show_count();
    second->reload_queries_lists();
    EXPECT_GT(workspace->item_view().query_tree_view->get_show_count(), before);
    EXPECT_GT(second->item_view().query_tree_view->get_show_count(), second_before);
}

TEST_F(WorkspaceTest, ClosingTheConnectionReturnsToTheListAndEmptiesTheTabArea)
{
    open_and_settle();
    workspace->open_item(item("orders"));
    workspace->new_editor_tab();
    tabs().create_split(*tabs().get_focused_notebook());
    // Logged just before the close: it does not show up in the emptied console.
    tabs().log_to_console("SELECT 1;");
    int closed = 0;
    workspace->signal_connection_closed().connect([&] { ++closed; });
    workspace->close_connection();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "connection_form");
    EXPECT_EQ(workspace->sidebar_stack.get_visible_child_name(), "connection_view");
    EXPECT_EQ(tabs().tabs_count(), 0);
    EXPECT_EQ(tabs().get_notebooks().size(), 1u);
    EXPECT_EQ(window->workspace_tab->get_header(*workspace)->get_label(), "New...");
    EXPECT_TRUE(tree().get_item_map().empty());
    settle(50);
    EXPECT_EQ(tabs().get_console().get_text(), "");
    EXPECT_TRUE(workspace->connection_service->is_shutdown);
}

} // namespace
} // namespace Ostrel::Test
