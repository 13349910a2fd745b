// Rows and staging of edits: every change made in a grid is staged on the
// shown item and its rows; nothing here talks to a database.

#include "partials/data_view.hpp"

#include "drivers/mysql_family_driver.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "models/driver_model.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Ostrel::Partials {

void DataView::update_pending_change_state(const std::shared_ptr<SQLItem>& item, bool invalidate_structure)
{
    if (options.is_using_fake_data) {
        return;
    }
    row_data_changed_.emit();
    if (item && item->is_modified()) {
        data_modified_.emit();
    } else if (workspace_ && item) {
        workspace_->update_sidebar_item(item, invalidate_structure);
    }
}

bool DataView::uses_mysql_insert_defaults(const std::shared_ptr<SQLItem>& item) const
{
    if (type != SQL_ROW_TYPE_DATA || !item) {
        return false;
    }
    auto facade = item->get_driver();
    if (!facade || !facade->connection) {
        return false;
    }
    const SQLProtocol* driver = facade->connection.get();
    return dynamic_cast<const Drivers::MySQLFamilyDriver*>(driver) != nullptr;
}

std::shared_ptr<SQLRow> DataView::new_grid_row(const SQLColumnList& columns, bool mysql_defaults) const
{
    if (!mysql_defaults) {
        return SQLRow::create_empty_row(std::make_shared<SQLColumnList>(columns));
    }
    auto all = result && result->columns ? result->columns : std::make_shared<SQLColumnList>(columns);
    auto row = SQLRow::create_empty_row(all);
    for (const auto& entry : row->fields) {
        // A new field: DEFAULT is its starting value, not an edit.
        entry.second->set_constant(std::string("DEFAULT"));
    }
    return row;
}

bool DataView::staging_refused(const SQLRowList* rows)
{
    return check_edit_refused(rows) || read_only_refused();
}

void DataView::add_empty_row()
{
    if (staging_refused(nullptr) || !options.allow_editing) {
        return;
    }
    auto item = get_item();
    if (!item || !result || !result->rows || !result->columns) {
        return;
    }
    const SQLColumnList columns = type == SQL_ROW_TYPE_TRIGGER ? *result->columns : get_columns_to_show();
    auto row = new_grid_row(columns, uses_mysql_insert_defaults(item));
    item->add_insert(row, type);
    announce_appended_row();
    update_pending_change_state(item, false);
    scroll_to_end_later();
}

void DataView::clone_row(const std::shared_ptr<SQLRow>& source)
{
    if (!source) {
        g_warning("DataView::clone_row: assertion '%s' failed", "row != NULL");
        return;
    }
    if (staging_refused(nullptr) || !options.allow_editing) {
        return;
    }
    auto item = get_item();
    if (!item || !result || !result->columns) {
        return;
    }
    const SQLColumnList columns = type == SQL_ROW_TYPE_TRIGGER ? *result->columns : get_columns_to_show();
    const bool mysql_defaults = uses_mysql_insert_defaults(item);
    auto row = new_grid_row(columns, mysql_defaults);
    for (const auto& column : columns) {
        if (!column || column->is_read_only || item->is_primary(column->org_name)) {
            continue;
        }
        const auto index = static_cast<uint32_t>(column->index);
        const auto value = source->last_raw(index);
        const auto source_field = source->field(index);
        if (source_field) {
            if (auto target = row->field(index)) {
                target->type = source_field->edited_type.value_or(source_field->type);
                target->mysql_binary = source_field->mysql_binary;
            }
        }
        const auto source_constant = source_field ? source_field->constant() : std::nullopt;
        if (mysql_defaults && source_constant) {
            if (source_field->is_modified) {
                row->update_constant(column->index, *source_constant);
            }
        } else if (value && writes_binary(column) && source->last_is_hex(index)) {
            row->update_binary_hex(index, *value);
        } else if (value) {
            row->update(column->index, value);
        } else {
            row->update_constant(column->index, source_constant.value_or("NULL"));
        }
    }
    item->add_insert(row, type);
    announce_appended_row();
    update_pending_change_state(item, false);
}

std::optional<long long> DataView::read_position(const std::string& text) const
{
    // Positions are decimal numbers; anything else is no position.
    std::string trimmed = text;
    const auto first = trimmed.find_first_not_of(" \t");
    const auto last = trimmed.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    trimmed = trimmed.substr(first, last - first + 1);
    size_t start = (trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0;
    if (start >= trimmed.size()) {
        return std::nullopt;
    }
    for (size_t i = start; i < trimmed.size(); ++i) {
        if (!g_ascii_isdigit(trimmed[i])) {
            return std::nullopt;
        }
    }
    errno = 0;
    long long value = std::strtoll(trimmed.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX) {
        value = trimmed[0] == '-' ? INT_MIN : INT_MAX;
    }
    return std::max<long long>(value, INT_MIN);
}

void DataView::row_edited(int row_index, int col_index, const std::string& text)
{
    if (detached_editable_column && !options.allow_editing) {
        if (auto row = get_row_at(row_index)) {
            const auto current = row->last_raw(static_cast<uint32_t>(col_index));
            if ((!current || *current != text) && (!detached_editable_for_row || detached_editable_for_row(row_index))) {
                detached_cell_edited_.emit(row_index, col_index, text);
            }
        }
        on_selection();
        return;
    }
    auto item = get_item();
    auto row = get_row_at(row_index);
    if (!item || !row) {
        on_selection();
        return;
    }
    const auto column = type == SQL_ROW_TYPE_STRUCTURE ? column_with_index(col_index) : nullptr;
    const auto current = inline_value(item, row, col_index);
    if ((current && *current == text) || (!current && text.empty())) {
        on_selection();
        return;
    }
    if (!can_edit_check_cell(row, col_index) || !can_edit_trigger_cell(col_index, text)) {
        if (custom_tree_model_) {
            custom_tree_model_->row_changed_at(row_index);
        }
        on_selection();
        return;
    }
    std::optional<std::string> old_name;
    if (type == SQL_ROW_TYPE_STRUCTURE) {
        old_name = SQLHelper::get_structure_row_name(row);
    }
    if (column && (column->name == "#" || column->name == "ordinal_position")) {
        if (supports_structure_row_reorder()) {
            const auto position = read_position(text);
            if (!position) {
                // Not a position: nothing moves and nothing is staged.
                if (custom_tree_model_) {
                    custom_tree_model_->row_changed_at(row_index);
                }
                on_selection();
                return;
            }
            if (*position >= 0) {
                apply_structure_row_move(row, static_cast<int>(std::max<long long>(*position - 1, 0)));
                on_selection();
                return;
            }
            row->update(col_index, text);
        } else {
            auto driver = result_driver();
            if (item->type == SQL_ITEM_TYPE_TABLE && driver && !driver->support_reordering_columns() && workspace_) {
                std::string name = get_db_driver();
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
                const auto kind = SQLHelper::driver_from_string(name).value_or(SQL_DRIVER_MYSQL);
                workspace_->show_error(SQLHelper::name_from_driver(kind) +
                                       " doesn't support changing ordinal position");
            }
            row->update(col_index, row->raw(static_cast<uint32_t>(col_index)));
        }
    } else {
        row->update(col_index, text);
        if (column && column->name == "column_name") {
            const auto new_name = SQLHelper::get_structure_row_name(row);
            if (old_name && new_name && !old_name->empty() && !new_name->empty() && *old_name != *new_name) {
                structure_column_renamed_.emit(*old_name, *new_name);
            }
        }
    }
    item->add_update(row, type);
    if (custom_tree_model_) {
        custom_tree_model_->row_changed_at(row_index);
    }
    if (!options.is_using_fake_data) {
        if (item->is_modified()) {
            data_modified_.emit();
        } else if (workspace_) {
            workspace_->update_sidebar_item(item, type == SQL_ROW_TYPE_STRUCTURE);
        }
    }
    on_selection();
}

void DataView::delete_rows()
{
    auto item = get_item();
    if (!item) {
        return;
    }
    const auto paths = get_selection()->get_selected_rows();
    const SQLRowList selected = rows_at_paths({paths.begin(), paths.end()});
    if (staging_refused(&selected) || !options.allow_editing) {
        return;
    }
    const auto drop = mark_selected_for_deletion(item, nullptr);
    drop_pending_rows(item, drop);
}

void DataView::cut_selected_rows()
{
    auto item = get_item();
    if (!result || !item) {
        return;
    }
    const auto paths = get_selection()->get_selected_rows();
    const SQLRowList selected = rows_at_paths({paths.begin(), paths.end()});
    // Cutting deletes, so it is refused wherever deleting is.
    if (staging_refused(&selected) || !options.allow_editing) {
        return;
    }
    const SQLColumnList columns = get_columns_in_visual_order();
    SQLRowList copied;
    const auto drop = mark_selected_for_deletion(item, &copied);
    put_text_on_clipboard(encode_clipboard_csv(Export::CSVEncoder::get_setting_options(), copied, columns));
    drop_pending_rows(item, drop);
}

std::vector<int> DataView::mark_selected_for_deletion(const std::shared_ptr<SQLItem>& item, SQLRowList* marked)
{
    std::vector<int> pending;
    for (int index : get_selected_model_indexes()) {
        auto row = get_row_at(index);
        if (!row) {
            continue;
        }
        if (row->will_insert) {
            pending.push_back(index);
            continue;
        }
        if (marked) {
            marked->push_back(row);
        }
        row->will_delete = true;
        item->add_update(row, type);
        if (custom_tree_model_) {
            custom_tree_model_->row_changed_at(index);
        }
        update_pending_change_state(item, false);
    }
    retarget_deleted_columns(item);
    return pending;
}

void DataView::drop_pending_rows(const std::shared_ptr<SQLItem>& item, const std::vector<int>& indexes)
{
    remove_pending_rows(indexes);
    if (!indexes.empty()) {
        update_pending_change_state(item, type == SQL_ROW_TYPE_STRUCTURE);
    }
}

void DataView::announce_appended_row()
{
    if (custom_tree_model_) {
        clear_cell_range();
        custom_tree_model_->row_appended();
        row_visibility_.push_back(OSTREL_PARTIALS_DATA_VIEW_ROW_VISIBILITY_VISIBLE);
    }
}

void DataView::remove_pending_rows(std::vector<int> indexes)
{
    if (indexes.empty() || !custom_tree_model_) {
        return;
    }
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    clear_cell_range();
    const bool structure = type == SQL_ROW_TYPE_STRUCTURE;
    auto model = custom_tree_model_;
    if (structure) {
        suspend_selection_sync_ = true;
        unset_model();
        store_filter_.reset();
    }
    for (int index : indexes) {
        model->remove_pending_row_at(index);
        if (!structure && static_cast<size_t>(index) < row_visibility_.size()) {
            row_visibility_.erase(row_visibility_.begin() + index);
        }
    }
    if (structure) {
        reload_data(false, false);
        suspend_selection_sync_ = false;
    }
}

} // namespace Ostrel::Partials
