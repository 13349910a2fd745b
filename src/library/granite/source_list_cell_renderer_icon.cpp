#include "library/granite/source_list_cell_renderer_icon.hpp"

#include "globals.hpp"

#include <gtkmm/icontheme.h>
#include <gtkmm/settings.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace Ostrel {

namespace {

double snap(double value, int scale)
{
    return std::round(value * scale) / scale;
}

std::unordered_map<std::string, std::shared_ptr<const SourceListCellRendererIcon::VisualFit>>& visual_fits()
{
    static std::unordered_map<std::string, std::shared_ptr<const SourceListCellRendererIcon::VisualFit>> fits;
    return fits;
}

std::unordered_map<std::string, Cairo::RefPtr<Cairo::Surface>>& visual_surfaces()
{
    static std::unordered_map<std::string, Cairo::RefPtr<Cairo::Surface>> surfaces;
    return surfaces;
}

// The stamp of each icon theme object (one per screen, living as long as
// the process): its name and a count of its changes, made again after
// each change.
struct ThemeStamp {
    unsigned changes = 0;
    std::string text;
};

std::unordered_map<GtkIconTheme*, ThemeStamp>& theme_stamps()
{
    static std::unordered_map<GtkIconTheme*, ThemeStamp> stamps;
    return stamps;
}

void on_icon_theme_changed(GtkIconTheme* theme, gpointer)
{
    auto& stamp = theme_stamps()[theme];
    ++stamp.changes;
    stamp.text.clear();
}

} // namespace

SourceListCellRendererIcon::SourceListCellRendererIcon()
    : Glib::ObjectBase("OstrelSourceListCellRendererIcon"),
      Gtk::CellRendererPixbuf(),
      ink_offset_(*this, "ink-offset", 0.0),
      visual_icon_(*this, "visual-icon"),
      visual_size_(*this, "visual-size", 12),
      visual_own_colors_(*this, "visual-own-colors", false)
{
    property_mode() = Gtk::CELL_RENDERER_MODE_ACTIVATABLE;
    property_stock_size() = Gtk::ICON_SIZE_MENU;
}

void SourceListCellRendererIcon::set_ink_offset(double offset)
{
    if (ink_offset_.get_value() != offset) {
        ink_offset_.set_value(offset);
    }
}

void SourceListCellRendererIcon::set_visual_icon(const Glib::RefPtr<Gio::Icon>& icon)
{
    if (visual_icon_.get_value() != icon) {
        visual_icon_.set_value(icon);
    }
}

void SourceListCellRendererIcon::set_visual_size(int size)
{
    if (visual_size_.get_value() != size) {
        visual_size_.set_value(size);
    }
}

void SourceListCellRendererIcon::set_visual_own_colors(bool own)
{
    if (visual_own_colors_.get_value() != own) {
        visual_own_colors_.set_value(own);
    }
}

std::string SourceListCellRendererIcon::icon_theme_stamp(Gtk::Widget& widget)
{
    GdkScreen* screen = gtk_widget_get_screen(widget.gobj());
    GtkIconTheme* theme = gtk_icon_theme_get_for_screen(screen);
    auto& stamps = theme_stamps();
    auto found = stamps.find(theme);
    if (found == stamps.end()) {
        g_signal_connect(theme, "changed", G_CALLBACK(on_icon_theme_changed), nullptr);
        found = stamps.emplace(theme, ThemeStamp{}).first;
    }
    ThemeStamp& stamp = found->second;
    if (stamp.text.empty()) {
        gchar* name = nullptr;
        g_object_get(gtk_settings_get_for_screen(screen), "gtk-icon-theme-name", &name, nullptr);
        stamp.text = (name ? name : "") + std::string("#") + std::to_string(stamp.changes);
        g_free(name);
    }
    return stamp.text;
}

std::string SourceListCellRendererIcon::icon_key(const Glib::RefPtr<Gio::Icon>& icon)
{
    if (!icon) {
        return {};
    }
    gchar* text = g_icon_to_string(icon->gobj());
    if (!text) {
        // Icons without a text form (loaded images) are told apart by identity.
        char pointer[32];
        g_snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(icon->gobj()));
        return pointer;
    }
    std::string key = text;
    g_free(text);
    return key;
}

Glib::RefPtr<Gdk::Pixbuf> SourceListCellRendererIcon::load_visual_pixbuf(Gtk::Widget& widget,
                                                                         const Glib::RefPtr<Gio::Icon>& icon,
                                                                         int size, int scale,
                                                                         GtkStyleContext* context, bool own_colors)
{
    if (!icon) {
        return {};
    }
    const int pixels = size * scale;
    if (own_colors && G_IS_THEMED_ICON(icon->gobj())) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon->gobj()));
        for (; names && *names; ++names) {
            const std::string path = std::string(resource_base_path) + "/icons/" + *names + ".svg";
            GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource_at_scale(path.c_str(), pixels, pixels, TRUE, nullptr);
            if (pixbuf) {
                return Glib::wrap(pixbuf, false);
            }
        }
    }
    GtkIconTheme* theme = gtk_icon_theme_get_for_screen(gtk_widget_get_screen(widget.gobj()));
    GtkIconInfo* info =
        gtk_icon_theme_lookup_by_gicon_for_scale(theme, icon->gobj(), size, scale, GTK_ICON_LOOKUP_FORCE_SIZE);
    if (!info) {
        return {};
    }
    GdkPixbuf* pixbuf = nullptr;
    if (context && gtk_icon_info_is_symbolic(info)) {
        pixbuf = gtk_icon_info_load_symbolic_for_context(info, context, nullptr, nullptr);
    } else {
        pixbuf = gtk_icon_info_load_icon(info, nullptr);
    }
    g_object_unref(info);
    return pixbuf ? Glib::wrap(pixbuf, false) : Glib::RefPtr<Gdk::Pixbuf>();
}

bool SourceListCellRendererIcon::get_ink_bounds(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, int& left, int& top,
                                                int& right, int& bottom)
{
    left = top = right = bottom = 0;
    g_return_val_if_fail(pixbuf, false);
    const int width = pixbuf->get_width();
    const int height = pixbuf->get_height();
    if (!pixbuf->get_has_alpha() || pixbuf->get_n_channels() != 4) {
        right = width - 1;
        bottom = height - 1;
        return true;
    }
    left = top = INT_MAX;
    right = bottom = -1;
    const int stride = pixbuf->get_rowstride();
    const guint8* pixels = pixbuf->get_pixels();
    for (int y = 0; y < height; ++y) {
        const guint8* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            if (row[x * 4 + 3] >= 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right >= 0;
}

std::shared_ptr<const SourceListCellRendererIcon::VisualFit> SourceListCellRendererIcon::fit_icon(
    Gtk::Widget& widget, const Glib::RefPtr<Gio::Icon>& icon, int visual_size, int scale, bool own_colors)
{
    const std::string key = icon_key(icon) + "|" + std::to_string(visual_size) + "|" + std::to_string(scale) + "|" +
                            (own_colors ? "true" : "false") + "|" + icon_theme_stamp(widget);
    auto& fits = visual_fits();
    if (auto found = fits.find(key); found != fits.end()) {
        return found->second;
    }
    auto fit = std::make_shared<VisualFit>();
    fit->size = visual_size;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    auto probe = load_visual_pixbuf(widget, icon, MEASURING_SIZE, scale, nullptr, own_colors);
    if (probe && get_ink_bounds(probe, left, top, right, bottom)) {
        const double width = static_cast<double>(right - left + 1) / scale;
        const double height = static_cast<double>(bottom - top + 1) / scale;
        const double area_size = MEASURING_SIZE * visual_size / std::sqrt(width * height);
        const double edge_size = MEASURING_SIZE * (visual_size + 1) / std::max(width, height);
        fit->size = std::max(1, static_cast<int>(std::round(std::min(area_size, edge_size))));
    }
    auto fitted = load_visual_pixbuf(widget, icon, fit->size, scale, nullptr, own_colors);
    if (fitted && get_ink_bounds(fitted, left, top, right, bottom)) {
        fit->dx = static_cast<double>(left + right + 1 - fitted->get_width()) / (2.0 * scale);
        fit->dy = static_cast<double>(top + bottom + 1 - fitted->get_height()) / (2.0 * scale);
    }
    fits.emplace(key, fit);
    return fit;
}

void SourceListCellRendererIcon::render_visual_icon(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                                    const Gdk::Rectangle& cell_area)
{
    const auto icon = visual_icon_.get_value();
    if (!icon) {
        return;
    }
    const int scale = std::max(1, widget.get_scale_factor());
    const bool own_colors = visual_own_colors_.get_value();
    GtkStyleContext* context = gtk_widget_get_style_context(widget.gobj());
    GdkRGBA rgba{};
    if (!own_colors) {
        gtk_style_context_get_color(context, gtk_style_context_get_state(context), &rgba);
    }
    const std::string stamp = icon_theme_stamp(widget);

    // Rows mostly repeat the icon of the row drawn before: the same inputs
    // give the same fit and surface without building the keys again.
    const bool same_as_last = last_drawn_.surface && last_drawn_.icon == icon &&
                              last_drawn_.visual_size == visual_size_.get_value() && last_drawn_.scale == scale &&
                              last_drawn_.own_colors == own_colors && gdk_rgba_equal(&last_drawn_.color, &rgba) &&
                              last_drawn_.stamp == stamp;
    if (!same_as_last) {
        const auto fit = fit_icon(widget, icon, visual_size_.get_value(), scale, own_colors);
        std::string color = "own";
        if (!own_colors) {
            gchar* text = gdk_rgba_to_string(&rgba);
            color = text;
            g_free(text);
        }
        const std::string key = icon_key(icon) + "|" + std::to_string(fit->size) + "|" + std::to_string(scale) +
                                "|" + color + "|" + stamp;
        auto& surfaces = visual_surfaces();
        Cairo::RefPtr<Cairo::Surface> surface;
        if (auto found = surfaces.find(key); found != surfaces.end()) {
            surface = found->second;
        } else {
            auto pixbuf = load_visual_pixbuf(widget, icon, fit->size, scale, context, own_colors);
            if (!pixbuf) {
                last_drawn_ = LastDrawn{};
                return;
            }
            cairo_surface_t* made =
                gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), scale, gtk_widget_get_window(widget.gobj()));
            surface = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(made, true));
            surfaces.emplace(key, surface);
        }
        last_drawn_ = LastDrawn{icon, visual_size_.get_value(), scale, own_colors, rgba, stamp, fit, surface};
    }
    const auto& fit = last_drawn_.fit;
    const auto& surface = last_drawn_.surface;
    const double x = snap(cell_area.get_x() + (cell_area.get_width() - fit->size) / 2.0 - fit->dx, scale);
    const double y = snap(cell_area.get_y() + (cell_area.get_height() - fit->size) / 2.0 - fit->dy, scale);
    cr->save();
    cr->set_source(surface, x, y);
    cr->paint();
    cr->restore();
}

void SourceListCellRendererIcon::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                              const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                                              Gtk::CellRendererState flags)
{
    if (visual_icon_.get_value()) {
        render_visual_icon(cr, widget, cell_area);
        return;
    }
    int minimum = 0;
    int natural = 0;
    get_preferred_height(widget, minimum, natural);
    int ypad = 0;
    gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(gobj()), nullptr, &ypad);
    float yalign = 0;
    gtk_cell_renderer_get_alignment(GTK_CELL_RENDERER(gobj()), nullptr, &yalign);
    const int image_height = natural - 2 * ypad;
    const int drawn_y =
        cell_area.get_y() + std::max(0, static_cast<int>(static_cast<float>(cell_area.get_height() - natural) * yalign)) +
        ypad;
    const int scale = std::max(1, widget.get_scale_factor());
    const double middle_y =
        snap(cell_area.get_y() + (cell_area.get_height() - image_height) / 2.0 - ink_offset_.get_value(), scale);
    cr->save();
    cr->translate(0, middle_y - drawn_y);
    Gtk::CellRendererPixbuf::render_vfunc(cr, widget, background_area, cell_area, flags);
    cr->restore();
}

bool SourceListCellRendererIcon::activate_vfunc(GdkEvent*, Gtk::Widget&, const Glib::ustring& path,
                                                const Gdk::Rectangle&, const Gdk::Rectangle&, Gtk::CellRendererState)
{
    signal_activated_.emit(path);
    return true;
}

} // namespace Ostrel
