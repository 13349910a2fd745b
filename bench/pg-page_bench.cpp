// One page of a 1,000,000-row PostgreSQL table far into the table, against
// psql reading the same page.
//
// Ours: PostgreSQLDriver::fetch_rows of bench_rows with the page parameters
// of the table view (300 rows at offset 900,000, ordered by the primary
// key) over the connected driver.
// Peer: `psql -XAt -c` of the same page statement, started and waited for.
#include "bench_main.hpp"
#include "pg-bench-support.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "models/driver_model.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>

namespace {

using namespace OstrelPgBench;

std::shared_ptr<Ostrel::SQLItem> table()
{
    static std::shared_ptr<Ostrel::SQLItem> item = [] {
        auto made = Ostrel::SQLItem::create("public", "bench_rows", Ostrel::SQL_ITEM_TYPE_TABLE, false,
                                            Ostrel::Models::DriverModel::create(nullptr));
        workload().driver->load_meta(nullptr, made);
        return made;
    }();
    return item;
}

std::shared_ptr<Ostrel::SQLQueryParam> page()
{
    auto param = Ostrel::SQLQueryParam::create();
    param->skip = 900'000;
    param->limit = 300;
    return param;
}

void ours_page(benchmark::State& state)
{
    auto item = table();
    auto param = page();
    for (auto _ : state) {
        auto result = workload().driver->fetch_rows(nullptr, item, param);
        if (result->status != Ostrel::SQL_RESULT_STATUS_OK || result->rows->size() != 300) {
            std::fprintf(stderr, "pg-page: unexpected result: %s\n", result->message.value_or("").c_str());
            std::abort();
        }
        benchmark::DoNotOptimize(result);
    }
}

void peer_psql(benchmark::State& state)
{
    const std::string statement = workload().driver->fetch_rows_query(nullptr, table(), page());
    for (auto _ : state)
        run_psql(statement);
}

} // namespace

BENCHMARK(ours_page)->Name("ours/page_300_rows_at_offset_900000")->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->UseRealTime();
BENCHMARK(peer_psql)->Name("peer/page_300_rows_at_offset_900000")->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->UseRealTime();
