// SourceListTree: construction, cell layout and rendering, icon loading
// and tooltips.
#include "library/granite/source_list_tree.hpp"

#include "globals.hpp"
#include "library/granite/source_list.hpp"

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/tooltip.h>

#include <algorithm>
#include <cmath>

namespace Ostrel {

namespace {

constexpr const char* badge_style = ".sidebar.badge {\n"
                                    "  border-radius: 10px;\n"
                                    "  border-width: 0;\n"
                                    "  padding: 1px 2px 1px 2px;\n"
                                    "  font-weight: bold;\n"
                                    "}\n";

GtkTreeViewClass* parent_tree_view_class = nullptr;

bool is_blank(const Glib::ustring& text)
{
    return text.raw().find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

int round_half_away(double value)
{
    return static_cast<int>(std::round(value));
}

} // namespace

void SourceListTree::class_init(void* klass, void*)
{
    auto* widget_class = static_cast<GtkWidgetClass*>(klass);
    parent_tree_view_class = GTK_TREE_VIEW_CLASS(g_type_class_peek_parent(klass));
    gtk_widget_class_install_style_property(
        widget_class,
        g_param_spec_int("level-indentation", "Level Indentation",
                         "Space to add at the beginning of every indentation level. Must be an even number.", 1, 50,
                         6, G_PARAM_READABLE));
    gtk_widget_class_install_style_property(
        widget_class, g_param_spec_int("left-padding", "Left Padding",
                                       "Padding added to the left side of the tree. Must be an even number.", 1, 50,
                                       4, G_PARAM_READABLE));
    gtk_widget_class_install_style_property(
        widget_class,
        g_param_spec_int("expander-spacing", "Expander Spacing",
                         "Space added between an item and its expander. Must be an even number.", 1, 50, 4,
                         G_PARAM_READABLE));
    static_cast<GtkTreeViewClass*>(klass)->select_all = &SourceListTree::select_all_handler;
    widget_class->popup_menu = &SourceListTree::popup_menu_handler;
}

gboolean SourceListTree::select_all_handler(GtkTreeView* view)
{
    auto* tree = dynamic_cast<SourceListTree*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(view)));
    if (tree) {
        tree->on_select_all();
    }
    return parent_tree_view_class && parent_tree_view_class->select_all ? parent_tree_view_class->select_all(view)
                                                                        : FALSE;
}

gboolean SourceListTree::popup_menu_handler(GtkWidget* widget)
{
    auto* tree = dynamic_cast<SourceListTree*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
    return tree && tree->on_popup_menu();
}

SourceListTree::SourceListTree(const Glib::RefPtr<SourceListDataModel>& data_model, SourceList& source_list)
    : Glib::ObjectBase("OstrelSourceListTree"),
      Glib::ExtraClassInit(&SourceListTree::class_init),
      Gtk::TreeView(),
      source_list_(&source_list),
      data_model_(data_model)
{
    destroy_handler_ = g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* tree = static_cast<SourceListTree*>(self);
                         tree->is_destroyed_ = true;
                         tree->row_height_connection_.disconnect();
                     }),
                     this);

    auto style = get_style_context();
    style->add_class("sidebar");
    style->add_class("source-list");
    // One style sheet for every tree of the process.
    static const Glib::RefPtr<Gtk::CssProvider> badge_provider = [] {
        auto provider = Gtk::CssProvider::create();
        try {
            provider->load_from_data(badge_style);
        } catch (const Glib::Error& error) {
            g_warning("Could not create CSS Provider: %s\nStylesheet:\n%s", error.what().c_str(), badge_style);
            provider.reset();
        }
        return provider;
    }();
    if (badge_provider) {
        style->add_provider(badge_provider, GTK_STYLE_PROVIDER_PRIORITY_FALLBACK);
    }

    set_model(data_model_);
    set_valign(Gtk::ALIGN_FILL);
    set_halign(Gtk::ALIGN_FILL);
    set_hexpand(true);
    set_vexpand(true);
    set_enable_search(false);
    set_headers_visible(false);
    set_grid_lines(Gtk::TREE_VIEW_GRID_LINES_NONE);
    set_show_expanders(false);

    auto* column = Gtk::manage(new Gtk::TreeViewColumn());
    column->set_expand(true);
    insert_column(*column, ITEM);
    auto* c_column = column->gobj();

    row_strut_cell_ = Gtk::manage(new SourceListCellRendererRowStrut(GTK_CELL_LAYOUT(c_column)));
    column->pack_end(*row_strut_cell_, false);
    update_row_strut();
    row_strut_pending_ = false; // nothing has been measured yet
    row_height_connection_ =
        SourceList::get_row_height()->signal_extra_changed().connect(sigc::mem_fun(*this, &SourceListTree::update_row_strut));
    widget_connections_.push_back(signal_realize().connect(
        [this] {
            if (row_strut_pending_) {
                row_strut_pending_ = false;
                if (auto* item = get_column(ITEM)) {
                    item->queue_resize();
                }
            }
        },
        true));

    secondary_expander_cell_ = Gtk::manage(new CellRendererExpander());
    secondary_expander_cell_->set_is_category_expander(true);
    secondary_expander_cell_->property_xpad() = 9;
    secondary_expander_cell_->set_left_padding(0);
    column->pack_end(*secondary_expander_cell_, false);
    gtk_tree_view_column_set_cell_data_func(c_column, GTK_CELL_RENDERER(secondary_expander_cell_->gobj()),
                                            &SourceListTree::expander_cell_data_func, this, nullptr);

    activatable_cell_ = Gtk::manage(new SourceListCellRendererIcon());
    activatable_cell_->property_xpad() = 0;
    activatable_cell_->property_xalign() = 1.0;
    widget_connections_.push_back(
        activatable_cell_->signal_activated().connect(sigc::mem_fun(*this, &SourceListTree::on_activatable_activated)));
    column->pack_end(*activatable_cell_, false);
    gtk_tree_view_column_set_cell_data_func(c_column, GTK_CELL_RENDERER(activatable_cell_->gobj()),
                                            &SourceListTree::icon_cell_data_func, this, nullptr);

    badge_cell_ = Gtk::manage(new CellRendererBadge());
    badge_cell_->property_xpad() = 1;
    badge_cell_->property_xalign() = 1.0;
    badge_cell_->set_right_margin(2 * static_cast<int>(activatable_cell_->property_xpad()));
    column->pack_end(*badge_cell_, false);
    gtk_tree_view_column_set_cell_data_func(c_column, GTK_CELL_RENDERER(badge_cell_->gobj()),
                                            &SourceListTree::badge_cell_data_func, this, nullptr);

    text_cell_ = Gtk::manage(new Gtk::CellRendererText());
    text_cell_->property_editable_set() = true;
    text_cell_->property_editable() = false;
    text_cell_->property_ellipsize() = Pango::ELLIPSIZE_END;
    text_cell_->property_xalign() = 0.0;
    widget_connections_.push_back(
        text_cell_->signal_editing_started().connect(sigc::mem_fun(*this, &SourceListTree::on_editing_started)));
    widget_connections_.push_back(
        text_cell_->signal_editing_canceled().connect(sigc::mem_fun(*this, &SourceListTree::on_editing_canceled)));
    column->pack_end(*text_cell_, true);
    gtk_tree_view_column_set_cell_data_func(c_column, GTK_CELL_RENDERER(text_cell_->gobj()),
                                            &SourceListTree::name_cell_data_func, this, nullptr);

    icon_cell_ = Gtk::manage(new SourceListCellRendererIcon());
    icon_cell_->property_xpad() = 2;
    column->pack_end(*icon_cell_, false);
    gtk_tree_view_column_set_cell_data_func(c_column, GTK_CELL_RENDERER(icon_cell_->gobj()),
                                            &SourceListTree::icon_cell_data_func, this, nullptr);

    primary_expander_cell_ = Gtk::manage(new CellRendererExpander());
    primary_expander_cell_->property_xpad() = style_int("expander-spacing") / 2;
    column->pack_end(*primary_expander_cell_, false);
    gtk_tree_view_column_set_cell_data_func(c_column, GTK_CELL_RENDERER(primary_expander_cell_->gobj()),
                                            &SourceListTree::expander_cell_data_func, this, nullptr);

    get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    widget_connections_.push_back(get_selection()->signal_changed().connect([this] { ++selection_serial_; }));
    gtk_tree_selection_set_select_function(get_selection()->gobj(), &SourceListTree::select_func, this, nullptr);

    enable_item_property_monitor();
    add_spacer_cell_for_level(1, true);

    widget_connections_.push_back(signal_style_updated().connect([this] {
        font_pixel_size_ = -1;
        update_spacer_xpads();
    }));
    widget_connections_.push_back(signal_parent_changed().connect([this](Gtk::Widget*) { update_spacer_xpads(); }));

    configure_drag_source({});
    configure_drag_dest({}, Gdk::DragAction(0));

    widget_connections_.push_back(
        signal_query_tooltip().connect(sigc::mem_fun(*this, &SourceListTree::on_query_tooltip), true));
    set_has_tooltip(true);
}

SourceListTree::~SourceListTree()
{
    // GTK goes on emitting signals while the widget is disposed after this
    // destructor: nothing may reach this object any more.
    for (auto& connection : widget_connections_) {
        connection.disconnect();
    }
    g_signal_handler_disconnect(gobj(), destroy_handler_);
    gtk_tree_selection_set_select_function(get_selection()->gobj(), nullptr, nullptr, nullptr);
    if (auto* column = get_column(ITEM)) {
        for (auto* cell : column->get_cells()) {
            gtk_tree_view_column_set_cell_data_func(column->gobj(), cell->gobj(), nullptr, nullptr, nullptr);
        }
    }
    disable_item_property_monitor();
    row_height_connection_.disconnect();
    editing_done_connection_.disconnect();
    if (dnd_insert_preview_row_) {
        gtk_tree_row_reference_free(dnd_insert_preview_row_);
    }
}

void SourceListTree::set_source_list(SourceList* source_list)
{
    source_list_ = source_list;
}

void SourceListTree::set_data_model(const Glib::RefPtr<SourceListDataModel>& data_model)
{
    if (data_model_ == data_model) {
        return;
    }
    disable_item_property_monitor();
    data_model_ = data_model;
    set_model(data_model_);
    enable_item_property_monitor();
}

Pango::EllipsizeMode SourceListTree::get_ellipsize_mode() const
{
    return const_cast<Gtk::CellRendererText*>(text_cell_)->property_ellipsize().get_value();
}

void SourceListTree::set_ellipsize_mode(Pango::EllipsizeMode mode)
{
    text_cell_->property_ellipsize() = mode;
    signal_notify_.emit("ellipsize-mode");
}

bool SourceListTree::get_editing() const
{
    return const_cast<Gtk::CellRendererText*>(text_cell_)->property_editing().get_value();
}

int SourceListTree::style_int(const char* name)
{
    int value = 0;
    gtk_widget_style_get(GTK_WIDGET(gobj()), name, &value, nullptr);
    return value;
}

// ---- Row strut and spacers ----

void SourceListTree::update_row_strut()
{
    const int extra = SourceList::get_row_height()->get_extra();
    row_strut_cell_->set_extra_height(extra);
    row_strut_cell_->set_visible(extra > 0);
    if (auto* column = get_column(ITEM)) {
        if (get_realized()) {
            column->queue_resize();
        } else {
            row_strut_pending_ = true;
        }
    }
}

int SourceListTree::get_spacer_xpad(int level)
{
    if (level == 1) {
        return style_int("left-padding") / 2;
    }
    if (level == 2) {
        return 0;
    }
    Gtk::Widget* parent = get_parent();
    if (parent && parent->get_style_context()->has_class("qx-nested-list")) {
        return (get_icon_slot_size() + 2 * static_cast<int>(icon_cell_->property_xpad())) / 2;
    }
    return style_int("level-indentation") / 2;
}

void SourceListTree::add_spacer_cell_for_level(int level, bool check_previous)
{
    if (level < 1 || spacer_cells_.count(level)) {
        return;
    }
    auto* spacer = Gtk::manage(new SourceListCellRendererSpacer());
    spacer->set_level(level);
    spacer_cells_[level] = spacer;
    spacer->property_xpad() = get_spacer_xpad(level);
    auto* column = get_column(ITEM);
    column->pack_start(*spacer, false);
    gtk_tree_view_column_set_cell_data_func(column->gobj(), GTK_CELL_RENDERER(spacer->gobj()),
                                            &SourceListTree::spacer_cell_data_func, this, nullptr);
    if (check_previous) {
        for (int lower = level - 1; lower >= 1; --lower) {
            add_spacer_cell_for_level(lower, false);
        }
    }
}

SourceListCellRendererSpacer* SourceListTree::spacer_cell(int level)
{
    auto found = spacer_cells_.find(level);
    return found == spacer_cells_.end() ? nullptr : found->second;
}

void SourceListTree::update_spacer_xpads()
{
    if (spacer_cells_.empty()) {
        return;
    }
    // A resize makes every row be measured again: only when a width changed.
    bool changed = false;
    for (auto& [level, spacer] : spacer_cells_) {
        const int xpad = get_spacer_xpad(level);
        if (static_cast<int>(spacer->property_xpad()) != xpad) {
            spacer->property_xpad() = xpad;
            changed = true;
        }
    }
    auto* column = get_column(ITEM);
    if (changed && column) {
        column->queue_resize();
    }
}

// ---- Cell data ----

std::shared_ptr<SourceListItem> SourceListTree::get_item_from_model(const Glib::RefPtr<Gtk::TreeModel>& model,
                                                                    const Gtk::TreeModel::iterator& iter) const
{
    auto data_model = Glib::RefPtr<SourceListDataModel>::cast_dynamic(model);
    g_return_val_if_fail(data_model, nullptr);
    return data_model->get_item(iter);
}

void SourceListTree::spacer_cell_data_func(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                                           GtkTreeIter* iter, gpointer self)
{
    auto* tree = static_cast<SourceListTree*>(self);
    int spacer_level = 0;
    for (const auto& [level, spacer] : tree->spacer_cells_) {
        if (GTK_CELL_RENDERER(spacer->gobj()) == cell) {
            spacer_level = spacer->get_level();
            break;
        }
    }
    GtkTreePath* path = gtk_tree_model_get_path(model, iter);
    int level = path ? gtk_tree_path_get_depth(path) : -1;
    if (path) {
        gtk_tree_path_free(path);
    }
    if (SourceListItem* item = tree->data_model_->item_at(iter)) {
        level += item->get_indent_level_adjustment();
    }
    gtk_cell_renderer_set_visible(cell, level >= spacer_level);
}

namespace {

bool at_top_level(GtkTreeModel* model, GtkTreeIter* iter)
{
    GtkTreeIter parent;
    return !gtk_tree_model_iter_parent(model, &parent, iter);
}

} // namespace

void SourceListTree::name_cell_data_func(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                                         GtkTreeIter* iter, gpointer self)
{
    auto* tree = static_cast<SourceListTree*>(self);
    SourceListItem* item = tree->data_model_->item_at(iter);
    if (!item) {
        g_object_set(cell, "background-set", FALSE, "foreground-set", FALSE, "weight", PANGO_WEIGHT_NORMAL, "text",
                     "", nullptr);
        return;
    }
    const bool category = item->is_expandable() && tree->data_model_->is_category(item, at_top_level(model, iter) ? 1 : 2);
    gtk_cell_renderer_set_padding(cell, category ? 3 : 2, 0);
    const Glib::ustring& background = item->get_text_background_color();
    if (!background.empty()) {
        GdkRGBA color;
        const bool light = gdk_rgba_parse(&color, background.c_str()) &&
                           0.299 * color.red + 0.587 * color.green + 0.114 * color.blue > 0.6;
        if (light) {
            g_object_set(cell, "background", background.c_str(), "background-set", TRUE, "foreground",
                         "rgba(0,0,0,0.85)", "foreground-set", TRUE, nullptr);
        } else {
            g_object_set(cell, "background", background.c_str(), "background-set", TRUE, "foreground-set", FALSE,
                         nullptr);
        }
    } else {
        g_object_set(cell, "background-set", FALSE, "foreground-set", FALSE, nullptr);
    }
    g_object_set(cell, "weight", category ? 700 : 400, nullptr);
    if (const auto& markup = item->get_markup()) {
        g_object_set(cell, "markup", markup->c_str(), nullptr);
    } else {
        g_object_set(cell, "text", item->get_name().c_str(), nullptr);
    }
}

void SourceListTree::badge_cell_data_func(GtkTreeViewColumn*, GtkCellRenderer*, GtkTreeModel* model,
                                          GtkTreeIter* iter, gpointer self)
{
    auto* tree = static_cast<SourceListTree*>(self);
    SourceListItem* item = tree->data_model_->item_at(iter);
    bool visible = false;
    if (item && !(item->is_expandable() && tree->data_model_->is_category(item, at_top_level(model, iter) ? 1 : 2))) {
        visible = !is_blank(item->get_badge());
    }
    tree->badge_cell_->set_text(visible ? item->get_badge() : Glib::ustring());
    tree->badge_cell_->set_visible(visible);
}

void SourceListTree::expander_cell_data_func(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                                             GtkTreeIter* iter, gpointer self)
{
    auto* tree = static_cast<SourceListTree*>(self);
    auto* expander = cell == GTK_CELL_RENDERER(tree->primary_expander_cell_->gobj()) ? tree->primary_expander_cell_
                                                                                     : tree->secondary_expander_cell_;
    tree->fill_expander_cell(*expander, model, iter);
}

void SourceListTree::fill_expander_cell(CellRendererExpander& cell, GtkTreeModel* model, GtkTreeIter* iter)
{
    SourceListItem* item = data_model_->item_at(iter);
    // Whether a child shows, not how many: the model tells it from the
    // items, where counting would make the filter build the row's level
    // (for every row measured, collapsed or not).
    bool can_expand = gtk_tree_model_iter_has_child(model, iter);
    bool use_secondary = false;
    if (item && item->is_expandable()) {
        auto* expandable = item->as_expandable();
        can_expand = can_expand && expandable->get_collapsible();
        use_secondary = expandable->get_use_secondary_expander();
    }
    const bool category = item && item->is_expandable() && data_model_->is_category(item, at_top_level(model, iter) ? 1 : 2);
    if (&cell == primary_expander_cell_) {
        cell.property_is_expander() = can_expand && !use_secondary;
        cell.set_visible(!category);
    } else {
        cell.property_is_expander() = can_expand;
        cell.set_visible(category || use_secondary);
    }
}

void SourceListTree::icon_cell_data_func(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel*, GtkTreeIter* iter,
                                         gpointer self)
{
    auto* tree = static_cast<SourceListTree*>(self);
    auto* icon_cell = cell == GTK_CELL_RENDERER(tree->icon_cell_->gobj()) ? tree->icon_cell_ : tree->activatable_cell_;
    tree->fill_icon_cell(*icon_cell, iter);
}

void SourceListTree::fill_icon_cell(SourceListCellRendererIcon& cell, GtkTreeIter* iter)
{
    GtkCellRenderer* c_cell = GTK_CELL_RENDERER(cell.gobj());
    GtkTreeModel* model = data_model_->filter_model();
    SourceListItem* item = data_model_->item_at(iter);
    const bool row_visible =
        item && !(item->is_expandable() && data_model_->is_category(item, at_top_level(model, iter) ? 1 : 2));
    Glib::RefPtr<Gio::Icon> icon;
    bool reserve = false;
    int pixel_size = 0;
    if (row_visible) {
        if (&cell == icon_cell_) {
            icon = item->get_icon();
            reserve = item->get_reserve_icon_space();
            pixel_size = item->get_icon_pixel_size();
        } else {
            icon = item->get_activatable();
            pixel_size = 14;
        }
    }

    if (&cell == icon_cell_) {
        int xpad = 0;
        gtk_cell_renderer_get_padding(c_cell, &xpad, nullptr);
        gtk_cell_renderer_set_fixed_size(c_cell, get_icon_slot_size() + 2 * xpad, -1);
        const bool visible = row_visible && (icon || reserve);
        cell.set_visual_icon(visible ? icon : Glib::RefPtr<Gio::Icon>());
        cell.set_visual_size(get_icon_visual_size());
        cell.set_visual_own_colors(pixel_size > 0);
        gtk_cell_renderer_set_visible(c_cell, visible);
        return;
    }

    const int scale = std::max(1, get_scale_factor());
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    if (icon) {
        pixbuf = load_icon_pixbuf_with_size(icon, pixel_size * scale);
    }
    const bool shows_icon = row_visible && icon;
    if (row_visible) {
        gtk_cell_renderer_set_fixed_size(c_cell, shows_icon ? 18 : 6, -1);
        if (!shows_icon) {
            g_object_set(c_cell, "icon-name", nullptr, "pixbuf", nullptr, "surface", nullptr, "gicon", nullptr,
                         nullptr);
            gtk_cell_renderer_set_visible(c_cell, TRUE);
            return;
        }
    }
    cell.set_ink_offset(0);
    gtk_cell_renderer_set_visible(c_cell, shows_icon);
    if (!shows_icon) {
        g_object_set(c_cell, "icon-name", nullptr, "pixbuf", nullptr, "surface", nullptr, "gicon", nullptr, nullptr);
        return;
    }
    if (pixbuf) {
        // The surface for the pixbuf at this scale is made once.
        auto& loaded = icon_pixbuf_cache_[SourceListCellRendererIcon::icon_key(icon) + "|" +
                                          std::to_string(pixel_size * scale) + "|" +
                                          SourceListCellRendererIcon::icon_theme_stamp(*this)];
        auto& surface = loaded.surfaces[scale];
        if (!surface) {
            cairo_surface_t* made = gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), scale, get_window() ? get_window()->gobj() : nullptr);
            surface = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(made, true));
        }
        g_object_set(c_cell, "icon-name", nullptr, "gicon", nullptr, "pixbuf", nullptr, "surface", surface->cobj(),
                     nullptr);
        cell.set_ink_offset(static_cast<double>(get_ink_offset(pixbuf)) / (2.0 * scale));
    } else {
        g_object_set(c_cell, "icon-name", nullptr, "pixbuf", nullptr, "surface", nullptr, "gicon", icon->gobj(),
                     nullptr);
    }
}

// ---- Sizes from the font ----

double SourceListTree::get_font_pixel_size()
{
    if (font_pixel_size_ > 0) {
        return font_pixel_size_;
    }
    GtkStyleContext* context = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(context, gtk_style_context_get_state(context), "font", &font, nullptr);
    double size = 0;
    if (font) {
        size = pango_font_description_get_size(font) / 1024.0;
        if (!pango_font_description_get_size_is_absolute(font)) {
            double dpi = gdk_screen_get_resolution(gtk_widget_get_screen(GTK_WIDGET(gobj())));
            if (dpi <= 0) {
                dpi = 96;
            }
            size = size * dpi / 72.0;
        }
        pango_font_description_free(font);
    }
    font_pixel_size_ = size;
    return size;
}

int SourceListTree::get_icon_visual_size()
{
    return std::max(1, round_half_away(get_font_pixel_size() * 12.0 / 13.0));
}

int SourceListTree::get_icon_slot_size()
{
    return std::max(1, round_half_away(get_font_pixel_size() * 16.0 / 13.0));
}

// ---- Activatable icons ----

Glib::RefPtr<Gdk::Pixbuf> SourceListTree::load_icon_pixbuf_with_size(const Glib::RefPtr<Gio::Icon>& icon, int size)
{
    g_return_val_if_fail(icon, Glib::RefPtr<Gdk::Pixbuf>());
    if (size < 1) {
        return {};
    }
    const std::string key = SourceListCellRendererIcon::icon_key(icon) + "|" + std::to_string(size) + "|" +
                            SourceListCellRendererIcon::icon_theme_stamp(*this);
    if (auto found = icon_pixbuf_cache_.find(key); found != icon_pixbuf_cache_.end() && found->second.pixbuf) {
        return found->second.pixbuf;
    }
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    GdkPixbuf* pixbuf = nullptr;
    if (G_IS_THEMED_ICON(icon->gobj())) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon->gobj()));
        for (; names && *names && !pixbuf; ++names) {
            if (!**names) {
                continue;
            }
            const std::string path = std::string(resource_base_path) + "/icons/" + *names + ".svg";
            pixbuf = gdk_pixbuf_new_from_resource_at_scale(path.c_str(), size, size, TRUE, nullptr);
            if (!pixbuf) {
                pixbuf = gtk_icon_theme_load_icon(theme, *names, size, GTK_ICON_LOOKUP_GENERIC_FALLBACK, nullptr);
            }
        }
    }
    if (!pixbuf) {
        GtkIconInfo* info =
            gtk_icon_theme_lookup_by_gicon(theme, icon->gobj(), size, GTK_ICON_LOOKUP_GENERIC_FALLBACK);
        if (info) {
            pixbuf = gtk_icon_info_load_icon(info, nullptr);
            g_object_unref(info);
        }
    }
    if (!pixbuf) {
        return {};
    }
    auto loaded = Glib::wrap(pixbuf, false);
    icon_pixbuf_cache_[key].pixbuf = loaded;
    return loaded;
}

int SourceListTree::get_ink_offset(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf)
{
    g_return_val_if_fail(pixbuf, 0);
    if (auto found = icon_ink_offsets_.find(pixbuf->gobj()); found != icon_ink_offsets_.end()) {
        return found->second.second;
    }
    int offset = 0;
    if (pixbuf->get_has_alpha() && pixbuf->get_n_channels() == 4) {
        const int width = pixbuf->get_width();
        const int height = pixbuf->get_height();
        const int stride = pixbuf->get_rowstride();
        const guint8* pixels = pixbuf->get_pixels();
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < height; ++y) {
            const guint8* row = pixels + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                if (row[x * 4 + 3] >= 128) {
                    if (top < 0) {
                        top = y;
                    }
                    bottom = y;
                    break;
                }
            }
        }
        if (top >= 0) {
            offset = top + bottom + 1 - height;
        }
    }
    icon_ink_offsets_.emplace(pixbuf->gobj(), std::make_pair(pixbuf, offset));
    return offset;
}

// ---- Drawing and tooltips ----

bool SourceListTree::on_draw(const Cairo::RefPtr<Cairo::Context>& cr)
{
    const bool result = Gtk::TreeView::on_draw(cr);
    draw_dnd_insert_preview(cr);
    return result;
}

std::optional<Glib::ustring> SourceListTree::tooltip_markup(const SourceListItem& item)
{
    const auto& text = item.get_tooltip();
    if (!text) {
        // The name is plain text: escaped so that "&" or "<" show as typed.
        return Glib::Markup::escape_text(item.get_name());
    }
    if (text->empty()) {
        return std::nullopt;
    }
    return *text;
}

bool SourceListTree::on_query_tooltip(int x, int y, bool keyboard_tooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip)
{
    GtkTreeModel* model = nullptr;
    GtkTreePath* c_path = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_view_get_tooltip_context(gobj(), &x, &y, keyboard_tooltip, &model, &c_path, &iter)) {
        return false;
    }
    Gtk::TreeModel::Path path(c_path, false);
    SourceListItem* item = data_model_->item_at(&iter);
    if (!item) {
        return false;
    }
    auto* column = get_column(ITEM);
    Gdk::Rectangle area;
    get_cell_area(path, *column, area);
    set_tooltip_row(tooltip, path);

    const auto markup = tooltip_markup(*item);
    const bool shows = markup.has_value();
    if (shows) {
        tooltip->set_markup(*markup);
    }
    if (keyboard_tooltip) {
        return shows;
    }
    int bin_x = 0;
    int bin_y = 0;
    convert_widget_to_bin_window_coords(x, y, bin_x, bin_y);
    set_row_cell_data(path);
    const int cell_x = bin_x - area.get_x();
    if (over_cell(*column, path, *text_cell_, cell_x) || over_cell(*column, path, *icon_cell_, cell_x)) {
        return shows;
    }
    if (over_cell(*column, path, *activatable_cell_, cell_x)) {
        const Glib::ustring& activatable_tooltip = item->get_activatable_tooltip();
        if (activatable_tooltip.empty()) {
            return false;
        }
        tooltip->set_markup(activatable_tooltip);
        return true;
    }
    return false;
}

void SourceListTree::set_row_cell_data(const Gtk::TreeModel::Path& path)
{
    auto* column = get_column(ITEM);
    GtkTreeIter iter;
    if (!column || !gtk_tree_model_get_iter(data_model_->filter_model(), &iter, const_cast<GtkTreePath*>(path.gobj()))) {
        return;
    }
    const bool expanded = row_expanded(path);
    gtk_tree_view_column_cell_set_cell_data(column->gobj(), data_model_->filter_model(), &iter, FALSE, expanded);
}

} // namespace Ostrel
