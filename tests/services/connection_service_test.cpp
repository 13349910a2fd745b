// Opening connections through the connection service and the facade: the
// password sources, the start-up script and statements, the single report,
// Test runs, side connections and the Redis database names.

#include "models/driver_model_facade_support.hpp"

#include "models/connection_params.hpp"
#include "services/connection_service.hpp"

#include <glib/gstdio.h>

#include <csignal>
#include <mutex>

namespace Ostrel::Test {
namespace {

using Models::ConnectionParams;
using Models::DriverModel;
using Services::ConnectionService;

// The SQLite test driver that remembers what it was opened with and can be
// told to refuse the connection.
class OpeningDriver : public SQLiteTestDriver {
public:
    std::mutex lock;
    std::vector<ConnectionParams> opened;
    std::string refuse_with;
    int init_delay_ms = 0;

    void init_connection(const ConnectionParams& params) override
    {
        if (init_delay_ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(init_delay_ms));
        std::lock_guard<std::mutex> guard(lock);
        opened.push_back(params);
        if (!refuse_with.empty())
            connected = false;
    }
    std::string get_message() override { return refuse_with; }
};

class OpenWorkspace : public RecordingWorkspace {
public:
    std::vector<std::pair<std::string, std::string>> dialogs;
    std::vector<std::string> infos;
    int tests_finished = 0;
    // Dialogs stay open until the test closes them.
    std::vector<std::function<void()>> open_dialogs;

    void show_bootstrap_error(const std::string& title, const std::string& text,
                              std::function<void()> closed) override
    {
        dialogs.emplace_back(title, text);
        if (closed)
            open_dialogs.push_back(closed);
    }
    void show_info(const std::string& text) override { infos.push_back(text); }
    void test_finished() override { ++tests_finished; }
};

struct OpenFixture : ::testing::Test {
    OpenWorkspace workspace;
    std::vector<std::shared_ptr<OpeningDriver>> drivers;
    std::shared_ptr<ConnectionService> service = ConnectionService::create(&workspace, false);
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    std::function<void(OpeningDriver&)> prepare;

    void SetUp() override
    {
        DriverModel::set_driver_factory([this](const std::string& kind) -> std::shared_ptr<SQLProtocol> {
            if (kind != "SQLite")
                return nullptr;
            auto driver = std::make_shared<OpeningDriver>();
            if (prepare)
                prepare(*driver);
            drivers.push_back(driver);
            return driver;
        });
        conn->set_db_driver(std::string("SQLite"));
        conn->set_name(std::string("local"));
        conn->set_db_use_command_line_password(2);
    }
    void TearDown() override
    {
        service->shutdown();
        drain(50);
        DriverModel::set_driver_factory(nullptr);
    }

    // Opens and waits for the outcome; the statuses the callback received.
    std::vector<SQLDriverStatus> open_and_wait(const std::optional<std::string>& name = std::nullopt)
    {
        auto outcomes = std::make_shared<std::vector<SQLDriverStatus>>();
        service->open(conn, name, [outcomes](const auto&, SQLDriverStatus status) {
            outcomes->push_back(status);
        });
        drive_until([&] { return !outcomes->empty(); });
        drain(50);
        return *outcomes;
    }
    ConnectionParams last_params()
    {
        EXPECT_FALSE(drivers.empty());
        std::lock_guard<std::mutex> guard(drivers.back()->lock);
        EXPECT_FALSE(drivers.back()->opened.empty());
        return drivers.back()->opened.empty() ? ConnectionParams{} : drivers.back()->opened.back();
    }
};

// ---- Password sources --------------------------------------------------------------------

TEST_F(OpenFixture, TypedPasswordServesOneOpenOnly)
{
    conn->set_db_use_command_line_password(1);
    service->temp_password = std::string("typed secret");
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    EXPECT_EQ(last_params().pass, "typed secret");
    EXPECT_FALSE(service->temp_password);

    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    EXPECT_EQ(last_params().pass, "");
}

TEST_F(OpenFixture, PasswordCommandGivesThePassword)
{
    conn->set_db_use_command_line_password(3);
    conn->set_db_command_line_password(std::string("printf '  from command \\n'"));
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    EXPECT_EQ(last_params().pass, "from command");
}

TEST_F(OpenFixture, PasswordCommandFailuresFailTheOpen)
{
    struct Case {
        const char* command;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"", "Command-line password command is not configured"},
        {"echo secret; exit 3", "Failed to generate password from command (exit code: 3)"},
        {"printf '   \\n'", "Password generation command produced no output"},
    };
    conn->set_db_use_command_line_password(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        conn->set_db_command_line_password(std::string(c.command));
        workspace.errors.clear();
        EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
        ASSERT_EQ(workspace.errors.size(), 1u);
        EXPECT_EQ(workspace.errors[0], c.message);
        std::lock_guard<std::mutex> guard(drivers.back()->lock);
        EXPECT_TRUE(drivers.back()->opened.empty()) << "the driver was asked to connect";
    }
}

TEST(PasswordCommand, RunsOutOfTimeAndItsProcessIsKilled)
{
    char* dir = g_dir_make_tmp("ostrel-pwcmd-XXXXXX", nullptr);
    const std::string pid_file = std::string(dir) + "/pid";
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = DriverModel::run_password_command(
        "echo $$ > '" + pid_file + "'; sleep 30 & wait", std::chrono::seconds(1));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(outcome.password);
    EXPECT_EQ(outcome.error, "Password generation command timed out after 1 seconds");
    EXPECT_LT(took, std::chrono::seconds(5));
    const pid_t pid = static_cast<pid_t>(std::stol(read_file(pid_file)));
    EXPECT_NE(kill(pid, 0), 0) << "the command still runs";
    std::remove(pid_file.c_str());
    g_rmdir(dir);
    g_free(dir);
}

TEST(StartupScript, ExitStatusAndTimeLimitCount)
{
    struct Case {
        const char* script;
        bool failed;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"true", false, std::nullopt},
        {"echo note >&2", false, std::string("note")},
        {"exit 4", true, std::string("The start-up script failed (exit status 4).")},
        {"echo 'no such host' >&2; exit 1", true, std::string("The start-up script failed (exit status 1): no such host")},
        {"sleep 20", true, std::string("The start-up script did not finish within 1 seconds and was stopped.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto outcome = DriverModel::run_bash_script(c.script, std::chrono::seconds(1));
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(outcome.text, c.text);
    }
}

// ---- Start-up script and statements --------------------------------------------------------

TEST_F(OpenFixture, FailingStartupScriptIsAFailedConnect)
{
    conn->set_startup_bash_script(std::string("echo 'tunnel helper missing' >&2; exit 2"));
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    ASSERT_EQ(workspace.errors.size(), 1u);
    EXPECT_NE(workspace.errors[0].find("tunnel helper missing"), std::string::npos);
    EXPECT_EQ(service->get_driver()->status, SQL_DRIVER_STATUS_DISCONNECTED);
    std::lock_guard<std::mutex> guard(drivers.back()->lock);
    EXPECT_TRUE(drivers.back()->opened.empty());
}

TEST_F(OpenFixture, ScriptWarningIsShownAndTheTestWaitsForTheDialog)
{
    conn->set_startup_bash_script(std::string("echo 'careful' >&2"));
    service->test(conn);
    drive_until([&] { return !workspace.dialogs.empty(); });
    drain(100);
    EXPECT_EQ(workspace.dialogs[0], std::make_pair(std::string("Bash script error"), std::string("careful")));
    {
        std::lock_guard<std::mutex> guard(drivers.back()->lock);
        EXPECT_TRUE(drivers.back()->opened.empty()) << "connected before the dialog was closed";
    }
    ASSERT_EQ(workspace.open_dialogs.size(), 1u);
    workspace.open_dialogs[0]();
    drive_until([&] { return workspace.tests_finished == 1; });
    EXPECT_EQ(workspace.infos, std::vector<std::string>{"Connection is OK"});
    EXPECT_FALSE(service->get_driver()->connection) << "a tested facade keeps no driver";
    EXPECT_TRUE(service->is_shutdown);
    EXPECT_TRUE(workspace.ready.empty()) << "a Test run reports no connection_ready";
}

TEST_F(OpenFixture, StartupStatementErrorsAreListedOneALine)
{
    conn->set_startup_commands(std::string("CREATE TABLE boot (a INT);\nSELECT * FROM missing_one;\n;\n"
                                           "INSERT INTO boot VALUES (1);\nSELECT * FROM missing_two;"));
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    ASSERT_EQ(workspace.dialogs.size(), 1u);
    EXPECT_EQ(workspace.dialogs[0].first, "Bootstrap command error");
    EXPECT_EQ(workspace.dialogs[0].second, "no such table: missing_one\nno such table: missing_two");
    EXPECT_EQ(drivers.back()->scalar("SELECT a FROM boot;"), "1");
}

// ---- One report ---------------------------------------------------------------------------

TEST_F(OpenFixture, SecondOpenSupersedesTheFirst)
{
    prepare = [](OpeningDriver& driver) { driver.init_delay_ms = 150; };
    std::vector<SQLDriverStatus> first;
    std::vector<SQLDriverStatus> second;
    service->open(conn, std::nullopt, [&](const auto&, SQLDriverStatus st) { first.push_back(st); });
    drain(20);
    service->open(conn, std::nullopt, [&](const auto&, SQLDriverStatus st) { second.push_back(st); });
    drive_until([&] { return !second.empty(); });
    drain(300);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    EXPECT_EQ(workspace.ready, std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_FALSE(drivers[0]->connected) << "the superseded driver was not closed";
}

TEST_F(OpenFixture, RefusedConnectionIsReportedOnce)
{
    prepare = [](OpeningDriver& driver) { driver.refuse_with = "password authentication failed"; };
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    EXPECT_EQ(workspace.errors, std::vector<std::string>{"password authentication failed"});
    EXPECT_EQ(workspace.ready, std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    EXPECT_FALSE(service->is_shutdown);
}

TEST_F(OpenFixture, NamedDatabaseOfAKindWithoutSchemasBecomesTheSelectedSchema)
{
    EXPECT_EQ(open_and_wait(std::string("other.db")), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    EXPECT_EQ(last_params().name, "other.db");
    EXPECT_EQ(conn->get_selected_schema(), "other.db");
    EXPECT_EQ(service->get_driver()->get_db_name(), "other.db");
}

TEST_F(OpenFixture, UnknownKindFailsWithoutADriver)
{
    conn->set_db_driver(std::string("NoSuchKind"));
    EXPECT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_DISCONNECTED});
    EXPECT_EQ(workspace.errors, std::vector<std::string>{"Coming soon!"});
}

// ---- The service --------------------------------------------------------------------------

TEST_F(OpenFixture, SideConnectionIsAuxiliaryAndWithoutWorkspace)
{
    ASSERT_EQ(open_and_wait(), std::vector<SQLDriverStatus>{SQL_DRIVER_STATUS_ACTIVE});
    const int ready_before = static_cast<int>(workspace.ready.size());
    std::shared_ptr<ConnectionService> side;
    bool delivered = false;
    service->open_side_connection([&](const auto& result) {
        side = result;
        delivered = true;
    });
    drive_until([&] { return delivered; });
    ASSERT_TRUE(side);
    EXPECT_TRUE(side->get_is_auxiliary());
    EXPECT_TRUE(side->get_driver()->is_auxiliary_connection());
    EXPECT_EQ(side->get_driver()->workspace, nullptr);
    EXPECT_NE(side->get_driver(), service->get_driver());
    EXPECT_EQ(static_cast<int>(workspace.ready.size()), ready_before) << "the side open reached the workspace";
    side->shutdown();

    // Not attempted while the main connection asks for its password.
    conn->set_db_use_command_line_password(1);
    delivered = false;
    service->open_side_connection([&](const auto& result) {
        side = result;
        delivered = true;
    });
    drive_until([&] { return delivered; });
    EXPECT_FALSE(side);
    EXPECT_EQ(drivers.size(), 2u);
}

TEST_F(OpenFixture, ShutdownClearsSecretsAndIsAliveWithoutFacade)
{
    service->temp_password = std::string("x");
    service->temp_access_token = std::string("y");
    service->shutdown();
    service->shutdown();
    EXPECT_TRUE(service->is_shutdown);
    EXPECT_FALSE(service->temp_password);
    EXPECT_FALSE(service->temp_access_token);
    bool alive = false;
    bool done = false;
    service->is_alive([&](bool value) {
        alive = value;
        done = true;
    });
    drive_until([&] { return done; });
    EXPECT_TRUE(alive);
}

TEST_F(OpenFixture, OpenRepairsTheColourInMemoryForAuxiliaryServices)
{
    ConnectionService::dark_theme = [] { return true; };
    auto side = ConnectionService::create(&workspace, true);
    conn->set_color(std::string("rgb(248,248,248)"));
    side->open(conn, std::nullopt);
    EXPECT_EQ(conn->get_color(), "rgb(104,107,111)");
    conn->set_color(std::string("transparent"));
    side->open(conn, std::nullopt);
    EXPECT_EQ(conn->get_color(), "transparent");
    side->shutdown();
    ConnectionService::dark_theme = [] { return false; };
}

TEST(ConnectionServiceRedisNames, ImportAndExportForms)
{
    const std::vector<std::pair<std::optional<std::string>, std::string>> import = {
        {std::nullopt, "db0"}, {"", "db0"}, {"  DB3  ", "db3"}, {"5", "db5"}, {"db07", "db7"},
        {"db08", "db08"}, {"db0x1F", "db31"}, {"db-1", "db-1"}, {"cache", "cache"},
    };
    for (const auto& [in, out] : import)
        EXPECT_EQ(ConnectionService::normalize_redis_db_name_for_import(in), out) << in.value_or("(unset)");
    const std::vector<std::pair<std::optional<std::string>, std::string>> exported = {
        {"db5", "5"}, {"", "0"}, {"cache", "cache"},
    };
    for (const auto& [in, out] : exported)
        EXPECT_EQ(ConnectionService::normalize_redis_db_name_for_export(in), out) << in.value_or("(unset)");
}

} // namespace
} // namespace Ostrel::Test
