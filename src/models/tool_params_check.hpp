#pragma once

#include "drivers/sql_precondition.hpp"

#include <optional>
#include <string>

// The argument check shared by the dump and restore parameter records.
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

} // namespace Ostrel::Models::ToolParamsCheck
