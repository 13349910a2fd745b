#include "partials/entry.hpp"

namespace Ostrel::Partials {

Entry::Entry(const std::optional<std::string>& placeholder, const std::optional<std::string>& val)
    : Glib::ObjectBase("OstrelPartialsEntry")
{
    set_hexpand(true);
    if (placeholder)
        set_placeholder_text(*placeholder);
    if (val)
        set_text(*val);
}

} // namespace Ostrel::Partials
