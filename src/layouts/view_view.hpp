#pragma once

#include "drivers/sql_item.hpp"
#include "layouts/table_view.hpp"

#include <gtkmm.h>

#include <memory>

namespace Ostrel::Layouts {

// The tab of a view or materialized view: its data, structure and
// definition pages, each loaded the first time it is shown.
class ViewView : public ItemTab {
public:
    ViewView(Workspace& workspace, bool is_strong);

    ItemResultPage* structure_view = nullptr;
    ItemResultPage* ddl_view = nullptr;

    void set_item(const ItemPtr& target);
    void show_data() { show_data_page(); }
    void add_and_apply_filter(const FilterPtr& filter);
    void show_structure();
    void show_ddl();
    void show_filter();
    void reload_item();
    void reload_data_structure();
    void set_focus_state(bool is_focused);

    bool get_structure_loaded() const { return structure_loaded_; }
    bool get_ddl_loaded() const { return ddl_loaded_; }

private:
    bool structure_loaded_ = false;
    bool ddl_loaded_ = false;
};

} // namespace Ostrel::Layouts
