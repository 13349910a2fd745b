#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace Ostrel::Partials {

// The dimmed shortcut label at the right edge of a menu row: empty until the
// caller sets its text, at least 20 px from the row's title. Managed.
Gtk::Label* create_accel_label();

// Packs a menu row into the content box of a model button: `leading` at
// its start in order (images without expanding, labels filling), `accel`
// at its end. With `span_row` the box spans the row, so that the shortcut
// sits at its right edge while the leading widgets keep their columns.
// Nothing is packed when the model button holds no box.
void pack_menu_row(Gtk::ModelButton& button, const std::vector<Gtk::Widget*>& leading, Gtk::Label& accel,
                   bool span_row);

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
