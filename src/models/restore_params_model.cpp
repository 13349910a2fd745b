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
    return ToolParamsCheck::fill(*this, "RestoreParamsModel::init", &RestoreParamsModel::infile_path, "infile_path",
                                 std::move(driver_), std::move(conn_model_), std::move(database_), host_, port_,
                                 password_, infile_path_, extra_args_, use_ssh_, client_version_, gzip_);
}

} // namespace Ostrel::Models
