#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"
#include "layouts/page_switch_bar.hpp"

#include <gtkmm.h>

#include <memory>
#include <optional>

namespace Ostrel::Partials {
class DataView;
}

namespace Ostrel::Layouts {

class Workspace;

// A page of a table or view tab that shows what the connection says of the
// item: its columns, indexes or check constraints as rows, or a view's
// definition as text. Read-only; the structure editors take these places
// where the structure is edited.
class ItemResultPage : public Gtk::Box {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;
    enum Kind { STRUCTURE, INDEX, CHECK, DDL };

    ItemResultPage(Workspace& workspace, Kind kind);
    ~ItemResultPage() override { life_.reset(); }

    ItemPtr item;

    Kind get_kind() const { return kind_; }
    // Loads and shows what the page shows of the item.
    void load_item(const ItemPtr& target);
    // load_item again when the page has an item.
    void reload_item();
    // Redraws without fetching (the definition is fetched again).
    void reload_data();
    void update_selected_rows();
    // The structure rows loaded, or none before they are.
    std::optional<SQLRowList> get_current_structure_rows() const;
    // A new column row for the structure; counted until editing exists.
    void add_new_column() { ++new_column_requests_; }
    int get_new_column_requests() const { return new_column_requests_; }

    PageSwitchBar& get_switcher() { return switcher_; }
    Partials::DataView& get_grid() { return *grid_; }

private:
    Workspace& workspace_;
    Kind kind_;
    PageSwitchBar switcher_;
    Gtk::ScrolledWindow scroll_;
    Partials::DataView* grid_ = nullptr;
    Gtk::TextView definition_;
    int new_column_requests_ = 0;
    unsigned serial_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace Ostrel::Layouts
