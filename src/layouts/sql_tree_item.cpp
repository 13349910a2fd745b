#include "layouts/sql_tree_item.hpp"

#include "layouts/delete_items_dialog.hpp"
#include "layouts/item_source_list.hpp"
#include "layouts/item_tree_structure_dropdown.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"

#include <giomm/themedicon.h>

#include <map>

namespace Ostrel::Layouts {

SQLTreeItem::SQLTreeItem(const ItemPtr& item, SidebarHost& workspace, ItemSourceList& item_list)
    : SourceListExpandableItem(item ? item->name : ""), item_(item), workspace_(&workspace), item_list_(&item_list)
{
}

SQLTreeItem::~SQLTreeItem() = default;

std::shared_ptr<SQLTreeItem> SQLTreeItem::create(const ItemPtr& item, SidebarHost& workspace,
                                                 ItemSourceList& item_list, bool show_structure_in_tree)
{
    auto row = std::make_shared<SQLTreeItem>(item, workspace, item_list);
    row->show_structure_in_tree_ = show_structure_in_tree && row->supports_tree_structure();
    row->set_collapsible(row->show_structure_in_tree_);
    row->set_use_secondary_expander(row->show_structure_in_tree_);
    row->set_name(item->name);
    row->set_text_background_color("");
    row->update_item_appearance();
    if (row->show_structure_in_tree_) {
        row->dropdown_ = std::make_shared<ItemTreeStructureDropdown>(*row);
        row->dropdown_->initialize();
        if (item->structure_expanded)
            row->set_expanded(true);
    }
    SidebarHost* host = &workspace;
    std::weak_ptr<SQLItem> weak_item = item;
    row->signal_activated().connect([host, weak_item]() {
        if (auto target = weak_item.lock())
            host->make_tab_with_item_strong(target);
    });
    return row;
}

// ---- Appearance -------------------------------------------------------------

Glib::RefPtr<Gio::Icon> SQLTreeItem::icon(const char* name)
{
    static std::map<std::string, Glib::RefPtr<Gio::Icon>> icons;
    auto& icon = icons[name];
    if (!icon)
        icon = Gio::ThemedIcon::create(name);
    return icon;
}

std::string SQLTreeItem::get_cell_bg_red()
{
    return UIUtils::get_row_delete_color();
}

std::string SQLTreeItem::get_cell_bg_yellow()
{
    return UIUtils::get_theme_color_string("ContentModifiedBackground",
                                           is_dark_theme() ? "rgb(148,119,33)" : "rgb(255,255,117)");
}

std::string SQLTreeItem::get_cell_bg_green()
{
    return UIUtils::get_row_insert_color();
}

void SQLTreeItem::update_item_appearance()
{
    set_name(item_->last_name());
    apply_item_appearance(*this, *item_);
}

void SQLTreeItem::apply_item_appearance(SourceListItem& row, const SQLItem& item)
{
    const char* name = nullptr;
    switch (item.type) {
    case SQL_ITEM_TYPE_TABLE:
        name = item.will_insert                       ? TABLE_ICON_NEW
               : item.will_delete                     ? TABLE_ICON_DELETED
               : (item.will_truncate || item.will_clone) ? TABLE_ICON_ALTERED
                                                       : TABLE_ICON;
        break;
    case SQL_ITEM_TYPE_VIEW:
        name = VIEW_ICON;
        break;
    case SQL_ITEM_TYPE_MATERIALIZED_VIEW:
        name = MVIEW_ICON;
        break;
    case SQL_ITEM_TYPE_PROCEDURE:
        name = PROCEDURE_ICON;
        break;
    case SQL_ITEM_TYPE_FUNCTION:
        name = FUNCTION_ICON;
        break;
    case SQL_ITEM_TYPE_SEQUENCE:
        name = is_dark_theme() ? SEQUENCE_ICON_DARK : SEQUENCE_ICON;
        break;
    case SQL_ITEM_TYPE_USER_DEFINED:
        name = is_dark_theme() ? USER_DEFINED_ICON_DARK : USER_DEFINED_ICON;
        break;
    default:
        break;
    }
    if (name)
        row.set_icon(icon(name));
    if (item.will_insert)
        row.set_text_background_color(get_cell_bg_green());
    else if (item.will_delete)
        row.set_text_background_color(get_cell_bg_red());
    else if (item.will_truncate || item.will_clone || item.is_modified())
        row.set_text_background_color(get_cell_bg_yellow());
    else
        row.set_text_background_color("");
    row.set_activatable(item.pinned ? icon(TABLE_ICON_PINNED) : Glib::RefPtr<Gio::Icon>());
}

// ---- Columns ------------------------------------------------------------------

bool SQLTreeItem::supports_tree_structure() const
{
    return item_->type == SQL_ITEM_TYPE_TABLE || item_->type == SQL_ITEM_TYPE_VIEW ||
           item_->type == SQL_ITEM_TYPE_MATERIALIZED_VIEW;
}

void SQLTreeItem::sync_columns_from_item_structure_changes()
{
    if (dropdown_)
        dropdown_->sync_from_item_changes();
}

void SQLTreeItem::invalidate_loaded_columns()
{
    if (dropdown_)
        dropdown_->invalidate_loaded_columns();
}

void SQLTreeItem::delete_column_items(const ColumnList& columns)
{
    if (dropdown_)
        dropdown_->delete_columns(columns);
}

bool SQLTreeItem::allow_dnd_sorting()
{
    return dropdown_ && dropdown_->can_reorder_columns();
}

// ---- Document modes -------------------------------------------------------------

bool SQLTreeItem::has_document_modes() const
{
    if (item_->type != SQL_ITEM_TYPE_TABLE)
        return false;
    auto driver = item_->get_driver();
    if (!driver || !driver->conn)
        return false;
    const auto& name = driver->conn->get_db_driver();
    return name == std::optional<std::string>("MongoDB") || name == std::optional<std::string>("ElasticSearch");
}

void SQLTreeItem::open_document_mode(DocumentMode mode)
{
    if (!item_)
        return;
    workspace_->open_item(item_);
    workspace_->show_document_mode(item_, mode);
}

// ---- Selection and deletion --------------------------------------------------------

SQLTreeItem::RowList SQLTreeItem::get_selected_sql_sidebar_items() const
{
    RowList rows;
    for (const auto& row : item_list_->get_selecteds())
        if (auto item_row = std::dynamic_pointer_cast<SQLTreeItem>(row))
            rows.push_back(item_row);
    return rows;
}

SQLTreeItem::ItemPtr SQLTreeItem::get_sql_item_from_sidebar_item(const std::shared_ptr<SourceListItem>& row)
{
    auto item_row = std::dynamic_pointer_cast<SQLTreeItem>(row);
    return item_row ? item_row->item_ : nullptr;
}

SQLItemList SQLTreeItem::get_selected_sql_items() const
{
    SQLItemList items;
    for (const auto& row : get_selected_sql_sidebar_items())
        items.push_back(row->item_);
    return items;
}

bool SQLTreeItem::items_contains_item(const ItemPtr& item, const SQLItemList& items)
{
    for (const auto& candidate : items)
        if (candidate == item)
            return true;
    return false;
}

SQLTreeItem::RowList SQLTreeItem::command_rows()
{
    if (items_contains_item(item_, get_selected_sql_items()))
        return get_selected_sql_sidebar_items();
    return {std::static_pointer_cast<SQLTreeItem>(shared_from_this())};
}

void SQLTreeItem::delete_selected_items(bool confirm)
{
    for (const auto& column : item_list_->get_selected_column_items()) {
        if (column->get_parent().get() == this) {
            column->delete_selected_columns();
            return;
        }
    }
    const RowList rows = command_rows();
    auto driver = workspace_->get_driver();
    if (confirm && driver && driver->connection && driver->connection->get_foreign_key_checks_query(false)) {
        std::shared_ptr<SQLTreeItem> first;
        for (const auto& row : rows)
            if (row->item_->type == SQL_ITEM_TYPE_TABLE || row->item_->type == SQL_ITEM_TYPE_VIEW) {
                first = row;
                break;
            }
        if (first) {
            std::string title = "Delete tables";
            if (rows.size() == 1)
                title = "Delete " + Utils::ascii_lower(rows.front()->item_->type_string()) + " '" +
                        rows.front()->item_->name + "'";
            auto* dialog = new DeleteItemsDialog(workspace_->get_window(), title);
            auto self = std::static_pointer_cast<SQLTreeItem>(shared_from_this());
            dialog->signal_confirmed().connect([self, rows](bool ignore_foreign_key, bool cascade) {
                self->mark_items_deleted(rows, ignore_foreign_key, cascade);
            });
            dialog->show();
            return;
        }
    }
    mark_items_deleted(rows, false, false);
}

void SQLTreeItem::mark_items_deleted(const RowList& rows, bool ignore_foreign_key, bool cascade)
{
    for (const auto& row : rows) {
        if (!row)
            continue;
        auto& item = *row->item_;
        item.will_delete = true;
        item.will_ignore_foreign_key = ignore_foreign_key;
        item.will_cascade = cascade;
        if (item.will_insert) {
            workspace_->cleanup_tabs();
            continue;
        }
        row->set_text_background_color(get_cell_bg_red());
        row->set_icon(icon(TABLE_ICON_DELETED));
    }
    workspace_->refresh_change_actions();
}

std::optional<std::string> SQLTreeItem::pin_key(const SQLItem& item)
{
    if (item.schema.empty())
        return std::nullopt;
    return item.schema + "." + item.schema + "." + item.name;
}

} // namespace Ostrel::Layouts
