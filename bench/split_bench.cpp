// Splitting a large SQL script into statements.
//
// Input: about 200 MB of SQL made of pgbench data written by
// `pg_dump --inserts` (`pgbench -i -s 14` on the test PostgreSQL server),
// followed by a PL/pgSQL function whose $$ body has 200,000 lines. It is
// built once and cached under build-release/split-bench/ (delete the folder
// to rebuild it).
//
// Ours: StreamTokenizer streams the file and counts its statements, timed in
// process (median of three runs).
// Peer: sqlparse.split (python3-sqlparse) over the same text, run as a whole
// /usr/bin/python3 process. sqlparse reads about 1.5 MB/s, so by default it
// is timed on a fraction and scaled: one process on the first 8 MB of the
// dump (cut at a line end), one on the function alone and one on an empty
// file (start-up and import); the whole-file estimate is
//   start-up + (prefix - start-up) * dump size / prefix size + (function - start-up).
// OSTREL_SPLIT_BENCH_PEER_FULL=1 runs sqlparse on the whole file instead
// (about two and a half minutes).
//
// Memory: "rss: X MB" is the peak resident set of a child process that only
// streams a 1 GB file (the script five times over), read with wait4().
#include "bench_main.hpp"

#include "tokenizer/stream_tokenizer.hpp"

#include <benchmark/benchmark.h>
#include <giomm/file.h>
#include <giomm/init.h>
#include <glibmm/spawn.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int pgbench_scale = 14;
constexpr int function_lines = 200000;
constexpr std::size_t peer_prefix_bytes = 8 * 1000 * 1000;
constexpr int gigabyte_copies = 5;
constexpr const char* probe_variable = "OSTREL_SPLIT_BENCH_PROBE_FILE";

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "split bench: %s\n", message.c_str());
    std::exit(1);
}

std::optional<std::string> env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::int64_t file_size(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::string self_path()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        fail("cannot find the benchmark program");
    return std::string(buffer, static_cast<std::size_t>(n));
}

// build-release/split-bench, next to the folder of this program.
std::string cache_folder()
{
    std::string folder = self_path();
    for (int i = 0; i < 2; ++i)
        folder = folder.substr(0, folder.rfind('/'));
    folder += "/split-bench";
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

// The current environment with `extra` ("NAME=value") added, for a child.
std::vector<std::string> environment_with(const std::vector<std::string>& extra)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        result.emplace_back(*entry);
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

void run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env)
{
    std::string out;
    std::string err;
    int status = 0;
    Glib::spawn_sync("", argv, environment_with(extra_env), Glib::SPAWN_SEARCH_PATH, {}, &out, &err, &status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(argv.front() + " failed: " + err);
}

void run_sql(const std::string& host, const std::string& port, const std::string& user,
             const std::string& password, const std::string& sql)
{
    const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {host.c_str(), port.c_str(), user.c_str(), password.c_str(), "postgres", nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        fail("cannot connect to the test PostgreSQL server: " + message);
    }
    PGresult* result = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string message = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        fail(sql + ": " + message);
}

std::string long_function()
{
    std::string text = "\nCREATE FUNCTION public.long_body() RETURNS integer LANGUAGE plpgsql AS $$\n"
                       "DECLARE\n  n integer := 0;\nBEGIN\n";
    for (int i = 0; i < function_lines; ++i)
        text += "  n := n + " + std::to_string(i % 7) + "; -- step " + std::to_string(i) + ";\n";
    text += "  RETURN n;\nEND;\n$$;\n";
    return text;
}

struct Input {
    std::string script;   // dump + function
    std::string prefix;   // first bytes of the dump
    std::string function; // the function alone
    std::string empty;
    std::string gigabyte; // the script five times
    std::int64_t dump_bytes = 0;
};

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        fail("cannot write " + path);
}

// Makes the dump on the test server: a database of its own, dropped after.
void make_dump(const std::string& path)
{
    const auto host = env("OSTREL_TEST_PG_HOST");
    const auto port = env("OSTREL_TEST_PG_PORT");
    const auto user = env("OSTREL_TEST_PG_USER");
    const auto password = env("OSTREL_TEST_PG_PASSWORD");
    if (!host || !port || !user || !password)
        fail("the input is not cached and no test PostgreSQL server is set (run through scripts/bench)");
    const std::string database = "ostrel_split_bench_" + std::to_string(::getpid());
    std::fprintf(stderr, "split bench: making the input (pgbench -i -s %d, pg_dump --inserts)\n", pgbench_scale);
    run_sql(*host, *port, *user, *password, "CREATE DATABASE " + database);
    const std::vector<std::string> pg_env = {"PGPASSWORD=" + *password};
    const std::string scale = std::to_string(pgbench_scale);
    run_tool({"pgbench", "-q", "-i", "-s", scale, "-h", *host, "-p", *port, "-U", *user, database}, pg_env);
    run_tool({"pg_dump", "--inserts", "-h", *host, "-p", *port, "-U", *user, "-f", path, database}, pg_env);
    run_sql(*host, *port, *user, *password, "DROP DATABASE " + database);
}

const Input& input()
{
    static const Input built = [] {
        Input in;
        const std::string folder = cache_folder();
        const std::string dump = folder + "/pgbench-inserts.sql";
        in.script = folder + "/script.sql";
        in.prefix = folder + "/dump-prefix.sql";
        in.function = folder + "/function.sql";
        in.empty = folder + "/empty.sql";
        in.gigabyte = folder + "/script-1g.sql";
        if (file_size(dump) <= 0) {
            make_dump(dump + ".part");
            std::rename((dump + ".part").c_str(), dump.c_str());
        }
        in.dump_bytes = file_size(dump);

        if (file_size(in.script) != in.dump_bytes + static_cast<std::int64_t>(long_function().size())) {
            std::ifstream source(dump, std::ios::binary);
            std::ofstream out(in.script, std::ios::binary | std::ios::trunc);
            out << source.rdbuf();
            out << long_function();
            if (!out)
                fail("cannot write " + in.script);
        }
        write_file(in.function, long_function());
        write_file(in.empty, "");
        {
            std::ifstream source(dump, std::ios::binary);
            std::string head(peer_prefix_bytes, '\0');
            source.read(head.data(), static_cast<std::streamsize>(head.size()));
            head.resize(static_cast<std::size_t>(source.gcount()));
            head.resize(head.rfind('\n') + 1);
            write_file(in.prefix, head);
        }
        const std::int64_t script_bytes = file_size(in.script);
        if (file_size(in.gigabyte) != script_bytes * gigabyte_copies) {
            std::ofstream out(in.gigabyte, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < gigabyte_copies; ++i) {
                std::ifstream source(in.script, std::ios::binary);
                out << source.rdbuf();
            }
            if (!out)
                fail("cannot write " + in.gigabyte);
        }
        return in;
    }();
    return built;
}

std::size_t stream_statements(const std::string& path)
{
    Gio::init();
    auto tokenizer = Ostrel::StreamTokenizer::create(Gio::File::create_for_path(path), "UTF-8");
    std::size_t count = 0;
    tokenizer->signal_on_query().connect([&count](const std::string&, bool) { ++count; });
    tokenizer->start();
    if (tokenizer->error_message)
        fail("streaming " + path + ": " + *tokenizer->error_message);
    return count;
}

// sqlparse in a process of its own: wall time in seconds and its count.
std::pair<double, std::size_t> sqlparse_process(const std::string& path)
{
    const std::vector<std::string> argv = {
        "/usr/bin/python3", "-c",
        "import sys, sqlparse\n"
        "with open(sys.argv[1], encoding='utf-8') as f:\n"
        "    text = f.read()\n"
        "print(len(sqlparse.split(text)))\n",
        path};
    std::string out;
    std::string err;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    Glib::spawn_sync("", argv, Glib::SPAWN_DEFAULT, {}, &out, &err, &status);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("sqlparse failed: " + err);
    return {took.count(), static_cast<std::size_t>(std::strtoull(out.c_str(), nullptr, 10))};
}

std::vector<std::string>& notes()
{
    static std::vector<std::string> lines;
    return lines;
}

void note(const char* format, double a, double b = 0, double c = 0, double d = 0)
{
    char line[256];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    notes().emplace_back(line);
}

void ours_split(benchmark::State& state)
{
    const Input& in = input();
    std::size_t count = 0;
    for (auto _ : state) {
        count = stream_statements(in.script);
        benchmark::DoNotOptimize(count);
    }
    state.counters["statements"] = static_cast<double>(count);
    static bool noted = false;
    if (!noted) {
        noted = true;
        note("input: %.1f MB (pgbench scale 14 --inserts dump %.1f MB + 200,000-line function); ours: %.0f statements, timed in process",
             megabytes(file_size(in.script)), megabytes(in.dump_bytes), static_cast<double>(count));
    }
}

void peer_split(benchmark::State& state)
{
    const Input& in = input();
    for (auto _ : state) {
        double estimate = 0;
        if (env("OSTREL_SPLIT_BENCH_PEER_FULL").value_or("") == "1") {
            const auto [took, count] = sqlparse_process(in.script);
            estimate = took;
            note("peer: sqlparse on the whole file, one process: %.2f s, %.0f statements", took,
                 static_cast<double>(count));
        } else {
            const double startup = sqlparse_process(in.empty).first;
            const auto [prefix_took, prefix_count] = sqlparse_process(in.prefix);
            const double function_took = sqlparse_process(in.function).first;
            const double prefix_bytes = static_cast<double>(file_size(in.prefix));
            const double scale = static_cast<double>(in.dump_bytes) / prefix_bytes;
            estimate = startup + (prefix_took - startup) * scale + (function_took - startup);
            note("peer: sqlparse processes: start-up %.3f s, %.1f MB dump prefix %.2f s (scaled x%.1f)",
                 startup, megabytes(static_cast<std::int64_t>(prefix_bytes)), prefix_took, scale);
            note("peer: function alone %.2f s, whole-file estimate %.1f s (%.0f statements in the prefix)",
                 function_took, estimate, static_cast<double>(prefix_count));
        }
        state.SetIterationTime(estimate);
    }
}

// Peak resident set of a child that only streams the 1 GB file.
void memory_probe()
{
    const Input& in = input();
    const std::string self = self_path();
    std::vector<std::string> env_list = environment_with({std::string(probe_variable) + "=" + in.gigabyte});
    std::vector<char*> envp;
    for (auto& entry : env_list)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string filter = "--benchmark_filter=^probe/stream";
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), filter.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        const int null_fd = ::open("/dev/null", O_WRONLY);
        if (null_fd >= 0)
            ::dup2(null_fd, STDOUT_FILENO);
        ::execve(self.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the memory probe failed");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    note("1 GB file (%.1f MB) streamed by a child process in %.2f s", megabytes(file_size(in.gigabyte)),
         took.count());
    note("rss: %.1f MB", static_cast<double>(usage.ru_maxrss) / 1024.0);
}

// In the probe child: stream, print the count, leave before any report.
void probe_stream(benchmark::State& state)
{
    const auto path = env(probe_variable);
    std::size_t count = 0;
    for (auto _ : state)
        count = stream_statements(*path);
    std::printf("%zu\n", count);
    std::fflush(stdout);
    ::_exit(0);
}

const bool probe_registered = [] {
    if (env(probe_variable))
        benchmark::RegisterBenchmark("probe/stream", probe_stream)->Iterations(1);
    return true;
}();

const bool summary_registered = OstrelBench::add_summary_line(
    [](const OstrelBench::CaseTimes& ours, const OstrelBench::CaseTimes& peer) -> std::optional<std::string> {
        if (ours.count("split_200mb") == 0)
            return std::nullopt;
        memory_probe();
        std::string text;
        for (std::size_t i = 0; i < notes().size(); ++i) {
            if (i > 0)
                text += '\n';
            text += notes()[i];
        }
        if (auto other = peer.find("split_200mb"); other != peer.end() && ours.at("split_200mb") > 0) {
            char line[96];
            std::snprintf(line, sizeof line, "\nspeed-up: %.1fx faster than sqlparse",
                          other->second / ours.at("split_200mb"));
            text += line;
        }
        return text;
    });

} // namespace

BENCHMARK(ours_split)->Name("ours/split_200mb")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
BENCHMARK(peer_split)->Name("peer/split_200mb")->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
