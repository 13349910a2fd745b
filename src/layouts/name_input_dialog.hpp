#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Layouts {

// Asks for one name: an entry ("Name...", or hidden "password..." text),
// a details line under it, "Cancel" and "OK". "OK" and Enter emit
// "input-name"; a handler answer of true destroys the dialog, false keeps it
// open. "Cancel" destroys it. Created with new; it deletes itself.
class NameInputDialog : public Gtk::Dialog {
public:
    NameInputDialog(Gtk::Window* parent, const std::string& title, const std::string& details, bool secure);

    void set_placeholder_text(const std::string& text) { entry_.set_placeholder_text(text); }
    void update_details(const std::string& text) { details_.set_text(text); }
    void update_input(const std::string& text) { entry_.set_text(text); }
    std::string get_details() const { return details_.get_text(); }
    Gtk::Entry& entry() { return entry_; }
    Gtk::Label& details_label() { return details_; }

    sigc::signal<bool(const std::string&)>& signal_input_name() { return signal_input_name_; }

    // Runs the "OK" path as the user would (for callers and tests).
    void confirm();

private:
    Gtk::Grid grid_;
    Gtk::Entry entry_;
    Gtk::Label details_;
    sigc::signal<bool(const std::string&)> signal_input_name_;
};

} // namespace Ostrel::Layouts
