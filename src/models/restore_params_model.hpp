#pragma once

#include "models/backup_params_model.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {

// What a driver needs to build the command of its restore tool; the dump
// record with the file to read in place of the file to write.
class RestoreParamsModel {
public:
    std::shared_ptr<DriverModel> driver;
    std::shared_ptr<ConnectionModel> conn_model;
    std::shared_ptr<SQLDatabase> database; // the database to restore into
    std::string host;
    std::string port;
    std::string password; // never put on the tool's command line
    std::string infile_path; // the dump file to read
    std::string extra_args;
    int32_t ssl_mode = 0;
    bool use_ssh = false;
    std::string client_version;
    bool gzip = false;

    // As BackupParamsModel::init.
    bool init(std::shared_ptr<DriverModel> driver, std::shared_ptr<ConnectionModel> conn_model,
              std::shared_ptr<SQLDatabase> database, const std::optional<std::string>& host,
              const std::optional<std::string>& port, const std::optional<std::string>& password,
              const std::optional<std::string>& infile_path,
              const std::optional<std::string>& extra_args, bool use_ssh,
              const std::optional<std::string>& client_version, bool gzip);

    std::optional<std::vector<std::string>> extra_arguments(std::string* error = nullptr) const
    {
        return split_extra_arguments(extra_args, error);
    }
};

} // namespace Ostrel::Models
