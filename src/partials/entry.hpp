#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

namespace Ostrel::Partials {

// The single-line text entry of the whole program (search fields, form
// fields, dialog fields, the grid's jump bar): it fills the width it is
// given and may start with a placeholder and a text.
class Entry : public Gtk::Entry {
public:
    explicit Entry(const std::optional<std::string>& placeholder = std::nullopt,
                   const std::optional<std::string>& val = std::nullopt);
};

} // namespace Ostrel::Partials
