// The grid's side of Quick Look, and the rules of binary cells.

#include "partials/data_view.hpp"

#include "drivers/sql_protocol.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <algorithm>

namespace Ostrel::Partials {

void DataView::open_quick_look(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* tree_column, QuickLookMode mode)
{
    if (!options.allow_quick_look || !workspace_) {
        return;
    }
    commit_active_editing();
    auto column = get_sql_column_for_treeview_column(tree_column);
    if (!column || path.empty()) {
        return;
    }
    const auto model_path = get_original_path(path);
    auto row = model_path.empty() ? nullptr : get_row_at(model_path[0]);
    if (!row) {
        return;
    }
    auto* quick_look = workspace_->get_quick_look();
    if (quick_look && quick_look->get_is_detached()) {
        quick_look->show_cell(*this, row, column, mode);
        quick_look->present();
        return;
    }
    if (quick_look) {
        quick_look->close();
    }
    Gdk::Rectangle area;
    get_cell_area(path, *tree_column, area);
    int x = 0;
    int y = 0;
    convert_bin_window_to_widget_coords(area.get_x(), area.get_y(), x, y);
    const Gdk::Rectangle rect(x, y, area.get_width(), area.get_height());
    if (auto* created = workspace_->new_quick_look()) {
        created->show_cell(*this, row, column, mode);
        created->popup_at(*this, rect);
    }
}

void DataView::show_quick_look(GdkEventButton* event)
{
    if (!event) {
        return;
    }
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    int cell_x = 0;
    int cell_y = 0;
    if (get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path, column, cell_x, cell_y) &&
        column) {
        open_quick_look(path, column, OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO);
    }
}

bool DataView::open_quick_look_from_keyboard()
{
    if (!quick_look_shortcut || !get_mapped()) {
        return false;
    }
    int view_row = -1;
    int position = -1;
    if (get_active_cell(view_row, position)) {
        const auto visible = get_visible_data_columns();
        if (position >= 0 && position < static_cast<int>(visible.size())) {
            Gtk::TreeModel::Path path;
            path.push_back(view_row);
            open_quick_look(path, visible[static_cast<size_t>(position)], OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO);
        }
    }
    return true;
}

void DataView::quick_look_follow()
{
    if (!workspace_) {
        return;
    }
    auto* quick_look = workspace_->get_quick_look();
    if (!quick_look || !quick_look->get_is_detached() || quick_look->get_origin() != this) {
        return;
    }
    int view_row = -1;
    int position = -1;
    if (!get_active_cell(view_row, position)) {
        return;
    }
    const auto visible = get_visible_data_columns();
    if (position < 0 || position >= static_cast<int>(visible.size())) {
        return;
    }
    Gtk::TreeModel::Path path;
    path.push_back(view_row);
    const auto model_path = get_original_path(path);
    auto row = model_path.empty() ? nullptr : get_row_at(model_path[0]);
    auto column = get_sql_column_for_treeview_column(visible[static_cast<size_t>(position)]);
    if (row && column) {
        quick_look->show_cell(*this, row, column, OSTREL_LAYOUTS_QUICK_LOOK_DIALOG_MODE_AUTO);
    }
}

bool DataView::column_belongs_to_item(const std::shared_ptr<SQLItem>& item, const std::shared_ptr<SQLColumn>& col) const
{
    if (type != SQL_ROW_TYPE_DATA) {
        return true;
    }
    if (!item || !col || (item->type != SQL_ITEM_TYPE_TABLE && item->type != SQL_ITEM_TYPE_VIEW)) {
        return false;
    }
    const bool same_table = g_ascii_strcasecmp(col->org_table.c_str(), item->name.c_str()) == 0;
    if (get_db_driver() == "SQLite") {
        return same_table;
    }
    if (result && result->columns) {
        const bool any_table = std::any_of(result->columns->begin(), result->columns->end(),
                                           [](const auto& column) { return column && !column->org_table.empty(); });
        if (any_table && !same_table) {
            return false;
        }
    }
    if (item->cached_columns.empty()) {
        return true;
    }
    return std::any_of(item->cached_columns.begin(), item->cached_columns.end(),
                       [&](const auto& cached) { return cached && cached->org_name == col->org_name; });
}

int DataView::writable_row_index(const std::shared_ptr<SQLRow>& row, const std::shared_ptr<SQLColumn>& col) const
{
    if (!row || !col) {
        return -1;
    }
    auto item = get_item();
    if ((type != SQL_ROW_TYPE_DATA && type != SQL_ROW_TYPE_STRUCTURE) || !options.allow_editing || !item ||
        row->is_read_only) {
        return -1;
    }
    if (auto driver = result_driver(); driver && driver->is_read_only()) {
        return -1;
    }
    if ((type == SQL_ROW_TYPE_STRUCTURE && col->name == "foreign_key") || is_read_only_check_column(col)) {
        return -1;
    }
    if (!column_belongs_to_item(item, col)) {
        return -1;
    }
    if (type == SQL_ROW_TYPE_DATA && !row->will_insert && !item->has_result_key(row->columns())) {
        return -1;
    }
    return row_index_of(row);
}

bool DataView::quick_look_writable(const std::shared_ptr<SQLRow>& row, const std::shared_ptr<SQLColumn>& col) const
{
    return writable_row_index(row, col) >= 0;
}

void DataView::stage_quick_look(const std::shared_ptr<SQLRow>& row, const std::shared_ptr<SQLColumn>& col,
                                const std::optional<std::string>& value, SQLFieldType kind,
                                const std::optional<std::string>& constant)
{
    const int index = writable_row_index(row, col);
    if (index < 0) {
        return;
    }
    if (constant) {
        row->update_constant(col->index, *constant);
    } else if (value && kind != SQL_FIELD_TYPE_HEX) {
        row_edited(index, col->index, *value);
        return;
    } else if (value) {
        if (!writes_binary(col)) {
            return;
        }
        row->update_binary_hex(static_cast<uint32_t>(col->index), *value);
    } else if (row->will_insert) {
        row->update_constant(col->index, "NULL");
    } else {
        row->update(col->index, std::nullopt);
    }
    finish_cell_edit(row, index);
}

void DataView::finish_cell_edit(const std::shared_ptr<SQLRow>& row, int row_index)
{
    auto item = get_item();
    if (item) {
        item->add_update(row, type);
    }
    if (custom_tree_model_) {
        custom_tree_model_->row_changed_at(row_index);
    }
    update_pending_change_state(item, type == SQL_ROW_TYPE_STRUCTURE);
    on_selection();
}

int DataView::row_index_of(const std::shared_ptr<SQLRow>& row) const
{
    if (!custom_tree_model_ || !row) {
        return -1;
    }
    const int count = custom_tree_model_->get_total_row_count();
    for (int index = 0; index < count; ++index) {
        if (custom_tree_model_->get_row_at(index) == row) {
            return index;
        }
    }
    return -1;
}

std::shared_ptr<SQLRow> DataView::reloaded_row(const std::shared_ptr<SQLRow>& old) const
{
    if (!old) {
        return nullptr;
    }
    if (row_index_of(old) >= 0) {
        return old;
    }
    auto item = get_item();
    if (!item || old->will_insert || !custom_tree_model_) {
        return nullptr;
    }
    SQLColumnList keys;
    if (type == SQL_ROW_TYPE_STRUCTURE) {
        for (const auto& column : old->columns()) {
            if (column && column->name == "column_name") {
                keys.push_back(column);
            }
        }
    } else {
        std::vector<std::string> names;
        if (item->primary) {
            names = item->primary->val();
        }
        if (auto primary = old->primary(names)) {
            keys = *primary;
        }
    }
    if (keys.empty()) {
        return nullptr;
    }
    for (const auto& key : keys) {
        const auto value = old->raw(static_cast<uint32_t>(key->index));
        if (!value || value->empty()) {
            return nullptr;
        }
    }
    const int count = custom_tree_model_->get_total_row_count();
    for (int index = 0; index < count; ++index) {
        auto candidate = custom_tree_model_->get_row_at(index);
        if (candidate && !candidate->will_insert && candidate->compare(old, keys)) {
            return candidate;
        }
    }
    return nullptr;
}

bool DataView::writes_binary(const std::shared_ptr<SQLColumn>& col) const
{
    const std::string driver = get_db_driver();
    if (driver == "SQLite") {
        return true;
    }
    return driver == "DuckDB" && col && col->type_string == "blob";
}

bool DataView::is_binary_column(const std::shared_ptr<SQLColumn>& col) const
{
    return col && col->type_string == "blob" && writes_binary(col);
}

bool DataView::is_bytea_column(const std::shared_ptr<SQLColumn>& col) const
{
    if (!col || col->type_string != "bytea") {
        return false;
    }
    const std::string driver = get_db_driver();
    return driver == "PostgreSQL" || driver == "Greenplum" || driver == "Cockroach" || driver == "Redshift";
}

bool DataView::accepts_file(const std::shared_ptr<SQLColumn>& col) const
{
    return col && (is_binary_column(col) || col->mysql_binary || is_bytea_column(col));
}

void DataView::stage_file_hex(const std::shared_ptr<SQLRow>& row, const std::shared_ptr<SQLColumn>& col,
                              const std::string& hex)
{
    if (!row || !col) {
        return;
    }
    if (is_bytea_column(col)) {
        row->update(col->index, "\\x" + hex);
    } else {
        row->update_binary_hex(static_cast<uint32_t>(col->index), hex);
    }
}

DataViewBinaryKind DataView::classify_binary(const std::string& hex)
{
    std::string head = hex.substr(0, 16);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_toupper(c)); });
    if (head.rfind("89504E470D0A1A0A", 0) == 0) {
        return OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_PNG;
    }
    if (head.rfind("25504446", 0) == 0) {
        return OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_PDF;
    }
    return OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_OTHER;
}

std::string DataView::binary_label(const std::string& hex)
{
    const char* kind = "BINARY";
    switch (classify_binary(hex)) {
    case OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_PNG:
        kind = "PNG";
        break;
    case OSTREL_PARTIALS_DATA_VIEW_BINARY_KIND_PDF:
        kind = "PDF";
        break;
    default:
        break;
    }
    return std::string(kind) + " - " + std::to_string(hex.size() / 2) + " bytes";
}

} // namespace Ostrel::Partials
