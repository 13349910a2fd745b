#pragma once

#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>
#include <pangomm/layout.h>

namespace Ostrel {

// A rounded, styled box with a short text (a count, for example) at the end
// of a source-list row. Its look comes from the style class "badge".
class CellRendererBadge : public Gtk::CellRenderer {
public:
    CellRendererBadge();

    // "text": stored and notified only when it differs.
    Glib::ustring get_text() const { return text_.get_value(); }
    void set_text(const Glib::ustring& text);
    Glib::PropertyProxy<Glib::ustring> property_text() { return text_.get_proxy(); }
    // "right-margin": pixels kept free right of the badge.
    int get_right_margin() const { return right_margin_.get_value(); }
    void set_right_margin(int margin);
    Glib::PropertyProxy<int> property_right_margin() { return right_margin_.get_proxy(); }

    // Measures the text with the badge's style (margin, padding, border and
    // font of the class "badge").
    void update_layout_properties(Gtk::Widget& widget) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(Gtk::Widget& widget, int width, int& minimum,
                                              int& natural) const override;
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                      Gtk::CellRendererState flags) override;

private:
    Glib::Property<Glib::ustring> text_;
    Glib::Property<int> right_margin_;
    // Set by each measurement.
    mutable Pango::Rectangle text_logical_rect_;
    mutable Glib::RefPtr<Pango::Layout> text_layout_;
    mutable Gtk::Border margin_;
    mutable Gtk::Border padding_;
    mutable Gtk::Border border_;
};

} // namespace Ostrel
