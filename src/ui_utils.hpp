#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {

// Helpers that need the toolkit: colour parsing and theme colours, images,
// and the conventions every view and dialog is built with. The text-only
// helpers are in Utils (utils.hpp). Main loop only; never instantiated.
class UIUtils {
public:
    UIUtils() = delete;

    // Pixels.
    static constexpr int SELECTION_INSET = 9;
    static constexpr int SIDEBAR_SEGMENT_TOP = 6;
    static constexpr int MENU_INSET = 8;

    // ---- Theme colours ----

    // Resolves a palette key in place of the theme service's applied theme
    // (tests install one; null restores the theme service).
    using ThemeColorLookup = std::function<std::optional<Gdk::RGBA>(const std::string& key)>;
    static void set_theme_color_lookup(ThemeColorLookup lookup);

    // The key's colour as text ("rgb(1,2,3)", "rgba(1,2,3,0.5)"), else `fallback`.
    static std::string get_theme_color_string(const std::string& key, const std::string& fallback);

    // ---- Connection colours ----

    // Absent, empty, unparsable and either look's default colour give the
    // current default; "transparent" and any other colour stay.
    static std::string normalize_default_connection_color(const std::optional<std::string>& color);
    // The normalised colour, with the theme's own colour for connections
    // without a chosen colour.
    static std::string get_display_connection_color(const std::optional<std::string>& color);
    // The theme's five presets when it defines all five, else the built-in ones.
    static std::vector<std::string> get_theme_preset_connection_colors();
    // "rgb(32,32,32)" on light backgrounds, "rgb(241,241,241)" on dark ones.
    static std::string get_contrasting_text_color(const std::optional<std::string>& background_color);
    // Backgrounds of rows staged for deletion and insertion.
    static std::string get_row_delete_color();
    static std::string get_row_insert_color();
    // Sets use-alpha so that its change notification always fires.
    static void set_color_button_alpha(Gtk::ColorButton& button, bool use_alpha);

    // ---- Colour conversions ----

    // Any colour the toolkit parses to "rgb(R,G,B)" (alpha dropped); an
    // unparsable text gives "rgb(0,0,0)", absent gives "".
    static std::string convert_hex_to_rgba(const std::optional<std::string>& hex_string);
    // The parsed colour, transparent black when unparsable.
    static Gdk::RGBA hex_to_rgba_color(const std::string& hex_string);
    // Upper-case hex of the PNG encoding; "" when encoding fails.
    static std::string pixbuf_to_hex(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf);
    // The image in the hex text, or null.
    static Glib::RefPtr<Gdk::Pixbuf> hex_to_pixbuf(const std::string& hex_string);
    // CSS declarations of the set fields ("font-family: \"Monospace\";...").
    static std::string pango_font_description_to_css(const Pango::FontDescription& font_descr);

    // ---- Widgets ----

    static void chevron_menu_button(Gtk::MenuButton& button);
    static void square_icon_button(Gtk::Widget& button);
    // Shows a check icon for 3 s after every click (prolonged by clicks).
    static void setup_copy_feedback(Gtk::Button& button);
    // Puts an icon and a label into the button; returns the label.
    static Gtk::Label* icon_text_button_content(Gtk::Button& button, const std::string& icon_name, int pixel_size,
                                                const std::string& text, int icon_drop);
    // Top margin, and labels of added buttons 1 px smaller.
    static void sidebar_segment(Gtk::Container& segment);
    // The label `px` pixels smaller than its style's font, now and after
    // every style update.
    static void smaller_text(Gtk::Label& label, int px);
    static void apply_smaller_text(Gtk::Label& label, int px);
    // The absolute size in Pango units for a font of `pango_size` (points
    // unless `is_absolute`) at `resolution` dpi made `px` pixels smaller.
    static int smaller_font_size(int pango_size, bool is_absolute, double resolution, int px);
    // Flush border, the dialog class, and no empty button row.
    static void standard_dialog(Gtk::Dialog& dialog);
    // Paints each selected row as a rounded capsule inset from the sides.
    static void inset_tree_selection(Gtk::TreeView& view, double radius, int inset);
    struct Capsule {
        double x, y, width, height, radius;
    };
    // The capsule of a row whose area starts at `top` (widget coordinates).
    static Capsule selection_capsule(double top, double row_height, double view_width, double radius, int inset);
    static void rounded_rectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                                  double height, double radius);
    // A wrapping, dimmed, centred label (managed).
    static Gtk::Label* sidebar_placeholder(const std::string& text);
    static void even_bar(Gtk::Container& bar);
    static void even_bar_items(Gtk::Container& items);
    // The bar inside a scrolled window that may be narrower than the bar
    // (managed; the caller places it where the bar would have gone).
    static Gtk::ScrolledWindow* shrinkable_bar(Gtk::Widget& bar);
    static Gtk::ScrolledWindow* lined_bar(Gtk::Widget& bar, Gtk::PositionType line);
};

// The colour of a palette key in the current theme; absent before the
// setting service exists or when the theme lacks the key.
std::optional<Gdk::RGBA> get_theme_color(const std::string& key);

// A "response" handler that destroys the dialog.
void dialog_response(Gtk::Dialog* dialog, int response_id);

// The program's image `name` from the installation folder, or null.
Glib::RefPtr<Gdk::Pixbuf> load_image(const std::string& name);
Glib::RefPtr<Gdk::Pixbuf> load_image_at_scale(const std::string& name, int width, int height);
// The themed icon rendered at exactly `size` pixels and `scale`, or null.
Cairo::RefPtr<Cairo::Surface> load_resource_surface(const std::string& name, int size, int scale);

// A modal error message with the given buttons; returns once it is closed.
void show_dialog(const std::string& message, Gtk::ButtonsType button_type);

} // namespace Ostrel
