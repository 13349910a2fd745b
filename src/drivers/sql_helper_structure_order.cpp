#include "drivers/sql_helper_structure_order.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"

#include <algorithm>
#include <list>
#include <unordered_set>
#include <utility>

namespace Ostrel::SQLHelper {

namespace {

const std::string kColumnName = "column_name";
const std::string kName = "name";
const std::string kPosition = "#";
const std::string kOrdinalPosition = "ordinal_position";

bool has_column(const SQLRow& row, const std::string& name)
{
    return row.column_by_name(name) != nullptr;
}

// The name the retargeting knows a row by: what was loaded, never an edit.
std::optional<std::string> stored_name(const SQLRow& row)
{
    if (auto value = row.raw_name(kColumnName)) {
        return value;
    }
    if (auto value = row.raw_name(kName)) {
        return value;
    }
    return row.raw(0);
}

std::optional<std::string> current_position(const SQLRow& row)
{
    if (auto value = row.last_raw_name(kPosition)) {
        return value;
    }
    return row.last_raw_name(kOrdinalPosition);
}

std::optional<std::string> stored_position(const SQLRow& row)
{
    if (auto value = row.raw_name(kPosition)) {
        return value;
    }
    return row.raw_name(kOrdinalPosition);
}

// The row is the one a placement names: by its current name or by the name
// it was loaded with.
bool answers_to(const std::shared_ptr<SQLRow>& row, const std::string& placement)
{
    if (get_structure_row_name(row) == placement) {
        return true;
    }
    return row->raw_name(kColumnName) == placement;
}

} // namespace

std::shared_ptr<SQLResult> get_create_structure_result(
    const std::shared_ptr<Models::DriverModel>& driver, const std::shared_ptr<SQLItem>& item)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_create_structure_result", "driver != NULL");
        return nullptr;
    }
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_create_structure_result", "item != NULL");
        return nullptr;
    }
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_OK;
    result->duration = "";
    result->item = item;
    result->rows = SQLRowList {};
    std::shared_ptr<SQLColumnList> columns;
    if (!item->will_insert_columns.empty() && item->will_insert_columns.front()) {
        columns = item->will_insert_columns.front()->cols;
    }
    result->columns = columns ? std::move(columns) : std::make_shared<SQLColumnList>();
    return result;
}

std::optional<std::string> get_structure_row_name(const std::shared_ptr<SQLRow>& row)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_structure_row_name", "row != NULL");
        return std::nullopt;
    }
    if (auto value = row->last_raw_name(kColumnName)) {
        return value;
    }
    if (auto value = row->raw_name(kColumnName)) {
        return value;
    }
    if (auto value = row->last_raw(0)) {
        return value;
    }
    return row->raw(0);
}

bool is_structure_pos_modified(const std::shared_ptr<SQLRow>& row)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::is_structure_pos_modified", "row != NULL");
        return false;
    }
    return row->is_modified_field_name(kPosition) || row->is_modified_field_name(kOrdinalPosition);
}

void update_structure_position(const std::shared_ptr<SQLRow>& row, std::optional<std::string> value)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::update_structure_position", "row != NULL");
        return;
    }
    if (has_column(*row, kPosition)) {
        row->update_name(kPosition, value);
    }
    if (has_column(*row, kOrdinalPosition)) {
        row->update_name(kOrdinalPosition, std::move(value));
    }
}

void retarget_deleted_columns(const SQLRowList& base_rows, const SQLRowList& rows)
{
    for (size_t d = 0; d < base_rows.size(); ++d) {
        const auto& deleted = base_rows[d];
        if (!deleted || !deleted->will_delete || deleted->will_insert) {
            continue;
        }
        const auto deleted_name = stored_name(*deleted);
        if (!deleted_name) {
            continue;
        }
        std::string anchor;
        for (size_t i = d; i-- > 0;) {
            const auto& candidate = base_rows[i];
            if (candidate && !candidate->will_insert && !candidate->will_delete) {
                anchor = stored_name(*candidate).value_or("");
                break;
            }
        }
        for (const auto& row : rows) {
            if (row && row->after_column == deleted_name) {
                row->after_column = anchor;
            }
        }
    }
}

SQLRowList get_structure_rows_in_pending_order(const SQLRowList& base_row_order)
{
    std::list<std::shared_ptr<SQLRow>> placed;
    std::list<std::shared_ptr<SQLRow>> moving;
    for (const auto& row : base_row_order) {
        if (!row) {
            continue;
        }
        (row->after_column ? moving : placed).push_back(row);
    }

    while (!moving.empty()) {
        bool progressed = false;
        for (auto it = moving.begin(); it != moving.end();) {
            const std::string& placement = *(*it)->after_column;
            if (placement.empty()) {
                placed.push_front(*it);
            } else {
                auto anchor = std::find_if(placed.begin(), placed.end(),
                    [&](const std::shared_ptr<SQLRow>& row) { return answers_to(row, placement); });
                if (anchor == placed.end()) {
                    ++it;
                    continue;
                }
                placed.insert(std::next(anchor), *it);
            }
            it = moving.erase(it);
            progressed = true;
        }
        if (!progressed) {
            placed.splice(placed.end(), moving);
        }
    }
    return SQLRowList(placed.begin(), placed.end());
}

SQLRowList sync_structure_after_column_to_final_order(const SQLRowList& final_row_order,
    const SQLRowList& base_row_order, const std::shared_ptr<SQLRow>& moving_row)
{
    if (!moving_row) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::sync_structure_after_column_to_final_order",
            "moving_row != NULL");
        return {};
    }

    std::unordered_set<const SQLRow*> placement_set;
    for (const auto& row : base_row_order) {
        if (row && row->after_column) {
            placement_set.insert(row.get());
        }
    }
    placement_set.insert(moving_row.get());

    const bool restored = final_row_order == base_row_order;

    SQLRowList changed;
    for (size_t i = 0; i < final_row_order.size(); ++i) {
        const auto& row = final_row_order[i];
        if (!row) {
            continue;
        }
        const auto old_placement = row->after_column;
        const auto old_position = current_position(*row);

        std::optional<std::string> placement;
        if (!restored && placement_set.count(row.get())) {
            if (i == 0) {
                placement = std::string();
            } else {
                const auto& previous = final_row_order[i - 1];
                if (previous) {
                    placement = previous->raw_name(kColumnName);
                    if (!placement) {
                        placement = get_structure_row_name(previous);
                    }
                }
                if (!placement) {
                    placement = std::string();
                }
            }
        }
        row->after_column = placement;
        if (placement) {
            update_structure_position(row, std::to_string(i + 1));
        } else {
            update_structure_position(row, stored_position(*row));
        }

        if (row->after_column != old_placement || current_position(*row) != old_position) {
            changed.push_back(row);
        }
    }
    return changed;
}

SQLRowList get_structure_commit_order(const SQLRowList& inserted_rows, const SQLRowList& updated_rows)
{
    SQLRowList order;
    order.reserve(inserted_rows.size() + updated_rows.size());
    order.insert(order.end(), updated_rows.begin(), updated_rows.end());
    order.insert(order.end(), inserted_rows.begin(), inserted_rows.end());
    return order;
}

} // namespace Ostrel::SQLHelper
