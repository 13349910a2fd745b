#include "history_fixture.hpp"

#include "services/bell_service.hpp"

#include <cmath>
#include <limits>

namespace Ostrel::Test {
namespace {

using Services::BellService;
using Services::BellTask;
using namespace Services;

std::shared_ptr<BellTask> task(BellTaskKind kind, const char* title = "Export result")
{
    return BellTask::create(kind, title, "a.csv", 0, "a.csv");
}

TEST(BellTask, ProgressTexts)
{
    auto export_task = task(OSTREL_SERVICES_BELL_TASK_KIND_EXPORT);
    export_task->set_progress(1234567, 2000000);
    EXPECT_EQ(export_task->get_progress_text(), "1,234,567/2,000,000 rows");

    auto import = task(OSTREL_SERVICES_BELL_TASK_KIND_IMPORT, "Import CSV");
    const struct {
        double done, total;
        const char* text;
    } cases[] = {{5.0 * (1 << 30), 10.0 * (1 << 30), "5.0/10.0 GB"},
                 {1536, 2048, "1.5/2.0 KB"},
                 {512, 900, "512.0/900.0 bytes"},
                 {0, 0, "0.0/0.0 bytes"},
                 {2048.0 * 1099511627776.0, 2048.0 * 1099511627776.0, "2048.0/2048.0 TB"}};
    for (const auto& c : cases) {
        import->set_progress(c.done, c.total);
        EXPECT_EQ(import->get_progress_text(), c.text);
    }
    import->set_progress_unit(OSTREL_SERVICES_BELL_PROGRESS_UNIT_ROWS);
    import->set_progress(10.9, 20);
    EXPECT_EQ(import->get_progress_text(), "10/20 rows");

    auto more = BellTask::create(OSTREL_SERVICES_BELL_TASK_KIND_EXPORT, "Export multiple tables", "a, b", 3, "x");
    EXPECT_EQ(more->get_detail_text(), "a, b and 3 more");
    EXPECT_EQ(BellTask::create(OSTREL_SERVICES_BELL_TASK_KIND_EXPORT, nullptr, "d", 0, "f"), nullptr);
}

TEST(BellTask, ProgressReportsAndEndings)
{
    auto t = task(OSTREL_SERVICES_BELL_TASK_KIND_IMPORT, "Import CSV");
    int changed = 0;
    t->signal_changed().connect([&] { ++changed; });
    t->set_progress(std::nan(""), 10);
    t->set_progress(1, std::numeric_limits<double>::infinity());
    EXPECT_EQ(changed, 0);
    t->set_progress(10, 100);
    EXPECT_EQ(changed, 1);
    t->begin_work();
    EXPECT_EQ(t->get_progress_phase(), OSTREL_SERVICES_BELL_PROGRESS_PHASE_COUNTED);
    EXPECT_EQ(changed, 1);

    int cancel_requested = 0;
    t->signal_cancel_requested().connect([&] { ++cancel_requested; });
    t->request_stop();
    EXPECT_TRUE(t->get_stop_requested());
    EXPECT_EQ(t->get_state(), OSTREL_SERVICES_BELL_TASK_STATE_CANCELLED);
    EXPECT_EQ(t->get_status(), "Stopped");
    t->request_stop();
    t->finish();
    EXPECT_EQ(cancel_requested, 1);
    EXPECT_EQ(t->get_status(), "Stopped");

    auto import = task(OSTREL_SERVICES_BELL_TASK_KIND_IMPORT, "Import CSV");
    import->finish();
    EXPECT_EQ(import->get_status(), "Press Ctrl+R to reload data");
    auto download = task(OSTREL_SERVICES_BELL_TASK_KIND_DOWNLOAD, "Update");
    download->finish();
    EXPECT_EQ(download->get_status(), "Completed");
    auto failed = task(OSTREL_SERVICES_BELL_TASK_KIND_IMPORT, "Import CSV");
    failed->fail();
    EXPECT_EQ(failed->get_status(), "Import CSV failed");
    EXPECT_EQ(failed->get_state(), OSTREL_SERVICES_BELL_TASK_STATE_FAILED);
}

// A workspace whose window has focus after `focused_after` attempts.
struct FakeWorkspace : BellWorkspace {
    int attempts = 0;
    int focused_after = 1000;
    bool deliver_notice(const std::shared_ptr<BellTask>&) override { return ++attempts >= focused_after; }
    sigc::connection connect_window_destroyed(const sigc::slot<void()>& slot) override
    {
        return destroyed.connect(slot);
    }
    sigc::signal<void()> destroyed;
};

TEST(BellTask, CompletionNoticeHandOff)
{
    auto workspace = std::make_shared<FakeWorkspace>();
    auto failed = task(OSTREL_SERVICES_BELL_TASK_KIND_EXPORT);
    failed->set_workspace(workspace);
    failed->fail();
    failed->request_completion_notice();
    auto single = task(OSTREL_SERVICES_BELL_TASK_KIND_EXPORT);
    single->set_workspace(workspace);
    single->finish();
    single->request_completion_notice();
    HistoryHome::run_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(workspace->attempts, 1);

    workspace->attempts = 0;
    auto import = task(OSTREL_SERVICES_BELL_TASK_KIND_IMPORT, "Import CSV");
    import->set_workspace(workspace);
    import->finish();
    import->prepare_notice_handoff();
    import->request_completion_notice();
    HistoryHome::run_until([] { return false; }, std::chrono::milliseconds(800));
    EXPECT_GE(workspace->attempts, 4);
    EXPECT_LE(workspace->attempts, 7);

    // Delivered on the third try: no further attempts.
    auto other = std::make_shared<FakeWorkspace>();
    other->focused_after = 3;
    auto delivered = task(OSTREL_SERVICES_BELL_TASK_KIND_IMPORT, "Import CSV");
    delivered->set_workspace(other);
    delivered->finish();
    delivered->prepare_notice_handoff();
    delivered->request_completion_notice();
    HistoryHome::run_until([] { return false; }, std::chrono::milliseconds(700));
    EXPECT_EQ(other->attempts, 3);
}

class BellServiceTest : public HistoryHome {
protected:
    std::string dir() const { return home + "/cache/ostrel"; }
    std::string file() const { return dir() + "/notifications.json"; }
};

TEST_F(BellServiceTest, BackgroundTasksEndSavedAndAnnounced)
{
    BellService::app_is_active_check() = [] { return true; };
    BellService service(dir());
    EXPECT_TRUE(service.get_tasks().empty());
    EXPECT_EQ(service.running_fraction(), -1);
    int changed = 0, progress = 0;
    std::vector<std::shared_ptr<BellTask>> finished;
    service.signal_changed().connect([&] { ++changed; });
    service.signal_progress_changed().connect([&] { ++progress; });
    service.signal_task_finished().connect([&](const auto& t) { finished.push_back(t); });

    auto first = task(OSTREL_SERVICES_BELL_TASK_KIND_EXPORT);
    auto second = BellTask::create(OSTREL_SERVICES_BELL_TASK_KIND_IMPORT, "Import CSV", "b.csv", 2, "b.csv",
                                   Gio::File::create_for_path("/tmp/b.csv"));
    service.add(first);
    service.add(second);
    EXPECT_TRUE(first->get_in_background());
    EXPECT_EQ(service.get_tasks().front(), second);
    EXPECT_EQ(changed, 2);
    first->set_progress(30, 100);
    second->set_progress(10, 100);
    EXPECT_EQ(progress, 2);
    EXPECT_DOUBLE_EQ(service.running_fraction(), 0.2);
    EXPECT_TRUE(service.has_running());
    EXPECT_FALSE(exists(file()));

    second->finish();
    EXPECT_EQ(finished, std::vector<std::shared_ptr<BellTask>>{second});
    EXPECT_TRUE(service.has_unread());
    EXPECT_EQ(service.get_running(), std::vector<std::shared_ptr<BellTask>>{first});
    const std::string saved = read_file(file());
    EXPECT_NE(saved.find("\"file_url\" : \"file:///tmp/b.csv\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"more_count\" : 2"), std::string::npos);
    EXPECT_NE(saved.find("  {\n    \"date\""), std::string::npos) << "two-space indent";
    EXPECT_EQ(saved.find("Export result"), std::string::npos) << "running tasks are not stored";

    const int before = changed;
    service.mark_read();
    EXPECT_FALSE(service.has_unread());
    EXPECT_EQ(changed, before + 1);
    g_unlink(file().c_str());
    service.mark_read();
    EXPECT_FALSE(exists(file()));
    EXPECT_EQ(changed, before + 1);

    service.clear_finished();
    EXPECT_EQ(service.get_tasks(), std::vector<std::shared_ptr<BellTask>>{first});
    EXPECT_EQ(read_file(file()), "[]");
    service.clear_finished();
    EXPECT_TRUE(exists(file()));
}

TEST_F(BellServiceTest, LoadingKeepsAWeekAndDropsBrokenRecords)
{
    GDateTime* now = g_date_time_new_now_utc();
    GDateTime* old = g_date_time_add_days(now, -8);
    gchar* recent = g_date_time_format(now, "%Y-%m-%dT%H:%M:%S");
    gchar* stale = g_date_time_format(old, "%Y-%m-%dT%H:%M:%SZ");
    const std::string content = std::string("[") +
        "{\"date\":\"" + recent + "\",\"title\":\"Import JSON\",\"kind\":\"import\",\"state\":\"running\",\"status\":\"s\"}," +
        "{\"date\":\"" + recent + "Z\",\"title\":\"Export result\",\"is_read\":false,\"state\":\"failed\",\"more_count\":4}," +
        "{\"date\":\"" + stale + "\",\"title\":\"Old\"}," +
        "{\"date\":\"" + recent + "Z\"}," + "{\"date\":\"yesterday\",\"title\":\"Bad date\"}," +
        "{\"date\":\"" + recent + "Z\",\"title\":5}," + "3]";
    g_free(recent);
    g_free(stale);
    g_date_time_unref(old);
    g_date_time_unref(now);
    put(file(), content);

    BellService service(dir());
    ASSERT_EQ(service.get_tasks().size(), 2u);
    const auto& a = service.get_tasks()[0];
    EXPECT_EQ(a->get_kind(), OSTREL_SERVICES_BELL_TASK_KIND_IMPORT);
    EXPECT_EQ(a->get_state(), OSTREL_SERVICES_BELL_TASK_STATE_CANCELLED);
    EXPECT_TRUE(a->get_is_read());
    EXPECT_FALSE(a->get_in_background());
    const auto& b = service.get_tasks()[1];
    EXPECT_EQ(b->get_state(), OSTREL_SERVICES_BELL_TASK_STATE_FAILED);
    EXPECT_FALSE(b->get_is_read());
    EXPECT_EQ(b->get_more_count(), 4);
    const std::string rewritten = read_file(file());
    EXPECT_EQ(rewritten.find("Old"), std::string::npos);
    EXPECT_EQ(rewritten.find("Bad date"), std::string::npos);
    EXPECT_NE(rewritten.find("Import JSON"), std::string::npos);

    put(file(), "{not json");
    BellService broken(dir());
    EXPECT_TRUE(broken.get_tasks().empty());
    EXPECT_EQ(read_file(file()), "{not json");
}

TEST_F(BellServiceTest, DesktopNotificationOnlyWhenNoWindowHasFocus)
{
    OSTREL_REQUIRE_ENV(bus, "DBUS_SESSION_BUS_ADDRESS");
    const std::string log = home + "/notify.log";
    // A stand-in notification service on the test session bus.
    GPid mock = 0;
    std::vector<std::string> argv = {"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon",
                                     "-l", log};
    Glib::spawn_async("/", argv, Glib::SPAWN_DEFAULT, Glib::SlotSpawnChildSetup(), &mock);
    ASSERT_TRUE(wait_until([&] { return exists(log); }));
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(wait_until([&] {
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", "org.freedesktop.Notifications"),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        return owned == TRUE;
    }));
    g_object_unref(connection);

    bool active = true;
    BellService::app_is_active_check() = [&] { return active; };
    BellService service(dir());
    auto focused = task(OSTREL_SERVICES_BELL_TASK_KIND_EXPORT, "Focused export");
    service.add(focused);
    focused->finish();
    auto foreground = task(OSTREL_SERVICES_BELL_TASK_KIND_EXPORT, "Foreground export");
    active = false;
    foreground->finish();
    auto away = BellTask::create(OSTREL_SERVICES_BELL_TASK_KIND_IMPORT, "Import CSV", "b.csv", 0, "b.csv");
    service.add(away);
    away->fail();
    EXPECT_TRUE(run_until([&] { return read_file(log).find("Notify") != std::string::npos; }));
    run_until([] { return false; }, std::chrono::milliseconds(300));
    const std::string calls = read_file(log);
    EXPECT_NE(calls.find("\"Ostrel\" 0 \"\" \"Import CSV\" \"b.csv - Import CSV failed\""), std::string::npos) << calls;
    EXPECT_EQ(calls.find("Focused export"), std::string::npos);
    EXPECT_EQ(calls.find("Foreground export"), std::string::npos);
    kill(mock, SIGTERM);
    g_spawn_close_pid(mock);
    BellService::app_is_active_check() = [] { return false; };
}

} // namespace
} // namespace Ostrel::Test
