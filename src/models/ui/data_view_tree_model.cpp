#include "models/ui/data_view_tree_model.hpp"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace Ostrel::Models {

namespace {

int draw_stamp(int previous)
{
    int stamp = 0;
    // Never 0 (the stamp of a zeroed iter) and never the previous one, so
    // that every iter handed out before is recognised as stale.
    while (stamp == 0 || stamp == previous) {
        stamp = static_cast<int>(g_random_int());
    }
    return stamp;
}

bool has_pending_list(std::shared_ptr<SQLItem> const& item, SQLRowType type)
{
    if (!item) {
        return false;
    }
    switch (type) {
    case SQL_ROW_TYPE_DATA:
    case SQL_ROW_TYPE_STRUCTURE:
    case SQL_ROW_TYPE_INDEX:
    case SQL_ROW_TYPE_CHECK:
    case SQL_ROW_TYPE_TRIGGER:
        return true;
    default:
        return false;
    }
}

} // namespace

Glib::RefPtr<DataViewTreeModel> DataViewTreeModel::create(RowsPtr rows, ColumnsPtr columns, bool show_row_number,
                                                          std::shared_ptr<SQLItem> item, SQLRowType row_type,
                                                          ColumnsPtr result_columns)
{
    if (!rows) {
        g_warning("DataViewTreeModel::create: assertion '%s' failed", "rows != NULL");
        return {};
    }
    if (!columns) {
        g_warning("DataViewTreeModel::create: assertion '%s' failed", "columns != NULL");
        return {};
    }
    return Glib::RefPtr<DataViewTreeModel>(new DataViewTreeModel(std::move(rows), std::move(columns),
                                                                 show_row_number, std::move(item), row_type,
                                                                 std::move(result_columns)));
}

DataViewTreeModel::DataViewTreeModel(RowsPtr rows, ColumnsPtr columns, bool show_row_number,
                                     std::shared_ptr<SQLItem> item, SQLRowType row_type, ColumnsPtr result_columns)
    : Glib::ObjectBase("OstrelModelsDataViewTreeModel")
    , Gtk::TreeModel()
    , Glib::Object()
    , rows_(std::move(rows))
    , columns_(std::move(columns))
    , show_row_number_(show_row_number)
    , stamp_(draw_stamp(0))
    , item_(std::move(item))
    , row_type_(row_type)
    , result_columns_(std::move(result_columns))
{
    tracks_pending_rows_ = has_pending_list(item_, row_type_);
    data_column_count_ = static_cast<int>(columns_->size()) + (show_row_number_ ? 1 : 0);
}

// ---- Pending rows ----

const SQLRowList* DataViewTreeModel::pending_rows() const
{
    if (!item_) {
        return nullptr;
    }
    switch (row_type_) {
    case SQL_ROW_TYPE_DATA:
        return &item_->will_insert_rows;
    case SQL_ROW_TYPE_STRUCTURE:
        return &item_->will_insert_columns;
    case SQL_ROW_TYPE_INDEX:
        return &item_->will_insert_indexes;
    case SQL_ROW_TYPE_CHECK:
        return &item_->will_insert_checks;
    case SQL_ROW_TYPE_TRIGGER:
        return &item_->will_insert_triggers;
    default:
        return nullptr;
    }
}

bool DataViewTreeModel::shows_every_pending_row() const
{
    return row_type_ != SQL_ROW_TYPE_STRUCTURE && !result_columns_;
}

bool DataViewTreeModel::is_row_in_base(const std::shared_ptr<SQLRow>& row) const
{
    for (const auto& base : *rows_) {
        if (base == row) {
            return true;
        }
    }
    return false;
}

bool DataViewTreeModel::shows_new_row(const std::shared_ptr<SQLRow>& row) const
{
    if (shows_every_pending_row()) {
        return true;
    }
    if (!row) {
        return false;
    }
    if (row_type_ == SQL_ROW_TYPE_STRUCTURE) {
        return !is_row_in_base(row);
    }
    if (!row->cols || row->cols->empty()) {
        return false;
    }
    const auto& first = row->cols->front();
    for (const auto& column : *result_columns_) {
        if (column == first) {
            return true;
        }
    }
    return false;
}

int DataViewTreeModel::new_rows_count() const
{
    const SQLRowList* list = pending_rows();
    if (list == nullptr) {
        return 0;
    }
    if (shows_every_pending_row()) {
        return static_cast<int>(list->size());
    }
    int count = 0;
    for (const auto& row : *list) {
        if (shows_new_row(row)) {
            ++count;
        }
    }
    return count;
}

std::shared_ptr<SQLRow> DataViewTreeModel::get_new_row(int k) const
{
    const SQLRowList* list = pending_rows();
    if (list == nullptr || k < 0) {
        return nullptr;
    }
    if (shows_every_pending_row()) {
        return static_cast<size_t>(k) < list->size() ? (*list)[static_cast<size_t>(k)] : nullptr;
    }
    for (const auto& row : *list) {
        if (shows_new_row(row)) {
            if (k == 0) {
                return row;
            }
            --k;
        }
    }
    return nullptr;
}

int DataViewTreeModel::get_total_row_count() const
{
    return base_count() + new_rows_count();
}

// ---- Public operations ----

void DataViewTreeModel::update_rows(RowsPtr new_rows)
{
    if (!new_rows) {
        g_warning("DataViewTreeModel::update_rows: assertion '%s' failed", "new_rows != NULL");
        return;
    }
    rows_ = std::move(new_rows);
    stamp_ = draw_stamp(stamp_);
}

std::optional<std::vector<int>> DataViewTreeModel::order_of(const RowsPtr& sorted_rows) const
{
    if (!sorted_rows) {
        g_warning("DataViewTreeModel::order_of: assertion '%s' failed", "sorted_rows != NULL");
        return std::nullopt;
    }
    if (sorted_rows->size() != rows_->size()) {
        return std::nullopt;
    }
    const int base = base_count();
    std::unordered_map<const SQLRow*, int> position;
    position.reserve(rows_->size());
    for (int i = 0; i < base; ++i) {
        position[(*rows_)[static_cast<size_t>(i)].get()] = i;
    }
    const int total = get_total_row_count();
    std::vector<int> new_order(static_cast<size_t>(total));
    std::vector<bool> marked(static_cast<size_t>(base), false);
    for (int k = 0; k < base; ++k) {
        auto found = position.find((*sorted_rows)[static_cast<size_t>(k)].get());
        if (found == position.end() || marked[static_cast<size_t>(found->second)]) {
            return std::nullopt;
        }
        marked[static_cast<size_t>(found->second)] = true;
        new_order[static_cast<size_t>(k)] = found->second;
    }
    for (int i = base; i < total; ++i) {
        new_order[static_cast<size_t>(i)] = i;
    }
    return new_order;
}

void DataViewTreeModel::move_rows(RowsPtr sorted_rows, const std::vector<int>& new_order)
{
    if (!sorted_rows) {
        g_warning("DataViewTreeModel::move_rows: assertion '%s' failed", "sorted_rows != NULL");
        return;
    }
    update_rows(std::move(sorted_rows));
    GtkTreePath* root = gtk_tree_path_new();
    gtk_tree_model_rows_reordered_with_length(Gtk::TreeModel::gobj(), root, nullptr,
                                              const_cast<int*>(new_order.data()),
                                              static_cast<int>(new_order.size()));
    gtk_tree_path_free(root);
}

void DataViewTreeModel::detach()
{
    item_.reset();
}

std::shared_ptr<SQLRow> DataViewTreeModel::get_row_at(int index) const
{
    const int base = base_count();
    if (index >= 0 && index < base) {
        return (*rows_)[static_cast<size_t>(index)];
    }
    if (item_ && index - base >= 0) {
        return get_new_row(index - base);
    }
    return nullptr;
}

int DataViewTreeModel::row_index_of(const GtkTreeIter* iter) const
{
    if (iter == nullptr) {
        g_warning("DataViewTreeModel::row_index_of: assertion '%s' failed", "iter != NULL");
        return 0;
    }
    if (!is_valid_iter(iter)) {
        return -1;
    }
    return static_cast<int>(GPOINTER_TO_INT(iter->user_data));
}

int DataViewTreeModel::row_index_of(const iterator& iter) const
{
    return row_index_of(iter.gobj());
}

void DataViewTreeModel::row_appended()
{
    const int last = get_total_row_count() - 1;
    if (last < 0) {
        return;
    }
    GtkTreeIter iter;
    set_iter(&iter, last);
    GtkTreePath* path = gtk_tree_path_new_from_indices(last, -1);
    gtk_tree_model_row_inserted(Gtk::TreeModel::gobj(), path, &iter);
    gtk_tree_path_free(path);
}

void DataViewTreeModel::row_changed_at(int index)
{
    GtkTreeIter iter;
    set_iter(&iter, index);
    GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
    gtk_tree_model_row_changed(Gtk::TreeModel::gobj(), path, &iter);
    gtk_tree_path_free(path);
}

void DataViewTreeModel::remove_pending_row_at(int index)
{
    auto row = get_row_at(index);
    if (!item_ || !row || !row->will_insert) {
        return;
    }
    item_->remove_insert(row, row_type_);
    if (row_type_ == SQL_ROW_TYPE_STRUCTURE) {
        if (index < base_count()) {
            rows_->erase(rows_->begin() + index);
        }
        return;
    }
    GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
    gtk_tree_model_row_deleted(Gtk::TreeModel::gobj(), path);
    gtk_tree_path_free(path);
}

// ---- Iters ----

bool DataViewTreeModel::is_valid_iter(const GtkTreeIter* iter) const
{
    return iter != nullptr && iter->stamp == stamp_;
}

void DataViewTreeModel::set_iter(GtkTreeIter* iter, int row) const
{
    iter->stamp = stamp_;
    iter->user_data = GINT_TO_POINTER(row);
    iter->user_data2 = nullptr;
    iter->user_data3 = nullptr;
}

void DataViewTreeModel::zero_iter(GtkTreeIter* iter)
{
    std::memset(iter, 0, sizeof *iter);
}

Gtk::TreeModel::Path DataViewTreeModel::path_for(int row)
{
    Path path;
    path.push_back(row);
    return path;
}

void DataViewTreeModel::empty_value_for(int column, Glib::ValueBase& value) const
{
    if (column < data_column_count_) {
        value.init(G_TYPE_STRING);
        g_value_set_static_string(value.gobj(), "");
    } else {
        value.init(G_TYPE_BOOLEAN);
        g_value_set_boolean(value.gobj(), FALSE);
    }
}

// ---- GtkTreeModel ----

Gtk::TreeModelFlags DataViewTreeModel::get_flags_vfunc() const
{
    return tracks_pending_rows_ ? (Gtk::TREE_MODEL_ITERS_PERSIST | Gtk::TREE_MODEL_LIST_ONLY)
                                : Gtk::TREE_MODEL_LIST_ONLY;
}

int DataViewTreeModel::get_n_columns_vfunc() const
{
    return data_column_count_;
}

GType DataViewTreeModel::get_column_type_vfunc(int) const
{
    return G_TYPE_STRING;
}

bool DataViewTreeModel::get_iter_vfunc(const Path& path, iterator& iter) const
{
    if (path.empty()) {
        return false;
    }
    const int r = path[0];
    if (r >= 0 && r < get_total_row_count()) {
        set_iter(iter.gobj(), r);
        return true;
    }
    zero_iter(iter.gobj());
    return false;
}

Gtk::TreeModel::Path DataViewTreeModel::get_path_vfunc(const iterator& iter) const
{
    if (!is_valid_iter(iter.gobj())) {
        return Path();
    }
    return path_for(GPOINTER_TO_INT(iter.gobj()->user_data));
}

void DataViewTreeModel::get_value_vfunc(const iterator& iter, int column, Glib::ValueBase& value) const
{
    if (!is_valid_iter(iter.gobj())) {
        empty_value_for(column, value);
        return;
    }
    const int r = GPOINTER_TO_INT(iter.gobj()->user_data);
    auto row = get_row_at(r);
    if (!row || column < 0 || column >= data_column_count_) {
        empty_value_for(column, value);
        return;
    }
    value.init(G_TYPE_STRING);
    if (show_row_number_ && column == 0) {
        char buffer[16];
        snprintf(buffer, sizeof buffer, "%i", r + 1);
        g_value_set_string(value.gobj(), buffer);
        return;
    }
    const size_t j = static_cast<size_t>(show_row_number_ ? column - 1 : column);
    const auto& col = (*columns_)[j];
    std::optional<std::string> text;
    if (col) {
        text = row->last_raw(static_cast<uint32_t>(col->index));
    }
    g_value_set_string(value.gobj(), text ? text->c_str() : "");
}

bool DataViewTreeModel::iter_next_vfunc(const iterator& iter, iterator& iter_next) const
{
    if (!is_valid_iter(iter.gobj())) {
        return false;
    }
    const int r = GPOINTER_TO_INT(iter.gobj()->user_data);
    if (r + 1 < get_total_row_count()) {
        set_iter(iter_next.gobj(), r + 1);
        return true;
    }
    return false;
}

bool DataViewTreeModel::iter_children_vfunc(const iterator&, iterator& iter) const
{
    // Rows have no children; the root's first child comes through
    // iter_nth_root_child_vfunc.
    zero_iter(iter.gobj());
    return false;
}

bool DataViewTreeModel::iter_parent_vfunc(const iterator&, iterator& iter) const
{
    zero_iter(iter.gobj());
    return false;
}

bool DataViewTreeModel::iter_nth_child_vfunc(const iterator&, int, iterator& iter) const
{
    zero_iter(iter.gobj());
    return false;
}

bool DataViewTreeModel::iter_nth_root_child_vfunc(int n, iterator& iter) const
{
    if (n < 0 || n >= get_total_row_count()) {
        zero_iter(iter.gobj());
        return false;
    }
    set_iter(iter.gobj(), n);
    return true;
}

bool DataViewTreeModel::iter_has_child_vfunc(const iterator&) const
{
    return false;
}

int DataViewTreeModel::iter_n_children_vfunc(const iterator&) const
{
    return 0;
}

int DataViewTreeModel::iter_n_root_children_vfunc() const
{
    return get_total_row_count();
}

} // namespace Ostrel::Models
