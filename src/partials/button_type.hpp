#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Partials {

// The flat, icon-only button of the small tool bars (sidebar trees,
// connection list, console). It never takes the keyboard focus; the caller
// sizes and places it.
class HeaderBarButton : public Gtk::Button {
public:
    // `icon_name` with a "/" is a path in the program's resource bundle,
    // otherwise a name in the icon theme (shown at button size).
    HeaderBarButton(const std::string& icon_name, const std::string& tooltip);
};

// An icon beside a text label. `tooltip` becomes the widget name (for style
// rules); it is never shown.
class ToolBarButton : public Gtk::Grid {
public:
    ToolBarButton(const std::string& icon_name, const std::string& tooltip, const std::string& label);
};

// The image of both buttons: a resource path (anything with a "/") at its
// natural size, or a themed icon at button size; 2 px of space on each side.
// Managed.
Gtk::Image* button_icon_image(const std::string& icon_name);

} // namespace Ostrel::Partials
