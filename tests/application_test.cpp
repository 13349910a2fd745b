#include "application.hpp"
#include "support/test_env.hpp"

#include "services/password_service.hpp"

#include <gio/gio.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

namespace {

std::string command_output(const std::string& command_line)
{
    gchar* out = nullptr;
    g_spawn_command_line_sync(command_line.c_str(), &out, nullptr, nullptr, nullptr);
    std::string text = out ? out : "";
    g_free(out);
    return text;
}

// One top-level window the window manager lists.
struct ListedWindow {
    std::string id; // "0x" and hexadecimal digits, as wmctrl and xprop take it
    unsigned long number = 0;
    long pid = 0;
    std::string title;
};

// The window manager's list of top-level windows (_NET_CLIENT_LIST) with
// each window's process and title. Windows of other tests come and go while
// the list is read: a window gone in between is left out, not an error.
std::vector<ListedWindow> window_list()
{
    std::vector<ListedWindow> listed;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return listed;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom name_atom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    auto property = [&](Window window, Atom name, Atom type, std::vector<unsigned char>& data, int& format,
                        unsigned long& items) {
        Atom actual = None;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 1 << 20, False, type, &actual, &format, &items, &after,
                               &value) != Success ||
            !value)
            return false;
        const size_t unit = format == 32 ? sizeof(long) : format / 8;
        data.assign(value, value + items * unit);
        XFree(value);
        return true;
    };
    std::vector<unsigned char> data;
    int format = 0;
    unsigned long count = 0;
    if (property(DefaultRootWindow(display), clients, XA_WINDOW, data, format, count)) {
        const std::vector<Window> windows(reinterpret_cast<Window*>(data.data()),
                                          reinterpret_cast<Window*>(data.data()) + count);
        for (Window window : windows) {
            ListedWindow entry;
            entry.number = window;
            char id[32];
            std::snprintf(id, sizeof id, "0x%08lx", static_cast<unsigned long>(window));
            entry.id = id;
            std::vector<unsigned char> value;
            unsigned long items = 0;
            if (!property(window, pid_atom, XA_CARDINAL, value, format, items) || items < 1)
                continue;
            entry.pid = *reinterpret_cast<long*>(value.data());
            if (property(window, name_atom, utf8, value, format, items))
                entry.title.assign(value.begin(), value.end());
            listed.push_back(entry);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return listed;
}

// The X window id of a top-level window that belongs to the process.
std::string window_of(GPid pid)
{
    // The main window is the process's first window, so it has the lowest
    // id; its title may already name a connection.
    std::string first;
    unsigned long first_id = 0;
    for (const auto& window : window_list()) {
        if (window.pid != pid)
            continue;
        if (first.empty() || window.number < first_id) {
            first = window.id;
            first_id = window.number;
        }
    }
    return first;
}

// Every top-level window of the process, with its title.
std::vector<std::pair<std::string, std::string>> windows_of(GPid pid)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& window : window_list()) {
        if (window.pid == pid)
            found.emplace_back(window.id, window.title);
    }
    return found;
}

// What one run of the program did.
struct ProgramRun {
    bool shown = false;
    bool finished = false;
    int exit_status = -1;
    std::string stdout_text;
};

// Starts the real program (with `home` as its home folder when given), waits
// for its window, closes the window the way a user would and waits for the
// process to end.
ProgramRun run_program(const std::vector<const char*>& flags, const std::string& home = {},
                       const std::function<void(GPid)>& before_close = nullptr)
{
    ProgramRun run;
    std::vector<const char*> argv{OSTREL_BINARY};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back(nullptr);

    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    if (!home.empty()) {
        g_subprocess_launcher_setenv(launcher, "HOME", home.c_str(), TRUE);
    }
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return run;
    }
    const GPid pid = std::stoi(g_subprocess_get_identifier(process));

    std::string window;
    run.shown = Ostrel::Test::wait_until([&] { return !(window = window_of(pid)).empty(); },
                                         std::chrono::seconds(30));
    if (run.shown) {
        if (before_close)
            before_close(pid);
        command_output("wmctrl -i -c " + window);
    } else {
        g_subprocess_force_exit(process);
    }

    GCancellable* timeout = g_cancellable_new();
    std::thread watchdog([timeout] {
        for (int i = 0; i < 200 && !g_cancellable_is_cancelled(timeout); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        g_cancellable_cancel(timeout);
    });
    GBytes* out = nullptr;
    run.finished = g_subprocess_communicate(process, nullptr, timeout, &out, nullptr, nullptr);
    g_cancellable_cancel(timeout);
    watchdog.join();
    g_object_unref(timeout);
    if (!run.finished) {
        g_subprocess_force_exit(process);
    }
    g_subprocess_wait(process, nullptr, nullptr);
    if (g_subprocess_get_if_exited(process)) {
        run.exit_status = g_subprocess_get_exit_status(process);
    }
    if (out) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(out, &size));
        run.stdout_text.assign(data ? data : "", data ? size : 0);
        g_bytes_unref(out);
    }
    g_object_unref(process);
    return run;
}

struct LaunchCase {
    const char* name;
    std::vector<const char*> flags;
    bool expect_debug_output;
};

void PrintTo(const LaunchCase& launch, std::ostream* out)
{
    *out << launch.name;
}

class ProgramLaunch : public ::testing::TestWithParam<LaunchCase> {};

// The window opens, closing it ends the process cleanly, and debug lines
// appear only with -d.
TEST_P(ProgramLaunch, OpensItsWindowAndQuitsCleanlyWhenItCloses)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    const ProgramRun run = run_program(GetParam().flags);
    EXPECT_TRUE(run.shown) << "no window titled Ostrel appeared";
    ASSERT_TRUE(run.finished) << "the program did not quit after its window closed";
    EXPECT_EQ(run.exit_status, 0);
    if (GetParam().expect_debug_output) {
        EXPECT_EQ(run.stdout_text.rfind("[DEBUG] [", 0), 0u) << run.stdout_text;
    } else {
        EXPECT_EQ(run.stdout_text, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, ProgramLaunch,
                         ::testing::Values(LaunchCase{"NoFlag", {}, false},
                                           LaunchCase{"ShortDebugFlag", {"-d"}, true},
                                           LaunchCase{"LongDebugFlag", {"--debug"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a saved connection, start-up stores the keyring placeholder before the
// first window (so a locked keyring is unlocked then) and loads the settings
// folder without losing the saved connection.
TEST(ProgramStartUp, SavedConnectionsMakeTheKeyringAnswerBeforeTheWindow)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    gchar* dir = g_dir_make_tmp("ostrel-home-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    const std::string home = dir;
    g_free(dir);
    const std::string settings = home + "/.ostrel/settings";
    g_mkdir_with_parents(settings.c_str(), 0700);
    const std::string connections =
        R"({"objects":[{"id":"c1","name":"Sales","db-driver":"PostgreSQL"}]})";
    ASSERT_TRUE(g_file_set_contents((settings + "/connections.json").c_str(), connections.c_str(), -1, nullptr));
    command_output("secret-tool clear id com type ostrel");

    const ProgramRun run = run_program({}, home);
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(command_output("secret-tool lookup id com type ostrel"), "Ostrel");
    EXPECT_NE(Ostrel::Test::read_file(settings + "/connections.json").find("\"Sales\""), std::string::npos);
    command_output("rm -rf " + home);
}

// Started from the build folder, the program finds its installation's
// "resource/image/ostrel.png" beside itself and gives its window that icon.
TEST(ProgramStartUp, WindowCarriesTheProgramIcon)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    std::string icon;
    const ProgramRun run = run_program({}, {}, [&](GPid pid) {
        icon = command_output("xprop -id " + window_of(pid) + " _NET_WM_ICON");
    });
    EXPECT_TRUE(run.shown);
    // The property holds width, height and pixels of each size.
    EXPECT_EQ(icon.rfind("_NET_WM_ICON(CARDINAL) = ", 0), 0u) << icon;
}

// The database clients' libraries (and the chains they pull in) are loaded
// when a connection first needs them, not by every start.
TEST(ProgramStartUp, ClientLibrariesAreLoadedOnlyWhenNeeded)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    std::string maps;
    const ProgramRun run = run_program({}, {}, [&](GPid pid) {
        maps = Ostrel::Test::read_file("/proc/" + std::to_string(pid) + "/maps");
    });
    EXPECT_TRUE(run.shown);
    ASSERT_NE(maps.find("libgtk-3.so"), std::string::npos);
    for (const char* library : {"libpq.so", "libssh.so", "libsoup-2.4.so", "libcrypto.so", "libssl.so", "libmariadb.so", "libsqlite3.so", "libkrb5.so"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

// What a launch that should open no window did: its exit status (or -1
// when it did not end within ten seconds) and its output.
struct WindowlessRun {
    bool window_seen = false;
    int exit_status = -1;
    std::string output;
};

WindowlessRun run_without_window(const std::vector<const char*>& flags, const std::string& home = {})
{
    WindowlessRun run;
    std::vector<const char*> argv{OSTREL_BINARY};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE));
    if (!home.empty())
        g_subprocess_launcher_setenv(launcher, "HOME", home.c_str(), TRUE);
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return run;
    }
    const GPid pid = std::stoi(g_subprocess_get_identifier(process));
    std::atomic<bool> ended{false};
    GBytes* out = nullptr;
    std::thread reader([&] {
        g_subprocess_communicate(process, nullptr, nullptr, &out, nullptr, nullptr);
        ended = true;
    });
    Ostrel::Test::wait_until([&] {
        if (!window_of(pid).empty())
            run.window_seen = true;
        return ended.load();
    });
    if (!ended)
        g_subprocess_force_exit(process);
    reader.join();
    g_subprocess_wait(process, nullptr, nullptr);
    if (ended && g_subprocess_get_if_exited(process))
        run.exit_status = g_subprocess_get_exit_status(process);
    if (out) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(out, &size));
        run.output.assign(data ? data : "", data ? size : 0);
        g_bytes_unref(out);
    }
    g_object_unref(process);
    return run;
}

TEST(ProgramCommandLine, UnknownOptionEndsWithAnErrorBeforeAnyWindow)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    const WindowlessRun run = run_without_window({"--no-such-option"});
    EXPECT_FALSE(run.window_seen);
    EXPECT_GT(run.exit_status, 0);
    EXPECT_NE(run.output.find("no-such-option"), std::string::npos) << run.output;
}

TEST(ProgramCommandLine, HelpListsTheThreeFlags)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    const WindowlessRun run = run_without_window({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    for (const char* text : {"Print debug messages",
                             "Ignore ProxyJump/ProxyCommand from ~/.ssh/config for SSH tunnels",
                             "Run the scheduled backups and syncs that are due, without a window"}) {
        EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    }
}

// Without a scheduler nothing is ever due, so a task launch ends at once;
// without an MCP server a pairing request opens no window.
TEST(ProgramCommandLine, TaskLaunchAndPairingEndWithoutAWindow)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    for (const char* argument : {"--started-for-tasks", "ostrel://integrations/pair?code=1"}) {
        SCOPED_TRACE(argument);
        const WindowlessRun run = run_without_window({argument});
        EXPECT_FALSE(run.window_seen);
        EXPECT_EQ(run.exit_status, 0);
    }
}

// A task launch while another process holds the scheduler lock ends at once
// with status 0, before any application object exists (no debug line, no
// window); once the lock is free the launch runs its session.
TEST(ProgramCommandLine, TaskLaunchEndsAtOnceWhileAnotherProcessHoldsTheSchedulerLock)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    gchar* dir = g_dir_make_tmp("ostrel-home-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    const std::string home = dir;
    g_free(dir);
    const std::string folder = home + "/.ostrel/settings/Schedules";
    g_mkdir_with_parents(folder.c_str(), 0700);
    const std::string lock = folder + "/scheduler.lock";
    ASSERT_TRUE(g_file_set_contents(lock.c_str(), "", 0, nullptr));

    // Another process takes the lock and keeps it until it is ended (one
    // process: the shell becomes the sleep that holds the descriptor).
    const std::string script = "exec 9<>\"$0\" && flock --exclusive 9 && echo held && exec sleep 60";
    const gchar* holder_argv[] = {"sh", "-c", script.c_str(), lock.c_str(), nullptr};
    GError* error = nullptr;
    GSubprocess* holder = g_subprocess_newv(holder_argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    ASSERT_NE(holder, nullptr) << (error ? error->message : "");
    GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(holder));
    gchar* line = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
    ASSERT_STREQ(line, "held");
    g_free(line);

    const gint64 start = g_get_monotonic_time();
    const WindowlessRun held = run_without_window({"--started-for-tasks", "-d"}, home);
    EXPECT_LT(g_get_monotonic_time() - start, 5 * G_USEC_PER_SEC);
    EXPECT_FALSE(held.window_seen);
    EXPECT_EQ(held.exit_status, 0);
    EXPECT_EQ(held.output, "") << "nothing of the application ran";

    g_subprocess_force_exit(holder);
    g_subprocess_wait(holder, nullptr, nullptr);
    g_object_unref(lines);
    g_object_unref(holder);

    const WindowlessRun free = run_without_window({"--started-for-tasks", "-d"}, home);
    EXPECT_FALSE(free.window_seen);
    EXPECT_EQ(free.exit_status, 0);
    EXPECT_NE(free.output.find("[DEBUG]"), std::string::npos) << free.output;
    command_output("rm -rf " + home);
}

// A connection URL that cannot be read still opens the window (which shows
// why), the secret in it never reaches the log, and closing the window ends
// the program.
TEST(ProgramCommandLine, UnreadableConnectionUrlOpensAWindowAndLogsNoSecret)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    bool error_shown = false;
    const ProgramRun run =
        run_program({"-d", "word", "nosuchkind://me:hunter2secret@db.example/x", "second://y"}, {}, [&](GPid pid) {
            // The error dialog is modal: it is answered before the window closes.
            std::string dialog;
            error_shown = Ostrel::Test::wait_until([&] {
                for (const auto& [id, title] : windows_of(pid)) {
                    if (title.find("Ostrel") == std::string::npos)
                        dialog = id;
                }
                return !dialog.empty();
            });
            if (error_shown)
                command_output("wmctrl -i -c " + dialog);
        });
    EXPECT_TRUE(run.shown);
    EXPECT_TRUE(error_shown);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.stdout_text.find("hunter2secret"), std::string::npos) << run.stdout_text;
}

// A connection URL that can be read is opened; the attempt (to a port where
// nothing listens) never writes the URL's password to the debug log.
TEST(ProgramCommandLine, ConnectionAttemptFromAUrlLogsNoSecret)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    gchar* dir = g_dir_make_tmp("ostrel-home-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    const std::string home = dir;
    g_free(dir);
    const ProgramRun run = run_program(
        {"-d", "postgresql://me:hunter2secret@127.0.0.1:1/x?sslpassword=sslsecret9"}, home, [&](GPid pid) {
            // The failed attempt is shown in a modal dialog: answer it once
            // it is there (a loaded machine can take a while to show it).
            // The main window's title names the connection, so the dialog
            // is told apart as the process's other window.
            const std::string main_window = window_of(pid);
            std::string dialog;
            Ostrel::Test::wait_until(
                [&] {
                    for (const auto& [id, title] : windows_of(pid)) {
                        if (id != main_window)
                            dialog = id;
                    }
                    return !dialog.empty();
                },
                std::chrono::seconds(20));
            if (!dialog.empty())
                command_output("wmctrl -i -c " + dialog);
        });
    EXPECT_TRUE(run.shown);
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.stdout_text.find("[DEBUG]"), std::string::npos);
    EXPECT_EQ(run.stdout_text.find("hunter2secret"), std::string::npos) << run.stdout_text;
    EXPECT_EQ(run.stdout_text.find("sslsecret9"), std::string::npos) << run.stdout_text;
    command_output("rm -rf " + home);
}

TEST(ApplicationArguments, FirstUrlAfterTheProgramIsTheConnectionUrl)
{
    using Ostrel::Application;
    EXPECT_EQ(Application::find_url_argument({"ostrel"}), std::nullopt);
    EXPECT_EQ(Application::find_url_argument({"ostrel", "word", "pg://a", "mysql://b"}), "pg://a");
    EXPECT_EQ(Application::find_url_argument({"ostrel", "-x=pg://a", "plain"}), std::nullopt);
    EXPECT_EQ(Application::find_url_argument({"a://program", "--", "b://c"}), "b://c");
}

TEST(ApplicationArguments, IntegrationUrlsAreTellApartByPathOnly)
{
    using Ostrel::McpIntegration;
    struct Case {
        const char* url;
        bool integration;
        bool start_mcp;
    };
    for (const Case& c : {Case{"ostrel://integrations/start-mcp", true, true},
                          Case{"OSTREL+Dev://Integrations/start-mcp?x=1#frag", true, true},
                          Case{"ostrel://integrations/START-MCP", false, false},
                          Case{"ostrel://integrations/pair?code=abc", true, false},
                          Case{"ostrel://integrations", false, false},
                          Case{"ostrel://connection?id=abc", false, false},
                          Case{"postgresql://integrations/pair", false, false},
                          Case{"ostrel://integrations/pair/more", false, false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(McpIntegration::is_integration_url(c.url), c.integration);
        EXPECT_EQ(McpIntegration::is_start_mcp_url(c.url), c.start_mcp);
    }
}

TEST(ApplicationArguments, InstallationFolderPrefersAResourceFolderBesideTheProgram)
{
    gchar* dir = g_dir_make_tmp("ostrel-app-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    const std::string root = dir;
    g_free(dir);
    const std::string with = root + "/with", without = root + "/without", opt = root + "/opt";
    g_mkdir_with_parents((with + "/resource").c_str(), 0700);
    g_mkdir_with_parents(without.c_str(), 0700);
    g_mkdir_with_parents(opt.c_str(), 0700);
    const std::string exe_with = with + "/ostrel", exe_without = without + "/ostrel";
    struct Case {
        std::string program, cwd, executable, fallback, expected;
    };
    const std::vector<Case> cases{
        {with + "/ostrel", "/elsewhere", exe_without, opt, with},
        {"./ostrel", with, exe_without, opt, with + "/."},
        {without + "/ostrel", "/elsewhere", exe_with, opt, opt},
        {without + "/ostrel", "/elsewhere", exe_with, root + "/missing", without},
        // Started through the search path: the executable's folder counts,
        // never the working folder.
        {"ostrel", without, exe_with, opt, with},
        {"ostrel", with, exe_without, opt, opt},
        {"ostrel", with, exe_without, root + "/missing", without},
        {"ostrel", with, "", opt, opt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " from " + c.cwd + " as " + c.executable);
        EXPECT_EQ(Ostrel::Application::find_app_path(c.program, c.cwd, c.executable, c.fallback), c.expected);
    }
    command_output("rm -rf " + root);
}

// Keyrings for the start-up probe: one that never answers, one that answers
// with an error after a short while.
class SilentKeyring : public Ostrel::Services::PasswordService {
public:
    void store_password_async(const std::string&, Ostrel::Services::PasswordServiceKeyType, const std::string&,
                              const Gio::SlotAsyncReady& slot) override
    {
        pending = slot;
        ++stores;
    }
    Gio::SlotAsyncReady pending;
    int stores = 0;
};

class RefusingKeyring : public Ostrel::Services::PasswordService {
public:
    void store_password_async(const std::string&, Ostrel::Services::PasswordServiceKeyType, const std::string&,
                              const Gio::SlotAsyncReady& slot) override
    {
        Glib::signal_timeout().connect_once(
            [slot] {
                Glib::RefPtr<Gio::AsyncResult> none;
                slot(none);
            },
            20);
    }
    void store_password_finish(const Glib::RefPtr<Gio::AsyncResult>&) override
    {
        throw Glib::Error(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "refused");
    }
};

TEST(KeyringProbe, AKeyringThatNeverAnswersIsGivenUpOnAfterTheLimit)
{
    SilentKeyring keyring;
    const gint64 start = g_get_monotonic_time();
    EXPECT_FALSE(Ostrel::Application::probe_keyring(keyring, std::chrono::milliseconds(200)));
    const gint64 waited_ms = (g_get_monotonic_time() - start) / 1000;
    EXPECT_GE(waited_ms, 190);
    EXPECT_LT(waited_ms, 5000);
    EXPECT_EQ(keyring.stores, 1);
    // A late answer after the time-out is harmless.
    ASSERT_TRUE(keyring.pending);
    Glib::RefPtr<Gio::AsyncResult> none;
    keyring.pending(none);
    EXPECT_EQ(Ostrel::Application::keyring_wait_limit, std::chrono::seconds(30));
}

TEST(KeyringProbe, ARefusedStoreIsAnAnswer)
{
    RefusingKeyring keyring;
    EXPECT_TRUE(Ostrel::Application::probe_keyring(keyring, std::chrono::seconds(10)));
}

} // namespace
