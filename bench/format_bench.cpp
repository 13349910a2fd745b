// Beautifying 1 MB of real SQL in the PostgreSQL dialect.
//
// Ours: Formatter::format over the whole corpus, in process (standard
// style, upper-case keywords, four spaces).
// Peer: the sql-formatter command line of npm ("sql-formatter -l
// postgresql"), run as a whole process on a file holding the same corpus;
// the time includes starting node.
//
// The corpus: pg_dump of a schema that uses most of PostgreSQL (INSERT form,
// without psql's backslash command lines, which the peer cannot read),
// followed by hand-written PostgreSQL queries up to 1 MB. It needs the test
// PostgreSQL server (scripts/bench starts it). The peer is installed with
// npm into build-release/bench-peers when it is missing.
#include "bench_main.hpp"

#include "library/sql_formatter/dialect/postgresql_dialect.hpp"
#include "library/sql_formatter/formatter.hpp"
#include "support/sql_corpus.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#ifndef OSTREL_BENCH_PEERS
#define OSTREL_BENCH_PEERS "bench-peers"
#endif

namespace {

using namespace Ostrel;

struct Corpus {
    std::string text;
    std::string path;
    std::string peer;

    Corpus()
    {
        const char* conninfo = std::getenv("OSTREL_TEST_PG");
        if (!conninfo) {
            std::fprintf(stderr, "format: OSTREL_TEST_PG is not set (run through scripts/bench)\n");
            std::exit(1);
        }
        std::string error;
        text = Test::pg_dump_text(conninfo, "fmt_bench_" + std::to_string(getpid()), true, false, true, &error);
        if (!error.empty()) {
            std::fprintf(stderr, "format: %s\n", error.c_str());
            std::exit(1);
        }
        Test::append_queries(text, 1024 * 1024, true);
        char name[] = "/tmp/ostrel-format-bench-XXXXXX.sql";
        const int fd = mkstemps(name, 4);
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            std::fprintf(stderr, "format: cannot write %s\n", name);
            std::exit(1);
        }
        close(fd);
        path = name;
        peer = std::string(OSTREL_BENCH_PEERS) + "/node_modules/.bin/sql-formatter";
        if (!g_file_test(peer.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
            std::string ignored;
            Test::corpus_detail::run({"npm", "install", "--silent", "--prefix", OSTREL_BENCH_PEERS, "sql-formatter"},
                                     nullptr, &ignored);
        }
        if (!g_file_test(peer.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
            std::fprintf(stderr, "format: %s is missing and npm could not install it\n", peer.c_str());
            std::exit(1);
        }
        std::fprintf(stderr, "format: corpus of %zu bytes\n", text.size());
    }

    ~Corpus() { unlink(path.c_str()); }
};

Corpus& corpus()
{
    static Corpus instance;
    return instance;
}

void BM_ours(benchmark::State& state)
{
    const Corpus& c = corpus();
    auto formatter = Formatter::create(PostgresDialect::create());
    formatter->set_keyword_case(FORMATTER_KEYWORD_CASE_UPPER);
    formatter->set_indent_options("    ", Models::OSTREL_MODELS_INDENT_STYLE_STANDARD);
    std::size_t written = 0;
    for (auto _ : state) {
        const std::string result = formatter->format(c.text);
        written = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text.size()));
    state.counters["out_bytes"] = static_cast<double>(written);
}

void BM_peer(benchmark::State& state)
{
    const Corpus& c = corpus();
    for (auto _ : state) {
        std::string output;
        std::string error;
        if (!Test::corpus_detail::run({c.peer, "-l", "postgresql", c.path}, &output, &error)) {
            state.SkipWithError(("sql-formatter failed: " + error.substr(0, 300)).c_str());
            return;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text.size()));
}

} // namespace

BENCHMARK(BM_ours)->Name("ours/format_1mb")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_peer)->Name("peer/format_1mb")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
