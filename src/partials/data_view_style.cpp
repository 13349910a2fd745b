// Grid colours from the toolkit theme and the program's theme, the table font
// and padding, and the generated style sheet.

#include "partials/data_view.hpp"

#include "services/setting_service.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"

#include <cstdio>

namespace Ostrel::Partials {

namespace {

std::string css_color(const Gdk::RGBA& color)
{
    return color.to_string();
}

} // namespace

Gdk::RGBA DataView::parse_rgba(const std::string& text)
{
    Gdk::RGBA color;
    if (!color.set(text)) {
        color.set_rgba(0, 0, 0, 0);
    }
    return color;
}

Gdk::RGBA DataView::theme_color(const std::string& key, const Gdk::RGBA& fallback)
{
    if (auto color = get_theme_color(key)) {
        return *color;
    }
    return fallback;
}

void DataView::update_style()
{
    const bool dark = is_dark_theme();
    {
        // A context of its own, so that the grid's own classes don't colour
        // what the theme defines.
        auto context = Gtk::StyleContext::create();
        auto path = gtk_widget_path_new();
        gtk_widget_path_append_type(path, GTK_TYPE_TREE_VIEW);
        gtk_style_context_set_path(context->gobj(), path);
        gtk_widget_path_unref(path);
        if (auto screen = Gdk::Screen::get_default()) {
            context->set_screen(screen);
        }
        Gdk::RGBA color;
        if (context->lookup_color("theme_bg_color", color)) {
            cell_bg = color;
        }
        if (context->lookup_color("theme_base_color", color)) {
            cell_bg_alternating = color;
            cell_bg_plain = color;
        }
        if (context->lookup_color("theme_fg_color", color)) {
            cell_fg = color;
            cell_fg_secondary = color;
            cell_fg_secondary.set_alpha(0.2);
            cell_border = "rgb(229,229,229)";
            cell_bg_red = parse_rgba(dark ? "rgb(161,55,55)" : "rgb(255,137,137)");
            cell_bg_yellow = parse_rgba(dark ? "rgb(148,119,33)" : "rgb(255,255,117)");
            cell_bg_green = parse_rgba(dark ? "rgb(65,133,65)" : "rgb(114,242,114)");
            if (dark) {
                cell_border = "rgb(53,53,53)";
            }
        }
    }
    cell_bg = theme_color("GridEvenRowBackground", cell_bg);
    cell_bg_alternating = theme_color("GridOddRowBackground", cell_bg_alternating);
    cell_bg_plain = theme_color("AppContentBackground", cell_bg_plain);
    cell_bg_red = theme_color("ContentDeletedRowBackground", cell_bg_red);
    cell_bg_yellow = theme_color("ContentModifiedBackground", cell_bg_yellow);
    cell_bg_green = theme_color("ContentInsertedBackground", cell_bg_green);
    cell_fg = theme_color("GridText", cell_fg);
    cell_fg_secondary = theme_color("GridPlaceholderText", cell_fg_secondary);
    cell_fg_row_number = theme_color("GridRowHeaderForeground", cell_fg_secondary);
    cell_fg_number = theme_color("GridNumberText", cell_fg);
    cell_fg_date_time = theme_color("GridDateTimeText", cell_fg);
    cell_fg_link = theme_color("GridLinkText", cell_fg);
    cell_range_color = theme_color("GridCellSelectionBorder", parse_rgba("rgb(10,98,248)"));
    cell_selection_fill = theme_color("GridCellSelectionBackground", parse_rgba(dark ? "#0077AE" : "#00A5FE"));
    if (auto separator = get_theme_color("GridSeparator")) {
        cell_border = css_color(*separator);
    }

    auto item = get_item();
    if (item && !options.is_using_fake_data && item->is_modified()) {
        data_modified_.emit();
    }

    auto service = Services::SettingService::instance();
    auto settings = service ? service->settings : nullptr;
    const int padding = settings ? static_cast<int>(settings->get_data_table_padding()) : 12;
    for (auto* column : get_columns()) {
        auto cells = column->get_cells();
        if (cells.empty()) {
            continue;
        }
        Gtk::CellRenderer* renderer = cells.front();
        if (std::find(data_columns_.begin(), data_columns_.end(), column) != data_columns_.end()) {
            renderer->set_fixed_size(-1, 2 * padding);
        } else if (auto* text = dynamic_cast<Gtk::CellRendererText*>(renderer)) {
            text->property_cell_background_rgba() = cell_bg;
            text->property_foreground_rgba() = cell_fg_row_number;
        }
        column->queue_resize();
    }

    const std::string family = settings ? settings->get_data_table_font_family().value_or("Monospace") : std::string("Monospace");
    const std::string face = settings ? settings->get_data_table_font_face().value_or("Regular") : std::string("Regular");
    const int size = settings ? settings->get_data_table_font_size() : 12;
    gchar* font_text = g_strdup_printf("%s %s %d", family.c_str(), face.c_str(), size);
    const std::string font_css = UIUtils::pango_font_description_to_css(Pango::FontDescription(font_text));
    g_free(font_text);

    std::string unfocused_bg = dark ? "rgb(80,80,80)" : "rgb(200,200,200)";
    std::string unfocused_fg = dark ? "rgb(200,200,200)" : "rgb(80,80,80)";
    if (auto inactive = get_theme_color("GridInactiveSelectionText")) {
        unfocused_fg = css_color(*inactive);
    }
    std::string sheet;
    sheet += "#data-view { " + font_css + " border-top-color: " + cell_border + "; }\n";
    sheet += "#data-view button { border-right-color: " + cell_border + "; }\n";
    sheet += "#data-view button.column-drop-before { box-shadow: inset 3px 0 @theme_selected_bg_color; }\n";
    sheet += "#data-view button.column-drop-after { box-shadow: inset -3px 0 @theme_selected_bg_color; }\n";
    sheet += "#data-view.view:selected, #data-view.view selection { background-color: @theme_selected_bg_color; "
             "color: @theme_selected_fg_color; }\n";
    sheet += "#data-view.unfocused-pane.view:selected, #data-view.unfocused-pane.view selection { "
             "background-color: " + unfocused_bg + "; color: " + unfocused_fg + "; }\n";
    sheet += "#data-view .rubberband, #data-view rubberband { background-color: transparent; "
             "border-color: transparent; }\n";
    if (css_provider_) {
        try {
            css_provider_->load_from_data(sheet);
            style_sheet_ = sheet;
        } catch (const Glib::Error& error) {
            printf("Error loading custom CSS for data table view: %s \n", error.what().c_str());
        }
    }
    refresh_visible_rows();
    queue_resize();
    queue_draw();
}

void DataView::set_focus_state(bool focused)
{
    if (focused == is_focused) {
        return;
    }
    is_focused = focused;
    if (focused) {
        get_style_context()->remove_class("unfocused-pane");
    } else {
        get_style_context()->add_class("unfocused-pane");
    }
    update_style();
}

void DataView::sync_table_settings()
{
    auto service = Services::SettingService::instance();
    const bool alternating = !(service && service->settings && service->settings->get_disable_alternating_rows());
    if (alternating != alternating_rows) {
        alternating_rows = alternating;
        queue_draw();
    }
    apply_scroller_style();
}

void DataView::apply_scroller_style()
{
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_parent());
    if (!scroller) {
        return;
    }
    auto service = Services::SettingService::instance();
    const bool overlay = service && service->settings && service->settings->get_auto_hide_table_scrollers();
    if (scroller->get_overlay_scrolling() != overlay) {
        scroller->set_overlay_scrolling(overlay);
    }
}

} // namespace Ostrel::Partials
