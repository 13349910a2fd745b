#pragma once

#include "globals.hpp"
#include "models/connection_group_model.hpp"
#include "models/connection_model.hpp"
#include "partials/connection_group_item.hpp"
#include "partials/connection_item.hpp"
#include "partials/dialog_connection_group_item.hpp"
#include "partials/widget_support.hpp"
#include "services/setting_service.hpp"
#include "services/setting_service_fixture.hpp"
#include "support/ui_env.hpp"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Test {

using Services::SettingService;

// The rules the application's style sheet gives the widgets' style classes,
// so that screenshots show the widgets as the program does.
inline const char* const widget_style_rules = R"css(
.grid-motion { background-color: alpha(#3689e6, 0.25); border-radius: 4px; }
.connection-detail { font-size: 0.85em; }
.qx-welcome-row { margin: 0 9px; border-radius: 9999px; }
.connection-listbox row { padding: 0; }
.connection-tag { font-size: 0.72em; border-radius: 4px; padding: 0 4px; }
.connection-group-title { font-weight: 500; font-size: 1.08em; }
.qx-database-list { padding: 4px 0; }
.qx-database-list flowboxchild { margin: 0 4px; padding: 0; border-radius: 9999px; }
.status-color-button { min-width: 24px; min-height: 24px; padding: 0; border: 1px solid alpha(black, 0.15);
                       border-radius: 4px; }
.status-color-picker, .status-color-picker colorswatch, .status-color-picker colorswatch overlay {
    border-radius: 9999px; }
.status-color-picker colorswatch, .status-color-picker colorswatch overlay {
    box-shadow: none; border: none; outline: none; }
)css";

// A stored connection: id, name (the id unless `extra` names one), driver
// PostgreSQL and host "db.local" (unless `extra` sets them), the group, and
// `extra` members (",\"tag\":\"local\"").
inline std::string conn(const std::string& id, const std::string& group = "", const std::string& extra = "")
{
    std::string text = R"({"id":")" + id + "\"";
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"name", id}, {"db-driver", "PostgreSQL"},
                                     {"db-host", "db.local"}})
        if (extra.find(std::string("\"") + key + "\"") == std::string::npos)
            text += std::string(",\"") + key + "\":\"" + value + "\"";
    if (!group.empty())
        text += R"(,"group-id":")" + group + "\"";
    return text + extra + "}";
}

// A stored group named after its id, with its connection and sub-group ids
// (JSON array elements), its parent and its fold state.
inline std::string group(const std::string& id, const std::string& connections, const std::string& groups = "",
                         const std::string& parent = "", int expanded = 0)
{
    std::string text = R"({"id":")" + id + R"(","name":")" + id + R"(","connections":[)" + connections +
                       R"(],"groups":[)" + groups + "]";
    if (!parent.empty())
        text += R"(,"group-id":")" + parent + "\"";
    if (expanded)
        text += R"(,"is-expanded":1)";
    return text + "}";
}

// Stands in for the connection list of the welcome window and the sidebar:
// makes the rows as the list does and records what the rows ask of it.
class FakeConnectionList : public Partials::ConnectionGroupItem::Host {
public:
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;
    using GroupPtr = std::shared_ptr<Models::ConnectionGroupModel>;

    std::string get_keyword() const override { return keyword; }
    Partials::ConnectionItem* create_connection_item(const ConnectionPtr& connection) override
    {
        auto* row = Partials::ConnectionItem::create(connection);
        if (row) {
            row->use_welcome_cell();
            connection_rows.push_back(row);
        }
        return row;
    }
    Partials::ConnectionGroupItem* create_group_item(const GroupPtr& group,
                                                     Partials::ConnectionGroupItem* parent) override
    {
        auto* row = Partials::ConnectionGroupItem::create(group, this, parent);
        if (row)
            group_rows.push_back(row);
        return row;
    }
    void init_connection(const ConnectionPtr& connection) override { opened.push_back(connection); }

    // Fills `list` as the connection list does: a group row per top-level
    // group, then a row per matching top-level connection; groups without a
    // matching connection go when a search text is set.
    void fill(Gtk::ListBox& list, const Services::SettingService& settings)
    {
        for (auto* child : list.get_children())
            list.remove(*child);
        connection_rows.clear();
        group_rows.clear();
        std::vector<Partials::ConnectionGroupItem*> top;
        for (const auto& group : settings.get_root_groups()) {
            auto* row = create_group_item(group, nullptr);
            top.push_back(row);
            list.insert(*row, -1);
        }
        for (const auto& connection : settings.get_root_connections())
            list.insert(*create_connection_item(connection), -1);
        if (!keyword.empty())
            for (auto* row : top)
                if (!row->has_child_connection)
                    list.remove(*row);
    }

    // The row made for the connection or group with that id.
    Partials::ConnectionItem* connection_row(const std::string& id) const
    {
        for (auto* row : connection_rows)
            if (row->get_data()->get_id() == id)
                return row;
        return nullptr;
    }
    Partials::ConnectionGroupItem* group_row(const std::string& id) const
    {
        for (auto* row : group_rows)
            if (row->get_data()->get_id() == id)
                return row;
        return nullptr;
    }

    std::string keyword;
    std::vector<ConnectionPtr> opened;
    std::vector<Partials::ConnectionItem*> connection_rows;
    std::vector<Partials::ConnectionGroupItem*> group_rows;
};

// The picker's counterpart.
class FakeConnectionPicker : public Partials::DialogConnectionGroupItem::Host {
public:
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;
    using GroupPtr = std::shared_ptr<Models::ConnectionGroupModel>;

    std::string get_keyword() const override { return keyword; }
    Partials::ConnectionItem* create_connection_item(const ConnectionPtr& connection) override
    {
        auto* row = Partials::ConnectionItem::create(connection);
        if (row)
            row->use_standard_cell();
        return row;
    }
    Partials::DialogConnectionGroupItem* create_group_item(const GroupPtr& group,
                                                           Partials::DialogConnectionGroupItem* parent) override
    {
        return Partials::DialogConnectionGroupItem::create(group, this, parent);
    }

    std::string keyword;
};

// A private settings folder, a display, the style rules and a window that
// is destroyed after each test. Animations are off, so revealers settle at
// once.
class WidgetTest : public SettingServiceTest {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        SettingServiceTest::SetUp();
        static bool styled = false;
        if (!styled) {
            auto css = Gtk::CssProvider::create();
            css->load_from_data(widget_style_rules);
            Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
            // The program's own icons, when its resource bundle is built in.
            Gtk::IconTheme::get_default()->add_resource_path(std::string(resource_base_path) + "/icons");
            styled = true;
        }
    }

    void TearDown() override
    {
        window.reset();
        if (auto settings = Gtk::Settings::get_default())
            settings->property_gtk_application_prefer_dark_theme() = false;
        Partials::ConnectionGroupRow::set_group_icon_loader(nullptr);
        SettingServiceTest::TearDown();
    }

    // The tests' own images: "/io/ostrel/Ostrel/logos/zv-postgres-type.svg"
    // (64 px square) and "/io/ostrel/OstrelTest/images/wide.svg" (32 by 16).
    static void register_test_images()
    {
        static bool registered = false;
        if (!registered) {
            Gio::Resource::create_from_file(OSTREL_PARTIALS_TEST_RESOURCE)->register_global();
            registered = true;
        }
    }

    // Dark or light, in the settings and in the toolkit's look.
    void set_dark(bool dark)
    {
        service->settings->set_theme_id(std::string(dark ? "Dark" : "Light"));
        service->theme_service->resolve_dark(*service->settings);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
        settle();
    }

    // Shows `child` in a new window of that size and waits until it is drawn.
    Gtk::Window& show_in_window(Gtk::Widget& child, int width, int height)
    {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(child);
        window->show_all();
        EXPECT_TRUE(run_until([&] { return window->get_mapped(); }));
        settle();
        return *window;
    }

    // Runs the main loop until nothing is pending and, with a window shown,
    // until it has painted two more frames.
    void settle() { settle(window.get()); }
    static void settle(Gtk::Window* shown)
    {
        auto drain = [] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            gdk_display_sync(gdk_display_get_default());
        };
        drain();
        if (shown && shown->get_mapped()) {
            int frames = 0;
            shown->queue_draw();
            shown->add_tick_callback([&frames](const Glib::RefPtr<Gdk::FrameClock>&) { return ++frames < 3; });
            EXPECT_TRUE(run_until([&] { return frames >= 3; }, std::chrono::seconds(5)));
        }
        drain();
    }

    void screenshot(const std::string& name)
    {
        ASSERT_TRUE(window);
        settle();
        EXPECT_FALSE(save_screenshot(*window, name).empty()) << name;
    }

    // A selection that went through the toolkit's selection machinery, as
    // a drop receives it, filled under `type` by `fill`.
    static Gtk::SelectionData carried(const std::string& type, std::function<void(Gtk::SelectionData&)> fill)
    {
        // A selection of this process alone: tests run side by side on one display.
        static const std::string name = "OSTREL_TEST_DRAG_" + std::to_string(getpid());
        auto clipboard = Gtk::Clipboard::get(gdk_atom_intern(name.c_str(), FALSE));
        std::vector<Gtk::TargetEntry> targets{Gtk::TargetEntry(type, Gtk::TARGET_SAME_APP, 0)};
        clipboard->set(targets, [fill](Gtk::SelectionData& data, guint) { fill(data); }, [] {});
        return clipboard->wait_for_contents(type);
    }

    // The payload a dragged row hands over.
    static Gtk::SelectionData payload_of(Gtk::Widget& row, const char* type)
    {
        return carried(type, [&row, type](Gtk::SelectionData& data) {
            Partials::WidgetSupport::set_payload(data, type, row);
        });
    }

    // Delivers a button event to the widget's own window (an event box, a
    // button) at (x, y) of that window, as the toolkit delivers a click.
    static void send_button(Gtk::Widget& widget, GdkEventType type, guint button, double x = 3, double y = 3)
    {
        GdkWindow* target = event_window_of(widget);
        ASSERT_NE(target, nullptr);
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(target));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = button;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }

    // The window whose events reach the widget first: its own, or the
    // input window of a widget without one (a button).
    static GdkWindow* event_window_of(Gtk::Widget& widget)
    {
        GdkWindow* window = gtk_widget_get_window(widget.gobj());
        if (!window || gtk_widget_get_has_window(widget.gobj()))
            return window;
        for (GList* child = gdk_window_peek_children(window); child; child = child->next) {
            gpointer owner = nullptr;
            gdk_window_get_user_data(GDK_WINDOW(child->data), &owner);
            if (owner == widget.gobj())
                return GDK_WINDOW(child->data);
        }
        return window;
    }

    // A click as the toolkit sends a double click: press, release, press,
    // the double-press event, release.
    static void send_double_click(Gtk::Widget& widget, guint button)
    {
        send_button(widget, GDK_BUTTON_PRESS, button);
        send_button(widget, GDK_BUTTON_RELEASE, button);
        send_button(widget, GDK_BUTTON_PRESS, button);
        send_button(widget, GDK_2BUTTON_PRESS, button);
        send_button(widget, GDK_BUTTON_RELEASE, button);
    }

    // Emits a pointer crossing of `type` with `detail` on the widget and
    // gives what its handlers answered.
    static bool send_crossing(Gtk::Widget& widget, GdkEventType type, GdkNotifyType detail)
    {
        GdkEvent* event = gdk_event_new(type);
        GdkWindow* target = gtk_widget_get_window(widget.gobj());
        event->crossing.window = target ? GDK_WINDOW(g_object_ref(target)) : nullptr;
        event->crossing.send_event = TRUE;
        event->crossing.time = GDK_CURRENT_TIME;
        event->crossing.detail = detail;
        event->crossing.mode = GDK_CROSSING_NORMAL;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        const bool handled = gtk_widget_event(widget.gobj(), event);
        gdk_event_free(event);
        return handled;
    }

    // The background colour the widget's style gives it.
    static std::string background_of(Gtk::Widget& widget)
    {
        GdkRGBA* rgba = nullptr;
        gtk_style_context_get(widget.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "background-color", &rgba,
                              nullptr);
        std::string text = rgba ? Gdk::RGBA(rgba, true).to_string() : "";
        if (rgba)
            gdk_rgba_free(rgba);
        return text;
    }

    static bool is_lit(Gtk::Widget& widget) { return (widget.get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0; }

    // ---- Real pointer input (through the X server) ----

    // The pointer is shared by every test on the display: a test that moves
    // or grabs it holds this lock (a file lock in the run's folder), and keeps its
    // window above the windows of the tests running beside it.
    class PointerLock {
    public:
        PointerLock()
        {
            const std::string folder = env("OSTREL_TEST_SERVERS_DIR").value_or(g_get_tmp_dir());
            fd_ = ::open((folder + "/pointer.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
            if (fd_ >= 0)
                ::flock(fd_, LOCK_EX);
        }
        ~PointerLock()
        {
            if (fd_ >= 0)
                ::close(fd_);
        }
        PointerLock(const PointerLock&) = delete;
        PointerLock& operator=(const PointerLock&) = delete;

    private:
        int fd_ = -1;
    };

    // Takes the pointer and raises the shown window above the others.
    std::unique_ptr<PointerLock> take_pointer()
    {
        auto lock = std::make_unique<PointerLock>();
        window->set_keep_above(true);
        window->move(40, 40);
        window->present();
        settle();
        return lock;
    }

    // The screen position of a point of a widget in the shown window.
    std::pair<int, int> screen_point(Gtk::Widget& widget, int x, int y)
    {
        int wx = 0, wy = 0, ox = 0, oy = 0;
        widget.translate_coordinates(*window, x, y, wx, wy);
        window->get_window()->get_origin(ox, oy);
        return {ox + wx, oy + wy};
    }

    // Presses the first button at `from`, moves to `to` in small steps and
    // releases it, while the main loop runs; true once `done` holds after
    // the pointer program has finished.
    bool pointer_drag(std::pair<int, int> from, std::pair<int, int> to, const std::function<bool()>& done)
    {
        std::vector<std::string> argv{"xdotool", "mousemove", "--sync", std::to_string(from.first),
                                      std::to_string(from.second), "mousedown", "1"};
        for (int step = 1; step <= 8; ++step)
            argv.insert(argv.end(), {"sleep", "0.03", "mousemove",
                                     std::to_string(from.first + (to.first - from.first) * step / 8),
                                     std::to_string(from.second + (to.second - from.second) * step / 8)});
        argv.insert(argv.end(), {"sleep", "0.3", "mouseup", "1"});
        Glib::Pid pid = 0;
        Glib::spawn_async("", argv, Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_DO_NOT_REAP_CHILD,
                          Glib::SlotSpawnChildSetup(), &pid);
        bool finished = false;
        Glib::signal_child_watch().connect([&finished](Glib::Pid child, int) {
            finished = true;
            Glib::spawn_close_pid(child);
        }, pid);
        return run_until([&] { return finished && done(); }, std::chrono::seconds(15));
    }

    // ---- Saved connection trees ----

    // Starts the setting service on these stored groups and connections
    // (the "objects" arrays of the two files).
    Services::SettingService& start_with(const std::string& groups, const std::string& connections)
    {
        put("connection_groups.json", R"({"objects":[)" + groups + "]}");
        put("connections.json", R"({"objects":[)" + connections + "]}");
        return start();
    }

    // The saved tree by names: top-level groups, then top-level connections;
    // a group as its name with its connections and then its sub-groups in
    // parentheses: "G(a b H(c)) x y".
    std::string tree() const
    {
        std::function<std::string(const SettingService::GroupPtr&)> group_text =
            [&](const SettingService::GroupPtr& group) {
                std::vector<std::string> parts;
                for (const auto& id : group->get_connections().value_or(std::vector<std::string>()))
                    parts.push_back(service->get_connection(id) ? service->get_connection(id)->get_name().value_or("?")
                                                                : "!" + id);
                for (const auto& id : group->get_groups().value_or(std::vector<std::string>()))
                    parts.push_back(service->get_group(id) ? group_text(service->get_group(id)) : "!" + id);
                std::string text = group->get_name().value_or("?") + "(";
                for (std::size_t i = 0; i < parts.size(); ++i)
                    text += (i ? " " : "") + parts[i];
                return text + ")";
            };
        std::string text;
        for (const auto& group : service->get_root_groups())
            text += (text.empty() ? "" : " ") + group_text(group);
        for (const auto& connection : service->get_root_connections())
            text += (text.empty() ? "" : " ") + connection->get_name().value_or("?");
        return text;
    }

    std::unique_ptr<Gtk::Window> window;
};

// A connection list like the welcome window's, rebuilt on every
// "connection-changed" of the setting service.
class ConnectionListTest : public WidgetTest {
protected:
    void TearDown() override
    {
        rebuild.disconnect();
        window.reset();
        list.reset();
        WidgetTest::TearDown();
    }

    void show_list(int height = 520)
    {
        list = std::make_unique<Gtk::ListBox>();
        list->get_style_context()->add_class("connection-listbox");
        host.fill(*list, *service);
        rebuild = service->signal_connection_changed().connect([this] {
            ++changed;
            host.fill(*list, *service);
            list->show_all();
        });
        show_in_window(*list, 360, height);
    }

    FakeConnectionList host;
    std::unique_ptr<Gtk::ListBox> list;
    sigc::connection rebuild;
    int changed = 0;
};

} // namespace Ostrel::Test
