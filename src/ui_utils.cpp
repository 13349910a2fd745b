#include "ui_utils.hpp"

#include "globals.hpp"
#include "logger.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Ostrel {

namespace {

UIUtils::ThemeColorLookup& theme_color_lookup()
{
    static UIUtils::ThemeColorLookup lookup;
    return lookup;
}

bool parse_color(const std::string& text, GdkRGBA& rgba)
{
    rgba = GdkRGBA{0, 0, 0, 0};
    return gdk_rgba_parse(&rgba, text.c_str());
}

} // namespace

// ---- Theme colours ----

std::optional<Gdk::RGBA> get_theme_color(const std::string& key)
{
    auto service = Services::SettingService::instance();
    if (!service)
        return std::nullopt;
    if (theme_color_lookup())
        return theme_color_lookup()(key);
    if (!service->theme_service)
        return std::nullopt;
    // The colour of the theme last applied (none before the first).
    auto color = service->theme_service->get_color(key);
    if (!color)
        return std::nullopt;
    Gdk::RGBA rgba;
    rgba.set_rgba(color->red, color->green, color->blue, color->alpha);
    return rgba;
}

void UIUtils::set_theme_color_lookup(ThemeColorLookup lookup)
{
    theme_color_lookup() = std::move(lookup);
}

std::string UIUtils::get_theme_color_string(const std::string& key, const std::string& fallback)
{
    auto color = get_theme_color(key);
    if (!color) {
        return fallback;
    }
    return color->to_string();
}

// ---- Connection colours ----

std::string UIUtils::normalize_default_connection_color(const std::optional<std::string>& color)
{
    if (Utils::is_string_null_or_empty(color)) {
        return Utils::get_default_connection_color();
    }
    if (*color == "transparent") {
        return "transparent";
    }
    if (*color == Utils::LIGHT_DEFAULT_CONNECTION_COLOR || *color == Utils::DARK_DEFAULT_CONNECTION_COLOR) {
        return Utils::get_default_connection_color();
    }
    GdkRGBA rgba;
    if (!parse_color(*color, rgba)) {
        return Utils::get_default_connection_color();
    }
    return *color;
}

std::string UIUtils::get_display_connection_color(const std::optional<std::string>& color)
{
    std::string normalized = normalize_default_connection_color(color);
    if (normalized == Utils::LIGHT_DEFAULT_CONNECTION_COLOR || normalized == Utils::DARK_DEFAULT_CONNECTION_COLOR) {
        return get_theme_color_string("AppConnectionStatusDefaultBackground", normalized);
    }
    return normalized;
}

std::vector<std::string> UIUtils::get_theme_preset_connection_colors()
{
    std::vector<std::string> colors;
    for (int n = 1; n <= 5; ++n) {
        char key[64];
        snprintf(key, sizeof key, "AppConnectionColorPreset%d", n);
        auto color = get_theme_color(key);
        if (!color) {
            return Utils::get_preset_connection_colors(is_dark_theme());
        }
        colors.push_back(color->to_string());
    }
    return colors;
}

std::string UIUtils::get_contrasting_text_color(const std::optional<std::string>& background_color)
{
    GdkRGBA rgba;
    if (Utils::is_string_null_or_empty(background_color) || !parse_color(*background_color, rgba)) {
        return is_dark_theme() ? Utils::LIGHT_TEXT_COLOR : Utils::DARK_TEXT_COLOR;
    }
    double luminance = 0.299 * rgba.red + 0.587 * rgba.green + 0.114 * rgba.blue;
    return luminance >= 0.57 ? Utils::DARK_TEXT_COLOR : Utils::LIGHT_TEXT_COLOR;
}

std::string UIUtils::get_row_delete_color()
{
    return get_theme_color_string("ContentDeletedRowBackground",
                                  is_dark_theme() ? "rgb(161,55,55)" : "rgb(255,137,137)");
}

std::string UIUtils::get_row_insert_color()
{
    return get_theme_color_string("ContentInsertedBackground",
                                  is_dark_theme() ? "rgb(65,133,65)" : "rgb(114,242,114)");
}

void UIUtils::set_color_button_alpha(Gtk::ColorButton& button, bool use_alpha)
{
    button.set_use_alpha(!use_alpha);
    button.set_use_alpha(use_alpha);
}

// ---- Colour conversions ----

std::string UIUtils::convert_hex_to_rgba(const std::optional<std::string>& hex_string)
{
    if (!hex_string) {
        return "";
    }
    GdkRGBA rgba;
    if (!parse_color(*hex_string, rgba)) {
        rgba = GdkRGBA{0, 0, 0, 0};
    }
    char buffer[64];
    snprintf(buffer, sizeof buffer, "rgb(%i,%i,%i)", static_cast<int>(rgba.red * 255),
             static_cast<int>(rgba.green * 255), static_cast<int>(rgba.blue * 255));
    return buffer;
}

Gdk::RGBA UIUtils::hex_to_rgba_color(const std::string& hex_string)
{
    GdkRGBA rgba;
    if (!parse_color(hex_string, rgba)) {
        rgba = GdkRGBA{0, 0, 0, 0};
    }
    return Gdk::RGBA(&rgba, true);
}

std::string UIUtils::pixbuf_to_hex(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf)
{
    if (!pixbuf) {
        g_critical("pixbuf_to_hex: assertion '%s' failed", "pixbuf != NULL");
        return "";
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    try {
        pixbuf->save_to_buffer(buffer, size, "png");
    } catch (const Glib::Error&) {
        Logger::log_debug("Couldn't convert to hex string, probably invalid data");
        return "";
    }
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
    g_free(buffer);
    return Utils::binary_to_hex(bytes).value_or("");
}

Glib::RefPtr<Gdk::Pixbuf> UIUtils::hex_to_pixbuf(const std::string& hex_string)
{
    std::vector<uint8_t> bytes = Utils::hex_to_binary(hex_string);
    try {
        auto stream = Gio::MemoryInputStream::create();
        if (!bytes.empty()) {
            auto* copy = static_cast<uint8_t*>(g_memdup2(bytes.data(), bytes.size()));
            stream->add_data(copy, static_cast<gssize>(bytes.size()), g_free);
        }
        return Gdk::Pixbuf::create_from_stream(stream);
    } catch (const Glib::Error&) {
        Logger::log_debug("Couldn't get image, probably invalid data");
        return {};
    }
}

std::string UIUtils::pango_font_description_to_css(const Pango::FontDescription& font_descr)
{
    const Pango::FontMask set = font_descr.get_set_fields();
    std::string css;
    char buffer[256];
    if ((set & Pango::FONT_MASK_FAMILY) == Pango::FONT_MASK_FAMILY) {
        css += "font-family: \"" + std::string(font_descr.get_family()) + "\";";
    }
    if ((set & Pango::FONT_MASK_STYLE) == Pango::FONT_MASK_STYLE) {
        switch (font_descr.get_style()) {
        case Pango::STYLE_NORMAL:
            css += "font-style: normal;";
            break;
        case Pango::STYLE_OBLIQUE:
            css += "font-style: oblique;";
            break;
        case Pango::STYLE_ITALIC:
            css += "font-style: italic;";
            break;
        }
    }
    if ((set & Pango::FONT_MASK_VARIANT) == Pango::FONT_MASK_VARIANT) {
        if (font_descr.get_variant() == Pango::VARIANT_NORMAL) {
            css += "font-variant: normal;";
        } else if (font_descr.get_variant() == Pango::VARIANT_SMALL_CAPS) {
            css += "font-variant: small-caps;";
        }
    }
    if ((set & Pango::FONT_MASK_WEIGHT) == Pango::FONT_MASK_WEIGHT) {
        int weight = (static_cast<int>(font_descr.get_weight()) / 100) * 100;
        weight = weight < 100 ? 100 : (weight > 900 ? 900 : weight);
        snprintf(buffer, sizeof buffer, "font-weight: %i;", weight);
        css += buffer;
    }
    if ((set & Pango::FONT_MASK_STRETCH) == Pango::FONT_MASK_STRETCH) {
        const char* keyword = nullptr;
        switch (font_descr.get_stretch()) {
        case Pango::STRETCH_ULTRA_CONDENSED:
            keyword = "condensed";
            break;
        case Pango::STRETCH_EXTRA_CONDENSED:
            keyword = "extra-condensed";
            break;
        case Pango::STRETCH_CONDENSED:
            keyword = "condensed";
            break;
        case Pango::STRETCH_SEMI_CONDENSED:
        case Pango::STRETCH_NORMAL:
            keyword = "normal";
            break;
        case Pango::STRETCH_SEMI_EXPANDED:
            keyword = "semi-expanded";
            break;
        case Pango::STRETCH_EXPANDED:
            keyword = "expanded";
            break;
        case Pango::STRETCH_EXTRA_EXPANDED:
            keyword = "extra-expanded";
            break;
        case Pango::STRETCH_ULTRA_EXPANDED:
            keyword = "ultra-expanded";
            break;
        }
        if (keyword != nullptr) {
            css += std::string("font-stretch: ") + keyword + ";";
        }
    }
    if ((set & Pango::FONT_MASK_SIZE) == Pango::FONT_MASK_SIZE) {
        snprintf(buffer, sizeof buffer, "font-size: %dpx;", font_descr.get_size() / Pango::SCALE);
        css += buffer;
    }
    return css;
}

// ---- Widgets ----

void UIUtils::square_icon_button(Gtk::Widget& button)
{
    button.get_style_context()->add_class("qx-icon-button");
    button.property_width_request() = 26;
    button.set_hexpand(false);
}

void UIUtils::chevron_menu_button(Gtk::MenuButton& button)
{
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name("zv-chevron-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    button.set_image(*image);
    square_icon_button(button);
}

void UIUtils::setup_copy_feedback(Gtk::Button& button)
{
    // One timer per button, shared by the handlers below.
    auto timer = std::make_shared<sigc::connection>();
    Gtk::Button* target = &button;
    button.signal_clicked().connect([timer, target] {
        if (timer->connected()) {
            timer->disconnect();
        } else {
            if (auto* image = dynamic_cast<Gtk::Image*>(target->get_image())) {
                image->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_MENU);
            }
            target->get_style_context()->add_class("qx-copied");
        }
        *timer = Glib::signal_timeout().connect(
            [timer, target] {
                timer->disconnect();
                if (auto* image = dynamic_cast<Gtk::Image*>(target->get_image())) {
                    image->set_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_MENU);
                }
                target->get_style_context()->remove_class("qx-copied");
                return false;
            },
            3000);
    });
    using Timer = std::shared_ptr<sigc::connection>;
    g_signal_connect_data(
        button.gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { (*static_cast<Timer*>(data))->disconnect(); }),
        new Timer(timer), [](gpointer data, GClosure*) { delete static_cast<Timer*>(data); },
        static_cast<GConnectFlags>(0));
}

Gtk::Label* UIUtils::icon_text_button_content(Gtk::Button& button, const std::string& icon_name, int pixel_size,
                                              const std::string& text, int icon_drop)
{
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(icon_name, Gtk::ICON_SIZE_BUTTON);
    image->set_pixel_size(pixel_size);
    image->set_valign(Gtk::ALIGN_CENTER);
    image->set_margin_top(icon_drop);
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_visible(true);
    label->set_no_show_all(true);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*image, false, false);
    box->pack_start(*label, false, false);
    button.add(*box);
    button.get_style_context()->add_class("text-button");
    return label;
}

void UIUtils::sidebar_segment(Gtk::Container& segment)
{
    segment.set_margin_top(SIDEBAR_SEGMENT_TOP);
    segment.signal_add().connect(
        [](Gtk::Widget* child) {
            auto* bin = dynamic_cast<Gtk::Bin*>(child);
            if (bin == nullptr) {
                return;
            }
            if (auto* label = dynamic_cast<Gtk::Label*>(bin->get_child())) {
                smaller_text(*label, 1);
            }
        },
        true);
}

int UIUtils::smaller_font_size(int pango_size, bool is_absolute, double resolution, int px)
{
    double pixels = static_cast<double>(pango_size) / PANGO_SCALE;
    if (!is_absolute) {
        pixels = pixels * resolution / 72.0;
    }
    return static_cast<int>((pixels - px) * PANGO_SCALE);
}

void UIUtils::apply_smaller_text(Gtk::Label& label, int px)
{
    auto context = label.get_style_context();
    Pango::FontDescription font = context->get_font(context->get_state());
    if (!font.gobj() || font.get_size() == 0) {
        return;
    }
    double resolution = 96.0;
    auto screen = label.get_screen();
    if (screen && screen->get_resolution() > 0) {
        resolution = screen->get_resolution();
    }
    Pango::AttrList attrs;
    auto size = Pango::Attribute::create_attr_size_absolute(
        smaller_font_size(font.get_size(), font.get_size_is_absolute(), resolution, px));
    attrs.insert(size);
    label.set_attributes(attrs);
}

void UIUtils::smaller_text(Gtk::Label& label, int px)
{
    apply_smaller_text(label, px);
    Gtk::Label* target = &label;
    label.signal_style_updated().connect([target, px] { apply_smaller_text(*target, px); });
}

void UIUtils::standard_dialog(Gtk::Dialog& dialog)
{
    dialog.set_border_width(0);
    dialog.get_style_context()->add_class("qx-standard-dialog");
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    Gtk::ButtonBox* area = dialog.get_action_area();
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (area == nullptr) {
        return;
    }
    Gtk::Widget* box = area->get_parent();
    if (box == nullptr) {
        return;
    }
    box->property_visible().signal_changed().connect([box, area] {
        if (box->get_visible() && area->get_children().empty()) {
            box->hide();
        }
    });
    area->signal_add().connect([box](Gtk::Widget*) { box->show(); }, true);
    if (area->get_children().empty()) {
        box->hide();
    }
}

UIUtils::Capsule UIUtils::selection_capsule(double top, double row_height, double view_width, double radius,
                                            int inset)
{
    double half = row_height / 2.0;
    double r = radius < 0 ? half : std::min(radius, half);
    return Capsule{static_cast<double>(inset), top, view_width - 2.0 * inset, row_height, r};
}

void UIUtils::rounded_rectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                                double height, double radius)
{
    cr->begin_new_sub_path();
    cr->arc(x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cr->arc(x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cr->arc(x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cr->arc(x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

void UIUtils::inset_tree_selection(Gtk::TreeView& view, double radius, int inset)
{
    view.get_style_context()->add_class("qx-inset-selection");
    Gtk::TreeView* target = &view;
    view.signal_draw().connect(
        [target, radius, inset](const Cairo::RefPtr<Cairo::Context>& cr) {
            auto selection = target->get_selection();
            std::vector<Gtk::TreeModel::Path> selected = selection->get_selected_rows();
            if (selected.empty()) {
                return false;
            }
            auto context = target->get_style_context();
            bool backdrop = (target->get_state_flags() & Gtk::STATE_FLAG_BACKDROP) != 0;
            Gdk::RGBA color;
            if (!context->lookup_color(backdrop ? "theme_unfocused_selected_bg_color" : "theme_selected_bg_color",
                                       color)) {
                return false;
            }
            for (const auto& path : selected) {
                GdkRectangle area;
                gtk_tree_view_get_background_area(target->gobj(), const_cast<GtkTreePath*>(path.gobj()), nullptr,
                                                  &area);
                int wx = 0;
                int wy = 0;
                target->convert_bin_window_to_widget_coords(0, area.y, wx, wy);
                Capsule capsule = selection_capsule(wy, area.height, target->get_allocated_width(), radius, inset);
                rounded_rectangle(cr, capsule.x, capsule.y, capsule.width, capsule.height, capsule.radius);
                Gdk::Cairo::set_source_rgba(cr, color);
                cr->fill();
            }
            return false;
        },
        false);
}

Gtk::Label* UIUtils::sidebar_placeholder(const std::string& text)
{
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(1);
    label->set_halign(Gtk::ALIGN_FILL);
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_hexpand(true);
    label->set_vexpand(true);
    label->set_margin_start(8);
    label->set_margin_end(8);
    label->get_style_context()->add_class("dim-label");
    return label;
}

void UIUtils::even_bar(Gtk::Container& bar)
{
    bar.property_margin() = 8;
    even_bar_items(bar);
}

void UIUtils::even_bar_items(Gtk::Container& items)
{
    if (auto* grid = dynamic_cast<Gtk::Grid*>(&items)) {
        grid->set_column_spacing(8);
    } else if (auto* box = dynamic_cast<Gtk::Box*>(&items); box && !dynamic_cast<Gtk::ButtonBox*>(&items)) {
        box->set_spacing(8);
    }
    for (Gtk::Widget* child : items.get_children()) {
        child->property_margin() = 0;
    }
}

Gtk::ScrolledWindow* UIUtils::shrinkable_bar(Gtk::Widget& bar)
{
    auto* viewport = Gtk::manage(new Gtk::Viewport(Glib::RefPtr<Gtk::Adjustment>(), Glib::RefPtr<Gtk::Adjustment>()));
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    viewport->add(bar);
    auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
    scrolled->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    scrolled->set_propagate_natural_width(true);
    scrolled->get_style_context()->add_class("qx-shrinkable-bar");
    scrolled->add(*viewport);
    return scrolled;
}

Gtk::ScrolledWindow* UIUtils::lined_bar(Gtk::Widget& bar, Gtk::PositionType line)
{
    auto* scrolled = shrinkable_bar(bar);
    scrolled->get_style_context()->add_class(line == Gtk::POS_TOP ? "qx-bar-top-line" : "qx-bar-bottom-line");
    return scrolled;
}

// ---- Application-level helpers ----

void dialog_response(Gtk::Dialog* dialog, int)
{
    if (dialog == nullptr) {
        g_critical("dialog_response: assertion '%s' failed", "dialog != NULL");
        return;
    }
    gtk_widget_destroy(GTK_WIDGET(dialog->gobj()));
}

Glib::RefPtr<Gdk::Pixbuf> load_image(const std::string& name)
{
    try {
        return Gdk::Pixbuf::create_from_file(app_path + "/resource/image/" + name);
    } catch (const Glib::Error& error) {
        printf("Error: %s\n", error.what().c_str());
        return {};
    }
}

Glib::RefPtr<Gdk::Pixbuf> load_image_at_scale(const std::string& name, int width, int height)
{
    try {
        return Gdk::Pixbuf::create_from_file(app_path + "/resource/image/" + name, width, height, true);
    } catch (const Glib::Error& error) {
        printf("Error: %s\n", error.what().c_str());
        return {};
    }
}

Cairo::RefPtr<Cairo::Surface> load_resource_surface(const std::string& name, int size, int scale)
{
    try {
        return Gtk::IconTheme::get_default()->load_surface(name, size, scale, Glib::RefPtr<Gdk::Window>(),
                                                           Gtk::ICON_LOOKUP_FORCE_SIZE);
    } catch (const Glib::Error& error) {
        printf("Error: %s\n", error.what().c_str());
        return {};
    }
}

void show_dialog(const std::string& message, Gtk::ButtonsType button_type)
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr,
                                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_ERROR, static_cast<GtkButtonsType>(button_type), "%s",
                                               message.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

} // namespace Ostrel
