#include "layouts/item_clone_dialog.hpp"

namespace Ostrel::Layouts {

ItemCloneDialog::ItemCloneDialog(Gtk::Window* parent, const std::string& title, const std::string& proposed_name)
{
    set_title(title);
    set_modal(true);
    if (parent)
        set_transient_for(*parent);
    name_.set_text(proposed_name);
    name_.set_hexpand(true);
    with_data_.set_active(true);
    grid_.set_row_spacing(6);
    grid_.set_column_spacing(8);
    grid_.property_margin() = 12;
    grid_.attach(label_, 0, 0, 1, 1);
    grid_.attach(name_, 1, 0, 1, 1);
    grid_.attach(with_data_, 1, 1, 1, 1);
    get_content_area()->add(grid_);
    add_button("Cancel", Gtk::RESPONSE_CANCEL);
    add_button("OK", Gtk::RESPONSE_OK);
    set_default_response(Gtk::RESPONSE_OK);
    name_.signal_activate().connect([this]() { commit(); });
    signal_response().connect([this](int response) {
        if (response == Gtk::RESPONSE_OK) {
            commit();
            return;
        }
        delete this;
    });
    grid_.show_all();
}

void ItemCloneDialog::commit()
{
    if (signal_on_commit_.emit(name_.get_text(), with_data_.get_active()))
        delete this;
}

} // namespace Ostrel::Layouts
