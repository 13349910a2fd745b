// Passphrases that an older connections file carried in the clear, moved
// into the real desktop keyring when the file is read.
#include "models/connection_model.hpp"
#include "models/connection_secret_store.hpp"
#include "services/password_secret_store.hpp"
#include "services/password_service.hpp"

#include "support/test_env.hpp"

#include <glibmm/spawn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Ostrel::Models::ConnectionModel;
using namespace Ostrel::Services;

std::string tool_lookup(const std::string& id, const char* type)
{
    std::string out, err;
    int status = 0;
    Glib::spawn_sync("",
                     std::vector<std::string>{"secret-tool", "lookup", "id", id, "type", type, "schema",
                                              PasswordService::schema_name},
                     Glib::SPAWN_SEARCH_PATH, {}, &out, &err, &status);
    return out;
}

TEST(ConnectionFileSecretsKeyring, OlderFilePassphrasesMoveIntoTheKeyringOnce)
{
    OSTREL_REQUIRE_ENV(keyring, "OSTREL_TEST_KEYRING");
    auto service = std::make_shared<PasswordService>();
    ConnectionModel::set_secret_store(std::make_shared<PasswordSecretStore>(service));
    const std::string id = Ostrel::Test::unique_name("legacy");

    auto connection = ConnectionModel::from_json_string("{\"id\":\"" + id +
                                                        "\",\"ssh-key-pass\":\"ssh-old-secret\","
                                                        "\"ssl-key-path-1-pass\":\"tls-old-secret\"}");
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->file_keeps_secrets());
    EXPECT_EQ(tool_lookup(id, "ssh_key_password"), "ssh-old-secret");
    EXPECT_EQ(PasswordSecretStore(service).lookup_secret_blocking(id, Ostrel::Models::CONNECTION_SECRET_SSL_KEY_PASSWORD),
              "tls-old-secret");
    const std::string file = connection->to_json_string();
    EXPECT_EQ(file.find("old-secret"), std::string::npos) << file;

    // The rewritten file carries nothing, so a later read leaves a newer
    // keyring passphrase alone.
    ASSERT_EQ(connection->update_secret("", "", "ssh-new-secret"), std::nullopt);
    ASSERT_TRUE(ConnectionModel::from_json_string(file));
    EXPECT_EQ(tool_lookup(id, "ssh_key_password"), "ssh-new-secret");

    connection->update_secret("", "", "");
    connection->set_ssl_key_path_1_pass(std::string());
    connection->update_secret("", "", "");
    EXPECT_EQ(tool_lookup(id, "ssh_key_password"), "");
    ConnectionModel::set_secret_store(nullptr);
}

} // namespace
