#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Partials {

// The dimmed shortcut label at the right edge of a menu row: empty until the
// caller sets its text, at least 20 px from the row's title. Managed.
Gtk::Label* create_accel_label();

// A menu row: a model button whose own "text" and action the menu sets,
// plus the shortcut label at its right edge.
class ModelButton : public Gtk::Bin {
public:
    ModelButton();

    Gtk::ModelButton& get_button() { return *button_; }
    Gtk::Label& get_accel() { return *accel_; }

private:
    Gtk::Label* accel_;
    Gtk::ModelButton* button_;
};

} // namespace Ostrel::Partials
