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

    void set_item(const ItemPtr& target) override;
    void show_data() override { show_data_page(); }
    void add_and_apply_filter(const FilterPtr& filter) override;
    void show_structure() override;
    void show_ddl();
    void reload_item() override;
    void reload_data_structure() override;

    bool get_structure_loaded() const { return structure_loaded_; }

private:
    bool structure_loaded_ = false;
    bool ddl_loaded_ = false;
};

} // namespace Ostrel::Layouts
