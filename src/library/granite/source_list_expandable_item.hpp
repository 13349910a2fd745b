#pragma once

#include "library/granite/source_list_item.hpp"

#include <vector>

namespace Ostrel {

class SourceListSortable;

// A source-list row with child rows. Children are kept in insertion order;
// the list shows them sorted when the item is also a SourceListSortable.
//
// A category is a root-level expandable item whose "use-secondary-expander"
// is false: a bold header without icon or badge. A root-level expandable
// item is hidden while none of its direct children is visible.
class SourceListExpandableItem : public SourceListItem {
public:
    using Ptr = std::shared_ptr<SourceListExpandableItem>;

    explicit SourceListExpandableItem(const Glib::ustring& name = "");
    ~SourceListExpandableItem() override;

    static std::shared_ptr<SourceListExpandableItem> create(const Glib::ustring& name = "");

    // "collapsible": false makes the item always read as expanded, without
    // an expander in the list.
    bool get_collapsible() const { return collapsible_; }
    void set_collapsible(bool collapsible);
    // "use-secondary-expander": never a category; the arrow sits at the end.
    bool get_use_secondary_expander() const { return use_secondary_expander_; }
    void set_use_secondary_expander(bool use);
    // "expanded": the stored value or not "collapsible".
    bool get_expanded() const { return expanded_ || !collapsible_; }
    // Stores the value and emits "toggled" when the stored value changes;
    // notifies "expanded" in every case, which re-applies it to the list.
    void set_expanded(bool expanded);
    // "n-children" and "children" (a new list at every call).
    unsigned get_n_children() const { return static_cast<unsigned>(children_.size()); }
    std::vector<std::shared_ptr<SourceListItem>> get_children() const { return children_; }
    // The child list itself, without a copy.
    const std::vector<std::shared_ptr<SourceListItem>>& children() const { return children_; }

    bool contains(const std::shared_ptr<SourceListItem>& item) const;
    // Appends an item without a parent and emits "child-added".
    void add(const std::shared_ptr<SourceListItem>& item);
    // Takes a child out, emits "child-removed" while its parent is still
    // set, then clears its parent.
    void remove(const std::shared_ptr<SourceListItem>& item);
    // remove() of every child, first child first.
    void clear();
    void expand_all(bool inclusive = true, bool recursive = true);
    void collapse_all(bool inclusive = true, bool recursive = true);
    // The ancestors first (outermost first), then this item.
    void expand_with_parents();
    void collapse_with_parents();
    // Whether a direct child is visible (grandchildren are not consulted).
    bool has_visible_child() const;

    sigc::signal<void(const std::shared_ptr<SourceListItem>&)>& signal_child_added() { return signal_child_added_; }
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)>& signal_child_removed() { return signal_child_removed_; }
    // "toggled": the stored "expanded" changed; class handler toggled().
    sigc::signal<void()>& signal_toggled() { return signal_toggled_; }
    void emit_toggled();

    // The item as a SourceListSortable, or null (looked up once).
    SourceListSortable* as_sortable();

protected:
    virtual void toggled() {}

private:
    void set_all_expanded(bool expanded, bool inclusive, bool recursive);
    void with_parents(bool expanded);

    std::vector<std::shared_ptr<SourceListItem>> children_;
    bool collapsible_ = true;
    bool use_secondary_expander_ = false;
    bool expanded_ = false;
    signed char sortable_state_ = -1; // -1 unknown, 0 no, 1 yes
    SourceListSortable* sortable_ = nullptr;

    sigc::signal<void(const std::shared_ptr<SourceListItem>&)> signal_child_added_;
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)> signal_child_removed_;
    sigc::signal<void()> signal_toggled_;
};

} // namespace Ostrel
