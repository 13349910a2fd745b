#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace Ostrel::Partials {

// The picker of a connection's status colour (the colour of the window's
// title bar for that connection): a round button for a custom colour, then
// one square button per preset colour of the current theme. The presets and
// the default colour follow the theme; a theme change rebuilds the presets.
//
// "color-changed" is emitted when the user picks a colour (a preset or the
// custom button), never when a caller sets the colour.
class StatusColorPane : public Gtk::Box {
public:
    StatusColorPane();

    Gdk::RGBA get_current_color() const { return current_color_; }
    // Makes the colour current without "color-changed", then notifies
    // "current-color".
    void set_current_color(const Gdk::RGBA& value);

    sigc::signal<void(const Gdk::RGBA&)>& signal_color_changed() { return signal_color_changed_; }
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // The style rule that paints one preset button.
    static std::string preset_style_rule(const std::string& color);

    Gtk::ColorButton& get_custom_color_button() { return custom_color_button_; }
    // The preset buttons in their order.
    std::vector<Gtk::Button*> get_preset_buttons();

private:
    void rebuild_preset_buttons();
    Gtk::Button* create_color_button(const std::string& color_text);
    void apply_current_color(const Gdk::RGBA& color, bool emit);
    void on_custom_color_set();
    void on_theme_changed();

    Gdk::RGBA current_color_;
    Gtk::ColorButton custom_color_button_;
    Gtk::Box preset_box_{Gtk::ORIENTATION_HORIZONTAL, 8};
    bool is_updating_ = false;
    sigc::connection theme_handler_;
    sigc::signal<void(const Gdk::RGBA&)> signal_color_changed_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Partials
