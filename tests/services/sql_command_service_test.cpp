#include "history_fixture.hpp"

#include "../drivers/mysql_test_driver.hpp"
#include "../drivers/postgresql_test_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/sql_database.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/file_compression.hpp"
#include "services/password_service.hpp"
#include "services/sql_command_service.hpp"

#include <csignal>
#include <fstream>

namespace Ostrel::Test {
namespace {

using Services::SQLCommandService;

// What a service reported: its output lines and completions.
struct Recorder {
    explicit Recorder(SQLCommandService& service)
    {
        service.signal_command_output().connect([this](const std::string& line) { output += line; });
        service.signal_command_completed().connect([this](int status) { completions.push_back(status); });
    }
    std::string output;
    std::vector<int> completions;
};

std::shared_ptr<Models::DriverModel> facade(const std::string& driver_name,
                                            std::shared_ptr<SQLProtocol> connection = nullptr)
{
    auto conn = Models::ConnectionModel::create();
    conn->set_db_driver(driver_name);
    auto model = Models::DriverModel::create(conn);
    model->connection = std::move(connection);
    return model;
}

bool process_gone(pid_t pid)
{
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    return status.empty() || status.find("State:\tZ") != std::string::npos;
}

// Restores an environment variable when the test ends.
struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value) : name(name)
    {
        if (const char* old = g_getenv(name))
            previous = old;
        g_setenv(name, value.c_str(), TRUE);
    }
    ~ScopedEnv()
    {
        if (previous)
            g_setenv(name, previous->c_str(), TRUE);
        else
            g_unsetenv(name);
    }
    const char* name;
    std::optional<std::string> previous;
};

class SQLCommandTest : public HistoryHome {
protected:
    // Runs `argv` to its end; false when no completion came.
    bool run(SQLCommandService& service, std::vector<std::string> argv,
             const std::shared_ptr<Models::DriverModel>& driver, const std::string& password = {})
    {
        bool done = false;
        service.run_command(std::move(argv), driver, password, [&] { done = true; });
        return run_until([&] { return done; }, std::chrono::seconds(60));
    }
    // A folder with an executable `name` that runs `script`, put first in PATH.
    void fake_tool(const std::string& name, const std::string& script)
    {
        bin = home + "/bin";
        g_mkdir_with_parents(bin.c_str(), 0700);
        put(bin + "/" + name, "#!/bin/sh\n" + script);
        g_chmod((bin + "/" + name).c_str(), 0700);
        path.emplace("PATH", bin + ":" + Glib::getenv("PATH"));
    }
    std::string bin;
    std::optional<ScopedEnv> path;
};

TEST_F(SQLCommandTest, VerboseFlagAndToolVersions)
{
    EXPECT_EQ(SQLCommandService::with_verbose(""), "--verbose");
    EXPECT_EQ(SQLCommandService::with_verbose(" \t\n"), "--verbose");
    EXPECT_EQ(SQLCommandService::with_verbose("--no-owner"), "--no-owner --verbose");
    EXPECT_EQ(SQLCommandService::with_verbose("-v --clean"), "-v --clean");
    EXPECT_EQ(SQLCommandService::with_verbose("--clean\t--verbose"), "--clean\t--verbose");
    EXPECT_EQ(SQLCommandService::with_verbose("--verbose=1"), "--verbose=1 --verbose");

    const std::vector<std::string> versions = {"17", "16", "14", "12"};
    EXPECT_EQ(SQLCommandService::postgresql_tool_version("PostgreSQL 9.1.24", versions), "14");
    EXPECT_EQ(SQLCommandService::postgresql_tool_version("PostgreSQL 9.2 on x86", versions), "16");
    EXPECT_EQ(SQLCommandService::postgresql_tool_version("PostgreSQL 15.4", versions), "16");
    EXPECT_EQ(SQLCommandService::postgresql_tool_version("PostgreSQL 17.2", versions), "17");
    EXPECT_EQ(SQLCommandService::postgresql_tool_version("MySQL 8.0", versions), std::nullopt);
    EXPECT_EQ(SQLCommandService::postgresql_tool_version("PostgreSQL 8", {"15.1", "14.2", "14.9"}), "14.2");
    EXPECT_EQ(SQLCommandService::postgresql_tool_version("PostgreSQL 8", {"15"}), std::nullopt);
}

TEST_F(SQLCommandTest, CommandAvailabilityFollowsWhatWhichPrints)
{
    EXPECT_TRUE(SQLCommandService::is_command_available("sh"));
    EXPECT_FALSE(SQLCommandService::is_command_available(unique_name("no-such-tool")));
    EXPECT_FALSE(SQLCommandService::is_command_available("'unterminated"));
    // "which" that prints nothing but succeeds: not available.
    fake_tool("which", "exit 0\n");
    EXPECT_FALSE(SQLCommandService::is_command_available("pg_dump"));
    fake_tool("which", "echo /somewhere/pg_dump; exit 1\n");
    EXPECT_TRUE(SQLCommandService::is_command_available("pg_dump"));
}

TEST_F(SQLCommandTest, StreamsBothPipesAndReportsTheExitStatus)
{
    SQLCommandService service;
    Recorder recorder(service);
    ASSERT_TRUE(run(service, {"sh", "-c", "echo out; echo err >&2; printf 'bad\\377\\n'; printf tail; exit 3"},
                    facade("PostgreSQL")));
    EXPECT_NE(recorder.output.find("out\n"), std::string::npos);
    EXPECT_NE(recorder.output.find("err\n"), std::string::npos);
    EXPECT_NE(recorder.output.find("bad\xEF\xBF\xBD\n"), std::string::npos);
    EXPECT_NE(recorder.output.find("tail\n"), std::string::npos);
    EXPECT_EQ(recorder.completions, std::vector<int>{3});

    // Killed by a signal counts as 1.
    Recorder killed(service);
    ASSERT_TRUE(run(service, {"sh", "-c", "kill -TERM $$"}, facade("PostgreSQL")));
    EXPECT_EQ(killed.completions, std::vector<int>{1});
}

TEST_F(SQLCommandTest, RunsThatCannotStartStillComplete)
{
    SQLCommandService service;
    Recorder recorder(service);
    ASSERT_TRUE(run(service, {unique_name("no-such-tool")}, facade("PostgreSQL")));
    EXPECT_EQ(recorder.output.rfind("Error: ", 0), 0u) << recorder.output;
    EXPECT_EQ(recorder.completions, std::vector<int>{-1});

    Recorder empty(service);
    ASSERT_TRUE(run(service, {}, facade("PostgreSQL")));
    EXPECT_EQ(empty.completions, std::vector<int>{-1});

    // A facade without a driver, and a driver without dump tools.
    Recorder closed(service);
    bool done = false;
    service.dump_database(facade("PostgreSQL"), SQLDatabase::create("db"), home + "/out", "", "", false,
                          [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(closed.output, "Connection closed\n");
    EXPECT_EQ(closed.completions, std::vector<int>{-1});
}

TEST_F(SQLCommandTest, NoShellEverSeesTheArguments)
{
    SQLCommandService service;
    Recorder recorder(service);
    const std::string marker = home + "/pwned";
    ASSERT_TRUE(run(service, {"echo", "x; touch " + marker, "$(touch " + marker + ")"}, facade("MySQL")));
    EXPECT_EQ(recorder.output, "x; touch " + marker + " $(touch " + marker + ")\n");
    EXPECT_FALSE(exists(marker));
}

TEST_F(SQLCommandTest, CancelKillsTheWholeGroupAndRemovesThePasswordFile)
{
    const std::string pid_file = home + "/grandchild.pid";
    fake_tool("pg_dump", "echo \"$PGPASSFILE\"\nsleep 300 &\necho $! > '" + pid_file + "'\n"
                         "sleep 300 | cat\n");
    SQLCommandService service;
    Recorder recorder(service);
    bool done = false;
    service.run_command({"pg_dump"}, facade("PostgreSQL"), "s3cret", [&] { done = true; });
    ASSERT_TRUE(run_until([&] {
        return exists(pid_file) && !read_file(pid_file).empty() &&
               recorder.output.find('\n') != std::string::npos;
    }));
    const std::string secret = recorder.output.substr(0, recorder.output.find('\n'));
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(read_file(secret), "*:*:*:*:s3cret\n");
    const pid_t grandchild = static_cast<pid_t>(std::stol(read_file(pid_file)));

    service.cancel_current_command();
    ASSERT_TRUE(run_until([&] { return done; }));
    EXPECT_NE(recorder.output.find("Command was cancelled\n"), std::string::npos);
    EXPECT_EQ(recorder.completions, std::vector<int>{-1});
    EXPECT_TRUE(wait_until([&] { return process_gone(grandchild); }));
    EXPECT_FALSE(exists(secret));
    gchar* folder = g_path_get_dirname(secret.c_str());
    EXPECT_FALSE(exists(folder));
    g_free(folder);
}

// Piped runs with stand-in tools: a dump cancelled while its tool writes,
// and restores whose tool reads all, stops reading early, or never reads.
TEST_F(SQLCommandTest, CancelledPipedDumpKeepsTheEarlierFile)
{
    const std::string folder = home + "/dumps";
    ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/out.sql.gz";
    put(file, "earlier dump");
    SQLCommandService service;
    Recorder recorder(service);
    bool done = false;
    SQLCommandService::ToolFiles files;
    files.gzip_output = file;
    service.run_command({"sh", "-c", "echo started >&2; echo 'CREATE TABLE t (a int);'; sleep 300"},
                        facade("MySQL"), "", [&] { done = true; }, files);
    ASSERT_TRUE(run_until([&] { return recorder.output.find("started\n") != std::string::npos; }));
    service.cancel_current_command();
    ASSERT_TRUE(run_until([&] { return done; }));
    run_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(recorder.completions, std::vector<int>{-1});
    EXPECT_NE(recorder.output.find("Command was cancelled\n"), std::string::npos);
    EXPECT_EQ(recorder.output.find("CREATE TABLE"), std::string::npos);
    EXPECT_EQ(read_file(file), "earlier dump");
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (const gchar* name = g_dir_read_name(dir))
        names.push_back(name);
    g_dir_close(dir);
    EXPECT_EQ(names, std::vector<std::string>{"out.sql.gz"}) << "the temporary file is gone";
}

TEST_F(SQLCommandTest, PipedRestoreFeedsTheToolWhateverItDoesWithTheInput)
{
    // Far more than a pipe holds.
    std::string sql;
    for (int i = 0; sql.size() < 2 * 1024 * 1024; ++i)
        sql += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'row');\n";
    const std::string file = home + "/in.sql.gz";
    auto stream = Services::FileCompression::create_output(Gio::File::create_for_path(file), true);
    gsize written = 0;
    stream->write_all(sql, written);
    stream->close();
    const std::string copy = home + "/fed.sql";

    struct Case {
        const char* what;
        std::string script;
        std::vector<int> completions;
        bool cancel;
    };
    const std::vector<Case> cases = {
        {"reads all", "cat > '" + copy + "'", {0}, false},
        {"stops reading", "head -c 10 > /dev/null; exit 5", {5}, false},
        {"never reads", "echo waiting >&2; sleep 300", {-1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SQLCommandService service;
        Recorder recorder(service);
        bool done = false;
        SQLCommandService::ToolFiles files;
        files.gzip_input = file;
        service.run_command({"sh", "-c", c.script}, facade("MySQL"), "", [&] { done = true; }, files);
        if (c.cancel) {
            ASSERT_TRUE(run_until([&] { return recorder.output.find("waiting\n") != std::string::npos; }));
            service.cancel_current_command();
        }
        ASSERT_TRUE(run_until([&] { return done; }));
        run_until([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(recorder.completions, c.completions) << recorder.output;
    }
    EXPECT_TRUE(read_file(copy) == sql) << "the tool got the decompressed file whole";

    // The file is replaced by a damaged one while it is being checked: the
    // tool is fed the file that was checked.
    SQLCommandService service;
    Recorder recorder(service);
    bool done = false;
    SQLCommandService::ToolFiles files;
    files.gzip_input = file;
    g_unlink(copy.c_str());
    service.run_command({"sh", "-c", "cat > '" + copy + "'"}, facade("MySQL"), "", [&] { done = true; }, files);
    const std::string damaged = home + "/damaged.sql.gz";
    put(damaged, std::string("\x1f\x8b", 2) + "not gzip at all");
    ASSERT_EQ(g_rename(damaged.c_str(), file.c_str()), 0);
    ASSERT_TRUE(run_until([&] { return done; }));
    EXPECT_EQ(recorder.completions, std::vector<int>{0}) << recorder.output;
    EXPECT_TRUE(read_file(copy) == sql) << "the tool got the checked file whole";
}

TEST_F(SQLCommandTest, PostgreSQLToolsReadThePasswordFromAPrivateFileOnly)
{
    ScopedEnv leak("PGPASSWORD", "inherited-secret");
    ScopedEnv leak2("MYSQL_PWD", "inherited-secret");
    fake_tool("pg_restore",
              "echo \"file=$PGPASSFILE\"\nstat -c 'mode=%a' \"$PGPASSFILE\"\n"
              "stat -c 'folder=%a' \"$(dirname \"$PGPASSFILE\")\"\ncat \"$PGPASSFILE\"\n"
              "echo \"env=$PGPASSWORD$MYSQL_PWD\"\necho \"args=$*\"\nexit 0\n");
    SQLCommandService service;
    Recorder recorder(service);
    ASSERT_TRUE(run(service, {"pg_restore", "--dbname=postgresql://u@h:1/d"}, facade("PostgreSQL"),
                    "pa:ss\\word with space"));
    EXPECT_NE(recorder.output.find("mode=600\n"), std::string::npos) << recorder.output;
    EXPECT_NE(recorder.output.find("folder=700\n"), std::string::npos);
    EXPECT_NE(recorder.output.find("*:*:*:*:pa\\:ss\\\\word with space\n"), std::string::npos);
    EXPECT_NE(recorder.output.find("env=\n"), std::string::npos);
    EXPECT_NE(recorder.output.find("args=--dbname=postgresql://u@h:1/d\n"), std::string::npos);
    EXPECT_EQ(recorder.output.find("inherited-secret"), std::string::npos);
    EXPECT_EQ(recorder.completions, std::vector<int>{0});
    const std::string file = recorder.output.substr(5, recorder.output.find('\n') - 5);
    EXPECT_FALSE(exists(file));
}

TEST_F(SQLCommandTest, MySQLToolsGetAPrivateOptionFileAsTheirFirstOption)
{
    fake_tool("mariadb-dump",
              "f=${1#--defaults-file=}\necho \"first=$1\"\nstat -c 'mode=%a' \"$f\"\ncat \"$f\"\n"
              "echo \"rest=$2 $3\"\nexit 2\n");
    SQLCommandService service;
    Recorder recorder(service);
    ASSERT_TRUE(run(service, {"mariadb-dump", "-u", "root"}, facade("MariaDB"), "a\"b\\c #d\n"));
    EXPECT_EQ(recorder.output.rfind("first=--defaults-file=", 0), 0u) << recorder.output;
    EXPECT_NE(recorder.output.find("mode=600\n"), std::string::npos);
    EXPECT_NE(recorder.output.find("[client]\npassword=\"a\\\"b\\\\c #d\\n\"\n"), std::string::npos)
        << recorder.output;
    EXPECT_NE(recorder.output.find("rest=-u root\n"), std::string::npos);
    EXPECT_EQ(recorder.completions, std::vector<int>{2});
    const std::string first = recorder.output.substr(0, recorder.output.find('\n'));
    const std::string option_file = first.substr(std::string("first=--defaults-file=").size());
    EXPECT_FALSE(exists(option_file));
    // Its private folder went with it (other tests may have folders of their own).
    gchar* folder = g_path_get_dirname(option_file.c_str());
    EXPECT_EQ(std::string(folder).rfind(std::string(g_get_user_runtime_dir()) + "/ostrel-tool-", 0), 0u) << folder;
    EXPECT_FALSE(exists(folder));
    g_free(folder);

    // No password: no option file at all.
    Recorder none(service);
    ASSERT_TRUE(run(service, {"mariadb-dump", "-u", "root"}, facade("MariaDB"), ""));
    EXPECT_EQ(none.output.rfind("first=-u\n", 0), 0u) << none.output;
}

} // namespace
} // namespace Ostrel::Test
