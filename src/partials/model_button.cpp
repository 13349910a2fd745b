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

ModelButton::ModelButton()
    : Glib::ObjectBase("OstrelModelButton")
    , accel_(create_accel_label())
    , button_(Gtk::manage(new Gtk::ModelButton()))
{
    add(*button_);
    if (auto* box = dynamic_cast<Gtk::Box*>(button_->get_child()))
        box->pack_end(*accel_, true, true, 0);
}

} // namespace Ostrel::Partials
