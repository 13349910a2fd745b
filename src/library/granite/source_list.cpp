#include "library/granite/source_list.hpp"

namespace Ostrel {

SourceList::SourceList()
    : Glib::ObjectBase("OstrelSourceList"),
      Gtk::ScrolledWindow(),
      data_model_(SourceListDataModel::create()),
      tree_(data_model_, *this)
{
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    add(tree_);
    show_all();
    tree_.signal_item_selected().connect([this](const std::shared_ptr<SourceListItem>& item) {
        signal_item_selected_.emit(item);
        item_selected(item);
    });
}

SourceList::SourceList(const std::shared_ptr<SourceListExpandableItem>& root) : SourceList()
{
    g_return_if_fail(root != nullptr);
    set_root(root);
}

SourceList::~SourceList() = default;

std::shared_ptr<SourceListExpandableItem> SourceList::get_root() const
{
    return data_model_->get_root();
}

void SourceList::set_root(const std::shared_ptr<SourceListExpandableItem>& root)
{
    tree_.set_root(root);
    signal_notify_.emit("root");
}

std::shared_ptr<SourceListItem> SourceList::get_selected() const
{
    return tree_.get_selected_item();
}

void SourceList::set_selected(const std::shared_ptr<SourceListItem>& item)
{
    if (item) {
        if (auto parent = item->get_parent()) {
            parent->expand_with_parents();
        }
    }
    tree_.set_selected_item(item);
    signal_notify_.emit("selected");
}

const std::vector<std::shared_ptr<SourceListItem>>& SourceList::get_selecteds() const
{
    return tree_.get_selected_items();
}

void SourceList::set_selecteds(const std::vector<std::shared_ptr<SourceListItem>>& items)
{
    if (!items.empty() && items.front()) {
        if (auto parent = items.front()->get_parent()) {
            parent->expand_with_parents();
        }
    }
    tree_.set_selected_items(items);
    signal_notify_.emit("selecteds");
}

void SourceList::set_keep_multi_selection_on_primary_press_for_draggable_rows(bool keep)
{
    if (keep_multi_selection_ != keep) {
        keep_multi_selection_ = keep;
        signal_notify_.emit("keep-multi-selection-on-primary-press-for-draggable-rows");
    }
}

Pango::EllipsizeMode SourceList::get_ellipsize_mode() const
{
    return tree_.get_ellipsize_mode();
}

void SourceList::set_ellipsize_mode(Pango::EllipsizeMode mode)
{
    tree_.set_ellipsize_mode(mode);
    signal_notify_.emit("ellipsize-mode");
}

bool SourceList::get_editing() const
{
    return tree_.get_editing();
}

bool SourceList::has_item(const std::shared_ptr<SourceListItem>& item) const
{
    g_return_val_if_fail(item != nullptr, false);
    return data_model_->has_item(item);
}

void SourceList::set_filter_func(SourceListVisibleFunc visible_func, bool refilter_now)
{
    data_model_->set_filter_func(std::move(visible_func));
    if (refilter_now) {
        refilter();
    }
}

void SourceList::refilter()
{
    data_model_->refilter();
}

bool SourceList::is_item_expanded(const std::shared_ptr<SourceListItem>& item)
{
    g_return_val_if_fail(item != nullptr, false);
    g_return_val_if_fail(has_item(item), false);
    const Gtk::TreeModel::Path path = data_model_->get_item_path(item);
    return !path.empty() && tree_.row_expanded(path);
}

bool SourceList::start_editing_item(const std::shared_ptr<SourceListItem>& item)
{
    g_return_val_if_fail(item != nullptr, false);
    g_return_val_if_fail(has_item(item), false);
    return tree_.start_editing_item(item);
}

void SourceList::stop_editing()
{
    if (get_editing()) {
        tree_.stop_editing();
    }
}

void SourceList::enable_drag_source(const std::vector<Gtk::TargetEntry>& targets)
{
    tree_.configure_drag_source(targets);
}

void SourceList::disable_drag_source()
{
    tree_.configure_drag_source({});
}

void SourceList::enable_drag_dest(const std::vector<Gtk::TargetEntry>& targets, Gdk::DragAction actions)
{
    tree_.configure_drag_dest(targets, actions);
}

void SourceList::disable_drag_dest()
{
    tree_.configure_drag_dest({}, Gdk::DragAction(0));
}

bool SourceList::scroll_to_item(const std::shared_ptr<SourceListItem>& item, bool expand_parents, bool use_align,
                                float row_align)
{
    g_return_val_if_fail(item != nullptr, false);
    g_return_val_if_fail(has_item(item), false);
    if (expand_parents) {
        if (auto parent = item->get_parent()) {
            parent->expand_with_parents();
        }
    }
    return tree_.scroll_to_item(item, use_align, row_align);
}

std::shared_ptr<SourceListItem> SourceList::sibling(const std::shared_ptr<SourceListItem>& reference, bool next)
{
    g_return_val_if_fail(reference != nullptr, nullptr);
    g_return_val_if_fail(has_item(reference), nullptr);
    GtkTreeIter iter;
    if (!data_model_->get_item_iter(reference, &iter)) {
        return nullptr;
    }
    GtkTreeModel* model = data_model_->filter_model();
    const bool found = next ? gtk_tree_model_iter_next(model, &iter) : gtk_tree_model_iter_previous(model, &iter);
    if (!found) {
        return nullptr;
    }
    SourceListItem* item = data_model_->item_at(&iter);
    return item ? item->shared_from_this() : nullptr;
}

std::shared_ptr<SourceListItem> SourceList::get_previous_item(const std::shared_ptr<SourceListItem>& reference)
{
    return sibling(reference, false);
}

std::shared_ptr<SourceListItem> SourceList::get_next_item(const std::shared_ptr<SourceListItem>& reference)
{
    return sibling(reference, true);
}

bool SourceList::visible_parent_iter(const std::shared_ptr<SourceListExpandableItem>& parent, GtkTreeIter*& iter)
{
    // The root stands for the top level; a parent without a visible row
    // has no visible children.
    if (parent == data_model_->get_root()) {
        iter = nullptr;
        return true;
    }
    return data_model_->get_item_iter(parent, iter);
}

int SourceList::get_n_visible_children(const std::shared_ptr<SourceListExpandableItem>& parent)
{
    g_return_val_if_fail(parent != nullptr, 0);
    GtkTreeIter storage;
    GtkTreeIter* iter = &storage;
    if (!visible_parent_iter(parent, iter)) {
        return 0;
    }
    return gtk_tree_model_iter_n_children(data_model_->filter_model(), iter);
}

std::shared_ptr<SourceListItem> SourceList::get_nth_child(const std::shared_ptr<SourceListExpandableItem>& parent,
                                                          int index)
{
    g_return_val_if_fail(parent != nullptr, nullptr);
    if (index < 0) {
        return nullptr;
    }
    GtkTreeIter storage;
    GtkTreeIter* iter = &storage;
    if (!visible_parent_iter(parent, iter)) {
        return nullptr;
    }
    GtkTreeIter child;
    if (!gtk_tree_model_iter_nth_child(data_model_->filter_model(), &child, iter, index)) {
        return nullptr;
    }
    SourceListItem* item = data_model_->item_at(&child);
    return item ? item->shared_from_this() : nullptr;
}

std::shared_ptr<SourceListItem> SourceList::get_first_child(const std::shared_ptr<SourceListExpandableItem>& parent)
{
    return get_nth_child(parent, 0);
}

std::shared_ptr<SourceListItem> SourceList::get_last_child(const std::shared_ptr<SourceListExpandableItem>& parent)
{
    g_return_val_if_fail(parent != nullptr, nullptr);
    return get_nth_child(parent, get_n_visible_children(parent) - 1);
}

std::unique_ptr<Gtk::Menu> SourceList::get_context_menu()
{
    return nullptr;
}

std::shared_ptr<SourceListRowHeight> SourceList::get_row_height()
{
    static const std::shared_ptr<SourceListRowHeight> row_height = std::make_shared<SourceListRowHeight>();
    return row_height;
}

void SourceList::set_extra_row_height(int height)
{
    get_row_height()->set_extra(std::max(height, 0));
}

} // namespace Ostrel
