#pragma once

#include "drivers/sql_driver.hpp"
#include "models/setting_enums.hpp"

#include <json-glib/json-glib.h>
#include <sigc++/sigc++.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

// How the database password of a connection is obtained.
enum PasswordInputType : int {
    PASSWORD_INPUT_TYPE_STORE_IN_KEYRING = 0,
    PASSWORD_INPUT_TYPE_ASK_EVERY_TIME = 1,
    PASSWORD_INPUT_TYPE_NO_PASSWORD = 2,
    PASSWORD_INPUT_TYPE_COMMAND_LINE = 3,
};

// The enumeration type "PasswordInputType" (nicks "store-in-keyring" ...).
GType password_input_type_get_type();
// The label the connection form shows; any value that is no other member
// reads "Store in keyring".
std::string password_input_type_to_string(int value);

// Order of the connection list.
enum ConnectionSort : int {
    CONNECTION_SORT_TAG = 0,
    CONNECTION_SORT_NAME = 1,
    CONNECTION_SORT_DRIVER = 2,
};

// The enumeration type "ConnectionSort" (nicks "tag", "name", "driver").
GType connection_sort_get_type();

} // namespace Ostrel

namespace Ostrel::Models {

class ConnectionSecretStore;

// SQL Server sign-in kinds; 0 to 3 are positions in MSSQL_ROLES/MSSQL_CORE.
enum MSSQLAuth : int {
    OSTREL_MODELS_MSSQL_AUTH_UNSUPPORTED = -1,
    OSTREL_MODELS_MSSQL_AUTH_PASSWORD = 0,
    OSTREL_MODELS_MSSQL_AUTH_ENTRA = 1,
    OSTREL_MODELS_MSSQL_AUTH_ENTRA_DEVICE = 2,
    OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN = 3,
};

// The enumeration type "OstrelModelsMSSQLAuth".
GType mssql_auth_get_type();
// True for the two interactive Entra ID kinds.
bool mssql_auth_is_interactive(MSSQLAuth auth);

// The properties of a saved connection, in property order (which is also
// the order of the members of its JSON object):
//   TEXT / TEXT_SPECIAL (identifier, name, value of a bare instance)
//   INT (32-bit), UINT64, LIST (identifier, name): 0 or absent when bare
// TEXT_SPECIAL properties have hand-written accessors.
#define OSTREL_CONNECTION_MODEL_PROPERTIES(TEXT, TEXT_SPECIAL, INT, UINT64, LIST) \
    TEXT(id, "id", std::nullopt) \
    TEXT(name, "name", std::nullopt) \
    TEXT(color, "color", std::nullopt) \
    TEXT(tag, "tag", std::nullopt) \
    TEXT_SPECIAL(db_driver, "db-driver", std::nullopt) \
    TEXT(db_url, "db-url", std::nullopt) \
    TEXT(db_host, "db-host", std::nullopt) \
    TEXT(db_port, "db-port", std::nullopt) \
    TEXT(db_user, "db-user", std::nullopt) \
    TEXT(db_name, "db-name", std::nullopt) \
    TEXT(db_path, "db-path", std::nullopt) \
    INT(driver_version, "driver-version") \
    INT(use_ssh_tunnel, "use-ssh-tunnel") \
    TEXT(ssh_host, "ssh-host", std::nullopt) \
    TEXT(ssh_port, "ssh-port", std::nullopt) \
    TEXT(ssh_user, "ssh-user", std::nullopt) \
    TEXT(ssh_key_path, "ssh-key-path", std::nullopt) \
    TEXT(ssh_key_pass, "ssh-key-pass", std::nullopt) \
    TEXT(server_name_indication, "server-name-indication", std::string()) \
    INT(ssl_mode, "ssl-mode") \
    INT(ssl_negotiation, "ssl-negotiation") \
    TEXT(ssl_key_path_1, "ssl-key-path-1", std::nullopt) \
    TEXT_SPECIAL(ssl_key_path_1_pass, "ssl-key-path-1-pass", std::nullopt) \
    TEXT(ssl_key_path_2, "ssl-key-path-2", std::nullopt) \
    TEXT(ssl_key_path_3, "ssl-key-path-3", std::nullopt) \
    INT(limit_query_rows_returned, "limit-query-rows-returned") \
    INT(query_syntax, "query-syntax") \
    TEXT(selected_schema, "selected-schema", std::nullopt) \
    LIST(recent_schemas, "recent-schemas") \
    UINT64(num_rows_per_page, "num-rows-per-page") \
    LIST(favorites, "favorites") \
    INT(enable_cleartext_plugin, "enable-cleartext-plugin") \
    INT(enable_load_local_infile, "enable-load-local-infile") \
    INT(db_use_command_line_password, "db-use-command-line-password") \
    TEXT(db_command_line_password, "db-command-line-password", std::nullopt) \
    TEXT(db_authenticator, "db-authenticator", std::string()) \
    TEXT(db_warehouse, "db-warehouse", std::string()) \
    TEXT(db_user_role, "db-user-role", std::string()) \
    LIST(db_other_options, "db-other-options") \
    TEXT(startup_commands, "startup-commands", std::string()) \
    TEXT(startup_bash_script, "startup-bash-script", std::string()) \
    TEXT(database_type, "database-type", std::string()) \
    INT(hide_function_section, "hide-function-section") \
    INT(show_sequence_section, "show-sequence-section") \
    INT(show_system_schemas, "show-system-schemas") \
    INT(show_user_define_section, "show-user-define-section") \
    TEXT(group_id, "group-id", std::nullopt) \
    TEXT(recent_ai_chat_history, "recent-ai-chat-history", std::nullopt)

// One saved connection: the values the connection form edits and that the
// driver facade reads to reach a database. Its JSON object, one member per
// property, is what the connections file holds. Secrets (passwords, tokens)
// are never properties: they live in the keyring under the connection's id.
class ConnectionModel : public std::enable_shared_from_this<ConnectionModel> {
public:
    using TextList = std::vector<std::string>;

    // Driver name written for a MongoDB connection read under its old name.
    static constexpr const char* legacy_mongo_driver = "Mongo";
    static constexpr const char* mongo_driver = "MongoDB";
    static constexpr const char* mssql_driver = "MicrosoftSQLServer";

    // SQL Server sign-in method as the form stores it in "db-user-role",
    // and its code in a connection URL; positions are MSSQLAuth 0..3.
    static constexpr std::array<const char*, 4> MSSQL_ROLES = {
        "Default", "Microsoft Entra ID", "Microsoft Entra ID (Device Code)",
        "Microsoft Entra ID (Token Only)"};
    static constexpr std::array<const char*, 4> MSSQL_CORE = {
        "", "MICROSOFT_ENTRA_ID", "MICROSOFT_ENTRA_ID_DEVICE_CODE", "MICROSOFT_ENTRA_ID_TOKEN_ONLY"};

    // A new connection: a fresh random id, an empty name, driver "MySQL",
    // empty lists, empty group and chat-history texts.
    static std::shared_ptr<ConnectionModel> create();

    // A connection read from a stored JSON object: every member named after a
    // property sets it through its setter, members of other names or of an
    // unsuitable JSON type are skipped (integers come from JSON integers only,
    // list elements that are not strings are dropped), and missing members
    // leave the bare value. A non-empty "ssl-key-path-1-pass" (files of older
    // versions) is moved into the keyring at once when the connection has an
    // id.
    static std::shared_ptr<ConnectionModel> from_json_object(JsonObject* object);
    // As from_json_object for a text; null when the text is not a JSON
    // object, `error` then says why.
    static std::shared_ptr<ConnectionModel> from_json_string(const std::string& text,
                                                             std::string* error = nullptr);

    // Compact JSON object, members in property order, values equal to their
    // default (absent texts and lists, zero integers) left out; empty texts
    // and lists are written. The two passphrases are never written; nor is
    // a MongoDB URL that carries a password (the keyring holds it). A SQL
    // Server connection always carries "driver-version" (0 goes last).
    std::string to_json_string() const;

    // A copy through the JSON form with a new id and the name followed by
    // " copy"; carries no passphrase, safe mode or secret.
    std::shared_ptr<ConnectionModel> clone() const;
    // A detached copy with the same id, for code that opens a connection of
    // its own: every property but the passphrases goes through the JSON form,
    // the TLS key passphrase is handed over through its getter and setter.
    // Never saved.
    std::shared_ptr<ConnectionModel> session_copy();

    // True when both ids are equal (two absent ids are equal).
    bool equals(const ConnectionModel& other) const { return id_ == other.id_; }

    // The driver name as the connections file keeps it: "Mongo" for a
    // MongoDB connection that was read under that name.
    std::optional<std::string> stored_db_driver() const;

    // Asks the setting service to put this object in its list in place of
    // the entry with the same id, write the files and announce the change
    // (through signal_save_requested()).
    void save();
    // Starts removing every keyring item of the id, then asks the setting
    // service to save (through signal_destroyed()).
    void destroy();

    // The setting service connects here to carry out save() and destroy().
    static sigc::signal<void(const std::shared_ptr<ConnectionModel>&)>& signal_save_requested();
    static sigc::signal<void(const std::shared_ptr<ConnectionModel>&)>& signal_destroyed();

    // Getters lend the stored value. Setters store a copy and emit
    // signal_notify() with the property name when the value changes (texts
    // by content, absent equal only to absent). A list setter handed the
    // stored list itself does nothing; any other list is copied and
    // notified, even when equal.
#define OSTREL_DECL_TEXT(id, key, bare) \
    const std::optional<std::string>& get_##id() const { return id##_; } \
    void set_##id(std::optional<std::string> value) { set_text(id##_, std::move(value), key); }
#define OSTREL_DECL_TEXT_SPECIAL(id, key, bare)
#define OSTREL_DECL_INT(id, key) \
    int32_t get_##id() const { return id##_; } \
    void set_##id(int32_t value) { set_number(id##_, value, key); }
#define OSTREL_DECL_UINT64(id, key) \
    uint64_t get_##id() const { return id##_; } \
    void set_##id(uint64_t value) { set_number(id##_, value, key); }
#define OSTREL_DECL_LIST(id, key) \
    const std::optional<TextList>& get_##id() const { return id##_; } \
    void set_##id(const std::optional<TextList>& value) { set_list(id##_, value, key); }
    OSTREL_CONNECTION_MODEL_PROPERTIES(OSTREL_DECL_TEXT, OSTREL_DECL_TEXT_SPECIAL, OSTREL_DECL_INT,
                                       OSTREL_DECL_UINT64, OSTREL_DECL_LIST)
#undef OSTREL_DECL_TEXT
#undef OSTREL_DECL_TEXT_SPECIAL
#undef OSTREL_DECL_INT
#undef OSTREL_DECL_UINT64
#undef OSTREL_DECL_LIST

    // The driver name, such as "MySQL" or "PostgreSQL"; compared byte for byte.
    const std::optional<std::string>& get_db_driver() const { return db_driver_; }
    // Always notifies. "Mongo" stores "MongoDB" and remembers the old name
    // for writing back; "MongoDB" keeps that memory; any other value clears it.
    void set_db_driver(std::optional<std::string> value);

    // ---- Derived values and option tables -------------------------------

    // Host to connect to: "db-host" without surrounding blanks, or
    // "127.0.0.1" when that is empty (InfluxDB: the endpoint's host).
    std::string get_db_host_or_default() const;
    // The usual port of a driver name; 0 for names without one.
    static int32_t default_port(const std::string& driver_name);
    // Port to connect to: "db-port" read as a C integer literal (decimal,
    // 0x hexadecimal, 0 octal), or the driver's default port when it is
    // empty or does not parse wholly into 32 bits (InfluxDB: the endpoint's).
    int32_t get_db_port_or_default() const;
    // SQL Server sign-in kind read from "db-user-role" (label or code, any
    // letter case) or, for an empty or "Default" role, from an older code in
    // "db-authenticator". Other drivers: password.
    MSSQLAuth mssql_auth() const;
    bool is_mssql_interactive() const;
    bool uses_mssql_entra() const;
    // The Entra tenant: "db-authenticator" unless it holds a sign-in code.
    std::string mssql_tenant() const;
    // TLS server name for SQL Server: the server name indication, or the
    // host without "tcp:", port, instance name and brackets.
    std::string mssql_tls_server_name() const;
    // The base name of "db-path"; empty without a path.
    std::string get_file_name() const;

    // A copy of `options` without any element equal to `option`.
    static TextList without_option(const TextList& options, const std::string& option);
    // Rows of the TLS mode drop-down of a driver: key = stored "ssl-mode".
    static std::map<int, std::string> get_ssl_modes(SQLDriver driver);
    static std::map<int, std::string> get_ssl_negotiation_modes();
    static std::map<int, std::string> get_redis_modes();
    // SQL Server protocol versions; the stored "driver-version" is a position.
    static TextList get_mssql_dialects();

    // ---- Secrets -----------------------------------------------------------

    // The keyring behind the secrets of every connection; set once by the
    // application. Without one, secrets are neither stored nor looked up.
    static void set_secret_store(std::shared_ptr<ConnectionSecretStore> store);
    static std::shared_ptr<ConnectionSecretStore> get_secret_store();

    // Receives the keyring's error message, or none on success.
    using SecretDone = std::function<void(const std::optional<std::string>& error)>;
    // Stores `value` under the id and the item type, or clears that item when
    // `value` is empty. A keyring error is printed as "Error: %s" and handed
    // to `done`. The blocking form runs a private main loop on the default
    // context until the keyring answers and returns the error, if any.
    void sync_secret_async(int key_type, const std::string& value, SecretDone done);
    std::optional<std::string> sync_secret(int key_type, const std::string& value);
    // Database password, SSH user password and SSH key passphrase, then the
    // TLS key passphrase, in that order, each finished before the next (a
    // failure does not stop the others). The first keyring error, if any.
    std::optional<std::string> update_secret(const std::string& db_password, const std::string& ssh_user_password,
                                             const std::string& ssh_key_password);
    // Puts the access token in the database password item.
    std::optional<std::string> update_access_token(const std::string& token);
    // True when passphrases read from an older file could not be moved into
    // the keyring: the file then keeps carrying them.
    bool file_keeps_secrets() const { return file_keeps_secrets_; }

    // The TLS key passphrase: looked up in the keyring on first use (when the
    // connection has an id), then kept. Never written to the file.
    const std::optional<std::string>& get_ssl_key_path_1_pass();
    // Keeps the value in memory and marks it known; the keyring is written
    // only by update_secret().
    void set_ssl_key_path_1_pass(std::optional<std::string> value);

    // Input type "ask every time" and a password sign-in.
    bool asks_db_password() const;
    // Entra ID token-only sign-in whose token is stored or comes from a command.
    bool keeps_mssql_token() const;

    // Emitted with the property name after each change.
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // Safe mode given to a connection just created; never saved or copied.
    std::optional<DefaultSafeMode> new_safe_mode;
    // Safe mode being written to the keyring; never saved or copied.
    std::optional<DefaultSafeMode> pending_safe_mode;

    // The bare state of a connection read from a file; use create() for a
    // new connection.
    ConnectionModel() = default;
    ConnectionModel(const ConnectionModel&) = delete;
    ConnectionModel& operator=(const ConnectionModel&) = delete;

private:
    void move_file_secrets_to_keyring();
    // The JSON object of to_json_string(); `for_file` false gives the plain
    // form of session_copy() (no URL, driver-name or protocol adjustments).
    std::string build_json(bool for_file) const;
    void set_text(std::optional<std::string>& field, std::optional<std::string> value,
                  const char* property);
    template <typename Number>
    void set_number(Number& field, Number value, const char* property)
    {
        if (field == value)
            return;
        field = value;
        signal_notify_.emit(property);
    }
    void set_list(std::optional<TextList>& field, const std::optional<TextList>& value,
                  const char* property);

#define OSTREL_FIELD_TEXT(id, key, bare) std::optional<std::string> id##_ = bare;
#define OSTREL_FIELD_INT(id, key) int32_t id##_ = 0;
#define OSTREL_FIELD_UINT64(id, key) uint64_t id##_ = 0;
#define OSTREL_FIELD_LIST(id, key) std::optional<TextList> id##_;
    OSTREL_CONNECTION_MODEL_PROPERTIES(OSTREL_FIELD_TEXT, OSTREL_FIELD_TEXT, OSTREL_FIELD_INT,
                                       OSTREL_FIELD_UINT64, OSTREL_FIELD_LIST)
#undef OSTREL_FIELD_TEXT
#undef OSTREL_FIELD_INT
#undef OSTREL_FIELD_UINT64
#undef OSTREL_FIELD_LIST

    bool saved_as_mongo_ = false;
    bool ssl_key_pass_known_ = false;
    // Passphrases from an older file that the keyring did not take.
    bool file_keeps_secrets_ = false;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Models
