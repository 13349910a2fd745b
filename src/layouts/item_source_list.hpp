#pragma once

#include "library/granite/source_list.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
class SQLItem;
}

namespace Ostrel::Layouts {

class SidebarHost;
class SQLColumnItem;

// The list widget of the schema-object sidebar: the source list holding
// section, item and column rows. It refreshes the look of every item row
// when the theme changes, reads the selected column rows and selected paths
// of its tree view, keeps the multi-column selection a press captured so
// that a drag carries all those columns, and supplies the background menu
// (overview, New, Import, Show Diagram).
//
// The query editor recognises drags that started here by finding this class
// among the drag source's ancestors.
class ItemSourceList : public SourceList {
public:
    using ColumnList = std::vector<std::shared_ptr<SQLColumnItem>>;

    explicit ItemSourceList(SidebarHost& workspace);
    ~ItemSourceList() override;

    SidebarHost& get_workspace() const { return *workspace_; }
    // Expires with the list; answers of asynchronous work check it.
    std::weak_ptr<void> life() const { return life_; }

    // Refreshes every item row below `parent`, depth first.
    static void refresh_item_appearance(const std::shared_ptr<SourceListExpandableItem>& parent);
    // The selected rows that are column rows, in selection order.
    ColumnList get_selected_column_items();
    // The text form ("0:1:4") of every selected row's path, in the same order.
    std::vector<std::string> get_selected_column_paths();
    void set_pending_drag_column_items(const ColumnList& items, const std::vector<std::string>& paths);
    void clear_pending_drag_column_items();
    const ColumnList& get_pending_drag_column_items() const { return pending_items_; }
    void restore_pending_drag_column_selection(Gtk::TreeView& tree);
    // The column rows a drag of `dragged` carries.
    ColumnList get_drag_column_items(const std::shared_ptr<SQLColumnItem>& dragged);

    std::unique_ptr<Gtk::Menu> get_context_menu() override;

    // Opens a file chooser for one file titled `title` over the workspace's
    // window; on Open `chosen` gets the file.
    static void choose_import_file(SidebarHost& workspace, const std::string& title,
                                   std::function<void(const Glib::RefPtr<Gio::File>&)> chosen);
    // The "New" submenu (managed): a table and, where the driver can create
    // them, a view, a materialized view and a routine, staged in the item
    // tree.
    static Gtk::Menu* new_items_menu(SidebarHost& workspace);
    // The "Import" submenu (managed): CSV and JSON into `item` (null: a table
    // chosen later), and an SQL dump.
    static Gtk::Menu* import_menu(SidebarHost& workspace, const std::shared_ptr<SQLItem>& item);

private:
    SidebarHost* workspace_;
    ColumnList pending_items_;
    std::vector<std::string> pending_paths_;
    sigc::connection theme_changed_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace Ostrel::Layouts
