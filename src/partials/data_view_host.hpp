#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>

namespace Ostrel::Partials {

class DataView;

// How Quick Look opens a cell: the view the content suggests, or the hex editor.
enum QuickLookMode {
    OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO = 0,
    OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_HEX = 1,
};

// What a grid needs of the cell viewer and editor of its workspace (one per
// workspace). The dialog stages its edits back through the grid's
// stage_quick_look().
class DataViewQuickLook {
public:
    virtual ~DataViewQuickLook() = default;

    // Shown in a window of its own rather than as a popover.
    virtual bool get_is_detached() const = 0;
    // The grid whose cell it shows, or null.
    virtual DataView* get_origin() const = 0;
    // The row it shows, or null.
    virtual std::shared_ptr<SQLRow> get_row() const = 0;
    virtual void show_cell(DataView& grid, const std::shared_ptr<SQLRow>& row,
                           const std::shared_ptr<SQLColumn>& column, QuickLookMode mode) = 0;
    // Shows it as a popover pointing at `rect` (grid widget coordinates).
    virtual void popup_at(DataView& grid, const Gdk::Rectangle& rect) = 0;
    virtual void present() = 0;
    virtual void close() = 0;
    // The grid loaded a new result: an attached popover closes; a detached
    // window switches to `row`, or without one stays open without writing back.
    virtual void origin_reloaded(const std::shared_ptr<SQLRow>& row) = 0;
};

// What a grid asks of the workspace it belongs to. The workspace implements
// it; every grid holds it without owning it. Main loop only.
class DataViewHost {
public:
    virtual ~DataViewHost() = default;

    // The window holding the workspace, or null.
    virtual Gtk::Window* get_window() = 0;
    // A modal error message with an OK button.
    virtual void show_error(const std::string& message) = 0;
    // A modal information message with an OK button.
    virtual void show_info(const std::string& message) = 0;
    // Shows the rows in the row-detail sidebar.
    virtual void update_right_sidebar(const SQLRowList& rows, const std::shared_ptr<SQLItem>& item, SQLRowType type)
    {
        (void)rows;
        (void)item;
        (void)type;
    }
    // Refreshes the item's row in the schema sidebar (and its column rows
    // with `invalidate_structure`), then the commit, discard and preview
    // actions.
    virtual void update_sidebar_item(const std::shared_ptr<SQLItem>& item, bool invalidate_structure)
    {
        (void)item;
        (void)invalidate_structure;
    }
    // The workspace's current Quick Look, or null.
    virtual DataViewQuickLook* get_quick_look() { return nullptr; }
    // A new Quick Look that becomes the workspace's current one, or null
    // where the workspace has none.
    virtual DataViewQuickLook* new_quick_look() { return nullptr; }
    // Opens the export dialog for the rows of an in-memory result.
    virtual void export_result(const std::shared_ptr<SQLResult>& result) { (void)result; }
};

} // namespace Ostrel::Partials
