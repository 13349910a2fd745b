#pragma once

#include <giomm/asyncresult.h>
#include <libsecret/secret.h>

#include <chrono>
#include <optional>
#include <string>

namespace Ostrel::Services {

// What a keyring item holds; the text of the item's attribute "type" comes
// from PasswordService::key_type_to_string.
enum PasswordServiceKeyType {
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_OSTREL = 0,
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS = 1,
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_USER_PASS = 2,
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_KEY_PASS = 3,
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL = 4,
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL = 5,
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_VENDOR_API_KEY = 6,
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_AGENT_ENVIRONMENT = 7,
};

// The outcome of a keyring read that tells a missing secret from a failed
// read. Callers that derive a protection setting from a secret (the
// safe-mode levels) must not treat FAILED as MISSING.
struct PasswordLookup {
    enum Status { FOUND, MISSING, FAILED };
    Status status = MISSING;
    std::string text;  // the secret when FOUND, else empty
    std::string error; // one sentence when FAILED
};

// The program's secrets in the desktop keyring (Secret Service over D-Bus,
// through libsecret): one item per id and key type, labelled with the schema
// name, a full stop and the id, stored in the collection "default". No
// secret is ever written to a file. The service keeps no state, so any
// number of operations may be in flight.
//
// The asynchronous operations follow GIO's pattern: the slot runs on the main
// loop and calls the matching finish function, which throws libsecret's
// Glib::Error.
class PasswordService {
public:
    // The schema name, also the value of the attribute "schema" and the
    // prefix of every label.
    static constexpr const char* schema_name = "org.ostrel.Ostrel";

    // How long get_password_sync waits for the keyring by default.
    static constexpr std::chrono::milliseconds default_lookup_timeout{std::chrono::seconds(30)};

    PasswordService() = default;
    virtual ~PasswordService() = default;

    // The one schema of every item: attributes "id", "type" and "schema".
    static const SecretSchema* schema();

    // "db_password", "ssh_user_password", ...; "ostrel" outside 1 to 7.
    static std::string key_type_to_string(PasswordServiceKeyType type);

    // Stores or replaces the secret of (id, type); an empty secret is stored
    // as it is.
    virtual void store_password_async(const std::string& id, PasswordServiceKeyType type,
                                      const std::string& secret, const Gio::SlotAsyncReady& slot);
    virtual void store_password_finish(const Glib::RefPtr<Gio::AsyncResult>& result);

    // The same store, used for vendor API keys.
    virtual void store_api_key_async(const std::string& id, PasswordServiceKeyType type,
                                     const std::string& secret, const Gio::SlotAsyncReady& slot);
    virtual void store_api_key_finish(const Glib::RefPtr<Gio::AsyncResult>& result);

    // The secret of (id, type), or nothing when no item matches.
    virtual void get_password_async(const std::string& id, PasswordServiceKeyType type,
                                    const Gio::SlotAsyncReady& slot);
    virtual std::optional<std::string> get_password_finish(
        const Glib::RefPtr<Gio::AsyncResult>& result);

    // Deletes the one secret of (id, type); no match is no error.
    virtual void clear_secret_async(const std::string& id, PasswordServiceKeyType type,
                                    const Gio::SlotAsyncReady& slot);
    virtual void clear_secret_finish(const Glib::RefPtr<Gio::AsyncResult>& result);

    // Deletes every secret of the id, whatever its key type.
    virtual void clear_password_async(const std::string& id, const Gio::SlotAsyncReady& slot);
    virtual void clear_password_finish(const Glib::RefPtr<Gio::AsyncResult>& result);

    // Makes sure the default collection is unlocked before a batch of
    // stores; false only when the user turned the unlock prompt down. An
    // unreachable keyring is logged and answers true.
    void unlock_default_collection(const Gio::SlotAsyncReady& slot);
    bool unlock_default_collection_finish(const Glib::RefPtr<Gio::AsyncResult>& result);

    // Main thread only: reads the secret while a nested main loop runs on the
    // default main context (other callbacks keep being dispatched), for at
    // most `timeout`; a lookup still running then is cancelled and FAILED.
    PasswordLookup find_password_sync(const std::string& id, PasswordServiceKeyType type,
                                      std::chrono::milliseconds timeout = default_lookup_timeout);

    // Worker threads: the same read with libsecret's blocking lookup, without
    // any main loop.
    PasswordLookup find_password_blocking(const std::string& id, PasswordServiceKeyType type);

    // The secret, or the empty text when none is stored or the read failed
    // (a failure is logged). Use the find_ forms where the difference matters.
    std::string get_password_sync(const std::string& id, PasswordServiceKeyType type);
    std::string lookup_password_blocking(const std::string& id, PasswordServiceKeyType type);

private:
    void store(const std::string& id, PasswordServiceKeyType type, const std::string& secret,
               const Gio::SlotAsyncReady& slot);
    void lookup_async(const std::string& id, PasswordServiceKeyType type,
                      GCancellable* cancellable, const Gio::SlotAsyncReady& slot);
};

} // namespace Ostrel::Services
