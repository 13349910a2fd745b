#include "services/ui/action_service.hpp"

#include "models/setting_model.hpp"
#include "services/setting_service.hpp"
#include "services/setting_service_fixture.hpp"
#include "support/test_env.hpp"
#include "support/ui_env.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <signal.h>
#include <sys/wait.h>

namespace Ostrel::Test {
namespace {

using Services::ActionService;

// The toolkit's own spelling of an accelerator ("<Primary>s").
std::string spelled(const std::string& accel)
{
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accel.c_str(), &key, &mods);
    gchar* name = gtk_accelerator_name(key, mods);
    std::string out = name;
    g_free(name);
    return out;
}

std::vector<std::string> accels_of(const Glib::RefPtr<Gtk::Application>& app, const std::string& detailed)
{
    std::vector<std::string> out;
    for (const auto& accel : app->get_accels_for_action(detailed))
        out.emplace_back(spelled(accel));
    return out;
}

std::vector<std::string> spelled(std::vector<std::string> accels)
{
    for (auto& accel : accels)
        accel = spelled(accel);
    return accels;
}

void activate(Gtk::ApplicationWindow* window, const std::string& action)
{
    window->get_action_group("win")->activate_action(action);
}

// Delivers a key press to the window as if typed.
void press_key(Gtk::ApplicationWindow* window, guint keyval, GdkModifierType state)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint n_keys = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                          &n_keys) && n_keys > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_widget_event(GTK_WIDGET(window->gobj()), event);
    gdk_event_free(event);
}

// One registered application per process (a GtkApplication can be
// registered only once); each test gets its own windows and settings home.
Glib::RefPtr<Gtk::Application> test_app()
{
    static Glib::RefPtr<Gtk::Application> app;
    if (!app) {
        // Tests of other suites in this process may have registered theirs.
        GApplication* existing = g_application_get_default();
        if (existing && GTK_IS_APPLICATION(existing)) {
            app = Glib::wrap(GTK_APPLICATION(existing), true);
        } else {
            app = Gtk::Application::create("", Gio::APPLICATION_NON_UNIQUE);
            app->register_application();
        }
    }
    return app;
}

class ActionServiceTest : public SettingServiceTest {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        SettingServiceTest::SetUp();
        app = test_app();
        ASSERT_TRUE(app->is_registered());
    }

    void TearDown() override
    {
        ActionService::uri_handler() = nullptr;
        for (auto& window : windows) {
            app->remove_window(*window);
        }
        windows.clear();
        SettingServiceTest::TearDown();
    }

    // A stand-in main window that holds an action service.
    std::pair<Gtk::ApplicationWindow*, std::shared_ptr<ActionService>> make_window()
    {
        windows.push_back(std::make_unique<Gtk::ApplicationWindow>());
        auto* window = windows.back().get();
        app->add_window(*window);
        auto actions = ActionService::create(app, window, service);
        return {window, actions};
    }

    Glib::RefPtr<Gtk::Application> app;
    std::vector<std::unique_ptr<Gtk::ApplicationWindow>> windows;
};

TEST_F(ActionServiceTest, CreatesTheWindowActionsWithTheirDefaultAccelerators)
{
    start();
    auto [window, actions] = make_window();
    ASSERT_TRUE(actions);

    EXPECT_EQ(ActionService::action_names().size(), 50u);
    auto group = window->get_action_group("win");
    ASSERT_TRUE(group);
    for (const auto& name : ActionService::action_names())
        EXPECT_TRUE(group->has_action(name)) << name;

    struct Case {
        const char* action;
        std::vector<std::string> accels;
    };
    const Case cases[] = {
        {"win.action_escape", {"Escape"}},
        {"win.action_commit", {"<Control>s"}},
        {"win.action_save_query", {"<Control>s"}},
        {"win.action_next_workspace", {"<Control><Shift>bracketright", "<Control><Shift>braceright"}},
        {"win.action_jump_in_grid", {"<Control>l", "<Control>g"}},
        {"win.action_zoom_in", {"<Control>plus", "<Control>equal", "<Control>KP_Add"}},
        {"win.action_new_connection", {"<Control><Shift>n"}},
        {"win.action_next_pane", {}},
        {"win.action_backup", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accels_of(app, c.action), spelled(c.accels)) << c.action;
    }

    // Commit and save query share their key and are never enabled together.
    EXPECT_FALSE(group->get_action_enabled("action_commit"));
    EXPECT_FALSE(group->get_action_enabled("action_discard"));
    EXPECT_FALSE(group->get_action_enabled("action_preview_sql"));
    EXPECT_TRUE(group->get_action_enabled("action_save_query"));
    actions->set_change_actions_enabled(true);
    EXPECT_TRUE(group->get_action_enabled("action_commit"));
    EXPECT_FALSE(group->get_action_enabled("action_save_query"));

    EXPECT_EQ(ActionService::keymap_catalog().size(), 17u);
    EXPECT_EQ(ActionService::keymap_catalog().front()->action, "action_next_pane");
    EXPECT_EQ(ActionService::action_display_name("action_commit"), "action_commit");
    EXPECT_EQ(ActionService::action_display_name("action_run_query"), "Run Current Query");
    EXPECT_FALSE(ActionService::default_accel("action_next_pane"));
    EXPECT_EQ(ActionService::default_accel("action_reload"), std::optional<std::string>("<Control>r"));
}

TEST_F(ActionServiceTest, ControlSCommitsWithChangesAndSavesTheQueryOtherwise)
{
    start();
    auto [window, actions] = make_window();
    int commits = 0;
    int saves = 0;
    actions->set_handler("action_commit", [&] { ++commits; });
    actions->set_handler("action_save_query", [&] { ++saves; });
    window->show_all();
    ASSERT_TRUE(run_until([&] { return window->get_mapped(); }));

    auto press_control_s = [&] {
        press_key(window, GDK_KEY_s, GDK_CONTROL_MASK);
        run_until([] { return false; }, std::chrono::milliseconds(50));
    };
    press_control_s();
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(saves, 1);
    actions->set_change_actions_enabled(true);
    press_control_s();
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(saves, 1);

    // An action without a handler is there and does nothing.
    activate(window, "action_open_diagram");
    window->hide();
}

TEST_F(ActionServiceTest, StoredOverridesApplyInEveryWindowAndReservedOnesAreDropped)
{
    put("keymap.json",
        R"({"action_next_tab":"<Alt>n","action_go_back":"<Control>s","action_previous_tab":"",)"
        R"("action_next_pane":"<Alt>p","action_reload":7})");
    start();
    auto [first, first_actions] = make_window();
    auto [second, second_actions] = make_window();

    EXPECT_EQ(accels_of(app, "win.action_next_tab"), std::vector<std::string>{"<Alt>n"});
    EXPECT_EQ(accels_of(app, "win.action_next_pane"), std::vector<std::string>{"<Alt>p"});
    EXPECT_TRUE(accels_of(app, "win.action_previous_tab").empty());
    // "<Control>s" is reserved: the default of go back is in force again.
    EXPECT_EQ(accels_of(app, "win.action_go_back"), std::vector<std::string>{"<Alt>Left"});
    EXPECT_EQ(accels_of(app, "win.action_reload"), spelled(std::vector<std::string>{"<Control>r"}));
    EXPECT_TRUE(first_actions->is_customized("action_previous_tab"));
    EXPECT_FALSE(first_actions->is_customized("action_go_back"));

    // A change made in one window is in force in both; the other window
    // reloads the file to see the same overrides.
    first_actions->set_accel("action_go_forward", "<Alt>f");
    EXPECT_EQ(accels_of(app, "win.action_go_forward"), std::vector<std::string>{"<Alt>f"});
    EXPECT_NE(file("keymap.json").find(R"("action_go_forward":"<Alt>f")"), std::string::npos);
    second_actions->load_keymap();
    EXPECT_EQ(second_actions->current_accel("action_go_forward"), std::optional<std::string>("<Alt>f"));

    second_actions->restore_keymap_defaults();
    EXPECT_FALSE(Glib::file_test(settings_dir + "/keymap.json", Glib::FILE_TEST_EXISTS));
    EXPECT_EQ(accels_of(app, "win.action_next_tab"), spelled(std::vector<std::string>{"<Control>bracketright"}));
    EXPECT_FALSE(second_actions->has_customized_shortcuts());
}

TEST_F(ActionServiceTest, EditsRefuseConflictsAndKeepAliases)
{
    start();
    auto [window, actions] = make_window();

    EXPECT_TRUE(actions->is_reserved("<Control>c"));
    EXPECT_TRUE(actions->is_reserved("<Control>r"));
    EXPECT_FALSE(actions->is_reserved("<Control><Shift>braceright"));
    EXPECT_EQ(actions->conflicting_action("<Alt>Left", std::string("action_next_tab")),
              std::optional<std::string>("action_go_back"));
    EXPECT_FALSE(actions->conflicting_action("<Alt>Left", std::string("action_go_back")));

    // What the recorder does after consent: clear the other, set ours.
    actions->clear_accel("action_go_back");
    actions->set_accel("action_next_tab", "<Alt>Left");
    EXPECT_FALSE(actions->current_accel("action_go_back"));
    EXPECT_TRUE(accels_of(app, "win.action_go_back").empty());
    EXPECT_EQ(accels_of(app, "win.action_next_tab"), std::vector<std::string>{"<Alt>Left"});

    // Clearing keeps the aliases registered.
    actions->clear_accel("action_jump_in_grid");
    EXPECT_EQ(accels_of(app, "win.action_jump_in_grid"), spelled(std::vector<std::string>{"<Control>g"}));
    EXPECT_TRUE(actions->is_customized("action_jump_in_grid"));

    // Setting the default removes the override.
    actions->set_accel("action_next_tab", "<Control>bracketright");
    EXPECT_FALSE(actions->is_customized("action_next_tab"));

    // Commit is not editable: the edit is ignored, save query follows commit.
    actions->set_accel("action_commit", "<Alt>c");
    EXPECT_EQ(accels_of(app, "win.action_commit"), spelled(std::vector<std::string>{"<Control>s"}));
    EXPECT_EQ(accels_of(app, "win.action_save_query"), spelled(std::vector<std::string>{"<Control>s"}));

    actions->clear_accel("action_next_pane");
    EXPECT_FALSE(actions->is_customized("action_next_pane"));
}

TEST_F(ActionServiceTest, AcceleratorLabels)
{
    start();
    auto [window, actions] = make_window();
    EXPECT_EQ(ActionService::accelerator_label(std::string("<Control>s")), std::optional<std::string>("Ctrl+S"));
    EXPECT_FALSE(ActionService::accelerator_label(std::string()));
    EXPECT_FALSE(ActionService::accelerator_label(std::nullopt));
    EXPECT_FALSE(ActionService::accelerator_label(std::string("not a key")));
    EXPECT_EQ(ActionService::action_accelerator_label("action_commit"), std::optional<std::string>("Ctrl+S"));
    EXPECT_FALSE(ActionService::action_accelerator_label("action_backup"));
}

TEST_F(ActionServiceTest, ZoomStepsWithinLimits)
{
    struct Case {
        int stored;
        bool up;
        int expected;
        bool announced;
    };
    const Case cases[] = {
        {12, true, 13, true}, {12, false, 11, true}, {100, true, 100, false},
        {9, false, 9, false}, {5, true, 13, true},   {5, false, 11, true},
    };
    start();
    auto [window, actions] = make_window();
    int announced = 0;
    service->signal_editor_font_size_changed().connect([&] { ++announced; });
    for (const auto& c : cases) {
        service->settings->set_editor_font_size(c.stored);
        announced = 0;
        activate(window, c.up ? "action_zoom_in" : "action_zoom_out");
        EXPECT_EQ(service->settings->get_editor_font_size(), c.expected) << c.stored << (c.up ? " up" : " down");
        EXPECT_EQ(announced, c.announced ? 1 : 0) << c.stored;
    }
    EXPECT_NE(file("settings.json").find(R"("editor-font-size":11)"), std::string::npos);
    activate(window, "action_zoom_default");
    EXPECT_EQ(service->settings->get_editor_font_size(), 12);
}

// A stand-in file manager on the private session bus.
class FileManagerMock {
public:
    explicit FileManagerMock(const std::string& log) : log_(log)
    {
        std::vector<std::string> argv = {"/usr/bin/python3", "-m", "dbusmock", "--session", "-l", log,
                                         "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                         "org.freedesktop.FileManager1"};
        Glib::spawn_async(std::string(), argv, Glib::SPAWN_DEFAULT, Glib::SlotSpawnChildSetup(), &pid_);
        bus_ = Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SESSION);
    }
    ~FileManagerMock()
    {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        Glib::spawn_close_pid(pid_);
    }

    bool wait_ready()
    {
        return run_until(
            [&] {
                auto reply = bus_->call_sync("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                                             Glib::VariantContainerBase::create_tuple(
                                                 Glib::Variant<Glib::ustring>::create("org.freedesktop.FileManager1")),
                                             "org.freedesktop.DBus");
                Glib::Variant<bool> owned;
                reply.get_child(owned, 0);
                return owned.get();
            },
            std::chrono::seconds(20));
    }

    void add_show_items()
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus_->gobj(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.DBus.Mock", "AddMethod",
            g_variant_new("(sssss)", "", "ShowItems", "ass", "", ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, &error);
        ASSERT_TRUE(reply) << (error ? error->message : "");
        g_variant_unref(reply);
    }

private:
    std::string log_;
    Glib::Pid pid_{};
    Glib::RefPtr<Gio::DBus::Connection> bus_;
};

TEST_F(ActionServiceTest, ShowItemInFileManagerCallsShowItemsAndFallsBackToTheFolder)
{
    OSTREL_REQUIRE_ENV(bus, "DBUS_SESSION_BUS_ADDRESS");
    std::vector<std::string> opened;
    ActionService::uri_handler() = [&](const std::string& uri) { opened.push_back(uri); };

    auto file = Gio::File::create_for_path(home + "/exports/table.csv");
    // No file manager on the bus: the folder is opened instead.
    ActionService::show_item_in_file_manager(file);
    EXPECT_EQ(opened, std::vector<std::string>{Gio::File::create_for_path(home + "/exports")->get_uri()});
    opened.clear();
    ActionService::show_item_in_file_manager(Gio::File::create_for_path("/"));
    EXPECT_EQ(opened, std::vector<std::string>{"file:///"});
    opened.clear();

    const std::string log = home + "/file-manager.log";
    FileManagerMock mock(log);
    ASSERT_TRUE(mock.wait_ready());
    mock.add_show_items();
    ActionService::show_item_in_file_manager(file);
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(run_until([&] { return read_file(log).find("ShowItems") != std::string::npos; }));
    const std::string calls = read_file(log);
    EXPECT_NE(calls.find(file->get_uri()), std::string::npos) << calls;
}

} // namespace
} // namespace Ostrel::Test

namespace Ostrel::Test {
namespace {

TEST(ActionServiceDialogs, SingleInstanceDialogIsRaisedUntilDestroyed)
{
    OSTREL_REQUIRE_DISPLAY();
    Gtk::Window* slot = nullptr;
    int made = 0;
    auto make = [&]() -> Gtk::Window* {
        ++made;
        return new Gtk::Dialog("Open Anything");
    };
    ActionService::open_single_instance_dialog(slot, make);
    ASSERT_TRUE(slot);
    Gtk::Window* first = slot;
    ActionService::open_single_instance_dialog(slot, make);
    EXPECT_EQ(slot, first);
    EXPECT_EQ(made, 1);

    delete first;
    EXPECT_EQ(slot, nullptr);
    ActionService::open_single_instance_dialog(slot, make);
    EXPECT_EQ(made, 2);
    ASSERT_TRUE(slot);
    delete slot;
    EXPECT_EQ(slot, nullptr);

    // A factory that makes nothing leaves the slot empty.
    ActionService::open_single_instance_dialog(slot, [] { return nullptr; });
    EXPECT_EQ(slot, nullptr);
}

TEST(ActionServiceDialogs, DriverWarningClosesOnAnyResponse)
{
    OSTREL_REQUIRE_DISPLAY();
    auto* warning = ActionService::show_driver_unsupported_warning(nullptr);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->get_title(), "Warning");
    EXPECT_EQ(warning->property_text().get_value(), "This feature isn't available for this driver");
    bool gone = false;
    g_signal_connect(warning->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) {
                         *static_cast<bool*>(flag) = true;
                     }),
                     &gone);
    warning->response(Gtk::RESPONSE_OK);
    EXPECT_TRUE(gone);
}

} // namespace
} // namespace Ostrel::Test
