// Reading a whole PostgreSQL table into a complete result, against psql
// printing the same statement.
//
// Ours: PostgreSQLDriver::execute_query("SELECT * FROM bench_rows") over a
// verified TLS connection to the test server: 1,000,000 rows of 7 columns
// (int, bigint, numeric, text, timestamptz, bool, bytea), every row
// converted and kept in the result.
// Peer: `psql -XAt -c` of the same statement on the same connection
// settings, its output sent to /dev/null, started and waited for.
//
// Each case runs three times and counts by its median. The line "memory:"
// gives the peak resident memory that one complete result adds to our
// process, against psql's whole peak resident memory for the same rows.
#include "bench_main.hpp"
#include "pg-bench-support.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <algorithm>

namespace {

using namespace OstrelPgBench;

const std::string statement = "SELECT * FROM bench_rows";

std::shared_ptr<Ostrel::SQLResult> fetch_all()
{
    auto result = workload().driver->execute_query(nullptr, statement);
    if (result->status != Ostrel::SQL_RESULT_STATUS_OK || !result->rows ||
        result->rows->size() != static_cast<size_t>(row_count)) {
        std::fprintf(stderr, "pg-fetch: unexpected result: %s\n", result->message.value_or("").c_str());
        std::abort();
    }
    return result;
}

struct Memory {
    double ours = 0;
    double psql = 0;
};

Memory& memory()
{
    static Memory measured = [] {
        workload();
        const OstrelBench::PeakGrowth peak;
        auto result = fetch_all();
        Memory m;
        m.ours = peak.bytes();
        return m;
    }();
    return measured;
}

void ours_fetch(benchmark::State& state)
{
    memory();
    OstrelBench::time_fetch(state, fetch_all);
}

void peer_psql(benchmark::State& state)
{
    memory();
    for (auto _ : state) {
        const long peak = run_psql(statement);
        memory().psql = std::max(memory().psql, static_cast<double>(peak) * 1024.0);
    }
}

const bool memory_registered = OstrelBench::add_case_summary_line("select_all_1m_rows_7_columns", [] {
    const Memory& m = memory();
    char line[200];
    std::snprintf(line, sizeof line, "memory: ours peak RSS growth %.1f MB, psql peak RSS %.1f MB (%.2fx)",
                  m.ours / 1e6, m.psql / 1e6, m.psql > 0 ? m.ours / m.psql : 0.0);
    return std::string(line);
});

} // namespace

BENCHMARK(ours_fetch)->Name("ours/select_all_1m_rows_7_columns")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(peer_psql)->Name("peer/select_all_1m_rows_7_columns")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
