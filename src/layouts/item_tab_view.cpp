#include "layouts/item_tab_view.hpp"

#include "layouts/history_tree_view.hpp"
#include "layouts/item_tree_view.hpp"
#include "layouts/query_tree_view.hpp"
#include "layouts/workspace.hpp"

namespace Ostrel::Layouts {

TabViewType tab_view_type_from_index(int index)
{
    switch (index) {
    case 1:
        return TAB_VIEW_TYPE_QUERIES;
    case 2:
        return TAB_VIEW_TYPE_HISTORY;
    default:
        return TAB_VIEW_TYPE_ITEMS;
    }
}

ItemTabView::ItemTabView(Workspace& workspace)
{
    SidebarHost& host = *workspace.sidebar_host();
    item_tree_view = Gtk::manage(new ItemTreeView(host, *this));
    query_tree_view = Gtk::manage(new QueryTreeView(host, *this));
    history_tree_view = Gtk::manage(new HistoryTreeView(host, *this));
    add(*item_tree_view, "item_tree_view");
    add(*query_tree_view, "query_tree_view");
    add(*history_tree_view, "history_tree_view");
}

void ItemTabView::show_tab_index(int index)
{
    if (index == 0)
        set_visible_child("item_tree_view");
    else if (index == 1)
        set_visible_child("query_tree_view");
    else if (index == 2) {
        set_visible_child("history_tree_view");
        history_tree_view->load_if_needed();
    }
    current_tab = tab_view_type_from_index(index);
}

void ItemTabView::clean()
{
    item_tree_view->clean();
}

void ItemTabView::change_schema(const std::shared_ptr<SQLSchema>& schema)
{
    item_tree_view->change_schema(schema);
}

void ItemTabView::reload_schemas()
{
    item_tree_view->reload_schemas();
}

void ItemTabView::reload_items()
{
    item_tree_view->reload_items();
}

void ItemTabView::reload_history()
{
    history_tree_view->reload_items();
}

void ItemTabView::show_action_buttons()
{
    item_tree_view->show_action_buttons();
}

void ItemTabView::update_sidebar_item(const ItemPtr& item, bool invalidate_structure)
{
    item_tree_view->update_sidebar_item(item, invalidate_structure);
}

void ItemTabView::select_sidebar_item(const ItemPtr& item)
{
    item_tree_view->select_sidebar_item(item);
}

void ItemTabView::clear_sidebar_selection()
{
    item_tree_view->clear_selection();
}

void ItemTabView::add_new_item()
{
    item_tree_view->add_new_item();
}

void ItemTabView::add_new_function_or_procedure()
{
    item_tree_view->add_new_function_or_procedure();
}

void ItemTabView::add_new_view()
{
    item_tree_view->add_new_view();
}

void ItemTabView::add_new_materialized_view()
{
    item_tree_view->add_new_materialized_view();
}

} // namespace Ostrel::Layouts
