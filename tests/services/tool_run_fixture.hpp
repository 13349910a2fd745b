#pragma once

#include "history_fixture.hpp"
#include "services/password_service.hpp"
#include "services/sql_command_service.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace Ostrel::Test {

// A private home in which dump and restore tools run through the tool
// runner: the keyring holds the connection's password, every run is waited
// for with what it printed and how it ended, and the private folders the
// runner makes for its tools can be listed.
class ToolRunHome : public HistoryHome {
protected:
    // Stores the database password of `id` in the keyring.
    void store_password(const std::string& id, const std::string& password)
    {
        Services::PasswordService keyring;
        bool done = false;
        keyring.store_password_async(id, Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS, password,
                                     [&](Glib::RefPtr<Gio::AsyncResult>& result) {
                                         keyring.store_password_finish(result);
                                         done = true;
                                     });
        ASSERT_TRUE(run_until([&] { return done; }));
    }

    struct Outcome {
        std::string output;
        std::vector<int> completions;
    };

    // Runs what `start(service, done)` starts on a fresh runner until it
    // calls `done`.
    template <class Start>
    Outcome run(Start start)
    {
        Services::SQLCommandService service;
        prepare(service);
        Outcome outcome;
        service.signal_command_output().connect([&](const std::string& line) { outcome.output += line; });
        service.signal_command_completed().connect([&](int status) { outcome.completions.push_back(status); });
        bool done = false;
        start(service, [&] { done = true; });
        EXPECT_TRUE(run_until([&] { return done; }, std::chrono::seconds(120)));
        return outcome;
    }

    // Sets up each runner before it starts (a fixture's tunnels, say).
    virtual void prepare(Services::SQLCommandService&) {}

    // The tools' private folders in the runtime folder.
    std::vector<std::string> private_folders() const
    {
        std::vector<std::string> found;
        if (GDir* dir = g_dir_open(g_get_user_runtime_dir(), 0, nullptr)) {
            while (const gchar* name = g_dir_read_name(dir))
                if (g_str_has_prefix(name, "ostrel-tool-"))
                    found.push_back(name);
            g_dir_close(dir);
        }
        return found;
    }
};

} // namespace Ostrel::Test
