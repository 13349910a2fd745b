#include "library/granite/cell_renderer_expander.hpp"

#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>

namespace Ostrel {

CellRendererExpander::CellRendererExpander()
    : Glib::ObjectBase("OstrelCellRendererExpander"),
      Gtk::CellRenderer(),
      is_category_expander_(*this, "is-category-expander", false),
      left_padding_(*this, "left-padding", LEFT_PADDING_UNSET)
{
}

void CellRendererExpander::set_is_category_expander(bool is_category)
{
    if (is_category_expander_.get_value() != is_category) {
        is_category_expander_.set_value(is_category);
    }
}

void CellRendererExpander::set_left_padding(int padding)
{
    if (left_padding_.get_value() != padding) {
        left_padding_.set_value(padding);
    }
}

int CellRendererExpander::get_arrow_size(Gtk::Widget& widget) const
{
    int size = 0;
    gtk_widget_style_get(widget.gobj(), "expander-size", &size, nullptr);
    return size;
}

int CellRendererExpander::leading_padding() const
{
    const int padding = left_padding_.get_value();
    if (padding != LEFT_PADDING_UNSET) {
        return padding;
    }
    int xpad = 0;
    gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(const_cast<GtkCellRenderer*>(gobj())), &xpad, nullptr);
    return xpad;
}

Glib::RefPtr<Gtk::StyleContext> CellRendererExpander::apply_style_changes(Gtk::Widget& widget) const
{
    auto context = widget.get_style_context();
    context->context_save();
    context->add_class(is_category_expander_.get_value() ? "category-expander" : "expander");
    return context;
}

void CellRendererExpander::revert_style_changes(Gtk::Widget& widget) const
{
    widget.get_style_context()->context_restore();
}

Gtk::SizeRequestMode CellRendererExpander::get_request_mode_vfunc() const
{
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void CellRendererExpander::get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const
{
    apply_style_changes(widget);
    int xpad = 0;
    gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(const_cast<GtkCellRenderer*>(gobj())), &xpad, nullptr);
    minimum = natural = get_arrow_size(widget) + leading_padding() + xpad;
    revert_style_changes(widget);
}

void CellRendererExpander::get_preferred_height_for_width_vfunc(Gtk::Widget& widget, int, int& minimum,
                                                                int& natural) const
{
    apply_style_changes(widget);
    int ypad = 0;
    gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(const_cast<GtkCellRenderer*>(gobj())), nullptr, &ypad);
    minimum = natural = get_arrow_size(widget) + 2 * ypad;
    revert_style_changes(widget);
}

void CellRendererExpander::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                        const Gdk::Rectangle&, const Gdk::Rectangle& cell_area,
                                        Gtk::CellRendererState)
{
    GtkCellRenderer* cell = GTK_CELL_RENDERER(gobj());
    if (!const_cast<CellRendererExpander*>(this)->property_is_expander().get_value()) {
        return;
    }
    auto context = apply_style_changes(widget);
    GdkRectangle aligned;
    gtk_cell_renderer_get_aligned_area(cell, widget.gobj(), GtkCellRendererState(0), cell_area.gobj(), &aligned);
    const int arrow = std::min(get_arrow_size(widget), aligned.width);
    int x = aligned.x + aligned.width / 2 - arrow / 2;
    if (left_padding_.get_value() != LEFT_PADDING_UNSET) {
        int xpad = 0;
        gtk_cell_renderer_get_padding(cell, &xpad, nullptr);
        x = cell_area.get_x() + cell_area.get_width() - xpad - arrow;
    }
    const int scale = std::max(1, widget.get_scale_factor());
    const double y = std::round((cell_area.get_y() + (cell_area.get_height() - arrow) / 2.0) * scale) / scale;

    GtkStyleContext* style = context->gobj();
    int state = gtk_style_context_get_state(style);
    if (property_is_expanded().get_value()) {
        state |= GTK_STATE_FLAG_CHECKED;
    } else {
        state &= ~GTK_STATE_FLAG_CHECKED;
    }
    gtk_style_context_set_state(style, GtkStateFlags(state));
    gtk_render_expander(style, cr->cobj(), x, y, arrow, arrow);
    revert_style_changes(widget);
}

} // namespace Ostrel
