#pragma once

#include "drivers/sql_item.hpp"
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

// The tab of a view or materialized view: its data, structure and
// definition pages, each loaded the first time it is shown.
class ViewView : public Gtk::Stack, public MainTabItem {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;
    using FilterPtr = std::shared_ptr<Models::FilterModel>;

    ViewView(Workspace& workspace, bool is_strong);

    TableDataView* data_view = nullptr;
    ItemResultPage* structure_view = nullptr;
    ItemResultPage* ddl_view = nullptr;
    ItemPtr item;

    void set_item(const ItemPtr& target);
    ItemPtr get_item() const { return item; }
    void show_data();
    void add_filter_then_show_data(const FilterPtr& filter);
    void add_and_apply_filter(const FilterPtr& filter);
    void show_structure();
    void show_ddl();
    void show_filter();
    void reload_item();
    void reload_data_structure();
    void set_focus_state(bool is_focused);

    bool get_data_loaded() const { return data_loaded_; }
    bool get_structure_loaded() const { return structure_loaded_; }
    bool get_ddl_loaded() const { return ddl_loaded_; }

private:
    bool can_show_structure() const;

    Workspace& workspace_;
    std::shared_ptr<Models::ItemOptionModel> option_;
    bool data_loaded_ = false;
    bool structure_loaded_ = false;
    bool ddl_loaded_ = false;
};

} // namespace Ostrel::Layouts
