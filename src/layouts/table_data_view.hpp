#pragma once

#include "drivers/sql_item.hpp"
#include "layouts/page_switch_bar.hpp"
#include "layouts/sidebar_host.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>

namespace Ostrel::Models {
class FilterModel;
}

namespace Ostrel::Partials {
class DataView;
}

namespace Ostrel::Layouts {

class Workspace;

// The data page of a table or view tab: the first rows of its item in a
// grid, with the filter that was applied to them and the row count. Paging,
// sorting, editing and the filter bar arrive with the full table data view.
class TableDataView : public Gtk::Box {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;
    using FilterPtr = std::shared_ptr<Models::FilterModel>;

    explicit TableDataView(Workspace& workspace);
    ~TableDataView() override { life_.reset(); }

    ItemPtr item;

    // Loads the item's first rows (with the initial filter, once).
    void load_item(const ItemPtr& target);
    // Loads the item again.
    void reload_item();
    // Redraws the grid without fetching.
    void reload_data();
    bool has_document_modes() const { return false; }
    void select_document_mode(DocumentMode) {}
    void reset_document_mode() {}
    // Shows the filter line; "filter-state-changed" (true) unless shown.
    void show_advanced_filter();
    void hide_advanced_filter();
    // Shows the filter line, applies the filter and loads again.
    void add_and_apply_filter(const FilterPtr& filter);
    // The filter of the next load.
    void set_initial_filter(const FilterPtr& filter);
    void rename_sort_column(const std::string&, const std::string&) {}
    bool focus_document_search() { return false; }
    void set_focus_state(bool is_focused);
    void update_selected_rows();
    void set_effective_width(int width) { effective_width_ = width; }
    int get_effective_width() const { return effective_width_; }

    Partials::DataView& get_grid() { return *grid_; }
    PageSwitchBar& get_switcher() { return switcher_; }
    Gtk::Label& get_counter_label() { return counter_; }
    bool is_filter_shown() const { return filter_shown_; }
    Gtk::Box& get_filter_bar() { return filter_bar_; }
    // The condition of the rows shown, "" without a filter.
    const std::string& get_condition() const { return condition_; }

    sigc::signal<void(bool)>& signal_filter_state_changed() { return filter_state_changed_; }

private:
    void fetch();

    Workspace& workspace_;
    PageSwitchBar switcher_;
    Gtk::Box filter_bar_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label filter_label_;
    Gtk::Button filter_close_;
    Gtk::ScrolledWindow scroll_;
    Partials::DataView* grid_ = nullptr;
    Gtk::Label counter_;
    FilterPtr initial_filter_;
    FilterPtr filter_;
    std::string condition_;
    bool filter_shown_ = false;
    int effective_width_ = 0;
    unsigned fetch_serial_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    sigc::signal<void(bool)> filter_state_changed_;
};

} // namespace Ostrel::Layouts
