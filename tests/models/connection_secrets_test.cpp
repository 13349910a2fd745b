#include "models/connection_model.hpp"
#include "models/connection_secret_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Models {
namespace {

// An in-memory keyring that answers on the default main context, as the
// desktop keyring does.
class MemoryKeyring : public ConnectionSecretStore {
public:
    std::map<std::pair<std::string, int>, std::string> items;
    std::vector<std::string> calls;
    std::optional<std::string> fail_with;

    void store_secret_async(const std::string& id, int key_type, const std::string& secret,
                            Done done) override
    {
        calls.push_back("store " + std::to_string(key_type));
        if (!fail_with)
            items[{id, key_type}] = secret;
        answer_later(std::move(done));
    }
    void clear_secret_async(const std::string& id, int key_type, Done done) override
    {
        calls.push_back("clear " + std::to_string(key_type));
        items.erase({id, key_type});
        answer_later(std::move(done));
    }
    void clear_all_secrets_async(const std::string& id) override
    {
        calls.push_back("clear all");
        for (auto it = items.begin(); it != items.end();)
            it = it->first.first == id ? items.erase(it) : std::next(it);
    }
    std::string lookup_secret_blocking(const std::string& id, int key_type) override
    {
        calls.push_back("lookup " + std::to_string(key_type));
        auto found = items.find({id, key_type});
        return found == items.end() ? std::string() : found->second;
    }

private:
    void answer_later(Done done)
    {
        auto* pending = new std::pair<Done, std::optional<std::string>>(std::move(done), fail_with);
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto* p = static_cast<std::pair<Done, std::optional<std::string>>*>(data);
                p->first(p->second);
                delete p;
                return G_SOURCE_REMOVE;
            },
            pending);
    }
};

class ConnectionSecrets : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyring = std::make_shared<MemoryKeyring>();
        ConnectionModel::set_secret_store(keyring);
    }
    void TearDown() override { ConnectionModel::set_secret_store(nullptr); }

    std::shared_ptr<MemoryKeyring> keyring;
};

TEST_F(ConnectionSecrets, UpdateStoresFilledSecretsAndClearsEmptyOnes)
{
    auto connection = ConnectionModel::create();
    const std::string id = *connection->get_id();
    connection->update_secret("db-pass", "ssh-pass", "key-pass");
    EXPECT_EQ(keyring->items,
              (std::map<std::pair<std::string, int>, std::string>{
                  {{id, CONNECTION_SECRET_DB_PASSWORD}, "db-pass"},
                  {{id, CONNECTION_SECRET_SSH_USER_PASSWORD}, "ssh-pass"},
                  {{id, CONNECTION_SECRET_SSH_KEY_PASSWORD}, "key-pass"}}));

    keyring->calls.clear();
    connection->update_secret("", "ssh-pass", "key-pass");
    EXPECT_FALSE(keyring->items.count({id, CONNECTION_SECRET_DB_PASSWORD}));
    // In order, each finished before the next; the TLS passphrase was
    // looked up once on the first update and is known since.
    EXPECT_EQ(keyring->calls,
              (std::vector<std::string>{"clear 1", "store 2", "store 3", "clear 8"}));

    connection->update_secret("db-pass", "", "");
    connection->update_access_token("token");
    EXPECT_EQ(keyring->items[std::make_pair(id, int(CONNECTION_SECRET_DB_PASSWORD))], "token");
}

TEST_F(ConnectionSecrets, TheTlsPassphraseIsLookedUpOnceAndStoredByUpdate)
{
    auto connection = ConnectionModel::create();
    const std::string id = *connection->get_id();
    keyring->items[{id, CONNECTION_SECRET_SSL_KEY_PASSWORD}] = "tls";
    EXPECT_EQ(connection->get_ssl_key_path_1_pass(), "tls");
    keyring->items.clear();
    EXPECT_EQ(connection->get_ssl_key_path_1_pass(), "tls");
    EXPECT_EQ(std::count(keyring->calls.begin(), keyring->calls.end(), "lookup 8"), 1);

    connection->set_ssl_key_path_1_pass(std::string("new"));
    EXPECT_TRUE(keyring->items.empty()); // only update_secret writes
    connection->update_secret("", "", "");
    EXPECT_EQ(keyring->items[std::make_pair(id, int(CONNECTION_SECRET_SSL_KEY_PASSWORD))], "new");

    // A connection without an id looks nothing up.
    ConnectionModel bare;
    EXPECT_EQ(bare.get_ssl_key_path_1_pass(), std::nullopt);
}

TEST_F(ConnectionSecrets, AnOlderFileMovesItsPassphrasesIntoTheKeyring)
{
    auto connection = ConnectionModel::from_json_string(
        "{\"id\":\"c9\",\"ssl-key-path-1-pass\":\"from-file\",\"ssh-key-pass\":\"old\"}");
    ASSERT_TRUE(connection);
    EXPECT_EQ(keyring->items[std::make_pair(std::string("c9"), int(CONNECTION_SECRET_SSL_KEY_PASSWORD))],
              "from-file");
    EXPECT_EQ(keyring->items[std::make_pair(std::string("c9"), int(CONNECTION_SECRET_SSH_KEY_PASSWORD))], "old");
    EXPECT_FALSE(connection->file_keeps_secrets());
    EXPECT_EQ(connection->to_json_string().find("from-file"), std::string::npos);
    EXPECT_EQ(connection->to_json_string().find("ssh-key-pass"), std::string::npos);

    // Moved once: the rewritten file no longer carries it, so a later start
    // stores nothing again.
    keyring->calls.clear();
    ASSERT_TRUE(ConnectionModel::from_json_string(connection->to_json_string()));
    EXPECT_EQ(std::count(keyring->calls.begin(), keyring->calls.end(), "store 3"), 0);

    // After a restart the getter finds it in the keyring.
    auto reloaded = ConnectionModel::from_json_string(connection->to_json_string());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->get_ssl_key_path_1_pass(), "from-file");

    // Without an id nothing is stored.
    keyring->items.clear();
    ASSERT_TRUE(ConnectionModel::from_json_string("{\"ssl-key-path-1-pass\":\"x\"}"));
    EXPECT_TRUE(keyring->items.empty());
}

TEST_F(ConnectionSecrets, KeyringErrorsArePrintedAndReported)
{
    auto connection = ConnectionModel::create();
    keyring->fail_with = "keyring locked";
    testing::internal::CaptureStdout();
    const std::optional<std::string> error = connection->update_secret("a", "", "");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Error: keyring lockedError: keyring lockedError: keyring lockedError: keyring locked");
    EXPECT_EQ(error, "keyring locked");
    testing::internal::CaptureStdout();
    EXPECT_EQ(connection->update_access_token("t"), "keyring locked");
    testing::internal::GetCapturedStdout();

    keyring->fail_with.reset();
    EXPECT_EQ(connection->update_secret("a", "b", "c"), std::nullopt);
}

// A keyring that refuses the passphrases of an older file must not lose them:
// the file keeps carrying them until a later start can move them.
TEST_F(ConnectionSecrets, PassphrasesTheKeyringRefusedStayInTheFile)
{
    keyring->fail_with = "keyring locked";
    testing::internal::CaptureStdout();
    auto connection = ConnectionModel::from_json_string(
        "{\"id\":\"c7\",\"ssl-key-path-1-pass\":\"tls-old\",\"ssh-key-pass\":\"ssh-old\"}");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(connection);
    EXPECT_TRUE(keyring->items.empty());
    EXPECT_TRUE(connection->file_keeps_secrets());
    const std::string file = connection->to_json_string();
    EXPECT_NE(file.find("\"ssh-key-pass\":\"ssh-old\""), std::string::npos) << file;
    EXPECT_NE(file.find("\"ssl-key-path-1-pass\":\"tls-old\""), std::string::npos) << file;

    keyring->fail_with.reset();
    auto later = ConnectionModel::from_json_string(file);
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->file_keeps_secrets());
    EXPECT_EQ(keyring->items[std::make_pair(std::string("c7"), int(CONNECTION_SECRET_SSH_KEY_PASSWORD))], "ssh-old");
    EXPECT_EQ(later->to_json_string().find("ssh-old"), std::string::npos);
}

TEST_F(ConnectionSecrets, DestroyRemovesEveryItemOfTheId)
{
    auto connection = ConnectionModel::create();
    connection->set_ssl_key_path_1_pass(std::string("tls"));
    connection->update_secret("a", "b", "c");
    keyring->items[{"other", CONNECTION_SECRET_DB_PASSWORD}] = "kept";
    connection->destroy();
    EXPECT_EQ(keyring->items.size(), 1u);
    EXPECT_TRUE(keyring->items.count({"other", CONNECTION_SECRET_DB_PASSWORD}));
}

TEST_F(ConnectionSecrets, CloneCarriesNoPassphraseAndSessionCopyDoes)
{
    auto source = ConnectionModel::create();
    source->set_ssl_key_path_1_pass(std::string("tls"));
    EXPECT_EQ(source->clone()->get_ssl_key_path_1_pass(), "");
    EXPECT_EQ(source->session_copy()->get_ssl_key_path_1_pass(), "tls");
}

TEST(ConnectionPasswordInput, WhenThePasswordIsAskedAndTheTokenKept)
{
    struct Case {
        const char* driver;
        const char* role;
        int input_type;
        bool asks;
        bool keeps_token;
    };
    const Case cases[] = {
        {"PostgreSQL", "", PASSWORD_INPUT_TYPE_ASK_EVERY_TIME, true, false},
        {"PostgreSQL", "", PASSWORD_INPUT_TYPE_STORE_IN_KEYRING, false, false},
        {"MicrosoftSQLServer", "", PASSWORD_INPUT_TYPE_ASK_EVERY_TIME, true, false},
        {"MicrosoftSQLServer", "Microsoft Entra ID", PASSWORD_INPUT_TYPE_ASK_EVERY_TIME, false, false},
        {"MicrosoftSQLServer", "Microsoft Entra ID (Token Only)", PASSWORD_INPUT_TYPE_STORE_IN_KEYRING, false, true},
        {"MicrosoftSQLServer", "Microsoft Entra ID (Token Only)", PASSWORD_INPUT_TYPE_COMMAND_LINE, false, true},
        {"MicrosoftSQLServer", "Microsoft Entra ID (Token Only)", PASSWORD_INPUT_TYPE_ASK_EVERY_TIME, false, false},
        {"MicrosoftSQLServer", "Microsoft Entra ID (Token Only)", PASSWORD_INPUT_TYPE_NO_PASSWORD, false, false},
    };
    for (const Case& c : cases) {
        auto connection = ConnectionModel::create();
        connection->set_db_driver(std::string(c.driver));
        connection->set_db_user_role(std::string(c.role));
        connection->set_db_use_command_line_password(c.input_type);
        EXPECT_EQ(connection->asks_db_password(), c.asks) << c.driver << " " << c.role << " " << c.input_type;
        EXPECT_EQ(connection->keeps_mssql_token(), c.keeps_token) << c.driver << " " << c.role << " " << c.input_type;
    }
}

} // namespace
} // namespace Ostrel::Models
