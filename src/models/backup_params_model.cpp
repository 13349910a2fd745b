#include "models/backup_params_model.hpp"

#include "drivers/sql_precondition.hpp"
#include "models/tool_params_check.hpp"

#include <glib.h>

#include <utility>

namespace Ostrel::Models {

std::optional<std::vector<std::string>> split_extra_arguments(const std::string& text,
                                                              std::string* error)
{
    std::vector<std::string> arguments;
    if (text.find_first_not_of(" \t\n\r") == std::string::npos)
        return arguments;

    gint argc = 0;
    gchar** argv = nullptr;
    GError* parse_error = nullptr;
    if (!g_shell_parse_argv(text.c_str(), &argc, &argv, &parse_error)) {
        bool empty = g_error_matches(parse_error, G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING);
        if (!empty && error)
            *error = std::string("The extra options cannot be split into arguments: ") +
                     (parse_error ? parse_error->message : "unknown error");
        g_clear_error(&parse_error);
        if (empty)
            return arguments;
        return std::nullopt;
    }
    arguments.reserve(static_cast<size_t>(argc));
    for (gint i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    g_strfreev(argv);
    return arguments;
}

bool BackupParamsModel::init(std::shared_ptr<DriverModel> driver_,
                             std::shared_ptr<ConnectionModel> conn_model_,
                             std::shared_ptr<SQLDatabase> database_,
                             const std::optional<std::string>& host_,
                             const std::optional<std::string>& port_,
                             const std::optional<std::string>& password_,
                             const std::optional<std::string>& outfile_path_,
                             const std::optional<std::string>& extra_args_, bool use_ssh_,
                             const std::optional<std::string>& client_version_, bool gzip_)
{
    return ToolParamsCheck::fill(*this, "BackupParamsModel::init", &BackupParamsModel::outfile_path, "outfile_path",
                                 std::move(driver_), std::move(conn_model_), std::move(database_), host_, port_,
                                 password_, outfile_path_, extra_args_, use_ssh_, client_version_, gzip_);
}

} // namespace Ostrel::Models
