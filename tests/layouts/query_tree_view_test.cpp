// The saved-query tree on a real queries folder in the private home:
// listing, search, expansion memory, shared folders, and the file
// operations of its menus, deleting to the user's trash.

#include "layouts/sidebar_fixture.hpp"

#include "layouts/name_input_dialog.hpp"
#include "layouts/sql_expandable_file_item.hpp"

namespace Ostrel::Test {
namespace {

using Layouts::NameInputDialog;
using Layouts::QueryFileOperations;
using Layouts::SQLExpandableFileItem;

class QueryTreeTest : public SidebarTest {
protected:
    std::string queries_dir() const { return home + "/.ostrel/queries"; }

    std::shared_ptr<SQLExpandableFileItem> local()
    {
        auto root = std::dynamic_pointer_cast<SQLExpandableFileItem>(sidebar->query->get_item_list().get_root());
        return root ? root->root_item : nullptr;
    }
    std::vector<std::string> names(const std::shared_ptr<SourceListExpandableItem>& parent)
    {
        std::vector<std::string> out;
        for (const auto& child : parent->children())
            out.push_back(child->get_name());
        return out;
    }
    std::shared_ptr<SourceListItem> child(const std::shared_ptr<SourceListExpandableItem>& parent,
                                          const std::string& name)
    {
        for (const auto& row : parent->children())
            if (row->get_name() == name)
                return row;
        return nullptr;
    }
    // The name dialog a flow opened, answered with `text`.
    void answer_name_dialog(const std::string& text)
    {
        for (auto* window : Gtk::Window::list_toplevels())
            if (auto* dialog = dynamic_cast<NameInputDialog*>(window); dialog && dialog->get_visible()) {
                dialog->update_input(text);
                dialog->confirm();
                return;
            }
        ADD_FAILURE() << "no name dialog";
    }
    NameInputDialog* open_name_dialog()
    {
        for (auto* window : Gtk::Window::list_toplevels())
            if (auto* dialog = dynamic_cast<NameInputDialog*>(window); dialog && dialog->get_visible())
                return dialog;
        return nullptr;
    }
    bool in_trash(const std::string& name)
    {
        return Glib::file_test(std::string(g_get_user_data_dir()) + "/Trash/files/" + name, Glib::FILE_TEST_EXISTS);
    }
};

TEST_F(QueryTreeTest, EmptyFolderShowsTheEmptyPage)
{
    auto& bar = make_sidebar();
    EXPECT_EQ(bar.query->get_list_stack().get_visible_child_name(), "empty");
    bar.show_tab_index(1);
    shot("queries-empty");
    // Button 3 offers the three create items.
    GdkEventButton press{};
    press.type = GDK_BUTTON_PRESS;
    press.button = 3;
    press.window = bar.query->get_empty_page().get_window() ? bar.query->get_empty_page().get_window()->gobj() : nullptr;
    bar.query->get_empty_page().event(reinterpret_cast<GdkEvent*>(&press));
    ASSERT_TRUE(bar.query->get_empty_menu());
    std::vector<std::string> labels;
    for (auto* item : bar.query->get_empty_menu()->get_children())
        labels.push_back(dynamic_cast<Gtk::MenuItem*>(item)->get_label());
    EXPECT_EQ(labels, (std::vector<std::string>{"Create a folder...", "Create a file...",
                                                "Add a shared folder to Queries..."}));
    bar.query->get_empty_menu()->popdown();
}

TEST_F(QueryTreeTest, ListsFoldersFirstSearchesAndRemembersExpansion)
{
    put_file(queries_dir() + "/b.sql", "select 2");
    put_file(queries_dir() + "/A.sql", "select 1");
    put_file(queries_dir() + "/notes", "plain");
    put_file(queries_dir() + "/z/deep/report.sql", "select 3");
    put_file(queries_dir() + "/y/other.sql", "select 4");
    auto& bar = make_sidebar();
    bar.show_tab_index(1);
    bar.query->reload_items();
    ASSERT_TRUE(local());
    EXPECT_EQ(names(local()), (std::vector<std::string>{"y", "z", "A.sql", "b.sql", "notes"}));
    auto z = std::dynamic_pointer_cast<SQLExpandableFileItem>(child(local(), "z"));
    ASSERT_TRUE(z);
    EXPECT_TRUE(z->get_contents_pending());
    EXPECT_FALSE(z->get_expanded());
    // Opening an unread folder reads it and remembers it.
    z->toggle();
    EXPECT_EQ(names(z), std::vector<std::string>{"deep"});
    EXPECT_TRUE(settings->is_expanded_folder(queries_dir() + "/z"));
    shot("queries");

    // Search: only folders on the way to a match stay.
    bar.query->get_search_bar().set_text("REP");
    const int shows = bar.query->get_show_count();
    ASSERT_TRUE(run_until([&] { return bar.query->get_show_count() > shows; }));
    EXPECT_EQ(names(local()), std::vector<std::string>{"z"});
    bar.query->get_search_bar().set_text("");
    ASSERT_TRUE(run_until([&] { return names(local()).size() == 5; }));

    // Collapsing forgets; a folder that went away is dropped from the setting.
    auto rebuilt = std::dynamic_pointer_cast<SQLExpandableFileItem>(child(local(), "z"));
    EXPECT_TRUE(rebuilt->get_expanded());
    remove_tree(queries_dir() + "/z");
    bar.query->reload_items();
    EXPECT_FALSE(settings->is_expanded_folder(queries_dir() + "/z"));
    // Activating a file opens it in the workspace.
    child(local(), "A.sql")->emit_activated();
    EXPECT_EQ(bar.opened_files, std::vector<std::string>{queries_dir() + "/A.sql"});
}

TEST_F(QueryTreeTest, SharedFoldersStayWhenUnreadableAndAreListedOnce)
{
    const std::string shared = home + "/team";
    const std::string gone = home + "/unmounted";
    put_file(shared + "/weekly.sql", "select 1");
    auto& bar = make_sidebar();
    bar.query->add_shared_folder(shared);
    bar.query->add_shared_folder(shared + "/");
    settings->add_shared_folder(gone);
    settings->add_shared_folder(shared);
    bar.query->reload_items();
    EXPECT_EQ(bar.query->get_list_stack().get_visible_child_name(), "list");
    EXPECT_EQ(names(local()), (std::vector<std::string>{"team", "unmounted"}));
    auto unavailable = std::dynamic_pointer_cast<SQLExpandableFileItem>(child(local(), "unmounted"));
    EXPECT_TRUE(unavailable->get_unavailable());
    EXPECT_NE(unavailable->get_markup().value_or("").find("(unavailable)"), std::string::npos);
    bar.show_tab_index(1);
    shot("queries-shared");
    // The setting keeps the unreadable folder for when it comes back.
    const auto paths = settings->settings->get_shared_folder_paths().value_or(std::vector<std::string>{});
    EXPECT_EQ(std::count(paths.begin(), paths.end(), gone), 1);
    g_mkdir_with_parents(gone.c_str(), 0700);
    put_file(gone + "/back.sql", "");
    bar.query->reload_items();
    auto back = std::dynamic_pointer_cast<SQLExpandableFileItem>(child(local(), "unmounted"));
    EXPECT_FALSE(back->get_unavailable());
}

TEST_F(QueryTreeTest, CreateRenameAndDeleteFiles)
{
    put_file(queries_dir() + "/daily.sql", "select 1");
    put_file(queries_dir() + "/x.sqlite.sql", "select 2");
    auto& bar = make_sidebar();
    bar.query->reload_items();
    auto folder = local()->get_file();

    QueryFileOperations::create_file(bar, *bar.query, folder);
    answer_name_dialog("notes");
    EXPECT_TRUE(Glib::file_test(queries_dir() + "/notes.sql", Glib::FILE_TEST_EXISTS));
    EXPECT_FALSE(open_name_dialog());
    QueryFileOperations::create_file(bar, *bar.query, folder);
    answer_name_dialog("Notes.SQL");
    EXPECT_TRUE(Glib::file_test(queries_dir() + "/Notes.SQL", Glib::FILE_TEST_EXISTS));
    // An existing name keeps the dialog open with a message and the file as it was.
    QueryFileOperations::create_file(bar, *bar.query, folder);
    answer_name_dialog("daily");
    auto* dialog = open_name_dialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->get_details().empty());
    EXPECT_EQ(read_file(queries_dir() + "/daily.sql"), "select 1");
    delete dialog;
    QueryFileOperations::create_folder(bar, *bar.query, folder);
    answer_name_dialog("team");
    EXPECT_TRUE(Glib::file_test(queries_dir() + "/team", Glib::FILE_TEST_IS_DIR));

    // The rename offers the name without its extension only.
    EXPECT_EQ(QueryFileOperations::rename_prefill("daily.sql"), "daily");
    EXPECT_EQ(QueryFileOperations::rename_prefill("x.sqlite.sql"), "x.sqlite");
    EXPECT_EQ(QueryFileOperations::rename_prefill("Report.SQL"), "Report");
    EXPECT_EQ(QueryFileOperations::rename_prefill("notes.txt"), "notes.txt");
    auto daily = std::dynamic_pointer_cast<Layouts::SQLFileItem>(child(local(), "daily.sql"));
    ASSERT_TRUE(daily);
    QueryFileOperations::rename_file(bar, *bar.query, daily->get_file());
    ASSERT_TRUE(open_name_dialog());
    EXPECT_EQ(open_name_dialog()->entry().get_text(), "daily");
    answer_name_dialog("weekly");
    EXPECT_TRUE(Glib::file_test(queries_dir() + "/weekly.sql", Glib::FILE_TEST_EXISTS));
    EXPECT_EQ(bar.updated_files, std::vector<std::string>{queries_dir() + "/weekly.sql|weekly.sql"});
    shot("queries-files");

    // Delete moves the file to the user's trash without asking.
    auto weekly = std::dynamic_pointer_cast<Layouts::SQLFileItem>(child(local(), "weekly.sql"));
    ASSERT_TRUE(weekly);
    QueryFileOperations::delete_file(bar, *bar.query, weekly->get_file());
    EXPECT_FALSE(Glib::file_test(queries_dir() + "/weekly.sql", Glib::FILE_TEST_EXISTS));
    EXPECT_TRUE(in_trash("weekly.sql"));
    EXPECT_FALSE(child(local(), "weekly.sql"));
}

TEST_F(QueryTreeTest, FocusReloadOnlyWhileQueriesShow)
{
    auto& bar = make_sidebar();
    const int shows = bar.query->get_show_count();
    bar.focus_changed.emit(false);
    bar.focus_changed.emit(true);
    run_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(bar.query->get_show_count(), shows);
    bar.show_tab_index(1);
    bar.focus_changed.emit(false);
    run_until([&] { return bar.query->get_needs_reload(); });
    bar.focus_changed.emit(true);
    ASSERT_TRUE(run_until([&] { return bar.query->get_show_count() > shows; }));
    EXPECT_FALSE(bar.query->get_needs_reload());
}

} // namespace
} // namespace Ostrel::Test
