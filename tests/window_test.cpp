#include "window.hpp"

#include "layouts/workspace.hpp"
#include "layouts/workspace_tab_view.hpp"

#include "application.hpp"
#include "globals.hpp"
#include "layouts/bell_notice_board.hpp"
#include "drivers/sqlite_test_driver.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/setting_model.hpp"
#include "services/bell_service.hpp"
#include "services/connection_service.hpp"
#include "services/safe_mode_service.hpp"
#include "services/setting_service.hpp"
#include "support/test_env.hpp"
#include "support/ui_env.hpp"

#include <gtest/gtest.h>

namespace {

using Ostrel::Window;
using Ostrel::Layouts::Workspace;

// One registered application for the whole test process (windows can only
// be added to a registered application).
Ostrel::Application& test_app()
{
    static Glib::RefPtr<Ostrel::Application> app = [] {
        auto created = Ostrel::Application::create({"ostrel-ui-tests"});
        created->register_application();
        return created;
    }();
    return *app.get();
}

Ostrel::Models::SettingModel& settings()
{
    return *Ostrel::Services::SettingService::instance()->settings;
}

void store_geometry(int x, int y, int width, int height)
{
    settings().set_window_origin_x(x);
    settings().set_window_origin_y(y);
    settings().set_window_width(width);
    settings().set_window_height(height);
}

// The visible dialogs that are transient for `window`.
std::vector<Gtk::MessageDialog*> dialogs_of(Gtk::Window& window)
{
    std::vector<Gtk::MessageDialog*> found;
    for (Gtk::Window* toplevel : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<Gtk::MessageDialog*>(toplevel);
        if (dialog && dialog->get_visible() && dialog->get_transient_for() == &window)
            found.push_back(dialog);
    }
    return found;
}

std::vector<std::string> button_labels(Gtk::MessageDialog& dialog)
{
    std::vector<std::string> labels;
    for (Gtk::Widget* child : dialog.get_action_area()->get_children()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(child))
            labels.push_back(button->get_label());
    }
    return labels;
}

bool is_open(Window* window)
{
    const auto& windows = test_app().windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Lets the window draw before a screenshot.
void settle()
{
    Ostrel::Test::run_until([] { return false; }, std::chrono::milliseconds(400));
}

// Closes a window that a test left open, without questions.
void dispose(Window* window)
{
    if (is_open(window)) {
        window->hide();
    }
    Ostrel::Test::run_until([&] { return !is_open(window); });
    // Let the idle callback free it.
    Ostrel::Test::run_until([] { return false; }, std::chrono::milliseconds(50));
}

std::shared_ptr<Ostrel::Services::BellTask> running_task(Workspace* workspace, bool survives_disconnect = false)
{
    auto task = Ostrel::Services::BellTask::create(Ostrel::Services::OSTREL_SERVICES_BELL_TASK_KIND_EXPORT,
                                                   "Export table", "a.csv", 0, "a.csv");
    task->set_workspace(workspace->bell_workspace());
    task->set_survives_disconnect(survives_disconnect);
    test_app().bell_service()->add(task);
    return task;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        // Other suites of this process install settings of their own.
        Ostrel::Services::SettingService::set_instance(test_app().setting_service());
        store_geometry(0, 0, 0, 0);
    }
};

TEST_F(WindowTest, BuildsTitleBarTabsAndPopupLayer)
{
    Window* window = test_app().add_new_window();
    ASSERT_TRUE(Ostrel::Test::run_until([&] { return window->get_mapped(); }));
    EXPECT_EQ(window->get_title(), "Ostrel 27.5.0 (406)");
    EXPECT_EQ(window->headerbar.get_title(), "Ostrel 27.5.0 (406)");
    EXPECT_EQ(window->get_titlebar(), &window->headerbar);
    EXPECT_EQ(window->get_child(), &window->get_popup_layer());
    ASSERT_NE(window->workspace_tab, nullptr);
    EXPECT_EQ(window->workspace_tab->get_notebook().get_n_pages(), 1);
    EXPECT_FALSE(window->workspace_tab->get_notebook().get_show_tabs());
    ASSERT_NE(window->get_current_workspace(), nullptr);
    EXPECT_EQ(window->get_current_workspace()->main_stack.get_visible_child_name(), "connection_form");
    EXPECT_NE(window->action_service, nullptr);
    EXPECT_NE(window->safe_mode_service, nullptr);
    EXPECT_EQ(window->get_notice_layer().get_parent(), &window->get_popup_layer());
    EXPECT_TRUE(window->application_is_focused);
    settle();
    Ostrel::Test::save_screenshot(*window, "main-window");
    dispose(window);
}

TEST_F(WindowTest, IconArrivesRightAfterTheFirstFrame)
{
    // The program's folder holds the image.
    struct AppPath {
        std::string saved = Ostrel::app_path;
        AppPath() { Ostrel::app_path = Glib::path_get_dirname(OSTREL_BINARY); }
        ~AppPath() { Ostrel::app_path = saved; }
    } app_path;
    Window* window = test_app().add_new_window();
    EXPECT_FALSE(window->get_icon());
    ASSERT_TRUE(Ostrel::Test::run_until([&] { return static_cast<bool>(window->get_icon()); }));
    EXPECT_TRUE(window->get_mapped());
    EXPECT_EQ(window->get_icon()->get_width(), 256);
    dispose(window);
}

struct GeometryCase {
    int width, height, expect_width, expect_height;
};

TEST_F(WindowTest, StoredSizeAboveTwoHundredIsRestored)
{
    for (const GeometryCase& c : {GeometryCase{1200, 200, 800, 600}, GeometryCase{200, 900, 800, 600},
                                  GeometryCase{201, 201, 201, 201}, GeometryCase{1000, 700, 1000, 700}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        store_geometry(0, 50, c.width, c.height);
        Window* window = test_app().add_new_window();
        ASSERT_TRUE(Ostrel::Test::run_until([&] { return window->get_mapped(); }));
        // The size asked for; the title bar may need a little more width.
        int width = 0, height = 0;
        window->get_default_size(width, height);
        EXPECT_EQ(width, c.expect_width);
        EXPECT_EQ(height, c.expect_height);
        dispose(window);
    }
}

TEST_F(WindowTest, NewWindowTakesTheGeometryOfTheActiveOne)
{
    Window* first = test_app().add_new_window();
    ASSERT_TRUE(Ostrel::Test::run_until([&] { return first->get_mapped() && first->is_active(); }));
    first->resize(1000, 700);
    int width = 0, height = 0;
    ASSERT_TRUE(Ostrel::Test::run_until([&] {
        first->get_size(width, height);
        return width == 1000 && height == 700;
    }));
    test_app().new_window();
    EXPECT_EQ(settings().get_window_width(), 1000);
    EXPECT_EQ(settings().get_window_height(), 700);
    Window* second = test_app().windows().back();
    ASSERT_NE(second, first);
    ASSERT_TRUE(Ostrel::Test::run_until([&] {
        second->get_size(width, height);
        return second->get_mapped() && width == 1000 && height == 700;
    }));
    dispose(second);
    dispose(first);
}

TEST_F(WindowTest, TabViewAddsCyclesAndReportsSwitches)
{
    Window* window = test_app().add_new_window();
    std::vector<std::pair<std::string, Workspace*>> switches;
    window->signal_switch_workspace_before().connect([&](Workspace* w) { switches.emplace_back("before", w); });
    window->signal_switch_workspace_after().connect([&](Workspace* w) { switches.emplace_back("after", w); });
    Workspace* first = window->get_current_workspace();
    window->add_workspace();
    Workspace* second = window->get_current_workspace();
    ASSERT_NE(first, second);
    EXPECT_TRUE(window->workspace_tab->get_notebook().get_show_tabs());
    EXPECT_EQ(switches, (std::vector<std::pair<std::string, Workspace*>>{{"before", first}, {"after", second}}));
    window->next_workspace();
    EXPECT_EQ(window->get_current_workspace(), first);
    window->previous_workspace();
    EXPECT_EQ(window->get_current_workspace(), second);
    window->close_current_workspace();
    EXPECT_EQ(window->workspace_tab->get_workspaces(), std::vector<Workspace*>{first});
    EXPECT_FALSE(window->workspace_tab->get_notebook().get_show_tabs());
    dispose(window);
}

TEST_F(WindowTest, UnreadableConnectionUrlShowsItsSentenceAndLeavesTheWorkspaceEmpty)
{
    Window* window = test_app().add_new_window(std::string("nosuchkind://user:secret@host/db"));
    Gtk::MessageDialog* dialog = nullptr;
    ASSERT_TRUE(Ostrel::Test::run_until([&] {
        auto dialogs = dialogs_of(*window);
        dialog = dialogs.empty() ? nullptr : dialogs.front();
        return dialog != nullptr;
    }));
    const std::string text = dialog->property_text().get_value();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(window->get_current_workspace()->main_stack.get_visible_child_name(), "connection_form");
    EXPECT_EQ(window->get_title(), Window::version_title());
    dialog->response(Gtk::RESPONSE_OK);
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return dialogs_of(*window).empty(); }));
    dispose(window);
}

TEST_F(WindowTest, ClosingWithARunningExportAsksAndStopsItOnlyWhenAgreed)
{
    Window* window = test_app().add_new_window();
    ASSERT_TRUE(Ostrel::Test::run_until([&] { return window->get_mapped(); }));
    auto task = running_task(window->get_current_workspace());

    window->close();
    Gtk::MessageDialog* dialog = nullptr;
    ASSERT_TRUE(Ostrel::Test::run_until([&] {
        auto dialogs = dialogs_of(*window);
        dialog = dialogs.empty() ? nullptr : dialogs.front();
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->property_text().get_value(), "An export or import is running");
    EXPECT_EQ(dialog->property_secondary_text().get_value(), "It uses this connection and will be stopped.");
    EXPECT_EQ(button_labels(*dialog), (std::vector<std::string>{"Cancel", "Stop and Close"}));
    settle();
    Ostrel::Test::save_screenshot(*dialog, "close-with-running-export");
    dialog->response(Gtk::RESPONSE_CANCEL);
    ASSERT_TRUE(Ostrel::Test::run_until([&] { return dialogs_of(*window).empty(); }));
    EXPECT_TRUE(is_open(window));
    EXPECT_FALSE(task->get_stop_requested());

    window->close();
    ASSERT_TRUE(Ostrel::Test::run_until([&] {
        auto dialogs = dialogs_of(*window);
        dialog = dialogs.empty() ? nullptr : dialogs.front();
        return dialog != nullptr;
    }));
    dialog->response(Gtk::RESPONSE_ACCEPT);
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return !is_open(window); }));
    EXPECT_TRUE(task->get_stop_requested());
    task->cancel();
    dispose(window);
}

struct ChainCase {
    const char* name;
    Ostrel::TaskStopAction action;
    bool survives_disconnect;
    bool task_in_current_tab;
    bool given_workspace;
    const char* expect_secondary; // nullptr: no question
    const char* expect_button;
};

class CloseChain : public WindowTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(CloseChain, AsksAboutTheTasksItWouldStop)
{
    const ChainCase& c = GetParam();
    Window* window = test_app().add_new_window();
    Workspace* background = window->get_current_workspace();
    window->add_workspace();
    Workspace* current = window->get_current_workspace();
    auto task = running_task(c.task_in_current_tab ? current : background, c.survives_disconnect);

    int proceeded = 0, cancelled = 0;
    window->confirm_stop_tasks(c.given_workspace ? (c.task_in_current_tab ? current : background) : nullptr,
                               c.action, [&] { ++proceeded; }, [&] { ++cancelled; });
    if (!c.expect_secondary) {
        EXPECT_EQ(proceeded, 1);
        EXPECT_TRUE(dialogs_of(*window).empty());
        EXPECT_FALSE(task->get_stop_requested());
    } else {
        auto dialogs = dialogs_of(*window);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]->property_secondary_text().get_value(), c.expect_secondary);
        EXPECT_EQ(button_labels(*dialogs[0]), (std::vector<std::string>{"Cancel", c.expect_button}));
        dialogs[0]->response(Gtk::RESPONSE_ACCEPT);
        EXPECT_EQ(proceeded, 1);
        EXPECT_EQ(cancelled, 0);
        EXPECT_TRUE(task->get_stop_requested());
    }
    task->cancel();
    dispose(window);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, CloseChain,
    ::testing::Values(
        ChainCase{"CloseInBackground", Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE, false, false, false,
                  "It runs in the background and will be stopped.", "Stop and Close"},
        ChainCase{"CloseInCurrentTab", Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE, false, true, false,
                  "It uses this connection and will be stopped.", "Stop and Close"},
        ChainCase{"QuitSaysQuitting", Ostrel::OSTREL_TASK_STOP_ACTION_QUIT, false, false, false,
                  "Quitting Ostrel stops it.", "Quit"},
        ChainCase{"CloseCountsSurvivingTask", Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE, true, false, false,
                  "It runs in the background and will be stopped.", "Stop and Close"},
        ChainCase{"DisconnectIgnoresSurvivingTask", Ostrel::OSTREL_TASK_STOP_ACTION_DISCONNECT, true, true, true,
                  nullptr, nullptr},
        ChainCase{"DisconnectOfThatWorkspace", Ostrel::OSTREL_TASK_STOP_ACTION_DISCONNECT, false, false, true,
                  "It uses this connection and will be stopped.", "Stop and Disconnect"},
        ChainCase{"SwitchOfThatWorkspace", Ostrel::OSTREL_TASK_STOP_ACTION_SWITCH, false, true, true,
                  "It uses this connection and will be stopped.", "Stop and Switch"},
        ChainCase{"ReconnectIgnoresSurvivingTask", Ostrel::OSTREL_TASK_STOP_ACTION_RECONNECT, true, true, true,
                  nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TasksOfAnotherWindowOrWorkspaceAreNotAskedAbout)
{
    Window* first = test_app().add_new_window();
    Window* second = test_app().add_new_window();
    auto task = running_task(second->get_current_workspace());
    int proceeded = 0;
    first->confirm_stop_tasks(nullptr, Ostrel::OSTREL_TASK_STOP_ACTION_QUIT, [&] { ++proceeded; });
    EXPECT_EQ(proceeded, 1);
    second->add_workspace();
    second->confirm_stop_tasks(second->get_current_workspace(), Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE,
                               [&] { ++proceeded; });
    EXPECT_EQ(proceeded, 2);
    EXPECT_FALSE(task->get_stop_requested());
    task->cancel();
    dispose(first);
    dispose(second);
}

TEST_F(WindowTest, ClosingSeveralTabsCollectsTasksToStopLater)
{
    Window* window = test_app().add_new_window();
    auto task = running_task(window->get_current_workspace());
    auto answers = std::make_shared<Ostrel::CloseOthersAnswers>();
    int proceeded = 0;
    window->confirm_stop_tasks(window->get_current_workspace(), Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE,
                               [&] { ++proceeded; }, nullptr, {}, answers);
    auto dialogs = dialogs_of(*window);
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs[0]->response(Gtk::RESPONSE_ACCEPT);
    EXPECT_EQ(proceeded, 1);
    ASSERT_EQ(answers->stop_later.size(), 1u);
    EXPECT_EQ(answers->stop_later[0], task);
    EXPECT_FALSE(task->get_stop_requested());
    task->cancel();
    dispose(window);
}

TEST_F(WindowTest, CancellingTheChainClosesItsQuestionWithoutAnAnswer)
{
    Window* window = test_app().add_new_window();
    auto task = running_task(window->get_current_workspace());
    auto cancellable = Gio::Cancellable::create();
    int proceeded = 0, cancelled = 0;
    window->confirm_stop_tasks(window->get_current_workspace(), Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE,
                               [&] { ++proceeded; }, [&] { ++cancelled; }, cancellable);
    ASSERT_EQ(dialogs_of(*window).size(), 1u);
    cancellable->cancel();
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return dialogs_of(*window).empty(); }));
    EXPECT_EQ(proceeded, 0);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(task->get_stop_requested());
    task->cancel();
    dispose(window);
}

TEST(WindowStopLabel, NamesTheActionOnTheStopButton)
{
    EXPECT_EQ(Window::stop_label(Ostrel::OSTREL_TASK_STOP_ACTION_QUIT), "Quit");
    EXPECT_EQ(Window::stop_label(Ostrel::OSTREL_TASK_STOP_ACTION_DISCONNECT), "Stop and Disconnect");
    EXPECT_EQ(Window::stop_label(Ostrel::OSTREL_TASK_STOP_ACTION_LOGOUT), "Stop and Disconnect");
    EXPECT_EQ(Window::stop_label(Ostrel::OSTREL_TASK_STOP_ACTION_RECONNECT), "Stop and Reconnect");
    EXPECT_EQ(Window::stop_label(Ostrel::OSTREL_TASK_STOP_ACTION_SWITCH), "Stop and Switch");
    EXPECT_EQ(Window::stop_label(Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE), "Stop and Close");
}

TEST_F(WindowTest, CommitAndReloadWithoutAConnectionDoNothing)
{
    Window* window = test_app().add_new_window();
    window->commit();
    window->reload();
    bool done = false;
    window->reload_workspace(window->get_current_workspace(), [&] { done = true; });
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return done; }));
    EXPECT_TRUE(dialogs_of(*window).empty());
    EXPECT_EQ(window->get_title(), Window::version_title());
    dispose(window);
}

} // namespace

// ---- A window over a real facade ---------------------------------------------

namespace {

using Ostrel::Test::SQLiteTestDriver;

// A window whose first workspace is connected to a private SQLite database
// holding the table t (id, name) with the rows (1,a) and (2,b).
class ConnectedWindow : public WindowTest {
protected:
    std::shared_ptr<SQLiteTestDriver> driver;
    std::shared_ptr<Ostrel::Models::ConnectionModel> conn = Ostrel::Models::ConnectionModel::create();
    Window* window = nullptr;
    Workspace* workspace = nullptr;

    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        Ostrel::Models::DriverModel::set_driver_factory([this](const std::string& kind)
                                                            -> std::shared_ptr<Ostrel::SQLProtocol> {
            if (kind != "SQLite")
                return nullptr;
            driver = std::make_shared<SQLiteTestDriver>();
            return driver;
        });
        conn->set_db_driver(std::string("SQLite"));
        conn->set_name(std::string("local"));
        conn->set_db_use_command_line_password(2);
        window = test_app().add_new_window();
        workspace = window->get_current_workspace();
        workspace->init_connection(conn, std::nullopt);
        ASSERT_TRUE(wait_until_settled());
        sqlite3_exec(driver->db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
                                 "INSERT INTO t VALUES (1,'a'),(2,'b');",
                     nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        if (window)
            dispose(window);
        Ostrel::Models::DriverModel::set_driver_factory(nullptr);
    }

    // The connection is active and the workspace has chosen its schema and
    // loaded the schema's objects.
    bool wait_until_settled()
    {
        return Ostrel::Test::run_until([&] {
            auto facade = facade_now();
            return facade && facade->status == Ostrel::SQL_DRIVER_STATUS_ACTIVE && facade->selected_schema &&
                   !workspace->get_is_loading();
        });
    }

    std::shared_ptr<Ostrel::Models::DriverModel> facade_now() const
    {
        return workspace->connection_service->get_driver();
    }

    // Stages name = `value` on the first row of t.
    void stage_edit(const std::string& value)
    {
        auto facade = facade_now();
        facade->root = driver->get_item(facade);
        bool loaded = false;
        facade->reload_children(facade->root->children.front(), [&] { loaded = true; });
        ASSERT_TRUE(Ostrel::Test::run_until([&] { return loaded; }));
        auto item = facade->find_item_named("t");
        ASSERT_TRUE(item);
        item->primary = Ostrel::SQLPrimary::create({"id"}, "");
        auto rows = driver->fetch_rows(facade, item, nullptr);
        auto row = (*rows->rows)[0];
        row->update_name("name", value);
        item->add_update(row, Ostrel::SQL_ROW_TYPE_DATA);
        ASSERT_TRUE(facade->has_pending_changes());
    }

    std::string names()
    {
        std::string out;
        for (const auto& r : driver->run(nullptr, "SELECT name FROM t ORDER BY id")->rows.value_or(Ostrel::SQLRowList{}))
            out += r->raw(0).value_or("NULL") + ";";
        return out;
    }

    Gtk::MessageDialog* wait_for_dialog()
    {
        Gtk::MessageDialog* dialog = nullptr;
        Ostrel::Test::run_until([&] {
            auto dialogs = dialogs_of(*window);
            dialog = dialogs.empty() ? nullptr : dialogs.front();
            return dialog != nullptr;
        });
        return dialog;
    }
};

TEST_F(ConnectedWindow, TitleFollowsTheConnection)
{
    auto facade = facade_now();
    EXPECT_EQ(workspace->main_stack.get_visible_child_name(), "tab_view");
    window->update_title();
    EXPECT_EQ(window->get_title(), facade->get_connection_title());
    EXPECT_NE(window->get_title(), Window::version_title());
    facade->status = Ostrel::SQL_DRIVER_STATUS_DISCONNECTED;
    window->update_title();
    // The workspace chose the database "main", whose name the title shows.
    EXPECT_EQ(facade->get_db_name(), "main");
    EXPECT_EQ(window->get_title(), "Database 'main' is disconnected! Tap to reconnect...");
    facade->status = Ostrel::SQL_DRIVER_STATUS_ACTIVE;
}

TEST_F(ConnectedWindow, ClosingWithStagedChangesAsksToDiscardThem)
{
    stage_edit("z");
    int proceeded = 0, cancelled = 0;
    window->confirm_stop_tasks(nullptr, Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE, [&] { ++proceeded; },
                               [&] { ++cancelled; });
    Gtk::MessageDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property_text().get_value(), "Warning");
    EXPECT_EQ(dialog->property_secondary_text().get_value(),
              "Discard all changes?\nTips: You can save the changes by pressing: Ctrl + S");
    EXPECT_EQ(button_labels(*dialog), (std::vector<std::string>{"Cancel", "Discard"}));
    dialog->response(Gtk::RESPONSE_CANCEL);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(proceeded, 0);
    EXPECT_TRUE(facade_now()->has_pending_changes());

    // Disconnecting never asks about staged changes.
    window->confirm_stop_tasks(workspace, Ostrel::OSTREL_TASK_STOP_ACTION_DISCONNECT, [&] { ++proceeded; });
    EXPECT_EQ(proceeded, 1);

    // Closing discards nothing itself; reconnecting drops the staged edits
    // once everything agreed.
    Ostrel::Test::run_until([&] { return dialogs_of(*window).empty(); });
    window->confirm_stop_tasks(workspace, Ostrel::OSTREL_TASK_STOP_ACTION_RECONNECT, [&] { ++proceeded; });
    dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->response(Gtk::RESPONSE_ACCEPT);
    EXPECT_EQ(proceeded, 2);
    EXPECT_FALSE(facade_now()->has_pending_changes());
}

// With staged changes in two workspaces, closing asks about each in turn,
// showing the workspace it asks about, and goes on only when both agreed.
TEST_F(ConnectedWindow, ClosingAsksAboutTheStagedChangesOfEachWorkspace)
{
    stage_edit("z");
    Workspace* first = workspace;
    window->add_workspace();
    Workspace* second = window->get_current_workspace();
    ASSERT_NE(first, second);
    auto conn2 = Ostrel::Models::ConnectionModel::create();
    conn2->set_db_driver(std::string("SQLite"));
    conn2->set_name(std::string("other"));
    conn2->set_db_use_command_line_password(2);
    workspace = second;
    second->init_connection(conn2, std::nullopt);
    ASSERT_TRUE(wait_until_settled());
    sqlite3_exec(driver->db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
                             "INSERT INTO t VALUES (1,'a'),(2,'b');",
                 nullptr, nullptr, nullptr);
    stage_edit("y");
    workspace = first;

    int proceeded = 0, cancelled = 0;
    auto close = [&] {
        window->confirm_stop_tasks(nullptr, Ostrel::OSTREL_TASK_STOP_ACTION_CLOSE, [&] { ++proceeded; },
                                   [&] { ++cancelled; });
    };
    auto answer = [&](Workspace* expected_shown, int response) {
        Gtk::MessageDialog* dialog = wait_for_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(window->get_current_workspace(), expected_shown);
        dialog->response(response);
        Ostrel::Test::run_until([&] { return dialogs_of(*window).empty() || dialogs_of(*window).front() != dialog; });
    };

    // Agreeing for the first does not skip the second; refusing there stops.
    close();
    answer(first, Gtk::RESPONSE_ACCEPT);
    EXPECT_EQ(proceeded, 0);
    answer(second, Gtk::RESPONSE_CANCEL);
    EXPECT_EQ(proceeded, 0);
    EXPECT_EQ(cancelled, 1);

    close();
    answer(first, Gtk::RESPONSE_ACCEPT);
    answer(second, Gtk::RESPONSE_ACCEPT);
    EXPECT_EQ(proceeded, 1);
    EXPECT_EQ(cancelled, 1);

    // A workspace whose changes went away meanwhile is not asked about.
    close();
    second->connection_service->get_driver()->discard_pending();
    answer(first, Gtk::RESPONSE_ACCEPT);
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return proceeded == 2; }));
    EXPECT_TRUE(dialogs_of(*window).empty());
}

TEST_F(ConnectedWindow, CommitSendsTheStagedEditThroughSafeMode)
{
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    stage_edit("z");
    window->commit();
    ASSERT_TRUE(Ostrel::Test::run_until([&] { return names() == "z;b;" || !dialogs_of(*window).empty(); }));
    EXPECT_EQ(names(), "z;b;");
    EXPECT_FALSE(facade_now()->has_pending_changes());
    // Nothing staged: nothing runs.
    const size_t executed = driver->executed.size();
    window->commit();
    EXPECT_EQ(driver->executed.size(), executed);
}

// Statements that another sender confirmed through the window's safe mode
// never commit the staged changes of the workspace.
TEST_F(ConnectedWindow, AConfirmationOfOtherStatementsCommitsNothing)
{
    stage_edit("z");
    auto foreign = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"SELECT 1"});
    window->safe_mode_service->signal_on_send_statements().emit(foreign, "", true);
    Ostrel::Test::run_until([&] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(facade_now()->has_pending_changes());
    EXPECT_EQ(names(), "a;b;");
}

TEST_F(ConnectedWindow, ReloadWithStagedChangesKeepsThemOnCancel)
{
    stage_edit("z");
    bool done = false;
    window->reload_workspace(workspace, [&] { done = true; });
    Gtk::MessageDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property_text().get_value(), "Warning");
    dialog->response(Gtk::RESPONSE_CANCEL);
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return done; }));
    EXPECT_TRUE(facade_now()->has_pending_changes());

    window->reload();
    dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->response(Gtk::RESPONSE_ACCEPT);
    EXPECT_FALSE(facade_now()->has_pending_changes());
    EXPECT_EQ(names(), "a;b;");
}

} // namespace

namespace {

// The window's actions do the window's work, and a background task that
// finishes while the window is in use shows its toast in the window.
TEST_F(WindowTest, ActionsDriveTheWindowAndFinishedTasksShowToasts)
{
    Window* window = test_app().add_new_window();
    ASSERT_TRUE(Ostrel::Test::run_until([&] { return window->get_mapped() && window->is_active(); }));
    ASSERT_TRUE(window->action_service);
    auto actions = window->get_action_group("win");
    ASSERT_TRUE(actions);

    const size_t before = window->workspace_tab->get_workspaces().size();
    actions->activate_action("action_new_workspace");
    EXPECT_EQ(window->workspace_tab->get_workspaces().size(), before + 1);

    ASSERT_TRUE(window->bell_board);
    auto task = running_task(window->get_current_workspace());
    task->finish();
    EXPECT_TRUE(Ostrel::Test::run_until([&] { return window->bell_board->get_notices().size() == 1; }));
    settle();
    Ostrel::Test::save_screenshot(*window, "window-with-toast");
    window->bell_board->clear_bell_notice();
    dispose(window);
}

} // namespace
