#pragma once

#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>

#include <gtk/gtk.h>

namespace Ostrel {

// An empty cell that makes a row "extra-height" pixels taller than the
// tallest other visible cell of its layout.
class SourceListCellRendererRowStrut : public Gtk::CellRenderer {
public:
    // `layout` owns the strut and must outlive it.
    explicit SourceListCellRendererRowStrut(GtkCellLayout* layout);

    int get_extra_height() const { return extra_height_.get_value(); }
    void set_extra_height(int extra_height);
    Glib::PropertyProxy<int> property_extra_height() { return extra_height_.get_proxy(); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(Gtk::Widget& widget, int width, int& minimum,
                                              int& natural) const override;
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                      Gtk::CellRendererState flags) override;

private:
    Glib::Property<int> extra_height_;
    GtkCellLayout* layout_;
};

} // namespace Ostrel
