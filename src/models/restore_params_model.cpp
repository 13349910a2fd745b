#include "models/restore_params_model.hpp"

#include "models/tool_params_check.hpp"

#include <utility>

namespace Ostrel::Models {

bool RestoreParamsModel::init(std::shared_ptr<DriverModel> driver_,
                              std::shared_ptr<ConnectionModel> conn_model_,
                              std::shared_ptr<SQLDatabase> database_,
                              const std::optional<std::string>& host_,
                              const std::optional<std::string>& port_,
                              const std::optional<std::string>& password_,
                              const std::optional<std::string>& infile_path_,
                              const std::optional<std::string>& extra_args_, bool use_ssh_,
                              const std::optional<std::string>& client_version_, bool gzip_)
{
    if (!ToolParamsCheck::all_present("RestoreParamsModel::init", driver_.get(), conn_model_.get(),
                                      database_.get(), host_, port_, password_, infile_path_,
                                      "infile_path", extra_args_, client_version_))
        return false;

    *this = RestoreParamsModel();
    driver = std::move(driver_);
    conn_model = std::move(conn_model_);
    database = std::move(database_);
    host = *host_;
    port = *port_;
    password = *password_;
    infile_path = *infile_path_;
    extra_args = *extra_args_;
    use_ssh = use_ssh_;
    client_version = *client_version_;
    gzip = gzip_;
    return true;
}

} // namespace Ostrel::Models
