#include "library/granite/cell_renderer_badge.hpp"

#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

namespace Ostrel {

CellRendererBadge::CellRendererBadge()
    : Glib::ObjectBase("OstrelCellRendererBadge"),
      Gtk::CellRenderer(),
      text_(*this, "text", ""),
      right_margin_(*this, "right-margin", 0)
{
}

void CellRendererBadge::set_text(const Glib::ustring& text)
{
    if (text_.get_value() != text) {
        text_.set_value(text);
    }
}

void CellRendererBadge::set_right_margin(int margin)
{
    if (right_margin_.get_value() != margin) {
        right_margin_.set_value(margin);
    }
}

void CellRendererBadge::update_layout_properties(Gtk::Widget& widget) const
{
    auto context = widget.get_style_context();
    context->context_save();
    context->add_class("badge");
    const Gtk::StateFlags state = context->get_state();
    margin_ = context->get_margin(state);
    padding_ = context->get_padding(state);
    border_ = context->get_border(state);
    text_layout_ = widget.create_pango_layout(text_.get_value());
    context->context_restore();
    Pango::Rectangle ink;
    text_layout_->get_pixel_extents(ink, text_logical_rect_);
}

Gtk::SizeRequestMode CellRendererBadge::get_request_mode_vfunc() const
{
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void CellRendererBadge::get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const
{
    update_layout_properties(widget);
    const int width = text_logical_rect_.get_width() + margin_.get_left() + margin_.get_right() +
                      padding_.get_left() + padding_.get_right() + border_.get_left() + border_.get_right();
    const int xpad = const_cast<CellRendererBadge*>(this)->property_xpad();
    minimum = natural = width + 2 * xpad + right_margin_.get_value();
}

void CellRendererBadge::get_preferred_height_for_width_vfunc(Gtk::Widget& widget, int, int& minimum,
                                                             int& natural) const
{
    update_layout_properties(widget);
    const int height = text_logical_rect_.get_height() + margin_.get_top() + margin_.get_bottom() +
                       padding_.get_top() + padding_.get_bottom() + border_.get_top() + border_.get_bottom();
    const int ypad = const_cast<CellRendererBadge*>(this)->property_ypad();
    minimum = natural = height + 2 * ypad;
}

void CellRendererBadge::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                     const Gdk::Rectangle&, const Gdk::Rectangle& cell_area, Gtk::CellRendererState)
{
    update_layout_properties(widget);
    GdkRectangle aligned;
    gtk_cell_renderer_get_aligned_area(GTK_CELL_RENDERER(gobj()), widget.gobj(), GtkCellRendererState(0),
                                       cell_area.gobj(), &aligned);
    // The box starts after the right margin (the look the sidebars are
    // styled for).
    int x = aligned.x + margin_.get_right();
    int y = aligned.y + margin_.get_top();
    int width = aligned.width - right_margin_.get_value() - margin_.get_left() - margin_.get_right();
    int height = aligned.height - margin_.get_top() - margin_.get_bottom();

    auto context = widget.get_style_context();
    context->add_class("badge");
    context->render_background(cr, x, y, width, height);
    context->render_frame(cr, x, y, width, height);

    x += border_.get_right() + padding_.get_right();
    y += border_.get_top() + padding_.get_top();
    width -= border_.get_left() + border_.get_right() + padding_.get_left() + padding_.get_right();
    height -= border_.get_top() + border_.get_bottom() + padding_.get_top() + padding_.get_bottom();

    const int text_x = x + text_logical_rect_.get_x() + (width - text_logical_rect_.get_width()) / 2;
    const int text_y = y + text_logical_rect_.get_y() + (height - text_logical_rect_.get_height()) / 2;
    context->render_layout(cr, text_x, text_y, text_layout_);
}

} // namespace Ostrel
