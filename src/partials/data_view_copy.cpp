// Copy formats: selected rows, the cell range or a whole column, as CSV, tab
// text, JSON, HTML, Markdown or INSERT statements.

#include "partials/data_view.hpp"

#include "drivers/sql_helper_quoting.hpp"
#include "logger.hpp"
#include "models/driver_model.hpp"

namespace Ostrel::Partials {

namespace {

constexpr const char* NO_WINDOW_MESSAGE = "Workspace window is null, can't copy rows to clipboard";

// Points every row at `columns` while it lives, then gives each row its own
// columns back (also when the statements fail).
class RowColumnsSwap {
public:
    RowColumnsSwap(const SQLRowList& rows, const std::shared_ptr<SQLColumnList>& columns)
        : rows_(rows)
    {
        previous_.reserve(rows.size());
        for (const auto& row : rows) {
            previous_.push_back(row->cols);
            row->cols = columns;
        }
    }
    ~RowColumnsSwap()
    {
        for (size_t i = 0; i < rows_.size(); ++i) {
            rows_[i]->cols = previous_[i];
        }
    }
    RowColumnsSwap(const RowColumnsSwap&) = delete;
    RowColumnsSwap& operator=(const RowColumnsSwap&) = delete;

private:
    const SQLRowList& rows_;
    std::vector<std::shared_ptr<SQLColumnList>> previous_;
};

} // namespace

Glib::RefPtr<Gtk::Clipboard> DataView::get_clipboard() const
{
    Gtk::Window* window = host_window();
    auto display = window ? window->get_display() : const_cast<DataView*>(this)->get_display();
    if (!display) {
        display = Gdk::Display::get_default();
    }
    return Gtk::Clipboard::get_for_display(display, CellClipboard::get_selection());
}

void DataView::put_text_on_clipboard(const std::string& text)
{
    if (auto clipboard = get_clipboard()) {
        clipboard->set_text(text);
    }
}

bool DataView::has_window_for_copy()
{
    if (host_window() == nullptr) {
        Logger::log_debug("%s", NO_WINDOW_MESSAGE);
        return false;
    }
    return true;
}

std::string DataView::encode_clipboard_csv(const Export::CSVOptions& options, const SQLRowList& rows,
                                           const SQLColumnList& columns)
{
    std::string text = Export::CSVEncoder::to_string(options, rows, columns);
    const auto& line_break = options.line_break;
    if (!line_break.empty() && text.size() >= line_break.size() &&
        text.compare(text.size() - line_break.size(), line_break.size(), line_break) == 0) {
        text.erase(text.size() - line_break.size());
    }
    return text;
}

SQLRowList DataView::get_selected_rows_data() const
{
    return get_cell_range_rows(get_selected_model_indexes());
}

SQLRowList DataView::get_cell_range_rows(const std::vector<int>& row_indexes) const
{
    SQLRowList rows;
    for (int index : row_indexes) {
        if (auto row = get_row_at(index)) {
            rows.push_back(row);
        }
    }
    return rows;
}

CellValues DataView::get_cell_range_values(const std::vector<int>& row_indexes, const SQLColumnList& columns,
                                           bool uses_decimal_setting, bool export_binary) const
{
    const auto options = Export::CSVEncoder::get_setting_options();
    CellValues values;
    values.reserve(row_indexes.size() * columns.size());
    for (int index : row_indexes) {
        auto row = get_row_at(index);
        for (const auto& column : columns) {
            std::optional<std::string> value;
            if (row) {
                const auto field = static_cast<uint32_t>(column->index);
                value = export_binary ? row->export_raw(field, false) : row->last_raw(field);
            }
            if (value && uses_decimal_setting) {
                value = Export::CSVEncoder::with_decimal_mark(options, *value, *column);
            }
            values.push_back(std::move(value));
        }
    }
    return values;
}

CellValues DataView::get_cell_range_binary_hex(const std::vector<int>& row_indexes,
                                               const SQLColumnList& columns) const
{
    CellValues hex;
    hex.reserve(row_indexes.size() * columns.size());
    for (int index : row_indexes) {
        auto row = get_row_at(index);
        for (const auto& column : columns) {
            hex.push_back(row ? row->binary_hex(static_cast<uint32_t>(column->index)) : std::nullopt);
        }
    }
    return hex;
}

std::string DataView::encode_cell_range(const std::vector<int>& row_indexes, const SQLColumnList& columns,
                                        bool uses_decimal_setting) const
{
    return CellClipboard::encode(get_cell_range_values(row_indexes, columns, uses_decimal_setting, true),
                                 static_cast<int32_t>(row_indexes.size()), static_cast<int32_t>(columns.size()));
}

void DataView::copy_selected_rows()
{
    if (!result || !has_window_for_copy()) {
        return;
    }
    put_text_on_clipboard(encode_clipboard_csv(Export::CSVEncoder::get_setting_options(), get_selected_rows_data(),
                                               get_columns_in_visual_order()));
}

void DataView::copy_selected_rows_plain_text()
{
    if (!result || !has_window_for_copy()) {
        return;
    }
    const auto options = Export::CSVEncoder::get_setting_options();
    const auto columns = get_columns_in_visual_order();
    std::string text;
    for (const auto& row : get_selected_rows_data()) {
        for (const auto& column : columns) {
            auto value = row->export_raw(static_cast<uint32_t>(column->index), false);
            text += value ? Export::CSVEncoder::with_decimal_mark(options, *value, *column) : std::string("NULL");
            text += '\t';
        }
        text += '\n';
    }
    put_text_on_clipboard(text);
}

void DataView::copy_selected_rows_as(CellClipboard::Format format)
{
    if (!result || !host_window()) {
        return;
    }
    put_text_on_clipboard(CellClipboard::encode_as(get_selected_rows_data(), get_columns_in_visual_order(), format));
}

void DataView::copy_csv(const SQLRowList& rows, const SQLColumnList& columns, bool include_header)
{
    auto options = Export::CSVEncoder::get_setting_options();
    options.use_space = true;
    options.use_header = include_header;
    put_text_on_clipboard(encode_clipboard_csv(options, rows, columns));
}

void DataView::copy_rows_csv(bool include_header)
{
    if (!result || !host_window()) {
        return;
    }
    copy_csv(get_selected_rows_data(), get_columns_in_visual_order(), include_header);
}

void DataView::copy_sql(const SQLRowList& rows, const SQLColumnList& columns)
{
    if (!result) {
        return;
    }
    auto item = result->item ? result->item : copy_sql_item;
    if (!item && result->driver) {
        item = SQLItem::create("untitled_schema", "untitled_name", SQL_ITEM_TYPE_TABLE, false, result->driver);
    }
    auto driver = result_driver();
    if (!item || !driver) {
        return;
    }
    SQLStatementList statements;
    {
        const RowColumnsSwap swap(rows, std::make_shared<SQLColumnList>(columns));
        statements = driver->get_insert_data_query(item, rows, true);
    }
    std::string text;
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += statements[i];
    }
    put_text_on_clipboard(text);
}

void DataView::copy_rows_sql()
{
    if (!result || !host_window()) {
        return;
    }
    copy_sql(get_selected_rows_data(), get_columns_in_visual_order());
}

void DataView::copy_selected_cells()
{
    std::vector<int> indexes;
    SQLColumnList columns;
    if (!host_window() || !get_cell_range_selection(indexes, columns)) {
        return;
    }
    std::string text;
    if (indexes.size() * columns.size() < 2) {
        text = encode_cell_range(indexes, columns, false);
    } else {
        text = encode_clipboard_csv(Export::CSVEncoder::get_setting_options(), get_cell_range_rows(indexes), columns);
    }
    const auto values = get_cell_range_values(indexes, columns, true, false);
    const auto hex = get_cell_range_binary_hex(indexes, columns);
    CellClipboard::set_cells(get_clipboard(), text, values, hex, static_cast<int32_t>(indexes.size()),
                             static_cast<int32_t>(columns.size()));
}

void DataView::copy_selected_cells_plain_text()
{
    std::vector<int> indexes;
    SQLColumnList columns;
    if (!host_window() || !get_cell_range_selection(indexes, columns)) {
        return;
    }
    put_text_on_clipboard(encode_cell_range(indexes, columns, true));
}

void DataView::copy_selected_cells_as(CellClipboard::Format format)
{
    std::vector<int> indexes;
    SQLColumnList columns;
    if (!host_window() || !get_cell_range_selection(indexes, columns)) {
        return;
    }
    put_text_on_clipboard(CellClipboard::encode_as(get_cell_range_rows(indexes), columns, format));
}

void DataView::copy_selected_cells_csv(bool include_header)
{
    std::vector<int> indexes;
    SQLColumnList columns;
    if (!host_window() || !get_cell_range_selection(indexes, columns)) {
        return;
    }
    copy_csv(get_cell_range_rows(indexes), columns, include_header);
}

void DataView::copy_selected_cells_sql()
{
    std::vector<int> indexes;
    SQLColumnList columns;
    if (!host_window() || !get_cell_range_selection(indexes, columns)) {
        return;
    }
    copy_sql(get_cell_range_rows(indexes), columns);
}

void DataView::copy_all_column_values(const Gtk::TreeModel::Path& clicked, Gtk::TreeViewColumn* tree_column)
{
    if (!result || !has_window_for_copy()) {
        return;
    }
    auto column = get_sql_column_for_treeview_column(tree_column);
    if (!column) {
        return;
    }
    SQLRowList rows = get_selected_rows_data();
    if (get_selection()->count_selected_rows() == 0 && !clicked.empty()) {
        const auto model_path = get_original_path(clicked);
        if (!model_path.empty()) {
            if (auto row = get_row_at(model_path[0])) {
                rows.push_back(row);
            }
        }
    }
    const auto index = static_cast<uint32_t>(column->index);
    std::string text;
    for (const auto& row : rows) {
        const std::optional<std::string> binary = row->binary_sql(index);
        std::string value;
        if (binary) {
            value = *binary;
        } else {
            auto current = row->last_raw(index);
            value = !current ? std::string("NULL") : current->empty() ? std::string(" ") : *current;
            if (!column->is_numeric()) {
                value = SQLHelper::add_single_quote(value);
            }
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += value;
    }
    put_text_on_clipboard(text);
}

} // namespace Ostrel::Partials
