#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Partials {

// A menu row with an icon, a title and the shortcut label. The icon can be
// switched in place (the chart menus mark the chosen entry with a check).
class IconModelButton : public Gtk::Bin {
public:
    IconModelButton(const std::string& icon_name, const std::string& title);

    // Sets the icon image's "icon-name"; the empty text clears it.
    void set_image(const std::string& icon_name);

    Gtk::ModelButton& get_button() { return *button_; }
    Gtk::Image& get_icon() { return *icon_; }
    Gtk::Label& get_label() { return *label_; }
    Gtk::Label& get_accel() { return *accel_; }

private:
    Gtk::Label* accel_;
    Gtk::ModelButton* button_;
    Gtk::Image* icon_;
    Gtk::Label* label_;
};

} // namespace Ostrel::Partials
