// Cell value commands of the cell menu: Set Value, NOW(), a file's bytes,
// Duplicate and the export of the current page.

#include "partials/data_view.hpp"

#include "drivers/sql_helper_conversions.hpp"

#include <glib/gi18n.h>
#include <glib/gstdio.h>

#include <algorithm>

namespace Ostrel::Partials {

bool DataView::click_in_range(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* column) const
{
    if (!cell_range_ || clicked.empty()) {
        return false;
    }
    const int position = visual_index_of_column(column);
    if (position < 0) {
        return false;
    }
    const int view_row = clicked[0];
    return view_row >= cell_range_->get_top() && view_row <= cell_range_->get_bottom() &&
           position >= cell_range_->get_left() && position <= cell_range_->get_right();
}

std::vector<std::shared_ptr<SQLRow>> DataView::target_rows(const Gtk::TreeModel::Path& clicked,
                                                           int& clicked_index) const
{
    clicked_index = -1;
    if (!clicked.empty()) {
        const auto model_path = get_original_path(clicked);
        if (!model_path.empty()) {
            clicked_index = model_path[0];
        }
    }
    const auto selected = get_selected_model_indexes();
    std::vector<int> indexes;
    if (std::find(selected.begin(), selected.end(), clicked_index) != selected.end()) {
        indexes = selected;
    } else if (clicked_index >= 0) {
        indexes.push_back(clicked_index);
    }
    SQLRowList rows;
    for (int index : indexes) {
        rows.push_back(get_row_at(index));
    }
    return rows;
}

void DataView::set_cell_value(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* tree_column,
                              const std::optional<std::string>& val, const std::optional<std::string>& constant,
                              bool binary)
{
    if (read_only_refused()) {
        return;
    }
    const auto paths = get_selection()->get_selected_rows();
    const SQLRowList selected = rows_at_paths({paths.begin(), paths.end()});
    std::vector<int> range_indexes;
    SQLColumnList range_columns;
    if (click_in_range(clicked, tree_column) && get_cell_range_selection(range_indexes, range_columns)) {
        // Every column the command writes must pass the rules, not only the
        // clicked one.
        const SQLRowList range_rows = get_cell_range_rows(range_indexes);
        for (const auto& column : range_columns) {
            if (!column->is_read_only && !can_set_check_cells(column, range_rows)) {
                return;
            }
        }
    } else if (auto column = get_sql_column_for_treeview_column(tree_column)) {
        if (!can_set_check_cells(column, selected)) {
            return;
        }
    }
    if (set_range_cell_values(clicked, tree_column, val, constant, binary)) {
        on_selection();
        return;
    }
    auto column = get_sql_column_for_treeview_column(tree_column);
    if (!column) {
        return;
    }
    auto item = get_item();
    int clicked_index = -1;
    const auto rows = target_rows(clicked, clicked_index);
    const auto selected_indexes = get_selected_model_indexes();
    const bool whole_selection =
        std::find(selected_indexes.begin(), selected_indexes.end(), clicked_index) != selected_indexes.end();
    const std::vector<int> indexes = whole_selection ? selected_indexes : std::vector<int>{clicked_index};
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (!row) {
            continue;
        }
        if (constant) {
            row->update_constant(column->index, *constant);
        } else if (binary) {
            stage_file_hex(row, column, val.value_or(""));
        } else {
            row->update(column->index, val);
        }
        if (item) {
            item->add_update(row, type);
        }
        if (custom_tree_model_) {
            custom_tree_model_->row_changed_at(indexes[i]);
        }
        update_pending_change_state(item, type == SQL_ROW_TYPE_STRUCTURE);
    }
    on_selection();
}

bool DataView::set_range_cell_values(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* tree_column,
                                     const std::optional<std::string>& val, const std::optional<std::string>& constant,
                                     bool binary)
{
    std::vector<int> indexes;
    SQLColumnList columns;
    auto item = get_item();
    if (!click_in_range(clicked, tree_column) || !get_cell_range_selection(indexes, columns) || !item) {
        return false;
    }
    for (const auto& column : columns) {
        if (column->is_read_only) {
            return true;
        }
    }
    for (int index : indexes) {
        auto row = get_row_at(index);
        if (!row) {
            continue;
        }
        for (const auto& column : columns) {
            if (constant) {
                row->update_constant(column->index, *constant);
            } else if (binary) {
                if (accepts_file(column)) {
                    stage_file_hex(row, column, val.value_or(""));
                }
            } else {
                row->update(column->index, val);
            }
        }
        item->add_update(row, type);
        if (custom_tree_model_) {
            custom_tree_model_->row_changed_at(index);
        }
    }
    update_pending_change_state(item, type == SQL_ROW_TYPE_STRUCTURE);
    return true;
}

bool DataView::is_moment_column(const std::shared_ptr<SQLColumn>& column) const
{
    return column && column->is_moment(get_db_driver());
}

bool DataView::resolve_now_edit(const std::shared_ptr<SQLColumn>& column, bool& is_constant) const
{
    if (type == SQL_ROW_TYPE_STRUCTURE && column && column->name == "column_default") {
        is_constant = false;
        return true;
    }
    is_constant = true;
    return is_moment_column(column);
}

void DataView::set_now_value(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* tree_column)
{
    auto item = get_item();
    auto clicked_column = get_sql_column_for_treeview_column(tree_column);
    if (!item || !clicked_column || read_only_refused()) {
        return;
    }
    const auto paths = get_selection()->get_selected_rows();
    if (!can_set_check_cells(clicked_column, rows_at_paths({paths.begin(), paths.end()}))) {
        return;
    }
    std::vector<int> indexes;
    SQLColumnList columns;
    if (!click_in_range(clicked, tree_column) || !get_cell_range_selection(indexes, columns)) {
        int clicked_index = -1;
        target_rows(clicked, clicked_index);
        const auto selected = get_selected_model_indexes();
        indexes = std::find(selected.begin(), selected.end(), clicked_index) != selected.end()
                      ? selected
                      : std::vector<int>{clicked_index};
        columns = {clicked_column};
    }
    std::vector<bool> constants;
    for (const auto& column : columns) {
        bool is_constant = false;
        if (column->is_read_only || !resolve_now_edit(column, is_constant)) {
            workspace_->show_error("The value cannot be applied to column '" + column->name + "'.");
            return;
        }
        constants.push_back(is_constant);
    }
    bool any_changed = false;
    for (int index : indexes) {
        auto row = get_row_at(index);
        if (!row) {
            continue;
        }
        bool changed = false;
        for (size_t c = 0; c < columns.size(); ++c) {
            const auto field = static_cast<uint32_t>(columns[c]->index);
            if (constants[c]) {
                if (row->constant(field) != std::optional<std::string>("NOW()")) {
                    row->update_constant(columns[c]->index, "NOW()");
                    changed = true;
                }
            } else if (row->constant(field) || row->last_raw(field) != std::optional<std::string>("NOW()")) {
                row->update(columns[c]->index, std::string("NOW()"));
                changed = true;
            }
        }
        if (changed) {
            item->add_update(row, type);
            if (custom_tree_model_) {
                custom_tree_model_->row_changed_at(index);
            }
            any_changed = true;
        }
    }
    if (any_changed) {
        update_pending_change_state(item, type == SQL_ROW_TYPE_STRUCTURE);
    }
    on_selection();
}

std::optional<std::string> DataView::read_file_for_cell()
{
    Gtk::FileChooserDialog chooser(_("Add a file"), Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (Gtk::Window* parent = host_window()) {
        chooser.set_transient_for(*parent);
    }
    chooser.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
    chooser.add_button(_("Open"), Gtk::RESPONSE_ACCEPT);
    chooser.set_select_multiple(false);
    chooser.set_local_only(true);
    chooser.set_modal(true);
    if (chooser.run() != Gtk::RESPONSE_ACCEPT) {
        return std::nullopt;
    }
    const std::string file_name = chooser.get_filename();
    chooser.hide();
    return read_file_hex(file_name);
}

std::optional<std::string> DataView::read_file_hex(const std::string& file_name)
{
    // A cell holds the whole file as text twice its size: refuse files that
    // would freeze the grid or exhaust memory before reading any of them.
    GStatBuf status;
    if (g_stat(file_name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > MAX_FILE_BYTES) {
        gchar* size = g_format_size(static_cast<guint64>(status.st_size));
        const std::string message =
            std::string("The file is too large to put into a cell (") + size + "). A cell takes files of at most 16 MB.";
        g_free(size);
        workspace_->show_error(message);
        return std::nullopt;
    }
    std::string contents;
    try {
        contents = Glib::file_get_contents(file_name);
    } catch (const Glib::Error& error) {
        workspace_->show_error(error.what());
        return std::nullopt;
    }
    if (contents.size() > static_cast<size_t>(MAX_FILE_BYTES)) {
        workspace_->show_error("The file is too large to put into a cell. A cell takes files of at most 16 MB.");
        return std::nullopt;
    }
    if (contents.empty()) {
        return std::string();
    }
    return SQLHelper::get_hex_from_byte(contents.data(), contents.size());
}

void DataView::duplicate_rows()
{
    if (staging_refused(nullptr)) {
        return;
    }
    for (int index : get_selected_model_indexes()) {
        if (auto row = get_row_at(index)) {
            clone_row(row);
        }
    }
    scroll_to_end_later();
}

void DataView::export_current_page()
{
    if (result && workspace_) {
        workspace_->export_result(result);
    }
}

} // namespace Ostrel::Partials
