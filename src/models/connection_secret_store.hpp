#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Ostrel::Models {

// Keyring item types of a connection's secrets, numbered as the password
// service numbers its item types.
enum ConnectionSecretType : int {
    CONNECTION_SECRET_DB_PASSWORD = 1,       // "db_password"
    CONNECTION_SECRET_SSH_USER_PASSWORD = 2, // "ssh_user_password"
    CONNECTION_SECRET_SSH_KEY_PASSWORD = 3,  // "ssh_key_password"
    CONNECTION_SECRET_SSL_KEY_PASSWORD = 8,  // "ssl_key_password"
};

// What the connection model needs of the desktop keyring. The password
// service implements it and is installed with
// ConnectionModel::set_secret_store().
class ConnectionSecretStore {
public:
    // Receives the keyring's error message, or none on success.
    using Done = std::function<void(const std::optional<std::string>& error)>;

    virtual ~ConnectionSecretStore() = default;

    // Stores the secret under the connection id and item type, replacing an
    // item with the same attributes; `done` runs on the main context.
    virtual void store_secret_async(const std::string& id, int key_type, const std::string& secret,
                                    Done done) = 0;
    // Removes the one item of the id and type.
    virtual void clear_secret_async(const std::string& id, int key_type, Done done) = 0;
    // Starts removing every item of the id, whatever its type; not awaited.
    virtual void clear_all_secrets_async(const std::string& id) = 0;
    // Looks an item up without running a main loop; the empty text when
    // there is none or the keyring fails.
    virtual std::string lookup_secret_blocking(const std::string& id, int key_type) = 0;
};

} // namespace Ostrel::Models
