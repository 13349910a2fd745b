#pragma once

#include "library/granite/source_list_expandable_item.hpp"

#include <glibmm/extraclassinit.h>
#include <gtkmm/treedragdest.h>
#include <gtkmm/treedragsource.h>
#include <gtkmm/treemodelfilter.h>

#include <functional>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Ostrel {

// A predicate on an item: true when it may be shown.
using SourceListVisibleFunc = std::function<bool(const std::shared_ptr<SourceListItem>&)>;

// Mirrors the items below one root into the rows of a private tree store
// (one row per item, one column holding the item) and shows them through a
// filter: a row is visible when its item is visible, a top-level expandable
// item also only while it has a visible child, and the optional visible
// function agrees. The store is kept sorted: children of a SourceListSortable
// follow its compare(), other children keep their insertion order.
//
// The model follows the item tree by itself: "child-added" and
// "child-removed" of every expandable item add and drop rows, and every
// property notification of an item refreshes its row and emits
// "item-updated". Filter paths and store paths have the same depth (no
// virtual root): depth 1 is the top level, whose items have the root as
// parent.
//
// Rows are reordered by drag and drop within their parent (GTK's tree
// drag-source and drag-destination interfaces, source_list_data_model_dnd.cpp).
//
// Main thread only.
class SourceListDataModel : public Glib::ExtraClassInit,
                            public Gtk::TreeDragSource,
                            public Gtk::TreeDragDest,
                            public Gtk::TreeModelFilter,
                            private SourceListItem::Watcher {
public:
    // Columns of the store (SourceListDataModelColumn).
    enum Column { ITEM = 0, N_COLUMNS = 1 };

    static Glib::RefPtr<SourceListDataModel> create();
    ~SourceListDataModel() override;

    // "root": replacing it removes every row and rebuilds them from the new
    // root's children (also when it is the same root).
    const std::shared_ptr<SourceListExpandableItem>& get_root() const { return root_; }
    void set_root(const std::shared_ptr<SourceListExpandableItem>& root);
    sigc::signal<void()>& signal_root_changed() { return signal_root_changed_; }

    bool has_item(const std::shared_ptr<SourceListItem>& item) const;
    bool has_item(const SourceListItem* item) const { return items_.count(const_cast<SourceListItem*>(item)) > 0; }
    // Mirrors the item and its subtree (normally reached through "child-added").
    void add_item(const std::shared_ptr<SourceListItem>& item);
    void add_items(const std::vector<std::shared_ptr<SourceListItem>>& items);
    // Drops the item's row and its subtree (normally through "child-removed").
    void remove_item(const std::shared_ptr<SourceListItem>& item);
    // Refreshes the item's row and emits "item-updated".
    void update_item(const std::shared_ptr<SourceListItem>& item);

    // The item of a visible row, or null.
    std::shared_ptr<SourceListItem> get_item(const Gtk::TreeModel::iterator& iter) const;
    std::shared_ptr<SourceListItem> get_item_from_path(const Gtk::TreeModel::Path& path) const;
    // The item of a store row, or null.
    std::shared_ptr<SourceListItem> get_item_from_child_path(const Gtk::TreeModel::Path& child_path) const;
    // The filter path or iter of the item's row; empty / false when the item
    // is not in the model or its row is hidden.
    Gtk::TreeModel::Path get_item_path(const std::shared_ptr<SourceListItem>& item);
    bool get_item_iter(const std::shared_ptr<SourceListItem>& item, GtkTreeIter* iter);
    // The store iter or path of the item's row (also when hidden).
    bool get_item_child_iter(const std::shared_ptr<SourceListItem>& item, GtkTreeIter* iter) const;
    Gtk::TreeModel::Path get_item_child_path(const std::shared_ptr<SourceListItem>& item) const;

    // Stores the extra predicate; the caller re-runs the filter (refilter()).
    void set_filter_func(SourceListVisibleFunc func);

    // A top-level expandable item that does not use the secondary expander.
    bool is_category(const std::shared_ptr<SourceListItem>& item, const Gtk::TreeModel::iterator& iter) const;
    bool is_category(const std::shared_ptr<SourceListItem>& item, const Gtk::TreeModel::Path& path) const;
    bool is_iter_at_root_level(const Gtk::TreeModel::iterator& iter) const;
    bool is_path_at_root_level(const Gtk::TreeModel::Path& path) const;

    // Re-sorts every level of the store with the sort function.
    void resort();

    // Emitted when an item's row was added or refreshed.
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)>& signal_item_updated() { return signal_item_updated_; }

    // ---- Fast access for the tree's cell functions ----

    // The item of a row of this (filter) model, not referenced; null for a
    // row without item.
    SourceListItem* item_at(const GtkTreeIter* iter) const;
    bool is_category(const SourceListItem* item, int depth) const;
    GtkTreeStore* get_store() const { return store_; }
    GtkTreeModelFilter* filter_gobj() const
    {
        return const_cast<GtkTreeModelFilter*>(Gtk::TreeModelFilter::gobj());
    }
    GtkTreeModel* filter_model() const { return GTK_TREE_MODEL(filter_gobj()); }

protected:
    SourceListDataModel();

    // Drag and drop (source_list_data_model_dnd.cpp).
    bool row_draggable_vfunc(const Gtk::TreeModel::Path& path) const override;
    bool drag_data_get_vfunc(const Gtk::TreeModel::Path& path, Gtk::SelectionData& selection_data) const override;
    bool row_drop_possible_vfunc(const Gtk::TreeModel::Path& dest,
                                 const Gtk::SelectionData& selection_data) const override;
    bool drag_data_received_vfunc(const Gtk::TreeModel::Path& dest, const Gtk::SelectionData& selection_data) override;

private:
    // The row of an item in the store (a store iter stays valid while its
    // row exists) and the watchers of the item: its property notifications
    // and, for an expandable item, its "child-added" and "child-removed".
    struct NodeWrapper {
        GtkTreeIter iter;
    };
    struct ItemMonitor {
        std::shared_ptr<SourceListItem> item; // the model watches it (add_watcher)
        sigc::connection child_added;
        sigc::connection child_removed;
    };
    struct Entry {
        NodeWrapper node;
        ItemMonitor monitor;
    };

    static size_t count_descendants(const SourceListExpandableItem& item);
    static void class_init(void* klass, void* data);
    static gboolean iter_has_child(GtkTreeModel* model, GtkTreeIter* iter);
    static gboolean visible_func(GtkTreeModel* store, GtkTreeIter* iter, gpointer self);
    static gint sort_func(GtkTreeModel* store, GtkTreeIter* a, GtkTreeIter* b, gpointer self);
    bool is_visible(SourceListItem* item) const;
    SourceListItem* store_item(GtkTreeIter* iter) const;

    void watch_children(const std::shared_ptr<SourceListExpandableItem>& item, ItemMonitor& monitor);
    void item_notified(SourceListItem& item, std::string_view property) override;
    void populate(SourceListExpandableItem& parent, GtkTreeIter* parent_row);
    Entry& record(const std::shared_ptr<SourceListItem>& item, const GtkTreeIter& iter);
    void forget(SourceListItem* item, std::vector<std::shared_ptr<SourceListItem>>& keep);
    Entry* entry_of(const std::shared_ptr<SourceListItem>& item, const char* operation);
    void push_parent_update(const std::shared_ptr<SourceListExpandableItem>& parent);

    // Drag and drop helpers (source_list_data_model_dnd.cpp).
    static bool paths_have_same_parent(const Gtk::TreeModel::Path& a, const Gtk::TreeModel::Path& b);
    Gtk::TreeModel::Path get_previous_child_path_from_filter_dest(const Gtk::TreeModel::Path& dest) const;
    Gtk::TreeModel::Path convert_drop_dest_to_child_path(const Gtk::TreeModel::Path& dest,
                                                         const Gtk::TreeModel::Path& source) const;
    bool child_tree_drag_data_received(const Gtk::TreeModel::Path& child_dest, const Gtk::TreeModel::Path& source);
    void recursive_node_copy(GtkTreeIter* source, GtkTreeIter* dest);
    void move_item(GtkTreeIter* source, GtkTreeIter* dest);
    bool source_row_path(const Gtk::SelectionData& selection_data, Gtk::TreeModel::Path& source) const;

    GtkTreeStore* store_ = nullptr;
    std::shared_ptr<SourceListExpandableItem> root_;
    sigc::connection root_child_added_;
    sigc::connection root_child_removed_;
    bool populating_ = false;
    // While set_root() fills a store whose "row-inserted" nobody hears.
    bool quiet_store_ = false;
    // While such a fill inserts a row among siblings that keep their order.
    bool inserting_in_order_ = false;
    // Pooled: a big tree makes a hundred thousand entries at once.
    std::pmr::unsynchronized_pool_resource pool_;
    std::pmr::unordered_map<SourceListItem*, Entry> items_{&pool_};
    std::unordered_set<SourceListItem*> parents_needing_update_;
    SourceListVisibleFunc filter_func_;

    sigc::signal<void()> signal_root_changed_;
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)> signal_item_updated_;
};

} // namespace Ostrel
