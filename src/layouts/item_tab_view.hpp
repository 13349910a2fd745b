#pragma once

#include "drivers/sql_item.hpp"
#include "layouts/sidebar_host.hpp"

#include <gtkmm.h>

#include <memory>

namespace Ostrel {
class SQLSchema;
}

namespace Ostrel::Layouts {

class HistoryTreeView;
class ItemTreeView;
class QueryTreeView;
class Workspace;

// Which list the left sidebar shows.
enum TabViewType {
    TAB_VIEW_TYPE_ITEMS = 0,
    TAB_VIEW_TYPE_QUERIES = 1,
    TAB_VIEW_TYPE_HISTORY = 2,
};

// 1 and 2 name their lists; every other index the items.
TabViewType tab_view_type_from_index(int index);

// The left sidebar of a connected workspace: the schema objects, the saved
// query files and the query history, one at a time.
class ItemTabView : public Gtk::Stack, public SidebarTabs {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;

    explicit ItemTabView(Workspace& workspace);

    ItemTreeView* item_tree_view = nullptr;
    QueryTreeView* query_tree_view = nullptr;
    HistoryTreeView* history_tree_view = nullptr;
    TabViewType current_tab = TAB_VIEW_TYPE_ITEMS;

    void show_tab_index(int index) override;
    int get_current_tab() const override { return current_tab; }
    ItemTreeView* get_item_tree_view() override { return item_tree_view; }
    QueryTreeView* get_query_tree_view() override { return query_tree_view; }
    HistoryTreeView* get_history_tree_view() override { return history_tree_view; }
    void clean();
    void change_schema(const std::shared_ptr<SQLSchema>& schema);
    void reload_schemas();
    void reload_items();
    void reload_history();
    void show_action_buttons();
    void update_sidebar_item(const ItemPtr& item, bool invalidate_structure);
    void select_sidebar_item(const ItemPtr& item);
    void clear_sidebar_selection();
    void add_new_item();
    void add_new_function_or_procedure();
    void add_new_view();
    void add_new_materialized_view();
};

} // namespace Ostrel::Layouts
