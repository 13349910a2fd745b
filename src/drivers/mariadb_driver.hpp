#pragma once

#include "drivers/mysql_family_driver.hpp"

#include <string>
#include <vector>

namespace Ostrel::Drivers {

// The driver of MariaDB servers (see MySQLFamilyDriver). It offers no dump
// and restore of its own: its commands and option texts are empty.
class MariaDBDriver : public MySQLFamilyDriver {
public:
    MariaDBDriver();
    ~MariaDBDriver() override;

    bool can_dump_and_restore() override;
    std::string get_base_backup_command() override;
    std::string get_base_restore_command() override;
    std::string get_default_backup_options() override;
    std::string get_default_restore_options() override;
    std::vector<std::string> get_backup_options() override;
    std::vector<std::string> get_restore_options() override;
    std::vector<std::string> dump_command(const Models::BackupParamsModel& backup_params) override;
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& restore_params) override;
};

} // namespace Ostrel::Drivers
