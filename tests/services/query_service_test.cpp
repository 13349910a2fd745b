#include "history_fixture.hpp"

#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <algorithm>
#include <set>

namespace Ostrel::Test {
namespace {

using Models::FileModel;
using Models::OSTREL_MODELS_FILE_TYPE_FILE;
using Models::OSTREL_MODELS_FILE_TYPE_FOLDER;
using Models::OSTREL_MODELS_FILE_TYPE_ROOT;
using Services::QueryService;

std::shared_ptr<Models::DriverModel> facade_for(const std::string& id)
{
    auto conn = Models::ConnectionModel::create();
    conn->set_id(id);
    return Models::DriverModel::create(conn);
}

std::vector<std::string> names_of(const Models::FileModelList& nodes)
{
    std::vector<std::string> names;
    for (const auto& node : nodes)
        names.push_back(node->get_name());
    return names;
}

std::vector<std::string> list_dir(const std::string& path)
{
    std::vector<std::string> names;
    if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir))
            names.push_back(name);
        g_dir_close(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

using QueryServiceHistory = HistoryHome;

TEST_F(QueryServiceHistory, ConstructionCreatesFoldersAndKeepsHistoryPrivate)
{
    EXPECT_EQ(service->get_app_dir(), home + "/.ostrel");
    EXPECT_TRUE(g_file_test((home + "/.ostrel/queries").c_str(), G_FILE_TEST_IS_DIR));
    EXPECT_EQ(history(), home + "/.ostrel/history");
    EXPECT_EQ(mode_of(history()), 0700);
}

TEST_F(QueryServiceHistory, EntryIsNamedByMillisecondsInItsDayFolderPrivately)
{
    const std::string id = unique_name("conn");
    const gint64 before = g_get_real_time() / 1000;
    service->save_history(facade_for(id), "SELECT 1;\nSELECT 'é'");
    const gint64 after = g_get_real_time() / 1000;

    const std::string conn_dir = history() + "/" + id;
    const auto days = list_dir(conn_dir);
    ASSERT_EQ(days.size(), 1u);
    GDateTime* now = g_date_time_new_now_local();
    EXPECT_EQ(days[0], QueryService::day_folder_name(g_date_time_get_year(now), g_date_time_get_month(now),
                                                     g_date_time_get_day_of_month(now)));
    g_date_time_unref(now);
    const auto entries = list_dir(conn_dir + "/" + days[0]);
    ASSERT_EQ(entries.size(), 1u);
    const std::string stem = entries[0].substr(0, entries[0].size() - 4);
    EXPECT_EQ(entries[0].substr(stem.size()), ".sql");
    ASSERT_EQ(stem.size(), 13u);
    const gint64 millis = g_ascii_strtoll(stem.c_str(), nullptr, 10);
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);

    const std::string path = conn_dir + "/" + days[0] + "/" + entries[0];
    EXPECT_EQ(read_file(path), "SELECT 1;\nSELECT 'é'");
    EXPECT_EQ(mode_of(path), 0600);
    EXPECT_EQ(mode_of(conn_dir), 0700);
    EXPECT_EQ(mode_of(conn_dir + "/" + days[0]), 0700);
}

TEST_F(QueryServiceHistory, WritesInTheSameMillisecondKeepEveryEntry)
{
    const std::string id = unique_name("conn");
    constexpr int count = 200;
    for (int i = 0; i < count; ++i)
        service->save_history(id, "SELECT " + std::to_string(i));
    std::set<std::string> contents;
    std::vector<std::string> paths;
    QueryService::collect_files(history() + "/" + id, paths);
    for (const auto& path : paths)
        contents.insert(read_file(path));
    EXPECT_EQ(paths.size(), static_cast<size_t>(count));
    EXPECT_EQ(contents.size(), static_cast<size_t>(count));
    // Every entry keeps a name the readers take as an entry.
    for (const auto& path : paths) {
        gchar* base = g_path_get_basename(path.c_str());
        EXPECT_GE(Services::HistoryRetention::entry_time(base), 0) << base;
        g_free(base);
    }
}

TEST_F(QueryServiceHistory, IdsThatWouldLeaveTheHistoryFolderWriteAndListNothing)
{
    // A file outside the history that a bad id would reach.
    put(home + "/.ostrel/secret.sql", "secret");
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "../..", "a/b", "../queries", std::string("a\0b", 3)}) {
        service->save_history(id, "SELECT 1");
        auto root = service->get_history_root(id);
        root->load_children(true, "changed");
        EXPECT_TRUE(root->children->empty()) << id;
        auto found = service->search_for_history(id, "secret", {});
        EXPECT_TRUE(found->children && found->children->empty()) << id;
        found = service->search_for_history(id, "secret", {true, false, false});
        EXPECT_TRUE(!found->children || found->children->empty()) << id;
    }
    EXPECT_TRUE(list_dir(history()).empty());
    EXPECT_EQ(list_dir(home + "/.ostrel"), (std::vector<std::string>{"history", "queries", "secret.sql"}));
    EXPECT_TRUE(list_dir(home + "/.ostrel/queries").empty());
}

TEST_F(QueryServiceHistory, NothingIsWrittenForAConnectionWhoseHistoryWasRemoved)
{
    const std::string id = unique_name("conn");
    retention->remove_connection_history(id);
    service->save_history(id, "SELECT 1");
    EXPECT_FALSE(exists(history() + "/" + id));
}

TEST_F(QueryServiceHistory, SortTimesAndTimeTexts)
{
    ScopedTimeZone utc("UTC");
    struct Case {
        Models::FileType kind;
        std::string name;
        uint64_t sort_time;
        std::string time_text;
    };
    const uint64_t fallback = 42;
    const Case cases[] = {
        {OSTREL_MODELS_FILE_TYPE_FILE, "1700000000123.sql", 1700000000, "10:13:20 PM"},
        {OSTREL_MODELS_FILE_TYPE_FILE, "1700000000.sql", 1700000000, "10:13:20 PM"},
        {OSTREL_MODELS_FILE_TYPE_FILE, "1700000000123", 1700000000, "10:13:20 PM"},
        {OSTREL_MODELS_FILE_TYPE_FILE, "0123456789.sql", 123456789, "0123456789"},
        {OSTREL_MODELS_FILE_TYPE_FILE, "notes.txt", fallback, "notes"},
        {OSTREL_MODELS_FILE_TYPE_FILE, "report.draft.sql", fallback, "report"},
        {OSTREL_MODELS_FILE_TYPE_FILE, "123456789.sql", fallback, "09:33:09 PM"},
        {OSTREL_MODELS_FILE_TYPE_FILE, "0000000000.sql", fallback, "12:00:00 AM"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "November 14, 2023", 1699920000, "November 14, 2023"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "2025-03-05", 1741132800, "2025-03-05"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "March 5, 2025", 1741132800, "March 5, 2025"},
        {OSTREL_MODELS_FILE_TYPE_ROOT, "March 5, 2025", 1741132800, "March 5, 2025"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "march 5, 2025", fallback, "march 5, 2025"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "Mar 5, 2025", fallback, "Mar 5, 2025"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "February 30, 2024", fallback, "February 30, 2024"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "2023-02-29", fallback, "2023-02-29"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "1969-12-31", fallback, "1969-12-31"},
        {OSTREL_MODELS_FILE_TYPE_FOLDER, "March 5 2025", fallback, "March 5 2025"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QueryService::history_sort_time(c.kind, c.name, fallback), c.sort_time) << c.name;
        EXPECT_EQ(QueryService::parse_date(c.name), c.time_text) << c.name;
    }
    EXPECT_EQ(QueryService::day_folder_name(2025, 3, 5), "March 5, 2025");
}

TEST_F(QueryServiceHistory, ListingOrdersByChangedWithPreviews)
{
    ScopedTimeZone utc("UTC");
    const std::string id = unique_name("conn");
    const std::string conn = history() + "/" + id;
    put(conn + "/November 14, 2023/1700000000123.sql", "SELECT late");
    put(conn + "/November 14, 2023/1699990000000.sql", "SELECT early");
    put(conn + "/November 14, 2023/notes.txt", std::string(99, 'x') + "é and more");
    put(conn + "/November 14, 2023/zero.sql", std::string("\0abc", 4));
    put(conn + "/2023-11-15/1700050000.sql", "SELECT next day");
    put(conn + "/odd folder/1700000000000.sql", "x");

    auto root = service->get_history_root(facade_for(id));
    EXPECT_EQ(root->get_kind(), OSTREL_MODELS_FILE_TYPE_ROOT);
    EXPECT_EQ(root->get_path(), conn);
    EXPECT_FALSE(root->children.has_value());
    root->load_children(true, "changed");
    // Newest day first; a folder whose name is no date sorts by its change time (now).
    EXPECT_EQ(names_of(*root->children),
              (std::vector<std::string>{"odd folder", "2023-11-15", "November 14, 2023"}));
    auto day = root->children->at(2);
    EXPECT_EQ(day->get_kind(), OSTREL_MODELS_FILE_TYPE_FOLDER);
    EXPECT_EQ(day->get_creation(), 1699920000u);
    day->load_children(true, "changed");
    // notes.txt and zero.sql sort by their change time (now): newest.
    EXPECT_EQ(names_of(*day->children),
              (std::vector<std::string>{"zero.sql", "notes.txt", "1700000000123.sql", "1699990000000.sql"}));
    const auto& late = day->children->at(2);
    EXPECT_EQ(late->get_date(), "10:13:20 PM");
    EXPECT_EQ(late->get_prefix(), "SELECT late");
    EXPECT_EQ(late->get_creation(), 1700000000u);
    EXPECT_EQ(day->children->at(1)->get_prefix(), std::string(99, 'x') + "\xEF\xBF\xBD");
    EXPECT_EQ(day->children->at(0)->get_prefix(), "");
    // A file node lists nothing; without previews the prefix stays empty.
    late->load_children(true, "changed");
    EXPECT_TRUE(late->children->empty());
    day->load_children(false, "changed");
    EXPECT_EQ(day->children->at(2)->get_prefix(), "");

    EXPECT_TRUE(QueryService::folder_has_items(conn));
    g_mkdir(home.c_str(), 0700);
    g_mkdir((home + "/empty").c_str(), 0700);
    EXPECT_FALSE(QueryService::folder_has_items(home + "/empty"));
    EXPECT_FALSE(QueryService::folder_has_items(home + "/missing"));
}

TEST_F(QueryServiceHistory, EqualSortTimesOrderByNameDescending)
{
    auto a = FileModel::create(OSTREL_MODELS_FILE_TYPE_FILE, "/a", "", "a", "", 5);
    auto b = FileModel::create(OSTREL_MODELS_FILE_TYPE_FILE, "/b", "", "b", "", 5);
    auto c = FileModel::create(OSTREL_MODELS_FILE_TYPE_FILE, "/c", "", "c", "", 7);
    EXPECT_LT(QueryService::compare_history_items(*b, *a), 0);
    EXPECT_EQ(QueryService::compare_history_items(*a, *a), 0);
    EXPECT_EQ(names_of(QueryService::sorted_history({a, b, c})), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(QueryServiceHistory, ListingByNamePutsFoldersFirst)
{
    const std::string dir = service->get_query_dir();
    put(dir + "/a.sql", "");
    put(dir + "/beta.sql", "");
    put(dir + "/Alpha.sql", "");
    put(dir + "/.hidden", "");
    g_mkdir((dir + "/b").c_str(), 0700);
    auto root = service->get_query_root();
    EXPECT_TRUE(root->is_expanded);
    root->load_children(false, "name");
    EXPECT_EQ(names_of(*root->children),
              (std::vector<std::string>{"b", ".hidden", "a.sql", "Alpha.sql", "beta.sql"}));
}

using SavedQueryFiles = HistoryHome;

TEST_F(SavedQueryFiles, CreateFileAddsTheExtensionUnlessPresent)
{
    auto root = service->get_query_root();
    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"report", "report.sql"}, {"Report.SQL", "Report.SQL"}, {"a.sql.txt", "a.sql.txt.sql"}}) {
        EXPECT_EQ(service->create_file(*root, name), "") << name;
        EXPECT_TRUE(g_file_test((root->get_path() + "/" + file).c_str(), G_FILE_TEST_IS_REGULAR)) << file;
    }
    // An existing file keeps its content and the layer's message comes back.
    put(root->get_path() + "/kept.sql", "SELECT 1");
    const std::string message = service->create_file(*root, "kept");
    EXPECT_NE(message, "");
    EXPECT_EQ(read_file(root->get_path() + "/kept.sql"), "SELECT 1");
    // The folder of the place is created when missing.
    auto missing = FileModel::create(OSTREL_MODELS_FILE_TYPE_FOLDER, root->get_path() + "/new/sub", "", "sub", "", 0);
    EXPECT_EQ(service->create_file(*missing, "q"), "");
    EXPECT_TRUE(exists(root->get_path() + "/new/sub/q.sql"));
}

TEST_F(SavedQueryFiles, CreateFolderRenameAndTrash)
{
    auto root = service->get_query_root();
    EXPECT_EQ(service->create_folder(*root, "a/b"), "");
    EXPECT_TRUE(g_file_test((root->get_path() + "/a/b").c_str(), G_FILE_TEST_IS_DIR));
    put(root->get_path() + "/a/b/inside.sql", "x");
    EXPECT_EQ(service->create_folder(*root, "a"), "");
    EXPECT_TRUE(exists(root->get_path() + "/a/b/inside.sql"));

    put(root->get_path() + "/old.sql", "old");
    auto old_node = FileModel::create(OSTREL_MODELS_FILE_TYPE_FILE, root->get_path() + "/old.sql", "", "old.sql", "", 0);
    EXPECT_EQ(service->rename_file(*old_node, "new"), "");
    EXPECT_EQ(read_file(root->get_path() + "/new.sql"), "old");
    EXPECT_FALSE(exists(root->get_path() + "/old.sql"));

    g_mkdir((root->get_path() + "/x").c_str(), 0700);
    auto folder = FileModel::create(OSTREL_MODELS_FILE_TYPE_FOLDER, root->get_path() + "/x", "", "x", "", 0);
    EXPECT_EQ(service->rename_file(*folder, "y.sql"), "");
    EXPECT_TRUE(g_file_test((root->get_path() + "/y.sql").c_str(), G_FILE_TEST_IS_DIR));

    // Renaming onto an existing name fails and both stay.
    put(root->get_path() + "/one.sql", "1");
    put(root->get_path() + "/two.sql", "2");
    auto one = FileModel::create(OSTREL_MODELS_FILE_TYPE_FILE, root->get_path() + "/one.sql", "", "one.sql", "", 0);
    EXPECT_NE(service->rename_file(*one, "two"), "");
    EXPECT_EQ(read_file(root->get_path() + "/one.sql"), "1");
    EXPECT_EQ(read_file(root->get_path() + "/two.sql"), "2");
    auto top = FileModel::create(OSTREL_MODELS_FILE_TYPE_FOLDER, "/", "", "", "", 0);
    EXPECT_EQ(service->rename_file(*top, "z"), "Could not rename this item");

    // The queries root itself is never trashed; a file goes to the home's Trash.
    root->is_virtual = true;
    EXPECT_EQ(service->trash_file(*root), "Unable to do this action!");
    EXPECT_TRUE(exists(root->get_path()));
    const std::string unique = unique_name("trashme") + ".sql";
    put(root->get_path() + "/" + unique, "bye");
    auto doomed = FileModel::create(OSTREL_MODELS_FILE_TYPE_FILE, root->get_path() + "/" + unique, "", unique, "", 0);
    EXPECT_EQ(service->trash_file(*doomed), "");
    EXPECT_FALSE(exists(root->get_path() + "/" + unique));
    EXPECT_EQ(read_file(std::string(g_get_user_data_dir()) + "/Trash/files/" + unique), "bye");
    EXPECT_NE(service->trash_file(*doomed), "");
}

TEST_F(SavedQueryFiles, FlatListsOfFilesAndFolders)
{
    auto root = service->get_query_root();
    EXPECT_TRUE(QueryService::find_all_files(*root).empty());
    const std::string dir = root->get_path();
    put(dir + "/a/deep/x.sql", "");
    put(dir + "/a/m.sql", "");
    put(dir + "/b.sql", "");
    g_mkdir((dir + "/c").c_str(), 0700);
    root->load_tree("name");
    EXPECT_EQ(names_of(QueryService::find_all_files(*root)), (std::vector<std::string>{"x.sql", "m.sql", "b.sql"}));
    auto folders = names_of(QueryService::find_all_folders(*root));
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"a", "c", "deep"}));
    EXPECT_FALSE(root->children->at(0)->is_shared);
}

TEST_F(SavedQueryFiles, SharedFoldersGiveTheirTopFilesAndUnreadableOnesStayListed)
{
    EXPECT_TRUE(service->find_all_files_in_shared_folders().empty());
    const std::string one = home + "/shared-one";
    const std::string two = home + "/shared-two";
    put(one + "/top.sql", "");
    put(one + "/sub/below.sql", "");
    put(two + "/only/below.sql", "");
    std::vector<std::string> paths = {one, two, home + "/gone"};
    service->shared_folder_paths = [&] { return paths; };
    auto files = service->find_all_files_in_shared_folders();
    EXPECT_EQ(names_of(files), (std::vector<std::string>{"top.sql"}));
    // A folder that cannot be read (an unmounted disk) lists as empty and is
    // not taken out of the settings.
    auto gone = FileModel::create(OSTREL_MODELS_FILE_TYPE_FOLDER, home + "/gone", "", "gone", "", 0);
    gone->is_shared = true;
    EXPECT_TRUE(service->get_items_folder(*gone, false, "name").empty());

    // A shared root hands its mark down the tree.
    auto shared = FileModel::create(OSTREL_MODELS_FILE_TYPE_ROOT, one, "", "root", "", 0);
    shared->is_shared = true;
    shared->load_tree("name");
    EXPECT_TRUE(shared->children->at(0)->is_shared);
    EXPECT_TRUE(shared->children->at(0)->children->at(0)->is_shared);
}

using HistorySearch = HistoryHome;

TEST_F(HistorySearch, GrepFindsEntriesAndBuildsDayNodesNewestFirst)
{
    ScopedTimeZone utc("UTC");
    const std::string id = unique_name("conn");
    const std::string conn = history() + "/" + id;
    put(conn + "/November 14, 2023/1700000000123.sql", "SELECT 1");
    put(conn + "/November 14, 2023/1699990000000.sql", "update t set abc = 1");
    put(conn + "/November 15, 2023/1700060000000.sql", "select -v from t");
    put(conn + "/November 15, 2023/a.sql.sql", "select a");
    put(conn + "/November 15, 2023/sub/1700060001000.sql", "SELECT sub");
    put(history() + "/other/November 15, 2023/1700060000000.sql", "select other");

    auto found = service->search_for_history(facade_for(id), "select", {});
    ASSERT_TRUE(found->children);
    EXPECT_EQ(found->get_path(), conn);
    // "sub" is no date: it sorts as time 0, after the dated days.
    EXPECT_EQ(names_of(*found->children), (std::vector<std::string>{"November 15, 2023", "November 14, 2023", "sub"}));
    const auto& newest_day = found->children->at(0);
    EXPECT_EQ(newest_day->get_creation(), 1700006400u);
    EXPECT_EQ(names_of(*newest_day->children), (std::vector<std::string>{"1700060000000", "a"}));
    const auto& older = found->children->at(1)->children->at(0);
    EXPECT_EQ(older->get_name(), "1700000000123");
    EXPECT_EQ(older->get_date(), "10:13:20 PM");
    EXPECT_EQ(older->get_prefix(), "SELECT 1");
    EXPECT_EQ(older->get_creation(), 1700000000u);
    EXPECT_EQ(older->get_kind(), OSTREL_MODELS_FILE_TYPE_FILE);

    // The keyword is grep's pattern: a regular expression, never an option.
    auto dotted = service->search_for_history(id, "a.c", {});
    ASSERT_EQ(dotted->children->size(), 1u);
    EXPECT_EQ(dotted->children->at(0)->children->at(0)->get_name(), "1699990000000");
    auto dash = service->search_for_history(id, "-v", {});
    ASSERT_EQ(dash->children->size(), 1u);
    EXPECT_EQ(names_of(*dash->children->at(0)->children), (std::vector<std::string>{"1700060000000"}));
    auto shell = service->search_for_history(id, "'; touch " + home + "/pwned; '", {});
    EXPECT_TRUE(shell->children->empty());
    EXPECT_FALSE(exists(home + "/pwned"));
    EXPECT_TRUE(service->search_for_history(id, "nothing-like-this", {})->children->empty());
    EXPECT_TRUE(service->search_for_history(unique_name("never"), "select", {})->children->empty());
}

TEST_F(HistorySearch, OptionsUseTheProgramsOwnMatcher)
{
    const std::string id = unique_name("conn");
    const std::string conn = history() + "/" + id;
    put(conn + "/2023-11-14/1700000000000.sql", "SELECT total FROM t");
    put(conn + "/2023-11-14/1700000001000.sql", "select subtotal from t");
    put(conn + "/2023-11-14/1700000002000.sql", std::string("select \xff bad"));

    auto blank = service->search_for_history(id, "   ", {true, false, false});
    EXPECT_FALSE(blank->children.has_value());
    EXPECT_EQ(blank->get_path(), conn);

    auto names = [&](const std::string& keyword, Services::HistorySearchOptions options) {
        auto found = service->search_for_history(id, keyword, options);
        std::vector<std::string> all;
        for (const auto& day : *found->children)
            for (const auto& entry : *day->children)
                all.push_back(entry->get_name());
        return all;
    };
    EXPECT_EQ(names("SELECT", {true, false, false}), (std::vector<std::string>{"1700000000000"}));
    EXPECT_EQ(names("total", {false, true, false}), (std::vector<std::string>{"1700000000000"}));
    EXPECT_EQ(names("sub.otal", {false, false, true}), (std::vector<std::string>{"1700000001000"}));
    EXPECT_EQ(names("sub.otal", {true, false, false}), std::vector<std::string>{});
    EXPECT_EQ(names("\xEF\xBF\xBD bad", {true, false, false}), (std::vector<std::string>{"1700000002000"}));
}

// The same expression serves the sidebar name filters.
TEST(SearchRegex, OptionsShapeTheExpression)
{
    struct Case {
        std::string keyword;
        Services::HistorySearchOptions options;
        std::string text;
        bool matches;
    };
    const Case cases[] = {
        {"Orders", {}, "old_orders", true},
        {"Orders", {true, false, false}, "old_orders", false},
        {"order", {false, true, false}, "order_items", false},
        {"order", {false, true, false}, "the order", true},
        {"a.c", {}, "abc", false},
        {"a.c", {false, false, true}, "abc", true},
        {"o|x", {false, true, true}, "x", true},
        // An unusable expression is searched for as plain text.
        {"(open", {false, false, true}, "to (open it", true},
        {"(open", {false, false, true}, "open", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Services::search_regex(c.keyword, c.options)->match(c.text), c.matches)
            << c.keyword << " in " << c.text;
}

} // namespace
} // namespace Ostrel::Test
