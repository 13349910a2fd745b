#include "services/setting_service_fixture.hpp"
#include "services/theme_repository.hpp"

#include <gtest/gtest.h>

namespace {

using Ostrel::Services::ThemeRepository;
using Ostrel::Test::SettingServiceTest;

constexpr const char* dusk = R"({"name":"Dusk","base":"dark","colors":{"GridText":"#101010"}})";
constexpr const char* dawn = R"({"name":"Dawn","base":"light","colors":{"GridText":"#202020"}})";

ThemeRepository::Ptr folder_repository(const std::string& name, const std::string& location)
{
    return ThemeRepository::create(name, Ostrel::Services::OSTREL_SERVICES_THEME_SOURCE_FOLDER, location,
                                   Ostrel::Services::OSTREL_SERVICES_THEME_GIT_REFERENCE_DEFAULT_BRANCH, "", "");
}

std::string error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Glib::Error& e) {
        return e.what();
    }
    return "(no error)";
}

using ThemeRepositoryTest = SettingServiceTest;

TEST_F(ThemeRepositoryTest, InstallLoadAndReplace) {
    const std::string dir = home + "/themes";
    EXPECT_TRUE(ThemeRepository::load_all(dir).empty()) << "a missing folder is an empty list";

    const std::string source = home + "/source";
    Ostrel::Services::SettingService::create_dir(source + "/deeper");
    const std::string marked = std::string("\xEF\xBB\xBF") + dusk;
    ASSERT_TRUE(g_file_set_contents((source + "/b.json").c_str(), marked.c_str(), -1, nullptr));
    ASSERT_TRUE(g_file_set_contents((source + "/a.JSON").c_str(), dawn, -1, nullptr));
    ASSERT_TRUE(g_file_set_contents((source + "/notes.txt").c_str(), "x", -1, nullptr));
    ASSERT_TRUE(g_file_set_contents((source + "/deeper/c.json").c_str(), dusk, -1, nullptr));
    auto files = ThemeRepository::read_files(source);
    EXPECT_EQ(files, (ThemeRepository::FileMap{{"a.JSON", dawn}, {"b.json", dusk}}));
    auto first = folder_repository("My/Themes", "/src/a");
    first->install(dir, files);
    EXPECT_EQ(first->get_name(), "My_Themes");
    EXPECT_EQ(Ostrel::Test::read_file(dir + "/My_Themes/themes/b.json"), dusk) << "the byte-order mark is gone";
    EXPECT_EQ(Ostrel::Test::read_file(dir + "/My_Themes/repository.json"),
              "{\n  \"source\" : \"folder\",\n  \"location\" : \"/src/a\"\n}");

    // Another source with the same name gets a new folder; the same source replaces its own.
    folder_repository("My/Themes", "/src/b")->install(dir, {{"x.json", dusk}});
    folder_repository("My/Themes", "/src/a")->install(dir, {{"y.json", dawn}});
    auto all = ThemeRepository::load_all(dir);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->get_name(), "My_Themes");
    EXPECT_EQ(all[0]->get_themes().size(), 1u);
    EXPECT_EQ(all[0]->get_themes()[0].at("name"), "Dawn");
    EXPECT_EQ(all[1]->get_name(), "My_Themes 2");
    EXPECT_EQ(all[1]->get_location(), "/src/b");

    // A bad file refuses the whole install and writes nothing.
    const std::string bad = error_of([&] {
        folder_repository("My/Themes", "/src/a")->install(dir, {{"a.json", dusk}, {"b.json", "{\"name\":\"\"}"}});
    });
    EXPECT_EQ(bad, "Could not read theme file b.json: The theme object must contain a non-empty string 'name'.");
    EXPECT_EQ(ThemeRepository::load_all(dir)[0]->get_themes()[0].at("name"), "Dawn");
    EXPECT_EQ(error_of([&] { folder_repository("x", "")->install(dir, {}); }),
              "No JSON theme files were found in the repository.");
    EXPECT_EQ(error_of([&] { folder_repository("x", "")->install(dir, {{"../evil.json", dusk}}); }),
              "The theme file name ../evil.json is not a plain file name.");
    EXPECT_FALSE(Glib::file_test(home + "/evil.json", Glib::FILE_TEST_EXISTS));
    Glib::Dir listing(dir);
    for (const auto& name : listing)
        EXPECT_NE(name[0], '.') << "no staging folder is left behind: " << name;
}

TEST_F(ThemeRepositoryTest, LoadingIsForgiving) {
    const std::string dir = home + "/themes";
    Ostrel::Services::SettingService::create_dir(dir + "/good/themes");
    Ostrel::Services::SettingService::create_dir(dir + "/empty/themes");
    Ostrel::Services::SettingService::create_dir(dir + "/.install-x/themes");
    ASSERT_TRUE(g_file_set_contents((dir + "/good/themes/a.json").c_str(), dusk, -1, nullptr));
    ASSERT_TRUE(g_file_set_contents((dir + "/good/themes/b.json").c_str(), "not json", -1, nullptr));
    ASSERT_TRUE(g_file_set_contents((dir + "/empty/themes/a.json").c_str(), "[]", -1, nullptr));
    ASSERT_TRUE(g_file_set_contents((dir + "/.install-x/themes/a.json").c_str(), dusk, -1, nullptr));
    auto all = ThemeRepository::load_all(dir);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->get_name(), "good");
    EXPECT_EQ(all[0]->get_source(), Ostrel::Services::OSTREL_SERVICES_THEME_SOURCE_FOLDER);
    EXPECT_EQ(all[0]->get_themes().size(), 1u);
}

TEST(ThemeRepositoryNames, CleanNames) {
    EXPECT_EQ(ThemeRepository::clean_name("a/b"), "a_b");
    EXPECT_EQ(ThemeRepository::clean_name("..hidden"), "hidden");
    EXPECT_EQ(ThemeRepository::clean_name("   "), "Themes");
    EXPECT_EQ(ThemeRepository::clean_name("a\\b\tc"), "a_b_c");
}

TEST(ThemeRepositoryNames, TrashOfAnUninstalledRepositoryTouchesNothing) {
    EXPECT_EQ(error_of([] { folder_repository("x", "")->trash(); }), "The theme repository x is not installed.");
}

} // namespace
