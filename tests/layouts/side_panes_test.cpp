// The console and the right sidebar around the notebooks, the sidebar stacks
// and the widths passed on to the grids of table tabs.

#include "layouts/console_view.hpp"
#include "layouts/history_tree_view.hpp"
#include "layouts/query_view.hpp"
#include "layouts/right_sidebar_container.hpp"
#include "layouts/row_detail_view.hpp"
#include "layouts/table_view.hpp"
#include "models/file_model.hpp"
#include "services/bell_service.hpp"
#include "workspace_test_env.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::MainTabView;

class SidePanesTest : public ConnectedWorkspace {
protected:
    void TearDown() override
    {
        test_settings().set_assistant_enabled(0);
        test_settings().set_disable_auto_save_queries(false);
        ConnectedWorkspace::TearDown();
    }
};

TEST_F(SidePanesTest, TheConsoleTogglesAndRemembersItsState)
{
    std::vector<bool> toggles;
    workspace->signal_console_toggled().connect([&](bool active) { toggles.push_back(active); });
    ASSERT_TRUE(workspace->get_console_active());
    workspace->set_console_active(false);
    EXPECT_FALSE(tabs().get_console().get_visible());
    EXPECT_EQ(test_settings().get_is_hide_console(), 1);
    workspace->set_console_active(true);
    EXPECT_EQ(test_settings().get_is_hide_console(), 0);
    EXPECT_EQ(toggles, (std::vector<bool>{false, true}));
    std::vector<bool> from_view;
    tabs().signal_console_toggled().connect([&](bool active) { from_view.push_back(active); });
    tabs().set_console_active(true);
    EXPECT_TRUE(from_view.empty());
}

TEST_F(SidePanesTest, TheRightSidebarKeepsTheWidthItWasGiven)
{
    open_and_settle();
    Gtk::Paned& paned = tabs().get_data_view_paned();
    const auto request = [&] {
        int width = 0, height = 0;
        paned.get_size_request(width, height);
        return width;
    };
    // The divider's own pixel counts to the sidebar's side here.
    const auto sidebar_width = [&] { return paned.get_allocated_width() - paned.get_position(); };
    ASSERT_FALSE(workspace->get_right_sidebar_active());
    EXPECT_EQ(request(), MainTabView::main_content_minimum_width);
    window->resize(1200, 700);
    ASSERT_TRUE(run_until([&] { return paned.get_allocated_width() > 900; })) << paned.get_allocated_width() << " "
                                                                              << window->get_allocated_width();

    std::vector<bool> toggled;
    workspace->signal_right_sidebar_toggled().connect([&](bool active) { toggled.push_back(active); });
    // Focusing a column of the hidden row detail shows it first.
    workspace->focus_row_detail_column("name");
    EXPECT_TRUE(workspace->get_right_sidebar_active());
    EXPECT_EQ(toggled, std::vector<bool>{true});
    EXPECT_EQ(request(), MainTabView::main_content_minimum_width + MainTabView::right_sidebar_minimum_width);
    EXPECT_EQ(test_settings().get_is_hide_right_sidebar(), 0);
    settle(100);
    EXPECT_NEAR(sidebar_width(), MainTabView::right_sidebar_minimum_width, 1);

    // The user drags it wider; hidden and shown again it keeps that width,
    // and a wider window gives its room to the notebooks.
    paned.set_position(paned.get_allocated_width() - 320);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.button = 1;
        event->button.window = GDK_WINDOW(g_object_ref(paned.get_window()->gobj()));
        gboolean handled = FALSE;
        g_signal_emit_by_name(paned.gobj(), type == GDK_BUTTON_PRESS ? "button-press-event" : "button-release-event",
                              event, &handled);
        gdk_event_free(event);
    }
    EXPECT_EQ(tabs().get_target_sidebar_width(), 320);
    workspace->toggle_right_sidebar();
    EXPECT_EQ(toggled, (std::vector<bool>{true, false}));
    settle(50);
    workspace->toggle_right_sidebar();
    settle(100);
    EXPECT_NEAR(sidebar_width(), 320, 1);
    window->resize(1400, 700);
    ASSERT_TRUE(run_until([&] { return paned.get_allocated_width() > 1100; }));
    settle(100);
    EXPECT_NEAR(sidebar_width(), 320, 1);
    EXPECT_EQ(tabs().clamp_data_view_position(10), MainTabView::main_content_minimum_width);
    shot("right-sidebar");
}

TEST_F(SidePanesTest, TheSelectedRowShowsInTheRowDetail)
{
    open_and_settle();
    workspace->set_right_sidebar_active(true);
    workspace->open_item(item("customers"));
    auto* table = dynamic_cast<Layouts::TableView*>(tabs().get_current_page());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(run_until([&] { return grid_rows(table->data_view->get_grid()) == 3; }));
    table->data_view->get_grid().get_selection()->select(Gtk::TreePath("1"));
    auto& detail = tabs().get_right_sidebar().get_row_detail();
    ASSERT_TRUE(run_until([&] { return !detail.get_lines().empty(); }));
    EXPECT_EQ(detail.get_lines(), (std::vector<std::string>{"id: 2", "name: Brian"}));
    shot("row-detail");
}

TEST_F(SidePanesTest, TheAssistantSwitchShowsOnlyWhileTheAssistantIsEnabled)
{
    auto& sidebar = tabs().get_right_sidebar();
    EXPECT_FALSE(sidebar.get_segment_buttons().get_visible());
    EXPECT_EQ(sidebar.get_stack().get_visible_child_name(), "detail");
    test_settings().set_assistant_enabled(1);
    Services::SettingService::instance()->signal_assistant_enabled_changed().emit();
    EXPECT_TRUE(sidebar.get_segment_buttons().get_visible());
    EXPECT_TRUE(sidebar.get_detail_button().get_active());
    sidebar.get_assistant_button().clicked();
    EXPECT_EQ(sidebar.get_stack().get_visible_child_name(), "assistant");
    EXPECT_TRUE(sidebar.get_assistant_button().get_active());
    EXPECT_FALSE(sidebar.get_detail_button().get_active());
    // The active segment stays active when clicked again.
    sidebar.get_assistant_button().clicked();
    EXPECT_TRUE(sidebar.get_assistant_button().get_active());
    sidebar.focus_row_detail_column("id");
    EXPECT_EQ(sidebar.get_stack().get_visible_child_name(), "detail");
    sidebar.get_assistant_button().clicked();
    test_settings().set_assistant_enabled(0);
    Services::SettingService::instance()->signal_assistant_enabled_changed().emit();
    EXPECT_FALSE(sidebar.get_segment_buttons().get_visible());
    EXPECT_EQ(sidebar.get_stack().get_visible_child_name(), "detail");
}

TEST_F(SidePanesTest, TheLeftSidebarSwitchesItsListsByIndex)
{
    auto& lists = workspace->item_view();
    lists.show_tab_index(2);
    lists.show_tab_index(2);
    EXPECT_EQ(lists.get_visible_child_name(), "history_tree_view");
    EXPECT_EQ(lists.current_tab, Layouts::TAB_VIEW_TYPE_HISTORY);
    EXPECT_TRUE(lists.history_tree_view->get_is_loaded());
    lists.show_tab_index(7);
    EXPECT_EQ(lists.get_visible_child_name(), "history_tree_view");
    EXPECT_EQ(lists.current_tab, Layouts::TAB_VIEW_TYPE_ITEMS);
    lists.show_tab_index(1);
    EXPECT_EQ(lists.get_visible_child_name(), "query_tree_view");
    EXPECT_EQ(Layouts::tab_view_type_from_index(-3), Layouts::TAB_VIEW_TYPE_ITEMS);
}

TEST_F(SidePanesTest, EachTablesGridLearnsTheWidthOfItsOwnNotebook)
{
    open_and_settle();
    test_settings().set_open_tab_mode(0);
    window->resize(1300, 700);
    workspace->open_item(item("customers"));
    tabs().create_split(*tabs().notebook);
    workspace->open_item(item("orders"));
    Gtk::Notebook& left = *tabs().notebook;
    Gtk::Notebook& right = *tabs().get_notebooks()[1];
    left.set_size_request(500, -1);
    const auto widths_passed_on = [&] {
        for (Gtk::Notebook* nb : {&left, &right}) {
            if (nb->get_allocated_width() <= 1)
                return false;
            for (int i = 0; i < nb->get_n_pages(); ++i) {
                auto* data = MainTabView::get_table_data_view_for_page(nb->get_nth_page(i));
                if (!data || data->get_effective_width() != nb->get_allocated_width())
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(run_until(widths_passed_on));
    EXPECT_EQ(right.get_n_pages(), 2);
    EXPECT_NE(left.get_allocated_width(), right.get_allocated_width());
}

// Closing other workspaces asks about unsaved query files, and a kept one
// keeps every workspace open.
TEST_F(SidePanesTest, AKeptUnsavedQueryKeepsTheOtherWorkspacesOpen)
{
    test_settings().set_disable_auto_save_queries(true);
    Layouts::Workspace* second = window->workspace_tab->add_workspace();
    auto file = Models::FileModel::create(Models::OSTREL_MODELS_FILE_TYPE_FILE, "/nonexistent/draft.sql", "",
                                          "draft.sql", "", 0);
    second->tab_view().open_file(file);
    auto* query = dynamic_cast<Layouts::QueryView*>(second->tab_view().get_current_page());
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(run_until([&] { return !query->is_loading_file(); }));
    query->get_editor().get_buffer()->set_text("SELECT 'draft';");
    ASSERT_TRUE(query->has_unsaved_changes());
    window->workspace_tab->select_workspace(workspace);

    window->workspace_tab->close_other_workspaces(workspace);
    Gtk::MessageDialog* dialog = wait_for_message(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window->get_current_workspace(), second);
    dialog->response(Gtk::RESPONSE_CANCEL);
    settle(50);
    EXPECT_EQ(window->workspace_tab->get_workspaces().size(), 2u);
    EXPECT_TRUE(dialogs_of(*window).empty());

    window->workspace_tab->close_other_workspaces(workspace);
    dialog = wait_for_message(*window);
    ASSERT_NE(dialog, nullptr);
    dialog->response(Gtk::RESPONSE_ACCEPT);
    settle(50);
    EXPECT_EQ(window->workspace_tab->get_workspaces(), std::vector<Layouts::Workspace*>{workspace});
}

} // namespace
} // namespace Ostrel::Test
