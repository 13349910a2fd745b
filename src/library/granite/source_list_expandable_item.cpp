#include "library/granite/source_list_expandable_item.hpp"

#include "library/granite/source_list_sortable.hpp"

#include <glib.h>

#include <algorithm>

namespace Ostrel {

SourceListExpandableItem::SourceListExpandableItem(const Glib::ustring& name) : SourceListItem(name)
{
    is_expandable_ = true;
    // An expandable item starts out not editable whatever it was built with.
    set_editable(false);
}

SourceListExpandableItem::~SourceListExpandableItem() = default;

std::shared_ptr<SourceListExpandableItem> SourceListExpandableItem::create(const Glib::ustring& name)
{
    return std::make_shared<SourceListExpandableItem>(name);
}

void SourceListExpandableItem::set_collapsible(bool collapsible)
{
    if (collapsible_ != collapsible) {
        collapsible_ = collapsible;
        notify("collapsible");
    }
}

void SourceListExpandableItem::set_use_secondary_expander(bool use)
{
    if (use_secondary_expander_ != use) {
        use_secondary_expander_ = use;
        notify("use-secondary-expander");
    }
}

void SourceListExpandableItem::set_expanded(bool expanded)
{
    if (expanded_ != expanded) {
        expanded_ = expanded;
        emit_toggled();
    }
    notify("expanded");
}

void SourceListExpandableItem::emit_toggled()
{
    signal_toggled_.emit();
    toggled();
}

bool SourceListExpandableItem::contains(const std::shared_ptr<SourceListItem>& item) const
{
    g_return_val_if_fail(item != nullptr, false);
    return std::find(children_.begin(), children_.end(), item) != children_.end();
}

void SourceListExpandableItem::add(const std::shared_ptr<SourceListItem>& item)
{
    g_return_if_fail(item != nullptr);
    if (item->get_parent() != nullptr) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_expandable_item_add", "item.parent == null");
        return;
    }
    item->set_parent(std::static_pointer_cast<SourceListExpandableItem>(shared_from_this()));
    children_.push_back(item);
    signal_child_added_.emit(item);
}

void SourceListExpandableItem::remove(const std::shared_ptr<SourceListItem>& item)
{
    g_return_if_fail(item != nullptr);
    if (item->get_parent().get() != this) {
        g_return_if_fail_warning(G_LOG_DOMAIN, "source_list_expandable_item_remove", "item.parent == this");
        return;
    }
    // Keeps the item alive through the signal even when the list held the
    // last reference.
    const std::shared_ptr<SourceListItem> keep = item;
    auto found = std::find(children_.begin(), children_.end(), item);
    if (found != children_.end()) {
        children_.erase(found);
    }
    signal_child_removed_.emit(keep);
    keep->set_parent(nullptr);
}

void SourceListExpandableItem::clear()
{
    const auto copy = children_;
    for (const auto& child : copy) {
        remove(child);
    }
}

void SourceListExpandableItem::set_all_expanded(bool expanded, bool inclusive, bool recursive)
{
    if (inclusive) {
        set_expanded(expanded);
    }
    const auto copy = children_;
    for (const auto& child : copy) {
        auto* expandable = child->as_expandable();
        if (!expandable) {
            continue;
        }
        if (recursive) {
            expandable->set_all_expanded(expanded, true, true);
        } else {
            expandable->set_expanded(expanded);
        }
    }
}

void SourceListExpandableItem::expand_all(bool inclusive, bool recursive)
{
    set_all_expanded(true, inclusive, recursive);
}

void SourceListExpandableItem::collapse_all(bool inclusive, bool recursive)
{
    set_all_expanded(false, inclusive, recursive);
}

void SourceListExpandableItem::with_parents(bool expanded)
{
    if (auto parent = get_parent()) {
        parent->with_parents(expanded);
    }
    set_expanded(expanded);
}

void SourceListExpandableItem::expand_with_parents()
{
    with_parents(true);
}

void SourceListExpandableItem::collapse_with_parents()
{
    with_parents(false);
}

bool SourceListExpandableItem::has_visible_child() const
{
    return std::any_of(children_.begin(), children_.end(),
                       [](const std::shared_ptr<SourceListItem>& child) { return child->get_visible(); });
}

SourceListSortable* SourceListExpandableItem::as_sortable()
{
    if (sortable_state_ < 0) {
        sortable_ = dynamic_cast<SourceListSortable*>(this);
        sortable_state_ = sortable_ ? 1 : 0;
    }
    return sortable_;
}

} // namespace Ostrel
