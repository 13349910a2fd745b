#pragma once

#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_result.hpp"
#include "models/connection_params.hpp"
#include "support/test_env.hpp"

#include <libpq-fe.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Ostrel::Test {

// The parameters of a connection to the test server: password login over
// TLS verified against the run's certificate. Absent when the server's
// variables are missing.
inline std::optional<Models::ConnectionParams> pg_test_params(const std::string& database = "postgres")
{
    const auto host = env("OSTREL_TEST_PG_HOST");
    const auto port = env("OSTREL_TEST_PG_PORT");
    const auto user = env("OSTREL_TEST_PG_USER");
    const auto password = env("OSTREL_TEST_PG_PASSWORD");
    const auto ca = env("OSTREL_TEST_PG_SSL_CA");
    if (!host || !port || !user || !password || !ca)
        return std::nullopt;
    Models::ConnectionParams params;
    params.host = *host;
    params.tls_server_name = *host;
    params.port = std::stoi(*port);
    params.user = *user;
    params.pass = *password;
    params.name = database;
    params.ssl_mode = 5; // verify-full
    params.ssl_key_path_3 = *ca;
    return params;
}

// The real PostgreSQL driver with conveniences for tests: the version text
// the statement builders read can be set without a server, a connection can
// be opened from a connection string with the type names loaded (as the
// connect of a saved connection loads them), and the statement builder is
// within reach.
class PostgreSQLTestDriver : public Drivers::PostgreSQLDriver {
public:
    // Opens a connection with `conninfo`; false (with the reason in error())
    // when it fails.
    bool connect(const std::string& conninfo)
    {
        open_conninfo(conninfo);
        if (get_status() != SQL_DRIVER_STATUS_ACTIVE)
            return false;
        pg_.load_types();
        return true;
    }
    std::string error() { return get_message(); }
    // The server version text the driver reads its major version from.
    void set_version(const std::string& version) { pg_.set_version(version); }
    std::recursive_mutex& lock() { return pg_.lock(); }
    // The builder behind the driver's statements, for its single pieces.
    Drivers::PGStatementBuilder& statements() { return sql_; }
    PGconn* handle() { return pg_.handle(); }

    // Runs `sql` without binding its result.
    ResultPtr run(const DriverPtr& driver, const std::string& sql) { return execute_query_plain(driver, sql); }
};

} // namespace Ostrel::Test
