#include "layouts/main_tab_view.hpp"

#include "application.hpp"
#include "layouts/name_input_dialog.hpp"
#include "layouts/query_view.hpp"
#include "layouts/table_view.hpp"
#include "models/file_model.hpp"
#include "services/connection_data_files.hpp"
#include "workspace_test_env.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::MainTabHeader;
using Layouts::MainTabView;
using Layouts::QueryView;
using Models::FileModel;

class MainTabViewTest : public ConnectedWorkspace {
protected:
    void SetUp() override
    {
        ConnectedWorkspace::SetUp();
        if (HasFatalFailure())
            return;
        open_and_settle();
        test_settings().set_open_tab_mode(0);
    }
    void TearDown() override
    {
        test_settings().set_disable_auto_save_queries(false);
        ConnectedWorkspace::TearDown();
    }

    static std::shared_ptr<FileModel> file(const std::string& path)
    {
        return FileModel::create(Models::OSTREL_MODELS_FILE_TYPE_FILE, path, "", Glib::path_get_basename(path), "",
                                 0);
    }

    // A query tab bound to a file, its text changed and not saved, while
    // automatic saving is off.
    QueryView* unsaved_query(const std::string& name)
    {
        test_settings().set_disable_auto_save_queries(true);
        auto bound = file(folder() + "/" + name);
        tabs().open_file(bound);
        auto* query = dynamic_cast<QueryView*>(tabs().get_current_page());
        run_until([&] { return !query->is_loading_file(); });
        query->get_editor().get_buffer()->set_text("SELECT '" + name + "';");
        EXPECT_TRUE(query->has_unsaved_changes());
        return query;
    }

    std::string folder()
    {
        if (folder_.empty()) {
            gchar* dir = g_dir_make_tmp("ostrel-queries-XXXXXX", nullptr);
            folder_ = dir;
            g_free(dir);
        }
        return folder_;
    }

    Gtk::MessageDialog* answer(int response)
    {
        Gtk::MessageDialog* dialog = wait_for_message(*window);
        if (dialog)
            dialog->response(response);
        settle(20);
        return dialog;
    }

    std::string folder_;
};

// Renaming a folder moves the tabs of the files inside it, and only those:
// a file under "a" follows, one under "ab" does not.
TEST_F(MainTabViewTest, RenamedFoldersAndFilesAreFollowedByTheirTabsOnly)
{
    auto inside = file("/queries/a/one.sql");
    auto beside = file("/queries/ab/two.sql");
    auto itself = file("/queries/a");
    auto nested_same = file("/queries/a/a/three.sql");
    for (const auto& bound : {inside, beside, nested_same})
        tabs().open_file(bound);
    Gtk::Notebook& nb = *tabs().notebook;
    ASSERT_EQ(nb.get_n_pages(), 3);

    tabs().update_file(itself, "/queries/c", "c");
    EXPECT_EQ(inside->get_path(), "/queries/c/one.sql");
    EXPECT_EQ(inside->get_name(), "one.sql");
    EXPECT_EQ(beside->get_path(), "/queries/ab/two.sql");
    EXPECT_EQ(nested_same->get_path(), "/queries/c/a/three.sql");
    EXPECT_EQ(titles_of(nb), (std::vector<std::string>{"one.sql", "two.sql", "three.sql"}));

    // The file itself takes its new name and title.
    tabs().update_file(inside, "/queries/c/uno.sql", "uno.sql");
    EXPECT_EQ(inside->get_path(), "/queries/c/uno.sql");
    EXPECT_EQ(inside->get_name(), "uno.sql");
    EXPECT_EQ(titles_of(nb)[0], "uno.sql");
}

// One query tab of a workspace holds the connection's scratch query, also
// when the tab area is split: a second holder would save its own copy over
// the first one's.
TEST_F(MainTabViewTest, OnlyOneQueryTabHoldsTheScratchQuery)
{
    const auto& files = workspace_test_app().data_files();
    files->save_tmp_sql(facade(), "SELECT 'scratch';");
    QueryView* first = tabs().new_editor_tab();
    EXPECT_TRUE(first->is_primary());
    EXPECT_EQ(first->get_text(), "SELECT 'scratch';");
    QueryView* second = tabs().new_editor_tab();
    EXPECT_FALSE(second->is_primary());
    EXPECT_EQ(second->get_text(), "");

    tabs().create_split(*tabs().notebook);
    ASSERT_EQ(tabs().get_notebooks().size(), 2u);
    QueryView* in_split = tabs().new_editor_tab();
    EXPECT_FALSE(in_split->is_primary());
    EXPECT_EQ(in_split->get_text(), "");

    // Closing every tab saves the scratch text from its one holder.
    first->get_editor().get_buffer()->set_text("SELECT 'edited';");
    in_split->get_editor().get_buffer()->set_text("SELECT 'other';");
    tabs().clean();
    EXPECT_EQ(files->load_tmp_sql(facade()), "SELECT 'edited';");
}

TEST_F(MainTabViewTest, NextAndPreviousTabWrapWithoutAddingHistory)
{
    for (const char* name : {"customers", "orders", "big_orders"})
        workspace->open_item(item(name));
    Gtk::Notebook& nb = *tabs().notebook;
    auto* state = tabs().get_notebook_state(nb);
    const auto back_pages = [&] {
        std::vector<Gtk::Widget*> pages;
        for (const auto& entry : state->back)
            pages.push_back(entry->page);
        return pages;
    };
    const std::vector<Gtk::Widget*> a_b{nb.get_nth_page(0), nb.get_nth_page(1)};
    EXPECT_EQ(back_pages(), a_b);
    workspace->next_tab();
    EXPECT_EQ(nb.get_current_page(), 0);
    // The tab left behind is not a step back.
    EXPECT_EQ(back_pages(), a_b);
    workspace->previous_tab();
    EXPECT_EQ(nb.get_current_page(), 2);
    workspace->previous_tab();
    EXPECT_EQ(nb.get_current_page(), 1);
    EXPECT_EQ(back_pages(), std::vector<Gtk::Widget*>{nb.get_nth_page(0)});
    EXPECT_EQ(state->mode, Layouts::OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_RECORD);
    EXPECT_EQ(tabs().get_active_tab_title(), "orders");
}

TEST_F(MainTabViewTest, ClosingByScopeAsksAboutUnsavedQueriesAndCancelKeepsAll)
{
    Gtk::Notebook& nb = *tabs().notebook;
    workspace->open_item(item("customers"));
    QueryView* first = unsaved_query("first.sql");
    workspace->open_item(item("orders"));
    QueryView* second = unsaved_query("second.sql");
    ASSERT_EQ(nb.get_n_pages(), 4);

    // Nothing to the right of the last tab; no other tab beside a single one.
    tabs().close_tabs(nb, *nb.get_nth_page(3), Layouts::OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_RIGHT);
    EXPECT_EQ(nb.get_n_pages(), 4);
    EXPECT_TRUE(dialogs_of(*window).empty());

    tabs().close_tabs(nb, *nb.get_nth_page(0), Layouts::OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_ALL);
    EXPECT_EQ(tabs().get_current_page(), first);
    answer(Gtk::RESPONSE_ACCEPT);
    EXPECT_EQ(tabs().get_current_page(), second);
    answer(Gtk::RESPONSE_CANCEL);
    EXPECT_EQ(nb.get_n_pages(), 4);

    tabs().close_tabs(nb, *nb.get_nth_page(0), Layouts::OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_ALL);
    answer(Gtk::RESPONSE_ACCEPT);
    answer(Gtk::RESPONSE_ACCEPT);
    EXPECT_EQ(nb.get_n_pages(), 0);
}

TEST_F(MainTabViewTest, TheUnsavedQueryWalkRecordsAKeptQueryAndEndsOnce)
{
    unsaved_query("a1.sql");
    unsaved_query("a2.sql");
    Gtk::Notebook& left = *tabs().notebook;
    left.set_current_page(0);
    tabs().create_split(left);
    Gtk::Notebook& right = *tabs().get_notebooks()[1];
    unsaved_query("b1.sql");
    unsaved_query("b2.sql");
    // The split opened a1's file in the right notebook as well, unchanged.
    EXPECT_EQ(titles_of(right), (std::vector<std::string>{"a1.sql", "b1.sql", "b2.sql"}));

    auto answers = std::make_shared<CloseOthersAnswers>();
    int done = 0;
    tabs().confirm_each_unsaved_query(answers, [&] { ++done; });
    // Cancel on the first of the left notebook skips its second one; both
    // changed tabs of the right notebook are asked about.
    answer(Gtk::RESPONSE_CANCEL);
    EXPECT_TRUE(answers->queries_kept);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(answer(Gtk::RESPONSE_ACCEPT), nullptr) << i;
        EXPECT_EQ(done, i == 1 ? 1 : 0);
    }
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(dialogs_of(*window).empty());
    // The walk itself closes nothing.
    EXPECT_EQ(tabs().tabs_count(), 5);
}

TEST_F(MainTabViewTest, PanesCycleAndTheSplitStateResetsToThePrimaryNotebook)
{
    workspace->open_item(item("customers"));
    Gtk::Notebook& first = *tabs().notebook;
    tabs().create_split(first);
    Gtk::Notebook& second = *tabs().get_notebooks()[1];
    tabs().create_split(second);
    ASSERT_EQ(tabs().get_notebooks().size(), 3u);
    Gtk::Notebook& third = *tabs().get_notebooks()[2];
    EXPECT_EQ(tabs().notebooks_in_order(), (std::vector<Gtk::Notebook*>{&first, &second, &third}));
    EXPECT_EQ(tabs().tabs_count(), 3);
    shot("three-splits");

    tabs().set_focused_notebook(first);
    std::vector<Gtk::Notebook*> visited;
    for (int i = 0; i < 4; ++i) {
        tabs().select_next_pane();
        visited.push_back(tabs().get_focused_notebook());
    }
    EXPECT_EQ(visited, (std::vector<Gtk::Notebook*>{&second, &third, &first, &second}));
    tabs().set_focused_notebook(first);
    tabs().select_previous_pane();
    EXPECT_EQ(tabs().get_focused_notebook(), &third);

    tabs().reset_split_state();
    EXPECT_EQ(tabs().get_notebooks(), std::vector<Gtk::Notebook*>{&first});
    EXPECT_EQ(tabs().get_focused_notebook(), &first);
    EXPECT_EQ(tabs().get_split_paned().get_child1(), &first);
    EXPECT_EQ(tabs().tabs_count(), 1);
    EXPECT_FALSE(tabs().get_notebook_state(first)->close_button->get_visible());
}

TEST_F(MainTabViewTest, ClosingThePrimaryNotebooksSplitMakesTheLeftmostOtherOnePrimary)
{
    workspace->open_item(item("customers"));
    Gtk::Notebook* first = tabs().notebook;
    tabs().create_split(*first);
    Gtk::Notebook* second = tabs().get_notebooks()[1];
    tabs().request_close_split(*first);
    EXPECT_EQ(tabs().get_notebooks(), std::vector<Gtk::Notebook*>{second});
    EXPECT_EQ(tabs().notebook, second);
    EXPECT_EQ(tabs().get_focused_notebook(), second);
    // With one notebook the close-split request does nothing.
    tabs().request_close_split(*second);
    EXPECT_EQ(tabs().get_notebooks().size(), 1u);
}

TEST_F(MainTabViewTest, RenamingChangesTableAndQueryTabsOnly)
{
    workspace->open_item(item("customers"));
    Gtk::Notebook& nb = *tabs().notebook;
    auto* header = dynamic_cast<MainTabHeader*>(nb.get_tab_label(*nb.get_nth_page(0)));
    ASSERT_NE(header, nullptr);
    tabs().rename_tab(nb, *nb.get_nth_page(0), *header);
    Gtk::Dialog* dialog = nullptr;
    ASSERT_TRUE(run_until([&] {
        auto found = dialogs_of(*window);
        dialog = found.empty() ? nullptr : found.front();
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->get_title(), "Rename");
    auto* input = dynamic_cast<Layouts::NameInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    Gtk::Entry* entry = &input->entry();
    EXPECT_EQ(entry->get_text(), "customers");
    entry->set_text("");
    entry->activate();
    EXPECT_EQ(header->get_title(), "");
    EXPECT_TRUE(run_until([&] { return dialogs_of(*window).empty(); }));
}

TEST_F(MainTabViewTest, AReloadClosesTheTabsOfObjectsThatNoLongerExist)
{
    for (const char* name : {"customers", "orders", "big_orders"})
        workspace->open_item(item(name));
    Gtk::Notebook& nb = *tabs().notebook;
    facade()->execute_query("DROP VIEW big_orders;", nullptr);
    facade()->execute_query("DROP TABLE customers;", nullptr);
    run_until([&] { return !workspace->get_is_loading(); });
    facade()->reload();
    ASSERT_TRUE(run_until([&] { return nb.get_n_pages() == 1; }));
    EXPECT_EQ(titles_of(nb), std::vector<std::string>{"orders"});
    auto* table = dynamic_cast<Layouts::TableView*>(nb.get_nth_page(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_item()->driver.lock(), facade());
}

TEST_F(MainTabViewTest, KeepingATabMarksTheFirstTabOfTheObjectOnly)
{
    test_settings().set_open_tab_mode(1);
    workspace->open_in_new_tab(item("customers"));
    workspace->open_in_new_tab(item("customers"));
    Gtk::Notebook& nb = *tabs().notebook;
    ASSERT_EQ(nb.get_n_pages(), 2);
    workspace->make_tab_with_item_strong(item("customers"));
    auto* first = dynamic_cast<Layouts::TableView*>(nb.get_nth_page(0));
    auto* second = dynamic_cast<Layouts::TableView*>(nb.get_nth_page(1));
    EXPECT_TRUE(first->get_is_strong());
    EXPECT_FALSE(second->get_is_strong());
    // The next object replaces the preview tab that is left.
    workspace->open_item(item("orders"));
    EXPECT_EQ(titles_of(nb), (std::vector<std::string>{"customers", "orders"}));
}

} // namespace
} // namespace Ostrel::Test
