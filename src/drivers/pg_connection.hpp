#pragma once

#include "drivers/sql_driver_status.hpp"
#include "drivers/sql_helper_bind.hpp"
#include "drivers/sql_literal_error.hpp"
#include "drivers/sql_protocol.hpp"

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ostrel::Models {
class ConnectionParams;
}

namespace Ostrel::Drivers {

// libpq's name of a connection form's TLS mode: 0 "prefer", 1 "disable",
// 2 "require", 3 "allow", 4 "verify-ca", 5 "verify-full"; null for others.
const char* pg_ssl_mode_name(int32_t mode);

// Whether the client library knows the connection keyword `keyword`
// (older libpq releases lack "sslnegotiation", say).
bool pg_knows_keyword(const char* keyword);

// Everything one libpq connection is opened with. Every setting travels as
// a keyword of that connection alone (PQconnectdbParams), never through the
// process environment, so connections opened at the same time on other
// threads never see each other's TLS mode, key or certificates.
struct PGConnectSettings {
    std::optional<std::string> host; // absent: libpq's default (the local socket)
    // A numeric address to reach instead of resolving `host`, which then
    // only names the peer that TLS verifies (an SSH tunnel's local end).
    std::optional<std::string> hostaddr;
    std::string port;
    std::string user;     // empty: libpq's own default
    std::string password; // empty: none
    std::string dbname;   // empty: libpq's own default
    int32_t ssl_mode = 0;
    bool direct_tls = false;
    // Files; absent when the path names no existing file.
    std::optional<std::string> ssl_key;
    std::optional<std::string> ssl_cert;
    std::optional<std::string> ssl_root_cert;
    // A name shown in the server's activity list.
    std::string application_name = "Ostrel";

    // The settings of a connection form: the user, or `default_user` when
    // it has none (may be empty); the key, certificate and root certificate
    // only when the mode is not 1 (disable) and the file exists.
    static PGConnectSettings from_params(const Models::ConnectionParams& params,
                                         const std::string& default_user);

    // The keyword and value pairs handed to libpq, in a fixed order.
    std::vector<std::pair<std::string, std::string>> keywords() const;
};

// The libpq layer of the PostgreSQL-protocol drivers: one connection, the
// lock that serialises its use, the statement runners that turn libpq
// results into SQLResult values, and literal quoting for that connection.
//
// A driver owns one and forwards to it. Every statement sent is announced
// through `announce` (the driver emits "query-executed" from it) on the
// thread that runs the statement, with the lock held; statements that set a
// password are announced with the password replaced.
//
// Complete results are read in single-row mode: each row is converted as it
// arrives and libpq never holds the whole answer beside the converted rows.
class PGConnection {
public:
    using DriverPtr = SQLProtocol::DriverPtr;
    using ResultPtr = SQLProtocol::ResultPtr;
    using Announce = std::function<void(const std::string&)>;

    explicit PGConnection(Announce announce);
    ~PGConnection();
    PGConnection(const PGConnection&) = delete;
    PGConnection& operator=(const PGConnection&) = delete;

    // ---- The connection -----------------------------------------------------

    // Opens a connection with `settings` and replaces the current one (also
    // when the new one failed, so that its error stays readable). Sends no
    // statement.
    void connect(const PGConnectSettings& settings);
    // The same with a complete libpq connection string.
    void open_conninfo(const std::string& conninfo);
    void close();
    // ACTIVE while a connection is set and libpq does not report it bad.
    SQLDriverStatus status();
    SQLDriverStatus status_unlocked() const;
    // libpq's latest error of the connection, "Unknown error" when it has
    // none, "Connection is closed" without a connection.
    std::string message();
    // libpq's "protocol" TLS attribute, trimmed; empty without TLS.
    std::string tls_protocol();

    // ---- Statements ---------------------------------------------------------

    // Runs `sql` (all its statements; the last one's answer is the result)
    // and converts the answer. With `populate`, a successful result is bound
    // to the table its columns come from. Never null.
    ResultPtr execute(const DriverPtr& facade, const std::string& sql, bool populate);
    // Runs `sql` into `result`, announcing each row through the result's
    // "on-receive-row" (the last with its flag set); rows are kept in the
    // result only when it caches rows.
    void execute_streamed(const DriverPtr& facade, const std::string& sql, const ResultPtr& result,
                          bool populate);
    // Sends the statements as one simple query; one result per statement up
    // to the first failing one. Absent without a connection.
    std::optional<SQLProtocol::ResultList> execute_multiple(const DriverPtr& facade,
                                                            const std::vector<std::string>& statements);

    // ---- Literals -------------------------------------------------------------

    // `value` escaped by libpq for this connection and put in apostrophes;
    // only tries the lock ("Connection is busy" when another thread holds it).
    std::optional<std::string> quote_literal(const std::string& value, std::optional<SQLLiteralError>* error);
    // NULL for none; apostrophes doubled for a text without a backslash; a
    // text with one through quote_literal(), else the E'' form.
    std::string literal(const std::optional<std::string>& value);
    // Like literal() without the connection: a backslash always gives E''.
    static std::string portable_literal(const std::string& value);
    // The E'' form: backslashes and apostrophes doubled.
    static std::string escape_string_literal(const std::string& value);

    // ---- What the connect learnt ---------------------------------------------

    // The server's version text as shown to the user.
    std::string version() const;
    void set_version(std::string version);
    std::string tls() const;
    void set_tls(std::string tls);
    // Adds "oid → type name" entries from rows of (oid, typname).
    void add_types(const SQLRowList& rows);
    // The type text of a result column: "number", "bool", the catalog's
    // name in lower case, or "unknown".
    std::string type_text(Oid oid) const;

    // The lock of the connection (the same thread may take it again).
    std::recursive_mutex& lock() { return lock_; }
    // The connection; use it only while holding lock().
    PGconn* handle() const { return conn_; }

private:
    struct Reader;
    void announce(const std::string& sql);
    void populate(const DriverPtr& facade, const ResultPtr& result, const PGresult* res);
    std::shared_ptr<SQLColumnList> columns_of(const PGresult* res) const;
    static void mark_disconnected(const ResultPtr& result, const std::string& sql);

    Announce announce_;
    mutable std::recursive_mutex lock_;
    PGconn* conn_ = nullptr;
    mutable std::mutex info_lock_;
    std::string version_;
    std::string tls_;
    std::unordered_map<Oid, std::string> types_;
};

} // namespace Ostrel::Drivers
