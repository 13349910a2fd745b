#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Layouts {

// The options of deleting tables: "Ignore foreign key checks" and
// "Cascade". OK emits "confirmed" (ignore foreign key checks, cascade); any
// response deletes the dialog. Created with new.
class DeleteItemsDialog : public Gtk::Dialog {
public:
    DeleteItemsDialog(Gtk::Window* parent, const std::string& title);

    Gtk::CheckButton& ignore_foreign_key_check() { return ignore_; }
    Gtk::CheckButton& cascade_check() { return cascade_; }
    sigc::signal<void(bool, bool)>& signal_confirmed() { return signal_confirmed_; }

private:
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::CheckButton ignore_{"Ignore foreign key checks"};
    Gtk::CheckButton cascade_{"Cascade"};
    Gtk::Label cascade_hint_{"Delete all rows linked by foreign keys"};
    sigc::signal<void(bool, bool)> signal_confirmed_;
};

} // namespace Ostrel::Layouts
