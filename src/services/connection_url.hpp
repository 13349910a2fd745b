#pragma once

#include "models/connection_model.hpp"
#include "services/password_service.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Services {

class SafeModeService;
class SettingService;

// What a connection URL carries besides the connection's own properties.
struct ConnectionUrlSecrets {
    std::string db_password;
    std::string ssh_password;
    // Present only when the URL set them (reading), or as read from the
    // keyring (writing; absent counts as 0).
    std::optional<int> safe_mode_level;
    std::optional<int> advanced_safe_mode_level;
};

// The outcome of reading a URL, before anything is stored.
struct ConnectionUrlReading {
    // The new, unsaved connection; null for a rejected URL and for the
    // saved-connection form.
    std::shared_ptr<Models::ConnectionModel> connection;
    // Saved-connection form ("ostrel://...?id=..."): the id asked for, in
    // lower case (empty when the URL has none).
    std::optional<std::string> saved_id;
    // Whether the URL's secrets are to be written to the keyring.
    bool store_secrets = false;
    ConnectionUrlSecrets secrets;
    // One sentence for the user when the URL is rejected; never holds any
    // part of the URL that could be a secret.
    std::string error;
};

// The keyring and the saved list around the pure conversions.
// KeyringConnectionUrlStore is the real one; tests script their own.
class ConnectionUrlStore {
public:
    virtual ~ConnectionUrlStore() = default;
    // The saved connections in the order of the saved list.
    virtual std::vector<std::shared_ptr<Models::ConnectionModel>> saved_connections() = 0;
    // Stores the database and SSH passwords under the connection's id (an
    // empty one clears its item) and waits until the keyring has them.
    virtual void store_secrets(const std::shared_ptr<Models::ConnectionModel>& connection,
                               const std::string& db_password, const std::string& ssh_password) = 0;
    // A keyring secret of the connection; empty when none is stored.
    virtual std::string read_secret(const std::shared_ptr<Models::ConnectionModel>& connection,
                                    PasswordServiceKeyType key) = 0;
    virtual int load_safe_mode(const std::shared_ptr<Models::ConnectionModel>& connection,
                               PasswordServiceKeyType key) = 0;
    virtual void save_safe_mode(const std::shared_ptr<Models::ConnectionModel>& connection,
                                PasswordServiceKeyType key, int value) = 0;
};

// The desktop keyring (through the password and safe-mode services) and the
// setting service's saved list. Each call waits for the keyring in a nested
// main loop on the main thread.
class KeyringConnectionUrlStore : public ConnectionUrlStore {
public:
    KeyringConnectionUrlStore(std::shared_ptr<SettingService> settings,
                              std::shared_ptr<PasswordService> passwords,
                              std::shared_ptr<SafeModeService> safe_mode);

    std::vector<std::shared_ptr<Models::ConnectionModel>> saved_connections() override;
    void store_secrets(const std::shared_ptr<Models::ConnectionModel>& connection,
                       const std::string& db_password, const std::string& ssh_password) override;
    std::string read_secret(const std::shared_ptr<Models::ConnectionModel>& connection,
                            PasswordServiceKeyType key) override;
    int load_safe_mode(const std::shared_ptr<Models::ConnectionModel>& connection,
                       PasswordServiceKeyType key) override;
    void save_safe_mode(const std::shared_ptr<Models::ConnectionModel>& connection,
                        PasswordServiceKeyType key, int value) override;

private:
    std::shared_ptr<SettingService> settings_;
    std::shared_ptr<PasswordService> passwords_;
    std::shared_ptr<SafeModeService> safe_mode_;
};

// Connection URLs: the one-line text form of a saved connection.
//
//   kind://user:password@host:port/database?key=value&...
//   kind+ssh://sshuser:sshpassword@sshhost:sshport/user:password@host:port/database?...
//   mongodb://... and mongodb+srv://...   MongoDB's own URL, kept whole
//   ostrel://connection?id=<saved id>      a connection already saved
//
// The kind is the lower-case driver name ("postgresql", "microsoftsqlserver"
// ...; also "postgres", "mssql", "sqlserver" and "rediss" for Redis with
// TLS). User, password, host, database and query values are
// percent-encoded; the query carries colour, environment, name, TLS mode,
// safe-mode levels, driver version and the SQL Server sign-in. An unknown
// kind is an error, never a guess.
//
// No part of a URL is ever written to a log: it may hold passwords.
class ConnectionUrl {
public:
    using QueryMap = std::map<std::string, std::string>;

    ConnectionUrl() = delete;

    // ---- reading ----

    // Reads the URL into a new connection and its secrets without storing
    // anything. A rejected URL gives `error` and no connection.
    static ConnectionUrlReading read(const std::string& url);

    // Reads the URL, stores its secrets and safe-mode levels under the new
    // connection's id and returns it; for the saved-connection form returns
    // the saved connection itself (nothing stored). Null when the URL is
    // rejected or names no saved connection; `error` then receives the
    // sentence for the user, and nothing has been stored.
    static std::shared_ptr<Models::ConnectionModel> create_connection_from_url(
        const std::string& url, ConnectionUrlStore& store, std::string* error = nullptr);

    // The SQL Server keys of a query: system schemas and the sign-in kind
    // with its tenant and application.
    static void load_entra_query(Models::ConnectionModel& connection, const QueryMap& query);
    // A DuckDB connection whose host is a MotherDuck path or endpoint opens
    // MotherDuck.
    static void apply_motherduck_url(Models::ConnectionModel& connection);
    // `url` without the program's own query keys; empties the user, and
    // sets "db-url" to the result unless it carries a password. Returns it
    // (it becomes the connection's keyring password).
    static std::string build_mongodb_url(Models::ConnectionModel& connection, const std::string& url);

    // ---- writing ----

    // The URL of a connection given its secrets and levels; pure.
    static std::string write(const Models::ConnectionModel& connection, const ConnectionUrlSecrets& secrets,
                             bool export_db_password, bool export_server_password);

    // The URL of a saved connection with its secrets and levels read from
    // the store. A null connection logs a warning and gives "".
    static std::string export_connection_url(const std::shared_ptr<Models::ConnectionModel>& connection,
                                             bool export_db_password, bool export_server_password,
                                             ConnectionUrlStore& store);

    // ---- Redis database names ("db3" in the connection, "3" in URLs) ----

    static std::string normalize_redis_db_name_for_import(const std::optional<std::string>& db_name);
    static std::string normalize_redis_db_name_for_export(const std::optional<std::string>& db_name);

    // ---- text helpers ----

    // Decodes every "%" followed by two hexadecimal digits; any other "%"
    // stays, and "+" is not a blank.
    static std::string percent_decode(std::string_view text);
    // Encodes every byte but letters, digits, "-", ".", "_" and "~"; bytes
    // of non-ASCII characters are kept when `keep_non_ascii`.
    static std::string percent_encode(std::string_view text, bool keep_non_ascii = true);
    // The number at the start of the text (base as in C: 0x hexadecimal,
    // leading 0 octal); 0 without one, 2147483647 outside 32 bits.
    static int leading_int(std::string_view text);
    // The whole text as such a number (empty reads 0); none when anything
    // follows it or it does not fit 32 bits.
    static std::optional<int> whole_int(std::string_view text);
    // "rgb(R,G,B)" of a hexadecimal colour of 3, 6, 9 or 12 digits without
    // "#"; "rgb(0,0,0)" for anything else.
    static std::string color_from_hex(std::string_view hex);
    // Six lower-case hexadecimal digits of a colour text ("rgb(R,G,B)",
    // or hexadecimal with or without "#"); empty for anything else.
    static std::string color_to_hex(std::string_view color);
};

} // namespace Ostrel::Services
