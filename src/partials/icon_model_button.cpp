#include "partials/icon_model_button.hpp"

#include "partials/model_button.hpp"

namespace Ostrel::Partials {

IconModelButton::IconModelButton(const std::string& icon_name, const std::string& title)
    : Glib::ObjectBase("OstrelIconModelButton")
    , accel_(create_accel_label())
    , button_(Gtk::manage(new Gtk::ModelButton()))
    , icon_(Gtk::manage(new Gtk::Image()))
    , label_(Gtk::manage(new Gtk::Label(title)))
{
    icon_->set_from_icon_name(icon_name, Gtk::ICON_SIZE_BUTTON);
    label_->set_halign(Gtk::ALIGN_START);
    add(*button_);
    // The box spans the row, so that the shortcut sits at its right edge.
    pack_menu_row(*button_, {icon_, label_}, *accel_, true);
}

void IconModelButton::set_image(const std::string& icon_name)
{
    icon_->property_icon_name() = icon_name;
}

} // namespace Ostrel::Partials
