#include "partials/model_button.hpp"

namespace Ostrel::Partials {

Gtk::Label* create_accel_label()
{
    auto* accel = Gtk::manage(new Gtk::Label(""));
    accel->set_halign(Gtk::ALIGN_END);
    accel->set_margin_start(20);
    accel->get_style_context()->add_class("dim-label");
    return accel;
}

void pack_menu_row(Gtk::ModelButton& button, const std::vector<Gtk::Widget*>& leading, Gtk::Label& accel,
                   bool span_row)
{
    auto* box = dynamic_cast<Gtk::Box*>(button.get_child());
    if (!box)
        return;
    if (span_row)
        box->set_halign(Gtk::ALIGN_FILL);
    for (auto* widget : leading) {
        const bool fills = dynamic_cast<Gtk::Label*>(widget) != nullptr;
        box->pack_start(*widget, fills, fills, 0);
    }
    box->pack_end(accel, true, true, 0);
}

ModelButton::ModelButton()
    : Glib::ObjectBase("OstrelModelButton")
    , accel_(create_accel_label())
    , button_(Gtk::manage(new Gtk::ModelButton()))
{
    add(*button_);
    pack_menu_row(*button_, {}, *accel_, false);
}

} // namespace Ostrel::Partials
