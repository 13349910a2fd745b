#pragma once

#include <gio/gio.h>

#include <string>

// The accessor that glib-compile-resources generates for the main bundle.
extern "C" GResource* ostrel_get_resource(void);

namespace Ostrel {

// The main resource bundle, registered when the program is loaded; its files
// lie under `resource_base_path` (globals.hpp).
GResource* resource_bundle();

// The bytes of a file of the bundle, by its path below the prefix (for
// example "themes/light.json"). Throws Glib::Error when there is none.
std::string read_resource(const std::string& relative_path);

} // namespace Ostrel
