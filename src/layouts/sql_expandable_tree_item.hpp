#pragma once

#include "drivers/sql_item.hpp"
#include "library/granite/source_list_expandable_item.hpp"
#include "library/granite/source_list_sortable.hpp"

#include <memory>
#include <string>

namespace Ostrel::Layouts {

class ItemSourceList;
class SidebarHost;

// A row of the schema-object tree that stands for a node with children: the
// root item (not drawn) and the sections below it. Loading turns the node's
// children into section rows and item rows, applying the connection's
// section settings, the search keyword, the setting that hides table columns
// and the removal of staged objects that were deleted again. Rows directly
// under a section put pinned objects first, by name.
class SQLExpandableTreeItem : public SourceListExpandableItem, public SourceListSortable {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;

    SQLExpandableTreeItem(const ItemPtr& item, SidebarHost& workspace, ItemSourceList& item_list);
    static std::shared_ptr<SQLExpandableTreeItem> create(const ItemPtr& item, SidebarHost& workspace,
                                                         ItemSourceList& item_list);

    const ItemPtr& get_item() const { return item_; }
    SidebarHost& get_workspace() const { return *workspace_; }
    ItemSourceList& get_item_list() const { return *item_list_; }
    bool get_children_loaded() const { return children_loaded_; }

    // (Re)loads the child rows; see the class comment.
    void expand(const std::string& keyword, bool is_root);
    void add_section_child(const ItemPtr& child, const std::string& keyword, bool expand_descendants);
    void add_leaf_child(const ItemPtr& child, bool show_table_structure);
    // Opens or closes the row with everything below it.
    void toggle();

    // The item of an item row; null for any other row.
    static ItemPtr get_sql_item_from_sidebar_item(const std::shared_ptr<SourceListItem>& row);

    bool allow_dnd_sorting() override { return false; }
    int compare(const std::shared_ptr<SourceListItem>& a, const std::shared_ptr<SourceListItem>& b) override;

private:
    ItemPtr item_;
    SidebarHost* workspace_;
    ItemSourceList* item_list_;
    bool children_loaded_ = false;
};

} // namespace Ostrel::Layouts
