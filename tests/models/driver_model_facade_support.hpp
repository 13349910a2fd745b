#pragma once

#include "drivers/sqlite_test_driver.hpp"
#include "support/test_env.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/main_loop.hpp"
#include "models/workspace_host.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::Test {

// A workspace that records what the facade asks of it.
class RecordingWorkspace : public Models::WorkspaceHost {
public:
    int tasks = 0;           // running database tasks
    int task_drops_to_zero = 0;
    int title_updates = 0;
    int schema_reloads = 0;
    int item_reloads = 0;
    int tab_reloads = 0;
    int action_buttons = 0;
    std::vector<std::string> console;
    std::vector<std::string> errors;
    std::vector<SQLDriverStatus> ready;
    std::vector<std::thread::id> console_threads;

    void begin_database_task() override { ++tasks; }
    void end_database_task() override
    {
        if (--tasks == 0)
            ++task_drops_to_zero;
    }
    void update_title() override { ++title_updates; }
    void log_to_console(const std::string& text) override
    {
        console.push_back(text);
        console_threads.push_back(std::this_thread::get_id());
    }
    void reload_sidebar_schemas() override { ++schema_reloads; }
    void reload_sidebar_items() override { ++item_reloads; }
    void reload_tabs() override { ++tab_reloads; }
    void connection_ready(SQLDriverStatus status) override { ready.push_back(status); }
    void show_error(const std::string& message) override { errors.push_back(message); }
    void show_action_buttons() override { ++action_buttons; }
};

// Runs the default main context until `done` holds; fails the test after
// five seconds.
inline bool drive_until(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the main loop did not deliver in time";
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Runs every main-loop callback that is pending or arrives within `ms`.
inline void drain(int ms = 50)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < limit) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A facade of kind `kind` over a private in-memory SQLite database,
// active, shown in a recording workspace.
struct SQLiteFacade {
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    std::shared_ptr<SQLiteTestDriver> driver;
    std::shared_ptr<Models::DriverModel> facade;
    RecordingWorkspace workspace;

    explicit SQLiteFacade(const std::string& kind = "SQLite",
                          std::shared_ptr<SQLiteTestDriver> with = nullptr)
        : driver(with ? std::move(with) : std::make_shared<SQLiteTestDriver>())
    {
        conn->set_db_driver(kind);
        conn->set_name(std::string("local"));
        facade = Models::DriverModel::create(conn);
        facade->set_connection(driver);
        facade->status = SQL_DRIVER_STATUS_ACTIVE;
        facade->workspace = &workspace;
    }
    ~SQLiteFacade()
    {
        // Nothing scheduled may reach the workspace after the test.
        facade->workspace = nullptr;
        drain(20);
    }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(driver->db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "");
            sqlite3_free(error);
        }
    }

    // Rebuilds the tree from the driver and loads the table section.
    void load_tree()
    {
        facade->root = driver->get_item(facade);
        bool done = false;
        facade->reload_children(facade->root->children.front(), [&] { done = true; });
        drive_until([&] { return done; });
    }

    std::shared_ptr<SQLItem> table(const std::string& name)
    {
        return SQLItem::create("", name, SQL_ITEM_TYPE_TABLE, false, facade);
    }

    // Runs an operation with a result callback and waits for it.
    template <class Start>
    std::shared_ptr<SQLResult> result_of(Start start)
    {
        bool done = false;
        std::shared_ptr<SQLResult> out;
        start([&](const std::shared_ptr<SQLResult>& result) {
            out = result;
            done = true;
        });
        drive_until([&] { return done; });
        return out;
    }
};

} // namespace Ostrel::Test
