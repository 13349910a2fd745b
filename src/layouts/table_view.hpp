#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"
#include "layouts/main_tab_item.hpp"
#include "layouts/table_data_view.hpp"

#include <gtkmm.h>

#include <memory>

namespace Ostrel::Models {
class FilterModel;
class ItemOptionModel;
} // namespace Ostrel::Models

namespace Ostrel::Layouts {

class ItemResultPage;
class Workspace;

// The tab of a table: its data, structure, index and check pages, one
// visible at a time, each loaded the first time it is shown. The filter
// bar's state is remembered per table.
class TableView : public Gtk::Stack, public MainTabItem {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;
    using FilterPtr = std::shared_ptr<Models::FilterModel>;

    TableView(Workspace& workspace, bool is_strong);

    TableDataView* data_view = nullptr;
    ItemResultPage* structure_view = nullptr;
    ItemResultPage* index_view = nullptr;
    ItemResultPage* check_view = nullptr;
    ItemPtr item;

    void set_item(const ItemPtr& target);
    ItemPtr get_item() const { return item; }
    void show_data();
    // Data page whose first load applies the filter.
    void add_filter_then_show_data(const FilterPtr& filter);
    void show_structure();
    void show_index();
    void show_check();
    // The data page in that mode, now or after its first load.
    void show_document_mode(DocumentMode mode);
    void show_filter();
    void add_and_apply_filter(const FilterPtr& filter);
    bool has_checks() const;
    static bool shows_checks_in_place_of_index(const ItemPtr& target);
    static bool has_index_tab(const ItemPtr& target);
    void reload_item();
    void reload_data_structure();
    void set_focus_state(bool is_focused);
    void update_selected_rows(SQLRowType type);

    bool get_data_loaded() const { return data_loaded_; }
    bool get_structure_loaded() const { return structure_loaded_; }
    bool get_index_loaded() const { return index_loaded_; }
    bool get_check_loaded() const { return check_loaded_; }
    const std::shared_ptr<Models::ItemOptionModel>& get_option() const { return option_; }

private:
    bool should_show_filter() const;
    bool can_show_structure() const;
    void sync_pending_column_renames();
    void setup_switchers();

    Workspace& workspace_;
    std::shared_ptr<Models::ItemOptionModel> option_;
    bool data_loaded_ = false;
    bool structure_loaded_ = false;
    bool index_loaded_ = false;
    bool check_loaded_ = false;
    DocumentMode pending_document_mode_ = OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_DATA;
    bool has_pending_document_mode_ = false;
};

// Whether the filter bar shows at a first load, by the setting
// "default-filter-state" and the item's remembered state.
bool filter_shown_at_first_load(const std::shared_ptr<Models::ItemOptionModel>& option);
// Reads (or makes) the item's remembered view options and saves them at
// every change of the data page's filter bar.
std::shared_ptr<Models::ItemOptionModel> remember_filter_state(Workspace& workspace, TableDataView& page,
                                                               const std::shared_ptr<SQLItem>& item);
// The driver name of an item's connection, or "".
std::string item_driver_name(const std::shared_ptr<SQLItem>& item);

} // namespace Ostrel::Layouts
