#pragma once

#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>
#include <gtkmm/stylecontext.h>

#include <climits>

namespace Ostrel {

// The disclosure arrow of a source-list row: the ordinary one before the
// icon ("expander"), or the category arrow at the row's end
// ("category-expander"). It draws only while "is-expander" is set, checked
// while "is-expanded" is set.
class CellRendererExpander : public Gtk::CellRenderer {
public:
    static constexpr int LEFT_PADDING_UNSET = INT_MIN;

    CellRendererExpander();

    bool get_is_category_expander() const { return is_category_expander_.get_value(); }
    void set_is_category_expander(bool is_category);
    Glib::PropertyProxy<bool> property_is_category_expander() { return is_category_expander_.get_proxy(); }
    // "left-padding": when set, the arrow sits at the cell's trailing end.
    int get_left_padding() const { return left_padding_.get_value(); }
    void set_left_padding(int padding);
    Glib::PropertyProxy<int> property_left_padding() { return left_padding_.get_proxy(); }

    // The arrow's size; default: the widget's style property "expander-size".
    virtual int get_arrow_size(Gtk::Widget& widget) const;
    // "left-padding" when set, else "xpad".
    int leading_padding() const;
    // Saves the widget's style context and adds the arrow's style class.
    Glib::RefPtr<Gtk::StyleContext> apply_style_changes(Gtk::Widget& widget) const;
    void revert_style_changes(Gtk::Widget& widget) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(Gtk::Widget& widget, int width, int& minimum,
                                              int& natural) const override;
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                      Gtk::CellRendererState flags) override;

private:
    Glib::Property<bool> is_category_expander_;
    Glib::Property<int> left_padding_;
};

} // namespace Ostrel
