// Read-only pgbench (8 clients, 20 s) against the test PostgreSQL through
// our SSH tunnel and through OpenSSH's own port forward ("ssh -N -L") to the
// same test sshd (key login, strict host-key checking against the run's
// known_hosts). Each case's time is 1/tps, so "ratio" is peer tps over ours.
#include "bench_main.hpp"

#include "models/connection_model.hpp"
#include "services/ssh_service.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) {
        std::fprintf(stderr, "%s is not set: run through scripts/bench\n", name);
        std::exit(1);
    }
    return value;
}

double our_tps = 0;
double peer_tps = 0;

int free_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Runs a program from an argument vector; its standard output, or nothing
// when it fails.
std::optional<std::string> run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const gboolean ok = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                     &out, &err, &status, &error);
    std::optional<std::string> result;
    if (ok && g_spawn_check_wait_status(status, nullptr)) {
        result = out ? out : "";
    } else {
        std::fprintf(stderr, "%s failed: %s%s\n", argv[0].c_str(), error ? error->message : "",
                     err ? err : "");
    }
    g_free(out);
    g_free(err);
    if (error) {
        g_error_free(error);
    }
    return result;
}

std::string passfile;

// pgbench reads the password from a private file, never from its command
// line or environment.
void write_passfile()
{
    gchar* path = nullptr;
    const int fd = g_file_open_tmp("ostrel-bench-pgpass-XXXXXX", &path, nullptr);
    if (fd < 0) {
        std::exit(1);
    }
    const std::string line = "*:*:*:*:" + env("OSTREL_TEST_PG_PASSWORD") + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::exit(1);
    }
    close(fd);
    passfile = path;
    g_free(path);
    setenv("PGPASSFILE", passfile.c_str(), 1);
}

// The database with the pgbench tables, made once per run.
const std::string& bench_database()
{
    static const std::string name = [] {
        write_passfile();
        const std::string db = "ostrel_tunnel_bench_" + std::to_string(getpid());
        PGconn* pg = PQconnectdb(env("OSTREL_TEST_PG").c_str());
        PGresult* r = PQexec(pg, ("CREATE DATABASE " + db).c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "CREATE DATABASE: %s\n", PQerrorMessage(pg));
            std::exit(1);
        }
        PQclear(r);
        PQfinish(pg);
        if (!run({"pgbench", "-i", "-q", "-h", env("OSTREL_TEST_PG_HOST"), "-p", env("OSTREL_TEST_PG_PORT"),
                  "-U", env("OSTREL_TEST_PG_USER"), db})) {
            std::exit(1);
        }
        return db;
    }();
    return name;
}

void drop_bench_database()
{
    PGconn* pg = PQconnectdb(env("OSTREL_TEST_PG").c_str());
    PGresult* r = PQexec(pg, ("DROP DATABASE IF EXISTS " + bench_database() + " WITH (FORCE)").c_str());
    PQclear(r);
    PQfinish(pg);
    if (!passfile.empty()) {
        unlink(passfile.c_str());
    }
}

// pgbench -S -c 8 -T 20 against 127.0.0.1:port; its tps.
double pgbench_tps(int port)
{
    auto out = run({"pgbench", "-S", "-c", "8", "-T", "20", "-n", "-h", "127.0.0.1", "-p",
                    std::to_string(port), "-U", env("OSTREL_TEST_PG_USER"), bench_database()});
    if (!out) {
        return 0;
    }
    const auto at = out->find("tps = ");
    return at == std::string::npos ? 0 : std::atof(out->c_str() + at + 6);
}

bool wait_for_port(int port, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (ok) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void report(benchmark::State& state, double tps)
{
    if (tps <= 0) {
        state.SkipWithError("pgbench gave no tps");
        return;
    }
    state.SetIterationTime(1.0 / tps);
    state.counters["tps"] = tps;
}

void ours_pgbench(benchmark::State& state)
{
    bench_database();
    auto conn = Ostrel::Models::ConnectionModel::create();
    conn->set_db_driver("PostgreSQL");
    conn->set_db_host(env("OSTREL_TEST_PG_HOST"));
    conn->set_db_port(env("OSTREL_TEST_PG_PORT"));
    conn->set_ssh_host(env("OSTREL_TEST_SSH_HOST"));
    conn->set_ssh_port(env("OSTREL_TEST_SSH_PORT"));
    conn->set_ssh_user(env("OSTREL_TEST_SSH_USER"));
    conn->set_ssh_key_path(env("OSTREL_TEST_SSH_KEY"));
    auto service = Ostrel::Services::SSHService::create();
    service->is_unattended = true;
    service->known_hosts_file = env("OSTREL_TEST_SSH_KNOWN_HOSTS");
    service->global_known_hosts_file = "/dev/null";
    service->config_file = "/dev/null";
    std::atomic<unsigned> port{0};
    std::atomic<bool> ended{false};
    service->signal_tunnel_ready().connect([&](unsigned p) { port = p; });
    std::thread tunnel([&] {
        try {
            service->tunnel_init(conn, std::nullopt, std::nullopt);
        } catch (const Glib::Error& e) {
            std::fprintf(stderr, "tunnel: %s\n", e.what().c_str());
        }
        ended = true;
    });
    while (port == 0 && !ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto _ : state) {
        our_tps = port ? pgbench_tps(static_cast<int>(port.load())) : 0;
        report(state, our_tps);
    }
    service->tunnel_close();
    tunnel.join();
}

void peer_pgbench(benchmark::State& state)
{
    bench_database();
    const int port = free_port();
    const std::string forward = std::to_string(port) + ":" + env("OSTREL_TEST_PG_HOST") + ":" + env("OSTREL_TEST_PG_PORT");
    const std::string known_hosts = "UserKnownHostsFile=" + env("OSTREL_TEST_SSH_KNOWN_HOSTS");
    const std::string user_host = env("OSTREL_TEST_SSH_USER") + "@" + env("OSTREL_TEST_SSH_HOST");
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("ssh", "ssh", "-N", "-F", "/dev/null", "-L", forward.c_str(), "-i", env("OSTREL_TEST_SSH_KEY").c_str(),
               "-o", "IdentitiesOnly=yes", "-o", "StrictHostKeyChecking=yes", "-o", known_hosts.c_str(),
               "-o", "GlobalKnownHostsFile=/dev/null", "-o", "BatchMode=yes", "-o", "ExitOnForwardFailure=yes",
               "-p", env("OSTREL_TEST_SSH_PORT").c_str(), user_host.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool up = wait_for_port(port, std::chrono::seconds(15));
    for (auto _ : state) {
        peer_tps = up ? pgbench_tps(port) : 0;
        report(state, peer_tps);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

BENCHMARK(peer_pgbench)->Name("peer/pgbench")->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ours_pgbench)->Name("ours/pgbench")->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

const bool summary = OstrelBench::add_summary_line(
    [](const OstrelBench::CaseTimes&, const OstrelBench::CaseTimes&) -> std::optional<std::string> {
        drop_bench_database();
        char line[160];
        std::snprintf(line, sizeof line, "tps: ours %.1f, ssh -L %.1f", our_tps, peer_tps);
        return std::string(line);
    });

} // namespace
