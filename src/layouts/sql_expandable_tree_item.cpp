#include "layouts/sql_expandable_tree_item.hpp"

#include "layouts/item_source_list.hpp"
#include "layouts/item_tree_view.hpp"
#include "layouts/sidebar_host.hpp"
#include "layouts/sidebar_support.hpp"
#include "layouts/sql_tree_item.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/setting_service.hpp"

namespace Ostrel::Layouts {

SQLExpandableTreeItem::SQLExpandableTreeItem(const ItemPtr& item, SidebarHost& workspace, ItemSourceList& item_list)
    : SourceListExpandableItem(item ? item->name : ""), item_(item), workspace_(&workspace), item_list_(&item_list)
{
}

std::shared_ptr<SQLExpandableTreeItem> SQLExpandableTreeItem::create(const ItemPtr& item, SidebarHost& workspace,
                                                                     ItemSourceList& item_list)
{
    return std::make_shared<SQLExpandableTreeItem>(item, workspace, item_list);
}

void SQLExpandableTreeItem::expand(const std::string& keyword, bool is_root)
{
    if (children_loaded_ && keyword.empty() && !is_root)
        return;
    clear();
    children_loaded_ = false;
    if (!item_ || !item_->has_child)
        return;
    const bool expand_descendants = is_root || !keyword.empty();

    auto driver = workspace_->get_driver();
    auto conn = driver ? driver->conn : nullptr;
    auto protocol = driver ? driver->connection : nullptr;
    auto settings = Services::SettingService::instance();
    const bool show_functions = !conn || conn->get_hide_function_section() == 0;
    const bool show_sequences = protocol && protocol->has_sequences() && conn && conn->get_show_sequence_section() == 1;
    const bool show_user_defined =
        protocol && protocol->has_user_define() && conn && conn->get_show_user_define_section() == 1;
    const bool show_table_structure = protocol && protocol->has_table_column() &&
                                      (!settings || !settings->settings ||
                                       settings->settings->get_is_hide_table_structure_in_tree() == 0);

    auto& children = item_->children;
    for (size_t index = 0; index < children.size();) {
        const auto child = children[index];
        if (child->will_insert && child->will_delete) {
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        ++index;
        if (child->has_child) {
            if ((child->type == SQL_ITEM_TYPE_FUNCTION_SECTION && !show_functions) ||
                (child->type == SQL_ITEM_TYPE_SEQUENCE_SECTION && !show_sequences) ||
                (child->type == SQL_ITEM_TYPE_USER_DEFINED_SECTION && !show_user_defined))
                continue;
            add_section_child(child, keyword, expand_descendants);
            continue;
        }
        if (!keyword.empty() && !SidebarSupport::filter_name(child->name, keyword))
            continue;
        add_leaf_child(child, show_table_structure);
    }

    if (is_root || !keyword.empty()) {
        if (!keyword.empty() && show_table_structure)
            set_expanded(true);
        else if (is_root && show_table_structure)
            expand_all(true, false);
        else
            expand_all(true, true);
    }
    children_loaded_ = true;
}

void SQLExpandableTreeItem::add_section_child(const ItemPtr& child, const std::string& keyword,
                                              bool expand_descendants)
{
    auto row = create(child, *workspace_, *item_list_);
    std::weak_ptr<SQLExpandableTreeItem> weak = row;
    row->signal_activated().connect([weak]() {
        if (auto self = weak.lock())
            self->toggle();
    });
    add(row);
    if (expand_descendants)
        row->expand(keyword, false);
}

void SQLExpandableTreeItem::add_leaf_child(const ItemPtr& child, bool show_table_structure)
{
    if (show_table_structure) {
        auto* tabs = workspace_->get_sidebar_tabs();
        auto* tree = tabs ? tabs->get_item_tree_view() : nullptr;
        if (tree && tree->should_restore_structure_dropdown(*child)) {
            child->structure_expanded = true;
            child->structure_loaded = false;
        }
    }
    add(SQLTreeItem::create(child, *workspace_, *item_list_, show_table_structure));
}

void SQLExpandableTreeItem::toggle()
{
    if (get_expanded() && get_n_children() > 0) {
        collapse_all(true, true);
        return;
    }
    if (!children_loaded_)
        expand("", false);
    expand_all(true, true);
}

SQLExpandableTreeItem::ItemPtr SQLExpandableTreeItem::get_sql_item_from_sidebar_item(
    const std::shared_ptr<SourceListItem>& row)
{
    auto item_row = std::dynamic_pointer_cast<SQLTreeItem>(row);
    return item_row ? item_row->get_item() : nullptr;
}

int SQLExpandableTreeItem::compare(const std::shared_ptr<SourceListItem>& a, const std::shared_ptr<SourceListItem>& b)
{
    auto first = get_sql_item_from_sidebar_item(a);
    auto second = get_sql_item_from_sidebar_item(b);
    if (!first || !second)
        return 0;
    if (first->pinned && second->pinned)
        return g_utf8_collate(first->name.c_str(), second->name.c_str());
    return static_cast<int>(second->pinned) - static_cast<int>(first->pinned);
}

} // namespace Ostrel::Layouts
