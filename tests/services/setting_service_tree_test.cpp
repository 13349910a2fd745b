#include "services/setting_service_fixture.hpp"

#include "services/password_secret_store.hpp"

#include <glibmm/main.h>

namespace {

using Ostrel::Models::ConnectionGroupModel;
using Ostrel::Models::ConnectionModel;
using Ostrel::Services::SettingService;
using Ostrel::Test::SettingServiceTest;

using Ids = std::vector<std::string>;

std::shared_ptr<ConnectionModel> named(const std::string& id, std::optional<std::string> name,
                                       std::optional<std::string> tag = std::nullopt)
{
    auto c = std::make_shared<ConnectionModel>();
    c->set_id(id);
    c->set_name(std::move(name));
    c->set_tag(std::move(tag));
    c->set_group_id(std::string());
    return c;
}

Ids ids_of(const SettingService::ConnectionList& list)
{
    Ids ids;
    for (const auto& c : list)
        ids.push_back(*c->get_id());
    return ids;
}

Ids group_connections(const std::shared_ptr<ConnectionGroupModel>& g)
{
    return g->get_connections().value_or(Ids());
}

// True when following parents from every group reaches the root.
bool parents_end_at_root(const SettingService& s)
{
    for (const auto& group : s.groups) {
        auto current = group;
        for (std::size_t steps = 0; current && current->get_group_id() && !current->get_group_id()->empty(); ++steps) {
            if (steps > s.groups.size())
                return false;
            current = s.get_group(*current->get_group_id());
        }
    }
    return true;
}

// ---- Start-up repair ------------------------------------------------------------

TEST_F(SettingServiceTest, StartUpRepairsGroupLinks) {
    put("connection_groups.json",
        R"({"objects":[)"
        R"({"id":"self","group-id":"self","groups":["self"]},)"
        R"({"id":"orphan","group-id":"gone"},)"
        R"({"id":"A","group-id":"B","connections":["c1","missing","c1"]},)"
        R"({"id":"B","group-id":"A","connections":["c1","c2"]},)"
        R"({"id":"C","connections":[]}]})");
    put("connections.json",
        R"({"objects":[{"id":"c1"},{"id":"c2","group-id":"B"},{"id":"c3","group-id":"C"},{"id":"c4","group-id":"nowhere"}]})");
    auto& s = start();
    auto group = [&](const char* id) { return s.get_group(id); };
    EXPECT_EQ(group("self")->get_group_id(), "");
    EXPECT_EQ(group("self")->get_groups().value_or(Ids()), Ids());
    EXPECT_EQ(group("orphan")->get_group_id(), "");
    EXPECT_EQ(group("A")->get_group_id(), "") << "the earlier of two mutual parents goes to the root";
    EXPECT_EQ(group("B")->get_group_id(), "A");
    EXPECT_EQ(group("A")->get_groups().value_or(Ids()), Ids{"B"});
    EXPECT_EQ(group_connections(group("A")), Ids{"c1"}) << "missing ids and repeats are dropped";
    EXPECT_EQ(group_connections(group("B")), Ids{"c2"}) << "c1 stays with the first group that lists it";
    EXPECT_EQ(s.get_connection("c1")->get_group_id(), "A");
    EXPECT_EQ(group_connections(group("C")), Ids{"c3"}) << "a connection naming its group is listed there";
    EXPECT_EQ(s.get_connection("c4")->get_group_id(), "");
}

TEST_F(SettingServiceTest, LongerCyclesInAFileAreBrokenAndRemovalEnds) {
    put("connection_groups.json",
        R"({"objects":[)"
        R"({"id":"A","group-id":"C","groups":["B"],"connections":["c1"]},)"
        R"({"id":"B","group-id":"A","groups":["C"]},)"
        R"({"id":"C","group-id":"B","groups":["A"]},)"
        R"({"id":"X","groups":["Y"]},{"id":"Y","groups":["Z"]},{"id":"Z","groups":["X"]}]})");
    put("connections.json", R"({"objects":[{"id":"c1","group-id":"A"}]})");
    testing::internal::CaptureStdout();
    auto& s = start();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(parents_end_at_root(s));
    EXPECT_EQ(s.get_group("A")->get_group_id(), "");
    EXPECT_FALSE(s.get_group("C")->contains_group_id("A"));
    EXPECT_FALSE(s.get_group("Z")->contains_group_id("X")) << "a loop of child lists is cut too";

    int changed = 0;
    s.signal_connection_changed().connect([&] { ++changed; });
    s.remove_group(s.get_group("A"));
    s.remove_group(s.get_group("X"));
    EXPECT_TRUE(s.groups.empty());
    EXPECT_TRUE(s.connections.empty());
    EXPECT_EQ(changed, 7);
}

// ---- Tree operations ----------------------------------------------------------------

TEST_F(SettingServiceTest, InsertingSavesSelectsAndAnnounces) {
    auto& s = start();
    std::vector<std::shared_ptr<ConnectionModel>> updated;
    s.signal_connection_updated().connect([&](const auto& c) { updated.push_back(c); });
    auto a = named("a", "A"), b = named("b", "B");
    s.append_connection(a);
    s.insert_connection(-5, b);
    EXPECT_EQ(ids_of(s.connections), (Ids{"b", "a"}));
    EXPECT_EQ(s.last_edited_connection, b);
    EXPECT_EQ(updated, (std::vector<std::shared_ptr<ConnectionModel>>{a, b}));
    EXPECT_NE(file("connections.json").find(R"("id":"b")"), std::string::npos);

    auto g = ConnectionGroupModel::create("G");
    s.append_group(g);
    EXPECT_NE(file("connection_groups.json").find(*g->get_id()), std::string::npos);
}

TEST_F(SettingServiceTest, ModelHooksReplaceAndSave) {
    auto& s = start();
    s.append_connection(named("a", "Old"));
    auto edited = named("a", "New");
    std::shared_ptr<ConnectionModel> announced;
    s.signal_connection_updated().connect([&](const auto& c) { announced = c; });
    edited->save();
    EXPECT_EQ(s.connections.front(), edited) << "the entry with the same id is replaced";
    EXPECT_EQ(s.last_edited_connection, edited);
    EXPECT_EQ(announced, edited);
    EXPECT_NE(file("connections.json").find("New"), std::string::npos);

    announced.reset();
    const std::string before = file("connections.json");
    named("unknown", "x")->save();
    EXPECT_EQ(s.connections.size(), 1u) << "nothing is added for an unknown id";
    EXPECT_EQ(announced, nullptr) << "an unsaved connection is not announced as updated";
    EXPECT_EQ(s.last_edited_connection, edited);
    EXPECT_EQ(file("connections.json"), before);

    auto g = ConnectionGroupModel::create("G");
    s.groups.push_back(g);
    g->save();
    EXPECT_NE(file("connection_groups.json").find(*g->get_id()), std::string::npos);
    s.groups.pop_back();
    g->destroy();
    EXPECT_EQ(file("connection_groups.json").find(*g->get_id()), std::string::npos);

    s.connections.clear();
    edited->destroy();
    EXPECT_EQ(store->cleared_all, Ids{"a"});
    EXPECT_EQ(file("connections.json"), "{\"objects\":[]}");
}

TEST_F(SettingServiceTest, MovingConnections) {
    auto& s = start();
    auto g = ConnectionGroupModel::create("G");
    s.append_group(g);
    for (const char* id : {"r1", "r2", "m1", "m2", "m3"})
        s.append_connection(named(id, id));
    for (const char* id : {"m1", "m2", "m3"})
        s.move_connection(99, s.get_connection(id), g);
    EXPECT_EQ(group_connections(g), (Ids{"m1", "m2", "m3"})) << "a large position appends";
    EXPECT_EQ(s.get_connection("m1")->get_group_id(), g->get_id());

    s.move_connection(-3, s.get_connection("m3"), g);
    EXPECT_EQ(group_connections(g), (Ids{"m3", "m1", "m2"})) << "a negative position puts it first";
    s.move_connection(3, s.get_connection("m3"), g);
    EXPECT_EQ(group_connections(g), (Ids{"m1", "m2", "m3"})) << "the old count is the last place";

    s.move_connection(50, s.get_connection("m1"), nullptr);
    EXPECT_EQ(ids_of(s.get_root_connections()), (Ids{"r1", "r2", "m1"}));
    EXPECT_EQ(s.last_edited_connection, s.get_connection("m1"));
    s.move_connection(1, s.get_connection("m2"), nullptr);
    EXPECT_EQ(ids_of(s.get_root_connections()), (Ids{"r1", "m2", "r2", "m1"}));
    EXPECT_EQ(group_connections(g), Ids{"m3"});
    EXPECT_EQ(ids_of(s.connections), (Ids{"r1", "m2", "r2", "m1", "m3"})) << "roots first after the save";

    EXPECT_EQ(s.get_index_of_connection(s.get_connection("r2")), 2);
    EXPECT_EQ(s.get_index_of_connection(s.get_connection("m3")), 0);
    auto stray = named("s", "s");
    stray->set_group_id(std::string("gone"));
    EXPECT_EQ(s.get_index_of_connection(stray), -1);
}

TEST_F(SettingServiceTest, MovingGroupsRefusesCycles) {
    auto& s = start();
    auto top = ConnectionGroupModel::create("top");
    auto mid = ConnectionGroupModel::create("mid");
    auto low = ConnectionGroupModel::create("low");
    for (const auto& g : {top, mid, low})
        s.append_group(g);
    EXPECT_TRUE(s.move_group(0, mid, top));
    EXPECT_TRUE(s.move_group(0, low, mid));
    EXPECT_EQ(s.get_index_of_group(low), 0);
    EXPECT_EQ(s.get_index_of_group(top), 0);
    const std::string before = file("connection_groups.json");

    EXPECT_FALSE(s.move_group(0, top, top));
    EXPECT_FALSE(s.move_group(0, top, low)) << "a group cannot go below its own descendant";
    EXPECT_FALSE(s.move_group(0, top, mid));
    EXPECT_EQ(top->get_group_id(), "");
    EXPECT_EQ(file("connection_groups.json"), before) << "a refused move writes nothing";
    EXPECT_TRUE(parents_end_at_root(s));

    EXPECT_TRUE(s.move_group(0, low, nullptr));
    EXPECT_EQ(low->get_group_id(), "");
    EXPECT_EQ(mid->get_groups().value_or(Ids()), Ids());
    EXPECT_TRUE(s.move_group(0, top, low)) << "no longer a descendant";
    EXPECT_EQ(top->get_group_id(), low->get_id());
}

TEST_F(SettingServiceTest, RemovingAGroupRemovesEverythingBelowIt) {
    auto& s = start();
    auto outer = ConnectionGroupModel::create("outer");
    auto inner = ConnectionGroupModel::create("inner");
    s.append_group(outer);
    s.append_group(inner);
    s.move_group(0, inner, outer);
    s.append_connection(named("c1", "1"));
    s.append_connection(named("c2", "2"));
    s.append_connection(named("keep", "k"));
    s.move_connection(0, s.get_connection("c1"), inner);
    s.move_connection(1, s.get_connection("c2"), inner);
    s.last_edited_connection = s.get_connection("c2");
    for (const auto& g : {outer, inner}) {
        std::string icon = Glib::ustring(*g->get_id()).uppercase().raw() + ".png";
        put(icon, "png");
    }

    int changed = 0;
    s.signal_connection_changed().connect([&] { ++changed; });
    s.remove_group(outer);
    EXPECT_EQ(changed, 4);
    EXPECT_TRUE(s.groups.empty());
    EXPECT_EQ(ids_of(s.connections), Ids{"keep"});
    EXPECT_EQ(store->cleared_all, (Ids{"c1", "c2"}));
    EXPECT_EQ(removed_history, (Ids{"c1", "c2"}));
    EXPECT_EQ(s.last_edited_connection, nullptr);
    EXPECT_TRUE(names_starting(Glib::ustring(*outer->get_id()).uppercase().raw()).empty());
    EXPECT_TRUE(names_starting(Glib::ustring(*inner->get_id()).uppercase().raw()).empty());
    EXPECT_EQ(file("connection_groups.json"), "{\"objects\":[]}");

    s.last_edited_connection = s.get_connection("keep");
    auto other = named("other", "o");
    s.append_connection(other);
    s.last_edited_connection = s.get_connection("keep");
    s.remove_connection(other);
    EXPECT_EQ(s.last_edited_connection, s.get_connection("keep"));
}

TEST_F(SettingServiceTest, SortingConnections) {
    auto& s = start();
    s.connections = {named("1", "beta", "prod"), named("2", "Bravo"), named("3", ""),
                     named("4", "alpha", "dev"), named("5", "beta"), named("6", std::nullopt)};
    s.sort_connections(Ostrel::CONNECTION_SORT_NAME);
    EXPECT_EQ(ids_of(s.connections), (Ids{"6", "3", "2", "4", "1", "5"}));
    s.sort_connections(Ostrel::CONNECTION_SORT_TAG);
    EXPECT_EQ(ids_of(s.connections), (Ids{"6", "3", "2", "5", "4", "1"})) << "untagged first, stable";
    s.sort_connections(Ostrel::CONNECTION_SORT_TAG);
    EXPECT_EQ(ids_of(s.connections), (Ids{"6", "3", "2", "5", "4", "1"}));

    auto g = ConnectionGroupModel::create("G");
    g->set_connections(Ids{"1", "deleted", "4"});
    s.groups = {g};
    s.last_edited_connection = s.connections[0];
    s.sort_connections(Ostrel::CONNECTION_SORT_NAME);
    EXPECT_EQ(group_connections(g), (Ids{"4", "1"}));
    EXPECT_EQ(s.last_edited_connection, nullptr);
}

// ---- Tags ------------------------------------------------------------------------------

TEST_F(SettingServiceTest, BuiltInTags) {
    auto& s = start();
    auto tags = s.get_connection_tags();
    ASSERT_EQ(tags.size(), 5u);
    const char* names[] = {"local", "testing", "staging", "development", "production"};
    const char* colors[] = {"#6BD45F", "#F2A33C", "#3B82F7", "#83D1CE", "#EB5545"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tags[i]->get_name(), names[i]);
        EXPECT_EQ(tags[i]->get_color(), "");
        EXPECT_EQ(SettingService::connection_tag_color(names[i], ""), colors[i]);
    }
    EXPECT_EQ(SettingService::connection_tag_color("x", ""), "#8E8E93");
    EXPECT_FALSE(s.has_connection_tag("Production"));
    EXPECT_TRUE(s.has_connection_tag_ignore_case("Production"));
    EXPECT_FALSE(s.has_connection_tag_ignore_case("production", std::string("production")));

    s.set_connection_tag_color("local", "rgb(1,2,3)");
    EXPECT_EQ(s.get_connection_tag_color("local"), "rgb(1,2,3)");
    EXPECT_EQ(s.settings->get_connection_tag_order().value_or(Ids()), Ids()) << "built-ins never stand in the order";
    s.set_connection_tag_color("local", "");
    EXPECT_EQ(s.get_connection_tag_color("local"), "#6BD45F");
    s.set_connection_tag_color("staging", "#000000");
    s.set_connection_tag_color("mine", "#111111");
    s.reset_default_connection_tag_colors();
    EXPECT_EQ(s.get_connection_tag_color("staging"), "#3B82F7");
    EXPECT_EQ(s.get_connection_tag_color("mine"), "#111111");
}

TEST_F(SettingServiceTest, CustomTagsOrderNamesAndRenames) {
    auto& s = start();
    int changed = 0;
    s.signal_connection_tags_changed().connect([&] { ++changed; });
    s.set_connection_tag_color("tag", "");
    s.set_connection_tag_color("tag 0", "#222222");
    s.set_connection_tag_color("tag 1", "");
    EXPECT_EQ(s.new_connection_tag_name(), "tag 2");
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(s.get_connection_tag_color("tag"), "#8E8E93");

    s.rename_connection_tag("tag 0", "Zeta");
    auto tags = s.get_connection_tags();
    ASSERT_EQ(tags.size(), 8u);
    EXPECT_EQ(tags[6]->get_name(), "Zeta") << "renaming keeps the place";
    EXPECT_EQ(tags[6]->get_color(), "#222222");
    EXPECT_EQ(s.get_connection_tag_color("tag 0"), std::nullopt);

    int before = changed;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"local", "x"}, {"Zeta", "  "}, {"Zeta", "PRODUCTION"}, {"Zeta", "TAG"}})
        s.rename_connection_tag(from, to);
    EXPECT_EQ(changed, before) << "refused renames neither save nor signal";
    s.rename_connection_tag("Zeta", "zeta");
    EXPECT_TRUE(s.has_connection_tag("zeta"));
    s.rename_connection_tag("ghost", "new");
    EXPECT_EQ(s.get_connection_tags().back()->get_name(), "new");
    EXPECT_EQ(s.get_connection_tags().back()->get_color(), "");

    s.remove_connection_tag("production");
    EXPECT_TRUE(s.has_connection_tag("production"));
    s.remove_connection_tag("zeta");
    EXPECT_FALSE(s.has_connection_tag("zeta"));

    auto table = std::make_shared<Ostrel::Models::SettingStringTable>();
    *table = {{"b", ""}, {"A", ""}, {"c", ""}, {"local", "#1"}};
    s.settings->set_connection_tags(table);
    s.settings->set_connection_tag_order(Ids{"c", "gone", "c", "local"});
    Ids names;
    for (const auto& t : s.get_connection_tags())
        names.push_back(t->get_name());
    EXPECT_EQ(names, (Ids{"local", "testing", "staging", "development", "production", "c", "A", "b"}));

    s.settings->set_connection_tags(std::make_shared<Ostrel::Models::SettingStringTable>(
        Ostrel::Models::SettingStringTable{{"TAG", ""}}));
    EXPECT_EQ(s.new_connection_tag_name(), "tag 0");
    s.save_settings();
    start();
    EXPECT_TRUE(service->has_connection_tag("TAG")) << "tags are saved with the settings";
}

// ---- Folders --------------------------------------------------------------------------

TEST_F(SettingServiceTest, SharedAndExpandedFolders) {
    auto& s = start();
    s.add_shared_folder("/a");
    s.add_shared_folder("/b");
    s.add_shared_folder("/a");
    EXPECT_EQ(s.settings->get_shared_folder_paths().value(), (Ids{"/a", "/b", "/a"}));
    s.rename_shared_folder("/b", "/c");
    EXPECT_EQ(s.settings->get_shared_folder_paths().value(), (Ids{"/a", "/c", "/a"}));
    EXPECT_EQ(s.delete_reference("/none"), "");
    s.remove_shared_folder("/a");
    EXPECT_EQ(s.settings->get_shared_folder_paths().value(), Ids{"/c"});

    s.add_expanded_folder("/x");
    s.add_expanded_folder("/x");
    s.add_expanded_folder("/x/");
    s.add_expanded_folder("/y");
    EXPECT_EQ(s.settings->get_expanded_folders().value().size(), 3u);
    EXPECT_TRUE(s.is_expanded_folder("/x/"));
    s.remove_expanded_folder("/x");
    EXPECT_FALSE(s.is_expanded_folder("/x"));
    EXPECT_TRUE(s.is_expanded_folder("/x/"));
    s.cleanup_expanded_folders({std::string("/y"), std::nullopt});
    EXPECT_EQ(s.settings->get_expanded_folders().value(), Ids{"/y"});

    start();
    EXPECT_EQ(service->settings->get_shared_folder_paths().value(), Ids{"/c"});
    EXPECT_TRUE(service->is_expanded_folder("/y"));
    service->cleanup_expanded_folders({});
    EXPECT_EQ(service->settings->get_expanded_folders().value(), Ids());
}

// ---- Theme settings ------------------------------------------------------------------

TEST_F(SettingServiceTest, ThemeSelectionAndTransactions) {
    auto& s = start();
    s.theme_service->set_system_prefers_dark(false);
    int theme_changed = 0;
    s.signal_theme_changed().connect([&] { ++theme_changed; });
    s.apply_theme(Ostrel::Services::OSTREL_SERVICES_THEME_REFRESH_FORCE);
    EXPECT_EQ(theme_changed, 1);
    EXPECT_EQ(s.theme_service->get_effective_id(), "Light");

    g_unlink((settings_dir + "/settings.json").c_str());
    EXPECT_TRUE(s.select_theme("Auto"));
    EXPECT_FALSE(exists("settings.json")) << "selecting the selected theme writes nothing";
    EXPECT_TRUE(s.select_theme("Dark"));
    EXPECT_EQ(theme_changed, 2);
    EXPECT_EQ(s.theme_service->get_effective_id(), "Dark");
    EXPECT_TRUE(s.theme_service->get_is_dark());

    EXPECT_TRUE(s.set_sidebar_font("Sans", "Bold", 11));
    EXPECT_EQ(s.settings->get_sidebar_font_size(), 11);

    // The settings file can no longer be written: a folder stands in its place.
    g_unlink((settings_dir + "/settings.json").c_str());
    ASSERT_EQ(g_mkdir((settings_dir + "/settings.json").c_str(), 0755), 0);
    EXPECT_FALSE(s.set_sidebar_font("Serif", "Italic", 20));
    EXPECT_EQ(s.settings->get_sidebar_font_family(), "Sans");
    EXPECT_EQ(s.settings->get_sidebar_font_size(), 11);
    EXPECT_FALSE(s.select_theme("Light"));
    EXPECT_EQ(s.settings->get_theme_id(), "Dark");
    s.settings->set_editor_font_size(40);
    int font_signals = 0;
    s.signal_editor_font_changed().connect([&] { ++font_signals; });
    EXPECT_FALSE(s.restore_theme_defaults());
    EXPECT_EQ(s.settings->get_editor_font_size(), 40);
    EXPECT_EQ(font_signals, 0);
    EXPECT_EQ(theme_changed, 2);
    g_rmdir((settings_dir + "/settings.json").c_str());

    auto themes = Ostrel::Models::SettingModel::new_theme_table();
    (*themes)["Dark"] = {{"accent", "#000"}};
    (*themes)["custom"] = {{"name", "C"}};
    s.settings->set_themes(themes);
    std::vector<std::string> order;
    for (auto* sig : {&s.signal_editor_font_changed(), &s.signal_editor_font_size_changed(),
                      &s.signal_editor_line_height_changed(), &s.signal_data_table_font_changed(),
                      &s.signal_data_table_font_size_changed(), &s.signal_data_table_padding_changed()})
        sig->connect([&order, sig] { order.push_back(std::to_string(reinterpret_cast<uintptr_t>(sig))); });
    EXPECT_TRUE(s.restore_theme_defaults());
    EXPECT_EQ(order.size(), 6u);
    EXPECT_EQ(s.settings->get_editor_font_size(), 12);
    EXPECT_EQ(s.settings->get_themes()->count("Dark"), 0u);
    EXPECT_EQ(s.settings->get_themes()->count("custom"), 1u);

    int styles = 0;
    s.signal_progress_bar_style_changed().connect([&] { ++styles; });
    s.update_progress_bar_style(s.settings->get_progress_bar_style());
    s.update_progress_bar_style(static_cast<Ostrel::Models::ProgressBarStyle>(2));
    EXPECT_EQ(styles, 1);
}

TEST_F(SettingServiceTest, DesktopAppearanceReappliesTheTheme) {
    auto& s = start();
    s.setup_theme_change_listener();
    s.apply_theme(Ostrel::Services::OSTREL_SERVICES_THEME_REFRESH_FORCE);
    int theme_changed = 0;
    s.signal_theme_changed().connect([&] { ++theme_changed; });
    bool dark = s.theme_service->get_system_prefers_dark();
    s.theme_service->set_system_prefers_dark(!dark);
    EXPECT_EQ(theme_changed, 1);
    EXPECT_EQ(s.theme_service->get_effective_id(), dark ? "Light" : "Dark");
}

// ---- The keyring behind connections ------------------------------------------------------

TEST(SettingServiceKeyring, PasswordSecretStoreAgainstTheRealKeyring) {
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    Gio::init();
    Ostrel::Services::PasswordSecretStore store(nullptr);
    const std::string id = Ostrel::Test::unique_name("settings-keyring");
    auto wait = [](auto start) {
        std::optional<std::optional<std::string>> outcome;
        start([&](const std::optional<std::string>& error) { outcome = error; });
        auto context = Glib::MainContext::get_default();
        EXPECT_TRUE(Ostrel::Test::wait_until([&] {
            while (context->iteration(false)) {
            }
            return outcome.has_value();
        }));
        return outcome.value_or(std::string("no answer"));
    };
    EXPECT_EQ(wait([&](auto done) { store.store_secret_async(id, 1, "s3cret", done); }), std::nullopt);
    EXPECT_EQ(wait([&](auto done) { store.store_secret_async(id, 2, "ssh", done); }), std::nullopt);
    EXPECT_EQ(store.lookup_secret_blocking(id, 1), "s3cret");
    EXPECT_EQ(wait([&](auto done) { store.clear_secret_async(id, 1, done); }), std::nullopt);
    EXPECT_EQ(store.lookup_secret_blocking(id, 1), "");
    EXPECT_EQ(store.lookup_secret_blocking(id, 2), "ssh");

    store.clear_all_secrets_async(id);
    auto context = Glib::MainContext::get_default();
    EXPECT_TRUE(Ostrel::Test::wait_until([&] {
        while (context->iteration(false)) {
        }
        return store.lookup_secret_blocking(id, 2).empty();
    }));
}

} // namespace

// A group id from a hand-edited file cannot make the icon removal reach a
// file outside the settings folder.
TEST_F(SettingServiceTest, RemovingAGroupWithAHostileIdStaysInTheSettingsFolder) {
    auto& s = start();
    auto group = ConnectionGroupModel::create("hostile");
    group->set_id(std::string("../../victim"));
    s.append_group(group);
    const std::string outside = home + "/VICTIM.png";
    ASSERT_TRUE(g_file_set_contents(outside.c_str(), "png", 3, nullptr));
    s.remove_group(group);
    EXPECT_TRUE(Glib::file_test(outside, Glib::FILE_TEST_EXISTS));
}
