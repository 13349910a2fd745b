#include "partials/status_color_pane.hpp"

#include "partials/widget_support.hpp"
#include "services/setting_service.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"

#include <cstdio>

namespace Ostrel::Partials {

namespace {

// The colour of a CSS colour text; all zeros when it does not parse.
Gdk::RGBA parse_or_zero(const std::string& text)
{
    GdkRGBA rgba{0, 0, 0, 0};
    if (!gdk_rgba_parse(&rgba, text.c_str()))
        rgba = GdkRGBA{0, 0, 0, 0};
    return Gdk::RGBA(&rgba, true);
}

} // namespace

StatusColorPane::StatusColorPane()
    : Glib::ObjectBase("OstrelPartialsStatusColorPane")
    , Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 9)
{
    set_hexpand(true);
    set_halign(Gtk::ALIGN_START);
    set_can_focus(false);

    UIUtils::set_color_button_alpha(custom_color_button_, false);
    custom_color_button_.set_can_focus(false);
    custom_color_button_.set_focus_on_click(false);
    custom_color_button_.set_size_request(53, -1);
    custom_color_button_.get_style_context()->add_class("color-picker");
    custom_color_button_.get_style_context()->add_class("status-color-picker");
    custom_color_button_.signal_color_set().connect(sigc::mem_fun(*this, &StatusColorPane::on_custom_color_set));
    pack_start(custom_color_button_, true, true, 0);
    pack_start(preset_box_, false, false, 0);

    rebuild_preset_buttons();
    apply_current_color(parse_or_zero(is_dark_theme() ? Utils::DARK_DEFAULT_CONNECTION_COLOR
                                                      : Utils::LIGHT_DEFAULT_CONNECTION_COLOR),
                        false);

    if (auto settings = Services::SettingService::instance()) {
        theme_handler_ =
            settings->signal_theme_changed().connect(sigc::mem_fun(*this, &StatusColorPane::on_theme_changed));
        WidgetSupport::disconnect_on_destroy(*this, theme_handler_);
    }
    show_all();
}

void StatusColorPane::set_current_color(const Gdk::RGBA& value)
{
    apply_current_color(value, false);
    signal_notify_.emit("current-color");
}

std::string StatusColorPane::preset_style_rule(const std::string& color)
{
    return ".status-color-button { background-image: none; background-color: " + color + "; }";
}

std::vector<Gtk::Button*> StatusColorPane::get_preset_buttons()
{
    std::vector<Gtk::Button*> buttons;
    for (auto* child : preset_box_.get_children())
        if (auto* button = dynamic_cast<Gtk::Button*>(child))
            buttons.push_back(button);
    return buttons;
}

void StatusColorPane::rebuild_preset_buttons()
{
    for (auto* child : preset_box_.get_children())
        preset_box_.remove(*child);
    for (const auto& text : UIUtils::get_theme_preset_connection_colors())
        preset_box_.pack_start(*create_color_button(text), false, false, 0);
    preset_box_.show_all();
}

Gtk::Button* StatusColorPane::create_color_button(const std::string& color_text)
{
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_can_focus(false);
    button->get_style_context()->add_class("status-color-button");
    // Square: not stretched to the height of the custom button.
    button->set_valign(Gtk::ALIGN_CENTER);
    auto provider = Gtk::CssProvider::create();
    try {
        provider->load_from_data(preset_style_rule(color_text));
        button->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    } catch (const Glib::Error& error) {
        std::printf("Error loading CSS: %s\n", error.what().c_str());
    }
    const Gdk::RGBA color = parse_or_zero(color_text);
    button->signal_clicked().connect([this, color] { apply_current_color(color, true); });
    return button;
}

void StatusColorPane::apply_current_color(const Gdk::RGBA& color, bool emit)
{
    current_color_ = color;
    is_updating_ = true;
    custom_color_button_.set_rgba(parse_or_zero(UIUtils::get_display_connection_color(color.to_string())));
    is_updating_ = false;
    if (emit)
        signal_color_changed_.emit(color);
}

void StatusColorPane::on_custom_color_set()
{
    if (!is_updating_)
        apply_current_color(custom_color_button_.get_rgba(), true);
}

void StatusColorPane::on_theme_changed()
{
    rebuild_preset_buttons();
    apply_current_color(current_color_, false);
}

} // namespace Ostrel::Partials
