// Commit and discard of staged edits over the SQLite test driver.

#include "models/driver_model_facade_support.hpp"

#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_row.hpp"
#include "services/query_service.hpp"

#include <glib/gstdio.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Ostrel::Test {
namespace {

class CommitWorkspace : public RecordingWorkspace {
public:
    std::vector<std::string> nothing_saved;
    int history_reloads = 0;
    bool save_again = false;
    void reload_history() override { ++history_reloads; }
    bool show_nothing_saved(const std::string& details, bool offer) override
    {
        nothing_saved.push_back(details);
        return offer && save_again;
    }
};

struct CommitFixture : ::testing::Test {
    SQLiteFacade s;
    CommitWorkspace workspace;

    void SetUp() override { s.facade->workspace = &workspace; }
    void TearDown() override
    {
        s.facade->workspace = nullptr;
        drain(20);
    }

    // The table of the tree named `name`, with its rows loaded and, when
    // given, its primary key.
    std::shared_ptr<SQLItem> table(const std::string& name, const std::vector<std::string>& key)
    {
        s.load_tree();
        auto item = s.facade->find_item_named(name);
        EXPECT_TRUE(item);
        if (item)
            item->primary = SQLPrimary::create(key, "");
        return item;
    }
    std::shared_ptr<SQLRow> row(const std::shared_ptr<SQLItem>& item, size_t index)
    {
        auto rows = s.driver->fetch_rows(s.facade, item, nullptr);
        return (*rows->rows)[index];
    }
    std::string dump(const std::string& sql)
    {
        std::string out;
        for (const auto& r : s.driver->run(nullptr, sql)->rows.value_or(SQLRowList{})) {
            for (size_t i = 0; i < r->cols->size(); ++i)
                out += r->raw(static_cast<uint32_t>(i)).value_or("NULL") + (i + 1 < r->cols->size() ? "," : ";");
        }
        return out;
    }
};

TEST_F(CommitFixture, OneRowEditIsSavedAndWrittenToTheHistory)
{
    char* home = g_dir_make_tmp("ostrel-commit-XXXXXX", nullptr);
    auto history = std::make_shared<Services::QueryService>(home);
    Services::QueryService::set_default(history);

    s.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1,'a'),(2,'b');");
    auto item = table("t", {"id"});
    auto first = row(item, 0);
    first->update_name("name", "z");
    item->add_update(first, SQL_ROW_TYPE_DATA);
    ASSERT_TRUE(s.facade->has_pending_changes());

    s.facade->commit();
    EXPECT_TRUE(workspace.errors.empty()) << workspace.errors.front();
    EXPECT_EQ(dump("SELECT id, name FROM t ORDER BY id"), "1,z;2,b;");
    EXPECT_FALSE(s.facade->has_pending_changes());
    EXPECT_EQ(workspace.history_reloads, 1);

    std::string written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(history->get_history_dir())) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            written += text.str();
        }
    }
    EXPECT_NE(written.find("UPDATE"), std::string::npos) << written;
    EXPECT_NE(written.find("'z'"), std::string::npos) << written;

    Services::QueryService::set_default(nullptr);
    std::filesystem::remove_all(home);
    g_free(home);
}

// A single-row statement must change exactly one row, on a driver that counts.
// A commit for statements the user confirmed runs only while the staged edits
// still give exactly those statements.
TEST_F(CommitFixture, ConfirmedCommitRefusesEditsThatChangedSinceTheConfirmation)
{
    s.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1,'a'),(2,'b');");
    auto item = table("t", {"id"});
    auto first = row(item, 0);
    first->update_name("name", "z");
    item->add_update(first, SQL_ROW_TYPE_DATA);
    const auto confirmed = SQLHelper::generate_queries(s.facade, nullptr, nullptr, nullptr);
    ASSERT_TRUE(confirmed);
    ASSERT_EQ(confirmed->size(), 1u);

    // Another edit was staged after the confirmation.
    auto second = row(item, 1);
    second->update_name("name", "y");
    item->add_update(second, SQL_ROW_TYPE_DATA);
    s.facade->commit(*confirmed);
    ASSERT_EQ(workspace.errors.size(), 1u);
    EXPECT_EQ(workspace.errors.front(), Models::DriverModel::changed_since_confirmed_message);
    EXPECT_EQ(dump("SELECT id, name FROM t ORDER BY id"), "1,a;2,b;");
    EXPECT_TRUE(s.facade->has_pending_changes());

    // Exactly what was confirmed: it runs.
    const auto both = SQLHelper::generate_queries(s.facade, nullptr, nullptr, nullptr);
    ASSERT_TRUE(both);
    s.facade->commit(*both);
    EXPECT_EQ(workspace.errors.size(), 1u);
    EXPECT_EQ(dump("SELECT id, name FROM t ORDER BY id"), "1,z;2,y;");
    EXPECT_FALSE(s.facade->has_pending_changes());
}

TEST_F(CommitFixture, RowCountOtherThanOneRollsBackAndKeepsTheEdits)
{
    struct Case {
        const char* name;
        const char* setup;
        std::vector<std::string> key;
        const char* behind; // run after staging, before the commit
        const char* expected_text;
        const char* expected_table;
    };
    const std::vector<Case> cases = {
        {"duplicate row without key", "CREATE TABLE d (a INT, b TEXT); INSERT INTO d VALUES (1,'x'),(1,'x'),(2,'y');",
         {}, "", "2 rows", "1,x;1,x;2,y;"},
        {"row deleted behind the grid", "CREATE TABLE d (id INTEGER PRIMARY KEY, b TEXT); INSERT INTO d VALUES (1,'x'),(2,'y');",
         {"id"}, "DELETE FROM d WHERE id = 1;", "matched no row", "2,y;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.exec("DROP TABLE IF EXISTS d;");
        s.exec(c.setup);
        auto item = table("d", c.key);
        auto first = row(item, 0);
        first->update_name("b", "z");
        item->add_update(first, SQL_ROW_TYPE_DATA);
        // A second, harmless edit before it must be rolled back too.
        if (*c.behind)
            s.exec(c.behind);
        workspace.errors.clear();
        s.facade->commit();
        ASSERT_EQ(workspace.errors.size(), 1u);
        EXPECT_EQ(workspace.errors[0].rfind("Nothing was saved.", 0), 0u) << workspace.errors[0];
        EXPECT_NE(workspace.errors[0].find(c.expected_text), std::string::npos) << workspace.errors[0];
        EXPECT_EQ(dump("SELECT * FROM d ORDER BY rowid"), c.expected_table);
        EXPECT_TRUE(s.facade->has_pending_changes());
        EXPECT_EQ(s.driver->scalar("SELECT 1;"), "1"); // no transaction left open
        s.facade->discard_pending();
    }
}

TEST_F(CommitFixture, FailedCommitSavesNothingAndKeepsTheEdits)
{
    s.exec("PRAGMA foreign_keys = ON;"
           "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
           "CREATE TABLE child (id INTEGER PRIMARY KEY, p INT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
           "INSERT INTO parent VALUES (1); INSERT INTO child VALUES (1, 1);");
    auto item = table("child", {"id"});
    auto first = row(item, 0);
    first->update_name("p", "99"); // only COMMIT finds the missing parent
    item->add_update(first, SQL_ROW_TYPE_DATA);

    s.facade->commit();
    ASSERT_EQ(workspace.errors.size(), 1u);
    EXPECT_EQ(workspace.errors[0].rfind("Nothing was saved.", 0), 0u) << workspace.errors[0];
    EXPECT_NE(workspace.errors[0].find("FOREIGN KEY"), std::string::npos) << workspace.errors[0];
    EXPECT_EQ(dump("SELECT id, p FROM child"), "1,1;");
    EXPECT_TRUE(s.facade->has_pending_changes());
    EXPECT_TRUE(sqlite3_get_autocommit(s.driver->db)) << "the transaction was left open";
}

// Worker operations started while a commit runs reach the connection only
// after its last statement.
TEST_F(CommitFixture, NoOtherStatementRunsInsideTheCommit)
{
    s.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1,'a'),(2,'b');");
    auto item = table("t", {"id"});
    for (size_t i = 0; i < 2; ++i) {
        auto r = row(item, i);
        r->update_name("name", "n" + std::to_string(i));
        item->add_update(r, SQL_ROW_TYPE_DATA);
    }
    bool started = false;
    bool done = false;
    s.driver->before_statement = [&](const std::string& query) {
        if (query == "BEGIN IMMEDIATE;" && !started) {
            started = true;
            s.facade->execute_query("SELECT 42;", [&](const auto&) { done = true; });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    s.driver->executed.clear();
    s.facade->commit();
    drive_until([&] { return done; });
    s.driver->before_statement = nullptr;
    ASSERT_TRUE(started);
    const auto& executed = s.driver->executed;
    const auto commit_at = std::find(executed.begin(), executed.end(), "COMMIT;");
    const auto select_at = std::find(executed.begin(), executed.end(), "SELECT 42;");
    ASSERT_NE(commit_at, executed.end());
    ASSERT_NE(select_at, executed.end());
    EXPECT_LT(commit_at - executed.begin(), select_at - executed.begin());
}

TEST_F(CommitFixture, FailingStatementShowsItsMessageAndDiscardDropsEverything)
{
    s.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL); INSERT INTO t VALUES (1,'a');");
    auto item = table("t", {"id"});
    auto first = row(item, 0);
    first->update_name("name", std::nullopt);
    item->add_update(first, SQL_ROW_TYPE_DATA);
    s.facade->commit();
    ASSERT_EQ(workspace.errors.size(), 1u);
    EXPECT_NE(workspace.errors[0].find("NOT NULL"), std::string::npos) << workspace.errors[0];
    EXPECT_EQ(dump("SELECT name FROM t"), "a;");
    EXPECT_TRUE(s.facade->has_pending_changes());

    s.facade->discard();
    EXPECT_FALSE(s.facade->has_pending_changes());
    EXPECT_EQ(workspace.item_reloads, 1);
}

} // namespace
} // namespace Ostrel::Test
