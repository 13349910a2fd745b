#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Layouts {

// Asks for the name of a table's clone and whether its rows are copied too.
// OK (or Enter in the entry) emits "on-commit" (name, with data); the
// dialog closes only when a handler answers true. Cancel closes it. Created
// with new; it deletes itself.
class ItemCloneDialog : public Gtk::Dialog {
public:
    ItemCloneDialog(Gtk::Window* parent, const std::string& title, const std::string& proposed_name);

    Gtk::Entry& name_entry() { return name_; }
    Gtk::CheckButton& data_check() { return with_data_; }
    sigc::signal<bool(const std::string&, bool)>& signal_on_commit() { return signal_on_commit_; }
    void commit();

private:
    Gtk::Grid grid_;
    Gtk::Label label_{"Clone name"};
    Gtk::Entry name_;
    Gtk::CheckButton with_data_{"Duplicate table content"};
    sigc::signal<bool(const std::string&, bool)> signal_on_commit_;
};

} // namespace Ostrel::Layouts
