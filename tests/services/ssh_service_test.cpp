// The SSH tunnel against the real OpenSSH server of the test set-up, with
// the PostgreSQL test server behind it.
#include "services/ssh_service.hpp"

#include "models/connection_model.hpp"
#include "services/password_service.hpp"
#include "support/test_env.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using Ostrel::Models::ConnectionModel;
using Ostrel::Services::HostKeyQuestion;
using Ostrel::Services::SSHService;
using namespace std::chrono_literals;

// Answers the two questions from a script and remembers what was asked.
class ScriptedPrompter : public Ostrel::Services::HostKeyPrompter,
                         public Ostrel::Services::PassphrasePrompter {
public:
    bool confirm_host_key(const HostKeyQuestion& question) override
    {
        host_questions.push_back(question);
        if (before_answer) {
            before_answer();
        }
        if (host_answers.empty()) {
            return false;
        }
        const bool answer = host_answers.front();
        host_answers.pop_front();
        return answer;
    }
    void warn_known_hosts_not_written() override { ++write_warnings; }
    std::optional<std::string> ask_key_passphrase(bool is_retry) override
    {
        passphrase_questions.push_back(is_retry);
        if (passphrase_answers.empty()) {
            return std::nullopt;
        }
        auto answer = passphrase_answers.front();
        passphrase_answers.pop_front();
        return answer;
    }

    std::deque<bool> host_answers;
    std::deque<std::optional<std::string>> passphrase_answers;
    std::vector<HostKeyQuestion> host_questions;
    std::vector<bool> passphrase_questions;
    std::function<void()> before_answer;
    int write_warnings = 0;
};

// A private folder with the run's known_hosts copied in and an empty client
// configuration, so the user's own files play no part.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/ostrel-ssh-test-XXXXXX";
        path = g_mkdtemp(pattern);
    }
    ~TempFolder()
    {
        const std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot remove " << path;
        }
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(file(name)) << text;
    }
    std::string path;
};

struct Env {
    std::string ssh_host, ssh_port, ssh_user, ssh_password, key, encrypted_key, passphrase, known_hosts;
    std::string pg_host, pg_port, pg_user, pg_password;
};

std::optional<Env> read_env()
{
    Env env;
    const std::pair<std::string*, const char*> names[] = {
        {&env.ssh_host, "OSTREL_TEST_SSH_HOST"},
        {&env.ssh_port, "OSTREL_TEST_SSH_PORT"},
        {&env.ssh_user, "OSTREL_TEST_SSH_USER"},
        {&env.ssh_password, "OSTREL_TEST_SSH_PASSWORD"},
        {&env.key, "OSTREL_TEST_SSH_KEY"},
        {&env.encrypted_key, "OSTREL_TEST_SSH_ENCRYPTED_KEY"},
        {&env.passphrase, "OSTREL_TEST_SSH_KEY_PASSPHRASE"},
        {&env.known_hosts, "OSTREL_TEST_SSH_KNOWN_HOSTS"},
        {&env.pg_host, "OSTREL_TEST_PG_HOST"},
        {&env.pg_port, "OSTREL_TEST_PG_PORT"},
        {&env.pg_user, "OSTREL_TEST_PG_USER"},
        {&env.pg_password, "OSTREL_TEST_PG_PASSWORD"},
    };
    for (const auto& [field, name] : names) {
        auto value = Ostrel::Test::env(name);
        if (!value) {
            ADD_FAILURE() << Ostrel::Test::missing_env_message(name);
            return std::nullopt;
        }
        *field = *value;
    }
    return env;
}

#define REQUIRE_SERVERS(var)        \
    auto var##_opt = read_env();    \
    ASSERT_TRUE(var##_opt);         \
    const Env& var = *var##_opt

std::shared_ptr<ConnectionModel> make_connection(const Env& env, const std::string& driver = "PostgreSQL")
{
    auto conn = ConnectionModel::create();
    conn->set_db_driver(driver);
    conn->set_db_host(env.pg_host);
    conn->set_db_port(env.pg_port);
    conn->set_use_ssh_tunnel(1);
    conn->set_ssh_host(env.ssh_host);
    // Blanks around the number and the name are not part of them.
    conn->set_ssh_port(" " + env.ssh_port + " ");
    conn->set_ssh_user(" " + env.ssh_user + "\t");
    return conn;
}

// One tunnel on its own thread; the test thread runs the main loop, which
// answers the questions and carries the traffic reports.
class TunnelRun {
public:
    TunnelRun(std::shared_ptr<SSHService> service, std::shared_ptr<ConnectionModel> conn,
              std::optional<std::string> ssh_pass, std::optional<std::string> key_pass)
        : service_(std::move(service))
    {
        service_->signal_tunnel_ready().connect([this](unsigned p) { port_.store(p); });
        thread_ = std::thread([this, conn, ssh_pass, key_pass] {
            try {
                service_->tunnel_init(conn, ssh_pass, key_pass);
            } catch (const Glib::Error& e) {
                std::lock_guard<std::mutex> lock(mutex_);
                error_ = e.what();
                EXPECT_EQ(e.domain(), SSHService::error_quark());
                EXPECT_EQ(e.code(), 1);
            }
            done_.store(true);
        });
    }
    ~TunnelRun()
    {
        service_->tunnel_close();
        finish(10s);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Runs the main loop until the condition holds or the time is up.
    static bool iterate_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            if (!g_main_context_iteration(nullptr, FALSE)) {
                std::this_thread::sleep_for(2ms);
            }
        }
        return true;
    }

    // The port once the tunnel forwards, or 0 when it ended first.
    unsigned wait_ready(std::chrono::milliseconds timeout = 20s)
    {
        iterate_until([this] { return port_.load() != 0 || done_.load(); }, timeout);
        return port_.load();
    }
    bool finish(std::chrono::milliseconds timeout = 20s)
    {
        return iterate_until([this] { return done_.load(); }, timeout);
    }
    bool done() const { return done_.load(); }
    std::string error()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return error_;
    }

private:
    std::shared_ptr<SSHService> service_;
    std::thread thread_;
    std::atomic<unsigned> port_{0};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::string error_;
};

std::string conninfo(const Env& env, unsigned port)
{
    return "host=127.0.0.1 port=" + std::to_string(port) + " user=" + env.pg_user +
           " password=" + env.pg_password + " dbname=postgres sslmode=disable connect_timeout=10";
}

// Runs one query through the tunnel; its single value, or "ERROR: ...".
std::string query_value(PGconn* pg, const std::string& sql)
{
    PGresult* result = PQexec(pg, sql.c_str());
    std::string value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
        value = PQgetvalue(result, 0, 0);
    } else {
        value = std::string("ERROR: ") + PQerrorMessage(pg);
    }
    PQclear(result);
    return value;
}

std::string query_once(const Env& env, unsigned port, const std::string& sql)
{
    PGconn* pg = PQconnectdb(conninfo(env, port).c_str());
    std::string value = PQstatus(pg) == CONNECTION_OK ? query_value(pg, sql)
                                                     : std::string("ERROR: ") + PQerrorMessage(pg);
    PQfinish(pg);
    return value;
}

struct Fixture {
    explicit Fixture(const Env& env) : prompter(std::make_shared<ScriptedPrompter>())
    {
        folder.write("config", "");
        folder.write("known_hosts", Ostrel::Test::read_file(env.known_hosts));
    }
    std::shared_ptr<SSHService> service()
    {
        auto s = SSHService::create();
        s->host_key_prompter = prompter;
        s->passphrase_prompter = prompter;
        s->known_hosts_file = folder.file("known_hosts");
        s->config_file = folder.file("config");
        s->global_known_hosts_file = folder.file("no_global_known_hosts");
        return s;
    }
    TempFolder folder;
    std::shared_ptr<ScriptedPrompter> prompter;
};

// ---- Sign-in ------------------------------------------------------------------

TEST(SSHTunnel, SignsInWithPasswordKeyAndEncryptedKeyAndReachesPostgres)
{
    REQUIRE_SERVERS(env);
    struct Case {
        const char* name;
        std::optional<std::string> ssh_pass;
        std::string key_path;
        std::optional<std::string> key_pass;
    };
    const Case cases[] = {
        {"password", env.ssh_password, "", std::nullopt},
        {"key", std::nullopt, env.key, std::nullopt},
        // A key file that exists wins over a password.
        {"key before password", std::string("not the password"), env.key, std::nullopt},
        {"key with saved passphrase", std::nullopt, env.encrypted_key, env.passphrase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture(env);
        auto conn = make_connection(env);
        conn->set_ssh_key_path(c.key_path);
        TunnelRun run(fixture.service(), conn, c.ssh_pass, c.key_pass);
        const unsigned port = run.wait_ready();
        ASSERT_NE(port, 0u) << run.error();
        EXPECT_EQ(query_once(env, port, "SELECT 40 + 2"), "42");
        EXPECT_TRUE(fixture.prompter->host_questions.empty());
        EXPECT_TRUE(fixture.prompter->passphrase_questions.empty());
    }
}

TEST(SSHTunnel, RefusedSignInsEndWithTheirMessage)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    {
        TunnelRun run(fixture.service(), make_connection(env), std::string("wrong password"), std::nullopt);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.error(), "Could not authenticate with username/password!");
    }
    {
        // A key file that does not exist is a plain failure, no question.
        auto conn = make_connection(env);
        conn->set_ssh_key_path(fixture.folder.file("no-such-key"));
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.error(), "Could not authenticate with private key!");
        EXPECT_TRUE(fixture.prompter->passphrase_questions.empty());
    }
    {
        // A key the server does not know.
        const std::string stranger = fixture.folder.file("stranger");
        ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f '" + stranger + "'").c_str()), 0);
        auto conn = make_connection(env);
        conn->set_ssh_key_path(stranger);
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.error(), "Could not authenticate with private key!");
    }
}

TEST(SSHTunnel, AsksForAMissingOrWrongPassphrase)
{
    REQUIRE_SERVERS(env);
    {
        // No saved passphrase: the first form; the entered one opens the key.
        Fixture fixture(env);
        fixture.prompter->passphrase_answers = {env.passphrase};
        auto conn = make_connection(env);
        conn->set_ssh_key_path(env.encrypted_key);
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        const unsigned port = run.wait_ready();
        ASSERT_NE(port, 0u) << run.error();
        EXPECT_EQ(fixture.prompter->passphrase_questions, std::vector<bool>{false});
        EXPECT_EQ(query_once(env, port, "SELECT 1"), "1");
    }
    {
        // A wrong saved passphrase: the retry form, asked again after a
        // wrong answer, until the user cancels.
        Fixture fixture(env);
        fixture.prompter->passphrase_answers = {std::string("still wrong")};
        auto conn = make_connection(env);
        conn->set_ssh_key_path(env.encrypted_key);
        TunnelRun run(fixture.service(), conn, std::nullopt, std::string("wrong"));
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.error(), "Could not authenticate with private key!");
        EXPECT_EQ(fixture.prompter->passphrase_questions, (std::vector<bool>{true, true}));
    }
    {
        // An empty entry is an answer; the next attempt asks in the first form.
        Fixture fixture(env);
        fixture.prompter->passphrase_answers = {std::string(), env.passphrase};
        auto conn = make_connection(env);
        conn->set_ssh_key_path(env.encrypted_key);
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        ASSERT_NE(run.wait_ready(), 0u) << run.error();
        EXPECT_EQ(fixture.prompter->passphrase_questions, (std::vector<bool>{false, false}));
    }
}

TEST(SSHTunnel, UnattendedTunnelsNeverAsk)
{
    REQUIRE_SERVERS(env);
    struct Case {
        const char* name;
        std::optional<std::string> key_pass;
        bool empty_known_hosts;
        const char* message;
    };
    const Case cases[] = {
        {"no passphrase", std::nullopt, false, "The SSH key needs its passphrase, which isn't saved"},
        {"empty passphrase", std::string(), false, "The SSH key needs its passphrase, which isn't saved"},
        {"wrong passphrase", std::string("wrong"), false, "The SSH key's saved passphrase is wrong"},
        {"unknown host", env.passphrase, true,
         "The SSH server's host key is unknown or has changed: connect from Ostrel once to trust it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture(env);
        if (c.empty_known_hosts) {
            fixture.folder.write("known_hosts", "");
        }
        auto service = fixture.service();
        service->is_unattended = true;
        auto conn = make_connection(env);
        conn->set_ssh_key_path(env.encrypted_key);
        TunnelRun run(service, conn, std::nullopt, c.key_pass);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.error(), c.message);
        EXPECT_TRUE(fixture.prompter->passphrase_questions.empty());
        EXPECT_TRUE(fixture.prompter->host_questions.empty());
    }
}

// Keeps what the tunnel stores in the keyring.
class RecordingPasswordService : public Ostrel::Services::PasswordService {
public:
    void store_password_async(const std::string& id, Ostrel::Services::PasswordServiceKeyType type,
                              const std::string& secret, const Gio::SlotAsyncReady&) override
    {
        stores.push_back({id, type, secret});
    }
    struct Store {
        std::string id;
        Ostrel::Services::PasswordServiceKeyType type;
        std::string secret;
    };
    std::vector<Store> stores;
};

TEST(SSHTunnel, KeepsAnEnteredPassphraseOnlyForSavedConnections)
{
    REQUIRE_SERVERS(env);
    auto passwords = std::make_shared<RecordingPasswordService>();
    SSHService::set_password_service(passwords);
    std::string saved_id;
    SSHService::set_saved_connection_check([&saved_id](const std::string& id) { return id == saved_id; });
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved);
        passwords->stores.clear();
        Fixture fixture(env);
        fixture.prompter->passphrase_answers = {env.passphrase};
        auto conn = make_connection(env);
        conn->set_ssh_key_path(env.encrypted_key);
        saved_id = saved ? conn->get_id().value_or("") : "";
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        ASSERT_NE(run.wait_ready(), 0u) << run.error();
        if (saved) {
            ASSERT_EQ(passwords->stores.size(), 1u);
            EXPECT_EQ(passwords->stores[0].id, *conn->get_id());
            EXPECT_EQ(passwords->stores[0].type, Ostrel::Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_KEY_PASS);
            EXPECT_EQ(passwords->stores[0].secret, env.passphrase);
        } else {
            EXPECT_TRUE(passwords->stores.empty());
        }
    }
    SSHService::set_password_service(nullptr);
    SSHService::set_saved_connection_check(nullptr);
}

// ---- Host keys ----------------------------------------------------------------

std::string host_entry_prefix(const Env& env)
{
    return "[" + env.ssh_host + "]:" + env.ssh_port + " ";
}

TEST(SSHHostKey, UnknownServerIsAcceptedOnceAndRemembered)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    fixture.folder.write("known_hosts", "");
    fixture.prompter->host_answers = {true};
    auto conn = make_connection(env);
    conn->set_ssh_key_path(env.key);
    {
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        ASSERT_NE(run.wait_ready(), 0u) << run.error();
    }
    ASSERT_EQ(fixture.prompter->host_questions.size(), 1u);
    const HostKeyQuestion& question = fixture.prompter->host_questions[0];
    EXPECT_FALSE(question.changed);
    EXPECT_EQ(question.fingerprint.rfind("SHA256:", 0), 0u) << question.fingerprint;
    EXPECT_EQ(question.message, "The server is unknown.\nPublic key hash: " + question.fingerprint +
                                    "\nAre you sure you want to continue connecting?");
    // The written key is the server's own, under its host and port.
    const std::string written = Ostrel::Test::read_file(fixture.folder.file("known_hosts"));
    const std::string expected_key = Ostrel::Test::read_file(env.known_hosts);
    const std::string key_part = expected_key.substr(expected_key.find(' ') + 1);
    EXPECT_NE(written.find(key_part.substr(0, key_part.find_last_not_of("\n") + 1)), std::string::npos)
        << written;

    // The next tunnel asks nothing.
    TunnelRun again(fixture.service(), conn, std::nullopt, std::nullopt);
    ASSERT_NE(again.wait_ready(), 0u) << again.error();
    EXPECT_EQ(fixture.prompter->host_questions.size(), 1u);
}

TEST(SSHHostKey, RefusedOrMissingKnownHosts)
{
    REQUIRE_SERVERS(env);
    {
        Fixture fixture(env);
        fixture.folder.write("known_hosts", "");
        fixture.prompter->host_answers = {false};
        auto conn = make_connection(env);
        conn->set_ssh_key_path(env.key);
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.error(), "Can't verify the known host");
        EXPECT_EQ(Ostrel::Test::read_file(fixture.folder.file("known_hosts")), "");
    }
    {
        Fixture fixture(env);
        g_remove(fixture.folder.file("known_hosts").c_str());
        fixture.prompter->host_answers = {true};
        auto conn = make_connection(env);
        conn->set_ssh_key_path(env.key);
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        ASSERT_NE(run.wait_ready(), 0u) << run.error();
        // The library reports a missing file as an unknown server.
        ASSERT_EQ(fixture.prompter->host_questions.size(), 1u);
        EXPECT_EQ(fixture.prompter->host_questions[0].message.rfind("The server is unknown.", 0), 0u);
        // Accepting creates the file with the key.
        EXPECT_NE(Ostrel::Test::read_file(fixture.folder.file("known_hosts")).find("ssh-ed25519"),
                  std::string::npos);
    }
}

TEST(SSHHostKey, ChangedKeyIsFlaggedAndRefusalKeepsTheFile)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    const std::string other = fixture.folder.file("other_host_key");
    ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f '" + other + "'").c_str()), 0);
    const std::string other_pub = Ostrel::Test::read_file(other + ".pub");
    const std::string recorded = host_entry_prefix(env) + other_pub.substr(0, other_pub.rfind(' ')) + "\n";
    fixture.folder.write("known_hosts", recorded);
    fixture.prompter->host_answers = {false};
    auto conn = make_connection(env);
    conn->set_ssh_key_path(env.key);
    TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.error(), "Can't verify the known host");
    ASSERT_EQ(fixture.prompter->host_questions.size(), 1u);
    const HostKeyQuestion& question = fixture.prompter->host_questions[0];
    EXPECT_TRUE(question.changed);
    EXPECT_EQ(question.message, "REMOTE HOST IDENTIFICATION HAS CHANGED.\nNew public key hash: " +
                                    question.fingerprint + "\nAre you sure you want to continue connecting?");
    EXPECT_EQ(Ostrel::Test::read_file(fixture.folder.file("known_hosts")), recorded);
}

// ---- A private sshd the test can stop ------------------------------------------

// An sshd of the test's own on a free port, in its own process group so
// that stopping it also ends its session processes.
class PrivateSshd {
public:
    PrivateSshd(const Env& env, const TempFolder& folder, const std::string& host_key, int port = 0)
    {
        if (port == 0) {
            port = free_port();
        }
        this->port = port;
        const std::string authorized = env.known_hosts.substr(0, env.known_hosts.rfind('/')) + "/authorized_keys";
        config = folder.file("sshd_config_" + std::to_string(port));
        std::ofstream(config) << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << host_key
                              << "\nPidFile none\nAuthorizedKeysFile " << authorized
                              << "\nStrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
                                 "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                 "AllowUsers "
                              << env.ssh_user << "\nAllowTcpForwarding yes\n";
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
        Ostrel::Test::wait_until([this] { return can_connect(); }, 10s);
    }
    ~PrivateSshd() { stop(); }
    void stop()
    {
        if (pid > 0) {
            // The session processes run in sessions of their own: end the
            // whole tree, children first so none is left behind.
            for (pid_t child : descendants(pid)) {
                kill(child, SIGKILL);
            }
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = 0;
        }
    }
    static std::vector<pid_t> descendants(pid_t root)
    {
        std::vector<pid_t> found;
        std::vector<pid_t> frontier{root};
        while (!frontier.empty()) {
            const pid_t parent = frontier.back();
            frontier.pop_back();
            GDir* dir = g_dir_open("/proc", 0, nullptr);
            while (const char* name = dir ? g_dir_read_name(dir) : nullptr) {
                const pid_t candidate = static_cast<pid_t>(std::atoi(name));
                if (candidate <= 0) {
                    continue;
                }
                const std::string stat = Ostrel::Test::read_file("/proc/" + std::string(name) + "/stat");
                const auto close_paren = stat.rfind(')');
                if (close_paren == std::string::npos) {
                    continue;
                }
                char state = 0;
                int ppid = 0;
                if (std::sscanf(stat.c_str() + close_paren + 1, " %c %d", &state, &ppid) == 2 &&
                    ppid == parent) {
                    found.push_back(candidate);
                    frontier.push_back(candidate);
                }
            }
            if (dir) {
                g_dir_close(dir);
            }
        }
        return found;
    }
    bool can_connect() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }
    static int free_port()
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
    int port = 0;
    pid_t pid = 0;
    std::string config;
};

std::string make_host_key(const TempFolder& folder, const std::string& name)
{
    const std::string path = folder.file(name);
    if (std::system(("ssh-keygen -q -t ed25519 -N '' -f '" + path + "'").c_str()) != 0) {
        ADD_FAILURE() << "ssh-keygen failed";
    }
    return path;
}

TEST(SSHHostKey, WritesOnlyTheKeyTheUserWasShown)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    fixture.folder.write("known_hosts", "");
    const std::string first_key = make_host_key(fixture.folder, "first_host_key");
    const std::string second_key = make_host_key(fixture.folder, "second_host_key");
    auto first = std::make_unique<PrivateSshd>(env, fixture.folder, first_key);
    ASSERT_TRUE(first->can_connect());
    const int port = first->port;
    std::unique_ptr<PrivateSshd> second;
    // While the user reads the question, another server takes the port.
    fixture.prompter->before_answer = [&] {
        if (!second) {
            first->stop();
            second = std::make_unique<PrivateSshd>(env, fixture.folder, second_key, port);
        }
    };
    fixture.prompter->host_answers = {true, false};
    auto conn = make_connection(env);
    conn->set_ssh_port(std::to_string(port));
    conn->set_ssh_key_path(env.key);
    TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.error(), "Can't verify the known host");
    // The second server's key was put as a question of its own.
    ASSERT_EQ(fixture.prompter->host_questions.size(), 2u);
    EXPECT_NE(fixture.prompter->host_questions[0].fingerprint, fixture.prompter->host_questions[1].fingerprint);
    EXPECT_EQ(Ostrel::Test::read_file(fixture.folder.file("known_hosts")), "");
}

TEST(SSHTunnel, ServerGoingAwayEndsTheTunnel)
{
    REQUIRE_SERVERS(env);
    for (const char* driver : {"PostgreSQL", "Redis"}) {
        SCOPED_TRACE(driver);
        Fixture fixture(env);
        fixture.folder.write("known_hosts", "");
        fixture.prompter->host_answers = {true};
        PrivateSshd sshd(env, fixture.folder, make_host_key(fixture.folder, "host_key"));
        auto conn = make_connection(env, driver);
        conn->set_ssh_port(std::to_string(sshd.port));
        conn->set_ssh_key_path(env.key);
        TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
        const unsigned port = run.wait_ready();
        ASSERT_NE(port, 0u) << run.error();
        PGconn* pg = PQconnectdb(conninfo(env, port).c_str());
        ASSERT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
        EXPECT_EQ(query_value(pg, "SELECT 7"), "7");
        sshd.stop();
        EXPECT_EQ(query_value(pg, "SELECT 8").rfind("ERROR", 0), 0u);
        PQfinish(pg);
        // The end of a forwarding tunnel is no failure.
        EXPECT_TRUE(run.finish(10s));
        EXPECT_EQ(run.error(), "");
    }
}

// ---- Forwarding ---------------------------------------------------------------

TEST(SSHForwarding, ManyConcurrentClientsAndTrafficReports)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    auto service = fixture.service();
    std::vector<int> closed_sockets;
    std::mutex closed_mutex;
    service->signal_channel_closed().connect([&](int socket) {
        std::lock_guard<std::mutex> lock(closed_mutex);
        closed_sockets.push_back(socket);
    });
    int64_t traffic_in = 0, traffic_out = 0;
    service->signal_tunnel_traffic().connect([&](int64_t in, int64_t out) {
        traffic_in += in;
        traffic_out += out;
    });
    auto conn = make_connection(env);
    conn->set_ssh_key_path(env.key);
    TunnelRun run(service, conn, std::nullopt, std::nullopt);
    const unsigned port = run.wait_ready();
    ASSERT_NE(port, 0u) << run.error();

    constexpr int clients = 16;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            PGconn* pg = PQconnectdb(conninfo(env, port).c_str());
            if (PQstatus(pg) == CONNECTION_OK) {
                bool all = true;
                for (int q = 0; q < 25; ++q) {
                    const std::string sql = "SELECT " + std::to_string(i * 1000 + q);
                    all = all && query_value(pg, sql) == std::to_string(i * 1000 + q);
                }
                if (all) {
                    ++good;
                }
            }
            PQfinish(pg);
        });
    }
    std::atomic<bool> joined{false};
    std::thread joiner([&] {
        for (auto& t : threads) {
            t.join();
        }
        joined = true;
    });
    EXPECT_TRUE(TunnelRun::iterate_until([&] { return joined.load(); }, 60s));
    joiner.join();
    EXPECT_EQ(good.load(), clients);
    // Every ended client was announced; the tunnel stays up for more.
    EXPECT_TRUE(TunnelRun::iterate_until(
        [&] {
            std::lock_guard<std::mutex> lock(closed_mutex);
            return closed_sockets.size() == clients;
        },
        10s));
    EXPECT_EQ(query_once(env, port, "SELECT 'still up'"), "still up");
    EXPECT_TRUE(TunnelRun::iterate_until([&] { return traffic_in > 0 && traffic_out > 0; }, 5s));
    EXPECT_FALSE(run.done());
}

TEST(SSHForwarding, ListensOnlyOnLoopbackAddressOne)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    auto conn = make_connection(env);
    conn->set_ssh_key_path(env.key);
    TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
    const unsigned port = run.wait_ready();
    ASSERT_NE(port, 0u) << run.error();
    for (const char* address : {"127.0.0.2", "127.1.2.3"}) {
        SCOPED_TRACE(address);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &target.sin_addr);
        EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
        close(fd);
    }
    EXPECT_EQ(query_once(env, port, "SELECT 1"), "1");
}

TEST(SSHForwarding, AClientThatStopsReadingDoesNotStallTheOthers)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    auto conn = make_connection(env);
    conn->set_ssh_key_path(env.key);
    TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
    const unsigned port = run.wait_ready();
    ASSERT_NE(port, 0u) << run.error();

    // A asks for about 60 MB and does not read it for a while.
    PGconn* slow = PQconnectdb(conninfo(env, port).c_str());
    ASSERT_EQ(PQstatus(slow), CONNECTION_OK) << PQerrorMessage(slow);
    ASSERT_EQ(PQsendQuery(slow, "SELECT i, repeat('x', 1000) FROM generate_series(1, 60000) AS i"), 1);

    std::atomic<bool> finished{false};
    std::atomic<int> answers{0};
    std::thread other([&] {
        std::this_thread::sleep_for(300ms);
        PGconn* pg = PQconnectdb(conninfo(env, port).c_str());
        for (int q = 0; q < 50; ++q) {
            if (query_value(pg, "SELECT " + std::to_string(q)) == std::to_string(q)) {
                ++answers;
            }
        }
        PQfinish(pg);
        finished = true;
    });
    const bool in_time = TunnelRun::iterate_until([&] { return finished.load(); }, 15s);
    EXPECT_TRUE(in_time);
    EXPECT_EQ(answers.load(), 50);

    // Then A reads everything, complete and in order.
    int rows = 0;
    bool ordered = true;
    while (PGresult* result = PQgetResult(slow)) {
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            rows = PQntuples(result);
            for (int r = 0; r < rows; ++r) {
                ordered = ordered && std::atoi(PQgetvalue(result, r, 0)) == r + 1 &&
                          std::strlen(PQgetvalue(result, r, 1)) == 1000;
            }
        }
        PQclear(result);
    }
    EXPECT_EQ(rows, 60000);
    EXPECT_TRUE(ordered);
    PQfinish(slow);
    other.join();
}

TEST(SSHForwarding, SingleChannelTunnelEndsWithItsClient)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    auto conn = make_connection(env, "Redis");
    conn->set_ssh_key_path(env.key);
    TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
    const unsigned port = run.wait_ready();
    ASSERT_NE(port, 0u) << run.error();
    EXPECT_EQ(query_once(env, port, "SELECT 'one'"), "one");
    EXPECT_TRUE(run.finish(5s));
    EXPECT_EQ(run.error(), "");
}

TEST(SSHForwarding, DualChannelTunnelServesTwoClientsAndEndsWithEither)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    auto conn = make_connection(env, "Cassandra");
    conn->set_ssh_key_path(env.key);
    TunnelRun run(fixture.service(), conn, std::nullopt, std::nullopt);
    const unsigned port = run.wait_ready();
    ASSERT_NE(port, 0u) << run.error();
    PGconn* first = PQconnectdb(conninfo(env, port).c_str());
    ASSERT_EQ(PQstatus(first), CONNECTION_OK) << PQerrorMessage(first);
    PGconn* second = PQconnectdb(conninfo(env, port).c_str());
    ASSERT_EQ(PQstatus(second), CONNECTION_OK) << PQerrorMessage(second);
    EXPECT_EQ(query_value(first, "SELECT 'a'"), "a");
    EXPECT_EQ(query_value(second, "SELECT 'b'"), "b");
    PQfinish(second);
    EXPECT_TRUE(run.finish(5s));
    EXPECT_EQ(run.error(), "");
    PQfinish(first);
}

TEST(SSHForwarding, ClosingEndsTheTunnelQuietly)
{
    REQUIRE_SERVERS(env);
    Fixture fixture(env);
    auto conn = make_connection(env);
    conn->set_ssh_key_path(env.key);
    {
        // Closed before it started: no connection at all, and no error.
        auto service = fixture.service();
        service->tunnel_close();
        fixture.folder.write("known_hosts", "");
        TunnelRun run(service, conn, std::nullopt, std::nullopt);
        EXPECT_TRUE(run.finish(2s));
        EXPECT_EQ(run.error(), "");
        EXPECT_TRUE(fixture.prompter->host_questions.empty());
        // A closed object stays closed.
        EXPECT_FALSE(service->get_is_alive());
    }
    fixture.folder.write("known_hosts", Ostrel::Test::read_file(env.known_hosts));
    {
        // Closed while waiting for the first client.
        auto service = fixture.service();
        TunnelRun run(service, conn, std::nullopt, std::nullopt);
        ASSERT_NE(run.wait_ready(), 0u) << run.error();
        const auto start = std::chrono::steady_clock::now();
        service->tunnel_close();
        EXPECT_TRUE(run.finish(2s));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(run.error(), "");
        EXPECT_EQ(service->get_local_listenport(), 0);
    }
}

} // namespace
