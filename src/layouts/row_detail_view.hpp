#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>

namespace Ostrel::Layouts {

class Workspace;

// The fields of the selected row, one line per column, in the right
// sidebar. Editing a value arrives with the full row detail.
class RowDetailView : public Gtk::Box {
public:
    explicit RowDetailView(Workspace& workspace);

    SQLRowList rows;
    std::shared_ptr<SQLItem> item;
    SQLRowType type = SQL_ROW_TYPE_DATA;

    // Shows the first of the stored rows.
    void load_data();
    // Selects the line of that column.
    void focus_column(const std::string& column_name);
    void clean();

    // The "column: value" lines shown.
    std::vector<std::string> get_lines() const;

private:
    struct Columns : Gtk::TreeModelColumnRecord {
        Gtk::TreeModelColumn<Glib::ustring> name;
        Gtk::TreeModelColumn<Glib::ustring> value;
        Columns()
        {
            add(name);
            add(value);
        }
    };

    Columns columns_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::Stack stack_;
    Gtk::ScrolledWindow scroll_;
    Gtk::TreeView tree_;
};

} // namespace Ostrel::Layouts
