// The grid against a real database: a table's rows shown, edited, added and
// deleted through the grid, committed through the facade and read back with
// the database's own command-line client; a cell range copied and read by
// another program, pasted back and committed.
//
// Each database kind is one entry of flow_databases().

#include "partials/data_view_fixture.hpp"

#include "models/driver_model_facade_support.hpp"

#include "drivers/mysql_tls_options.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_schema.hpp"
#include "services/connection_service.hpp"
#include "services/password_service.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace Ostrel::Test {
namespace {

// Runs `argv`, feeding `input`, while the main loop keeps serving this
// process's clipboard; gives the standard output. With `keep`, the program
// is left running (its pid in `pid`) once the input is written.
std::string run_client(const std::vector<std::string>& argv, const std::string& input = {}, bool keep = false,
                       GPid* pid_out = nullptr)
{
    GPid pid = 0;
    int in_fd = -1;
    int out_fd = -1;
    Glib::spawn_async_with_pipes("", Glib::ArrayHandle<std::string>(argv),
                                 Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_DO_NOT_REAP_CHILD, Glib::SlotSpawnChildSetup(),
                                 &pid, &in_fd, &out_fd, nullptr);
    if (!input.empty()) {
        [[maybe_unused]] auto written = write(in_fd, input.data(), input.size());
    }
    close(in_fd);
    if (keep) {
        close(out_fd);
        if (pid_out)
            *pid_out = pid;
        return {};
    }
    fcntl(out_fd, F_SETFL, O_NONBLOCK);
    std::string output;
    bool done = false;
    run_until([&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(out_fd, buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(n));
        if (n == 0)
            done = true;
        return done;
    });
    close(out_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    return output;
}

// One database kind the flow runs against.
struct FlowDatabase {
    // Creates the table people(id, name, qty) with three rows and sets up
    // the saved connection for it.
    std::function<void(Models::ConnectionModel&)> prepare;
    // The rows of the table, "id,name,qty" a line, read with the client.
    std::function<std::string()> read_rows;
    std::function<void()> clean;
    // The schema the sidebar would choose; empty where the driver needs none.
    std::string schema;
};

// The standard output of a database's command-line client.
std::string client(const std::vector<std::string>& argv)
{
    std::string out;
    Glib::spawn_sync("", Glib::ArrayHandle<std::string>(argv), Glib::SPAWN_SEARCH_PATH, Glib::SlotSpawnChildSetup(),
                     &out);
    return out;
}

std::string temp_folder()
{
    gchar* dir = g_dir_make_tmp("ostrel-grid-flow-XXXXXX", nullptr);
    std::string folder = dir;
    g_free(dir);
    return folder;
}

std::map<std::string, std::function<FlowDatabase()>> flow_databases()
{
    return {
        {"SQLite",
         [] {
             auto file = std::make_shared<std::string>(temp_folder() + "/shop.db");
             FlowDatabase db;
             db.prepare = [file](Models::ConnectionModel& conn) {
                 client({"sqlite3", *file,
                         "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER);"
                         "INSERT INTO people(name, qty) VALUES ('Ann', 1), ('Bo', 2), ('Cy', 3);"});
                 conn.set_db_driver(std::string("SQLite"));
                 conn.set_name(std::string("Shop"));
                 conn.set_db_path(*file);
             };
             db.read_rows = [file] {
                 return client({"sqlite3", "-separator", ",", *file, "SELECT id, name, qty FROM people ORDER BY id"});
             };
             db.clean = [file] {
                 g_remove(file->c_str());
                 g_rmdir(Glib::path_get_dirname(*file).c_str());
             };
             return db;
         }},
        // A private database on the test PostgreSQL, over TLS with the
        // password in the keyring; psql reads it back.
        {"PostgreSQL",
         [] {
             auto name = std::make_shared<std::string>(unique_name("grid_flow_"));
             const auto psql = [](const std::string& database, const std::string& sql) {
                 return client({"psql", env("OSTREL_TEST_PG").value_or("") + " dbname=" + database, "-XAtq", "-F",
                                ",", "-c", sql});
             };
             FlowDatabase db;
             db.prepare = [name, psql](Models::ConnectionModel& conn) {
                 for (const char* variable : {"OSTREL_TEST_PG", "OSTREL_TEST_PG_PASSWORD", "OSTREL_TEST_PG_SSL_CA"})
                     if (!env(variable))
                         ADD_FAILURE() << missing_env_message(variable);
                 psql("postgres", "CREATE DATABASE " + *name);
                 psql(*name, "CREATE TABLE people(id serial PRIMARY KEY, name text, qty integer);"
                             "INSERT INTO people(name, qty) VALUES ('Ann', 1), ('Bo', 2), ('Cy', 3);");
                 conn.set_db_driver(std::string("PostgreSQL"));
                 conn.set_name(std::string("Shop"));
                 conn.set_db_host(env("OSTREL_TEST_PG_HOST").value_or(""));
                 conn.set_db_port(env("OSTREL_TEST_PG_PORT").value_or(""));
                 conn.set_db_user(env("OSTREL_TEST_PG_USER").value_or(""));
                 conn.set_db_name(*name);
                 conn.set_ssl_mode(5);
                 conn.set_ssl_key_path_3(env("OSTREL_TEST_PG_SSL_CA").value_or(""));
                 store_db_password(conn, env("OSTREL_TEST_PG_PASSWORD").value_or(""));
             };
             db.read_rows = [name, psql] { return psql(*name, "SELECT id, name, qty FROM people ORDER BY id"); };
             db.clean = [name, psql] { psql("postgres", "DROP DATABASE IF EXISTS " + *name + " WITH (FORCE)"); };
             db.schema = "public";
             return db;
         }},
        // A private database on the test MariaDB, over TLS with the password
        // in the keyring; the mariadb client reads it back.
        {"MariaDB",
         [] {
             auto name = std::make_shared<std::string>(unique_name("grid_flow_"));
             const auto mariadb = [](const std::string& sql) {
                 return client({"mariadb", "--no-defaults", "-h", env("OSTREL_TEST_MYSQL_HOST").value_or(""), "-P",
                                env("OSTREL_TEST_MYSQL_PORT").value_or(""), "-u",
                                env("OSTREL_TEST_MYSQL_USER").value_or(""),
                                "-p" + env("OSTREL_TEST_MYSQL_PASSWORD").value_or(""),
                                "--ssl-ca=" + env("OSTREL_TEST_MYSQL_SSL_CA").value_or(""), "-N", "-B", "-e", sql});
             };
             FlowDatabase db;
             db.prepare = [name, mariadb](Models::ConnectionModel& conn) {
                 for (const char* variable : {"OSTREL_TEST_MYSQL_HOST", "OSTREL_TEST_MYSQL_PASSWORD"})
                     if (!env(variable))
                         ADD_FAILURE() << missing_env_message(variable);
                 mariadb("CREATE DATABASE " + *name + "; CREATE TABLE " + *name +
                         ".people(id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40), qty INT);"
                         "INSERT INTO " + *name + ".people(name, qty) VALUES ('Ann', 1), ('Bo', 2), ('Cy', 3);");
                 conn.set_db_driver(std::string("MariaDB"));
                 conn.set_name(std::string("Shop"));
                 conn.set_db_host(env("OSTREL_TEST_MYSQL_HOST").value_or(""));
                 conn.set_db_port(env("OSTREL_TEST_MYSQL_PORT").value_or(""));
                 conn.set_db_user(env("OSTREL_TEST_MYSQL_USER").value_or(""));
                 conn.set_db_name(*name);
                 conn.set_ssl_mode(Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY);
                 conn.set_ssl_key_path_3(env("OSTREL_TEST_MYSQL_SSL_CA").value_or(""));
                 store_db_password(conn, env("OSTREL_TEST_MYSQL_PASSWORD").value_or(""));
             };
             db.read_rows = [name, mariadb] {
                 return mariadb("SELECT CONCAT_WS(',', id, name, qty) FROM " + *name + ".people ORDER BY id");
             };
             db.clean = [name, mariadb] { mariadb("DROP DATABASE IF EXISTS " + *name); };
             db.schema = *name;
             return db;
         }},
    };
}

class GridFlowTest : public GridFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void TearDown() override
    {
        if (xclip_pid > 0) {
            kill(xclip_pid, SIGTERM);
            waitpid(xclip_pid, nullptr, 0);
            g_spawn_close_pid(xclip_pid);
        }
        if (service)
            service->shutdown();
        drain(50);
        if (database.clean)
            database.clean();
        GridFixture::TearDown();
    }

    // The table's first page, fetched through the facade as its data tab does.
    std::shared_ptr<SQLResult> fetch(const std::shared_ptr<SQLItem>& table)
    {
        std::shared_ptr<SQLResult> page;
        service->get_driver()->fetch_item_data(table, std::make_shared<SQLQueryParam>(),
                                               [&](const std::shared_ptr<SQLResult>& got) { page = got; });
        drive_until([&] { return page != nullptr; });
        return page;
    }

    void shot(const std::string& name)
    {
        pump(100);
        save_screenshot(window, "grid-" + GetParam() + "-" + name);
    }

    RecordingWorkspace workspace;
    std::shared_ptr<Services::ConnectionService> service;
    FlowDatabase database;
    GPid xclip_pid = 0;
};

TEST_P(GridFlowTest, EditInsertDeleteCommitThenCopyAndPasteBack)
{
    // Another program reads and writes the desktop's clipboard here.
    Partials::CellClipboard::set_selection(GDK_SELECTION_CLIPBOARD);
    database = flow_databases().at(GetParam())();
    // Connections read their passwords from the desktop keyring.
    Models::DriverModel::set_password_service(std::make_shared<Services::PasswordService>());
    auto conn = Models::ConnectionModel::create();
    database.prepare(*conn);
    service = Services::ConnectionService::create(&workspace, false);
    std::optional<SQLDriverStatus> status;
    service->open(conn, std::nullopt, [&](const auto&, SQLDriverStatus s) { status = s; });
    ASSERT_TRUE(drive_until([&] { return status.has_value(); }));
    auto driver_model = service->get_driver();
    ASSERT_EQ(*status, SQL_DRIVER_STATUS_ACTIVE)
        << (workspace.errors.empty() ? "" : workspace.errors.front())
        << (driver_model && driver_model->connection ? driver_model->connection->get_message() : std::string());
    // The table object of the tree, with its metadata, as the sidebar opens it.
    auto find_table = [&] {
        drive_until([&] { return !driver_model->get_is_reloading(); });
        auto found = driver_model->find_item_named("people");
        if (!found) {
            if (!database.schema.empty() && !driver_model->selected_schema)
                driver_model->selected_schema = SQLSchema::create(database.schema);
            if (!driver_model->root)
                driver_model->root = driver_model->connection->get_item(driver_model);
            for (const auto& section : driver_model->root->children) {
                if (section->type == SQL_ITEM_TYPE_TABLE_SECTION) {
                    bool loaded = false;
                    driver_model->reload_children(section, [&] { loaded = true; });
                    drive_until([&] { return loaded; });
                }
            }
            found = driver_model->find_item_named("people");
        }
        if (found) {
            bool meta = false;
            driver_model->load_item_meta(found, [&] { meta = true; });
            drive_until([&] { return meta; });
        }
        return found;
    };
    auto table = find_table();
    ASSERT_TRUE(table);
    grid->type = SQL_ROW_TYPE_DATA;
    grid->show_row_number = true;
    grid->result = fetch(table);
    ASSERT_EQ(grid->result->status, SQL_RESULT_STATUS_OK) << grid->result->message.value_or("");
    grid->load_data();
    window.show_all();
    run_until([&] { return grid->get_realized(); });
    ASSERT_EQ(grid->get_tree_model()->get_total_row_count(), 3);
    shot("loaded");

    // An edit through the cell editor, as a user types it.
    grid->grab_focus();
    grid->set_cursor(path(1), *tree_column("name"), true);
    Gtk::Entry* entry = nullptr;
    run_until([&] {
        for (auto* child : grid->get_children())
            if ((entry = dynamic_cast<Gtk::Entry*>(child)))
                return true;
        return false;
    });
    ASSERT_TRUE(entry) << "the cell editor did not open";
    EXPECT_EQ(entry->get_text(), "Bo");
    entry->set_text("Bea");
    entry->activate();
    pump(20);
    EXPECT_EQ(grid->get_row_at(1)->last_raw(1), "Bea");

    // A new row, and the first row deleted with the Delete key.
    grid->add_empty_row();
    grid->row_edited(3, 1, "Dee");
    grid->row_edited(3, 2, "4");
    grid->get_selection()->unselect_all();
    grid->get_selection()->select(path(0));
    grid->grab_focus();
    {
        GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
        key->key.window = GDK_WINDOW(g_object_ref(grid->get_window()->gobj()));
        key->key.keyval = GDK_KEY_Delete;
        key->key.state = 0;
        key->key.time = GDK_CURRENT_TIME;
        auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_event_set_device(key, gdk_seat_get_keyboard(seat));
        gtk_widget_event(GTK_WIDGET(grid->gobj()), key);
        gdk_event_free(key);
    }
    pump(20);
    EXPECT_TRUE(grid->get_row_at(0)->will_delete);
    grid->get_selection()->unselect_all();
    shot("staged");

    ASSERT_TRUE(driver_model->has_pending_changes());
    driver_model->commit();
    EXPECT_TRUE(workspace.errors.empty()) << workspace.errors.front();
    EXPECT_FALSE(driver_model->has_pending_changes());
    EXPECT_EQ(database.read_rows(), "2,Bea,2\n3,Cy,3\n4,Dee,4\n");

    // The commit rebuilt the object tree: the tab shows the new object.
    table = find_table();
    ASSERT_TRUE(table);
    grid->result = fetch(table);
    grid->load_data();
    ASSERT_EQ(grid->get_tree_model()->get_total_row_count(), 3);

    // A rectangle copied and read as another program reads the clipboard.
    auto range = Partials::CellRange::create(0, 1);
    range->move_active(1, 2);
    grid->set_cell_range(range);
    shot("range");
    grid->copy_selected_cells();
    EXPECT_EQ(run_client({"xclip", "-selection", "clipboard", "-o"}), "Bea\t2\nCy\t3");
    EXPECT_EQ(run_client({"xclip", "-selection", "clipboard", "-o", "-t", Partials::CellClipboard::TARGET}),
              "{\"version\":1,\"rowCount\":2,\"columnCount\":2,\"values\":[\"Bea\",\"2\",\"Cy\",\"3\"],"
              "\"binaryHex\":[null,null,null,null]}");

    // Another program's text pasted back over the range.
    run_client({"xclip", "-quiet", "-selection", "clipboard", "-i"}, "Zed\t9\nYan\t8", true, &xclip_pid);
    run_until([&] { return grid->get_clipboard()->wait_for_text() == "Zed\t9\nYan\t8"; });
    grid->paste_to_selected_cells();
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_EQ(grid->get_row_at(0)->last_raw(1), "Zed");
    EXPECT_EQ(grid->get_row_at(1)->last_raw(2), "8");
    shot("pasted");
    ASSERT_TRUE(driver_model->has_pending_changes());
    driver_model->commit();
    EXPECT_TRUE(workspace.errors.empty()) << workspace.errors.front();
    EXPECT_EQ(database.read_rows(), "2,Zed,9\n3,Yan,8\n4,Dee,4\n");
}

INSTANTIATE_TEST_SUITE_P(Databases, GridFlowTest, ::testing::Values("SQLite", "PostgreSQL", "MariaDB"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace Ostrel::Test
