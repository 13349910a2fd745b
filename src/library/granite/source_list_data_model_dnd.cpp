// Row drag and drop of the source list's data model: which rows may be
// dragged, where a dragged row may land (only among its siblings, under a
// sortable parent that allows it, and where its order still holds), and the
// move itself, which copies the row's subtree in the store and points the
// items at the copies; the tree view then deletes the old rows.
#include "library/granite/source_list_data_model.hpp"

#include "library/granite/source_list_drag_source.hpp"
#include "library/granite/source_list_sortable.hpp"

#include <gtkmm/selectiondata.h>

namespace Ostrel {

namespace {

constexpr const char* row_target = "GTK_TREE_MODEL_ROW";

SourceListDragSource* draggable_source(SourceListItem* item)
{
    auto* source = dynamic_cast<SourceListDragSource*>(item);
    return source && source->draggable() ? source : nullptr;
}

Gtk::TreeModel::Path with_last_index(const Gtk::TreeModel::Path& path, int index)
{
    Gtk::TreeModel::Path result = path;
    result.back() = index;
    return result;
}

} // namespace

bool SourceListDataModel::row_draggable_vfunc(const Gtk::TreeModel::Path& path) const
{
    if (!Gtk::TreeDragSource::row_draggable_vfunc(path)) {
        return false;
    }
    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter(filter_model(), &iter,
                                 const_cast<GtkTreePath*>(path.gobj()))) {
        return false;
    }
    SourceListItem* item = item_at(&iter);
    if (!item) {
        return false;
    }
    const auto& parent = item->get_parent();
    SourceListSortable* sortable = parent ? parent->as_sortable() : nullptr;
    if (sortable && sortable->allow_dnd_sorting()) {
        return true;
    }
    return draggable_source(item) != nullptr;
}

bool SourceListDataModel::drag_data_get_vfunc(const Gtk::TreeModel::Path& path,
                                              Gtk::SelectionData& selection_data) const
{
    if (selection_data.get_target() == row_target) {
        return Gtk::TreeDragSource::drag_data_get_vfunc(path, selection_data);
    }
    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter(filter_model(), &iter,
                                 const_cast<GtkTreePath*>(path.gobj()))) {
        return false;
    }
    SourceListDragSource* source = draggable_source(item_at(&iter));
    if (!source) {
        return false;
    }
    source->prepare_selection_data(selection_data);
    return true;
}

bool SourceListDataModel::source_row_path(const Gtk::SelectionData& selection_data, Gtk::TreeModel::Path& source) const
{
    GtkTreeModel* model = nullptr;
    GtkTreePath* path = nullptr;
    if (!gtk_tree_get_row_drag_data(const_cast<GtkSelectionData*>(selection_data.gobj()), &model, &path)) {
        return false;
    }
    const bool ours = model == GTK_TREE_MODEL(store_);
    source = path ? Gtk::TreeModel::Path(path, false) : Gtk::TreeModel::Path();
    return ours;
}

bool SourceListDataModel::paths_have_same_parent(const Gtk::TreeModel::Path& a, const Gtk::TreeModel::Path& b)
{
    if (a.size() != b.size() || a.empty()) {
        return false;
    }
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

Gtk::TreeModel::Path SourceListDataModel::get_previous_child_path_from_filter_dest(
    const Gtk::TreeModel::Path& dest) const
{
    if (dest.empty() || dest.back() <= 0) {
        return {};
    }
    Gtk::TreeModel::Path previous = with_last_index(dest, dest.back() - 1);
    GtkTreePath* child = gtk_tree_model_filter_convert_path_to_child_path(
        filter_gobj(), previous.gobj());
    return child ? Gtk::TreeModel::Path(child, false) : Gtk::TreeModel::Path();
}

Gtk::TreeModel::Path SourceListDataModel::convert_drop_dest_to_child_path(const Gtk::TreeModel::Path& dest,
                                                                          const Gtk::TreeModel::Path& source) const
{
    GtkTreePath* converted =
        gtk_tree_model_filter_convert_path_to_child_path(filter_gobj(),
                                                         const_cast<GtkTreePath*>(dest.gobj()));
    Gtk::TreeModel::Path child = converted ? Gtk::TreeModel::Path(converted, false) : Gtk::TreeModel::Path();
    const Gtk::TreeModel::Path previous = get_previous_child_path_from_filter_dest(dest);
    if (child.empty()) {
        // After the last visible row of its level.
        if (previous.empty()) {
            return {};
        }
        child = with_last_index(previous, previous.back() + 1);
    }
    if (!source.empty() && !paths_have_same_parent(child, source) && !previous.empty() &&
        paths_have_same_parent(previous, source)) {
        child = with_last_index(previous, previous.back() + 1);
    }
    return child;
}

bool SourceListDataModel::row_drop_possible_vfunc(const Gtk::TreeModel::Path& dest,
                                                  const Gtk::SelectionData& selection_data) const
{
    g_return_val_if_fail(!dest.empty(), false);
    Gtk::TreeModel::Path source;
    if (!source_row_path(selection_data, source) || source.empty()) {
        return false;
    }
    const Gtk::TreeModel::Path child_dest = convert_drop_dest_to_child_path(dest, source);
    if (child_dest.empty() || child_dest == source) {
        return false;
    }
    if (child_dest.size() != source.size() || source.empty()) {
        return false;
    }

    std::shared_ptr<SourceListItem> parent;
    if (child_dest.size() == 1) {
        parent = root_;
    } else {
        if (!paths_have_same_parent(child_dest, source)) {
            return false;
        }
        Gtk::TreeModel::Path parent_path = child_dest;
        if (!parent_path.up() || parent_path.empty()) {
            return false;
        }
        parent = get_item_from_child_path(parent_path);
    }
    auto* expandable = parent ? parent->as_expandable() : nullptr;
    SourceListSortable* sortable = expandable ? expandable->as_sortable() : nullptr;
    if (!sortable || !sortable->allow_dnd_sorting()) {
        return false;
    }

    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter(GTK_TREE_MODEL(store_), &iter, const_cast<GtkTreePath*>(child_dest.gobj()))) {
        return true; // after the last child
    }
    SourceListItem* dest_item = store_item(&iter);
    if (!dest_item) {
        return true;
    }
    const auto source_item = get_item_from_child_path(source);
    if (!source_item) {
        return false;
    }
    if (sortable->compare(dest_item->shared_from_this(), source_item) < 0) {
        return false;
    }
    if (child_dest.back() == 0) {
        return true;
    }
    const auto previous_item = get_item_from_child_path(with_last_index(child_dest, child_dest.back() - 1));
    return previous_item && previous_item != source_item && sortable->compare(previous_item, source_item) <= 0;
}

bool SourceListDataModel::drag_data_received_vfunc(const Gtk::TreeModel::Path& dest,
                                                   const Gtk::SelectionData& selection_data)
{
    g_return_val_if_fail(!dest.empty(), false);
    Gtk::TreeModel::Path source;
    if (!source_row_path(selection_data, source) || source.empty()) {
        return false;
    }
    const Gtk::TreeModel::Path child_dest = convert_drop_dest_to_child_path(dest, source);
    if (child_dest.empty()) {
        return false;
    }
    return child_tree_drag_data_received(child_dest, source);
}

bool SourceListDataModel::child_tree_drag_data_received(const Gtk::TreeModel::Path& child_dest,
                                                        const Gtk::TreeModel::Path& source)
{
    GtkTreeModel* store = GTK_TREE_MODEL(store_);
    GtkTreeIter source_iter;
    if (!gtk_tree_model_get_iter(store, &source_iter, const_cast<GtkTreePath*>(source.gobj()))) {
        return false;
    }
    GtkTreeIter new_iter;
    bool created = false;
    if (child_dest.back() > 0) {
        const Gtk::TreeModel::Path previous = with_last_index(child_dest, child_dest.back() - 1);
        GtkTreeIter previous_iter;
        if (gtk_tree_model_get_iter(store, &previous_iter, const_cast<GtkTreePath*>(previous.gobj()))) {
            gtk_tree_store_insert_after(store_, &new_iter, nullptr, &previous_iter);
            created = true;
        }
    } else {
        GtkTreeIter parent_iter;
        GtkTreeIter* parent = nullptr;
        if (child_dest.size() > 1) {
            Gtk::TreeModel::Path parent_path = child_dest;
            parent_path.up();
            if (gtk_tree_model_get_iter(store, &parent_iter, parent_path.gobj())) {
                parent = &parent_iter;
            }
        }
        gtk_tree_store_prepend(store_, &new_iter, parent);
        created = true;
    }
    if (!created) {
        return false;
    }

    recursive_node_copy(&source_iter, &new_iter);
    SourceListItem* item = store_item(&source_iter);
    if (!item) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_data_model_child_tree_drag_data_received",
                                     "item != NULL");
        return true;
    }
    const auto moved = item->shared_from_this();
    update_item(moved);
    const auto& parent = moved->get_parent();
    SourceListSortable* sortable = parent ? parent->as_sortable() : nullptr;
    if (!sortable) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_data_model_child_tree_drag_data_received",
                                     "parent is SourceListSortable");
        return true;
    }
    sortable->signal_user_moved_item().emit(moved);
    return true;
}

void SourceListDataModel::recursive_node_copy(GtkTreeIter* source, GtkTreeIter* dest)
{
    move_item(source, dest);
    GtkTreeModel* store = GTK_TREE_MODEL(store_);
    GtkTreeIter child;
    if (!gtk_tree_model_iter_children(store, &child, source)) {
        return;
    }
    do {
        GtkTreeIter new_child;
        gtk_tree_store_append(store_, &new_child, dest);
        recursive_node_copy(&child, &new_child);
    } while (gtk_tree_model_iter_next(store, &child));
}

void SourceListDataModel::move_item(GtkTreeIter* source, GtkTreeIter* dest)
{
    SourceListItem* item = store_item(source);
    if (!item) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_data_model_move_item", "item != NULL");
        return;
    }
    gtk_tree_store_set(store_, dest, ITEM, item, -1);
    auto found = items_.find(item);
    if (found != items_.end()) {
        found->second.node.iter = *dest;
    }
}

} // namespace Ostrel
