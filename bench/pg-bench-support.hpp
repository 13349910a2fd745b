// The workload of the PostgreSQL benchmarks: a table of 1,000,000 rows of
// seven mixed columns on the test server, our driver connected to it, and
// psql run on the same connection settings as the peer.
#pragma once

#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_result.hpp"
#include "models/connection_params.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <libpq-fe.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace OstrelPgBench {

constexpr int row_count = 1'000'000;

inline std::string env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) {
        std::fprintf(stderr, "%s is not set: run through scripts/bench\n", name);
        std::exit(1);
    }
    return value;
}

struct Workload {
    std::string folder;
    std::string passfile;
    std::string conninfo; // without the password
    std::shared_ptr<Ostrel::Drivers::PostgreSQLDriver> driver = std::make_shared<Ostrel::Drivers::PostgreSQLDriver>();

    Workload()
    {
        gchar* dir = g_dir_make_tmp("ostrel-pg-bench-XXXXXX", nullptr);
        folder = dir;
        g_free(dir);
        // psql reads the password from a private file.
        passfile = folder + "/pgpass";
        {
            std::ofstream out(passfile);
            out << "*:*:*:*:" << env("OSTREL_TEST_PG_PASSWORD") << "\n";
        }
        g_chmod(passfile.c_str(), 0600);
        conninfo = "host=" + env("OSTREL_TEST_PG_HOST") + " port=" + env("OSTREL_TEST_PG_PORT") +
                   " user=" + env("OSTREL_TEST_PG_USER") + " dbname=postgres sslmode=verify-full sslrootcert=" +
                   env("OSTREL_TEST_PG_SSL_CA");

        Ostrel::Models::ConnectionParams params;
        params.host = env("OSTREL_TEST_PG_HOST");
        params.port = std::stoi(env("OSTREL_TEST_PG_PORT"));
        params.user = env("OSTREL_TEST_PG_USER");
        params.pass = env("OSTREL_TEST_PG_PASSWORD");
        params.name = std::string("postgres");
        params.ssl_mode = 5;
        params.ssl_key_path_3 = env("OSTREL_TEST_PG_SSL_CA");
        driver->init_connection(params);
        if (driver->get_status() != Ostrel::SQL_DRIVER_STATUS_ACTIVE) {
            std::fprintf(stderr, "pg bench: %s\n", driver->get_message().c_str());
            std::abort();
        }
        const std::string fill =
            "DROP TABLE IF EXISTS bench_rows; "
            "CREATE TABLE bench_rows (id int PRIMARY KEY, big bigint, amount numeric(12,2), label text, "
            "at timestamptz, flag bool, payload bytea); "
            "INSERT INTO bench_rows SELECT g, g::bigint * 1000003, (g * 0.25)::numeric(12,2), 'customer ' || g, "
            "timestamptz '2020-01-01 00:00:00+00' + g * interval '1 second', g % 2 = 0, "
            "decode(lpad(to_hex(g), 8, '0'), 'hex') FROM generate_series(1, " +
            std::to_string(row_count) + ") g";
        auto filled = driver->execute_query_plain(nullptr, fill);
        if (filled->status == Ostrel::SQL_RESULT_STATUS_OK)
            filled = driver->execute_query_plain(nullptr, "VACUUM ANALYZE bench_rows");
        if (filled->status != Ostrel::SQL_RESULT_STATUS_OK) {
            std::fprintf(stderr, "pg bench: %s\n", filled->message.value_or("").c_str());
            std::abort();
        }
    }
    ~Workload()
    {
        driver->close();
        g_remove(passfile.c_str());
        g_rmdir(folder.c_str());
    }
};

inline Workload& workload()
{
    static Workload built;
    return built;
}

// Runs psql -XAt on `sql` with its output sent to /dev/null, waits for it
// and returns its peak resident memory in kilobytes.
inline long run_psql(const std::string& sql)
{
    Workload& w = workload();
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        setenv("PGPASSFILE", w.passfile.c_str(), 1);
        execlp("psql", "psql", "-XAt", "-d", w.conninfo.c_str(), "-c", sql.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "pg bench: psql failed\n");
        std::abort();
    }
    return usage.ru_maxrss;
}

// A value of /proc/self/status in kilobytes ("VmHWM", "VmRSS").
inline long status_kb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    }
    return -1;
}

} // namespace OstrelPgBench
