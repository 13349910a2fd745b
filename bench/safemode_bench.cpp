// Classifying every statement of a large SQL script before it is sent.
//
// Ours: read the script, cut it into statements with the PostgreSQL rules of
// the statement splitter, then for each statement run the no-WHERE check
// (the unconditional-write lexer and detector) and the safe-mode read test.
// Peer: python3-sqlparse parsing the same script and typing each statement
// (`sqlparse.parse` and `get_type`), run as a whole process by
// /usr/bin/python3.
//
// The script (about 100 MB: SELECT, INSERT, UPDATE and DELETE with and
// without WHERE, common table expressions, line and block comments, strings
// with semicolons and quotes, dollar-quoted strings and function bodies) is
// generated once with a fixed seed and cached under build-release/.
//
// sqlparse needs minutes and gigabytes for 100 MB, so the peer parses the
// first part of the same script (OSTREL_SAFEMODE_PEER_MB, default 4 MB, cut at
// a statement end) and its time is scaled by the byte ratio to the whole
// script; the line "peer-scale: X" gives that factor. Python's start-up is
// inside the peer's time and is scaled with it, which favours neither side
// much at this size.
#include "bench_main.hpp"

#include "services/no_where_warning.hpp"
#include "services/safe_mode_service.hpp"
#include "services/unconditional_write_detector.hpp"
#include "tokenizer/tokenizer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Ostrel;

constexpr size_t script_bytes = 100u * 1024u * 1024u;
const std::string driver = "PostgreSQL";

std::string cache_folder()
{
    struct stat st {};
    if (stat("build-release", &st) == 0 && S_ISDIR(st.st_mode))
        return "build-release";
    return "/tmp";
}

// One statement of the mix, chosen by `kind`.
void append_statement(std::string& out, unsigned kind, unsigned n)
{
    char buffer[512];
    const unsigned t = n % 97;
    switch (kind % 16) {
    case 0:
        std::snprintf(buffer, sizeof buffer,
                      "SELECT id, name, total FROM orders_%u WHERE customer_id = %u AND note <> 'it''s -- not a "
                      "comment; really';\n",
                      t, n);
        break;
    case 1:
        std::snprintf(buffer, sizeof buffer, "-- report %u: totals per day\nSELECT count(*), sum(total) FROM orders_%u "
                                             "GROUP BY created::date ORDER BY 1 DESC LIMIT 50;\n",
                      n, t);
        break;
    case 2:
        std::snprintf(buffer, sizeof buffer,
                      "INSERT INTO orders_%u (id, name, note) VALUES (%u, 'customer %u', 'text; with semicolon and "
                      "\"quotes\"');\n",
                      t, n, n);
        break;
    case 3:
        std::snprintf(buffer, sizeof buffer, "UPDATE orders_%u SET total = total + 1, updated = now() WHERE id = %u;\n",
                      t, n);
        break;
    case 4:
        std::snprintf(buffer, sizeof buffer, "UPDATE orders_%u SET status = 'archived' /* every row */;\n", t);
        break;
    case 5:
        std::snprintf(buffer, sizeof buffer, "DELETE FROM orders_%u WHERE id = %u AND status IN ('a', 'b');\n", t, n);
        break;
    case 6:
        std::snprintf(buffer, sizeof buffer, "DELETE FROM audit_%u;\n", t);
        break;
    case 7:
        std::snprintf(buffer, sizeof buffer,
                      "WITH recent AS (SELECT id, total FROM orders_%u WHERE created > now() - interval '1 day') "
                      "SELECT r.id, r.total FROM recent r JOIN customers c ON c.id = r.id;\n",
                      t);
        break;
    case 8:
        std::snprintf(buffer, sizeof buffer,
                      "WITH gone AS (DELETE FROM orders_%u WHERE id < %u RETURNING *) SELECT count(*) FROM gone;\n", t,
                      n);
        break;
    case 9:
        std::snprintf(buffer, sizeof buffer, "/* plan check %u */ EXPLAIN SELECT * FROM orders_%u WHERE total > %u;\n",
                      n, t, n % 1000);
        break;
    case 10:
        std::snprintf(buffer, sizeof buffer,
                      "CREATE OR REPLACE FUNCTION touch_%u() RETURNS void AS $body$\nBEGIN\n  UPDATE orders_%u SET "
                      "touched = now();\n  DELETE FROM log_%u WHERE age > 30;\nEND\n$body$ LANGUAGE plpgsql;\n",
                      n, t, t);
        break;
    case 11:
        std::snprintf(buffer, sizeof buffer, "DO $$ BEGIN UPDATE orders_%u SET flag = true; END $$;\n", t);
        break;
    case 12:
        std::snprintf(buffer, sizeof buffer,
                      "SELECT $tag$ a string; with DELETE FROM x inside $tag$ AS s, E'escaped \\' quote' AS e, "
                      "\"Quoted Column\" FROM orders_%u;\n",
                      t);
        break;
    case 13:
        std::snprintf(buffer, sizeof buffer,
                      "UPDATE orders_%u o SET total = (SELECT sum(amount) FROM items i WHERE i.order_id = o.id);\n", t);
        break;
    case 14:
        std::snprintf(buffer, sizeof buffer, "SELECT * FROM orders_%u WHERE name LIKE '%%%u%%' FOR UPDATE;\n", t, n);
        break;
    default:
        std::snprintf(buffer, sizeof buffer, "SHOW search_path;\nSELECT nextval('orders_%u_id_seq');\n", t);
        break;
    }
    out += buffer;
}

std::string generate(size_t bytes)
{
    std::mt19937 random(20240611u);
    std::string text;
    text.reserve(bytes + 1024);
    unsigned n = 0;
    while (text.size() < bytes)
        append_statement(text, static_cast<unsigned>(random()), ++n);
    return text;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool write_all(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

struct Script {
    std::string path;
    std::string peer_path;
    size_t size = 0;
    size_t peer_size = 0;

    Script()
    {
        const std::string folder = cache_folder();
        path = folder + "/safemode-bench-script.sql";
        std::string text = read_all(path);
        if (text.size() < script_bytes) {
            text = generate(script_bytes);
            if (!write_all(path, text)) {
                std::fprintf(stderr, "safemode: cannot write %s\n", path.c_str());
                std::abort();
            }
        }
        size = text.size();

        size_t peer_bytes = 4u * 1024u * 1024u;
        if (const char* mb = std::getenv("OSTREL_SAFEMODE_PEER_MB"))
            peer_bytes = static_cast<size_t>(std::max(1L, std::atol(mb))) * 1024u * 1024u;
        peer_bytes = std::min(peer_bytes, size);
        // Cut after a statement end at the start of a line.
        size_t cut = text.find(";\n", peer_bytes);
        cut = cut == std::string::npos ? size : cut + 2;
        peer_path = folder + "/safemode-bench-peer.sql";
        if (read_all(peer_path) != std::string_view(text).substr(0, cut)) {
            if (!write_all(peer_path, text.substr(0, cut))) {
                std::fprintf(stderr, "safemode: cannot write %s\n", peer_path.c_str());
                std::abort();
            }
        }
        peer_size = cut;
    }

    double peer_scale() const { return static_cast<double>(size) / static_cast<double>(peer_size); }
};

Script& script()
{
    static Script built;
    return built;
}

struct Counts {
    size_t statements = 0;
    size_t findings = 0;
    size_t reads = 0;
};

Counts classify(const std::string& text)
{
    Counts counts;
    const auto statements = Tokenizer(text, driver).split_string_into_queries();
    std::vector<std::string> one(1);
    const std::optional<std::string> name = driver;
    for (const auto& statement : statements) {
        ++counts.statements;
        one[0] = statement;
        counts.findings += Services::UnconditionalWriteDetector::check(one, name).size();
        if (Services::SafeModeService::is_all_Select(one, name))
            ++counts.reads;
    }
    return counts;
}

void ours_classify(benchmark::State& state)
{
    Script& s = script();
    Counts counts;
    for (auto _ : state) {
        const std::string text = read_all(s.path);
        counts = classify(text);
        benchmark::DoNotOptimize(counts);
    }
    state.counters["statements"] = static_cast<double>(counts.statements);
    state.counters["findings"] = static_cast<double>(counts.findings);
    state.counters["reads"] = static_cast<double>(counts.reads);
    state.counters["MB"] = static_cast<double>(s.size) / (1024.0 * 1024.0);
}

void peer_sqlparse(benchmark::State& state)
{
    Script& s = script();
    static const char* program =
        "import sys, sqlparse\n"
        "text = open(sys.argv[1], encoding='utf-8').read()\n"
        "kinds = {}\n"
        "for statement in sqlparse.parse(text):\n"
        "    kind = statement.get_type()\n"
        "    kinds[kind] = kinds.get(kind, 0) + 1\n"
        "print(sum(kinds.values()))\n";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int null_fd = open("/dev/null", O_WRONLY);
            if (null_fd >= 0)
                dup2(null_fd, STDOUT_FILENO);
            execl("/usr/bin/python3", "python3", "-c", program, s.peer_path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("python3-sqlparse failed (is python3-sqlparse installed?)");
            return;
        }
        state.SetIterationTime(seconds * s.peer_scale());
    }
    state.counters["MB_parsed"] = static_cast<double>(s.peer_size) / (1024.0 * 1024.0);
    state.counters["scale"] = s.peer_scale();
}

const bool scale_registered = OstrelBench::add_summary_line(
    [](const OstrelBench::CaseTimes&, const OstrelBench::CaseTimes& peer) -> std::optional<std::string> {
        if (peer.find("script_100mb") == peer.end())
            return std::nullopt;
        char line[64];
        std::snprintf(line, sizeof line, "peer-scale: %.2f", script().peer_scale());
        return std::string(line);
    });

} // namespace

BENCHMARK(ours_classify)->Name("ours/script_100mb")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(peer_sqlparse)
    ->Name("peer/script_100mb")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
