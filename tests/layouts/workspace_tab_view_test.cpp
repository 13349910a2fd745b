#include "layouts/workspace_tab_view.hpp"

#include "services/bell_service.hpp"
#include "workspace_test_env.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::Workspace;
using Layouts::WorkspaceTabView;

// A metrics board or diagram page of a workspace, as those pages will be.
class FakePage : public Gtk::Label, public Layouts::WorkspaceOwnedPage {
public:
    FakePage(Workspace& workspace, Layouts::TabType type) : Gtk::Label("page"), workspace_(workspace), type_(type)
    {
        toolbar_.set_title("Board toolbar");
        toolbar_.show_all();
    }

    Layouts::TabType get_tab_type() const override { return type_; }
    Workspace* get_workspace() const override { return &workspace_; }
    Gtk::Widget* get_toolbar() override { return &toolbar_; }
    void teardown() override { ++teardowns; }
    void sync_with_workspace() override { ++syncs; }

    static inline int teardowns = 0;
    static inline int syncs = 0;

private:
    Workspace& workspace_;
    Layouts::TabType type_;
    Gtk::HeaderBar toolbar_;
};

class WorkspaceTabViewTest : public ConnectedWorkspace {
protected:
    WorkspaceTabView& view() { return *window->workspace_tab; }
    Gtk::Notebook& notebook() { return view().get_notebook(); }

    void TearDown() override
    {
        WorkspaceTabView::set_page_factory(Layouts::TAB_TYPE_METRICS_BOARD, nullptr);
        WorkspaceTabView::set_page_factory(Layouts::TAB_TYPE_DIAGRAM, nullptr);
        ConnectedWorkspace::TearDown();
    }

    std::shared_ptr<Services::BellTask> running_task(Workspace* owner)
    {
        auto task = Services::BellTask::create(Services::OSTREL_SERVICES_BELL_TASK_KIND_EXPORT, "Export table",
                                               "a.csv", 0, "a.csv");
        task->set_workspace(owner->bell_workspace());
        workspace_test_app().bell_service()->add(task);
        return task;
    }
};

TEST_F(WorkspaceTabViewTest, TheStripShowsWithSeveralTabsAndTabsCycleBothWays)
{
    EXPECT_FALSE(notebook().get_show_tabs());
    Workspace* second = view().add_workspace();
    Workspace* third = view().add_workspace();
    EXPECT_TRUE(notebook().get_show_tabs());
    EXPECT_EQ(view().get_current_workspace(), third);
    EXPECT_EQ(view().get_header(*second)->get_label(), "New...");
    view().next_workspace();
    EXPECT_EQ(view().get_current_workspace(), workspace);
    view().previous_workspace();
    EXPECT_EQ(view().get_current_workspace(), third);

    std::vector<std::string> labels;
    for (Gtk::Widget* item : view().get_header(*second)->build_context_menu()->get_children()) {
        if (auto* menu_item = dynamic_cast<Gtk::MenuItem*>(item); menu_item && !dynamic_cast<Gtk::SeparatorMenuItem*>(item))
            labels.push_back(menu_item->get_label());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Close Workspace (Ctrl+W)", "Close other connections",
                                                 "New Workspace (Ctrl+N)"}));
    shot("three-workspaces");

    view().remove_workspace(*third);
    view().remove_workspace(*second);
    EXPECT_EQ(view().get_workspaces(), std::vector<Workspace*>{workspace});
    EXPECT_FALSE(notebook().get_show_tabs());
    // The last workspace stays, its connection closed.
    view().remove_workspace(*workspace);
    EXPECT_EQ(view().get_workspaces(), std::vector<Workspace*>{workspace});
}

TEST_F(WorkspaceTabViewTest, BoardsBelongToTheirWorkspaceAndGoWithItsConnection)
{
    int made = 0;
    WorkspaceTabView::set_page_factory(Layouts::TAB_TYPE_METRICS_BOARD, [&](Window&, Workspace& owner) {
        ++made;
        return Gtk::manage(new FakePage(owner, Layouts::TAB_TYPE_METRICS_BOARD));
    });
    // Without a connection there is no board.
    view().open_metrics_board();
    EXPECT_EQ(made, 0);

    open_and_settle();
    const std::string name = view().get_header(*workspace)->get_label();
    view().open_metrics_board();
    ASSERT_EQ(notebook().get_n_pages(), 2);
    Gtk::Widget* board = notebook().get_nth_page(1);
    EXPECT_EQ(view().get_header(*board)->get_label(), name);
    EXPECT_EQ(view().get_header(*board)->get_tab_type(), Layouts::TAB_TYPE_METRICS_BOARD);
    EXPECT_EQ(window->get_titlebar(), dynamic_cast<FakePage*>(board)->get_toolbar());
    EXPECT_EQ(view().get_current_workspace(), workspace);
    EXPECT_EQ(view().get_workspaces(), std::vector<Workspace*>{workspace});

    // Opening it again selects the board that is there.
    view().next_workspace();
    EXPECT_EQ(window->get_titlebar(), &window->headerbar);
    view().open_metrics_board();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(notebook().get_current_page(), 1);

    workspace->set_name("renamed");
    EXPECT_EQ(view().get_header(*board)->get_label(), "renamed");

    const int teardowns = FakePage::teardowns;
    workspace->close_connection();
    EXPECT_EQ(notebook().get_n_pages(), 1);
    EXPECT_EQ(FakePage::teardowns, teardowns + 1);
    EXPECT_EQ(window->get_titlebar(), &window->headerbar);
    EXPECT_FALSE(notebook().get_show_tabs());
}

TEST_F(WorkspaceTabViewTest, ADiagramTabClosesAloneAndReloadsWithItsWorkspace)
{
    WorkspaceTabView::set_page_factory(Layouts::TAB_TYPE_DIAGRAM, [](Window&, Workspace& owner) {
        return Gtk::manage(new FakePage(owner, Layouts::TAB_TYPE_DIAGRAM));
    });
    open_and_settle();
    view().open_diagram();
    ASSERT_EQ(notebook().get_n_pages(), 2);
    const int syncs = FakePage::syncs;
    workspace->reload_sidebar_items();
    EXPECT_EQ(FakePage::syncs, syncs + 1);
    // Closing the diagram's tab asks nothing and leaves the workspace.
    view().close_current_workspace();
    EXPECT_EQ(notebook().get_n_pages(), 1);
    EXPECT_TRUE(dialogs_of(*window).empty());
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "tab_view");
}

TEST_F(WorkspaceTabViewTest, ClosingTheOtherWorkspacesNeedsEveryAnswer)
{
    Workspace* second = view().add_workspace();
    Workspace* third = view().add_workspace();
    auto second_task = running_task(second);
    auto third_task = running_task(third);

    // Agreeing for the second and cancelling at the third closes neither.
    view().close_other_workspaces(workspace);
    Gtk::MessageDialog* dialog = wait_for_message(*window);
    ASSERT_NE(dialog, nullptr);
    dialog->response(Gtk::RESPONSE_ACCEPT);
    settle(20);
    dialog = wait_for_message(*window);
    ASSERT_NE(dialog, nullptr);
    dialog->response(Gtk::RESPONSE_CANCEL);
    settle(20);
    EXPECT_EQ(view().get_workspaces().size(), 3u);
    EXPECT_FALSE(second_task->get_stop_requested());

    view().close_other_workspaces(workspace);
    for (int i = 0; i < 2; ++i) {
        dialog = wait_for_message(*window);
        ASSERT_NE(dialog, nullptr);
        dialog->response(Gtk::RESPONSE_ACCEPT);
        settle(20);
    }
    EXPECT_EQ(view().get_workspaces(), std::vector<Workspace*>{workspace});
    EXPECT_EQ(view().get_current_workspace(), workspace);
    EXPECT_TRUE(second_task->get_stop_requested());
    EXPECT_TRUE(third_task->get_stop_requested());
    second_task->cancel();
    third_task->cancel();
}

} // namespace
} // namespace Ostrel::Test
