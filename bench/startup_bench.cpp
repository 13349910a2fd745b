// Start-up time: from exec to the first window mapped on the display.
//
// Ours: the program itself, with a home folder holding 500 saved connections
// in 20 groups (made once from a fixed seed), so start-up reads and checks
// them and probes the keyring before its window.
// Peer: a minimal gtkmm program that maps one empty window
// (startup_peer_main.cpp), started the same way.
//
// "Mapped" is the X server's word: a top-level window whose _NET_WM_PID is
// the child's process id is viewable. The benchmark polls the window tree of
// the display every half millisecond. Each run is timed manually (the time
// to end the process is not counted). The line "rss_mib: X" is the
// program's resident memory right after its window was mapped (median).
// Needs a display and a keyring (scripts/bench starts both).
#include "bench_main.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int connection_count = 500;
constexpr int group_count = 20;

// A temporary home folder with the saved connections and groups; removed
// when the benchmark ends.
const std::string& seeded_home()
{
    struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder{[] {
        gchar* dir = g_dir_make_tmp("ostrel-startup-bench-XXXXXX", nullptr);
        const std::string path = dir ? dir : "";
        g_free(dir);
        const std::string settings = path + "/.ostrel/settings";
        g_mkdir_with_parents(settings.c_str(), 0700);
        std::mt19937 random(20261217);
        const char* drivers[] = {"PostgreSQL", "MySQL", "MariaDB", "SQLite", "Redis", "MicrosoftSQLServer"};
        std::string connections = "{\"objects\":[";
        std::vector<std::string> members(group_count);
        for (int i = 0; i < connection_count; ++i) {
            const int group = i % group_count;
            const std::string id = "bench-connection-" + std::to_string(i);
            const char* driver = drivers[random() % (sizeof drivers / sizeof drivers[0])];
            connections += std::string(i ? "," : "") + "{\"id\":\"" + id + "\",\"name\":\"Connection " +
                           std::to_string(random() % 100000) + "\",\"db-driver\":\"" + driver +
                           "\",\"db-host\":\"db" + std::to_string(i) + ".example.org\",\"db-port\":\"" +
                           std::to_string(1024 + random() % 60000) + "\",\"db-user\":\"user" +
                           std::to_string(i) + "\",\"group-id\":\"bench-group-" + std::to_string(group) + "\"}";
            members[group] += std::string(members[group].empty() ? "" : ",") + "\"" + id + "\"";
        }
        connections += "]}";
        std::string groups = "{\"objects\":[";
        for (int g = 0; g < group_count; ++g) {
            groups += std::string(g ? "," : "") + "{\"id\":\"bench-group-" + std::to_string(g) +
                      "\",\"name\":\"Group " + std::to_string(g) + "\",\"group-id\":\"\",\"groups\":[],\"connections\":[" +
                      members[g] + "]}";
        }
        groups += "]}";
        g_file_set_contents((settings + "/connections.json").c_str(), connections.c_str(), -1, nullptr);
        g_file_set_contents((settings + "/connection_groups.json").c_str(), groups.c_str(), -1, nullptr);
        return path;
    }()};
    return folder.path;
}

class Display {
public:
    Display() : display_(XOpenDisplay(nullptr))
    {
        // Windows of other processes come and go while the tree is read: a
        // window gone between listing and reading is no error here.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        if (display_)
            pid_atom_ = XInternAtom(display_, "_NET_WM_PID", False);
    }
    ~Display()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    // True when a viewable window of the display (a top-level or a child of
    // a window manager frame) belongs to `pid`.
    bool has_mapped_window(pid_t pid)
    {
        return search(DefaultRootWindow(display_), pid, 0);
    }

private:
    bool search(Window parent, pid_t pid, int depth)
    {
        Window root_return = 0, parent_return = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, parent, &root_return, &parent_return, &children, &count))
            return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            if (owner(children[i]) == pid) {
                XWindowAttributes attributes;
                found = XGetWindowAttributes(display_, children[i], &attributes) &&
                        attributes.map_state == IsViewable;
            } else if (depth < 1) {
                found = search(children[i], pid, depth + 1);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    long owner(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display_, window, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && format == 32)
            pid = *reinterpret_cast<long*>(data);
        if (data)
            XFree(data);
        return pid;
    }

    ::Display* display_;
    Atom pid_atom_ = 0;
};

std::vector<double>& ours_rss_mib()
{
    static std::vector<double> values;
    return values;
}

double rss_mib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// Starts `program` with the seeded home, times exec to mapped window, ends it.
void time_startup(benchmark::State& state, const char* program, bool record_rss)
{
    Display display;
    if (!display.ok()) {
        state.SkipWithError("no display: run through scripts/bench");
        return;
    }
    const std::string home = seeded_home();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", home.c_str(), 1);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        bool mapped = false;
        const auto limit = start + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            if (display.has_mapped_window(pid)) {
                mapped = true;
                break;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const auto end = std::chrono::steady_clock::now();
        if (mapped && record_rss)
            ours_rss_mib().push_back(rss_mib(pid));
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (!mapped) {
            state.SkipWithError("the window was not mapped within 60 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void ours_startup(benchmark::State& state)
{
    time_startup(state, OSTREL_PROGRAM, true);
}

void peer_startup(benchmark::State& state)
{
    time_startup(state, OSTREL_STARTUP_PEER, false);
}

const bool rss_registered = OstrelBench::add_summary_line(
    [](const OstrelBench::CaseTimes&, const OstrelBench::CaseTimes&) -> std::optional<std::string> {
        auto values = ours_rss_mib();
        if (values.empty())
            return std::nullopt;
        std::sort(values.begin(), values.end());
        char line[64];
        std::snprintf(line, sizeof line, "rss_mib: %.1f", values[values.size() / 2]);
        return std::string(line);
    });

} // namespace

BENCHMARK(ours_startup)->Name("ours/startup_500_connections")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
BENCHMARK(peer_startup)->Name("peer/startup_500_connections")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
