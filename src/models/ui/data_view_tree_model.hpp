#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <vector>

namespace Ostrel::Models {

// The flat list model behind every data grid: the rows of a result (the base
// rows) followed by the new rows that wait on the grid's schema object to be
// inserted at the next commit.
//
// Nothing is copied: the model shares the caller's row and column lists and
// reads the object's pending-insert list afresh at every call, so a pending
// row added or withdrawn counts at once. Every model column is a string:
// column 0 is the row number when it is shown, the others the last raw text
// of the row's field for the matching column ("" when absent). An iter holds
// only a row index and the model's stamp; update_rows() draws a new stamp, so
// iters taken before are stale from then on.
//
// GTK main thread only.
// The interface base comes first so that it is added to the custom type
// before the object is instantiated.
class DataViewTreeModel : public Gtk::TreeModel, public Glib::Object {
public:
    using RowsPtr = std::shared_ptr<SQLRowList>;
    using ColumnsPtr = std::shared_ptr<const SQLColumnList>;

    // A new model, or null (with a warning) when `rows` or `columns` is null.
    // `item` may be null (no pending rows); `result_columns`, when set,
    // limits the pending rows to those created for these columns.
    static Glib::RefPtr<DataViewTreeModel> create(RowsPtr rows, ColumnsPtr columns, bool show_row_number,
                                                 std::shared_ptr<SQLItem> item, SQLRowType row_type,
                                                 ColumnsPtr result_columns = nullptr);

    // Shares `new_rows` as the base rows and draws a new stamp; no signal.
    void update_rows(RowsPtr new_rows);
    // The permutation that turns the base rows into `sorted_rows` (the same
    // row objects in a new order): new_order[new position] = old position,
    // pending rows keeping their places at the end. Absent when the two do
    // not hold the same objects once each.
    std::optional<std::vector<int>> order_of(const RowsPtr& sorted_rows) const;
    // update_rows(sorted_rows), then "rows-reordered" at the root.
    void move_rows(RowsPtr sorted_rows, const std::vector<int>& new_order);
    // Lets the schema object go; pending rows stop counting at once.
    void detach();

    // The row shown at `index` (base rows, then shown pending rows), or null.
    std::shared_ptr<SQLRow> get_row_at(int index) const;
    // The row index of an iter of this model, -1 when it is stale.
    int row_index_of(const iterator& iter) const;
    int row_index_of(const GtkTreeIter* iter) const;

    // Announces the last row after a pending row was appended to the item.
    void row_appended();
    // Announces a changed row.
    void row_changed_at(int index);
    // Withdraws the pending row at `index` from the item (and, on a structure
    // grid, from the base rows). Emits "row-deleted" except on a structure
    // grid, whose view is rebuilt by the caller.
    void remove_pending_row_at(int index);

    // Base rows plus shown pending rows.
    int get_total_row_count() const;
    bool get_tracks_pending_rows() const { return tracks_pending_rows_; }

protected:
    DataViewTreeModel(RowsPtr rows, ColumnsPtr columns, bool show_row_number, std::shared_ptr<SQLItem> item,
                      SQLRowType row_type, ColumnsPtr result_columns);

    Gtk::TreeModelFlags get_flags_vfunc() const override;
    int get_n_columns_vfunc() const override;
    GType get_column_type_vfunc(int index) const override;
    bool iter_next_vfunc(const iterator& iter, iterator& iter_next) const override;
    bool get_iter_vfunc(const Path& path, iterator& iter) const override;
    bool iter_children_vfunc(const iterator& parent, iterator& iter) const override;
    bool iter_parent_vfunc(const iterator& child, iterator& iter) const override;
    bool iter_nth_child_vfunc(const iterator& parent, int n, iterator& iter) const override;
    bool iter_nth_root_child_vfunc(int n, iterator& iter) const override;
    bool iter_has_child_vfunc(const iterator& iter) const override;
    int iter_n_children_vfunc(const iterator& iter) const override;
    int iter_n_root_children_vfunc() const override;
    Path get_path_vfunc(const iterator& iter) const override;
    void get_value_vfunc(const iterator& iter, int column, Glib::ValueBase& value) const override;

private:
    const SQLRowList* pending_rows() const;
    bool shows_new_row(const std::shared_ptr<SQLRow>& row) const;
    bool is_row_in_base(const std::shared_ptr<SQLRow>& row) const;
    int new_rows_count() const;
    std::shared_ptr<SQLRow> get_new_row(int k) const;
    bool shows_every_pending_row() const;
    int base_count() const { return static_cast<int>(rows_->size()); }

    bool is_valid_iter(const GtkTreeIter* iter) const;
    void set_iter(GtkTreeIter* iter, int row) const;
    static void zero_iter(GtkTreeIter* iter);
    static Path path_for(int row);
    void empty_value_for(int column, Glib::ValueBase& value) const;

    RowsPtr rows_;
    ColumnsPtr columns_;
    bool show_row_number_ = false;
    int stamp_ = 0;
    int data_column_count_ = 0;
    bool tracks_pending_rows_ = false;
    std::shared_ptr<SQLItem> item_;
    SQLRowType row_type_ = SQL_ROW_TYPE_UNKNOWN;
    ColumnsPtr result_columns_;
};

} // namespace Ostrel::Models
