#pragma once

#include <gtkmm.h>

namespace Ostrel {

// A main window of the program.
class Window : public Gtk::ApplicationWindow {
public:
    Window();
};

} // namespace Ostrel
