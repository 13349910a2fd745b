// Reading a whole SQLite table into a complete result, against the sqlite3
// command-line program printing the same table.
//
// Ours: SQLiteDriver::execute_query("SELECT * FROM t") on a file of
// 1,000,000 rows of 7 columns (integers, texts, reals, NULLs and blobs): every
// row converted and kept in the result.
// Peer: the process `sqlite3 <file> 'select * from t'` with its output sent
// to /dev/null, started and waited for.
//
// Each case runs three times and counts by its median. The line "memory: ..."
// gives the peak resident memory that one complete result adds, against the
// size of the rows as text (every cell's text, blobs as hexadecimal).
#include "bench_main.hpp"

#include "drivers/sql_field.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/connection_params.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace Ostrel;

constexpr int row_count = 1'000'000;

struct Workload {
    std::string folder;
    std::string file;
    std::shared_ptr<Drivers::SQLiteDriver> driver = std::make_shared<Drivers::SQLiteDriver>();

    Workload()
    {
        gchar* dir = g_dir_make_tmp("ostrel-sqlite-bench-XXXXXX", nullptr);
        folder = dir;
        g_free(dir);
        file = folder + "/fetch.db";
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        char* error = nullptr;
        const std::string fill =
            "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, note TEXT, "
            "data BLOB, created TEXT);"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
            std::to_string(row_count) +
            ") INSERT INTO t SELECT x, 'customer ' || x, x % 1000, x * 0.25, "
            "CASE WHEN x % 5 = 0 THEN NULL ELSE 'note ' || (x % 97) END, "
            "CAST(printf('%08x', x) AS BLOB), datetime(1600000000 + x, 'unixepoch') FROM c;";
        if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite-fetch: %s\n", error ? error : "");
            std::abort();
        }
        sqlite3_close(db);
        Models::ConnectionParams params;
        params.path = file;
        driver->init_connection(params);
        if (driver->get_status() != SQL_DRIVER_STATUS_ACTIVE) {
            std::fprintf(stderr, "sqlite-fetch: %s\n", driver->get_message().c_str());
            std::abort();
        }
    }
    ~Workload()
    {
        driver->close();
        unlink(file.c_str());
        rmdir(folder.c_str());
    }
};

Workload& workload()
{
    static Workload built;
    return built;
}

// Peak resident growth of one complete result and the size of its text,
// measured once on a fresh heap before any case runs.
struct Memory {
    double growth = 0;
    double text = 0;
};

std::shared_ptr<SQLResult> fetch_all()
{
    auto result = workload().driver->execute_query(nullptr, "SELECT * FROM t");
    if (result->status != SQL_RESULT_STATUS_OK || !result->rows ||
        result->rows->size() != static_cast<size_t>(row_count)) {
        std::fprintf(stderr, "sqlite-fetch: unexpected result\n");
        std::abort();
    }
    return result;
}

const Memory& memory()
{
    static const Memory measured = [] {
        workload();
        const OstrelBench::PeakGrowth peak;
        auto result = fetch_all();
        Memory m;
        m.growth = peak.bytes();
        for (const auto& row : *result->rows) {
            for (const auto& column : row->columns()) {
                const auto value = row->stored_view(static_cast<uint32_t>(column->index));
                m.text += value ? static_cast<double>(value->size()) : 0;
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

void peer_cli(benchmark::State& state)
{
    const std::string file = workload().file;
    for (auto _ : state) {
        gchar* argv[] = {const_cast<gchar*>("sqlite3"), const_cast<gchar*>(file.c_str()),
                         const_cast<gchar*>("select * from t"), nullptr};
        gint status = 0;
        GError* error = nullptr;
        if (!g_spawn_sync(nullptr, argv, nullptr,
                          GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                          nullptr, nullptr, nullptr, &status, &error) ||
            status != 0) {
            std::fprintf(stderr, "sqlite-fetch: sqlite3 failed\n");
            std::abort();
        }
    }
}

const bool memory_registered = OstrelBench::add_case_summary_line("select_all_1m_rows_7_columns", [] {
    const Memory& m = memory();
    char line[160];
    std::snprintf(line, sizeof line, "memory: peak RSS growth %.1f MB for %.1f MB of row text (%.2fx)",
                  m.growth / 1e6, m.text / 1e6, m.growth / m.text);
    return std::string(line);
});

} // namespace

BENCHMARK(ours_fetch)->Name("ours/select_all_1m_rows_7_columns")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(peer_cli)->Name("peer/select_all_1m_rows_7_columns")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
