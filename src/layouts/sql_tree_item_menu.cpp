// The context menu of an item row and its actions: open, overview, diagram,
// pin, export, import, new objects, copy script, clone, truncate, delete.
#include "layouts/sql_tree_item.hpp"

#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "layouts/item_clone_dialog.hpp"
#include "layouts/item_source_list.hpp"
#include "layouts/item_tree_view.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

namespace {

void append(Gtk::Menu& menu, const std::string& label, std::function<void()> action)
{
    auto* item = Gtk::manage(new Gtk::MenuItem(label));
    if (action)
        item->signal_activate().connect(std::move(action));
    menu.append(*item);
}

void separator(Gtk::Menu& menu)
{
    menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
}

// The entry `label` opening `sub`, or a new empty submenu.
Gtk::Menu* submenu(Gtk::Menu& menu, const std::string& label, Gtk::Menu* sub = nullptr)
{
    auto* item = Gtk::manage(new Gtk::MenuItem(label));
    if (!sub)
        sub = Gtk::manage(new Gtk::Menu());
    item->set_submenu(*sub);
    menu.append(*item);
    return sub;
}

} // namespace

std::unique_ptr<Gtk::Menu> SQLTreeItem::get_context_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    // Every handler holds the row: it stays alive as long as the menu does.
    auto self = std::static_pointer_cast<SQLTreeItem>(shared_from_this());
    SidebarHost& workspace = *workspace_;
    const auto type = item_->type;
    const bool sequence_or_type = type == SQL_ITEM_TYPE_SEQUENCE || type == SQL_ITEM_TYPE_USER_DEFINED;
    const bool documents = has_document_modes();

    append(*menu, "Open in new tab", [self]() { self->workspace_->open_in_new_tab(self->item_); });
    if (documents) {
        append(*menu, "Open Json",
               [self]() { self->open_document_mode(OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_JSON); });
        append(*menu, "Open Tree",
               [self]() { self->open_document_mode(OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_TREE); });
    } else if (!sequence_or_type) {
        append(*menu, "Open structure", [self]() { self->workspace_->open_structure(self->item_); });
    }
    separator(*menu);
    append(*menu, "Item overview", [self]() { self->workspace_->open_item_overview(self->item_->schema); });
    append(*menu, "Show Diagram", [self]() { self->workspace_->open_diagram(); });
    separator(*menu);
    if (item_->pinned)
        append(*menu, "Unpin from top", [self]() { self->unpin_from_top(); });
    else
        append(*menu, "Pin to top", [self]() { self->pin_to_top(); });
    separator(*menu);

    if (!sequence_or_type) {
        auto* export_menu = submenu(*menu, "Export");
        append(*export_menu, "Export Tables...", [self]() { self->export_tables(); });
        append(*export_menu, "Export this Table with Column Selection...",
               [self]() { self->export_with_column_selection(); });
        submenu(*menu, "Import", ItemSourceList::import_menu(workspace, item_));
        separator(*menu);
    }

    submenu(*menu, "New", ItemSourceList::new_items_menu(workspace));

    auto* copy_menu = submenu(*menu, "Copy Script As");
    append(*copy_menu, "CREATION", [self]() { self->copy_script_as_creation(); });
    append(*copy_menu, "DROP", [self]() { self->copy_script_as_drop(); });
    if (!sequence_or_type) {
        append(*copy_menu, "TRUNCATE", [self]() { self->copy_script_as_truncate(); });
        separator(*copy_menu);
        append(*copy_menu, "Select top 100", [self]() { self->copy_script_as_top_100(); });
    }
    separator(*menu);
    if (type == SQL_ITEM_TYPE_TABLE) {
        append(*menu, "Clone...", [self]() { self->open_clone_dialog(); });
        append(*menu, "Truncate...", [self]() { self->truncate_items(); });
    }
    append(*menu, "Delete...", [self]() { self->delete_selected_items(true); });
    menu->show_all();
    return menu;
}

void SQLTreeItem::pin_to_top()
{
    auto driver = workspace_->get_driver();
    auto conn = driver ? driver->conn : nullptr;
    SQLItemList items;
    for (const auto& row : command_rows()) {
        row->item_->pinned = true;
        items.push_back(row->item_);
    }
    if (!conn)
        return;
    auto favorites = conn->get_favorites().value_or(Models::ConnectionModel::TextList{});
    for (const auto& item : items) {
        const auto key = pin_key(*item);
        // An object without a schema has no key: nothing is stored for it.
        if (!key)
            continue;
        if (std::find(favorites.begin(), favorites.end(), *key) == favorites.end())
            favorites.push_back(*key);
    }
    conn->set_favorites(favorites);
    conn->save();
    if (auto* tabs = workspace_->get_sidebar_tabs())
        if (auto* tree = tabs->get_item_tree_view())
            tree->reload_items();
}

void SQLTreeItem::unpin_from_top()
{
    auto driver = workspace_->get_driver();
    auto conn = driver ? driver->conn : nullptr;
    std::vector<std::string> keys;
    for (const auto& row : command_rows()) {
        if (!row->item_)
            continue;
        row->item_->pinned = false;
        row->set_activatable(Glib::RefPtr<Gio::Icon>());
        if (auto key = pin_key(*row->item_))
            keys.push_back(*key);
    }
    if (!conn)
        return;
    Models::ConnectionModel::TextList kept;
    for (const auto& entry : conn->get_favorites().value_or(Models::ConnectionModel::TextList{}))
        if (std::find(keys.begin(), keys.end(), entry) == keys.end())
            kept.push_back(entry);
    conn->set_favorites(kept);
    conn->save();
    if (auto* tabs = workspace_->get_sidebar_tabs())
        if (auto* tree = tabs->get_item_tree_view())
            tree->reload_items();
}

void SQLTreeItem::export_tables()
{
    SQLItemList items;
    for (const auto& row : command_rows())
        items.push_back(row->item_);
    if (items.empty())
        items.push_back(item_);
    workspace_->open_export_multiple(items);
}

void SQLTreeItem::export_with_column_selection()
{
    if (item_->cached_columns.empty()) {
        if (auto driver = item_->get_driver()) {
            auto param = SQLQueryParam::create();
            param->limit = 1;
            driver->fetch_item_data(item_, param, [](const std::shared_ptr<SQLResult>&) {});
        }
    }
    workspace_->open_export_table(item_);
}

void SQLTreeItem::open_clone_dialog()
{
    auto* dialog =
        new ItemCloneDialog(workspace_->get_window(), "Clone table '" + item_->name + "'", item_->name + "_clone");
    auto self = std::static_pointer_cast<SQLTreeItem>(shared_from_this());
    dialog->signal_on_commit().connect([self](const std::string& name, bool with_data) {
        if (name.empty()) {
            self->workspace_->show_error("Cloned name must not be empty");
            return false;
        }
        if (name == self->item_->name) {
            self->workspace_->show_error("Cloned name must not the same as table name");
            return false;
        }
        self->set_icon(icon(TABLE_ICON_ALTERED));
        self->item_->will_clone = true;
        self->item_->will_clone_with_name = name;
        self->item_->will_clone_with_data = with_data;
        self->set_text_background_color(get_cell_bg_yellow());
        self->workspace_->refresh_change_actions();
        return true;
    });
    dialog->show();
    dialog->present();
}

void SQLTreeItem::truncate_items()
{
    for (const auto& row : command_rows()) {
        // Only tables can be emptied; views and other objects in the
        // selection stay unmarked.
        if (!row->item_ || row->item_->type != SQL_ITEM_TYPE_TABLE)
            continue;
        row->item_->will_truncate = true;
        row->set_text_background_color(get_cell_bg_yellow());
        row->set_icon(icon(TABLE_ICON_ALTERED));
    }
    workspace_->refresh_change_actions();
}

} // namespace Ostrel::Layouts
