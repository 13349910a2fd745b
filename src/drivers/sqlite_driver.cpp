#include "drivers/sqlite_driver.hpp"

namespace Ostrel::Drivers {

SQLiteDriver::~SQLiteDriver() = default;

} // namespace Ostrel::Drivers
