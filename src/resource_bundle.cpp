#include "resource_bundle.hpp"

#include "globals.hpp"

#include <glibmm/error.h>

namespace Ostrel {

GResource* resource_bundle()
{
    return ostrel_get_resource();
}

std::string read_resource(const std::string& relative_path)
{
    const std::string path = std::string(resource_base_path) + "/" + relative_path;
    GError* error = nullptr;
    GBytes* bytes = g_resource_lookup_data(resource_bundle(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (!bytes)
        throw Glib::Error(error);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data ? data : "", size);
    g_bytes_unref(bytes);
    return text;
}

} // namespace Ostrel
