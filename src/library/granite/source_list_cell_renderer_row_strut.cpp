#include "library/granite/source_list_cell_renderer_row_strut.hpp"

#include <algorithm>

namespace Ostrel {

SourceListCellRendererRowStrut::SourceListCellRendererRowStrut(GtkCellLayout* layout)
    : Glib::ObjectBase("OstrelSourceListCellRendererRowStrut"),
      Gtk::CellRenderer(),
      extra_height_(*this, "extra-height", 0),
      layout_(layout)
{
    if (!layout) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_cell_renderer_row_strut_new", "layout != NULL");
    }
}

void SourceListCellRendererRowStrut::set_extra_height(int extra_height)
{
    if (extra_height_.get_value() != extra_height) {
        extra_height_.set_value(extra_height);
    }
}

Gtk::SizeRequestMode SourceListCellRendererRowStrut::get_request_mode_vfunc() const
{
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void SourceListCellRendererRowStrut::get_preferred_width_vfunc(Gtk::Widget&, int& minimum, int& natural) const
{
    minimum = natural = 1;
}

void SourceListCellRendererRowStrut::get_preferred_height_vfunc(Gtk::Widget& widget, int& minimum,
                                                                int& natural) const
{
    int tallest = 0;
    if (layout_) {
        GList* cells = gtk_cell_layout_get_cells(layout_);
        for (GList* cell = cells; cell; cell = cell->next) {
            auto* renderer = GTK_CELL_RENDERER(cell->data);
            if (renderer == gobj() || !gtk_cell_renderer_get_visible(renderer)) {
                continue;
            }
            int cell_minimum = 0;
            int cell_natural = 0;
            gtk_cell_renderer_get_preferred_height(renderer, widget.gobj(), &cell_minimum, &cell_natural);
            tallest = std::max(tallest, cell_natural);
        }
        g_list_free(cells);
    }
    minimum = natural = tallest + extra_height_.get_value();
}

void SourceListCellRendererRowStrut::get_preferred_height_for_width_vfunc(Gtk::Widget& widget, int, int& minimum,
                                                                          int& natural) const
{
    get_preferred_height_vfunc(widget, minimum, natural);
}

void SourceListCellRendererRowStrut::render_vfunc(const Cairo::RefPtr<Cairo::Context>&, Gtk::Widget&,
                                                  const Gdk::Rectangle&, const Gdk::Rectangle&,
                                                  Gtk::CellRendererState)
{
}

} // namespace Ostrel
