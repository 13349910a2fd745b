#include "services/setting_service_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using Ostrel::Models::SettingModel;
using Ostrel::Services::ThemeCatalog;
using Ostrel::Services::ThemeFile;
using Ostrel::Services::ThemeRecordList;
using Ostrel::Services::ThemeRepository;
using Ostrel::Test::SettingServiceTest;

// The settings file a first start writes, with `change` applied.
std::string settings_text(const std::function<void(SettingModel&)>& change)
{
    auto settings = SettingModel::create();
    settings->set_theme_color_key_version(1);
    change(*settings);
    return settings->to_json_string();
}

void set_table(SettingModel& settings, const std::string& id, Ostrel::Models::SettingStringTable record)
{
    auto themes = ThemeCatalog::copy_tables(settings.get_themes());
    (*themes)[id] = std::move(record);
    settings.set_themes(themes);
}

class SettingServiceThemeTest : public SettingServiceTest {
protected:
    void TearDown() override
    {
        ThemeCatalog::set_repositories({});
        empty_our_trash();
        SettingServiceTest::TearDown();
    }

    // Removes from the user's trash what this test's home folder put there.
    void empty_our_trash() const
    {
        const std::string trash = std::string(g_get_user_data_dir()) + "/Trash";
        if (!Glib::file_test(trash + "/info", Glib::FILE_TEST_IS_DIR))
            return;
        Glib::Dir infos(trash + "/info");
        std::vector<std::string> names(infos.begin(), infos.end());
        for (const auto& info : names) {
            const std::string path = trash + "/info/" + info;
            if (Ostrel::Test::read_file(path).find("Path=" + home + "/") == std::string::npos)
                continue;
            const std::string stem = info.substr(0, info.size() - std::string(".trashinfo").size());
            remove_tree(trash + "/files/" + stem);
            g_unlink(path.c_str());
        }
    }
};

TEST_F(SettingServiceThemeTest, CustomThemesThroughTheTransaction) {
    auto& s = start();
    s.theme_service->set_system_prefers_dark(true);
    s.apply_theme(Ostrel::Services::OSTREL_SERVICES_THEME_REFRESH_FORCE);
    ASSERT_EQ(s.theme_service->get_effective_id(), "Dark");
    int list_changed = 0;
    s.signal_theme_list_changed().connect([&] { ++list_changed; });

    // Colours act on the theme that shows, never on "Auto".
    EXPECT_TRUE(s.set_theme_color("GridText", {1, 0, 0, 1}));
    EXPECT_EQ(file("settings.json"), settings_text([](SettingModel& m) { set_table(m, "Dark", {{"GridText", "#FF0000"}}); }));
    EXPECT_TRUE(s.reset_theme_color("GridText"));
    EXPECT_EQ(file("settings.json"), settings_text([](SettingModel& m) { set_table(m, "Dark", {}); }));

    auto imported = ThemeFile::parse_import(R"({"name":"Ocean","base":"light","colors":{"GridText":"#000001"}})");
    EXPECT_TRUE(s.import_themes(imported));
    EXPECT_EQ(list_changed, 1);
    auto with_ocean = [](SettingModel& m) {
        set_table(m, "Dark", {});
        set_table(m, "Ocean", {{"name", "Ocean"}, {"base", "light"}, {"GridText", "#000001"}});
    };
    EXPECT_EQ(file("settings.json"), settings_text(with_ocean));
    EXPECT_TRUE(s.import_themes({}));
    EXPECT_EQ(list_changed, 1) << "an empty import emits nothing";

    EXPECT_TRUE(s.set_auto_default_theme("Ocean"));
    EXPECT_TRUE(s.rename_theme("Ocean", "  Sea "));
    EXPECT_TRUE(s.duplicate_theme("Ocean"));
    EXPECT_EQ(list_changed, 3);
    EXPECT_EQ(file("settings.json"), settings_text([&](SettingModel& m) {
                  with_ocean(m);
                  set_table(m, "Ocean", {{"name", "Sea"}, {"base", "light"}, {"GridText", "#000001"}});
                  set_table(m, "Sea copy", {{"name", "Sea copy"}, {"base", "light"}, {"GridText", "#000001"}});
                  m.set_default_light_theme(std::string("Ocean"));
              }));

    EXPECT_TRUE(s.select_theme("Ocean"));
    EXPECT_TRUE(s.delete_theme("Ocean"));
    EXPECT_TRUE(s.delete_theme("Light")) << "a system theme is not deleted";
    EXPECT_EQ(file("settings.json"), settings_text([&](SettingModel& m) {
                  set_table(m, "Dark", {});
                  set_table(m, "Sea copy", {{"name", "Sea copy"}, {"base", "light"}, {"GridText", "#000001"}});
              }));
    EXPECT_EQ(s.settings->get_theme_id(), "Auto");
}

TEST_F(SettingServiceThemeTest, BadThemeFileChangesNothing) {
    auto& s = start();
    const std::string before = file("settings.json");
    std::string message;
    try {
        s.import_themes(ThemeFile::parse_import(R"({"name":"X","base":"grey","colors":{"GridText":"#000"}})"));
    } catch (const Glib::Error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "The theme object must contain a 'base' of 'light' or 'dark'.");
    EXPECT_EQ(file("settings.json"), before);
}

TEST_F(SettingServiceThemeTest, FailedSaveRollsTheCatalogueWriteBack) {
    auto& s = start();
    ASSERT_TRUE(s.import_themes(ThemeFile::parse_import(R"([{"name":"A","base":"dark"}])")));
    const std::string before = file("settings.json");
    g_unlink((settings_dir + "/settings.json").c_str());
    ASSERT_EQ(g_mkdir((settings_dir + "/settings.json").c_str(), 0755), 0);
    int list_changed = 0;
    s.signal_theme_list_changed().connect([&] { ++list_changed; });
    EXPECT_FALSE(s.delete_theme("A"));
    EXPECT_FALSE(s.duplicate_theme("A"));
    EXPECT_EQ(list_changed, 0);
    g_rmdir((settings_dir + "/settings.json").c_str());
    EXPECT_EQ(s.settings->to_json_string(), before);
}

TEST_F(SettingServiceThemeTest, RepositoriesInstallAndRemove) {
    auto& s = start();
    int list_changed = 0, theme_changed = 0;
    s.signal_theme_list_changed().connect([&] { ++list_changed; });
    s.signal_theme_changed().connect([&] { ++theme_changed; });
    const std::string before = file("settings.json");

    auto repository = ThemeRepository::create("Pack", Ostrel::Services::OSTREL_SERVICES_THEME_SOURCE_FOLDER, "/p",
                                              Ostrel::Services::OSTREL_SERVICES_THEME_GIT_REFERENCE_DEFAULT_BRANCH,
                                              "", "");
    EXPECT_THROW(s.install_theme_repository(repository, {{"a.json", "[1"}}), Glib::Error);
    EXPECT_EQ(list_changed, 0);
    s.install_theme_repository(
        repository, {{"a.json", R"({"name":"Dusk","base":"dark","colors":{"GridText":"#101010"}})"}});
    EXPECT_EQ(list_changed, 1);
    EXPECT_EQ(theme_changed, 1) << "an install re-applies, forced";
    EXPECT_EQ(file("settings.json"), before) << "installing writes no settings";
    ASSERT_NE(ThemeCatalog::find_repository("Pack"), nullptr);
    EXPECT_TRUE(ThemeCatalog::is_repository(*s.settings, "repo:Pack/Dusk"));

    ASSERT_TRUE(s.select_theme("repo:Pack/Dusk"));
    ASSERT_TRUE(s.set_theme_color("GridText", {0, 0, 1, 1}));
    EXPECT_EQ(file("settings.json"), settings_text([](SettingModel& m) {
                  m.set_theme_id(std::string("repo:Pack/Dusk"));
                  auto table = SettingModel::new_theme_table();
                  (*table)["repo:Pack/Dusk"] = {{"GridText", "#0000FF"}};
                  m.set_repository_theme_overrides(table);
              }));

    s.delete_theme_repository("Nothing");
    EXPECT_EQ(list_changed, 1);
    try {
        s.delete_theme_repository("Pack");
    } catch (const Glib::Error& e) {
        GTEST_SKIP() << "no desktop trash here: " << e.what();
    }
    EXPECT_EQ(list_changed, 2);
    EXPECT_EQ(ThemeCatalog::find_repository("Pack"), nullptr);
    EXPECT_EQ(file("settings.json"), settings_text([](SettingModel&) {}));
}

TEST_F(SettingServiceThemeTest, ToolkitThemeChangesCoalesceIntoOneForcedApply) {
    auto& s = start();
    int theme_changed = 0;
    s.signal_theme_changed().connect([&] { ++theme_changed; });
    s.on_toolkit_theme_changed();
    s.on_toolkit_theme_changed();
    s.on_toolkit_theme_changed();
    EXPECT_TRUE(s.get_theme_apply_pending());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(s.get_theme_apply_pending());
    EXPECT_EQ(theme_changed, 1);
}

TEST_F(SettingServiceThemeTest, OldEditorSchemesMoveIntoTheSystemThemesOnce) {
    put("settings.json", R"({"theme":"dark"})");
    put("ostrel-dark.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<style-scheme id="ostrel-dark" _name="Old" version="1.0">
  <style name="def:comment" foreground="#00FF00"/>
  <style name="text" foreground="#C0C0C0" background="#000000"/>
  <style name="selection" foreground="#FFFFFF"/>
  <style name="custom-sql:current-query" foreground="#FF0000"/>
  <style name="def:keyword" bold="true" foreground="#123456"/>
</style-scheme>)");
    auto& s = start();
    EXPECT_EQ(s.color_scheme_service->get_folder(), settings_dir);
    EXPECT_EQ(s.settings->get_theme_id(), "Dark");
    EXPECT_EQ(*s.settings->get_themes(),
              (Ostrel::Models::SettingThemeTable{
                  {"Dark", {{"EditorCommentText", "#00FF00"}, {"EditorCurrentQueryBackground", "#14FF0000"}}}}))
        << "the palette's own text colour stores nothing; a style with an unknown attribute is skipped";
    EXPECT_EQ(file("settings.json"), s.settings->to_json_string());
    s.settings->set_themes(SettingModel::new_theme_table());
    s.save();
    start();
    EXPECT_EQ(service->settings->get_themes()->size(), 0u) << "the migration runs once";
}

} // namespace
