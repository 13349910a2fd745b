// The logger in debug mode against the plain C library doing the same work:
// format the message, stamp it with the local time and write one line.
#include "logger.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

FILE* sink()
{
    static FILE* null_file = std::fopen("/dev/null", "w");
    return null_file;
}

void write_to_sink(const gchar* text)
{
    std::fputs(text, sink());
}

void ours_debug_line(benchmark::State& state)
{
    Ostrel::enable_debug_log = true;
    GPrintFunc previous = g_set_print_handler(write_to_sink);
    int row = 0;
    for (auto _ : state) {
        Ostrel::Logger::log_debug("fetched row %d of %s in %.3f ms", ++row, "public.orders", 0.25);
    }
    g_set_print_handler(previous);
}

void peer_debug_line(benchmark::State& state)
{
    int row = 0;
    for (auto _ : state) {
        char message[256];
        std::snprintf(message, sizeof message, "fetched row %d of %s in %.3f ms", ++row, "public.orders", 0.25);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        std::fprintf(sink(), "[DEBUG] [%s] %s \n", stamp, message);
    }
}

void ours_disabled(benchmark::State& state)
{
    Ostrel::enable_debug_log = false;
    int row = 0;
    for (auto _ : state) {
        Ostrel::Logger::log_debug("fetched row %d of %s", ++row, "public.orders");
    }
}

void peer_disabled(benchmark::State& state)
{
    volatile bool enabled = false;
    int row = 0;
    for (auto _ : state) {
        if (enabled) {
            std::fprintf(sink(), "fetched row %d of %s", ++row, "public.orders");
        }
        benchmark::DoNotOptimize(row);
    }
}

} // namespace

BENCHMARK(ours_debug_line)->Name("ours/debug_line");
BENCHMARK(peer_debug_line)->Name("peer/debug_line");
BENCHMARK(ours_disabled)->Name("ours/disabled");
BENCHMARK(peer_disabled)->Name("peer/disabled");
