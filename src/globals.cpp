#include "globals.hpp"

namespace Ostrel {

bool disable_proxy_jump = false;

} // namespace Ostrel
