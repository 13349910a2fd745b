#pragma once

#include "drivers/sql_precondition.hpp"

#include <memory>
#include <optional>
#include <string>

// The argument check and the filling shared by the dump and restore
// parameter records.
namespace Ostrel::Models::ToolParamsCheck {

// True when every object and text is present; otherwise warns naming the
// first missing argument and answers false.
inline bool all_present(const char* operation, const void* driver, const void* conn_model,
                        const void* database, const std::optional<std::string>& host,
                        const std::optional<std::string>& port,
                        const std::optional<std::string>& password,
                        const std::optional<std::string>& file_path, const char* file_path_name,
                        const std::optional<std::string>& extra_args,
                        const std::optional<std::string>& client_version)
{
    struct Check {
        bool present;
        std::string condition;
    };
    const Check checks[] = {
        {driver != nullptr, "driver != nullptr"},
        {conn_model != nullptr, "conn_model != nullptr"},
        {database != nullptr, "database != nullptr"},
        {host.has_value(), "host != nullptr"},
        {port.has_value(), "port != nullptr"},
        {password.has_value(), "password != nullptr"},
        {file_path.has_value(), std::string(file_path_name) + " != nullptr"},
        {extra_args.has_value(), "extra_args != nullptr"},
        {client_version.has_value(), "client_version != nullptr"},
    };
    for (const Check& check : checks) {
        if (!check.present) {
            OSTREL_PRECONDITION_FAILED(operation, check.condition.c_str());
            return false;
        }
    }
    return true;
}

// What the records' init() does: checks the arguments with all_present()
// and, when all are there, resets `params` and fills it, `file_path` going
// to the record's `file` member (named `file_path_name`).
template <class Params, class Driver, class Connection, class Database>
bool fill(Params& params, const char* operation, std::string Params::*file, const char* file_path_name,
          std::shared_ptr<Driver> driver, std::shared_ptr<Connection> conn_model,
          std::shared_ptr<Database> database, const std::optional<std::string>& host,
          const std::optional<std::string>& port, const std::optional<std::string>& password,
          const std::optional<std::string>& file_path, const std::optional<std::string>& extra_args,
          bool use_ssh, const std::optional<std::string>& client_version, bool gzip)
{
    if (!all_present(operation, driver.get(), conn_model.get(), database.get(), host, port, password, file_path,
                     file_path_name, extra_args, client_version))
        return false;

    params = Params();
    params.driver = std::move(driver);
    params.conn_model = std::move(conn_model);
    params.database = std::move(database);
    params.host = *host;
    params.port = *port;
    params.password = *password;
    params.*file = *file_path;
    params.extra_args = *extra_args;
    params.use_ssh = use_ssh;
    params.client_version = *client_version;
    params.gzip = gzip;
    return true;
}

} // namespace Ostrel::Models::ToolParamsCheck
