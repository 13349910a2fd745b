#pragma once

#include "drivers/json_glib_ptr.hpp"
#include "services/password_service.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class ConnectionGroupModel;
class ConnectionModel;
} // namespace Ostrel::Models

namespace Ostrel::Services {

class ConnectionDataFiles;
class SettingService;

// One secret read from an exchange file, kept until the keyring takes it.
struct ImportedSecret {
    std::string connection_id;
    PasswordServiceKeyType key = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_OSTREL;
    std::string value;
};
using ImportedSecretList = std::vector<ImportedSecret>;

// A command that came with an imported connection and was switched off, so
// that nothing runs before the user has seen it.
struct DisabledCommand {
    std::string connection_id;
    std::string connection_name;
    // "startup commands", "startup script" or "password command".
    std::string kind;
    // The text as the file gave it.
    std::string text;
};

// What an import did, for the message shown when it ends.
struct ImportSummary {
    int groups = 0;
    int connections = 0;
    // Objects that were neither a group nor a connection with a driver.
    int skipped = 0;
    std::vector<DisabledCommand> disabled_commands;
    int secrets_stored = 0;
    int secrets_failed = 0;
    // The user declined to unlock the keyring: no secret was stored.
    bool keyring_locked = false;

    // Sentences for the user: what was imported, which commands were switched
    // off (they must be turned on again in the connection form) and what
    // went wrong with the keyring.
    std::string describe() const;
};

// The connection exchange file: a JSON array of group and connection objects,
// encrypted as a whole with a password of the user's choice in the RNCryptor
// v3 format, optionally carrying the connections' passwords from the
// keyring. Also the duplication of a saved connection.
//
// Imports never run anything: startup commands, startup scripts and password
// commands in the file are switched off on the new connections and listed in
// the import's summary.
//
// Main loop only: keyring reads and writes wait on nested main loops of the
// default main context.
class ConnectionExchange {
public:
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;
    using GroupPtr = std::shared_ptr<Models::ConnectionGroupModel>;
    using ConnectionList = std::vector<ConnectionPtr>;

    static constexpr const char* default_file_name = "connections.ostrelconnection";
    static constexpr const char* file_pattern = "*.ostrelconnection";

    // The services stay owned by the caller and must outlive this object.
    ConnectionExchange(SettingService& settings, PasswordService& passwords,
                       ConnectionDataFiles& files);

    // ---- Export ----------------------------------------------------------------

    // The compact JSON object of a group with everything below it; its own
    // id is not written. A child id that names nothing gives a JSON null.
    std::string export_group(const GroupPtr& group, bool include_passwords);
    // The compact JSON object of a connection; "GroupID" only when
    // `include_group`.
    std::string export_connection(const ConnectionPtr& connection, bool include_passwords,
                                  bool include_group);

    // The whole document: every root group, then every root connection.
    // Nothing when passwords are included and a keyring read failed;
    // `error` then says so (a file without the passwords would look
    // complete).
    std::optional<std::string> export_all(bool include_passwords, std::string* error = nullptr);
    // One group's document.
    std::optional<std::string> export_group_document(const GroupPtr& group, bool include_passwords,
                                                     std::string* error = nullptr);
    // The chosen connections, in order, without "GroupID".
    std::optional<std::string> export_connections(const ConnectionList& connections,
                                                  bool include_passwords,
                                                  std::string* error = nullptr);
    // "[", the element texts separated by ",\n", "]".
    static std::string join_document(const std::vector<std::string>& elements);

    // Encrypts the document with the password and replaces the file at
    // `path` atomically. False with one sentence in `error` for an empty
    // password or a failure; an existing file is then left as it was.
    static bool write_file(const std::string& path, const std::string& document,
                           const std::string& password, std::string* error = nullptr);

    // ---- Import ----------------------------------------------------------------

    // Reads and decrypts the file and parses its document. Null, with one
    // sentence in `error`, when the file cannot be read, the password is
    // empty or wrong, or the file is damaged or holds no list; nothing is
    // changed then.
    static JsonGlib::NodePtr read_file(const std::string& path, const std::string& password,
                                       std::string* error = nullptr);
    // The same for the file's bytes.
    static JsonGlib::NodePtr open_document(const std::vector<std::uint8_t>& bytes,
                                           const std::string& password,
                                           std::string* error = nullptr);

    // Adds every group and connection of the array (saving after each), then
    // stores the secrets in the keyring; `done` runs when the keyring work
    // is over (at once when there is none). One import at a time.
    void import_dump_async(JsonArray* array, std::function<void(const ImportSummary&)> done);
    // The same, waiting on a nested main loop.
    ImportSummary import_dump(JsonArray* array);

    // One top-level object, added at the end of the service's lists.
    void import_from_dump(JsonObject* object, ImportedSecretList& secrets, ImportSummary& summary);
    // A new group whose subtree is already added to the service; the group
    // itself is not.
    GroupPtr import_group(JsonObject* object, ImportedSecretList& secrets, ImportSummary& summary);
    // A new connection, not yet added; its secrets appended to `secrets`.
    // Null for an object without a string "Driver".
    ConnectionPtr import_connection(JsonObject* object, ImportedSecretList& secrets,
                                    ImportSummary& summary);

    // Stores every secret; `done` receives how many stores failed and
    // whether the keyring stayed locked. Never fails.
    void store_imported_secrets(const ImportedSecretList& secrets,
                                std::function<void(int failed, bool locked)> done);
    // Appends the secret unless the value is empty.
    static void add_imported_secret(ImportedSecretList& secrets, const std::string& connection_id,
                                    PasswordServiceKeyType key, const std::string& value);

    // The member's string, or the empty text when absent or not a string.
    static std::string string_member(JsonObject* object, const char* name);
    // A lenient 32-bit flag: integers, booleans and C integer texts ("true",
    // " 0x10 ", "-3"); 0 for anything else.
    static int32_t int_flag_member(JsonObject* object, const char* name);

    // ---- Duplication -----------------------------------------------------------

    // A copy named "<name> copy" with a new id, placed right after the
    // source in its group or at the root, carrying the database password
    // only for a MongoDB URL and an Entra ID token kept in the keyring, and
    // the safe-mode levels. Null when the tree does not hold the source.
    ConnectionPtr duplicate_connection(const ConnectionPtr& connection);

    // "mongodb://user:pass@host/..." from a URL without credentials; the URL
    // unchanged when the user is empty, the URL is blank or already names a
    // user. User and password are percent-escaped.
    static std::string mongo_url_with_user(const std::string& url, const std::string& user,
                                           const std::string& password);

private:
    JsonGlib::ObjectPtr group_object(const GroupPtr& group, bool include_passwords);
    JsonGlib::ObjectPtr connection_object(const ConnectionPtr& connection, bool include_passwords,
                                          bool include_group);
    std::string read_secret(const std::string& id, PasswordServiceKeyType type);
    bool store_secret_sync(const std::string& id, PasswordServiceKeyType type,
                           const std::string& value, std::string* error);
    std::optional<std::string> finish_export(std::string document, std::string* error);
    void disable_commands(const ConnectionPtr& connection, ImportSummary& summary);

    SettingService& settings_;
    PasswordService& passwords_;
    ConnectionDataFiles& files_;
    // Keyring reads of the export in progress that failed.
    int failed_reads_ = 0;
};

} // namespace Ostrel::Services
