#pragma once

#include <gtkmm.h>

#include <string>

namespace Ostrel::Partials {

// The coloured pill of a connection's tag: the tag's name in the tag's
// colour on the same colour at one fifth opacity. Its colour follows the
// settings: every save of the connection tags recolours every pill. The text
// never changes after creation.
class ConnectionTagLabel : public Gtk::Label {
public:
    explicit ConnectionTagLabel(const std::string& tag);
    ~ConnectionTagLabel() override;

    // The colour of a tag as the toolkit writes CSS colours ("rgb(r,g,b)",
    // "rgba(r,g,b,a)"): the stored or built-in colour the settings know, else
    // the neutral grey "#8E8E93".
    static std::string tag_color(const std::string& tag);

    // Rebuilds the pill's own style rule from its text.
    void update_color();

    // The style rule of a pill of colour `color`.
    static std::string style_rule(const std::string& color);

private:
    Glib::RefPtr<Gtk::CssProvider> css_provider_;
    sigc::connection tags_handler_;
};

} // namespace Ostrel::Partials
