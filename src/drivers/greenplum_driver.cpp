#include "drivers/greenplum_driver.hpp"

namespace Ostrel::Drivers {

GreenplumDriver::~GreenplumDriver() = default;

} // namespace Ostrel::Drivers
