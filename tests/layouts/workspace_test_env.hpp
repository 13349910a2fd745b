#pragma once

// A main window over a real database for the tests of the workspace and its
// tab area: the program's application object, a database made for the test
// (one kind per DriverCase), and helpers to wait for the connection, find
// dialogs and take screenshots.

#include "application.hpp"
#include "drivers/sql_item.hpp"
#include "layouts/item_tab_view.hpp"
#include "layouts/item_tree_view.hpp"
#include "layouts/main_tab_header.hpp"
#include "layouts/main_tab_view.hpp"
#include "layouts/sql_tree_item.hpp"
#include "layouts/workspace.hpp"
#include "layouts/workspace_tab_view.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/setting_model.hpp"
#include "partials/data_view.hpp"
#include "services/connection_service.hpp"
#include "services/setting_service.hpp"
#include "drivers/mysql_server_fixture.hpp"
#include "drivers/mysql_tls_options.hpp"
#include "drivers/postgresql_test_driver.hpp"
#include "services/password_service.hpp"
#include "support/test_env.hpp"
#include "support/ui_env.hpp"
#include "window.hpp"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Test {

// One registered program application per test process.
inline Application& workspace_test_app()
{
    static Glib::RefPtr<Application> app = [] {
        // Another suite of this process may have made it already.
        if (GApplication* existing = g_application_get_default()) {
            if (auto held = Glib::RefPtr<Application>::cast_dynamic(Glib::wrap(existing, true)))
                return held;
        }
        auto created = Application::create({"ostrel-ui-tests"});
        created->register_application();
        return created;
    }();
    return *app.get();
}

// Draws the widget (a window with its title bar, or a dialog) into a PNG in
// the run's folder, for a person to look at; returns the path or "".
inline std::string draw_to_png(Gtk::Widget& widget, const std::string& name)
{
    const int width = widget.get_allocated_width();
    const int height = widget.get_allocated_height();
    if (width < 1 || height < 1)
        return {};
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    gtk_widget_draw(widget.gobj(), cr->cobj());
    const std::string path = env("OSTREL_TEST_SERVERS_DIR").value_or(".") + "/" + name + ".png";
    surface->write_to_png(path);
    return path;
}

// The rows a grid shows (its result's rows).
inline int grid_rows(const Partials::DataView& grid)
{
    auto model = grid.get_tree_model();
    return model ? model->get_total_row_count() : 0;
}

// The column names of a grid, left to right.
inline std::vector<std::string> grid_titles(const Partials::DataView& grid)
{
    std::vector<std::string> titles;
    for (const auto& column : grid.get_columns_in_visual_order())
        titles.push_back(column ? column->name : std::string());
    return titles;
}

// The text of a cell of the grid's result, "NULL" for none.
inline std::string grid_cell(const Partials::DataView& grid, int row, int column)
{
    auto shown = grid.get_row_at(row);
    return shown ? shown->raw(static_cast<uint32_t>(column)).value_or("NULL") : std::string();
}

inline Models::SettingModel& test_settings()
{
    return *Services::SettingService::instance()->settings;
}

// Lets pending drawing and idle work run.
inline void settle(int ms = 300)
{
    run_until([] { return false; }, std::chrono::milliseconds(ms));
}

// The visible message dialogs and dialogs transient for `window`.
inline std::vector<Gtk::Dialog*> dialogs_of(Gtk::Window& window)
{
    std::vector<Gtk::Dialog*> found;
    for (Gtk::Window* toplevel : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<Gtk::Dialog*>(toplevel);
        if (dialog && dialog->get_visible() && dialog->get_transient_for() == &window)
            found.push_back(dialog);
    }
    return found;
}

inline Gtk::MessageDialog* wait_for_message(Gtk::Window& window)
{
    Gtk::MessageDialog* dialog = nullptr;
    run_until([&] {
        for (Gtk::Dialog* candidate : dialogs_of(window)) {
            if (auto* message = dynamic_cast<Gtk::MessageDialog*>(candidate))
                dialog = message;
        }
        return dialog != nullptr;
    });
    return dialog;
}

inline bool window_is_open(Window* window)
{
    const auto& windows = workspace_test_app().windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Closes a window that a test left open, without questions.
inline void dispose_window(Window* window)
{
    for (Gtk::Dialog* dialog : dialogs_of(*window))
        dialog->response(Gtk::RESPONSE_CANCEL);
    if (window_is_open(window))
        window->close_now();
    run_until([&] { return !window_is_open(window); });
    settle(50);
}

// A kind of database the flow tests run against. Each case makes a fresh
// database holding the tables customers (id, name; 3 rows) and orders (id,
// customer_id, total; 4 rows) and the view big_orders (orders with a total
// above 10), and can make the open connection fail as if the server went away.
struct DriverCase {
    const char* name;
    // A connection model of the prepared database; null with a failure
    // recorded when it cannot be prepared.
    std::function<std::shared_ptr<Models::ConnectionModel>()> make_connection;
    // The open connection of the facade stops answering.
    std::function<void(Models::DriverModel& facade)> lose_connection;
    // Removes what make_connection made.
    std::function<void()> clean_up;
};

inline const char* shop_sql()
{
    return "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);"
           "INSERT INTO customers VALUES (1, 'Ada'), (2, 'Brian'), (3, 'Chen');"
           "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, total INTEGER);"
           "INSERT INTO orders VALUES (1, 1, 5), (2, 1, 20), (3, 2, 15), (4, 3, 8);"
           "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 10;";
}

// A SQLite file in a private folder.
inline DriverCase sqlite_case()
{
    auto folder = std::make_shared<std::string>();
    auto file = std::make_shared<std::string>();
    DriverCase c;
    c.name = "SQLite";
    c.make_connection = [folder, file]() -> std::shared_ptr<Models::ConnectionModel> {
        gchar* dir = g_dir_make_tmp("ostrel-workspace-XXXXXX", nullptr);
        *folder = dir;
        g_free(dir);
        *file = *folder + "/shop.db";
        sqlite3* db = nullptr;
        if (sqlite3_open(file->c_str(), &db) != SQLITE_OK) {
            ADD_FAILURE() << "cannot create " << *file;
            return nullptr;
        }
        char* error = nullptr;
        if (sqlite3_exec(db, shop_sql(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << (error ? error : "");
            sqlite3_free(error);
        }
        sqlite3_close(db);
        auto conn = Models::ConnectionModel::create();
        conn->set_db_driver(std::string("SQLite"));
        conn->set_name(unique_name("Shop"));
        conn->set_db_path(*file);
        conn->set_db_use_command_line_password(PASSWORD_INPUT_TYPE_NO_PASSWORD);
        return conn;
    };
    c.lose_connection = [](Models::DriverModel& facade) {
        if (facade.connection)
            facade.connection->close();
    };
    c.clean_up = [folder, file] {
        if (file->empty())
            return;
        g_remove(file->c_str());
        g_remove((*file + "-journal").c_str());
        g_rmdir(folder->c_str());
    };
    return c;
}

// A private database on the MariaDB server of the test set-up, reached over
// TLS with the password in the keyring. Losing the connection kills the
// workspace's session from a second connection.
inline DriverCase mariadb_case()
{
    auto server = std::make_shared<std::unique_ptr<MariaDB>>();
    DriverCase c;
    c.name = "MariaDB";
    c.make_connection = [server]() -> std::shared_ptr<Models::ConnectionModel> {
        *server = std::make_unique<MariaDB>();
        MariaDB& db = **server;
        std::string message;
        if (!db.open(message, "workspace")) {
            ADD_FAILURE() << message;
            return nullptr;
        }
        db.exec(shop_sql());
        auto conn = Models::ConnectionModel::create();
        conn->set_id(unique_name("workspace-conn"));
        conn->set_db_driver(std::string("MariaDB"));
        conn->set_name(unique_name("Shop"));
        conn->set_db_host(db.server.host);
        conn->set_db_port(db.server.port);
        conn->set_db_user(db.server.user);
        conn->set_db_name(db.name);
        conn->set_ssl_mode(Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY);
        conn->set_ssl_key_path_3(db.server.ca);
        return store_db_password(*conn, db.server.password) ? conn : nullptr;
    };
    c.lose_connection = [server](Models::DriverModel&) {
        MariaDB& db = **server;
        for (const auto& row : db.query("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = " +
                                        db.literal(db.name) + " AND ID <> CONNECTION_ID()"))
            db.exec("KILL " + row.at(0).value_or("0"));
    };
    c.clean_up = [server] { server->reset(); };
    return c;
}

// A private database on the PostgreSQL server of the test set-up, reached
// over TLS with the password in the keyring. Losing the connection
// terminates the workspace's backend from a second connection.
inline DriverCase postgresql_case()
{
    auto database = std::make_shared<std::string>();
    DriverCase c;
    c.name = "PostgreSQL";
    const auto admin_run = [](const std::string& in_database, const std::string& sql) {
        auto params = pg_test_params(in_database);
        if (!params)
            return false;
        PostgreSQLTestDriver admin;
        admin.init_connection(*params);
        const auto result = admin.run(nullptr, sql);
        const bool ok = result && result->status == SQL_RESULT_STATUS_OK;
        if (!ok)
            ADD_FAILURE() << sql << ": " << (result ? result->message.value_or("") : std::string());
        admin.close();
        return ok;
    };
    c.make_connection = [database, admin_run]() -> std::shared_ptr<Models::ConnectionModel> {
        for (const char* name : {"OSTREL_TEST_PG_HOST", "OSTREL_TEST_PG_PORT", "OSTREL_TEST_PG_USER",
                                 "OSTREL_TEST_PG_PASSWORD", "OSTREL_TEST_PG_SSL_CA"}) {
            if (!env(name)) {
                ADD_FAILURE() << missing_env_message(name);
                return nullptr;
            }
        }
        *database = unique_name("workspace_");
        if (!admin_run("postgres", "CREATE DATABASE " + *database) || !admin_run(*database, shop_sql()))
            return nullptr;
        auto conn = Models::ConnectionModel::create();
        conn->set_id(unique_name("workspace-conn"));
        conn->set_db_driver(std::string("PostgreSQL"));
        conn->set_name(unique_name("Shop"));
        conn->set_db_host(*env("OSTREL_TEST_PG_HOST"));
        conn->set_db_port(*env("OSTREL_TEST_PG_PORT"));
        conn->set_db_user(*env("OSTREL_TEST_PG_USER"));
        conn->set_db_name(*database);
        conn->set_ssl_mode(5);
        conn->set_ssl_key_path_3(*env("OSTREL_TEST_PG_SSL_CA"));
        return store_db_password(*conn, *env("OSTREL_TEST_PG_PASSWORD")) ? conn : nullptr;
    };
    c.lose_connection = [database, admin_run](Models::DriverModel&) {
        admin_run("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + *database +
                                  "' AND pid <> pg_backend_pid()");
    };
    c.clean_up = [database, admin_run] {
        if (!database->empty())
            admin_run("postgres", "DROP DATABASE IF EXISTS " + *database + " WITH (FORCE)");
    };
    return c;
}

// A window whose first workspace is connected to the case's database.
class ConnectedWorkspace : public ::testing::Test {
protected:
    Window* window = nullptr;
    Layouts::Workspace* workspace = nullptr;
    std::shared_ptr<Models::ConnectionModel> conn;
    DriverCase driver_case;

    explicit ConnectedWorkspace(DriverCase c = sqlite_case()) : driver_case(std::move(c)) {}

    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        Services::SettingService::set_instance(workspace_test_app().setting_service());
        test_settings().set_open_tab_mode(1);
        test_settings().set_is_hide_console(0);
        test_settings().set_is_hide_right_sidebar(1);
        test_settings().set_is_hide_left_sidebar(0);
        conn = driver_case.make_connection();
        ASSERT_TRUE(conn);
        window = workspace_test_app().add_new_window();
        workspace = window->get_current_workspace();
        ASSERT_TRUE(run_until([&] { return window->get_mapped(); }));
    }
    void TearDown() override
    {
        if (window)
            dispose_window(window);
        if (driver_case.clean_up)
            driver_case.clean_up();
    }

    std::shared_ptr<Models::DriverModel> facade() const { return workspace->get_driver(); }
    Layouts::MainTabView& tabs() const { return workspace->tab_view(); }
    Layouts::ItemTreeView& tree() const { return *workspace->item_view().item_tree_view; }

    // Active, its schema chosen and its objects listed in the sidebar.
    bool wait_until_settled(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return run_until(
            [&] {
                auto current = facade();
                return current && current->status == SQL_DRIVER_STATUS_ACTIVE && current->selected_schema &&
                       !workspace->get_is_loading() && !tree().get_item_map().empty();
            },
            timeout);
    }

    void open_and_settle()
    {
        workspace->init_connection(conn, std::nullopt);
        ASSERT_TRUE(wait_until_settled());
    }

    // The object of that name listed in the sidebar.
    std::shared_ptr<SQLItem> item(const std::string& name) const
    {
        for (const auto& [candidate, row] : tree().get_item_map()) {
            if (candidate->name == name)
                return candidate;
        }
        return nullptr;
    }
    // Its row in the sidebar.
    std::shared_ptr<Layouts::SQLTreeItem> sidebar_row(const std::string& name) const
    {
        for (const auto& [candidate, row] : tree().get_item_map()) {
            if (candidate->name == name)
                return row;
        }
        return nullptr;
    }

    // The pages of a notebook, in order.
    static std::vector<Gtk::Widget*> pages_of(Gtk::Notebook& nb)
    {
        std::vector<Gtk::Widget*> pages;
        for (int i = 0; i < nb.get_n_pages(); ++i)
            pages.push_back(nb.get_nth_page(i));
        return pages;
    }

    // The header titles of a notebook, in order.
    static std::vector<std::string> titles_of(Gtk::Notebook& nb)
    {
        std::vector<std::string> titles;
        for (Gtk::Widget* page : pages_of(nb)) {
            auto* header = dynamic_cast<Layouts::MainTabHeader*>(nb.get_tab_label(*page));
            titles.push_back(header ? header->get_title() : std::string());
        }
        return titles;
    }

    void shot(const std::string& name)
    {
        settle();
        draw_to_png(*window, name);
        if (env("OSTREL_SCREEN_SHOTS")) {
            const std::string path = env("OSTREL_TEST_SERVERS_DIR").value_or(".") + "/" + name + "-screen.png";
            std::system(("import -window root " + path).c_str());
        }
    }
};

} // namespace Ostrel::Test

namespace Ostrel::Test {
inline void PrintTo(const DriverCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace Ostrel::Test
