#include "library/granite/source_list_data_model.hpp"

#include "library/granite/source_list_sortable.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>

namespace Ostrel {

namespace {

Glib::RefPtr<Gtk::TreeModel> new_store()
{
    return Glib::wrap(GTK_TREE_MODEL(gtk_tree_store_new(SourceListDataModel::N_COLUMNS, G_TYPE_POINTER)), false);
}

} // namespace

namespace {

gboolean (*filter_iter_has_child)(GtkTreeModel*, GtkTreeIter*) = nullptr;

} // namespace

void SourceListDataModel::class_init(void* klass, void*)
{
    auto* iface = static_cast<GtkTreeModelIface*>(g_type_interface_peek(klass, GTK_TYPE_TREE_MODEL));
    if (iface && iface->iter_has_child != &SourceListDataModel::iter_has_child) {
        filter_iter_has_child = iface->iter_has_child;
        iface->iter_has_child = &SourceListDataModel::iter_has_child;
    }
}

// Whether a row has a visible child, answered from the items: the filter
// would build the row's whole level to tell, and a view asks it of every
// top-level row it is given.
gboolean SourceListDataModel::iter_has_child(GtkTreeModel* model, GtkTreeIter* iter)
{
    auto* self = dynamic_cast<SourceListDataModel*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(model)));
    GtkTreeIter child_iter;
    if (!self || !iter || iter->stamp == 0) {
        return filter_iter_has_child ? filter_iter_has_child(model, iter) : FALSE;
    }
    gtk_tree_model_filter_convert_iter_to_child_iter(self->filter_gobj(), &child_iter, iter);
    if (!gtk_tree_model_iter_has_child(GTK_TREE_MODEL(self->store_), &child_iter)) {
        return FALSE;
    }
    SourceListItem* item = self->store_item(&child_iter);
    if (!item || !item->is_expandable()) {
        return filter_iter_has_child ? filter_iter_has_child(model, iter) : FALSE;
    }
    for (const auto& child : item->as_expandable()->children()) {
        if (child->get_visible() && (!self->filter_func_ || self->filter_func_(child))) {
            return TRUE;
        }
    }
    return FALSE;
}

SourceListDataModel::SourceListDataModel()
    : Glib::ObjectBase("OstrelSourceListDataModel"),
      Glib::ExtraClassInit(&SourceListDataModel::class_init),
      Gtk::TreeDragSource(),
      Gtk::TreeDragDest(),
      Gtk::TreeModelFilter(new_store())
{
    store_ = GTK_TREE_STORE(gtk_tree_model_filter_get_model(filter_gobj()));
    g_object_ref(store_);
    gtk_tree_sortable_set_default_sort_func(GTK_TREE_SORTABLE(store_), &SourceListDataModel::sort_func, this,
                                            nullptr);
    resort();
    gtk_tree_model_filter_set_visible_func(filter_gobj(), &SourceListDataModel::visible_func, this, nullptr);
}

SourceListDataModel::~SourceListDataModel()
{
    root_child_added_.disconnect();
    root_child_removed_.disconnect();
    for (auto& [item, entry] : items_) {
        item->remove_watcher(this);
        entry.monitor.child_added.disconnect();
        entry.monitor.child_removed.disconnect();
    }
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store_), GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                         GTK_SORT_ASCENDING);
    gtk_tree_sortable_set_default_sort_func(GTK_TREE_SORTABLE(store_), nullptr, nullptr, nullptr);
    g_object_unref(store_);
}

Glib::RefPtr<SourceListDataModel> SourceListDataModel::create()
{
    return Glib::RefPtr<SourceListDataModel>(new SourceListDataModel());
}

// ---- Store access ----

SourceListItem* SourceListDataModel::store_item(GtkTreeIter* iter) const
{
    GValue value = G_VALUE_INIT;
    gtk_tree_model_get_value(GTK_TREE_MODEL(store_), iter, ITEM, &value);
    auto* item = static_cast<SourceListItem*>(g_value_get_pointer(&value));
    g_value_unset(&value);
    return item;
}

SourceListItem* SourceListDataModel::item_at(const GtkTreeIter* iter) const
{
    if (!iter) {
        return nullptr;
    }
    GValue value = G_VALUE_INIT;
    gtk_tree_model_get_value(filter_model(), const_cast<GtkTreeIter*>(iter), ITEM, &value);
    auto* item = static_cast<SourceListItem*>(g_value_get_pointer(&value));
    g_value_unset(&value);
    return item;
}

gint SourceListDataModel::sort_func(GtkTreeModel*, GtkTreeIter* a, GtkTreeIter* b, gpointer self)
{
    auto* model = static_cast<SourceListDataModel*>(self);
    if (model->inserting_in_order_) {
        return 0;
    }
    SourceListItem* item_a = model->store_item(a);
    if (!item_a) {
        return 0;
    }
    // Siblings share their parent: most parents keep insertion order, and
    // then the other row need not be read.
    const auto& parent = item_a->get_parent();
    SourceListSortable* sortable = parent ? parent->as_sortable() : nullptr;
    if (!sortable) {
        return 0;
    }
    SourceListItem* item_b = model->store_item(b);
    if (!item_b) {
        return 0;
    }
    return sortable->compare(item_a->shared_from_this(), item_b->shared_from_this());
}

bool SourceListDataModel::is_visible(SourceListItem* item) const
{
    bool visible = item->get_visible();
    if (visible && item->is_expandable() && item->get_parent() == root_) {
        visible = item->as_expandable()->has_visible_child();
    }
    if (visible && filter_func_) {
        visible = filter_func_(item->shared_from_this());
    }
    return visible;
}

gboolean SourceListDataModel::visible_func(GtkTreeModel*, GtkTreeIter* iter, gpointer self)
{
    auto* model = static_cast<SourceListDataModel*>(self);
    SourceListItem* item = model->store_item(iter);
    return item && model->is_visible(item);
}

void SourceListDataModel::resort()
{
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store_), GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                         GTK_SORT_ASCENDING);
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store_), GTK_TREE_SORTABLE_DEFAULT_SORT_COLUMN_ID,
                                         GTK_SORT_ASCENDING);
}

void SourceListDataModel::set_filter_func(SourceListVisibleFunc func)
{
    filter_func_ = std::move(func);
}

// ---- Root and items ----

size_t SourceListDataModel::count_descendants(const SourceListExpandableItem& item)
{
    size_t count = item.children().size();
    for (const auto& child : item.children()) {
        if (child->is_expandable()) {
            count += count_descendants(*static_cast<const SourceListExpandableItem*>(child.get()));
        }
    }
    return count;
}

void SourceListDataModel::set_root(const std::shared_ptr<SourceListExpandableItem>& root)
{
    if (root_) {
        root_child_added_.disconnect();
        root_child_removed_.disconnect();
        for (const auto& child : root_->get_children()) {
            if (has_item(child)) {
                remove_item(child);
            }
        }
    }
    root_ = root;
    if (root_) {
        root_child_added_ = root_->signal_child_added().connect(
            [this](const std::shared_ptr<SourceListItem>& child) { add_item(child); });
        root_child_removed_ = root_->signal_child_removed().connect(
            [this](const std::shared_ptr<SourceListItem>& child) { remove_item(child); });
        items_.reserve(items_.size() + count_descendants(*root_));
        // With no view on the filter and an empty store, the filter holds no
        // rows of its own: it need not follow the rows going in, and builds
        // its levels from the full store when it is first asked.
        const bool quiet = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store_), nullptr) == 0 &&
                           !g_signal_has_handler_pending(filter_gobj(), g_signal_lookup("row-inserted", GTK_TYPE_TREE_MODEL),
                                                         0, TRUE);
        if (quiet) {
            g_signal_handlers_block_matched(store_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, filter_gobj());
        }
        // With nobody left to hear a row go in (or a parent get its first
        // child), the store's sorting is the only code of ours an insertion
        // runs, and it compares only the new row's siblings.
        const auto heard = [this](const char* signal) {
            return g_signal_has_handler_pending(store_, g_signal_lookup(signal, GTK_TYPE_TREE_MODEL), 0, FALSE);
        };
        quiet_store_ = quiet && !heard("row-inserted") && !heard("row-has-child-toggled");
        populating_ = true;
        populate(*root_, nullptr);
        populating_ = false;
        quiet_store_ = false;
        if (quiet) {
            g_signal_handlers_unblock_matched(store_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, filter_gobj());
        }
    }
    signal_root_changed_.emit();
}

bool SourceListDataModel::has_item(const std::shared_ptr<SourceListItem>& item) const
{
    g_return_val_if_fail(item != nullptr, false);
    return items_.count(item.get()) > 0;
}

void SourceListDataModel::add_items(const std::vector<std::shared_ptr<SourceListItem>>& items)
{
    if (populating_) {
        // Rows are prepended while populating, so the last child goes first.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            add_item(*it);
        }
    } else {
        for (const auto& item : items) {
            add_item(item);
        }
    }
}

void SourceListDataModel::add_item(const std::shared_ptr<SourceListItem>& item)
{
    g_return_if_fail(item != nullptr);
    if (has_item(item)) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_data_model_add_item", "!has_item (item)");
        return;
    }
    const std::shared_ptr<SourceListExpandableItem> parent = item->get_parent();
    GtkTreeIter parent_iter;
    GtkTreeIter* parent_row = nullptr;
    if (parent && parent != root_) {
        if (!has_item(parent)) {
            add_item(parent);
            if (has_item(item)) {
                return; // added as one of the parent's children
            }
        }
        parent_iter = items_.at(parent.get()).node.iter;
        parent_row = &parent_iter;
    }

    GtkTreeIter iter;
    gtk_tree_store_insert_with_values(store_, &iter, parent_row, populating_ ? 0 : -1, ITEM, item.get(), -1);
    record(item, iter);
    signal_item_updated_.emit(item);
    push_parent_update(parent);

    if (item->is_expandable()) {
        auto expandable = std::static_pointer_cast<SourceListExpandableItem>(item);
        add_items(expandable->children());
        auto found = items_.find(item.get());
        if (found != items_.end()) {
            watch_children(expandable, found->second.monitor);
        }
    }
}

SourceListDataModel::Entry& SourceListDataModel::record(const std::shared_ptr<SourceListItem>& item,
                                                        const GtkTreeIter& iter)
{
    Entry& entry = items_[item.get()];
    entry.node.iter = iter;
    entry.monitor.item = item;
    item->add_watcher(this);
    return entry;
}

// add_items() of a whole subtree while set_root() populates: each child list
// from its last child to its first, each row put first among its siblings,
// so that no insertion walks its siblings.
void SourceListDataModel::populate(SourceListExpandableItem& parent, GtkTreeIter* parent_row)
{
    // Children of a parent that is not sortable keep their order: while the
    // store is quiet the sort function need not read their rows to say so.
    const bool in_order = quiet_store_ && !parent.as_sortable();
    const auto& children = parent.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // The store is empty and an item has one parent: no item comes twice.
        const std::shared_ptr<SourceListItem>& item = *it;
        GtkTreeIter iter;
        inserting_in_order_ = in_order;
        gtk_tree_store_insert_with_values(store_, &iter, parent_row, 0, ITEM, item.get(), -1);
        inserting_in_order_ = false;
        Entry& entry = record(item, iter);
        signal_item_updated_.emit(item);
        if (item->is_expandable()) {
            auto expandable = std::static_pointer_cast<SourceListExpandableItem>(item);
            populate(*expandable, &iter);
            watch_children(expandable, entry.monitor);
        }
    }
}

void SourceListDataModel::watch_children(const std::shared_ptr<SourceListExpandableItem>& item, ItemMonitor& monitor)
{
    monitor.child_added =
        item->signal_child_added().connect([this](const std::shared_ptr<SourceListItem>& child) { add_item(child); });
    monitor.child_removed = item->signal_child_removed().connect(
        [this](const std::shared_ptr<SourceListItem>& child) { remove_item(child); });
}

void SourceListDataModel::forget(SourceListItem* item, std::vector<std::shared_ptr<SourceListItem>>& keep)
{
    auto found = items_.find(item);
    if (found == items_.end()) {
        return;
    }
    ItemMonitor& monitor = found->second.monitor;
    item->remove_watcher(this);
    monitor.child_added.disconnect();
    monitor.child_removed.disconnect();
    keep.push_back(std::move(monitor.item));
    items_.erase(found);
    parents_needing_update_.erase(item);
    if (item->is_expandable()) {
        for (const auto& child : item->as_expandable()->children()) {
            forget(child.get(), keep);
        }
    }
}

SourceListDataModel::Entry* SourceListDataModel::entry_of(const std::shared_ptr<SourceListItem>& item,
                                                           const char* operation)
{
    g_return_val_if_fail(item != nullptr, nullptr);
    auto found = items_.find(item.get());
    if (found == items_.end()) {
        g_return_if_fail_warning(G_LOG_DOMAIN, operation, "has_item (item)");
        return nullptr;
    }
    return &found->second;
}

void SourceListDataModel::remove_item(const std::shared_ptr<SourceListItem>& item)
{
    Entry* entry = entry_of(item, "source_list_data_model_remove_item");
    if (!entry) {
        return;
    }
    GtkTreeIter iter = entry->node.iter;
    // The items stay alive until their rows are gone.
    std::vector<std::shared_ptr<SourceListItem>> keep;
    forget(item.get(), keep);
    gtk_tree_store_remove(store_, &iter);
    push_parent_update(item->get_parent());
}

void SourceListDataModel::update_item(const std::shared_ptr<SourceListItem>& item)
{
    Entry* entry = entry_of(item, "source_list_data_model_update_item");
    if (!entry) {
        return;
    }
    GtkTreeIter iter = entry->node.iter;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(store_), &iter);
    if (path) {
        gtk_tree_model_row_changed(GTK_TREE_MODEL(store_), path, &iter);
        gtk_tree_path_free(path);
        signal_item_updated_.emit(item);
    }
}

void SourceListDataModel::item_notified(SourceListItem& item, std::string_view property)
{
    if (property == "parent") {
        return;
    }
    auto found = items_.find(&item);
    if (found == items_.end()) {
        return;
    }
    const std::shared_ptr<SourceListItem> keep = found->second.monitor.item;
    update_item(keep);
}

void SourceListDataModel::push_parent_update(const std::shared_ptr<SourceListExpandableItem>& parent)
{
    if (!parent || populating_ || parent == root_) {
        return;
    }
    SourceListItem* raw = parent.get();
    if (parents_needing_update_.count(raw) || !items_.count(raw)) {
        return;
    }
    GtkTreeIter iter;
    if (!get_item_iter(parent, &iter)) {
        return; // hidden: the filter looks at it again when its children change
    }
    parents_needing_update_.insert(raw);
    reference();
    Glib::RefPtr<SourceListDataModel> self(this);
    std::shared_ptr<SourceListItem> held = parent;
    Glib::signal_idle().connect_once(
        [self, held] {
            if (self->parents_needing_update_.erase(held.get()) && self->has_item(held)) {
                self->update_item(held);
            }
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

// ---- Lookups ----

std::shared_ptr<SourceListItem> SourceListDataModel::get_item(const Gtk::TreeModel::iterator& iter) const
{
    g_return_val_if_fail(iter, nullptr);
    SourceListItem* item = item_at(iter.gobj());
    return item ? item->shared_from_this() : nullptr;
}

std::shared_ptr<SourceListItem> SourceListDataModel::get_item_from_path(const Gtk::TreeModel::Path& path) const
{
    g_return_val_if_fail(!path.empty(), nullptr);
    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter(filter_model(), &iter,
                                 const_cast<GtkTreePath*>(path.gobj()))) {
        return nullptr;
    }
    SourceListItem* item = item_at(&iter);
    return item ? item->shared_from_this() : nullptr;
}

std::shared_ptr<SourceListItem> SourceListDataModel::get_item_from_child_path(
    const Gtk::TreeModel::Path& child_path) const
{
    g_return_val_if_fail(!child_path.empty(), nullptr);
    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter(GTK_TREE_MODEL(store_), &iter, const_cast<GtkTreePath*>(child_path.gobj()))) {
        return nullptr;
    }
    SourceListItem* item = store_item(&iter);
    return item ? item->shared_from_this() : nullptr;
}

bool SourceListDataModel::get_item_child_iter(const std::shared_ptr<SourceListItem>& item, GtkTreeIter* iter) const
{
    g_return_val_if_fail(item != nullptr, false);
    auto found = items_.find(item.get());
    if (found == items_.end()) {
        return false;
    }
    *iter = found->second.node.iter;
    return true;
}

Gtk::TreeModel::Path SourceListDataModel::get_item_child_path(const std::shared_ptr<SourceListItem>& item) const
{
    GtkTreeIter iter;
    if (!get_item_child_iter(item, &iter)) {
        return {};
    }
    return Gtk::TreeModel::Path(gtk_tree_model_get_path(GTK_TREE_MODEL(store_), &iter), false);
}

bool SourceListDataModel::get_item_iter(const std::shared_ptr<SourceListItem>& item, GtkTreeIter* iter)
{
    GtkTreeIter child_iter;
    if (!get_item_child_iter(item, &child_iter)) {
        return false;
    }
    return gtk_tree_model_filter_convert_child_iter_to_iter(filter_gobj(), iter, &child_iter);
}

Gtk::TreeModel::Path SourceListDataModel::get_item_path(const std::shared_ptr<SourceListItem>& item)
{
    GtkTreeIter iter;
    if (!get_item_iter(item, &iter)) {
        return {};
    }
    return Gtk::TreeModel::Path(gtk_tree_model_get_path(filter_model(), &iter), false);
}

bool SourceListDataModel::is_category(const SourceListItem* item, int depth) const
{
    if (!item || !item->is_expandable()) {
        return false;
    }
    const auto* expandable = static_cast<const SourceListExpandableItem*>(item);
    return !expandable->get_use_secondary_expander() && depth == 1;
}

bool SourceListDataModel::is_category(const std::shared_ptr<SourceListItem>& item,
                                      const Gtk::TreeModel::iterator& iter) const
{
    g_return_val_if_fail(item != nullptr, false);
    g_return_val_if_fail(iter, false);
    return is_category(item.get(), is_iter_at_root_level(iter) ? 1 : 2);
}

bool SourceListDataModel::is_category(const std::shared_ptr<SourceListItem>& item,
                                      const Gtk::TreeModel::Path& path) const
{
    g_return_val_if_fail(item != nullptr, false);
    return is_category(item.get(), static_cast<int>(path.size()));
}

bool SourceListDataModel::is_iter_at_root_level(const Gtk::TreeModel::iterator& iter) const
{
    g_return_val_if_fail(iter, false);
    GtkTreeIter parent;
    return !gtk_tree_model_iter_parent(filter_model(), &parent,
                                       const_cast<GtkTreeIter*>(iter.gobj()));
}

bool SourceListDataModel::is_path_at_root_level(const Gtk::TreeModel::Path& path) const
{
    return path.size() == 1;
}

} // namespace Ostrel
