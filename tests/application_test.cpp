#include "support/test_env.hpp"

#include <gio/gio.h>

#include <gtest/gtest.h>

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

// The X window id of a top-level window that belongs to the process, from
// the window manager's list ("wmctrl -lp": id desktop pid host title).
std::string window_of(GPid pid)
{
    std::istringstream lines(command_output("wmctrl -lp"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, desktop, owner;
        fields >> id >> desktop >> owner;
        if (owner == std::to_string(pid) && line.find("Ostrel") != std::string::npos) {
            return id;
        }
    }
    return {};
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

// Starts the real program, waits for its window, closes the window the way
// a user would and expects a clean exit; debug lines appear only with -d.
TEST_P(ProgramLaunch, OpensItsWindowAndQuitsCleanlyWhenItCloses)
{
    OSTREL_REQUIRE_ENV(display, "DISPLAY");
    std::vector<const char*> argv{OSTREL_BINARY};
    argv.insert(argv.end(), GetParam().flags.begin(), GetParam().flags.end());
    argv.push_back(nullptr);

    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    ASSERT_NE(process, nullptr) << error->message;
    const GPid pid = std::stoi(g_subprocess_get_identifier(process));

    std::string window;
    const bool shown = Ostrel::Test::wait_until([&] { return !(window = window_of(pid)).empty(); });
    if (shown) {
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
    const bool finished = g_subprocess_communicate(process, nullptr, timeout, &out, nullptr, &error);
    g_cancellable_cancel(timeout);
    watchdog.join();
    g_object_unref(timeout);
    if (!finished) {
        g_subprocess_force_exit(process);
    }

    EXPECT_TRUE(shown) << "no window titled Ostrel appeared";
    ASSERT_TRUE(finished) << "the program did not quit after its window closed";
    g_subprocess_wait(process, nullptr, nullptr);
    EXPECT_TRUE(g_subprocess_get_if_exited(process));
    EXPECT_EQ(g_subprocess_get_exit_status(process), 0);

    gsize size = 0;
    const char* data = out ? static_cast<const char*>(g_bytes_get_data(out, &size)) : nullptr;
    const std::string stdout_text = data ? std::string(data, size) : std::string();
    if (GetParam().expect_debug_output) {
        EXPECT_EQ(stdout_text.rfind("[DEBUG] [", 0), 0u) << stdout_text;
    } else {
        EXPECT_EQ(stdout_text, "");
    }
    if (out) {
        g_bytes_unref(out);
    }
    g_object_unref(process);
}

INSTANTIATE_TEST_SUITE_P(Flags, ProgramLaunch,
                         ::testing::Values(LaunchCase{"NoFlag", {}, false},
                                           LaunchCase{"ShortDebugFlag", {"-d"}, true},
                                           LaunchCase{"LongDebugFlag", {"--debug"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
