#include "drivers/vertica_driver.hpp"

namespace Ostrel::Drivers {

VerticaDriver::~VerticaDriver() = default;

} // namespace Ostrel::Drivers
