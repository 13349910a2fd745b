#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Partials {

// A menu row with a check-mark column, an icon, a title and the shortcut
// label; one row per choice, the current one checked (the safe-mode menus).
class CheckIconModelButton : public Gtk::Bin {
public:
    CheckIconModelButton(const std::string& icon_name, const std::string& title);

    // Sets the icon image's "icon-name".
    void set_image(const std::string& icon_name);
    // Shows "zv-check-symbolic" in the check column, or nothing.
    void show_check();
    void hide_check();

    Gtk::ModelButton& get_button() { return *button_; }
    Gtk::Image& get_check() { return *check_; }
    Gtk::Image& get_icon() { return *icon_; }
    Gtk::Label& get_label() { return *label_; }
    Gtk::Label& get_accel() { return *accel_; }

private:
    Gtk::Label* accel_;
    Gtk::ModelButton* button_;
    Gtk::Image* check_;
    Gtk::Image* icon_;
    Gtk::Label* label_;
};

} // namespace Ostrel::Partials
