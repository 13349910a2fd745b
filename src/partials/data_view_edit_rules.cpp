// The rules every staging operation of a grid asks first: structure, check
// and trigger grids, and read-only connections.

#include "partials/data_view.hpp"

#include "drivers/sql_helper_names.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <algorithm>

namespace Ostrel::Partials {

namespace {

const std::vector<std::string> TRIGGER_EVENTS = {"INSERT", "UPDATE", "DELETE"};
const std::vector<std::string> TRIGGER_TIMINGS = {"BEFORE", "AFTER"};

std::string lower_ascii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return text;
}

} // namespace

SQLCheckSupport DataView::check_support() const
{
    auto item = get_item();
    if (!item) {
        return SQL_CHECK_SUPPORT_UNSUPPORTED;
    }
    auto facade = item->get_driver();
    if (!facade || !facade->connection) {
        return SQL_CHECK_SUPPORT_UNSUPPORTED;
    }
    return facade->connection->check_support();
}

std::string DataView::check_edit_message() const
{
    auto item = get_item();
    if (item && item->type == SQL_ITEM_TYPE_TABLE) {
        auto facade = item->get_driver();
        const bool clickhouse = facade && facade->conn && facade->conn->get_db_driver().value_or("") == "ClickHouse";
        if (clickhouse && check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED) {
            return "Edit the checks of this table in the Check tab.";
        }
    }
    return "Edit the checks of this table with the Checks button of the Index tab.";
}

bool DataView::is_structure_check_column(const std::shared_ptr<SQLColumn>& column) const
{
    if (!column || type != SQL_ROW_TYPE_STRUCTURE || column->name != "check") {
        return false;
    }
    auto item = get_item();
    if (item && item->will_insert) {
        return false;
    }
    return check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED;
}

bool DataView::is_read_only_check_column(const std::shared_ptr<SQLColumn>& column) const
{
    if (!column) {
        return false;
    }
    return is_structure_check_column(column) || (type == SQL_ROW_TYPE_CHECK && column->name == "column_name");
}

void DataView::show_check_message(const std::string& message)
{
    if (check_message_dialog_) {
        check_message_dialog_->present();
        return;
    }
    Gtk::Window* parent = host_window();
    if (parent) {
        check_message_dialog_ =
            std::make_unique<Gtk::MessageDialog>(*parent, "Check", false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
    } else {
        check_message_dialog_ =
            std::make_unique<Gtk::MessageDialog>("Check", false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
    }
    check_message_dialog_->set_secondary_text(message);
    check_message_dialog_->signal_response().connect([this](int) {
        // Destroyed once the handler has returned.
        Glib::signal_idle().connect_once([this]() { check_message_dialog_.reset(); });
        if (check_message_dialog_) {
            check_message_dialog_->hide();
        }
    });
    check_message_dialog_->show();
}

bool DataView::check_edit_refused(const SQLRowList* rows)
{
    if (type != SQL_ROW_TYPE_CHECK) {
        return false;
    }
    if (check_support() != SQL_CHECK_SUPPORT_EDITABLE) {
        show_check_message("This database can't add or drop a check on an existing table.");
        return true;
    }
    if (rows) {
        for (const auto& row : *rows) {
            if (row && row->is_read_only) {
                show_check_message("This check is part of its column's definition, so it can't be changed or "
                                   "dropped here.");
                return true;
            }
        }
    }
    return false;
}

bool DataView::read_only_refused()
{
    // A read-only connection refuses every staged change, whether or not the
    // grid itself allows editing.
    auto driver = result_driver();
    if (!driver || !driver->is_read_only()) {
        return false;
    }
    if (workspace_) {
        workspace_->show_error("This connection is read-only.");
    }
    return true;
}

SQLRowList DataView::rows_at_paths(const std::vector<Gtk::TreeModel::Path>& paths) const
{
    SQLRowList rows;
    for (const auto& path : paths) {
        const auto model_path = get_original_path(path);
        if (model_path.empty()) {
            continue;
        }
        if (auto row = get_row_at(model_path[0])) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::shared_ptr<SQLColumn> DataView::column_with_index(int index) const
{
    if (!result || !result->columns) {
        return nullptr;
    }
    for (const auto& column : *result->columns) {
        if (column && column->index == index) {
            return column;
        }
    }
    return nullptr;
}

bool DataView::can_set_check_cells(const std::shared_ptr<SQLColumn>& column, const SQLRowList& rows)
{
    if (!column) {
        g_warning("DataView::can_set_check_cells: assertion '%s' failed", "column != NULL");
        return false;
    }
    if (column->is_read_only) {
        return false;
    }
    if (is_structure_check_column(column)) {
        show_check_message(check_edit_message());
        return false;
    }
    if (type == SQL_ROW_TYPE_TRIGGER) {
        if (column->name == "created") {
            return false;
        }
        return trigger_choices(column).empty();
    }
    if (type == SQL_ROW_TYPE_CHECK) {
        if (check_edit_refused(&rows)) {
            return false;
        }
        return column->name != "column_name";
    }
    return true;
}

bool DataView::can_edit_check_cell(const std::shared_ptr<SQLRow>& row, int col_index)
{
    auto column = column_with_index(col_index);
    if (!column) {
        return true;
    }
    if (column->is_read_only) {
        return false;
    }
    if (is_structure_check_column(column)) {
        show_check_message(check_edit_message());
        return false;
    }
    if (type != SQL_ROW_TYPE_CHECK) {
        return true;
    }
    if (column->name == "column_name") {
        return false;
    }
    const SQLRowList only{row};
    if (check_edit_refused(&only)) {
        return false;
    }
    if (column->name == "definition" && row && !row->will_insert) {
        auto item = get_item();
        auto facade = item ? item->get_driver() : nullptr;
        if (facade && facade->conn) {
            const auto kind = SQLHelper::driver_from_string(lower_ascii(facade->conn->get_db_driver().value_or("")))
                                  .value_or(SQL_DRIVER_MYSQL);
            if (kind == SQL_DRIVER_COCKROACH && row->last_raw_name("check_name") == row->raw_name("check_name")) {
                show_check_message("CockroachDB can't replace a check under the same name in one save. Rename the "
                                   "check first, or drop it, save, and add it again.");
                return false;
            }
        }
    }
    return true;
}

std::vector<std::string> DataView::trigger_choices(const std::shared_ptr<SQLColumn>& column) const
{
    if (type != SQL_ROW_TYPE_TRIGGER || !column) {
        return {};
    }
    if (column->name == "event") {
        return TRIGGER_EVENTS;
    }
    if (column->name == "timing") {
        return TRIGGER_TIMINGS;
    }
    return {};
}

bool DataView::can_edit_trigger_cell(int col_index, const std::optional<std::string>& text) const
{
    if (type != SQL_ROW_TYPE_TRIGGER) {
        return true;
    }
    auto column = column_with_index(col_index);
    if (!column) {
        return true;
    }
    if (column->name == "created") {
        return false;
    }
    const auto choices = trigger_choices(column);
    if (choices.empty()) {
        return true;
    }
    return text && std::find(choices.begin(), choices.end(), *text) != choices.end();
}

} // namespace Ostrel::Partials
