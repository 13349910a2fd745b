#pragma once

#include <string>

namespace Ostrel {

// True when the program was started with "--no-proxy-jump": SSH tunnels then
// ignore the proxy jump and proxy command settings of the user's SSH client
// configuration. Set once by the entry point before any thread exists; only
// read afterwards.
extern bool disable_proxy_jump;

// The installation folder (its "resource/image/" holds the program's
// images). Set once by the entry point; only read afterwards.
extern std::string app_path;

// The prefix of the program's compiled-in resources: "gtk-style.css",
// "icons/", "logos/", "themes/", "languages/" and "acknowledgements.json"
// lie under it.
inline constexpr const char* resource_base_path = "/io/ostrel/Ostrel";

} // namespace Ostrel
