#include "layouts/name_input_dialog.hpp"

namespace Ostrel::Layouts {

NameInputDialog::NameInputDialog(Gtk::Window* parent, const std::string& title, const std::string& details,
                                 bool secure)
{
    set_title(title);
    set_modal(true);
    set_resizable(true);
    set_deletable(false);
    set_size_request(500, 100);
    if (parent)
        set_transient_for(*parent);
    entry_.set_placeholder_text(secure ? "password..." : "Name...");
    entry_.set_visibility(!secure);
    entry_.set_hexpand(true);
    details_.set_text(details);
    details_.set_xalign(0);
    details_.set_line_wrap(true);
    grid_.set_row_spacing(6);
    grid_.property_margin() = 12;
    grid_.attach(entry_, 0, 0, 1, 1);
    grid_.attach(details_, 0, 1, 1, 1);
    get_content_area()->add(grid_);
    add_button("Cancel", Gtk::RESPONSE_CANCEL);
    add_button("OK", Gtk::RESPONSE_OK);
    set_default_response(Gtk::RESPONSE_OK);
    entry_.signal_activate().connect([this]() { confirm(); });
    signal_response().connect([this](int response) {
        if (response == Gtk::RESPONSE_OK) {
            confirm();
            return;
        }
        delete this;
    });
    grid_.show_all();
}

void NameInputDialog::confirm()
{
    const bool close = signal_input_name_.emit(entry_.get_text());
    if (close)
        delete this;
}

} // namespace Ostrel::Layouts
