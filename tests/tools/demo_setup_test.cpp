#include "support/test_env.hpp"

#include <glib.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the demo setup program with `home` as home and data folder; its
// output, or nothing when it failed.
std::optional<std::string> run_setup(const std::string& home)
{
    const std::string command = "env HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' " OSTREL_DEMO_SETUP_BINARY;
    gchar* out = nullptr;
    gint status = 0;
    if (!g_spawn_command_line_sync(command.c_str(), &out, nullptr, &status, nullptr) || status != 0) {
        g_free(out);
        return std::nullopt;
    }
    std::string text(out ? out : "");
    g_free(out);
    return text;
}

int64_t count(sqlite3* db, const std::string& query)
{
    sqlite3_stmt* stmt = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// The demo has related tables with keys, a view, an index, a trigger and
// thousands of rows; a second run reuses the database and its one saved
// connection.
TEST(DemoSetup, CreatesTheDemoOnceAndSavesOneConnection)
{
    gchar* dir = g_dir_make_tmp("ostrel-demo-XXXXXX", nullptr);
    const std::string home = dir;
    g_free(dir);

    const auto first = run_setup(home);
    ASSERT_TRUE(first);
    const auto second = run_setup(home);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(first->size(), 37u) << "one connection id and a newline: " << *first;

    const std::string connections = Ostrel::Test::read_file(home + "/.ostrel/settings/connections.json");
    const std::string id = first->substr(0, 36);
    EXPECT_NE(connections.find("\"id\":\"" + id + "\""), std::string::npos) << connections;
    EXPECT_EQ(connections.find("\"id\"", connections.find("\"id\"") + 1), std::string::npos) << "one connection";

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((home + "/data/ostrel/demo.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 5);
    EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'view'"), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM pragma_foreign_key_list('order_items')"), 2);
    EXPECT_GT(count(db, "SELECT count(*) FROM order_items"), 5000);
    EXPECT_EQ(count(db, "SELECT count(*) FROM stock_changes"), count(db, "SELECT count(*) FROM order_items"))
        << "the trigger logged every order line";
    EXPECT_EQ(count(db, "SELECT count(*) FROM order_totals"), count(db, "SELECT count(*) FROM orders"));
    sqlite3_close(db);
    g_spawn_command_line_sync(("rm -rf '" + home + "'").c_str(), nullptr, nullptr, nullptr, nullptr);
}

} // namespace
