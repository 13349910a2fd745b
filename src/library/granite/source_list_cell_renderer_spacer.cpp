#include "library/granite/source_list_cell_renderer_spacer.hpp"

namespace Ostrel {

SourceListCellRendererSpacer::SourceListCellRendererSpacer()
    : Glib::ObjectBase("OstrelSourceListCellRendererSpacer"), Gtk::CellRenderer(), level_(*this, "level", -1)
{
}

void SourceListCellRendererSpacer::set_level(int level)
{
    if (level_.get_value() != level) {
        level_.set_value(level);
    }
}

Gtk::SizeRequestMode SourceListCellRendererSpacer::get_request_mode_vfunc() const
{
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void SourceListCellRendererSpacer::get_preferred_width_vfunc(Gtk::Widget&, int& minimum, int& natural) const
{
    minimum = natural = 2 * static_cast<int>(const_cast<SourceListCellRendererSpacer*>(this)->property_xpad());
}

void SourceListCellRendererSpacer::get_preferred_height_for_width_vfunc(Gtk::Widget&, int, int& minimum,
                                                                        int& natural) const
{
    minimum = natural = 2 * static_cast<int>(const_cast<SourceListCellRendererSpacer*>(this)->property_ypad());
}

void SourceListCellRendererSpacer::render_vfunc(const Cairo::RefPtr<Cairo::Context>&, Gtk::Widget&,
                                                const Gdk::Rectangle&, const Gdk::Rectangle&,
                                                Gtk::CellRendererState)
{
}

} // namespace Ostrel
