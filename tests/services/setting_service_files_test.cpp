#include "services/setting_service_fixture.hpp"

#include "services/rn_cryptor_v3.hpp"

#include <giomm/error.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

namespace {

using Ostrel::Models::ConnectionGroupModel;
using Ostrel::Models::ConnectionModel;
using Ostrel::Models::SettingModel;
using Ostrel::Services::SettingService;
using Ostrel::Test::SettingServiceTest;

const char* const empty_list = "{\"objects\":[]}";

std::string expected_first_settings()
{
    auto settings = SettingModel::create();
    settings->set_theme_color_key_version(1);
    return settings->to_json_string();
}

// ---- Start-up, load and save --------------------------------------------------

TEST_F(SettingServiceTest, FirstStartCreatesFoldersAndTheThreeFiles) {
    auto& s = start();
    EXPECT_TRUE(s.get_is_loaded());
    EXPECT_EQ(s.get_setting_dir(), home + "/.ostrel/settings");
    EXPECT_EQ(s.get_data_dir(), home + "/.ostrel/data");
    EXPECT_EQ(s.get_fold_state_dir(), home + "/cache/ostrel");
    for (const auto& dir : {s.get_setting_dir(), s.get_data_dir(), s.get_fold_state_dir()})
        EXPECT_TRUE(Glib::file_test(dir, Glib::FILE_TEST_IS_DIR)) << dir;
    EXPECT_EQ(file("settings.json"), expected_first_settings());
    EXPECT_EQ(file("connections.json"), empty_list);
    EXPECT_EQ(file("connection_groups.json"), empty_list);
    EXPECT_EQ(SettingService::instance(), service);
    EXPECT_TRUE(names_starting("settings.json.").empty()) << "no temporary file is left behind";
}

TEST_F(SettingServiceTest, SavedTreeRoundTripsWithExactTexts) {
    put("connections.json",
        R"({"updated_at":"x","objects":[)"
        R"({"id":"c2","name":"In group","db-driver":"PostgreSQL","color":"#112233","group-id":"g1"},)"
        R"({"id":"c1","name":"Root","db-driver":"SQLite","color":"transparent"}]})");
    put("connection_groups.json",
        R"({"objects":[{"group-id":"","id":"g1","is-expanded":1,"name":"Team","groups":[],"connections":["c2"]}]})");
    auto& s = start();
    ASSERT_EQ(s.connections.size(), 2u);
    EXPECT_EQ(*s.connections[0]->get_id(), "c1") << "root connections are written first";
    EXPECT_EQ(s.connections[0]->get_group_id(), std::string()) << "an absent group id becomes empty";

    // Texts whose bare value is empty are written as empty texts.
    const std::string blanks =
        R"("server-name-indication":"","db-authenticator":"","db-warehouse":"","db-user-role":"",)"
        R"("startup-commands":"","startup-bash-script":"","database-type":"",)";
    const std::string connections =
        R"({"objects":[{"id":"c1","name":"Root","color":"transparent","db-driver":"SQLite",)" + blanks +
        R"("group-id":""},{"id":"c2","name":"In group","color":"#112233","db-driver":"PostgreSQL",)" + blanks +
        R"("group-id":"g1"}]})";
    const std::string groups =
        R"({"objects":[{"group-id":"","id":"g1","is-expanded":1,"name":"Team","groups":[],"connections":["c2"]}]})";
    EXPECT_EQ(file("connections.json"), connections);
    EXPECT_EQ(file("connection_groups.json"), groups);

    start();
    EXPECT_EQ(file("connections.json"), connections) << "a second start changes nothing";
    EXPECT_EQ(file("connection_groups.json"), groups);
}

TEST_F(SettingServiceTest, LoadingNormalisesConnections) {
    put("settings.json", R"({"theme-id":"Dark"})");
    put("connections.json",
        R"({"objects":[)"
        R"({"id":"a","db-driver":"MicrosoftSQLServer"},)"
        R"j({"id":"b","db-driver":"MicrosoftSQLServer","driver-version":2,"color":"rgb(248,248,248)"},)j"
        R"({"id":"a","name":"duplicate"},)"
        R"j({"id":"c","color":"rgb(1,2,3)"}]})j");
    auto& s = start();
    ASSERT_EQ(s.connections.size(), 3u) << "the first of two entries with one id wins";
    EXPECT_EQ(s.connections[0]->get_name(), std::nullopt);
    EXPECT_EQ(s.connections[0]->get_driver_version(), 6) << "older SQL Server entries";
    EXPECT_EQ(s.connections[1]->get_driver_version(), 2);
    EXPECT_EQ(s.connections[0]->get_color(), "rgb(104,107,111)") << "dark default for no colour";
    EXPECT_EQ(s.connections[1]->get_color(), "rgb(104,107,111)") << "light default in a dark theme";
    EXPECT_EQ(s.connections[2]->get_color(), "rgb(1,2,3)");
    EXPECT_NE(file("connections.json").find(R"("driver-version":6)"), std::string::npos);
}

TEST_F(SettingServiceTest, LegacyThemeMember) {
    struct Case {
        const char* json;
        std::optional<std::string> id;
    };
    for (const auto& c : {Case{R"({"theme":2})", "Dark"}, Case{R"({"theme":"1"})", "Light"},
                          Case{R"({"theme":"light"})", "Light"}, Case{R"({"theme":"Light"})", "Auto"},
                          Case{R"({"theme":[2]})", std::nullopt}, Case{R"({"other":1})", std::nullopt}}) {
        auto parser = Ostrel::JsonGlib::parse(c.json);
        EXPECT_EQ(SettingService::read_legacy_theme(json_parser_get_root(parser.get())), c.id) << c.json;
    }
    EXPECT_EQ(SettingService::read_legacy_theme(nullptr), std::nullopt);
}

TEST_F(SettingServiceTest, LegacyThemeIsMigratedOnce) {
    put("settings.json", R"({"theme":"dark"})");
    start();
    EXPECT_EQ(service->settings->get_theme_id(), "Dark");
    EXPECT_EQ(service->settings->get_theme_color_key_version(), 1);
    service->settings->set_theme_id(std::string("Light"));
    service->save();
    start();
    EXPECT_EQ(service->settings->get_theme_id(), "Light");
}

TEST_F(SettingServiceTest, SaveBeforeLoadingWritesNothingAndSaveSortsRootsFirst) {
    auto& s = start();
    auto group = ConnectionGroupModel::create("G");
    s.append_group(group);
    auto grouped = ConnectionModel::create();
    s.append_connection(grouped);
    auto root = ConnectionModel::create();
    s.append_connection(root);
    s.move_connection(0, grouped, group);
    ASSERT_EQ(s.connections.front(), root);
    EXPECT_LT(file("connections.json").find(*root->get_id()), file("connections.json").find(*grouped->get_id()));
}

// ---- Unusable files are kept aside ------------------------------------------

TEST_F(SettingServiceTest, UnparsableConnectionsFileIsKeptAsideNotOverwritten) {
    const std::string broken = R"({"objects":[{"id":"c1","name":"Prod"},])"; // a typo
    put("connections.json", broken);
    put("connection_groups.json", R"({"objects":[{"id":"g1","name":"G","connections":["c1"]}]})");
    testing::internal::CaptureStdout();
    auto& s = start();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(s.connections.empty());
    auto kept = names_starting("connections.json.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(file(kept[0]), broken) << "every byte of the old file survives";
    EXPECT_EQ(file("connections.json"), empty_list);
    EXPECT_NE(out.find("Unable to parse the string: "), std::string::npos);
    EXPECT_NE(out.find(kept[0]), std::string::npos) << "the message names the kept copy: " << out;

    // The user repairs the copy and puts it back: the connection is there.
    put("connections.json", R"({"objects":[{"id":"c1","name":"Prod"}]})");
    start();
    ASSERT_EQ(service->connections.size(), 1u);
    EXPECT_EQ(service->connections[0]->get_name(), "Prod");
}

TEST_F(SettingServiceTest, OtherUnusableFilesAreKeptAsideToo) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"settings.json", "{\"theme-id\": "},
        {"settings.json", "[1,2]"},
        {"connection_groups.json", "{\"objects\":{}}"},
        {"connections.json", std::string("{\"objects\":[]}\xff", 15)},
        {"connections.json", "{\"objects\":[1]}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        remove_tree(home + "/.ostrel");
        put(c.name, c.text);
        testing::internal::CaptureStdout();
        start();
        testing::internal::GetCapturedStdout();
        auto kept = names_starting(std::string(c.name) + ".unreadable-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(file(kept[0]), c.text);
        EXPECT_TRUE(exists(c.name)) << "a fresh file is written in its place";
    }
}

TEST_F(SettingServiceTest, KeptAsideNamesNeverCollide) {
    put("connections.json", "x");
    std::string first = SettingService::kept_aside_name(settings_dir, "connections.json");
    put(first, "taken");
    std::string second = SettingService::kept_aside_name(settings_dir, "connections.json");
    EXPECT_NE(first, second);
    EXPECT_EQ(second, first + "-2");
}

// ---- Crash-safe writes --------------------------------------------------------

// Makes every write past `limit` bytes fail (EFBIG) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit next = previous_;
        next.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &next);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_signal_);
    }

private:
    rlimit previous_{};
    void (*previous_signal_)(int) = nullptr;
};

TEST_F(SettingServiceTest, FailedWritesLeaveTheOldFileWhole) {
    auto& s = start();
    auto connection = ConnectionModel::create();
    connection->set_name(std::string("Kept"));
    s.append_connection(connection);
    const std::string before = file("connections.json");
    const std::string settings_before = file("settings.json");
    ASSERT_NE(before.find("Kept"), std::string::npos);

    for (int i = 0; i < 20; ++i) {
        auto more = ConnectionModel::create();
        more->set_name(std::string(200, 'x'));
        s.connections.push_back(more);
    }
    s.settings->set_editor_font_family(std::string(5000, 'f'));
    testing::internal::CaptureStdout();
    bool settings_written = true;
    {
        FileSizeLimit limit(64);
        s.save();
        settings_written = s.save_settings();
        EXPECT_FALSE(SettingService::write_file_path(settings_dir + "/other.json", std::string(100, 'y')));
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(settings_written);
    EXPECT_EQ(file("connections.json"), before);
    EXPECT_EQ(file("settings.json"), settings_before);
    EXPECT_NE(out.find("Error: "), std::string::npos);
    EXPECT_FALSE(exists("other.json"));
    EXPECT_EQ(names_starting("connections.json.").size(), 0u) << "no temporary file is left behind";

    s.save();
    EXPECT_NE(file("connections.json"), before) << "the next save goes through";
}

// ---- File primitives ----------------------------------------------------------

TEST_F(SettingServiceTest, ReadingFilesAsText) {
    const std::string dir = home + "/files";
    SettingService::create_dir(dir);
    auto write = [&](const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(g_file_set_contents((dir + "/" + name).c_str(), bytes.data(),
                                        static_cast<gssize>(bytes.size()), nullptr));
    };
    write("plain.sql", "SELECT 1;\n-- ü\n");
    write("empty.txt", "");
    write("zero.txt", std::string("ab\0cd", 5));
    write("latin1.txt", "caf\xe9");
    write("image.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));

    std::size_t progress = 0;
    EXPECT_EQ(SettingService::read_file_path(dir + "/plain.sql", [&](std::size_t n) { progress += n; }),
              "SELECT 1;\n-- ü\n");
    EXPECT_EQ(progress, std::string("SELECT 1;\n-- ü\n").size());
    EXPECT_EQ(SettingService::read_file_path(dir + "/empty.txt"), "");
    EXPECT_EQ(SettingService::read_file_path(dir + "/missing.txt"), "");
    for (const char* name : {"zero.txt", "latin1.txt", "image.png"}) {
        EXPECT_EQ(SettingService::read_file_path(dir + "/" + name), "") << name;
        try {
            SettingService::read_text_file(dir + "/" + name);
            ADD_FAILURE() << name << " was read";
        } catch (const Gio::Error& e) {
            EXPECT_EQ(e.code(), Gio::Error::INVALID_DATA) << name;
            EXPECT_EQ(e.what(), "Unsupported text format");
        }
    }
    EXPECT_EQ(SettingService::read_file_path(dir), "") << "a folder reads as empty";
    EXPECT_THROW(SettingService::read_text_file(dir + "/missing.txt"), Gio::Error);

    auto mapped = SettingService::map_text_file(dir + "/plain.sql");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(g_mapped_file_get_length(mapped.get()), std::string("SELECT 1;\n-- ü\n").size());
    EXPECT_TRUE(SettingService::map_text_file(dir + "/empty.txt"));
    EXPECT_THROW(SettingService::map_text_file(dir + "/zero.txt"), Gio::Error);
    EXPECT_THROW(SettingService::map_text_file(dir + "/missing.txt"), Gio::Error);
}

TEST_F(SettingServiceTest, MapperRefusesTwoGibibytes) {
    const std::string path = home + "/big.sql";
    for (off_t size : {off_t{2147483647}, off_t{2147483648}}) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
        }
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        // A sparse file of blanks would be zero bytes: fill the first page with text.
        {
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            f << std::string(4096, 'a');
        }
        if (size == 2147483648) {
            try {
                SettingService::map_text_file(path);
                ADD_FAILURE() << "2 GiB was mapped";
            } catch (const Gio::Error& e) {
                EXPECT_EQ(e.code(), Gio::Error::INVALID_DATA);
            }
        } else {
            // Passes the size test, then fails on the zero bytes of the sparse tail.
            try {
                SettingService::map_text_file(path);
            } catch (const Gio::Error& e) {
                EXPECT_EQ(e.code(), Gio::Error::INVALID_DATA);
            }
        }
    }
    g_unlink(path.c_str());
}

TEST_F(SettingServiceTest, WritingFilesAndFolders) {
    const std::string dir = home + "/a/b";
    SettingService::write_file(dir, "one.txt", "first");
    EXPECT_EQ(Ostrel::Test::read_file(dir + "/one.txt"), "first");
    SettingService::write_file(dir, "one.txt", "2");
    EXPECT_EQ(Ostrel::Test::read_file(dir + "/one.txt"), "2");
    EXPECT_TRUE(SettingService::write_file_path(home + "/c/d/two.txt", "two"));
    EXPECT_EQ(Ostrel::Test::read_file(home + "/c/d/two.txt"), "two");

    SettingService::create_dir(dir + "/one.txt");
    EXPECT_TRUE(Glib::file_test(dir + "/one.txt", Glib::FILE_TEST_IS_REGULAR));

    EXPECT_FALSE(SettingService::file_exists(std::nullopt));
    EXPECT_FALSE(SettingService::file_exists(std::string()));
    EXPECT_TRUE(SettingService::file_exists(dir));
    EXPECT_FALSE(SettingService::file_exists(dir + "/nothing"));
}

TEST_F(SettingServiceTest, StringToJsonAlwaysGivesAnObject) {
    for (const char* text : {"", "[1,2]", "42", "{broken"}) {
        auto object = SettingService::string_to_json(text);
        ASSERT_TRUE(object) << text;
        EXPECT_EQ(json_object_get_size(object.get()), 0u) << text;
    }
    auto object = SettingService::string_to_json(R"({"a": [1, 2]})");
    JsonNode* node = json_node_init_object(json_node_alloc(), object.get());
    EXPECT_EQ(SettingService::json_to_string(node), R"({"a":[1,2]})");
    json_node_unref(node);
}

// ---- Keymap -----------------------------------------------------------------------

TEST_F(SettingServiceTest, KeymapLoadSaveDelete) {
    auto& s = start();
    EXPECT_TRUE(s.load_keymap().empty());

    put("keymap.json", R"({"win.run":"<Control>Return","win.none":"","win.obj":{},"win.arr":[1],"win.num":3})");
    auto keymap = s.load_keymap();
    ASSERT_EQ(keymap.size(), 3u);
    EXPECT_EQ(keymap["win.run"], "<Control>Return");
    EXPECT_EQ(keymap["win.none"], "") << "an empty accelerator removes the default";
    EXPECT_EQ(keymap["win.num"], std::nullopt);

    for (const char* text : {"[]", "{}"}) {
        put("keymap.json", text);
        EXPECT_TRUE(s.load_keymap().empty()) << text;
    }
    put("keymap.json", "not json");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(s.load_keymap().empty());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to parse keymap settings: "), std::string::npos);

    s.save_keymap({});
    EXPECT_EQ(file("keymap.json"), "{}");
    s.save_keymap({{"win.b", "<Alt>b"}, {"win.a", ""}});
    auto back = s.load_keymap();
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(back["win.b"], "<Alt>b");

    s.delete_keymap();
    EXPECT_FALSE(exists("keymap.json"));
    testing::internal::CaptureStdout();
    s.delete_keymap();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---- Restoring defaults and encryption ----------------------------------------

TEST_F(SettingServiceTest, RestoreDefaultsKeepsWhatTheUserOwns) {
    auto& s = start();
    auto themes = Ostrel::Models::SettingModel::new_theme_table();
    (*themes)["custom-1"] = {{"name", "Mine"}};
    (*themes)["Light"] = {{"accent", "#000000"}};
    s.settings->set_themes(themes);
    s.settings->set_mcp_server_port(6000);
    s.settings->set_editor_font_size(30);
    s.set_connection_tag_color("mine", "#123456");
    s.append_connection(ConnectionModel::create());
    s.save_keymap({{"win.a", "a"}});
    const std::string connections = file("connections.json");

    int settings_changed = 0, tags_changed = 0;
    s.signal_settings_changed().connect([&] { ++settings_changed; });
    s.signal_connection_tags_changed().connect([&] { ++tags_changed; });
    auto old = s.settings;
    s.restore_defaults();

    EXPECT_NE(s.settings, old) << "the object is replaced";
    EXPECT_EQ(s.settings->get_mcp_server_port(), 6000);
    EXPECT_EQ(s.settings->get_editor_font_size(), 12);
    ASSERT_TRUE(s.settings->get_themes());
    EXPECT_EQ(s.settings->get_themes()->count("custom-1"), 1u);
    EXPECT_EQ(s.settings->get_themes()->count("Light"), 0u);
    EXPECT_EQ(s.get_connection_tag_color("mine"), "#123456");
    EXPECT_FALSE(exists("keymap.json"));
    EXPECT_EQ(file("connections.json"), connections);
    EXPECT_EQ(file("settings.json"), s.settings->to_json_string());
    EXPECT_EQ(settings_changed, 1);
    EXPECT_EQ(tags_changed, 1);
}

TEST_F(SettingServiceTest, EncryptAndDecryptData) {
    const std::vector<uint8_t> data = {'[', '1', ']'};
    EXPECT_TRUE(SettingService::encrypt_data(data, "").empty());
    auto message = SettingService::encrypt_data(data, "pw");
    ASSERT_EQ(message.size(), Ostrel::Services::RNCryptorV3::minimum_message_size + 16);
    EXPECT_EQ(SettingService::decrypt_data(message, "pw"), "[1]");
    EXPECT_EQ(SettingService::decrypt_data(message, ""), "");
    EXPECT_EQ(SettingService::decrypt_data(message, "wrong"), "");
    message.back() ^= 1;
    EXPECT_EQ(SettingService::decrypt_data(message, "pw"), "");

    auto with_zero = SettingService::encrypt_data({'a', 'b', 0, 'c'}, "pw");
    EXPECT_EQ(SettingService::decrypt_data(with_zero, "pw"), "ab");
}

} // namespace
