// Main of every benchmark program: benchmarks come in pairs named
// "ours/<case>" and "peer/<case>"; after the usual report, the last line is
// "ratio: X", the geometric mean over the cases of ours / peer real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string side = name.substr(0, slash);
            const std::string key = name.substr(slash + 1);
            if (side == "ours") {
                ours[key] = run.GetAdjustedRealTime();
            } else if (side == "peer") {
                peer[key] = run.GetAdjustedRealTime();
            }
        }
    }

    std::map<std::string, double> ours;
    std::map<std::string, double> peer;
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
    std::printf("ratio: %.3f\n", std::exp(log_sum / pairs));
    return 0;
}
