#include "layouts/delete_items_dialog.hpp"

namespace Ostrel::Layouts {

DeleteItemsDialog::DeleteItemsDialog(Gtk::Window* parent, const std::string& title)
{
    set_title(title);
    set_modal(true);
    set_resizable(false);
    set_deletable(false);
    set_size_request(472, -1);
    if (parent)
        set_transient_for(*parent);
    box_.property_margin() = 12;
    cascade_hint_.set_xalign(0);
    cascade_hint_.get_style_context()->add_class("dim-label");
    cascade_hint_.set_margin_start(24);
    box_.pack_start(ignore_, false, false);
    box_.pack_start(cascade_, false, false);
    box_.pack_start(cascade_hint_, false, false);
    get_content_area()->add(box_);
    add_button("Cancel", Gtk::RESPONSE_CANCEL);
    add_button("OK", Gtk::RESPONSE_OK)->grab_default();
    set_default_response(Gtk::RESPONSE_OK);
    signal_response().connect([this](int response) {
        if (response == Gtk::RESPONSE_OK)
            signal_confirmed_.emit(ignore_.get_active(), cascade_.get_active());
        delete this;
    });
    box_.show_all();
}

} // namespace Ostrel::Layouts
