#include "drivers/mariadb_driver.hpp"

namespace Ostrel::Drivers {

MariaDBDriver::MariaDBDriver() : MySQLFamilyDriver(MySQLStatements::Flavor::MARIADB) {}

MariaDBDriver::~MariaDBDriver() = default;

bool MariaDBDriver::can_dump_and_restore() { return false; }
std::string MariaDBDriver::get_base_backup_command() { return {}; }
std::string MariaDBDriver::get_base_restore_command() { return {}; }
std::string MariaDBDriver::get_default_backup_options() { return {}; }
std::string MariaDBDriver::get_default_restore_options() { return {}; }
std::vector<std::string> MariaDBDriver::get_backup_options() { return {}; }
std::vector<std::string> MariaDBDriver::get_restore_options() { return {}; }
std::vector<std::string> MariaDBDriver::dump_command(const Models::BackupParamsModel&) { return {}; }
std::vector<std::string> MariaDBDriver::restore_command(const Models::RestoreParamsModel&) { return {}; }

} // namespace Ostrel::Drivers
