#include "drivers/mysql_driver.hpp"

#include "drivers/mysql_tls_options.hpp"
#include "drivers/sql_database.hpp"
#include "logger.hpp"
#include "models/backup_params_model.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/restore_params_model.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <algorithm>

namespace Ostrel::Drivers {

namespace {

// Options of MySQL's tools that MariaDB's tools refuse as unknown.
bool is_mysql_only_option(const std::string& argument)
{
    for (const char* option : {"--ssl-mode", "--column-statistics", "--enable-cleartext-plugin"}) {
        const std::string_view name(option);
        if (argument.compare(0, name.size(), name) == 0 &&
            (argument.size() == name.size() || argument[name.size()] == '='))
            return true;
    }
    return false;
}

// The client's "source" command reads its file name to the end of the
// line; quotes, ";" and line breaks end or change it, and blanks at either
// end are dropped.
bool sourceable_path(const std::string& path)
{
    if (path.empty() || path.find_first_of("'\"`;\n\r") != std::string::npos)
        return false;
    return !Utils::is_ascii_space(path.front()) && !Utils::is_ascii_space(path.back());
}

} // namespace

MySQLDriver::MySQLDriver()
    : MySQLFamilyDriver(MySQLStatements::Flavor::MYSQL), tools_are_mariadb([] { return Utils::is_mysqldump_mariadb_based(); })
{
}

MySQLDriver::~MySQLDriver() = default;

bool MySQLDriver::can_dump_and_restore()
{
    return true;
}

std::string MySQLDriver::get_base_backup_command()
{
    return "mysqldump";
}

std::string MySQLDriver::get_base_restore_command()
{
    return "mysql";
}

std::string MySQLDriver::get_default_backup_options()
{
    return "--compress --routines --lock-tables=false";
}

std::string MySQLDriver::get_default_restore_options()
{
    return "";
}

std::vector<std::string> MySQLDriver::get_backup_options()
{
    return {"--enable-cleartext-plugin", "--lock-tables=false", "--default-character-set=utf8mb4",
            "--add-drop-database",       "--add-drop-table",    "--no-data",
            "--single-transaction",      "--compress",          "--routines",
            "--column-statistics=0",     "--no-tablespaces"};
}

std::vector<std::string> MySQLDriver::get_restore_options()
{
    return {"--compress", "--force", "--enable-cleartext-plugin"};
}

std::vector<std::string> MySQLDriver::get_ssl_mode(const Models::ConnectionModel& connection_model, bool mariadb_tools)
{
    const int32_t mode = connection_model.get_ssl_mode();
    // The tools check the certificate against the host they connect to.
    const auto tls = MySQLTlsOptions::plan(
        mode, connection_model.get_ssl_key_path_1(), connection_model.get_ssl_key_path_2(),
        connection_model.get_ssl_key_path_3(), std::string(), std::nullopt,
        [](const std::optional<std::string>& path) { return Services::SettingService::file_exists(path); });
    std::vector<std::string> arguments;
    if (mariadb_tools) {
        if (mode == MYSQL_TLS_MODE_DISABLED)
            arguments.push_back("--skip-ssl");
        else if (mode >= MYSQL_TLS_MODE_PREFERRED && mode <= MYSQL_TLS_MODE_VERIFY_IDENTITY)
            arguments.push_back("--ssl");
        if (tls.verify_server_cert)
            arguments.push_back("--ssl-verify-server-cert");
    } else {
        static const char* const modes[] = {"PREFERRED", "DISABLED", "REQUIRED", "VERIFY_CA", "VERIFY_IDENTITY"};
        if (mode >= 0 && mode <= MYSQL_TLS_MODE_VERIFY_IDENTITY)
            arguments.push_back(std::string("--ssl-mode=") + modes[mode]);
    }
    if (tls.key)
        arguments.push_back("--ssl-key=" + *tls.key);
    if (tls.cert)
        arguments.push_back("--ssl-cert=" + *tls.cert);
    if (tls.ca)
        arguments.push_back("--ssl-ca=" + *tls.ca);
    if (tls.capath)
        arguments.push_back("--ssl-capath=" + *tls.capath);
    return arguments;
}

std::vector<std::string> MySQLDriver::tool_command(const ToolRun& run)
{
    if (!run.conn_model) {
        Logger::log_error("%s has no connection to read its settings from", run.tool);
        return {};
    }
    std::string error;
    const auto extra = Models::split_extra_arguments(run.extra_args, &error);
    if (!extra) {
        Logger::log_error("The extra options of %s cannot be read: %s", run.tool, error.c_str());
        return {};
    }
    const bool mariadb_tools = tools_are_mariadb && tools_are_mariadb();
    std::vector<std::string> arguments = {run.tool};
    for (auto& argument : get_ssl_mode(*run.conn_model, mariadb_tools))
        arguments.push_back(std::move(argument));
    if (is_socket_path(run.host))
        arguments.insert(arguments.end(), {"--protocol=socket", "-S", run.host});
    else
        arguments.insert(arguments.end(), {"-h", run.host, "-P", run.port});
    const auto& user_source = run.driver && run.driver->conn ? *run.driver->conn : *run.conn_model;
    arguments.insert(arguments.end(), {"-u", get_or_default_string(user_source.get_db_user(), "root")});
    for (const auto& argument : *extra) {
        if (mariadb_tools && is_mysql_only_option(argument)) {
            Logger::log_debug("%s is MariaDB's and does not know %s: left out", run.tool, argument.c_str());
            continue;
        }
        arguments.push_back(argument);
    }
    // The file, then the database as the one argument after the options
    // (a name beginning with "-" is no option).
    if (!run.file_argument.empty())
        arguments.push_back(run.file_argument);
    arguments.push_back("--");
    arguments.push_back(run.database ? run.database->name : std::string());
    return arguments;
}

std::vector<std::string> MySQLDriver::dump_command(const Models::BackupParamsModel& backup_params)
{
    return tool_command({"mysqldump", backup_params.conn_model, backup_params.driver, backup_params.database,
                         backup_params.host, backup_params.port, backup_params.extra_args,
                         backup_params.gzip ? std::string() : "--result-file=" + backup_params.outfile_path});
}

std::vector<std::string> MySQLDriver::restore_command(const Models::RestoreParamsModel& restore_params)
{
    if (!restore_params.gzip && !sourceable_path(restore_params.infile_path)) {
        Logger::log_error("The mysql client cannot read a file whose name holds a quote, \";\" or a line break, "
                          "or begins or ends with a blank: %s",
                          restore_params.infile_path.c_str());
        return {};
    }
    return tool_command({"mysql", restore_params.conn_model, restore_params.driver, restore_params.database,
                         restore_params.host, restore_params.port, restore_params.extra_args,
                         restore_params.gzip ? std::string() : "--execute=source " + restore_params.infile_path});
}

bool MySQLDriver::dump_to_standard_output(const Models::BackupParamsModel& backup_params)
{
    return backup_params.gzip;
}

bool MySQLDriver::restore_from_standard_input(const Models::RestoreParamsModel& restore_params)
{
    return restore_params.gzip;
}

} // namespace Ostrel::Drivers
