#include "drivers/cockroach_driver.hpp"

namespace Ostrel::Drivers {

CockroachDriver::~CockroachDriver() = default;

} // namespace Ostrel::Drivers
