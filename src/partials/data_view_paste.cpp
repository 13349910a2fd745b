// Paste into the grid: clipboard text as new rows, and a copied cell block
// into the selected cell range.

#include "partials/data_view.hpp"

#include "drivers/cockroach_driver.hpp"
#include "drivers/greenplum_driver.hpp"
#include "drivers/mysql_family_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/redshift_driver.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sqlite_driver.hpp"
#include "logger.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <glib/gi18n.h>

#include <algorithm>

namespace Ostrel::Partials {

namespace {

bool in(int32_t code, std::initializer_list<int32_t> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Copied comma decimals: optional sign, digits, one comma, digits, optional exponent.
const Glib::RefPtr<Glib::Regex>& comma_decimal()
{
    static const auto regex = Glib::Regex::create("^[+-]?[0-9]+,[0-9]+([eE][+-]?[0-9]+)?\\z");
    return regex;
}

} // namespace

PastedNumberKind DataView::pasted_number_kind(const std::shared_ptr<Models::DriverModel>& facade,
                                              const std::shared_ptr<SQLColumn>& column)
{
    if (!facade || !facade->connection || !column) {
        return OSTREL_PARTIALS_PASTED_NUMBER_KIND_UNKNOWN;
    }
    const SQLProtocol* driver = facade->connection.get();
    const int32_t code = column->type_id;
    auto kind = [&](std::initializer_list<int32_t> integers, std::initializer_list<int32_t> decimals) {
        if (in(code, integers)) {
            return OSTREL_PARTIALS_PASTED_NUMBER_KIND_INTEGER;
        }
        if (in(code, decimals)) {
            return OSTREL_PARTIALS_PASTED_NUMBER_KIND_DECIMAL;
        }
        return OSTREL_PARTIALS_PASTED_NUMBER_KIND_UNKNOWN;
    };
    if (dynamic_cast<const Drivers::PostgreSQLDriver*>(driver) || dynamic_cast<const Drivers::GreenplumDriver*>(driver) ||
        dynamic_cast<const Drivers::RedshiftDriver*>(driver) || dynamic_cast<const Drivers::CockroachDriver*>(driver)) {
        return kind({20, 21, 23}, {700, 701, 1700});
    }
    if (dynamic_cast<const Drivers::MySQLFamilyDriver*>(driver)) {
        return kind({1, 2, 3, 8, 9}, {4, 5, 246});
    }
    if (dynamic_cast<const Drivers::SQLiteDriver*>(driver)) {
        return kind({1}, {2});
    }
    // Kinds whose driver classes are not part of this build yet are told by
    // the connection's driver name.
    const std::string name = facade->conn ? facade->conn->get_db_driver().value_or("") : std::string();
    if (name == "MicrosoftSQLServer") {
        return kind({38, 48, 50, 52, 56, 127}, {59, 62, 106, 108});
    }
    if (name == "Cassandra") {
        return kind({2, 5, 9, 14, 19, 20}, {6, 7, 8});
    }
    if (name == "ElasticSearch") {
        return kind({1}, {2});
    }
    return OSTREL_PARTIALS_PASTED_NUMBER_KIND_UNKNOWN;
}

std::optional<std::string> DataView::pasted_value(const std::shared_ptr<SQLColumn>& column,
                                                  const std::optional<std::string>& value, gunichar decimal_mark) const
{
    if (!value || !column || !column->is_numeric()) {
        return value;
    }
    switch (pasted_number_kind(result ? result->driver : nullptr, column)) {
    case OSTREL_PARTIALS_PASTED_NUMBER_KIND_DECIMAL:
        if (decimal_mark == ',' && comma_decimal()->match(*value)) {
            std::string dotted = *value;
            std::replace(dotted.begin(), dotted.end(), ',', '.');
            return dotted;
        }
        return value;
    case OSTREL_PARTIALS_PASTED_NUMBER_KIND_INTEGER: {
        // Only the words of a boolean become 1 or 0; other text stays as pasted.
        const std::string word = Glib::ustring(*value).lowercase();
        if (word == "true" || word == "t") {
            return std::string("1");
        }
        if (word == "false" || word == "f") {
            return std::string("0");
        }
        return value;
    }
    default:
        return value;
    }
}

void DataView::paste_rows()
{
    if (!result || check_edit_refused(nullptr) || read_only_refused()) {
        return;
    }
    auto item = get_item();
    if (!item || !options.allow_editing) {
        Logger::log_error("Can't paste rows, item is null or editing is not allowed");
        return;
    }
    const Glib::ustring text = get_clipboard()->wait_for_text();
    if (text.empty()) {
        return;
    }
    const auto options_csv = Export::CSVEncoder::get_setting_options();
    std::vector<CellValues> records;
    if (!CellClipboard::parse_csv(text, options_csv.delimiter, options_csv.quote_char, records)) {
        CellClipboard::parse_csv(text, options_csv.delimiter, 0, records);
    }
    const SQLColumnList columns = get_columns_in_visual_order();
    const bool mysql_defaults = uses_mysql_insert_defaults(item);
    for (const auto& record : records) {
        auto row = new_grid_row(columns, mysql_defaults);
        const size_t count = std::min(record.size(), columns.size());
        for (size_t i = 0; i < count; ++i) {
            const auto& value = record[i];
            const auto& column = columns[i];
            if ((!value && !mysql_defaults) || column->is_read_only) {
                continue;
            }
            if (column->mysql_binary) {
                row->update_binary_text(static_cast<uint32_t>(column->index), value);
            } else {
                row->update(column->index, pasted_value(column, value, options_csv.decimal_mark_char));
            }
        }
        item->add_insert(row, type);
        announce_appended_row();
    }
    update_pending_change_state(item, false);
    scroll_to_end_later();
}

void DataView::paste_to_selected_cells()
{
    if (!result || !options.allow_editing || read_only_refused()) {
        return;
    }
    auto clipboard = get_clipboard();
    const Glib::ustring text = clipboard->wait_for_text();
    if (text.empty() && !clipboard->wait_is_text_available()) {
        return;
    }
    CellClipboard::Block block;
    bool malformed = false;
    if (!CellClipboard::read_cells(clipboard, block, malformed)) {
        if (malformed) {
            workspace_->show_error(_("The clipboard data could not be parsed."));
            return;
        }
        const auto options_csv = Export::CSVEncoder::get_setting_options();
        switch (CellClipboard::decode(text, options_csv.delimiter, options_csv.quote_char, block)) {
        case CellClipboard::OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_MALFORMED:
            workspace_->show_error(_("The clipboard data could not be parsed."));
            return;
        case CellClipboard::OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_NOT_RECTANGULAR:
            workspace_->show_error(_("The copied cells must form a rectangular range."));
            return;
        default:
            break;
        }
    }
    auto item = get_item();
    std::vector<int> indexes;
    SQLColumnList columns;
    if (!item || !get_cell_range_selection(indexes, columns)) {
        return;
    }
    const int selected_rows = static_cast<int>(indexes.size());
    const int selected_cols = static_cast<int>(columns.size());
    const int rows = std::min(selected_rows, block.rows);
    const int cols = std::min(selected_cols, block.cols);
    auto copied = [&](int r, int c) { return static_cast<size_t>(r) * static_cast<size_t>(block.cols) + c; };

    // Every target cell is checked before anything is written.
    for (int r = 0; r < rows; ++r) {
        auto row = get_row_at(indexes[static_cast<size_t>(r)]);
        if (!row || row->will_delete) {
            workspace_->show_error(_("The selected cells cannot be edited."));
            return;
        }
        for (int c = 0; c < cols; ++c) {
            const auto& column = columns[static_cast<size_t>(c)];
            if (!can_set_check_cells(column, SQLRowList{row})) {
                return;
            }
            if ((type == SQL_ROW_TYPE_STRUCTURE && column->name == "foreign_key") || !options.allow_editing) {
                workspace_->show_error(_("The selected cells cannot be edited."));
                return;
            }
            const auto& hex = block.binary_hex[copied(r, c)];
            if (hex && !column->mysql_binary && !writes_binary(column) && !SQLHelper::text_from_hex(*hex)) {
                workspace_->show_error(_("This binary value cannot be pasted as text."));
                return;
            }
        }
    }
    cancel_active_editing();
    const gunichar decimal_mark = Export::CSVEncoder::get_setting_options().decimal_mark_char;
    for (int r = 0; r < rows; ++r) {
        const int index = indexes[static_cast<size_t>(r)];
        auto row = get_row_at(index);
        if (!row) {
            continue;
        }
        for (int c = 0; c < cols; ++c) {
            const auto& column = columns[static_cast<size_t>(c)];
            const auto field = static_cast<uint32_t>(column->index);
            const auto& value = block.values[copied(r, c)];
            const auto& hex = block.binary_hex[copied(r, c)];
            if (hex && (column->mysql_binary || writes_binary(column))) {
                row->update_binary_hex(field, *hex);
            } else if (hex) {
                row->update(column->index, pasted_value(column, SQLHelper::text_from_hex(*hex), decimal_mark));
            } else if (column->mysql_binary) {
                row->update_binary_text(field, value);
            } else {
                row->update(column->index, pasted_value(column, value, decimal_mark));
            }
            item->add_update(row, type);
            if (custom_tree_model_) {
                custom_tree_model_->row_changed_at(index);
            }
        }
    }
    update_pending_change_state(item, type == SQL_ROW_TYPE_STRUCTURE);
    if (block.rows == selected_rows && block.cols == selected_cols) {
        return;
    }
    gchar* summary = g_strdup_printf(_("Copied range: %d \u00d7 %d.\nSelected range: %d \u00d7 %d.\nOstrel pasted the "
                                       "top-left %d \u00d7 %d area."),
                                     block.rows, block.cols, selected_rows, selected_cols, rows, cols);
    std::string message = summary;
    g_free(summary);
    const long written = static_cast<long>(rows) * cols;
    if (written < static_cast<long>(block.rows) * block.cols) {
        message += _("\nCopied cells outside the pasted area were skipped.");
    }
    if (written < static_cast<long>(selected_rows) * selected_cols) {
        message += _("\nSelected cells outside the pasted area were left unchanged.");
    }
    workspace_->show_info(message);
}

} // namespace Ostrel::Partials
