// The state of the schema-object tree and the operations on it: rebuilding
// from the facade's root item, the item map, selection, refresh of a row,
// the Delete keys, and the failure and cleaned states.
#include "layouts/item_tree_view.hpp"

#include "layouts/item_tree_structure_dropdown.hpp"
#include "layouts/sql_expandable_tree_item.hpp"
#include "layouts/sql_tree_item.hpp"
#include "logger.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <cstdio>
#include <unordered_set>

namespace Ostrel::Layouts {

ItemTreeView::ItemTreeView(SidebarHost& workspace, SidebarTabs& tab_view)
    : Gtk::Grid(), workspace_(&workspace), tab_view_(&tab_view), item_list_(workspace)
{
    set_orientation(Gtk::ORIENTATION_VERTICAL);
    set_column_homogeneous(true);
    build_ui();
}

ItemTreeView::~ItemTreeView()
{
    // Nothing opens while the list goes.
    item_selected_.disconnect();
    cancel_pending_loads();
    // The rows hold the workspace and the list; break the tree first.
    if (auto root = item_list_.get_root())
        clear_sidebar_item(root);
}

// ---- Rebuilding -----------------------------------------------------------------

void ItemTreeView::remember_expanded_structure_dropdowns()
{
    expanded_structure_dropdowns_.clear();
    auto root = item_list_.get_root();
    if (!root)
        return;
    for (const auto& section : root->children()) {
        auto* expandable = section->as_expandable();
        if (!expandable)
            continue;
        for (const auto& row : expandable->children()) {
            auto item_row = std::dynamic_pointer_cast<SQLTreeItem>(row);
            if (item_row && item_row->get_expanded() && item_row->has_structure_dropdown())
                expanded_structure_dropdowns_.insert(get_structure_dropdown_id(*item_row->get_item()));
        }
    }
}

std::string ItemTreeView::get_structure_dropdown_id(const SQLItem& item)
{
    return std::to_string(static_cast<int>(item.type)) + "|" + item.schema + "|" + item.name;
}

bool ItemTreeView::should_restore_structure_dropdown(const SQLItem& item) const
{
    return expanded_structure_dropdowns_.count(get_structure_dropdown_id(item)) > 0;
}

std::optional<std::string> ItemTreeView::pin_key(const SQLItem& item) const
{
    return SQLTreeItem::pin_key(item);
}

void ItemTreeView::attach_toolbar()
{
    if (button_grid_.get_visible() || button_grid_.get_parent()) {
        if (button_grid_.get_parent())
            remove(button_grid_);
        button_grid_.hide();
    }
    if (!toolbar_.get_parent()) {
        attach(toolbar_, 0, 3, 1, 1);
        toolbar_.show();
        show_all();
        if (database_search_view_ && database_search_view_->get_visible()) {
            search_box_.hide();
            item_list_.hide();
        }
    }
}

void ItemTreeView::reload_items()
{
    remember_expanded_structure_dropdowns();
    attach_toolbar();

    auto driver = workspace_->get_driver();
    if (!driver)
        return;
    update_schema_selector_visibility();
    auto root = driver->root;
    if (!root || root->children.empty())
        return;
    const std::string keyword = get_search_bar().get_text();

    // Pinned marks from the connection's favorites.
    auto tables = get_driver_section(SQL_ITEM_TYPE_TABLE_SECTION);
    if (tables && !tables->children.empty() && driver->conn && driver->conn->get_favorites()) {
        const auto& favorites = *driver->conn->get_favorites();
        const std::unordered_set<std::string> keys(favorites.begin(), favorites.end());
        for (const auto& child : tables->children) {
            const auto key = pin_key(*child);
            child->pinned = key && keys.count(*key) > 0;
        }
    }

    auto new_root = SQLExpandableTreeItem::create(root, *workspace_, item_list_);
    new_root->expand(keyword, true);
    replace_sidebar_tree(new_root);
    populate_item_map();
    ++rebuild_count_;
    workspace_->refresh_change_actions();
}

void ItemTreeView::replace_sidebar_tree(const std::shared_ptr<SourceListExpandableItem>& root)
{
    item_selected_.block();
    auto previous = item_list_.get_root();
    item_list_.set_root(root);
    item_map_.clear();
    if (previous && previous != root)
        clear_sidebar_item(previous);
    item_selected_.unblock();
}

void ItemTreeView::clear_sidebar_item(const std::shared_ptr<SourceListExpandableItem>& row)
{
    for (const auto& child : row->get_children())
        if (child->as_expandable())
            clear_sidebar_item(std::static_pointer_cast<SourceListExpandableItem>(child));
    row->clear();
}

void ItemTreeView::populate_item_map()
{
    item_map_.clear();
    auto root = item_list_.get_root();
    if (!root)
        return;
    for (const auto& section : root->children()) {
        if (!std::dynamic_pointer_cast<SQLExpandableTreeItem>(section))
            continue;
        for (const auto& row : section->as_expandable()->children())
            if (auto item_row = std::dynamic_pointer_cast<SQLTreeItem>(row))
                item_map_[item_row->get_item()] = item_row;
    }
}

// ---- Rows and selection ------------------------------------------------------------

bool ItemTreeView::selection_belongs_to_tree_item(const std::shared_ptr<SQLTreeItem>& row)
{
    if (item_list_.get_selected() == row)
        return true;
    for (const auto& selected : item_list_.get_selecteds())
        if (selected->get_parent() == row)
            return true;
    return false;
}

void ItemTreeView::update_sidebar_item(const ItemPtr& item, bool invalidate_structure)
{
    if (!item) {
        g_warning("%s", "update_sidebar_item: item != NULL");
        return;
    }
    auto found = item_map_.find(item);
    if (found == item_map_.end())
        return;
    auto row = found->second;
    row->update_item_appearance();
    if (!invalidate_structure)
        return;
    const bool selected = selection_belongs_to_tree_item(row);
    item_selected_.block();
    if (row->get_expanded())
        row->sync_columns_from_item_structure_changes();
    row->invalidate_loaded_columns();
    if (selected)
        item_list_.set_selected(row);
    item_selected_.unblock();
}

void ItemTreeView::select_sidebar_item(const ItemPtr& item)
{
    if (!item) {
        g_warning("%s", "select_sidebar_item: item != NULL");
        return;
    }
    auto found = item_map_.find(item);
    if (found == item_map_.end())
        return;
    item_selected_.block();
    item_list_.set_selected(found->second);
    item_selected_.unblock();
}

void ItemTreeView::clear_selection()
{
    item_selected_.block();
    item_list_.set_selected(nullptr);
    item_selected_.unblock();
}

void ItemTreeView::handle_select_item(const std::shared_ptr<SourceListItem>& row)
{
    if (auto item_row = std::dynamic_pointer_cast<SQLTreeItem>(row))
        workspace_->open_item(item_row->get_item());
}

void ItemTreeView::remove_staged_item(const ItemPtr& item)
{
    if (!item) {
        g_warning("%s", "remove_staged_item: item != NULL");
        return;
    }
    auto driver = workspace_->get_driver();
    if (!driver || !driver->root)
        return;
    for (const auto& section : driver->root->children) {
        auto& children = section->children;
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (*it == item) {
                children.erase(it);
                reload_items();
                return;
            }
        }
    }
}

ItemTreeView::ItemPtr ItemTreeView::get_driver_section(SQLItemType type) const
{
    auto driver = workspace_->get_driver();
    if (!driver || !driver->root)
        return nullptr;
    for (const auto& child : driver->root->children)
        if (child->type == type)
            return child;
    return nullptr;
}

std::shared_ptr<SQLExpandableTreeItem> ItemTreeView::get_sidebar_section(SQLItemType type)
{
    auto root = item_list_.get_root();
    if (!root)
        return nullptr;
    for (const auto& child : root->children()) {
        auto section = std::dynamic_pointer_cast<SQLExpandableTreeItem>(child);
        if (section && section->get_item() && section->get_item()->type == type)
            return section;
    }
    return nullptr;
}

void ItemTreeView::select_last_sidebar_item_in_section(SQLItemType type)
{
    auto section = get_sidebar_section(type);
    if (!section)
        return;
    auto last = item_list_.get_last_child(section);
    if (last)
        item_list_.set_selected(last);
}

bool ItemTreeView::connection_hides_function_section() const
{
    auto driver = workspace_->get_driver();
    return driver && driver->conn && driver->conn->get_hide_function_section() == 1;
}

// ---- Keys ---------------------------------------------------------------------------

bool ItemTreeView::handle_item_list_key_press(GdkEventKey* event)
{
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return false;
    if (event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_BackSpace ||
        event->keyval == GDK_KEY_KP_Delete) {
        if (item_list_.get_editing())
            return false;
        return delete_selected_sidebar_item();
    }
    return false;
}

bool ItemTreeView::delete_selected_sidebar_item()
{
    auto columns = item_list_.get_selected_column_items();
    if (!columns.empty()) {
        columns.front()->delete_selected_columns();
        return true;
    }
    for (const auto& row : item_list_.get_selecteds()) {
        if (auto item_row = std::dynamic_pointer_cast<SQLTreeItem>(row)) {
            item_row->delete_selected_items(false);
            return true;
        }
    }
    return false;
}

// ---- States ---------------------------------------------------------------------------

void ItemTreeView::cancel_pending_loads()
{
    if (search_timeout_id_ != 0) {
        g_source_remove(search_timeout_id_);
        search_timeout_id_ = 0;
    }
}

void ItemTreeView::restart_search_timer()
{
    cancel_pending_loads();
    search_timeout_id_ = g_timeout_add(
        300,
        [](gpointer self) -> gboolean {
            auto* view = static_cast<ItemTreeView*>(self);
            view->search_timeout_id_ = 0;
            view->reload_items();
            return G_SOURCE_REMOVE;
        },
        this);
}

void ItemTreeView::show_action_buttons()
{
    retry_button_.set_label("Retry");
    retry_button_.set_sensitive(true);
    if (toolbar_.get_parent()) {
        remove(toolbar_);
        toolbar_.hide();
    }
    if (!button_grid_.get_parent()) {
        attach(button_grid_, 0, 3, 1, 1);
        button_grid_.show();
        show_all();
        update_schema_selector_visibility();
    }
}

void ItemTreeView::show_retrying()
{
    retry_button_.set_sensitive(false);
    retry_button_.set_label("Retrying...");
}

void ItemTreeView::close_connection()
{
    workspace_->confirm_stop_tasks(
        OSTREL_TASK_STOP_ACTION_LOGOUT,
        [this]() {
            workspace_->close_connection();
            if (button_grid_.get_parent()) {
                button_grid_.hide();
                remove(button_grid_);
            }
        },
        nullptr);
}

void ItemTreeView::clean()
{
    cancel_pending_loads();
    if (database_search_view_) {
        remove(*database_search_view_);
        database_search_view_.reset();
        search_box_.set_no_show_all(false);
        item_list_.set_no_show_all(false);
        search_box_.show();
        item_list_.show();
    }
    if (toolbar_.get_parent()) {
        toolbar_.hide();
        remove(toolbar_);
    }
    if (button_grid_.get_parent()) {
        button_grid_.hide();
        remove(button_grid_);
    }
    replace_sidebar_tree(SourceListExpandableItem::create(""));
}

} // namespace Ostrel::Layouts
