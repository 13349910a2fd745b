// The preview of the statements a commit would send, over a real SQLite
// database: opened from the window's action, one per window, and its three
// ways out.

#include "workspace_test_env.hpp"

#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "layouts/preview_sql_dialog.hpp"
#include "layouts/table_data_view.hpp"
#include "layouts/table_view.hpp"
#include "utils.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::PreviewSQLDialog;

class PreviewSQLDialogTest : public ConnectedWorkspace {
protected:
    // Opens the customers table and stages a new name for its first row.
    void stage_rename(const std::string& name)
    {
        if (tabs().tabs_count() == 0)
            workspace->open_item(item("customers"));
        auto* table = dynamic_cast<Layouts::TableView*>(tabs().notebook->get_nth_page(0));
        ASSERT_NE(table, nullptr);
        Layouts::TableDataView* data = Layouts::MainTabView::get_table_data_view_for_page(table);
        ASSERT_TRUE(run_until([&] { return data && grid_rows(data->get_grid()) == 3; }));
        auto row = data->get_grid().result->rows->front();
        row->update_name("name", name);
        table->get_item()->add_update(row, SQL_ROW_TYPE_DATA);
        workspace->refresh_change_actions();
        ASSERT_TRUE(facade()->has_pending_changes());
    }

    // Runs the window's action as its shortcut does.
    void activate(const char* action)
    {
        GActionGroup* group = gtk_widget_get_action_group(GTK_WIDGET(window->gobj()), "win");
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(g_action_group_get_action_enabled(group, action)) << action;
        g_action_group_activate_action(group, action, nullptr);
    }

    std::string stored_name()
    {
        auto result = facade()->connection->execute_query(facade(), "SELECT name FROM customers WHERE id = 1;");
        return result && result->rows && !result->rows->empty() ? result->rows->front()->raw(0).value_or("NULL")
                                                                  : std::string();
    }
};

TEST_F(PreviewSQLDialogTest, ShowsThePendingStatementsAndEndsByCloseDiscardOrCommit)
{
    open_and_settle();
    stage_rename("Zed");
    std::optional<SQLLiteralError> error;
    const auto expected = SQLHelper::generate_queries(facade(), nullptr, nullptr, &error);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->size(), 1u);

    // One preview per window; the action raises the open one.
    activate("action_preview_sql");
    PreviewSQLDialog* preview = window->preview_sql_dialog;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->get_title(), "Preview SQL");
    EXPECT_TRUE(preview->get_modal());
    EXPECT_FALSE(preview->get_editor().get_editable());
    EXPECT_EQ(preview->get_text(), Utils::join(*expected, "\n"));
    EXPECT_NE(preview->get_text().find("Zed"), std::string::npos);
    activate("action_preview_sql");
    EXPECT_EQ(window->preview_sql_dialog, preview);
    ASSERT_TRUE(run_until([&] { return preview->get_mapped(); }));
    settle(200);
    save_screenshot(*preview, "preview-sql");

    // Close keeps the changes.
    preview->get_close_button().clicked();
    EXPECT_EQ(window->preview_sql_dialog, nullptr);
    EXPECT_TRUE(facade()->has_pending_changes());

    // Discard drops them.
    activate("action_preview_sql");
    ASSERT_NE(window->preview_sql_dialog, nullptr);
    window->preview_sql_dialog->get_discard_button().clicked();
    EXPECT_EQ(window->preview_sql_dialog, nullptr);
    EXPECT_FALSE(facade()->has_pending_changes());
    EXPECT_EQ(stored_name(), "Ada");

    // Commit sends them; the preview goes once they are sent.
    stage_rename("Yves");
    activate("action_preview_sql");
    ASSERT_NE(window->preview_sql_dialog, nullptr);
    window->preview_sql_dialog->get_commit_button().clicked();
    ASSERT_TRUE(run_until([&] { return window->preview_sql_dialog == nullptr; }));
    EXPECT_TRUE(run_until([&] { return !facade()->has_pending_changes(); }));
    EXPECT_EQ(stored_name(), "Yves");
}

TEST_F(PreviewSQLDialogTest, WithNothingPendingCommitLeavesTheEmptyPreviewOpen)
{
    open_and_settle();
    window->preview_sql();
    PreviewSQLDialog* preview = window->preview_sql_dialog;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->get_text(), "");
    preview->get_commit_button().clicked();
    settle(200);
    EXPECT_EQ(window->preview_sql_dialog, preview);
    preview->get_close_button().clicked();
    EXPECT_EQ(window->preview_sql_dialog, nullptr);
}

} // namespace
} // namespace Ostrel::Test
