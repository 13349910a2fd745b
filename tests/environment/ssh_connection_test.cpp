#include "support/test_env.hpp"

#include <libssh/libssh.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Session = std::unique_ptr<ssh_session_struct, void (*)(ssh_session)>;

void close_session(ssh_session session)
{
    ssh_disconnect(session);
    ssh_free(session);
}

enum class Login { PASSWORD, KEY, ENCRYPTED_KEY };

// Connects to the test sshd, checks its host key against the run's
// known_hosts file and logs in the given way.
Session open_session(Login login)
{
    Session session(nullptr, close_session);
    auto host = Ostrel::Test::env("OSTREL_TEST_SSH_HOST");
    auto port = Ostrel::Test::env("OSTREL_TEST_SSH_PORT");
    auto user = Ostrel::Test::env("OSTREL_TEST_SSH_USER");
    auto known_hosts = Ostrel::Test::env("OSTREL_TEST_SSH_KNOWN_HOSTS");
    if (!host || !port || !user || !known_hosts) {
        ADD_FAILURE() << Ostrel::Test::missing_env_message("OSTREL_TEST_SSH_HOST");
        return session;
    }
    session.reset(ssh_new());
    const unsigned port_number = static_cast<unsigned>(std::stoul(*port));
    ssh_options_set(session.get(), SSH_OPTIONS_HOST, host->c_str());
    ssh_options_set(session.get(), SSH_OPTIONS_PORT, &port_number);
    ssh_options_set(session.get(), SSH_OPTIONS_USER, user->c_str());
    ssh_options_set(session.get(), SSH_OPTIONS_KNOWNHOSTS, known_hosts->c_str());
    ssh_options_set(session.get(), SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    if (ssh_connect(session.get()) != SSH_OK) {
        ADD_FAILURE() << "connect: " << ssh_get_error(session.get());
        session.reset();
        return session;
    }
    if (ssh_session_is_known_server(session.get()) != SSH_KNOWN_HOSTS_OK) {
        ADD_FAILURE() << "the server's host key does not match " << *known_hosts;
        session.reset();
        return session;
    }
    int rc = SSH_AUTH_ERROR;
    if (login == Login::PASSWORD) {
        auto password = Ostrel::Test::env("OSTREL_TEST_SSH_PASSWORD");
        rc = ssh_userauth_password(session.get(), nullptr, password.value_or("").c_str());
    } else {
        const bool encrypted = login == Login::ENCRYPTED_KEY;
        auto path = Ostrel::Test::env(encrypted ? "OSTREL_TEST_SSH_ENCRYPTED_KEY" : "OSTREL_TEST_SSH_KEY");
        auto passphrase = Ostrel::Test::env("OSTREL_TEST_SSH_KEY_PASSPHRASE");
        ssh_key key = nullptr;
        if (ssh_pki_import_privkey_file(path.value_or("").c_str(),
                                        encrypted ? passphrase.value_or("").c_str() : nullptr, nullptr,
                                        nullptr, &key) != SSH_OK) {
            ADD_FAILURE() << "cannot read the key " << path.value_or("(unset)");
            session.reset();
            return session;
        }
        rc = ssh_userauth_publickey(session.get(), nullptr, key);
        ssh_key_free(key);
    }
    if (rc != SSH_AUTH_SUCCESS) {
        ADD_FAILURE() << "login failed: " << ssh_get_error(session.get());
        session.reset();
    }
    return session;
}

std::string run_remote(ssh_session session, const char* command)
{
    ssh_channel channel = ssh_channel_new(session);
    std::string output;
    if (ssh_channel_open_session(channel) == SSH_OK && ssh_channel_request_exec(channel, command) == SSH_OK) {
        char buffer[256];
        int n;
        while ((n = ssh_channel_read(channel, buffer, sizeof buffer, 0)) > 0) {
            output.append(buffer, static_cast<size_t>(n));
        }
        ssh_channel_send_eof(channel);
        ssh_channel_close(channel);
    }
    ssh_channel_free(channel);
    return output;
}

TEST(OpenSSHServer, LogsInWithPasswordKeyAndEncryptedKey)
{
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_SSH_USER");
    for (Login login : {Login::PASSWORD, Login::KEY, Login::ENCRYPTED_KEY}) {
        SCOPED_TRACE(static_cast<int>(login));
        Session session = open_session(login);
        ASSERT_TRUE(session);
        EXPECT_EQ(run_remote(session.get(), "id -un"), user + "\n");
    }
}

TEST(OpenSSHServer, ForwardsAPortOnLoopback)
{
    OSTREL_REQUIRE_ENV(redis_port, "OSTREL_TEST_REDIS_PORT");
    Session session = open_session(Login::KEY);
    ASSERT_TRUE(session);
    ssh_channel channel = ssh_channel_new(session.get());
    ASSERT_EQ(ssh_channel_open_forward(channel, "127.0.0.1", std::stoi(redis_port), "127.0.0.1", 5555), SSH_OK)
        << ssh_get_error(session.get());
    const std::string ping = "PING\r\n";
    ASSERT_EQ(ssh_channel_write(channel, ping.data(), static_cast<uint32_t>(ping.size())),
              static_cast<int>(ping.size()));
    char buffer[64] = {};
    const int n = ssh_channel_read_timeout(channel, buffer, sizeof buffer - 1, 0, 5000);
    ASSERT_GT(n, 0);
    // Redis answers through the tunnel, and asks for its password.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)).rfind("-NOAUTH", 0), 0u) << buffer;
    ssh_channel_close(channel);
    ssh_channel_free(channel);
}

} // namespace
