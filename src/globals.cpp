#include "globals.hpp"

namespace Ostrel {

bool disable_proxy_jump = false;
std::string app_path;

} // namespace Ostrel
