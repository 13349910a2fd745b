#pragma once

// A workspace stand-in holding the three sidebar trees in a window, with a
// private settings folder, a private queries and history folder, and a real
// connection service; every call the trees make of the workspace is
// recorded.

#include "layouts/history_tree_view.hpp"
#include "layouts/item_tree_view.hpp"
#include "layouts/query_tree_view.hpp"
#include "layouts/sidebar_host.hpp"
#include "models/connection_model.hpp"
#include "models/connection_secret_store.hpp"
#include "models/driver_model.hpp"
#include "models/workspace_host.hpp"
#include "services/connection_service.hpp"
#include "services/history_retention.hpp"
#include "services/query_service.hpp"
#include "services/setting_service.hpp"
#include "support/test_env.hpp"
#include "support/ui_env.hpp"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Test {

class QuietSecretStore : public Models::ConnectionSecretStore {
public:
    void store_secret_async(const std::string&, int, const std::string&, Done done) override
    {
        if (done)
            done(std::nullopt);
    }
    void clear_secret_async(const std::string&, int, Done done) override
    {
        if (done)
            done(std::nullopt);
    }
    void clear_all_secrets_async(const std::string&) override {}
    std::string lookup_secret_blocking(const std::string&, int) override { return {}; }
};

inline void remove_tree(const std::string& path)
{
    if (Glib::file_test(path, Glib::FILE_TEST_IS_DIR) && !Glib::file_test(path, Glib::FILE_TEST_IS_SYMLINK)) {
        Glib::Dir dir(path);
        std::vector<std::string> names(dir.begin(), dir.end());
        for (const auto& name : names)
            remove_tree(path + "/" + name);
        g_rmdir(path.c_str());
    } else {
        g_unlink(path.c_str());
    }
}

inline void put_file(const std::string& path, const std::string& text)
{
    gchar* folder = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

class TestSidebar : public Layouts::SidebarHost, public Layouts::SidebarTabs, public Models::WorkspaceHost {
public:
    TestSidebar()
    {
        window.set_default_size(300, 560);
        window.add(overlay);
        overlay.add(stack);
        item = Gtk::manage(new Layouts::ItemTreeView(*this, *this));
        query = Gtk::manage(new Layouts::QueryTreeView(*this, *this));
        history = Gtk::manage(new Layouts::HistoryTreeView(*this, *this));
        stack.add(*item, "item_tree_view");
        stack.add(*query, "query_tree_view");
        stack.add(*history, "history_tree_view");
        window.show_all();
    }
    ~TestSidebar() override
    {
        if (service)
            service->shutdown();
        // The trees go before the records they write to.
        delete item;
        delete query;
        delete history;
    }

    // ---- SidebarHost ----
    std::shared_ptr<Models::DriverModel> get_driver() override { return service ? service->get_driver() : nullptr; }
    Gtk::Window* get_window() override { return &window; }
    Layouts::SidebarTabs* get_sidebar_tabs() override { return this; }
    void confirm_stop_tasks(TaskStopAction action, Action proceed, Action cancelled) override
    {
        stop_actions.push_back(action);
        if (confirm_answer) {
            if (proceed)
                proceed();
        } else if (cancelled) {
            cancelled();
        }
    }
    void request_reconnect() override { ++reconnects; }
    void close_connection() override { ++closes; }
    void set_name(const std::string& name) override { names.push_back(name); }
    void validate_statements(const std::vector<std::string>& statements, std::function<void(bool)> done) override
    {
        validated.insert(validated.end(), statements.begin(), statements.end());
        if (done)
            done(gate_answer);
    }
    void open_item(const ItemPtr& target) override { opened.push_back(target); }
    void open_in_new_tab(const ItemPtr& target) override { opened_in_new_tab.push_back(target); }
    void make_tab_with_item_strong(const ItemPtr& target) override { strong.push_back(target); }
    void refresh_change_actions() override { ++change_action_refreshes; }
    void open_file(const FilePtr& file) override { opened_files.push_back(file->get_path()); }
    void import_file(const FilePtr& file) override { imported_files.push_back(file->get_path()); }
    void run_file(const FilePtr& file) override { run_files.push_back(file->get_path()); }
    void update_file(const FilePtr&, const std::string& new_path, const std::string& new_name) override
    {
        updated_files.push_back(new_path + "|" + new_name);
    }
    void show_warning(const std::string& message) override { warnings.push_back(message); }
    void show_error(const std::string& message) override { errors.push_back(message); }
    void show_info(const std::string& message) override { infos.push_back(message); }
    void show_reconnect_if_needed() override { ++reconnect_prompts; }
    void show_blocking_error(const std::string& message) override { errors.push_back(message); }
    Gtk::Overlay* get_popup_layer() override { return &overlay; }
    int get_header_bar_height() override { return header_bar_height; }
    sigc::signal<void(bool)>* get_application_focus_signal() override { return &focus_changed; }

    // ---- SidebarTabs ----
    void show_tab_index(int index) override
    {
        static const char* const pages[] = {"item_tree_view", "query_tree_view", "history_tree_view"};
        if (index >= 0 && index <= 2)
            stack.set_visible_child(pages[index]);
        current_tab = (index == 1 || index == 2) ? index : 0;
        if (index == 2)
            history->load_if_needed();
    }
    int get_current_tab() const override { return current_tab; }
    Layouts::ItemTreeView* get_item_tree_view() override { return item; }
    Layouts::QueryTreeView* get_query_tree_view() override { return query; }
    Layouts::HistoryTreeView* get_history_tree_view() override { return history; }

    // ---- Models::WorkspaceHost ----
    void begin_database_task() override {}
    void end_database_task() override {}
    void update_title() override {}
    void log_to_console(const std::string&) override {}
    void reload_sidebar_schemas() override { item->reload_schemas(); }
    void reload_sidebar_items() override { item->reload_items(); }
    void reload_tabs() override {}
    void connection_ready(SQLDriverStatus status) override { ready.push_back(status); }
    void show_action_buttons() override { item->show_action_buttons(); }
    void reload_history() override { history->reload_items(); }

    // Opens the saved connection and waits until the item tree shows the
    // chosen schema's objects.
    bool open(const std::shared_ptr<Models::ConnectionModel>& conn)
    {
        service = Services::ConnectionService::create(this, false);
        bool opened_now = false;
        SQLDriverStatus status = SQL_DRIVER_STATUS_DISCONNECTED;
        service->open(conn, std::nullopt, [&](const auto&, SQLDriverStatus s) {
            status = s;
            opened_now = true;
        });
        if (!run_until([&] { return opened_now; }) || status != SQL_DRIVER_STATUS_ACTIVE)
            return false;
        const int before = item->get_rebuild_count();
        get_driver()->reload_items();
        return run_until([&] { return item->get_rebuild_count() > before && !item->get_item_map().empty(); });
    }

    Gtk::Window window;
    Gtk::Overlay overlay;
    Gtk::Stack stack;
    Layouts::ItemTreeView* item = nullptr;
    Layouts::QueryTreeView* query = nullptr;
    Layouts::HistoryTreeView* history = nullptr;
    std::shared_ptr<Services::ConnectionService> service;
    sigc::signal<void(bool)> focus_changed;
    int current_tab = 0;
    bool confirm_answer = true;
    bool gate_answer = true;
    int header_bar_height = 46;

    std::vector<TaskStopAction> stop_actions;
    std::vector<std::string> validated;
    std::vector<ItemPtr> opened;
    std::vector<ItemPtr> opened_in_new_tab;
    std::vector<ItemPtr> strong;
    std::vector<std::string> opened_files;
    std::vector<std::string> imported_files;
    std::vector<std::string> run_files;
    std::vector<std::string> updated_files;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::vector<std::string> infos;
    std::vector<std::string> names;
    std::vector<SQLDriverStatus> ready;
    int reconnects = 0;
    int closes = 0;
    int reconnect_prompts = 0;
    int change_action_refreshes = 0;
};

// A private home with the setting service, the query service and the
// history retention of the process pointed at it.
class SidebarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        gchar* dir = g_dir_make_tmp("ostrel-sidebar-XXXXXX", nullptr);
        home = dir;
        g_free(dir);
        Models::ConnectionModel::set_secret_store(std::make_shared<QuietSecretStore>());
        Services::SettingService::Options options;
        options.cache_dir = home + "/cache";
        options.secret_store = std::make_shared<QuietSecretStore>();
        settings = Services::SettingService::create(home, options);
        Services::SettingService::set_instance(settings);
        queries = std::make_shared<Services::QueryService>(home);
        Services::QueryService::set_default(queries);
        auto retention = Services::HistoryRetention::shared();
        retention->settings.get_keep_years = [this] { return settings->settings->get_history_keep_years(); };
        retention->settings.set_keep_years = [this](int years) { settings->settings->set_history_keep_years(years); };
        retention->settings.get_prompted = [this] { return settings->settings->get_history_retention_prompted(); };
        retention->settings.set_prompted = [this](bool value) {
            settings->settings->set_history_retention_prompted(value);
        };
        retention->settings.save = [this] { return settings->save_settings(); };
    }

    void TearDown() override
    {
        sidebar.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        Services::HistoryRetention::shared()->settings = Services::HistoryRetention::Settings{};
        Services::QueryService::set_default(nullptr);
        Services::SettingService::set_instance(nullptr);
        Models::ConnectionModel::set_secret_store(nullptr);
        settings.reset();
        queries.reset();
        if (!home.empty())
            remove_tree(home);
    }

    TestSidebar& make_sidebar()
    {
        sidebar = std::make_unique<TestSidebar>();
        return *sidebar;
    }

    // A saved SQLite connection on a new file made with `sql`.
    std::shared_ptr<Models::ConnectionModel> sqlite_connection(const std::string& sql)
    {
        const std::string file = home + "/shop.db";
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        auto conn = Models::ConnectionModel::create();
        conn->set_db_driver(std::string("SQLite"));
        conn->set_name(std::string("Shop"));
        conn->set_db_path(file);
        settings->append_connection(conn);
        return conn;
    }

    void shot(const std::string& name)
    {
        run_until([] { return false; }, std::chrono::milliseconds(60));
        save_screenshot(sidebar->window, "sidebar-" + name);
    }

    std::string home;
    std::shared_ptr<Services::SettingService> settings;
    std::shared_ptr<Services::QueryService> queries;
    std::unique_ptr<TestSidebar> sidebar;
};

} // namespace Ostrel::Test
