// Services of the shared benchmark main (bench_main.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace OstrelBench {

// Real time per iteration of each case that ran, by case name (the part
// after "ours/" or "peer/"), in the unit the benchmark reports.
using CaseTimes = std::map<std::string, double>;

// Makes one extra summary line ("name: value") from the times of a run, or
// nothing when the cases it needs did not run.
using SummaryLine = std::function<std::optional<std::string>(const CaseTimes& ours,
                                                             const CaseTimes& peer)>;

// Registers a line that the main prints after the per-case ratios and before
// the final "ratio:" line, which always stays last. Meant for static
// initialisers: `static const bool registered = OstrelBench::add_summary_line(...)`.
bool add_summary_line(SummaryLine line);

// Registers a summary line made by `line` that is printed when the case
// "ours/<case_name>" ran.
bool add_case_summary_line(std::string case_name, std::function<std::string()> line);

// Times one call of `fetch` per iteration; handing what it returns back to
// the allocator is left out of the time (a peer's process exits without
// freeing its memory).
template <class Fetch>
void time_fetch(benchmark::State& state, Fetch fetch)
{
    for (auto _ : state) {
        auto result = fetch();
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    }
}

// How far this process's peak resident memory rises above its resident
// memory at the moment the object is made: making it resets the kernel's
// peak to the current size (Linux).
class PeakGrowth {
public:
    PeakGrowth();
    // The rise so far, in bytes.
    double bytes() const;

private:
    long before_kb_ = 0;
};

} // namespace OstrelBench
