#include "drivers/sqlite_driver.hpp"

#include "drivers/sqlite_dialect.hpp"

namespace Ostrel::Drivers {

SQLiteDriver::~SQLiteDriver() = default;

} // namespace Ostrel::Drivers
