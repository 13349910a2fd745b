#include "drivers/sql_name_order.hpp"

#include <glib.h>

#include <memory>

namespace Ostrel {

std::string sql_name_order_key(std::string_view name)
{
    if (name.empty()) {
        return {};
    }
    using GString = std::unique_ptr<gchar, decltype(&g_free)>;
    const auto length = static_cast<gssize>(name.size());
    if (g_utf8_validate(name.data(), length, nullptr)) {
        GString lower(g_utf8_strdown(name.data(), length), &g_free);
        return lower ? std::string(lower.get()) : std::string();
    }
    GString valid(g_utf8_make_valid(name.data(), length), &g_free);
    GString lower(g_utf8_strdown(valid.get(), -1), &g_free);
    return lower ? std::string(lower.get()) : std::string();
}

} // namespace Ostrel
