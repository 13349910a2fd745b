#include "drivers/clickhouse_driver.hpp"

namespace Ostrel::Drivers {

ClickhouseDriver::~ClickhouseDriver() = default;

} // namespace Ostrel::Drivers
