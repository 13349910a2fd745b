// What a start of the program costs the settings folder: files parsed ahead
// of the service, and no rewrite of files that would not change.
#include "services/setting_service_fixture.hpp"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using Ostrel::Test::SettingServiceTest;

class SettingServiceStartupTest : public SettingServiceTest {
protected:
    // The identity of the file now: a replaced file gets a new inode.
    ino_t inode(const std::string& name) const
    {
        GStatBuf info;
        return g_stat((settings_dir + "/" + name).c_str(), &info) == 0 ? info.st_ino : 0;
    }

    const std::string two_connections =
        R"({"objects":[{"id":"a","name":"First","db-driver":"SQLite"},{"id":"b","name":"Second","db-driver":"SQLite"}]})";
    const std::string one_connection = R"({"objects":[{"id":"c","name":"Third","db-driver":"SQLite"}]})";
};

TEST_F(SettingServiceStartupTest, UnchangedFilesAreNotWrittenAgain) {
    put("connections.json", two_connections);
    start();
    const std::string saved = file("connections.json");
    const ino_t connections = inode("connections.json");
    const ino_t settings = inode("settings.json");
    ASSERT_NE(connections, 0u);

    start();
    EXPECT_EQ(inode("connections.json"), connections);
    EXPECT_EQ(inode("settings.json"), settings);
    EXPECT_EQ(file("connections.json"), saved);

    // A change is written (as a new file).
    service->settings->set_window_width(service->settings->get_window_width() + 1);
    EXPECT_TRUE(service->save_settings());
    EXPECT_NE(inode("settings.json"), settings);
}

TEST_F(SettingServiceStartupTest, FilesParsedAheadAreUsedOnlyWhileUnchanged) {
    put("connections.json", two_connections);
    Ostrel::Services::SettingService::preload_store_files(home);
    auto& s = start();
    ASSERT_EQ(s.connections.size(), 2u);
    EXPECT_EQ(s.connections[0]->get_id(), std::optional<std::string>("a"));

    // The file changes between the parse ahead and the service: the service
    // reads what the file holds then.
    Ostrel::Services::SettingService::preload_store_files(home);
    put("connections.json", one_connection);
    auto& again = start();
    ASSERT_EQ(again.connections.size(), 1u);
    EXPECT_EQ(again.connections[0]->get_name(), std::optional<std::string>("Third"));

    // A file that is not JSON is kept aside whether it was parsed ahead or not.
    put("connections.json", "{not json");
    Ostrel::Services::SettingService::preload_store_files(home);
    auto& broken = start();
    EXPECT_TRUE(broken.connections.empty());
    EXPECT_EQ(names_starting("connections.json.unreadable-").size(), 1u);
}

} // namespace
