#pragma once

#include "services/history_retention.hpp"
#include "services/query_service.hpp"
#include "support/test_env.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace Ostrel::Test {

// A fresh folder inside the user's home (scripts/with-test-servers gives
// every run a private home), used as the home of one query service, so that
// the Trash of moved history is the home's own Trash.
class HistoryHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        use_private_runtime_dir();
        std::string pattern = std::string(g_get_home_dir()) + "/" + unique_name("qhome") + "-XXXXXX";
        ASSERT_NE(g_mkdtemp(pattern.data()), nullptr);
        home = pattern;
        retention = Services::HistoryRetention::create();
        service = std::make_shared<Services::QueryService>(home, retention);
        Services::QueryService::set_default(service);
    }
    void TearDown() override
    {
        Services::QueryService::set_default(nullptr);
        remove_tree(home);
    }

    // Tools get private folders in the user's runtime folder; a runtime
    // folder of this test process alone lets tests count them while other
    // test processes run theirs. Set before GLib first reads it.
    static void use_private_runtime_dir()
    {
        static const bool done = [] {
            std::string pattern = std::string(g_get_tmp_dir()) + "/ostrel-runtime-XXXXXX";
            if (g_mkdtemp_full(pattern.data(), 0700)) {
                g_setenv("XDG_RUNTIME_DIR", pattern.c_str(), TRUE);
            }
            return true;
        }();
        (void)done;
    }

    static void remove_tree(const std::string& path)
    {
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) &&
            !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) {
            g_chmod(path.c_str(), 0700);
            if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
                while (const gchar* name = g_dir_read_name(dir))
                    remove_tree(path + "/" + name);
                g_dir_close(dir);
            }
            g_rmdir(path.c_str());
        } else {
            g_unlink(path.c_str());
        }
    }

    // Writes `content` at `path`, creating its folders.
    static void put(const std::string& path, const std::string& content, time_t mtime = 0)
    {
        gchar* dir = g_path_get_dirname(path.c_str());
        g_mkdir_with_parents(dir, 0700);
        g_free(dir);
        ASSERT_TRUE(g_file_set_contents(path.c_str(), content.data(),
                                        static_cast<gssize>(content.size()), nullptr));
        if (mtime)
            set_mtime(path, mtime);
    }
    static void set_mtime(const std::string& path, time_t mtime)
    {
        struct utimbuf times{mtime, mtime};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
    static int mode_of(const std::string& path)
    {
        GStatBuf st;
        return g_stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }
    static bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

public:
    // Runs the default main loop until `done` holds or the time is up.
    static bool run_until(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        return true;
    }

protected:
    // Sets TZ for one test and puts the old value back afterwards.
    struct ScopedTimeZone {
        explicit ScopedTimeZone(const char* tz)
        {
            if (const char* old = std::getenv("TZ"))
                previous = old;
            g_setenv("TZ", tz, TRUE);
            tzset();
        }
        ~ScopedTimeZone()
        {
            if (previous)
                g_setenv("TZ", previous->c_str(), TRUE);
            else
                g_unsetenv("TZ");
            tzset();
        }
        std::optional<std::string> previous;
    };

    std::string history() const { return service->get_history_dir(); }

    std::string home;
    std::shared_ptr<Services::HistoryRetention> retention;
    std::shared_ptr<Services::QueryService> service;
};

} // namespace Ostrel::Test
