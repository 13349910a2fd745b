#pragma once

#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "models/ui/data_view_tree_model.hpp"

#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Layouts {

class Workspace;

// A read-only grid of a result's rows over the grid's tree model: one text
// column per result column (and the row numbers when asked), columns that
// the user may drag into another order, and the selected rows passed to the
// workspace's row detail. The editing grid takes its place where editing,
// sorting and the jump bar are wanted.
class ResultGrid : public Gtk::TreeView {
public:
    // The order the user gave the columns of one result, so that the same
    // statement run again keeps it.
    struct ColumnOrderSnapshot {
        std::string query;
        std::vector<std::string> columns;
        // Result column indexes from left to right.
        std::vector<int> visual_order;
    };
    using SnapshotPtr = std::shared_ptr<const ColumnOrderSnapshot>;

    explicit ResultGrid(Workspace& workspace);
    ~ResultGrid() override;

    bool allow_column_reorder = false;
    // Cells may be edited: the result is bound to a table whose key it holds.
    bool allow_editing = false;
    bool quick_look_shortcut = false;
    bool show_row_number = false;
    bool show_row_number_setting_changed = false;
    bool allows_jump = false;
    Gtk::Overlay* jump_host = nullptr;
    std::shared_ptr<SQLResult> result;
    SQLRowType row_type = SQL_ROW_TYPE_DATA;

    void load_data(const std::shared_ptr<SQLResult>& data, bool rows_moved);
    void reload_data(bool approve, bool rows_moved);
    // None without a result, for a failed one, or when the grid's columns
    // are not the result's.
    SnapshotPtr capture_column_order() const;
    // Puts the columns into the snapshot's order when it was taken of the
    // same statement with the same columns.
    void restore_column_order(const SnapshotPtr& snapshot);
    void update_selected_rows();
    void set_focus_state(bool is_focused) { is_focused_ = is_focused; }
    bool get_focus_state() const { return is_focused_; }
    bool get_search_visible() const { return search_visible_; }
    void set_search_visible(bool visible) { search_visible_ = visible; }
    // The rows shown (result rows only).
    int get_row_count() const;
    // The column titles from left to right.
    std::vector<std::string> get_column_titles() const;
    // The text of a cell, by row and result column.
    std::string get_cell_text(int row, int column) const;
    SQLRowList get_selected_rows() const;

    sigc::signal<void()>& signal_data_modified() { return data_modified_; }

private:
    void rebuild();
    void on_selection_changed();
    // Result column index of each shown tree column, left to right.
    std::vector<int> visual_order() const;

    Workspace& workspace_;
    Glib::RefPtr<Models::DataViewTreeModel> model_;
    std::shared_ptr<SQLRowList> rows_;
    std::map<const Gtk::TreeViewColumn*, int> column_index_;
    bool is_focused_ = false;
    bool search_visible_ = false;
    sigc::signal<void()> data_modified_;
    sigc::connection selection_changed_;
};

} // namespace Ostrel::Layouts
