// The secrets of a saved connection: kept in the keyring under the
// connection's id, never in the connections file.

#include "models/connection_model.hpp"

#include "models/connection_secret_store.hpp"

#include <glib.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace Ostrel::Models {

namespace {

std::mutex store_mutex;

std::shared_ptr<ConnectionSecretStore>& installed_store()
{
    static std::shared_ptr<ConnectionSecretStore> store;
    return store;
}

} // namespace

void ConnectionModel::set_secret_store(std::shared_ptr<ConnectionSecretStore> store)
{
    std::lock_guard<std::mutex> lock(store_mutex);
    installed_store() = std::move(store);
}

std::shared_ptr<ConnectionSecretStore> ConnectionModel::get_secret_store()
{
    std::lock_guard<std::mutex> lock(store_mutex);
    return installed_store();
}

void ConnectionModel::sync_secret_async(int key_type, const std::string& value, SecretDone done)
{
    std::shared_ptr<ConnectionSecretStore> store = get_secret_store();
    if (!store || !id_) {
        if (done)
            done(std::nullopt);
        return;
    }
    auto finish = [done = std::move(done)](const std::optional<std::string>& error) {
        if (error) {
            std::printf("Error: %s", error->c_str());
            std::fflush(stdout);
        }
        if (done)
            done(error);
    };
    if (!value.empty())
        store->store_secret_async(*id_, key_type, value, std::move(finish));
    else
        store->clear_secret_async(*id_, key_type, std::move(finish));
}

std::optional<std::string> ConnectionModel::sync_secret(int key_type, const std::string& value)
{
    // The keyring answers on the default main context; other events of that
    // context keep being dispatched while this waits.
    struct Outcome {
        bool finished = false;
        std::optional<std::string> error;
    };
    auto outcome = std::make_shared<Outcome>();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    sync_secret_async(key_type, value, [outcome, loop](const std::optional<std::string>& error) {
        outcome->finished = true;
        outcome->error = error;
        g_main_loop_quit(loop);
    });
    if (!outcome->finished)
        g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return outcome->error;
}

std::optional<std::string> ConnectionModel::update_secret(const std::string& db_password,
                                                          const std::string& ssh_user_password,
                                                          const std::string& ssh_key_password)
{
    std::optional<std::string> first_error;
    auto keep = [&first_error](std::optional<std::string> error) {
        if (error && !first_error)
            first_error = std::move(error);
    };
    keep(sync_secret(CONNECTION_SECRET_DB_PASSWORD, db_password));
    keep(sync_secret(CONNECTION_SECRET_SSH_USER_PASSWORD, ssh_user_password));
    keep(sync_secret(CONNECTION_SECRET_SSH_KEY_PASSWORD, ssh_key_password));
    keep(sync_secret(CONNECTION_SECRET_SSL_KEY_PASSWORD, get_ssl_key_path_1_pass().value_or(std::string())));
    return first_error;
}

std::optional<std::string> ConnectionModel::update_access_token(const std::string& token)
{
    return sync_secret(CONNECTION_SECRET_DB_PASSWORD, token);
}

void ConnectionModel::move_file_secrets_to_keyring()
{
    if (!id_)
        return;
    // Until both are in the keyring the file keeps carrying them, so that a
    // locked or missing keyring loses nothing.
    bool failed = false;
    if (ssh_key_pass_ && !ssh_key_pass_->empty()) {
        if (sync_secret(CONNECTION_SECRET_SSH_KEY_PASSWORD, *ssh_key_pass_))
            failed = true;
        else
            ssh_key_pass_.reset();
    }
    if (ssl_key_pass_known_ && ssl_key_path_1_pass_ && !ssl_key_path_1_pass_->empty() &&
        sync_secret(CONNECTION_SECRET_SSL_KEY_PASSWORD, *ssl_key_path_1_pass_))
        failed = true;
    file_keeps_secrets_ = failed;
}

const std::optional<std::string>& ConnectionModel::get_ssl_key_path_1_pass()
{
    if (!ssl_key_pass_known_ && id_) {
        if (std::shared_ptr<ConnectionSecretStore> store = get_secret_store()) {
            ssl_key_path_1_pass_ = store->lookup_secret_blocking(*id_, CONNECTION_SECRET_SSL_KEY_PASSWORD);
            ssl_key_pass_known_ = true;
        }
    }
    return ssl_key_path_1_pass_;
}

void ConnectionModel::set_ssl_key_path_1_pass(std::optional<std::string> value)
{
    ssl_key_pass_known_ = true;
    set_text(ssl_key_path_1_pass_, std::move(value), "ssl-key-path-1-pass");
}

bool ConnectionModel::asks_db_password() const
{
    return db_use_command_line_password_ == PASSWORD_INPUT_TYPE_ASK_EVERY_TIME &&
           mssql_auth() == OSTREL_MODELS_MSSQL_AUTH_PASSWORD;
}

bool ConnectionModel::keeps_mssql_token() const
{
    return mssql_auth() == OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN &&
           (db_use_command_line_password_ == PASSWORD_INPUT_TYPE_STORE_IN_KEYRING ||
            db_use_command_line_password_ == PASSWORD_INPUT_TYPE_COMMAND_LINE);
}

} // namespace Ostrel::Models
