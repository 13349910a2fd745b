// Main of every benchmark program: benchmarks come in pairs named
// "ours/<case>" and "peer/<case>"; after the usual report, the last line is
// "ratio: X", the geometric mean over the cases of ours / peer real time.
// A case run with repetitions counts by its median.
// A benchmark may register extra summary lines (bench_main.hpp); they come
// right before "ratio:".
#include "bench_main.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace OstrelBench {

namespace {

std::vector<SummaryLine>& summary_lines()
{
    static std::vector<SummaryLine> lines;
    return lines;
}

// A value of /proc/self/status in kilobytes ("VmHWM", "VmRSS"); -1 without it.
long status_kb(const char* key)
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

} // namespace

bool add_summary_line(SummaryLine line)
{
    summary_lines().push_back(std::move(line));
    return true;
}

bool add_case_summary_line(std::string case_name, std::function<std::string()> line)
{
    return add_summary_line([case_name = std::move(case_name), line = std::move(line)](
                                const CaseTimes& ours, const CaseTimes&) -> std::optional<std::string> {
        if (ours.find(case_name) == ours.end())
            return std::nullopt;
        return line();
    });
}

PeakGrowth::PeakGrowth()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    before_kb_ = status_kb("VmRSS");
}

double PeakGrowth::bytes() const
{
    return static_cast<double>(status_kb("VmHWM") - before_kb_) * 1024.0;
}

} // namespace OstrelBench

namespace {

class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // A case run with repetitions counts by the median of its
            // repetitions, which shrugs off a disturbed repetition.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            const auto slash = name.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string side = name.substr(0, slash);
            const std::string key = name.substr(slash + 1);
            auto& times = side == "ours" ? (median ? ours_median : ours)
                                         : (median ? peer_median : peer);
            if (side == "ours" || side == "peer") {
                times[key] = run.GetAdjustedRealTime();
            }
        }
    }

    // The times by case: the median where there were repetitions, else the
    // single run.
    void settle()
    {
        for (const auto& [key, time] : ours_median) {
            ours[key] = time;
        }
        for (const auto& [key, time] : peer_median) {
            peer[key] = time;
        }
    }

    std::map<std::string, double> ours;
    std::map<std::string, double> peer;

private:
    std::map<std::string, double> ours_median;
    std::map<std::string, double> peer_median;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.settle();

    double log_sum = 0;
    int pairs = 0;
    for (const auto& [key, time] : reporter.ours) {
        auto other = reporter.peer.find(key);
        if (other == reporter.peer.end() || other->second <= 0 || time <= 0) {
            continue;
        }
        std::printf("%s: ours/peer = %.3f\n", key.c_str(), time / other->second);
        log_sum += std::log(time / other->second);
        ++pairs;
    }
    if (pairs == 0) {
        std::fprintf(stderr, "no ours/peer pair of benchmarks ran\n");
        return 1;
    }
    for (const auto& line : OstrelBench::summary_lines()) {
        if (auto text = line(reporter.ours, reporter.peer)) {
            std::printf("%s\n", text->c_str());
        }
    }
    std::printf("ratio: %.3f\n", std::exp(log_sum / pairs));
    return 0;
}
