// The history page on real day folders of the private home: loading on first
// show, the newest day open, search, row menus and actions, and clearing old
// history to the user's trash after confirmation.

#include "layouts/sidebar_fixture.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::SQLExpandableHistoryItem;
using Layouts::SQLHistoryItem;

constexpr const char* SHOP = "CREATE TABLE orders(id INTEGER PRIMARY KEY, item TEXT);";

class HistoryTreeTest : public SidebarTest {
protected:
    std::string day(const std::string& id, const std::string& name) const
    {
        return home + "/.ostrel/history/" + id + "/" + name;
    }
    std::shared_ptr<SQLExpandableHistoryItem> local()
    {
        auto root = sidebar->history->get_item_list().get_root();
        if (!root || root->children().empty())
            return nullptr;
        return std::dynamic_pointer_cast<SQLExpandableHistoryItem>(root->children().front());
    }
    std::vector<std::string> labels(Gtk::Menu* menu)
    {
        std::vector<std::string> out;
        if (!menu)
            return out;
        for (auto* child : menu->get_children())
            if (!dynamic_cast<Gtk::SeparatorMenuItem*>(child))
                out.push_back(dynamic_cast<Gtk::MenuItem*>(child)->get_label());
        return out;
    }
};

TEST_F(HistoryTreeTest, LoadsOnFirstShowNewestDayOpenAndSearches)
{
    auto& bar = make_sidebar();
    auto conn = sqlite_connection(SHOP);
    ASSERT_TRUE(bar.open(conn));
    const std::string id = conn->get_id().value_or("");
    put_file(day(id, "January 5, 2020/1578200000000.sql"), "update orders set item = 'x'");
    put_file(day(id, "January 6, 2020/1578300000000.sql"), "select *\nfrom orders");
    put_file(day(id, "January 6, 2020/1578300005000.sql"), "select 2");
    put_file(day(id, "January 4, 2020/.keep"), "");
    g_unlink(day(id, "January 4, 2020/.keep").c_str());

    bar.history->reload_items();
    EXPECT_FALSE(bar.history->get_item_list().get_root());
    bar.show_tab_index(2);
    ASSERT_TRUE(local());
    const auto days = local()->children();
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0]->get_name(), "January 6, 2020");
    auto newest = std::dynamic_pointer_cast<SQLExpandableHistoryItem>(days[0]);
    auto older = std::dynamic_pointer_cast<SQLExpandableHistoryItem>(days[1]);
    auto empty = std::dynamic_pointer_cast<SQLExpandableHistoryItem>(days[2]);
    EXPECT_TRUE(newest->get_expanded());
    ASSERT_EQ(newest->get_n_children(), 2u);
    const auto line = newest->children()[1]->get_name();
    EXPECT_NE(line.find("\nselect * from orders"), std::string::npos) << line;
    EXPECT_FALSE(older->get_children_loaded());
    EXPECT_EQ(older->get_n_children(), 1u);
    EXPECT_EQ(empty->get_n_children(), 0u);
    older->toggle();
    EXPECT_EQ(older->get_n_children(), 1u);
    EXPECT_TRUE(older->children()[0]->get_name().find("update orders") != std::string::npos);
    shot("history");

    // Activating a statement opens its text in a new query tab.
    newest->children()[0]->emit_activated();
    ASSERT_EQ(bar.imported_files.size(), 1u);

    // Searching lists only matching days, all open, without the clear entries.
    bar.history->get_search_bar().set_text("update");
    ASSERT_TRUE(local());
    ASSERT_EQ(local()->get_n_children(), 1u);
    auto found = std::dynamic_pointer_cast<SQLExpandableHistoryItem>(local()->children()[0]);
    EXPECT_TRUE(found->get_expanded());
    EXPECT_FALSE(found->get_context_menu());
    auto statement = std::dynamic_pointer_cast<SQLHistoryItem>(found->children()[0]);
    auto menu = statement->get_context_menu();
    EXPECT_EQ(labels(menu.get()), (std::vector<std::string>{"Open", "Run", "Copy", "Open Containing Folder"}));
    shot("history-search");
    bar.history->get_search_bar().set_text("");
}

TEST_F(HistoryTreeTest, ClearsOldHistoryToTheTrashAfterConfirmation)
{
    auto& bar = make_sidebar();
    auto conn = sqlite_connection(SHOP);
    ASSERT_TRUE(bar.open(conn));
    const std::string id = conn->get_id().value_or("");
    put_file(day(id, "January 5, 2020/1578200000000.sql"), "select old");
    queries->save_history(id, "select new");
    bar.show_tab_index(2);
    ASSERT_TRUE(local());
    ASSERT_EQ(local()->get_n_children(), 2u);
    // The row menus end with the clear entries while nothing is searched.
    auto newest = std::dynamic_pointer_cast<SQLExpandableHistoryItem>(local()->children()[0]);
    auto statement = std::dynamic_pointer_cast<SQLHistoryItem>(newest->children()[0]);
    auto menu = statement->get_context_menu();
    EXPECT_EQ(labels(menu.get()),
              (std::vector<std::string>{"Run", "Copy", "Save As\u2026", "Import\u2026", "Insert into SQL Editor",
                                        "Add to Queries\u2026", "Open Containing Folder", "Delete",
                                        "Clear History Older Than", "Clean all history"}));

    bar.history->clear_older(3);
    ASSERT_TRUE(run_until([&] { return bar.history->get_last_dialog() != nullptr; }));
    auto* dialog = dynamic_cast<Gtk::MessageDialog*>(bar.history->get_last_dialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property_text().get_value().substr(0, 14), "Move 1 query o");
    shot("history-confirm");
    dialog->response(Gtk::RESPONSE_ACCEPT);
    ASSERT_TRUE(run_until([&] { return local() && local()->get_n_children() == 1u; }));
    EXPECT_FALSE(Glib::file_test(day(id, "January 5, 2020"), Glib::FILE_TEST_EXISTS));
    EXPECT_TRUE(Glib::file_test(std::string(g_get_user_data_dir()) + "/Trash/files/January 5, 2020",
                                Glib::FILE_TEST_EXISTS));
    EXPECT_TRUE(bar.errors.empty());

    // Nothing older left: a notice instead of a question.
    bar.history->clear_older(3);
    ASSERT_TRUE(run_until([&] { return bar.history->get_last_dialog() != nullptr; }));
    auto* notice = dynamic_cast<Gtk::MessageDialog*>(bar.history->get_last_dialog());
    EXPECT_EQ(notice->property_text().get_value().substr(0, 21), "No queries older than");
    notice->response(Gtk::RESPONSE_OK);
}

TEST_F(HistoryTreeTest, AddToQueriesNeverOverwrites)
{
    auto& bar = make_sidebar();
    auto conn = sqlite_connection(SHOP);
    ASSERT_TRUE(bar.open(conn));
    const std::string id = conn->get_id().value_or("");
    put_file(day(id, "January 5, 2020/1578200000000.sql"), "select 42");
    bar.show_tab_index(2);
    auto day_row = std::dynamic_pointer_cast<SQLExpandableHistoryItem>(local()->children()[0]);
    auto statement = std::dynamic_pointer_cast<SQLHistoryItem>(day_row->children()[0]);
    const std::string saved = home + "/.ostrel/queries/";
    EXPECT_EQ(statement->add_to_queries_as("  Report.SQL "), "");
    EXPECT_EQ(read_file(saved + "Report.sql"), "select 42");
    put_file(saved + "Report 1.sql", "mine");
    std::string path;
    EXPECT_EQ(statement->add_to_queries_as("Report", &path), "");
    EXPECT_EQ(path, saved + "Report 2.sql");
    EXPECT_EQ(read_file(saved + "Report 1.sql"), "mine");
    EXPECT_EQ(statement->add_to_queries_as("a/b"), "Enter a valid query name.");
    EXPECT_EQ(statement->add_to_queries_as(".sql"), "Enter a valid query name.");
}

TEST(HistoryPrompt, EstimateAndBodyTexts)
{
    Services::HistoryPromptPlan plan;
    plan.queries = 12345;
    plan.bytes = 104857600;
    plan.counts = {1234, 1, 0, 0};
    EXPECT_EQ(Layouts::HistoryTreeView::prompt_estimate(plan, 0), "1,234 queries will move to the Trash.");
    EXPECT_EQ(Layouts::HistoryTreeView::prompt_estimate(plan, 1), "1 query will move to the Trash.");
    EXPECT_EQ(Layouts::HistoryTreeView::prompt_estimate(plan, 3), "No queries will move to the Trash.");
    EXPECT_NE(Layouts::HistoryTreeView::prompt_body(plan).find("has 12,345 queries (104.9"), std::string::npos);
}

} // namespace
} // namespace Ostrel::Test
