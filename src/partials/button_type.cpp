#include "partials/button_type.hpp"

namespace Ostrel::Partials {

Gtk::Image* button_icon_image(const std::string& icon_name)
{
    auto* image = Gtk::manage(new Gtk::Image());
    if (icon_name.find('/') != std::string::npos)
        image->set_from_resource(icon_name);
    else
        image->set_from_icon_name(icon_name, Gtk::ICON_SIZE_BUTTON);
    image->property_margin() = 2;
    return image;
}

HeaderBarButton::HeaderBarButton(const std::string& icon_name, const std::string& tooltip)
    : Glib::ObjectBase("OstrelPartialsHeaderBarButton")
{
    set_can_focus(false);
    auto* image = button_icon_image(icon_name);
    get_style_context()->add_class("flat");
    set_tooltip_text(tooltip);
    add(*image);
}

ToolBarButton::ToolBarButton(const std::string& icon_name, const std::string& tooltip, const std::string& label)
    : Glib::ObjectBase("OstrelPartialsToolBarButton")
{
    set_name(tooltip);
    set_halign(Gtk::ALIGN_CENTER);
    auto* text = Gtk::manage(new Gtk::Label(label));
    auto* image = button_icon_image(icon_name);
    attach(*image, 0, 0, 1, 1);
    attach(*text, 1, 0, 1, 1);
}

} // namespace Ostrel::Partials
