#include "layouts/item_source_list.hpp"

#include "drivers/sql_schema.hpp"

#include "layouts/item_tree_structure_dropdown.hpp"
#include "layouts/item_tree_view.hpp"
#include "layouts/sidebar_host.hpp"
#include "layouts/sidebar_support.hpp"
#include "layouts/sql_tree_item.hpp"
#include "models/driver_model.hpp"
#include "services/setting_service.hpp"

#include <unordered_set>

namespace Ostrel::Layouts {

namespace {

Gtk::MenuItem* append_item(Gtk::Menu& menu, const std::string& label, std::function<void()> action)
{
    auto* item = Gtk::manage(new Gtk::MenuItem(label));
    if (action)
        item->signal_activate().connect(std::move(action));
    menu.append(*item);
    return item;
}

} // namespace

ItemSourceList::ItemSourceList(SidebarHost& workspace) : workspace_(&workspace)
{
    set_keep_multi_selection_on_primary_press_for_draggable_rows(true);
    if (auto service = Services::SettingService::instance())
        theme_changed_ = service->signal_theme_changed().connect([this]() {
            if (auto root = get_root())
                refresh_item_appearance(root);
        });
}

ItemSourceList::~ItemSourceList()
{
    theme_changed_.disconnect();
}

void ItemSourceList::refresh_item_appearance(const std::shared_ptr<SourceListExpandableItem>& parent)
{
    for (const auto& child : parent->children()) {
        if (auto row = std::dynamic_pointer_cast<SQLTreeItem>(child))
            row->update_item_appearance();
        if (child->as_expandable())
            refresh_item_appearance(std::static_pointer_cast<SourceListExpandableItem>(child));
    }
}

ItemSourceList::ColumnList ItemSourceList::get_selected_column_items()
{
    ColumnList columns;
    for (const auto& path : tree().get_selection()->get_selected_rows())
        if (auto column = std::dynamic_pointer_cast<SQLColumnItem>(data_model()->get_item_from_path(path)))
            columns.push_back(column);
    return columns;
}

std::vector<std::string> ItemSourceList::get_selected_column_paths()
{
    std::vector<std::string> paths;
    for (const auto& path : tree().get_selection()->get_selected_rows())
        paths.push_back(path.to_string());
    return paths;
}

void ItemSourceList::set_pending_drag_column_items(const ColumnList& items, const std::vector<std::string>& paths)
{
    pending_items_ = items;
    pending_paths_ = paths;
}

void ItemSourceList::clear_pending_drag_column_items()
{
    pending_items_.clear();
    pending_paths_.clear();
}

void ItemSourceList::restore_pending_drag_column_selection(Gtk::TreeView& tree)
{
    if (pending_paths_.size() < 2)
        return;
    auto selection = tree.get_selection();
    if (!selection)
        return;
    const auto selected = get_selected_column_paths();
    if (selected.size() == pending_paths_.size()) {
        std::unordered_set<std::string> wanted;
        for (const auto& path : pending_paths_)
            if (!path.empty())
                wanted.insert(path);
        bool same = true;
        for (const auto& path : selected)
            same = same && wanted.count(path) > 0;
        if (same)
            return;
    }
    selection->unselect_all();
    for (const auto& path : pending_paths_)
        if (!path.empty())
            selection->select(Gtk::TreeModel::Path(path));
}

ItemSourceList::ColumnList ItemSourceList::get_drag_column_items(const std::shared_ptr<SQLColumnItem>& dragged)
{
    ColumnList candidates;
    if (pending_items_.size() > 1 && dragged->includes_this_column(pending_items_))
        candidates = pending_items_;
    else
        candidates = get_selected_column_items();
    ColumnList kept;
    for (const auto& column : candidates)
        if (column->get_parent() == dragged->get_parent())
            kept.push_back(column);
    if (!kept.empty() && dragged->includes_this_column(kept))
        return kept;
    return {dragged};
}

void ItemSourceList::choose_import_file(SidebarHost& workspace, const std::string& title,
                                        std::function<void(const Glib::RefPtr<Gio::File>&)> chosen)
{
    auto* chooser = new Gtk::FileChooserDialog(title, Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (auto* window = workspace.get_window())
        chooser->set_transient_for(*window);
    chooser->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    chooser->add_button("Open", Gtk::RESPONSE_ACCEPT);
    chooser->set_local_only(false);
    chooser->set_modal(true);
    chooser->signal_response().connect([chooser, chosen](int response) {
        auto file = chooser->get_file();
        delete chooser;
        if (response == Gtk::RESPONSE_ACCEPT && file && chosen)
            chosen(file);
    });
    chooser->show();
}

Gtk::Menu* ItemSourceList::new_items_menu(SidebarHost& workspace)
{
    auto driver = workspace.get_driver();
    auto protocol = driver ? driver->connection : nullptr;
    auto* new_menu = Gtk::manage(new Gtk::Menu());
    auto tree = [&workspace]() -> ItemTreeView* {
        auto* tabs = workspace.get_sidebar_tabs();
        return tabs ? tabs->get_item_tree_view() : nullptr;
    };
    append_item(*new_menu, "Table", [tree]() {
        if (auto* view = tree())
            view->add_new_item();
    });
    if (protocol && protocol->can_create_view())
        append_item(*new_menu, "View", [tree]() {
            if (auto* view = tree())
                view->add_new_view();
        });
    if (protocol && protocol->can_create_materialized_view())
        append_item(*new_menu, "Materialized View", [tree]() {
            if (auto* view = tree())
                view->add_new_materialized_view();
        });
    if (protocol && protocol->can_create_function_or_procedure())
        append_item(*new_menu, "Function/Procedure", [tree]() {
            if (auto* view = tree())
                view->add_new_function_or_procedure();
        });
    return new_menu;
}

Gtk::Menu* ItemSourceList::import_menu(SidebarHost& workspace, const std::shared_ptr<SQLItem>& item)
{
    auto* import_menu = Gtk::manage(new Gtk::Menu());
    append_item(*import_menu, "From CSV...", [&workspace, item]() {
        choose_import_file(workspace, "Choose CSV file",
                           [&workspace, item](const auto& file) { workspace.open_import_csv(file, item); });
    });
    append_item(*import_menu, "From JSON...", [&workspace, item]() {
        choose_import_file(workspace, "Choose JSON file",
                           [&workspace, item](const auto& file) { workspace.open_import_json(file, item); });
    });
    import_menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    append_item(*import_menu, "From SQL Dump...", [&workspace]() {
        choose_import_file(workspace, "Choose SQL file",
                           [&workspace](const auto& file) { workspace.open_import_sql(file); });
    });
    return import_menu;
}

std::unique_ptr<Gtk::Menu> ItemSourceList::get_context_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    SidebarHost& workspace = *workspace_;
    append_item(*menu, "Item overview", [&workspace]() {
        auto current = workspace.get_driver();
        workspace.open_item_overview(current && current->selected_schema ? current->selected_schema->name : "");
    });
    menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    append_item(*menu, "New", nullptr)->set_submenu(*new_items_menu(workspace));
    menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    append_item(*menu, "Import", nullptr)->set_submenu(*import_menu(workspace, nullptr));
    menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    append_item(*menu, "Show Diagram", [&workspace]() { workspace.open_diagram(); });
    menu->show_all();
    return menu;
}

} // namespace Ostrel::Layouts
