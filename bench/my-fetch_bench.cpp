// Reading a whole MariaDB table into a complete result, against the mariadb
// command-line client printing the same table.
//
// Ours: MariaDBDriver::execute_query("SELECT * FROM t") on a table of
// 1,000,000 rows of 7 columns (integers, texts, a decimal, NULLs, binary
// strings and datetimes) over the test server's TLS: every row converted and
// kept in the result.
// Peer: the process `mariadb -e 'SELECT * FROM t'` (buffered, its default)
// over the same TLS, its output sent to /dev/null, started and waited for.
//
// Each case runs three times and counts by its median. The line "memory:
// ..." compares the peak resident memory that one complete result adds with
// the peak resident memory of the client's whole process.
#include "bench_main.hpp"

#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_tls_options.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "models/connection_params.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <mysql.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace Ostrel;

constexpr int row_count = 1'000'000;

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) {
        std::fprintf(stderr, "%s is not set: run through scripts/bench\n", name);
        std::exit(1);
    }
    return value;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "my-fetch: %s\n", what.c_str());
    std::abort();
}

struct Workload {
    std::string host = env("OSTREL_TEST_MYSQL_HOST");
    std::string port = env("OSTREL_TEST_MYSQL_PORT");
    std::string user = env("OSTREL_TEST_MYSQL_USER");
    std::string password = env("OSTREL_TEST_MYSQL_PASSWORD");
    std::string ca = env("OSTREL_TEST_MYSQL_SSL_CA");
    std::string database = "my_fetch_bench";
    std::string folder;
    std::string options_file;
    std::shared_ptr<Drivers::MariaDBDriver> driver = std::make_shared<Drivers::MariaDBDriver>();

    Workload()
    {
        gchar* dir = g_dir_make_tmp("ostrel-my-bench-XXXXXX", nullptr);
        folder = dir;
        g_free(dir);
        // The client's password in an option file, as the program's tools get it.
        options_file = folder + "/client.cnf";
        std::ofstream(options_file) << "[client]\npassword=\"" << password << "\"\n";
        g_chmod(options_file.c_str(), 0600);

        MYSQL* admin = mysql_init(nullptr);
        mysql_options(admin, MYSQL_OPT_SSL_CA, ca.c_str());
        if (!mysql_real_connect(admin, host.c_str(), user.c_str(), password.c_str(), nullptr,
                                static_cast<unsigned>(std::stoul(port)), nullptr, CLIENT_MULTI_STATEMENTS))
            fail(mysql_error(admin));
        const std::string fill =
            "DROP DATABASE IF EXISTS " + database + "; CREATE DATABASE " + database + "; USE " + database +
            "; CREATE TABLE t (id int PRIMARY KEY, name varchar(40), qty int, price decimal(12,2), note text,"
            " data varbinary(8), created datetime) CHARACTER SET utf8mb4;"
            " INSERT INTO t SELECT seq, CONCAT('customer ', seq), seq % 1000, seq * 0.25,"
            " IF(seq % 5 = 0, NULL, CONCAT('note ', seq % 97)), UNHEX(LPAD(HEX(seq), 8, '0')),"
            " FROM_UNIXTIME(1600000000 + seq) FROM seq_1_to_" + std::to_string(row_count) + ";";
        if (mysql_query(admin, fill.c_str()) != 0)
            fail(mysql_error(admin));
        do {
            if (MYSQL_RES* res = mysql_store_result(admin))
                mysql_free_result(res);
            if (mysql_errno(admin) != 0)
                fail(mysql_error(admin));
        } while (mysql_next_result(admin) == 0);
        mysql_close(admin);

        Models::ConnectionParams params;
        params.host = host;
        params.tls_server_name = host;
        params.port = std::stoi(port);
        params.user = user;
        params.pass = password;
        params.name = database;
        params.ssl_mode = Drivers::MYSQL_TLS_MODE_VERIFY_IDENTITY;
        params.ssl_key_path_3 = ca;
        driver->init_connection(params);
        if (driver->get_status() != SQL_DRIVER_STATUS_ACTIVE)
            fail(driver->get_message());
    }
    ~Workload()
    {
        driver->execute_query(nullptr, "DROP DATABASE IF EXISTS " + database);
        driver->close();
        g_unlink(options_file.c_str());
        g_rmdir(folder.c_str());
    }
};

Workload& workload()
{
    static Workload built;
    return built;
}

std::shared_ptr<SQLResult> fetch_all()
{
    auto result = workload().driver->execute_query(nullptr, "SELECT * FROM t");
    if (result->status != SQL_RESULT_STATUS_OK || !result->rows ||
        result->rows->size() != static_cast<size_t>(row_count))
        fail("unexpected result: " + result->message.value_or(""));
    return result;
}

// Runs the client once; its exit status.
int run_client()
{
    Workload& w = workload();
    const std::string defaults = "--defaults-file=" + w.options_file;
    const std::string ca = "--ssl-ca=" + w.ca;
    const std::string query = "SELECT * FROM " + w.database + ".t";
    const char* argv[] = {"mariadb", defaults.c_str(), "-h", w.host.c_str(), "-P", w.port.c_str(), "-u",
                          w.user.c_str(), ca.c_str(), "--ssl-verify-server-cert", "-e", query.c_str(), nullptr};
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr, nullptr, nullptr,
                      nullptr, &status, &error))
        fail(error ? error->message : "mariadb could not be started");
    return status;
}

// Peak resident growth of one complete result, the client's peak resident
// memory and the size of the rows as text, measured once before any case
// runs.
struct Memory {
    double ours = 0;
    double client = 0;
    double text = 0;
};

const Memory& memory()
{
    static const Memory measured = [] {
        workload();
        Memory m;
        // The client first, while this process is small: a child counts the
        // pages it shares with its parent until it has started the client.
        if (run_client() != 0)
            fail("the mariadb client failed");
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        m.client = static_cast<double>(usage.ru_maxrss) * 1024.0;

        {
            const OstrelBench::PeakGrowth peak;
            auto result = fetch_all();
            m.ours = peak.bytes();
            for (const auto& row : *result->rows) {
                for (uint32_t i = 0; i < 7; ++i) {
                    const auto value = row->stored_view(i);
                    m.text += value ? static_cast<double>(value->size()) : 0;
                }
            }
        }
        return m;
    }();
    return measured;
}

void ours_fetch(benchmark::State& state)
{
    memory();
    OstrelBench::time_fetch(state, fetch_all);
}

void peer_client(benchmark::State& state)
{
    memory();
    for (auto _ : state) {
        if (run_client() != 0)
            fail("the mariadb client failed");
    }
}

const bool memory_registered = OstrelBench::add_case_summary_line("select_all_1m_rows_7_columns", [] {
    const Memory& m = memory();
    char line[200];
    std::snprintf(line, sizeof line,
                  "memory: peak RSS growth %.1f MB against the client's peak RSS %.1f MB (%.2fx); %.1f MB of row text",
                  m.ours / 1e6, m.client / 1e6, m.ours / m.client, m.text / 1e6);
    return std::string(line);
});

} // namespace

BENCHMARK(ours_fetch)->Name("ours/select_all_1m_rows_7_columns")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(peer_client)->Name("peer/select_all_1m_rows_7_columns")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
