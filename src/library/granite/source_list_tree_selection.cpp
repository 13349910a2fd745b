// SourceListTree: selection, mouse and keys, expansion kept in step with the
// items, in-place editing of names, activation and context menus.
#include "library/granite/source_list_tree.hpp"

#include "library/granite/source_list.hpp"
#include "library/granite/source_list_drag_source.hpp"

#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <cmath>

namespace Ostrel {

// ---- Selection ----

gboolean SourceListTree::select_func(GtkTreeSelection*, GtkTreeModel* model, GtkTreePath* path,
                                     gboolean currently_selected, gpointer self)
{
    auto* tree = static_cast<SourceListTree*>(self);
    if (tree->keep_current_multi_selection_during_primary_press_ && currently_selected) {
        return FALSE;
    }
    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter(model, &iter, path)) {
        return FALSE;
    }
    SourceListItem* item = tree->data_model_->item_at(&iter);
    if (!item) {
        return FALSE;
    }
    if (tree->data_model_->is_category(item, gtk_tree_path_get_depth(path))) {
        return FALSE;
    }
    return item->get_selectable();
}

void SourceListTree::schedule_set_multiples()
{
    Glib::signal_timeout().connect(sigc::mem_fun(*this, &SourceListTree::set_multiples), 2);
}

void SourceListTree::on_cursor_changed()
{
    schedule_set_multiples();
    const auto& rows = selected_rows();
    if (rows.size() == 1) {
        auto item = data_model_->get_item_from_path(rows.front());
        if (item != selected_) {
            selected_ = item;
            signal_item_selected_.emit(selected_);
        }
    }
    Gtk::TreeView::on_cursor_changed();
}

void SourceListTree::on_select_all()
{
    schedule_set_multiples();
}

const std::vector<Gtk::TreeModel::Path>& SourceListTree::selected_rows()
{
    // Listing the selection walks every shown row: it is done once per
    // change of the selection.
    if (selected_rows_serial_ != selection_serial_) {
        selected_rows_ = get_selection()->get_selected_rows();
        selected_rows_serial_ = selection_serial_;
    }
    return selected_rows_;
}

bool SourceListTree::set_multiples()
{
    if (is_destroyed_) {
        return false;
    }
    selecteds_.clear();
    for (const auto& path : selected_rows()) {
        if (auto item = data_model_->get_item_from_path(path)) {
            selecteds_.push_back(std::move(item));
        }
    }
    return false;
}

Gtk::TreeModel::Path SourceListTree::get_selected_path()
{
    const auto& rows = selected_rows();
    return rows.size() == 1 ? rows.front() : Gtk::TreeModel::Path();
}

std::vector<Gtk::TreeModel::Path> SourceListTree::get_selected_paths()
{
    return selected_rows();
}

void SourceListTree::set_selected_item(const std::shared_ptr<SourceListItem>& item)
{
    set_selected(item, true);
    signal_notify_.emit("selected-item");
}

void SourceListTree::set_selected_items(const std::vector<std::shared_ptr<SourceListItem>>& items)
{
    set_selecteds(items, true);
    signal_notify_.emit("selected-items");
}

void SourceListTree::set_selected(const std::shared_ptr<SourceListItem>& item, bool scroll)
{
    if (!item) {
        get_selection()->unselect_all();
        selected_ = nullptr;
        signal_item_selected_.emit(nullptr);
        return;
    }
    if (!item->get_selectable()) {
        return;
    }
    if (scroll) {
        scroll_to_item(item);
    }
    const Gtk::TreeModel::Path path = data_model_->get_item_path(item);
    if (!path.empty()) {
        set_cursor(path, *get_column(ITEM), *text_cell_, false);
    }
}

void SourceListTree::set_selecteds(const std::vector<std::shared_ptr<SourceListItem>>& items, bool scroll)
{
    if (items.empty()) {
        set_selected(nullptr, scroll);
        return;
    }
    // Placing the cursor selects that row alone; the rows placed before
    // are selected again after each placement.
    std::vector<Gtk::TreeModel::Path> placed;
    for (const auto& item : items) {
        if (!item || !item->get_selectable()) {
            continue;
        }
        const Gtk::TreeModel::Path path = data_model_->get_item_path(item);
        if (path.empty()) {
            continue;
        }
        set_cursor(path, *get_column(ITEM), *text_cell_, false);
        for (const auto& earlier : placed) {
            get_selection()->select(earlier);
        }
        placed.push_back(path);
    }
    if (scroll && items.front()) {
        scroll_to_item(items.front());
    }
}

bool SourceListTree::scroll_to_item(const std::shared_ptr<SourceListItem>& item, bool use_align, float row_align)
{
    g_return_val_if_fail(item != nullptr, false);
    const Gtk::TreeModel::Path path = data_model_->get_item_path(item);
    if (path.empty()) {
        return false;
    }
    gtk_tree_view_scroll_to_cell(gobj(), const_cast<GtkTreePath*>(path.gobj()), nullptr, use_align, row_align, 0);
    return true;
}

// ---- Presses and keys ----

bool SourceListTree::path_is_category(const std::shared_ptr<SourceListItem>& item,
                                      const Gtk::TreeModel::Path& path) const
{
    return item && data_model_->is_category(item.get(), static_cast<int>(path.size()));
}

bool SourceListTree::is_double_press_on(GdkEventButton* event, const Gtk::TreeModel::Path& path)
{
    int double_click_time = 400;
    int double_click_distance = 5;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(gobj())), "gtk-double-click-time", &double_click_time,
                 "gtk-double-click-distance", &double_click_distance, nullptr);
    const bool result = !last_press_path_.empty() && last_press_path_ == path &&
                        event->time - last_press_time_ <= static_cast<guint32>(double_click_time) &&
                        std::abs(event->x - last_press_x_) <= double_click_distance &&
                        std::abs(event->y - last_press_y_) <= double_click_distance;
    last_press_time_ = event->time;
    last_press_x_ = event->x;
    last_press_y_ = event->y;
    last_press_path_ = result ? Gtk::TreeModel::Path() : path;
    return result;
}

bool SourceListTree::on_button_press_event(GdkEventButton* event)
{
    auto bin = get_bin_window();
    if (!bin || event->window != bin->gobj()) {
        return Gtk::TreeView::on_button_press_event(event);
    }
    bool keep_selection = false;
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    int cell_x = 0;
    int cell_y = 0;
    const int x = static_cast<int>(event->x);
    const int y = static_cast<int>(event->y);
    if (!get_path_at_pos(x, y, path, column, cell_x, cell_y)) {
        if (event->button == 3 && event->type == GDK_BUTTON_PRESS) {
            popup_context_menu(nullptr, event);
        }
    } else {
        auto item = data_model_->get_item_from_path(path);
        auto* item_column = get_column(ITEM);
        Gdk::Rectangle area;
        get_cell_area(path, *item_column, area);
        const int rel_x = x - area.get_x();
        if (item && column == item_column) {
            if (event->type == GDK_2BUTTON_PRESS && edited_ == item && get_editing()) {
                return true; // the double press that started this edit
            }
            stop_editing();
            set_row_cell_data(path);
            const bool category = path_is_category(item, path);
            if (event->button == 3 && event->type == GDK_BUTTON_PRESS) {
                popup_context_menu(item, event);
                return true;
            }
            if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
                // A second press on the name of an editable row starts
                // editing before GTK turns it into a row activation.
                if (is_double_press_on(event, path) && !category && item->get_editable() &&
                    item->get_selectable() && over_cell(*item_column, path, *text_cell_, rel_x)) {
                    if (start_editing_item(item)) {
                        return true;
                    }
                    set_row_cell_data(path);
                }
                if (item->is_expandable()) {
                    unselectable_item_clicked_ =
                        category || (!item->get_selectable() && !over_cell(*item_column, path, *activatable_cell_, rel_x));
                    if (!unselectable_item_clicked_ &&
                        (over_primary_expander(*item_column, path, rel_x) ||
                         over_secondary_expander(*item_column, path, rel_x, item)) &&
                        toggle_expansion(std::static_pointer_cast<SourceListExpandableItem>(item))) {
                        return true;
                    }
                }
                keep_selection = should_keep_current_multi_selection_for_primary_press(event, path, item);
            } else if (event->button == 1 && event->type == GDK_2BUTTON_PRESS) {
                if (!category && item->get_editable() && item->get_selectable() &&
                    over_cell(*item_column, path, *text_cell_, rel_x) && start_editing_item(item)) {
                    return true;
                }
            }
        }
    }
    keep_current_multi_selection_during_primary_press_ = keep_selection;
    const bool result = Gtk::TreeView::on_button_press_event(event);
    keep_current_multi_selection_during_primary_press_ = false;
    return result;
}

bool SourceListTree::should_keep_current_multi_selection_for_primary_press(GdkEventButton* event,
                                                                           const Gtk::TreeModel::Path& path,
                                                                           const std::shared_ptr<SourceListItem>& item)
{
    if (!source_list_ || !source_list_->get_keep_multi_selection_on_primary_press_for_draggable_rows()) {
        return false;
    }
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 ||
        (event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK))) {
        return false;
    }
    auto selection = get_selection();
    if (!selection->is_selected(path) || selection->count_selected_rows() < 2) {
        return false;
    }
    auto* source = dynamic_cast<SourceListDragSource*>(item.get());
    return source && source->draggable();
}

bool SourceListTree::on_button_release_event(GdkEventButton* event)
{
    auto bin = get_bin_window();
    if (unselectable_item_clicked_ && bin && event->window == bin->gobj()) {
        unselectable_item_clicked_ = false;
        Gtk::TreeModel::Path path;
        if (get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path)) {
            auto item = data_model_->get_item_from_path(path);
            if (item && item->is_expandable() && (!item->get_selectable() || path_is_category(item, path))) {
                toggle_expansion(std::static_pointer_cast<SourceListExpandableItem>(item));
            }
        }
    }
    return Gtk::TreeView::on_button_release_event(event);
}

bool SourceListTree::on_key_release_event(GdkEventKey* event)
{
    const auto modifiers = gtk_accelerator_get_default_mod_mask();
    if (event->keyval == GDK_KEY_F2 && !(event->state & modifiers) && selected_ && selected_->get_editable()) {
        start_editing_item(selected_);
    }
    return Gtk::TreeView::on_key_release_event(event);
}

bool SourceListTree::on_popup_menu()
{
    return popup_context_menu(nullptr, nullptr);
}

bool SourceListTree::popup_context_menu(const std::shared_ptr<SourceListItem>& item, GdkEventButton* event)
{
    std::unique_ptr<Gtk::Menu> menu;
    if (item) {
        menu = item->get_context_menu();
    } else if (source_list_) {
        menu = source_list_->get_context_menu();
    }
    if (!menu) {
        return false;
    }
    // The last menu shown stays alive until the next one replaces it.
    context_menu_ = std::move(menu);
    context_menu_->attach_to_widget(*this);
    context_menu_->show_all();
    context_menu_->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
    if (!event) {
        context_menu_->select_first(false);
    }
    return true;
}

// ---- Hit tests ----

bool SourceListTree::over_cell(Gtk::TreeViewColumn& column, const Gtk::TreeModel::Path&, Gtk::CellRenderer& cell,
                               int x)
{
    int start = 0;
    int width = 0;
    if (!column.get_cell_position(cell, start, width)) {
        return false;
    }
    return start < x && x < start + width;
}

int SourceListTree::get_cell_width(Gtk::CellRenderer& cell)
{
    int minimum = 0;
    int natural = 0;
    cell.get_preferred_width(*this, minimum, natural);
    return minimum;
}

bool SourceListTree::over_primary_expander(Gtk::TreeViewColumn& column, const Gtk::TreeModel::Path& path, int x)
{
    GtkTreeIter iter;
    GtkTreeModel* model = data_model_->filter_model();
    if (!gtk_tree_model_get_iter(model, &iter, const_cast<GtkTreePath*>(path.gobj()))) {
        return false;
    }
    fill_expander_cell(*primary_expander_cell_, model, &iter);
    if (!primary_expander_cell_->get_visible() || !primary_expander_cell_->property_is_expander().get_value() ||
        !gtk_tree_model_iter_has_child(model, &iter)) {
        return false;
    }
    auto* spacer = spacer_cell(static_cast<int>(path.size()));
    if (!spacer) {
        return false;
    }
    int spacer_start = 0;
    int spacer_width = 0;
    if (!column.get_cell_position(*spacer, spacer_start, spacer_width)) {
        return false;
    }
    const int width = get_cell_width(*primary_expander_cell_) + 1;
    Gtk::TextDirection direction = get_direction();
    if (direction == Gtk::TEXT_DIR_NONE) {
        direction = Gtk::Widget::get_default_direction();
    }
    if (direction != Gtk::TEXT_DIR_RTL) {
        const int start = spacer_start + spacer_width;
        return start <= x && x <= start + width;
    }
    return spacer_start - width <= x && x <= spacer_start;
}

bool SourceListTree::over_secondary_expander(Gtk::TreeViewColumn& column, const Gtk::TreeModel::Path& path, int x,
                                             const std::shared_ptr<SourceListItem>& item)
{
    auto* expandable = item ? item->as_expandable() : nullptr;
    if (!expandable || !expandable->get_use_secondary_expander()) {
        return false;
    }
    GtkTreeIter iter;
    GtkTreeModel* model = data_model_->filter_model();
    if (!gtk_tree_model_get_iter(model, &iter, const_cast<GtkTreePath*>(path.gobj()))) {
        return false;
    }
    fill_expander_cell(*secondary_expander_cell_, model, &iter);
    if (!secondary_expander_cell_->get_visible() || !gtk_tree_model_iter_has_child(model, &iter)) {
        return false;
    }
    return over_cell(column, path, *secondary_expander_cell_, x);
}

// ---- Expansion ----

void SourceListTree::enable_item_property_monitor()
{
    if (data_model_ && !item_updated_connection_.connected()) {
        item_updated_connection_ =
            data_model_->signal_item_updated().connect(sigc::mem_fun(*this, &SourceListTree::on_model_item_updated));
    }
}

void SourceListTree::disable_item_property_monitor()
{
    item_updated_connection_.disconnect();
}

void SourceListTree::set_root(const std::shared_ptr<SourceListExpandableItem>& root)
{
    disable_item_property_monitor();
    unset_model();
    data_model_->set_root(root);
    set_model(data_model_);
    // A view given a model has no row selected: the first listing of the
    // selection (the cursor is set when the tree takes the focus) need not
    // walk every shown row to find that out.
    selected_rows_.clear();
    selected_rows_serial_ = selection_serial_;
    enable_item_property_monitor();
    if (!root) {
        return;
    }
    // The model is new to the view, so every row starts collapsed and a
    // collapsed group's update_expansion() would only add the spacer of
    // level 2 when its row shows. Its row is not looked up: finding a row
    // makes the filter build the level below it, which a collapsed group
    // does not need. Level 2 is the first spacer the loop would add.
    GtkTreeModel* model = data_model_->filter_model();
    GtkTreeIter iter;
    for (bool more = gtk_tree_model_iter_children(model, &iter, nullptr); more;
         more = gtk_tree_model_iter_next(model, &iter)) {
        SourceListItem* item = data_model_->item_at(&iter);
        if (item && item->is_expandable()) {
            add_spacer_cell_for_level(2, true);
            break;
        }
    }
    for (const auto& child : root->children()) {
        if (child->is_expandable() && child->as_expandable()->get_expanded()) {
            update_expansion(std::static_pointer_cast<SourceListExpandableItem>(child));
        }
    }
}

void SourceListTree::on_model_item_updated(const std::shared_ptr<SourceListItem>& item)
{
    if (item->is_expandable()) {
        update_expansion(std::static_pointer_cast<SourceListExpandableItem>(item));
    }
}

void SourceListTree::update_expansion(const std::shared_ptr<SourceListExpandableItem>& item)
{
    g_return_if_fail(item != nullptr);
    const Gtk::TreeModel::Path path = data_model_->get_item_path(item);
    if (path.empty()) {
        return;
    }
    add_spacer_cell_for_level(static_cast<int>(path.size()) + 1, true);
    if (!item->get_expanded()) {
        collapse_row(path);
        return;
    }
    if (row_expanded(path)) {
        return;
    }
    expand_row(path, false);
    if (selected_ && selected_->get_parent() == item) {
        set_selected(selected_, true);
    }
    for (const auto& child : item->children()) {
        if (child->is_expandable()) {
            update_expansion(std::static_pointer_cast<SourceListExpandableItem>(child));
        }
    }
}

void SourceListTree::item_follows_row(const Gtk::TreeModel::iterator& iter, bool expanded)
{
    SourceListItem* item = data_model_->item_at(iter.gobj());
    if (!item || !item->is_expandable()) {
        g_warning("item != NULL");
        return;
    }
    // When the item already reads so there is nothing to tell anyone.
    auto* expandable = item->as_expandable();
    if (expandable->get_expanded() != expanded) {
        disable_item_property_monitor();
        expandable->set_expanded(expanded);
        enable_item_property_monitor();
    }
}

void SourceListTree::on_row_expanded(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path)
{
    item_follows_row(iter, true);
    Gtk::TreeView::on_row_expanded(iter, path);
}

void SourceListTree::on_row_collapsed(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path)
{
    item_follows_row(iter, false);
    Gtk::TreeView::on_row_collapsed(iter, path);
}

bool SourceListTree::toggle_expansion(const std::shared_ptr<SourceListExpandableItem>& item)
{
    g_return_val_if_fail(item != nullptr, false);
    if (!item->get_collapsible()) {
        return false;
    }
    item->set_expanded(!item->get_expanded());
    return true;
}

// ---- Activation ----

void SourceListTree::on_row_activated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column)
{
    if (column == get_column(ITEM)) {
        if (auto item = data_model_->get_item_from_path(path)) {
            item->emit_activated();
        }
    }
    Gtk::TreeView::on_row_activated(path, column);
}

std::shared_ptr<SourceListItem> SourceListTree::get_item_from_path_string(const Glib::ustring& path)
{
    Gtk::TreeModel::Path tree_path(path);
    if (tree_path.empty()) {
        return nullptr;
    }
    return data_model_->get_item_from_path(tree_path);
}

void SourceListTree::on_activatable_activated(const Glib::ustring& path)
{
    auto item = get_item_from_path_string(path);
    if (item && item->get_activatable()) {
        item->emit_action_activated();
    }
}

// ---- Editing ----

bool SourceListTree::start_editing_item(const std::shared_ptr<SourceListItem>& item)
{
    g_return_val_if_fail(item != nullptr, false);
    if (!item->get_editable()) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_tree_start_editing_item", "item.editable");
        return false;
    }
    if (!item->get_selectable()) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_tree_start_editing_item", "item.selectable");
        return false;
    }
    if (edited_ == item && get_editing()) {
        return false;
    }
    const Gtk::TreeModel::Path path = data_model_->get_item_path(item);
    if (path.empty()) {
        g_warning("Could not edit \"%s\": path not found", item->get_name().c_str());
        return get_editing();
    }
    edited_ = item;
    text_cell_->property_editable() = true;
    set_cursor(path, *get_column(ITEM), *text_cell_, true);
    return get_editing();
}

void SourceListTree::stop_editing()
{
    if (get_editing() && edited_) {
        const Gtk::TreeModel::Path path = data_model_->get_item_path(edited_);
        if (!path.empty()) {
            set_cursor(path, *get_column(ITEM), *text_cell_, false);
        }
    }
}

void SourceListTree::on_editing_started(Gtk::CellEditable* editable, const Glib::ustring&)
{
    auto* entry = dynamic_cast<Gtk::Entry*>(editable);
    if (!entry) {
        return;
    }
    editing_done_connection_.disconnect();
    editable_entry_ = entry;
    editing_done_connection_ = entry->signal_editing_done().connect(sigc::mem_fun(*this, &SourceListTree::on_editing_done));
    entry->set_editable(true);
}

void SourceListTree::on_editing_done()
{
    if (edited_ && edited_->get_editable() && text_cell_->property_editable().get_value() && editable_entry_) {
        const auto item = edited_;
        item->emit_edited(editable_entry_->get_text());
    }
    on_editing_canceled();
}

void SourceListTree::on_editing_canceled()
{
    if (editable_entry_) {
        editable_entry_->set_editable(false);
        editing_done_connection_.disconnect();
        editable_entry_ = nullptr;
    }
    text_cell_->property_editable() = false;
    edited_ = nullptr;
}

} // namespace Ostrel
