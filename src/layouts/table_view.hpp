#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"
#include "layouts/main_tab_item.hpp"
#include "layouts/table_data_view.hpp"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Models {
class FilterModel;
class ItemOptionModel;
} // namespace Ostrel::Models

namespace Ostrel::Layouts {

class ItemResultPage;
class Workspace;

// What the tabs of tables and views share: the item, the data page with the
// item's remembered filter state, and pages that load when first shown.
class ItemTab : public Gtk::Stack, public MainTabItem {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;
    using FilterPtr = std::shared_ptr<Models::FilterModel>;

    TableDataView* data_view = nullptr;
    ItemPtr item;

    ItemPtr get_item() const { return item; }
    // Data page whose first load applies the filter.
    void add_filter_then_show_data(const FilterPtr& filter);

    // Binds the tab and its pages to the item (null: ignored).
    virtual void set_item(const ItemPtr& target) = 0;
    virtual void show_data() = 0;
    virtual void show_structure() = 0;
    virtual void add_and_apply_filter(const FilterPtr& filter) = 0;
    // Fetches every page again.
    virtual void reload_item() = 0;
    // Redraws every page without fetching.
    virtual void reload_data_structure() = 0;
    // The rows of that type selected in the sidebar changed.
    virtual void update_selected_rows(SQLRowType) { data_view->update_selected_rows(); }
    void set_focus_state(bool is_focused) { data_view->set_focus_state(is_focused); }

protected:
    ItemTab(Workspace& workspace, bool is_strong);

    // Shows the data page, loading it the first time (false: it was loaded).
    bool show_data_page();
    // Shows the named page, loading it the first time.
    void show_page_once(const char* name, ItemResultPage& page, bool& loaded);
    // The item's connection shows structures (every kind but Redis).
    bool can_show_structure() const;
    // The buttons of every page: labels, actions and which page is which.
    void setup_switchers(const std::vector<std::string>& labels, const std::vector<std::function<void()>>& actions,
                         const std::vector<std::pair<PageSwitchBar*, int>>& bars);

    Workspace& workspace_;
    std::shared_ptr<Models::ItemOptionModel> option_;
    bool data_loaded_ = false;

private:
    // Reads (or makes) the item's view options and saves them at every change
    // of the data page's filter bar.
    void remember_filter_state();
};

// The tab of a table: its data, structure, index and check pages, one
// visible at a time, each loaded the first time it is shown.
class TableView : public ItemTab {
public:
    TableView(Workspace& workspace, bool is_strong);

    ItemResultPage* structure_view = nullptr;
    ItemResultPage* index_view = nullptr;
    ItemResultPage* check_view = nullptr;

    void set_item(const ItemPtr& target) override;
    void show_data() override;
    void show_structure() override;
    void show_index();
    void show_check();
    // The data page in that mode, now or after its first load.
    void show_document_mode(DocumentMode mode);
    void show_filter();
    void add_and_apply_filter(const FilterPtr& filter) override;
    bool has_checks() const;
    static bool shows_checks_in_place_of_index(const ItemPtr& target);
    static bool has_index_tab(const ItemPtr& target);
    void reload_item() override;
    void reload_data_structure() override;
    void update_selected_rows(SQLRowType type) override;

private:
    void sync_pending_column_renames();
    void setup_table_switchers();

    bool structure_loaded_ = false;
    bool index_loaded_ = false;
    bool check_loaded_ = false;
    DocumentMode pending_document_mode_ = OSTREL_PARTIALS_DOCUMENT_VIEWS_DOCUMENT_MODE_DATA;
    bool has_pending_document_mode_ = false;
};

// Whether the filter bar shows at a first load, by the setting
// "default-filter-state" and the item's remembered state.
bool filter_shown_at_first_load(const std::shared_ptr<Models::ItemOptionModel>& option);
// The driver name of an item's connection, or "".
std::string item_driver_name(const std::shared_ptr<SQLItem>& item);

} // namespace Ostrel::Layouts
