#include "services/ssh_service.hpp"

#include "globals.hpp"
#include "logger.hpp"
#include "models/connection_model.hpp"
#include "services/password_service.hpp"

#include <glib.h>
#include <libssh/callbacks.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>

namespace Ostrel::Services {

namespace {

constexpr int listen_backlog = 2;
constexpr int wait_step_ms = 50;
constexpr size_t buffer_size = 1024 * 1024;
constexpr int64_t keep_alive_us = 15 * G_USEC_PER_SEC;
constexpr unsigned traffic_period_ms = 1000;
constexpr long connect_timeout_s = 15;

// The forwarding mode of a driver name.
bool is_dual_channel_driver(const std::string& name)
{
    return name == "Cassandra";
}

bool is_multi_channel_driver(const std::string& name)
{
    static const char* const names[] = {"ClickHouse", "InfluxDB",   "MySQL",    "MariaDB",
                                        "PostgreSQL", "Greenplum",  "Vertica",  "Redshift",
                                        "Cockroach",  "MongoDB",    "Oracle",   "MicrosoftSQLServer"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* n) { return name == n; });
}

std::string trimmed(const std::optional<std::string>& text)
{
    if (!text) {
        return {};
    }
    const char* blanks = " \t\r\n\v\f";
    const auto first = text->find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text->find_last_not_of(blanks);
    return text->substr(first, last - first + 1);
}

bool file_exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// Runs `work` once on the default main context at the default idle priority.
void post_to_main_loop(std::function<void()> work)
{
    auto* held = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool on_main_loop_thread()
{
    return g_main_context_is_owner(g_main_context_default());
}

// A question shared by the waiting worker thread and the main loop.
template <typename Answer>
struct Question {
    std::mutex mutex;
    std::condition_variable condition;
    bool answered = false;
    Answer answer{};

    void give(Answer value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answer = std::move(value);
        answered = true;
        condition.notify_all();
    }

    Answer wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return answered; });
        return answer;
    }
};

struct Wiring {
    std::mutex mutex;
    std::shared_ptr<HostKeyPrompter> host_key;
    std::shared_ptr<PassphrasePrompter> passphrase;
    std::shared_ptr<PasswordService> passwords;
    std::function<bool(const std::string&)> is_saved;
};

Wiring& wiring()
{
    static Wiring instance;
    return instance;
}

std::mutex init_mutex;
bool initialized = false;

void set_socket_flag(int fd, int level, int option)
{
    const int on = 1;
    setsockopt(fd, level, option, &on, sizeof on);
}

} // namespace

// ---- SSHChannel ---------------------------------------------------------

SSHChannel::~SSHChannel()
{
    if (socket > 0) {
        ::close(socket);
    }
    if (channel) {
        ssh_channel_free(channel);
    }
}

void SSHChannel::close()
{
    if (socket > 0) {
        ::close(socket);
        socket = 0;
    }
    if (channel) {
        ssh_channel_close(channel);
        ssh_channel_free(channel);
        channel = nullptr;
    }
}

// ---- Object ---------------------------------------------------------------

SSHService::SSHService()
{
    std::lock_guard<std::mutex> lock(wiring().mutex);
    host_key_prompter = wiring().host_key;
    passphrase_prompter = wiring().passphrase;
}

std::shared_ptr<SSHService> SSHService::create()
{
    return std::shared_ptr<SSHService>(new SSHService());
}

SSHService::~SSHService()
{
    if (channel_thread_.joinable()) {
        channel_thread_.detach();
    }
    channels_.clear();
    if (session_) {
        ssh_free(session_);
        session_ = nullptr;
    }
    if (listensock_ > 0) {
        ::close(listensock_);
    }
}

GQuark SSHService::error_quark()
{
    return g_quark_from_static_string("ssh-error-str");
}

void SSHService::set_default_prompters(std::shared_ptr<HostKeyPrompter> host_key,
                                       std::shared_ptr<PassphrasePrompter> passphrase)
{
    std::lock_guard<std::mutex> lock(wiring().mutex);
    wiring().host_key = std::move(host_key);
    wiring().passphrase = std::move(passphrase);
}

void SSHService::set_password_service(std::shared_ptr<PasswordService> service)
{
    std::lock_guard<std::mutex> lock(wiring().mutex);
    wiring().passwords = std::move(service);
}

void SSHService::set_saved_connection_check(std::function<bool(const std::string&)> check)
{
    std::lock_guard<std::mutex> lock(wiring().mutex);
    wiring().is_saved = std::move(check);
}

void SSHService::fail(const std::string& message)
{
    throw Glib::Error(error_quark(), 1, message);
}

// ---- Lifecycle ------------------------------------------------------------

void SSHService::tunnel_init(const std::shared_ptr<Models::ConnectionModel>& conn,
                             const std::optional<std::string>& ssh_pass,
                             const std::optional<std::string>& key_pass)
{
    {
        std::lock_guard<std::mutex> lock(init_mutex);
        if (!initialized) {
            ssh_init();
            initialized = true;
        }
    }
    const std::string driver = conn ? conn->get_db_driver().value_or("") : "";
    dual_channel_ = is_dual_channel_driver(driver);
    multi_channel_ = is_multi_channel_driver(driver);
    {
        std::lock_guard<std::mutex> lock(channels_mutex_);
        channels_.clear();
    }

    std::optional<Glib::Error> error;
    if (!conn) {
        g_warning("SSHService::tunnel_init: no connection");
        error = Glib::Error(error_quark(), 1, "Failed to initialize SSH session");
    } else if (get_is_alive()) {
        try {
            tunnel_open(conn, ssh_pass, key_pass);
        } catch (const Glib::Error& e) {
            error = e;
        }
    }

    tunnel_close();
    if (channel_thread_.joinable()) {
        channel_thread_.join();
    }
    release_tunnel();
    if (error) {
        throw *error;
    }
}

void SSHService::tunnel_close()
{
    closed_.store(1);
}

void SSHService::release_tunnel()
{
    {
        std::lock_guard<std::mutex> list_lock(channels_mutex_);
        for (const auto& channel : channels_) {
            std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
            channel->close();
        }
        channels_.clear();
    }
    if (listensock_ != 0) {
        ::close(listensock_);
        listensock_ = 0;
    }
    if (session_) {
        ssh_disconnect(session_);
        ssh_free(session_);
        session_ = nullptr;
    }
    local_listenport_.store(0);
    byte_in_.store(0);
    byte_out_.store(0);
    remote_host_.clear();
    remote_port_ = 0;
}

// ---- Session and sign-in ------------------------------------------------

void SSHService::tunnel_open(const std::shared_ptr<Models::ConnectionModel>& conn,
                             const std::optional<std::string>& ssh_pass,
                             std::optional<std::string> key_pass)
{
    // Each pass is one connection; a pass ends early when the user has just
    // answered a question that needs a new connection.
    for (;;) {
        if (session_) {
            ssh_free(session_);
        }
        session_ = ssh_new();
        if (!session_) {
            fail("Failed to initialize SSH session");
        }

        const std::string host = conn->get_ssh_host().value_or("");
        ssh_options_set(session_, SSH_OPTIONS_HOST, host.c_str());
        ssh_options_parse_config(session_, config_file ? config_file->c_str() : nullptr);
        if (disable_proxy_jump) {
            // A jump host of the configuration is run as a proxy command.
            ssh_options_set(session_, SSH_OPTIONS_PROXYCOMMAND, "none");
        }
        const std::string user = trimmed(conn->get_ssh_user());
        if (!user.empty()) {
            ssh_options_set(session_, SSH_OPTIONS_USER, user.c_str());
        }
        const std::string port = trimmed(conn->get_ssh_port());
        if (!port.empty()) {
            ssh_options_set(session_, SSH_OPTIONS_PORT_STR, port.c_str());
        }
        if (enable_debug_log) {
            const int verbosity = SSH_LOG_PROTOCOL;
            ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &verbosity);
            Logger::log_debug("[SSH] Debug logging enabled (level 2 - PROTOCOL)\n");
        }
        const long seconds = connect_timeout_s;
        const long microseconds = 0;
        ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &seconds);
        ssh_options_set(session_, SSH_OPTIONS_TIMEOUT_USEC, &microseconds);
        const int nodelay = 1;
        ssh_options_set(session_, SSH_OPTIONS_NODELAY, &nodelay);
        if (known_hosts_file) {
            ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, known_hosts_file->c_str());
        }
        if (global_known_hosts_file) {
            ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, global_known_hosts_file->c_str());
        }

        const int rc = ssh_connect(session_);
        if (rc != SSH_OK) {
            Logger::log_debug("[SSH] Connect failed: %d\n", rc);
            fail("Failed to connect!");
        }
        Logger::log_debug("[SSH] Connected to %s\n", host.c_str());

        HostKeyCheck check = known_host_failure(session_, is_unattended, trusted_key_, host_key_prompter);
        if (check.retry) {
            trusted_key_ = check.accepted_key;
            if (!get_is_alive()) {
                return;
            }
            continue;
        }
        if (check.failure) {
            fail(*check.failure);
        }

        remote_host_ = conn->get_db_host_or_default();
        remote_port_ = conn->get_db_port_or_default();
        Logger::log_debug("[SSH] Tunnel target: %s:%d\n", remote_host_.c_str(), remote_port_);

        const std::string key_path = conn->get_ssh_key_path().value_or("");
        if (!ssh_pass || ssh_pass->empty() || file_exists(key_path)) {
            if (auth_with_key(conn, key_pass)) {
                if (!get_is_alive()) {
                    return;
                }
                continue;
            }
        } else {
            auth_with_password(conn, ssh_pass);
        }
        return;
    }
}

void SSHService::auth_with_password(const std::shared_ptr<Models::ConnectionModel>& conn,
                                    const std::optional<std::string>& ssh_pass)
{
    const std::string user = trimmed(conn->get_ssh_user());
    const int rc = ssh_userauth_password(session_, user.empty() ? nullptr : user.c_str(),
                                         ssh_pass.value_or("").c_str());
    if (rc != SSH_AUTH_SUCCESS) {
        fail("Could not authenticate with username/password!");
    }
    Logger::log_debug("[SSH] Authenticated with password\n");
    start_forwarding();
}

bool SSHService::auth_with_key(const std::shared_ptr<Models::ConnectionModel>& conn,
                               std::optional<std::string>& key_pass)
{
    const std::string user = trimmed(conn->get_ssh_user());
    const std::optional<std::string> username = user.empty() ? std::nullopt : std::optional(user);
    const std::string key_path = conn->get_ssh_key_path().value_or("");
    const KeyAuthResult outcome = key_auth(session_, username, key_path, key_pass);
    Logger::log_debug("[SSH] Using key: %s\n", key_path.empty() ? "auto" : key_path.c_str());

    if (outcome.needs_passphrase) {
        if (is_unattended) {
            fail(key_passphrase_failure(key_pass));
        }
        ssh_disconnect(session_);
        auto answer = ask_key_passphrase(conn->get_id().value_or(""), key_pass, passphrase_prompter);
        if (!answer) {
            fail("Could not authenticate with private key!");
        }
        key_pass = std::move(answer);
        return true;
    }
    if (outcome.result != SSH_AUTH_SUCCESS) {
        fail("Could not authenticate with private key!");
    }
    Logger::log_debug("[SSH] Authenticated successfully\n");
    start_forwarding();
    return false;
}

void SSHService::start_forwarding()
{
    if (!get_is_alive()) {
        return;
    }
    if (multi_channel_) {
        multi_channel_forward();
    } else {
        forward();
    }
}

// ---- Host keys --------------------------------------------------------------

std::optional<SSHService::HostKeyProblem> SSHService::known_host_problem(ssh_session session)
{
    const ssh_known_hosts_e state = ssh_session_is_known_server(session);
    if (state == SSH_KNOWN_HOSTS_OK) {
        return std::nullopt;
    }
    HostKeyProblem problem;
    ssh_key server_key = nullptr;
    if (ssh_get_server_publickey(session, &server_key) == SSH_OK && server_key) {
        unsigned char* hash = nullptr;
        size_t hash_length = 0;
        if (ssh_get_publickey_hash(server_key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hash_length) == SSH_OK) {
            char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hash_length);
            if (text) {
                problem.fingerprint = text;
                ssh_string_free_char(text);
            }
            ssh_clean_pubkey_hash(&hash);
        }
        char* blob = nullptr;
        if (ssh_pki_export_pubkey_base64(server_key, &blob) == SSH_OK && blob) {
            problem.key = std::string(ssh_key_type_to_char(ssh_key_type(server_key))) + " " + blob;
            ssh_string_free_char(blob);
        }
        ssh_key_free(server_key);
    }
    switch (state) {
    case SSH_KNOWN_HOSTS_UNKNOWN:
        problem.message = "The server is unknown.\nPublic key hash: " + problem.fingerprint +
                          "\nAre you sure you want to continue connecting?";
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
        problem.changed = true;
        problem.message = "REMOTE HOST IDENTIFICATION HAS CHANGED.\nNew public key hash: " +
                          problem.fingerprint + "\nAre you sure you want to continue connecting?";
        break;
    case SSH_KNOWN_HOSTS_OTHER:
        problem.message = "The host key for this server was not found. Are you sure you want to "
                          "continue connecting?";
        break;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        problem.message = "Could not find known host file. Are you sure you want to continue connecting?";
        break;
    default:
        problem.message = "Can't verify the known host. Are you sure you want to continue connecting?";
        break;
    }
    return problem;
}

SSHService::HostKeyCheck SSHService::known_host_failure(ssh_session session, bool is_unattended,
                                                        const std::optional<std::string>& trusted_key,
                                                        const std::shared_ptr<HostKeyPrompter>& prompter)
{
    HostKeyCheck check;
    const auto problem = known_host_problem(session);
    if (!problem) {
        return check;
    }
    // Only the very key the user was shown gets recorded: a server that
    // shows another key after the reconnection is asked about again.
    if (trusted_key && !problem->key.empty() && *trusted_key == problem->key) {
        if (ssh_session_update_known_hosts(session) != SSH_OK) {
            Logger::log_debug("[SSH] Couldn't write known hosts: %s\n", ssh_get_error(session));
            if (prompter) {
                post_to_main_loop([prompter] { prompter->warn_known_hosts_not_written(); });
            }
        }
        return check;
    }
    if (is_unattended) {
        check.failure = "The SSH server's host key is unknown or has changed: connect from Ostrel once to trust it";
        return check;
    }
    // No connection is held open while the user decides.
    ssh_disconnect(session);
    HostKeyQuestion question{problem->message, problem->fingerprint, problem->changed};
    if (!problem->key.empty() && ask_known_host(question, prompter)) {
        check.retry = true;
        check.accepted_key = problem->key;
        return check;
    }
    check.failure = "Can't verify the known host";
    return check;
}

bool SSHService::ask_known_host(const HostKeyQuestion& question,
                                const std::shared_ptr<HostKeyPrompter>& prompter)
{
    if (!prompter) {
        Logger::log_debug("[SSH] No host-key prompt available\n");
        return false;
    }
    if (on_main_loop_thread()) {
        g_warning("SSHService::ask_known_host must not run on the main loop thread");
        return false;
    }
    auto record = std::make_shared<Question<bool>>();
    post_to_main_loop([record, prompter, question] { record->give(prompter->confirm_host_key(question)); });
    return record->wait();
}

// ---- Key sign-in ------------------------------------------------------------

namespace {

struct PassphraseWatch {
    ssh_callbacks_struct callbacks{};
    bool asked = false;
};

int record_passphrase_request(const char*, char*, size_t, int, int, void* userdata)
{
    static_cast<PassphraseWatch*>(userdata)->asked = true;
    return -1;
}

ssh_callbacks_struct* empty_callbacks()
{
    static ssh_callbacks_struct callbacks = [] {
        ssh_callbacks_struct value{};
        ssh_callbacks_init(&value);
        return value;
    }();
    return &callbacks;
}

} // namespace

SSHService::KeyAuthResult SSHService::key_auth(ssh_session session,
                                               const std::optional<std::string>& username,
                                               const std::string& key_path,
                                               const std::optional<std::string>& key_pass)
{
    KeyAuthResult outcome;
    const char* user = username ? username->c_str() : nullptr;
    if (!key_path.empty()) {
        ssh_key key = nullptr;
        const char* passphrase = key_pass ? key_pass->c_str() : nullptr;
        if (ssh_pki_import_privkey_file(key_path.c_str(), passphrase, nullptr, nullptr, &key) == SSH_OK) {
            outcome.result = ssh_userauth_publickey(session, user, key);
            ssh_key_free(key);
        } else {
            outcome.result = SSH_AUTH_ERROR;
            outcome.needs_passphrase = file_exists(key_path);
        }
        return outcome;
    }
    if (key_pass && !key_pass->empty()) {
        outcome.result = ssh_userauth_publickey_auto(session, user, key_pass->c_str());
        return outcome;
    }
    PassphraseWatch watch;
    ssh_callbacks_init(&watch.callbacks);
    watch.callbacks.userdata = &watch;
    watch.callbacks.auth_function = record_passphrase_request;
    ssh_set_callbacks(session, &watch.callbacks);
    outcome.result = ssh_userauth_publickey_auto(session, user, nullptr);
    ssh_set_callbacks(session, empty_callbacks());
    outcome.needs_passphrase = watch.asked && outcome.result == SSH_AUTH_DENIED;
    return outcome;
}

std::string SSHService::key_passphrase_failure(const std::optional<std::string>& key_pass)
{
    if (!key_pass || key_pass->empty()) {
        return "The SSH key needs its passphrase, which isn't saved";
    }
    return "The SSH key's saved passphrase is wrong";
}

std::optional<std::string> SSHService::ask_key_passphrase(
    const std::string& connection_id, const std::optional<std::string>& key_pass,
    const std::shared_ptr<PassphrasePrompter>& prompter)
{
    if (!prompter) {
        Logger::log_debug("[SSH] No passphrase prompt available\n");
        return std::nullopt;
    }
    if (on_main_loop_thread()) {
        g_warning("SSHService::ask_key_passphrase must not run on the main loop thread");
        return std::nullopt;
    }
    const bool is_retry = key_pass && !key_pass->empty();
    auto record = std::make_shared<Question<std::optional<std::string>>>();
    post_to_main_loop([record, prompter, is_retry, connection_id] {
        std::optional<std::string> entered = prompter->ask_key_passphrase(is_retry);
        if (entered) {
            std::shared_ptr<PasswordService> passwords;
            std::function<bool(const std::string&)> is_saved;
            {
                std::lock_guard<std::mutex> lock(wiring().mutex);
                passwords = wiring().passwords;
                is_saved = wiring().is_saved;
            }
            if (passwords && is_saved && !connection_id.empty() && is_saved(connection_id)) {
                passwords->store_password_async(
                    connection_id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_KEY_PASS, *entered,
                    [passwords](const Glib::RefPtr<Gio::AsyncResult>& result) {
                        try {
                            passwords->store_password_finish(result);
                        } catch (const Glib::Error& e) {
                            Logger::log_debug("[SSH] Couldn't save the key passphrase: %s\n",
                                              e.what().c_str());
                        }
                    });
            }
        }
        record->give(std::move(entered));
    });
    return record->wait();
}

// ---- Listener and channels --------------------------------------------------

void SSHService::get_available_sock()
{
    listensock_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listensock_ < 0) {
        listensock_ = 0;
        tunnel_close();
        fail("Could not create SSH tunnel socket");
    }
    set_socket_flag(listensock_, SOL_SOCKET, SO_REUSEADDR);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listensock_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        tunnel_close();
        fail("Could not bind SSH tunnel socket");
    }
    socklen_t length = sizeof address;
    if (::getsockname(listensock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        tunnel_close();
        fail("Could not inspect SSH tunnel socket");
    }
    if (::listen(listensock_, listen_backlog) != 0) {
        tunnel_close();
        fail("Could not listen on SSH tunnel socket");
    }
    local_listenport_.store(ntohs(address.sin_port));
}

bool SSHService::open_channel()
{
    for (;;) {
        if (!get_is_alive()) {
            return false;
        }
        pollfd listener{listensock_, POLLIN, 0};
        const int ready = ::poll(&listener, 1, wait_step_ms);
        if (ready > 0) {
            break;
        }
        if (ready < 0 && errno != EINTR) {
            tunnel_close();
            fail("Failed to accept remote connection");
        }
    }
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    const int client = ::accept4(listensock_, reinterpret_cast<sockaddr*>(&peer), &peer_length,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
        tunnel_close();
        fail("Failed to accept remote connection");
    }
    set_socket_flag(client, IPPROTO_TCP, TCP_NODELAY);
    Logger::log_debug("[SSH] Accepted new connection on socket %d\n", client);

    bool first = false;
    {
        std::lock_guard<std::mutex> lock(channels_mutex_);
        first = channels_.empty();
    }
    auto channel = std::make_shared<SSHChannel>(client);
    {
        std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
        channel->channel = ssh_channel_new(session_);
        if (!channel->channel) {
            ::close(channel->socket);
            channel->socket = 0;
            if (first) {
                tunnel_close();
            }
            fail("Could not create SSH channel");
        }
        int rc;
        for (;;) {
            rc = ssh_channel_open_forward(channel->channel, remote_host_.c_str(), remote_port_,
                                          "127.0.0.1", local_listenport_.load());
            if (rc != SSH_AGAIN || !get_is_alive()) {
                break;
            }
            // The session is non-blocking once a channel is open: wait for
            // the server's answer instead of spinning.
            pollfd server{ssh_get_fd(session_), POLLIN, 0};
            ::poll(&server, 1, wait_step_ms);
        }
        if (rc != SSH_OK) {
            channel->close();
            if (first) {
                tunnel_close();
            }
            fail("Could not create SSH channel");
        }
        Logger::log_debug("[SSH] Channel opened: forwarding to %s:%d\n", remote_host_.c_str(),
                          remote_port_);
        ssh_set_blocking(session_, 0);
    }
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(channels_mutex_);
        channels_.push_back(channel);
        count = channels_.size();
    }
    Logger::log_debug("[SSH] Active channels: %u\n", static_cast<unsigned>(count));
    return true;
}

// ---- Forwarding loops -------------------------------------------------------

void SSHService::forward()
{
    forward_loop(false);
}

void SSHService::multi_channel_forward()
{
    forward_loop(true);
}

void SSHService::forward_loop(bool multi)
{
    get_available_sock();
    const unsigned port = local_listenport_.load();
    Logger::log_debug(multi ? "[SSH] Multi-channel tunnel ready on 127.0.0.1:%u\n"
                            : "[SSH] Tunnel ready on 127.0.0.1:%u\n",
                      port);
    Logger::log_debug("[SSH] Waiting for database connections...\n");
    signal_tunnel_ready_.emit(port);
    start_traffic_timer();

    if (!open_channel()) {
        return;
    }
    if (dual_channel_ && !multi) {
        channel_thread_ = std::thread([this] {
            try {
                open_channel();
            } catch (const Glib::Error&) {
            }
        });
    }

    std::vector<char> buffer(buffer_size);
    int wait_ms = wait_step_ms;
    last_moved_ = g_get_monotonic_time();
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<SSHChannel>> removed;

    while (get_is_alive()) {
        fds.clear();
        auto snapshot = watch_channels(fds, multi);
        const int ready = ::poll(fds.data(), fds.size(), wait_ms);
        if (ready < 0 && errno != EINTR) {
            tunnel_close();
            return;
        }

        // fds holds the listener (multi mode) first, then one entry per
        // channel of the snapshot in the same order.
        size_t index = 0;
        if (multi) {
            if (ready > 0 && (fds[0].revents & POLLIN)) {
                try {
                    open_channel();
                } catch (const Glib::Error&) {
                    // What failed was closed; the tunnel goes on unless it
                    // had no channel at all.
                }
            }
            index = 1;
        }

        bool moved = false;
        bool closing = false;
        removed.clear();
        for (const auto& channel : snapshot) {
            const short revents = ready > 0 ? fds[index].revents : 0;
            ++index;
            if (!multi && (!channel->channel || channel->socket <= 0)) {
                continue;
            }
            const SSHServicePump state = pump_channel(channel, buffer.data(), revents);
            if (state == OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED) {
                if (!multi) {
                    closing = true;
                    break;
                }
                removed.push_back(channel);
            } else if (state == OSTREL_SERVICES_SSH_SERVICE_PUMP_MOVED) {
                moved = true;
            }
        }
        quick_ack();
        if (!closing) {
            // A server that went away ends the tunnel, so that the caller
            // learns it from the return of tunnel_init.
            std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
            closing = !session_ || !ssh_is_connected(session_);
        }
        if (closing) {
            tunnel_close();
            return;
        }
        if (!removed.empty()) {
            std::lock_guard<std::mutex> list_lock(channels_mutex_);
            for (const auto& channel : removed) {
                auto found = std::find(channels_.begin(), channels_.end(), channel);
                if (found != channels_.end()) {
                    channels_.erase(found);
                }
                signal_channel_closed_.emit(channel->socket);
                std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
                channel->close();
            }
        }
        if (moved || channels_have_input(snapshot)) {
            wait_ms = 0;
            if (moved) {
                last_moved_ = g_get_monotonic_time();
            }
        } else {
            wait_ms = wait_step_ms;
            keep_alive();
        }
    }
}

std::vector<std::shared_ptr<SSHChannel>> SSHService::watch_channels(std::vector<pollfd>& fds,
                                                                    bool with_listener)
{
    std::vector<std::shared_ptr<SSHChannel>> snapshot;
    if (with_listener) {
        fds.push_back(pollfd{listensock_, POLLIN, 0});
    }
    std::lock_guard<std::mutex> lock(channels_mutex_);
    snapshot = channels_;
    bool any_readable_channel = false;
    for (const auto& channel : snapshot) {
        if (channel->channel && channel->outgoing.empty()) {
            any_readable_channel = true;
        }
        short events = 0;
        if (channel->socket > 0) {
            if (channel->pending.empty()) {
                events |= POLLIN;
            }
            if (!channel->outgoing.empty()) {
                events |= POLLOUT;
            }
        }
        // A negative descriptor is skipped by poll but keeps the positions.
        fds.push_back(pollfd{channel->socket > 0 ? channel->socket : -1, events, 0});
    }
    if (!snapshot.empty() && session_) {
        // While every client is still taking earlier data, nothing would
        // read the session: its data waits in the socket instead.
        short events = any_readable_channel ? POLLIN : 0;
        std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
        if (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) {
            events |= POLLOUT;
        }
        fds.push_back(pollfd{ssh_get_fd(session_), events, 0});
    }
    return snapshot;
}

bool SSHService::channels_have_input(const std::vector<std::shared_ptr<SSHChannel>>& snapshot)
{
    // Reading one channel can take the data of another off the session
    // socket into the library's buffers, where no wait would see it.
    std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
    for (const auto& channel : snapshot) {
        if (channel->channel && channel->outgoing.empty() &&
            ssh_channel_poll(channel->channel, 0) != 0) {
            return true;
        }
    }
    return false;
}

SSHServicePump SSHService::pump_channel(const std::shared_ptr<SSHChannel>& channel, char* buffer,
                                        short revents)
{
    SSHServicePump state = OSTREL_SERVICES_SSH_SERVICE_PUMP_IDLE;
    if (!channel->pending.empty()) {
        const int written = flush_pending(channel);
        if (written < 0) {
            return OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED;
        }
        if (written > 0) {
            state = OSTREL_SERVICES_SSH_SERVICE_PUMP_MOVED;
        }
    } else if (revents & (POLLIN | POLLHUP | POLLERR)) {
        if (!client_to_channel(channel, buffer)) {
            return OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED;
        }
        state = OSTREL_SERVICES_SSH_SERVICE_PUMP_MOVED;
    }
    if (!channel->outgoing.empty()) {
        const int sent = flush_outgoing(channel);
        if (sent < 0) {
            return OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED;
        }
        if (sent > 0) {
            state = OSTREL_SERVICES_SSH_SERVICE_PUMP_MOVED;
        }
        if (!channel->outgoing.empty()) {
            // The client is not taking data: leave its SSH channel alone
            // so that the library's window holds the server back.
            return state;
        }
    }
    const SSHServicePump from_channel = channel_to_client(channel, buffer);
    return from_channel != OSTREL_SERVICES_SSH_SERVICE_PUMP_IDLE ? from_channel : state;
}

bool SSHService::client_to_channel(const std::shared_ptr<SSHChannel>& channel, char* buffer)
{
    const ssize_t received = ::recv(channel->socket, buffer, buffer_size, 0);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return true;
    }
    if (received <= 0) {
        return false;
    }
    byte_out_.fetch_add(received);
    const int written = channel_write(channel, buffer, received);
    if (written < 0) {
        return false;
    }
    if (written < received) {
        channel->pending.assign(buffer + written, buffer + received);
        channel->pending_off = 0;
    }
    return true;
}

int SSHService::channel_write(const std::shared_ptr<SSHChannel>& channel, const char* bytes,
                              int64_t length)
{
    int64_t total = 0;
    while (total < length) {
        int rc;
        {
            std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
            if (!channel->channel) {
                return -1;
            }
            rc = ssh_channel_write(channel->channel, bytes + total,
                                   static_cast<uint32_t>(length - total));
        }
        if (rc < 0 && rc != SSH_AGAIN) {
            return -1;
        }
        if (rc == SSH_AGAIN || rc == 0) {
            break;
        }
        total += rc;
    }
    return static_cast<int>(total);
}

int SSHService::flush_pending(const std::shared_ptr<SSHChannel>& channel)
{
    const int64_t left = static_cast<int64_t>(channel->pending.size()) - channel->pending_off;
    const int written = channel_write(channel, channel->pending.data() + channel->pending_off, left);
    if (written <= 0) {
        return written;
    }
    channel->pending_off += written;
    if (channel->pending_off >= static_cast<int64_t>(channel->pending.size())) {
        channel->pending.clear();
        channel->pending.shrink_to_fit();
        channel->pending_off = 0;
    }
    return written;
}

int SSHService::flush_outgoing(const std::shared_ptr<SSHChannel>& channel)
{
    int64_t total = 0;
    const int64_t size = static_cast<int64_t>(channel->outgoing.size());
    while (channel->outgoing_off < size) {
        const ssize_t sent = ::send(channel->socket, channel->outgoing.data() + channel->outgoing_off,
                                    static_cast<size_t>(size - channel->outgoing_off), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                break;
            }
            return -1;
        }
        if (sent == 0) {
            return -1;
        }
        channel->outgoing_off += sent;
        total += sent;
    }
    if (channel->outgoing_off >= size) {
        channel->outgoing.clear();
        channel->outgoing.shrink_to_fit();
        channel->outgoing_off = 0;
    }
    return static_cast<int>(total);
}

SSHServicePump SSHService::channel_to_client(const std::shared_ptr<SSHChannel>& channel, char* buffer)
{
    bool moved = false;
    while (get_is_alive()) {
        int count;
        {
            std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
            if (!channel->channel) {
                return OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED;
            }
            count = ssh_channel_read_nonblocking(channel->channel, buffer, buffer_size, 0);
            if (count < 0) {
                return OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED;
            }
            if (count == 0) {
                const bool ended = ssh_channel_is_eof(channel->channel) ||
                                   !ssh_channel_is_open(channel->channel);
                if (ended) {
                    return OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED;
                }
                return moved ? OSTREL_SERVICES_SSH_SERVICE_PUMP_MOVED
                             : OSTREL_SERVICES_SSH_SERVICE_PUMP_IDLE;
            }
        }
        byte_in_.fetch_add(count);
        moved = true;
        int64_t sent_total = 0;
        while (sent_total < count) {
            const ssize_t sent = ::send(channel->socket, buffer + sent_total,
                                        static_cast<size_t>(count - sent_total), MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                break;
            }
            if (sent < 1) {
                return OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED;
            }
            sent_total += sent;
        }
        if (sent_total < count) {
            // The client's socket is full: keep the rest for it and stop
            // reading this channel until the client has taken it.
            channel->outgoing.assign(buffer + sent_total, buffer + count);
            channel->outgoing_off = 0;
            return OSTREL_SERVICES_SSH_SERVICE_PUMP_MOVED;
        }
    }
    return moved ? OSTREL_SERVICES_SSH_SERVICE_PUMP_MOVED : OSTREL_SERVICES_SSH_SERVICE_PUMP_IDLE;
}

void SSHService::keep_alive()
{
    const int64_t now = g_get_monotonic_time();
    if (now - last_moved_ < keep_alive_us) {
        return;
    }
    last_moved_ = now;
    std::lock_guard<std::mutex> io_lock(channel_io_mutex_);
    if (session_) {
        ssh_send_ignore(session_, "0");
    }
}

void SSHService::quick_ack()
{
    if (!session_) {
        return;
    }
    const int fd = ssh_get_fd(session_);
    if (fd >= 0) {
        set_socket_flag(fd, IPPROTO_TCP, TCP_QUICKACK);
    }
}

// ---- Traffic report -----------------------------------------------------------

void SSHService::start_traffic_timer()
{
    auto* held = new std::shared_ptr<SSHService>(shared_from_this());
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, traffic_period_ms,
        [](gpointer data) -> gboolean {
            return (*static_cast<std::shared_ptr<SSHService>*>(data))->report_traffic()
                       ? G_SOURCE_CONTINUE
                       : G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<SSHService>*>(data); });
}

bool SSHService::report_traffic()
{
    if (!get_is_alive()) {
        return false;
    }
    const int64_t in = byte_in_.exchange(0);
    const int64_t out = byte_out_.exchange(0);
    signal_tunnel_traffic_.emit(in, out);
    return true;
}

} // namespace Ostrel::Services
