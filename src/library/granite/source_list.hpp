#pragma once

#include "library/granite/source_list_data_model.hpp"
#include "library/granite/source_list_row_height.hpp"
#include "library/granite/source_list_tree.hpp"

#include <gtkmm/scrolledwindow.h>

namespace Ostrel {

// The tree-list widget of the program's sidebars: a scrolled window around
// one SourceListTree fed by one SourceListDataModel over a root item.
// Callers never reach the tree or the model: they set the root, select,
// expand, scroll, edit, filter and enable dragging through the operations
// below and listen to signal_item_selected(). Subclasses supply the
// list-wide context menu (get_context_menu()).
//
// Every list of the process shares one extra row height
// (set_extra_row_height(), set by the theme from the sidebar padding).
//
// Main thread only.
class SourceList : public Gtk::ScrolledWindow {
public:
    // A list without a root (subclasses call set_root() later).
    SourceList();
    explicit SourceList(const std::shared_ptr<SourceListExpandableItem>& root);
    ~SourceList() override;

    // ---- Properties (each announced through signal_notify()) ----

    // "root": hands the item to the tree, which rebuilds the rows and
    // re-applies the items' expansion.
    std::shared_ptr<SourceListExpandableItem> get_root() const;
    void set_root(const std::shared_ptr<SourceListExpandableItem>& root);
    // "selected": expands the item's ancestors, then selects and scrolls to
    // it; null clears the selection. Notified every time.
    std::shared_ptr<SourceListItem> get_selected() const;
    void set_selected(const std::shared_ptr<SourceListItem>& item);
    // "selecteds": the items of the selected rows in row order (the tree's
    // own list, valid until the next selection change); writing expands
    // the first item's ancestors and selects each selectable item.
    const std::vector<std::shared_ptr<SourceListItem>>& get_selecteds() const;
    void set_selecteds(const std::vector<std::shared_ptr<SourceListItem>>& items);
    // "keep-multi-selection-on-primary-press-for-draggable-rows": a plain
    // press on one of several selected draggable rows keeps the selection.
    bool get_keep_multi_selection_on_primary_press_for_draggable_rows() const { return keep_multi_selection_; }
    void set_keep_multi_selection_on_primary_press_for_draggable_rows(bool keep);
    // "ellipsize-mode" of the names (end by default).
    Pango::EllipsizeMode get_ellipsize_mode() const;
    void set_ellipsize_mode(Pango::EllipsizeMode mode);
    // "editing" (read-only): a name is being edited in place.
    bool get_editing() const;

    sigc::signal<void(std::string_view)>& signal_notify() { return signal_notify_; }
    // "item-selected" (item, or null when the selection was cleared);
    // class handler item_selected().
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)>& signal_item_selected() { return signal_item_selected_; }

    // ---- Operations ----

    bool has_item(const std::shared_ptr<SourceListItem>& item) const;
    // Stores the predicate (combined with the items' own visibility) and,
    // when `refilter` is set, re-runs the filter.
    void set_filter_func(SourceListVisibleFunc visible_func, bool refilter);
    void refilter();
    bool is_item_expanded(const std::shared_ptr<SourceListItem>& item);
    bool start_editing_item(const std::shared_ptr<SourceListItem>& item);
    void stop_editing();
    void enable_drag_source(const std::vector<Gtk::TargetEntry>& targets);
    void disable_drag_source();
    void enable_drag_dest(const std::vector<Gtk::TargetEntry>& targets, Gdk::DragAction actions);
    void disable_drag_dest();
    // Expands the parents when asked, then scrolls the item's row into
    // view (at row_align of the height when use_align). False when the item
    // has no visible row.
    bool scroll_to_item(const std::shared_ptr<SourceListItem>& item, bool expand_parents = true,
                        bool use_align = false, float row_align = 0);
    // The visible sibling before / after the reference, or null.
    std::shared_ptr<SourceListItem> get_previous_item(const std::shared_ptr<SourceListItem>& reference);
    std::shared_ptr<SourceListItem> get_next_item(const std::shared_ptr<SourceListItem>& reference);
    // Visible children by position; the root stands for the top level, a
    // parent without a visible row has none.
    std::shared_ptr<SourceListItem> get_first_child(const std::shared_ptr<SourceListExpandableItem>& parent);
    std::shared_ptr<SourceListItem> get_last_child(const std::shared_ptr<SourceListExpandableItem>& parent);
    int get_n_visible_children(const std::shared_ptr<SourceListExpandableItem>& parent);
    std::shared_ptr<SourceListItem> get_nth_child(const std::shared_ptr<SourceListExpandableItem>& parent, int index);

    // The list-wide context menu (a press on no row, the menu key); the
    // caller owns it. Default: none.
    virtual std::unique_ptr<Gtk::Menu> get_context_menu();

    // ---- The shared extra row height ----

    static std::shared_ptr<SourceListRowHeight> get_row_height();
    // A height below 0 counts as 0.
    static void set_extra_row_height(int height);

    // The tree and model, for tests.
    SourceListTree& tree() { return tree_; }
    const Glib::RefPtr<SourceListDataModel>& data_model() const { return data_model_; }

protected:
    virtual void item_selected(const std::shared_ptr<SourceListItem>&) {}

private:
    bool visible_parent_iter(const std::shared_ptr<SourceListExpandableItem>& parent, GtkTreeIter*& iter);
    std::shared_ptr<SourceListItem> sibling(const std::shared_ptr<SourceListItem>& reference, bool next);

    bool keep_multi_selection_ = false;
    Glib::RefPtr<SourceListDataModel> data_model_;
    SourceListTree tree_;
    sigc::signal<void(std::string_view)> signal_notify_;
    sigc::signal<void(const std::shared_ptr<SourceListItem>&)> signal_item_selected_;
};

} // namespace Ostrel
