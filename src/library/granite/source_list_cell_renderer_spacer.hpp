#pragma once

#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>

namespace Ostrel {

// An empty cell whose width (2 × "xpad") makes one level of indentation.
// The tree keeps one per level and shows it on rows deep enough to need it.
class SourceListCellRendererSpacer : public Gtk::CellRenderer {
public:
    SourceListCellRendererSpacer();

    // "level": the indentation level this spacer stands for (-1: none yet).
    int get_level() const { return level_.get_value(); }
    void set_level(int level);
    Glib::PropertyProxy<int> property_level() { return level_.get_proxy(); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(Gtk::Widget& widget, int width, int& minimum,
                                              int& natural) const override;
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                      Gtk::CellRendererState flags) override;

private:
    Glib::Property<int> level_;
};

} // namespace Ostrel
