#pragma once

#include <giomm/icon.h>
#include <glibmm/property.h>
#include <gtkmm/cellrendererpixbuf.h>

#include <memory>
#include <string>

namespace Ostrel {

// Draws the icons of source-list rows, in one of two ways:
// - a visual icon ("visual-icon" set): a GIcon sized so that its visible ink
//   covers "visual-size", centred on its ink, from the program's own colour
//   SVG resources ("visual-own-colors") or from the icon theme (symbolic
//   icons take the text colour);
// - a plain image (the pixbuf renderer's own), centred by its box and moved
//   up by "ink-offset".
// Fits and drawn surfaces are cached for the process, keyed by the icon
// theme as well, so a change of icon theme is seen at the next draw.
// Clicking the cell emits "activated" with the row's path.
class SourceListCellRendererIcon : public Gtk::CellRendererPixbuf {
public:
    // The size at which an icon's ink is measured.
    static constexpr int MEASURING_SIZE = 16;

    // How an icon is drawn for a visual size: its load size and the distance
    // of its ink centre from its image centre, in logical pixels
    // (SourceListCellRendererIconVisualFit).
    struct VisualFit {
        int size = 0;
        double dx = 0;
        double dy = 0;
    };

    SourceListCellRendererIcon();

    double get_ink_offset() const { return ink_offset_.get_value(); }
    void set_ink_offset(double offset);
    Glib::PropertyProxy<double> property_ink_offset() { return ink_offset_.get_proxy(); }
    Glib::RefPtr<Gio::Icon> get_visual_icon() const { return visual_icon_.get_value(); }
    void set_visual_icon(const Glib::RefPtr<Gio::Icon>& icon);
    Glib::PropertyProxy<Glib::RefPtr<Gio::Icon>> property_visual_icon() { return visual_icon_.get_proxy(); }
    int get_visual_size() const { return visual_size_.get_value(); }
    void set_visual_size(int size);
    Glib::PropertyProxy<int> property_visual_size() { return visual_size_.get_proxy(); }
    bool get_visual_own_colors() const { return visual_own_colors_.get_value(); }
    void set_visual_own_colors(bool own);
    Glib::PropertyProxy<bool> property_visual_own_colors() { return visual_own_colors_.get_proxy(); }

    // "activated" (path of the row, as text).
    sigc::signal<void(const Glib::ustring&)>& signal_activated() { return signal_activated_; }

    // The icon at size × scale device pixels: with own colours, the first of
    // a themed icon's names that has an SVG in the program's resources;
    // otherwise (or failing that) the icon theme's, recoloured for `context`
    // when it is symbolic and a context is given. Null when nothing loads.
    static Glib::RefPtr<Gdk::Pixbuf> load_visual_pixbuf(Gtk::Widget& widget, const Glib::RefPtr<Gio::Icon>& icon,
                                                        int size, int scale, GtkStyleContext* context,
                                                        bool own_colors);
    // The box of the pixels with alpha 128 or more (device pixels,
    // inclusive); a pixbuf without alpha is inked everywhere. False when
    // nothing is inked.
    static bool get_ink_bounds(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, int& left, int& top, int& right,
                               int& bottom);
    // The cached fit of an icon for a visual size (measured once).
    static std::shared_ptr<const VisualFit> fit_icon(Gtk::Widget& widget, const Glib::RefPtr<Gio::Icon>& icon,
                                                     int visual_size, int scale, bool own_colors);
    void render_visual_icon(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                            const Gdk::Rectangle& cell_area);

    // Names the icon theme of the widget's screen as it is now: its name
    // and a count of its changes. Part of every icon cache key.
    static std::string icon_theme_stamp(Gtk::Widget& widget);
    // The icon's text form for cache keys.
    static std::string icon_key(const Glib::RefPtr<Gio::Icon>& icon);

protected:
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                      Gtk::CellRendererState flags) override;
    bool activate_vfunc(GdkEvent* event, Gtk::Widget& widget, const Glib::ustring& path,
                        const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                        Gtk::CellRendererState flags) override;

private:
    Glib::Property<double> ink_offset_;
    Glib::Property<Glib::RefPtr<Gio::Icon>> visual_icon_;
    Glib::Property<int> visual_size_;
    Glib::Property<bool> visual_own_colors_;
    sigc::signal<void(const Glib::ustring&)> signal_activated_;

    // What the last visual icon was drawn from, and with.
    struct LastDrawn {
        Glib::RefPtr<Gio::Icon> icon;
        int visual_size = 0;
        int scale = 0;
        bool own_colors = false;
        GdkRGBA color{};
        std::string stamp;
        std::shared_ptr<const VisualFit> fit;
        Cairo::RefPtr<Cairo::Surface> surface;
    };
    LastDrawn last_drawn_;
};

} // namespace Ostrel
