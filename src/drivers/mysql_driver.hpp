#pragma once

#include "drivers/mysql_family_driver.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Ostrel {
class SQLDatabase;
}

namespace Ostrel::Models {
class ConnectionModel;
class DriverModel;
}

namespace Ostrel::Drivers {

// The driver of MySQL servers (see MySQLFamilyDriver), which also dumps and
// restores a database with the vendor's tools.
//
// The dump and restore commands are argument vectors, run without a shell:
// mysqldump writes the dump file itself (--result-file) and the mysql
// client reads it with "source". A gzip dump or restore cannot go through
// the tools alone: mysqldump then writes to its standard output, which the
// tool runner compresses into the file, and mysql reads its standard input,
// which the runner feeds from the decompressed file. No password is among
// the arguments; the tool runner hands it over in a private option file.
// When the tool on the search path is MariaDB's (as Debian's "mysqldump"
// is), the MySQL-only options (--ssl-mode, --column-statistics,
// --enable-cleartext-plugin) are left out and the TLS mode is expressed in
// the options MariaDB's tools know.
class MySQLDriver : public MySQLFamilyDriver {
public:
    MySQLDriver();
    ~MySQLDriver() override;

    bool can_dump_and_restore() override;
    std::string get_base_backup_command() override;
    std::string get_base_restore_command() override;
    std::string get_default_backup_options() override;
    std::string get_default_restore_options() override;
    std::vector<std::string> get_backup_options() override;
    std::vector<std::string> get_restore_options() override;
    // Empty (nothing to run) when the extra options cannot be split.
    std::vector<std::string> dump_command(const Models::BackupParamsModel& backup_params) override;
    // Empty when the extra options cannot be split, or when a plain file's
    // path holds a character the client's "source" cannot take (a quote,
    // ";", a line break, or blanks at either end).
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& restore_params) override;
    // Both true for a gzip file.
    bool dump_to_standard_output(const Models::BackupParamsModel& backup_params) override;
    bool restore_from_standard_input(const Models::RestoreParamsModel& restore_params) override;

    // The TLS options of both commands for the connection's TLS mode.
    // `mariadb_tools`: the tools on the search path are MariaDB's.
    static std::vector<std::string> get_ssl_mode(const Models::ConnectionModel& connection_model,
                                                 bool mariadb_tools);

    // Asks whether the tools on the search path are MariaDB's; replaced in
    // tests. The default runs "mysqldump --version".
    std::function<bool()> tools_are_mariadb;

private:
    // One run of a tool: its connection, database, address, the user's
    // options, and the argument that names the file (none when the tool
    // uses its standard output or input instead).
    struct ToolRun {
        const char* tool;
        std::shared_ptr<Models::ConnectionModel> conn_model;
        std::shared_ptr<Models::DriverModel> driver;
        std::shared_ptr<SQLDatabase> database;
        std::string host;
        std::string port;
        std::string extra_args;
        std::string file_argument;
    };
    std::vector<std::string> tool_command(const ToolRun& run);
};

} // namespace Ostrel::Drivers
