#pragma once

#include "services/ssh_prompts.hpp"

#include <glibmm/error.h>
#include <libssh/libssh.h>
#include <sigc++/sigc++.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct pollfd;

namespace Ostrel::Models {
class ConnectionModel;
}

namespace Ostrel::Services {

class PasswordService;

// Result of pumping one forwarded connection once.
enum SSHServicePump {
    OSTREL_SERVICES_SSH_SERVICE_PUMP_IDLE = 0,
    OSTREL_SERVICES_SSH_SERVICE_PUMP_MOVED = 1,
    OSTREL_SERVICES_SSH_SERVICE_PUMP_CLOSED = 2,
};

// One forwarded connection: an accepted local client and its SSH channel.
class SSHChannel {
public:
    explicit SSHChannel(int client_socket) : socket(client_socket) {}
    ~SSHChannel();
    SSHChannel(const SSHChannel&) = delete;
    SSHChannel& operator=(const SSHChannel&) = delete;

    // Closes the client socket and the SSH channel, each unless it is closed
    // already. The caller holds the tunnel's channel I/O lock.
    void close();

    // The accepted client socket (non-blocking); 0 once closed.
    int socket = 0;
    // The SSH channel; freed with this object when still set.
    ssh_channel channel = nullptr;
    // Bytes read from the client that the SSH channel has not taken yet,
    // from pending_off on. While any are pending the client is not read.
    std::vector<char> pending;
    int64_t pending_off = 0;
    // Bytes read from the SSH channel that the client has not taken yet,
    // from outgoing_off on. While any are waiting the SSH channel is not
    // read, so a client that stops reading holds back only its own channel.
    std::vector<char> outgoing;
    int64_t outgoing_off = 0;
};

// An SSH tunnel: signs in to an SSH server with libssh, listens on 127.0.0.1
// on a free port and forwards every accepted local connection through its
// own "direct-tcpip" channel to the database host and port as the SSH server
// sees them.
//
// One object serves one tunnel, once. The whole life of the tunnel runs in
// tunnel_init, a blocking call made on a worker thread of the caller's; the
// port arrives through signal_tunnel_ready() on that thread, and
// tunnel_close() from any thread ends the tunnel. Questions to the user
// (host key, key passphrase) are put on the main loop while the worker
// thread waits.
class SSHService : public std::enable_shared_from_this<SSHService> {
public:
    // Outcome of the host-key check.
    struct HostKeyCheck {
        // Why the sign-in cannot go on; nothing when it can.
        std::optional<std::string> failure;
        // The user has just accepted `accepted_key`; the session was
        // disconnected for the question and must be opened again.
        bool retry = false;
        // The key the user accepted (base64 public key blob).
        std::string accepted_key;
    };

    // The known-hosts state of a connected session as shown to the user.
    struct HostKeyProblem {
        std::string message;
        std::string fingerprint;
        // The base64 public key blob of the server's key; empty when unread.
        std::string key;
        bool changed = false;
    };

    // Outcome of a key sign-in.
    struct KeyAuthResult {
        int result = SSH_AUTH_ERROR; // the library's result, 0 is success
        bool needs_passphrase = false;
    };

    static std::shared_ptr<SSHService> create();
    ~SSHService();
    SSHService(const SSHService&) = delete;
    SSHService& operator=(const SSHService&) = delete;

    // The error domain of every failure of the service (code 1).
    static GQuark error_quark();

    // ---- The tunnel -----------------------------------------------------

    // Runs the whole tunnel for `conn` and returns when it has ended. A
    // failure is thrown as a Glib::Error of error_quark(), code 1, whose
    // message callers show after "SSH Error: ". The end of a tunnel that
    // was forwarding is no failure. Never call it on the main loop thread.
    void tunnel_init(const std::shared_ptr<Models::ConnectionModel>& conn,
                     const std::optional<std::string>& ssh_pass,
                     const std::optional<std::string>& key_pass);

    // Marks the tunnel closed and returns at once; any thread, any number of
    // times. The forwarding loop notices it within 50 ms.
    void tunnel_close();

    bool get_is_alive() const { return closed_.load() == 0; }

    // The local port while forwarding, else 0.
    uint16_t get_local_listenport() const { return local_listenport_.load(); }

    // Emitted once on the tunnel thread with the local port, before the
    // first client is accepted.
    sigc::signal<void(unsigned)>& signal_tunnel_ready() { return signal_tunnel_ready_; }
    // Emitted on the main loop every second while the tunnel is alive, with
    // the bytes moved to and from the clients since the last report.
    sigc::signal<void(int64_t, int64_t)>& signal_tunnel_traffic() { return signal_tunnel_traffic_; }
    // Multi-channel mode: emitted on the tunnel thread with the client socket
    // number of a connection that ended. Handlers must not call back into
    // the service.
    sigc::signal<void(int)>& signal_channel_closed() { return signal_channel_closed_; }

    // No dialog may be shown: a host-key problem or a missing passphrase is
    // an error instead of a question.
    bool is_unattended = false;

    // Who asks the user; set from the process-wide defaults at creation.
    std::shared_ptr<HostKeyPrompter> host_key_prompter;
    std::shared_ptr<PassphrasePrompter> passphrase_prompter;

    // Where the service reads known hosts and the client configuration;
    // nothing means the user's files in the library's default places.
    std::optional<std::string> known_hosts_file;
    std::optional<std::string> global_known_hosts_file;
    std::optional<std::string> config_file;

    // ---- Process-wide wiring --------------------------------------------

    // The prompters of the user interface, taken by every new service.
    static void set_default_prompters(std::shared_ptr<HostKeyPrompter> host_key,
                                      std::shared_ptr<PassphrasePrompter> passphrase);
    // The keyring that keeps an entered key passphrase of a saved connection.
    static void set_password_service(std::shared_ptr<PasswordService> service);
    // Tells whether a connection id belongs to a saved connection (only those
    // get their entered passphrase stored).
    static void set_saved_connection_check(std::function<bool(const std::string& id)> check);

    // ---- Host keys and key sign-in (no tunnel object needed) ------------
    // All run on the worker thread that owns `session`.

    // Checks the connected server's key. `trusted_key`: a key the user has
    // accepted in this sign-in; when the server shows exactly that key it
    // is written to the known-hosts file instead of asking again.
    static HostKeyCheck known_host_failure(ssh_session session, bool is_unattended,
                                           const std::optional<std::string>& trusted_key,
                                           const std::shared_ptr<HostKeyPrompter>& prompter);
    // The text for a known-hosts state other than "known and matching".
    static std::optional<HostKeyProblem> known_host_problem(ssh_session session);
    // Puts the question on the main loop and waits; true when accepted.
    static bool ask_known_host(const HostKeyQuestion& question,
                               const std::shared_ptr<HostKeyPrompter>& prompter);

    // Public-key sign-in with the key file, or with the agent and the
    // default identity files when `key_path` is empty.
    static KeyAuthResult key_auth(ssh_session session, const std::optional<std::string>& username,
                                  const std::string& key_path,
                                  const std::optional<std::string>& key_pass);
    // The unattended message for a key that needs a passphrase.
    static std::string key_passphrase_failure(const std::optional<std::string>& key_pass);
    // Puts the passphrase question on the main loop and waits; the entered
    // text, or nothing when cancelled. A text entered for a saved connection
    // is stored in the keyring.
    static std::optional<std::string> ask_key_passphrase(
        const std::string& connection_id, const std::optional<std::string>& key_pass,
        const std::shared_ptr<PassphrasePrompter>& prompter);

private:
    SSHService();

    void tunnel_open(const std::shared_ptr<Models::ConnectionModel>& conn,
                     const std::optional<std::string>& ssh_pass,
                     std::optional<std::string> key_pass);
    void auth_with_password(const std::shared_ptr<Models::ConnectionModel>& conn,
                            const std::optional<std::string>& ssh_pass);
    // True when the sign-in has to start over with the passphrase the user
    // entered (put in `key_pass`).
    bool auth_with_key(const std::shared_ptr<Models::ConnectionModel>& conn,
                       std::optional<std::string>& key_pass);
    void start_forwarding();
    void release_tunnel();

    void get_available_sock();
    void forward();
    void multi_channel_forward();
    // The forwarding loop of both modes.
    void forward_loop(bool multi);
    // Waits for one client, accepts it and opens its channel; false when the
    // tunnel was closed meanwhile.
    bool open_channel();
    std::vector<std::shared_ptr<SSHChannel>> watch_channels(std::vector<pollfd>& fds,
                                                            bool with_listener);
    SSHServicePump pump_channel(const std::shared_ptr<SSHChannel>& channel, char* buffer,
                                short revents);
    bool client_to_channel(const std::shared_ptr<SSHChannel>& channel, char* buffer);
    int channel_write(const std::shared_ptr<SSHChannel>& channel, const char* bytes, int64_t length);
    int flush_pending(const std::shared_ptr<SSHChannel>& channel);
    int flush_outgoing(const std::shared_ptr<SSHChannel>& channel);
    SSHServicePump channel_to_client(const std::shared_ptr<SSHChannel>& channel, char* buffer);
    bool channels_have_input(const std::vector<std::shared_ptr<SSHChannel>>& snapshot);
    void keep_alive();
    void quick_ack();
    void start_traffic_timer();
    bool report_traffic();
    [[noreturn]] void fail(const std::string& message);

    ssh_session session_ = nullptr;
    int listensock_ = 0;
    std::atomic<uint16_t> local_listenport_{0};
    std::atomic<int> closed_{0};
    std::thread channel_thread_;
    std::atomic<int64_t> byte_in_{0};
    std::atomic<int64_t> byte_out_{0};
    std::string remote_host_;
    int remote_port_ = 0;
    std::vector<std::shared_ptr<SSHChannel>> channels_;
    bool dual_channel_ = false;
    bool multi_channel_ = false;
    std::mutex channels_mutex_;
    std::mutex channel_io_mutex_;
    int64_t last_moved_ = 0;
    // The key accepted by the user during this sign-in.
    std::optional<std::string> trusted_key_;

    sigc::signal<void(unsigned)> signal_tunnel_ready_;
    sigc::signal<void(int64_t, int64_t)> signal_tunnel_traffic_;
    sigc::signal<void(int)> signal_channel_closed_;
};

} // namespace Ostrel::Services
