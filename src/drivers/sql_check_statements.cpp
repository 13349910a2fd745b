// The check page's result, the "check" column of structure results and the
// ALTER TABLE statements of staged check edits.

#include "drivers/sql_check.hpp"

#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_name_order.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_protocol.hpp"
#include "drivers/sql_result.hpp"
#include "utils.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

namespace Ostrel {

namespace {

const std::string kCheckColumn = "check";
const std::string kIsNullable = "is_nullable";
const std::string kCheckName = "check_name";
const std::string kDefinition = "definition";

bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_ascii_space(text[begin]))
        ++begin;
    while (end > begin && is_ascii_space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::shared_ptr<SQLColumn> find_column(const SQLColumnList& columns, const std::string& name)
{
    for (const auto& column : columns) {
        if (column && column->name == name) {
            return column;
        }
    }
    return nullptr;
}

// `columns` with `check` right after the column named "is_nullable", or at
// the end when none has that name.
std::shared_ptr<SQLColumnList> with_check_column(const SQLColumnList& columns,
                                                 const std::shared_ptr<SQLColumn>& check)
{
    auto out = std::make_shared<SQLColumnList>();
    out->reserve(columns.size() + 1);
    bool inserted = false;
    for (const auto& column : columns) {
        out->push_back(column);
        if (!inserted && column && column->name == kIsNullable) {
            out->push_back(check);
            inserted = true;
        }
    }
    if (!inserted) {
        out->push_back(check);
    }
    return out;
}

} // namespace

std::shared_ptr<SQLColumn> SQLCheck::text_column(const std::string& name, int32_t index)
{
    auto column = std::make_shared<SQLColumn>();
    column->name = name;
    column->index = index;
    column->size = 0;
    column->type_id = 0;
    column->type_string = "text";
    column->org_name = "";
    column->org_table = "";
    return column;
}

std::shared_ptr<SQLResult> SQLCheck::checks_result(const std::vector<std::shared_ptr<SQLCheck>>& checks,
                                                   const std::shared_ptr<Models::DriverModel>& driver)
{
    auto result = SQLResult::create(driver);
    result->status = SQL_RESULT_STATUS_OK;
    result->message = std::string();
    auto columns = std::make_shared<SQLColumnList>();
    columns->push_back(text_column(kCheckName, 0));
    columns->push_back(text_column("column_name", 1));
    columns->push_back(text_column(kDefinition, 2));
    result->columns = columns;

    SQLRowList rows;
    rows.reserve(checks.size());
    for (const auto& check : checks) {
        if (!check) {
            continue;
        }
        auto row = SQLRow::create();
        row->cols = columns;
        row->fields.set(0, SQLField::create(check->name));
        row->fields.set(1, SQLField::create(Utils::join(check->columns, ", ")));
        row->fields.set(2, SQLField::create(check->definition));
        row->is_read_only = check->is_read_only;
        rows.push_back(std::move(row));
    }
    result->rows_count = static_cast<long>(rows.size());
    result->rows = std::move(rows);
    return result;
}

void SQLCheck::add_check_column(const std::shared_ptr<SQLResult>& result,
                                const std::vector<std::shared_ptr<SQLCheck>>& checks)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::add_check_column", "_result_ != NULL");
        return;
    }
    if (result->status != SQL_RESULT_STATUS_OK || !result->columns || !result->rows) {
        return;
    }
    if (auto existing = find_column(*result->columns, kCheckColumn)) {
        fill_check_column(result, existing->index, checks);
        return;
    }

    // One past every index in use by the result and its rows.
    int32_t index = 0;
    auto raise = [&index](const SQLColumnList& columns) {
        for (const auto& column : columns) {
            if (column) {
                index = std::max(index, column->index + 1);
            }
        }
    };
    raise(*result->columns);
    for (const auto& row : *result->rows) {
        if (row && row->cols) {
            raise(*row->cols);
        }
    }

    const auto check = text_column(kCheckColumn, index);
    // Rows that shared a list with the result (or with each other) share the
    // new list as well.
    std::map<const SQLColumnList*, std::shared_ptr<SQLColumnList>> replaced;
    auto replacement = [&](const std::shared_ptr<SQLColumnList>& columns) {
        auto& slot = replaced[columns.get()];
        if (!slot) {
            slot = with_check_column(columns ? *columns : SQLColumnList {}, check);
        }
        return slot;
    };
    result->columns = replacement(result->columns);
    for (const auto& row : *result->rows) {
        if (!row) {
            continue;
        }
        row->cols = replacement(row->cols);
        row->fields.set(static_cast<uint32_t>(index), SQLField::create());
    }
    fill_check_column(result, index, checks);
}

void SQLCheck::fill_check_column(const std::shared_ptr<SQLResult>& result, int32_t index,
                                 const std::vector<std::shared_ptr<SQLCheck>>& checks)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::fill_check_column", "_result_ != NULL");
        return;
    }
    if (index < 0 || !result->rows) {
        return;
    }
    // Placed checks are told apart by identity, so that checks without a
    // name (common where the database does not name them) each find their row.
    std::unordered_set<const SQLCheck*> placed;
    auto find = [&](const std::string& name, bool ignore_case) -> const SQLCheck* {
        const std::string wanted = ignore_case ? sql_name_order_key(name) : name;
        for (const auto& check : checks) {
            if (!check || check->columns.size() != 1 || placed.count(check.get())) {
                continue;
            }
            const std::string& column = check->columns.front();
            if ((ignore_case ? sql_name_order_key(column) : column) == wanted) {
                return check.get();
            }
        }
        return nullptr;
    };

    for (const auto& row : *result->rows) {
        if (!row) {
            continue;
        }
        auto field = SQLField::create();
        const std::string name = SQLHelper::get_structure_row_name(row).value_or("");
        const SQLCheck* check = find(name, false);
        if (!check) {
            check = find(name, true);
        }
        if (check) {
            field->data = check->definition;
            placed.insert(check);
        }
        row->fields.set(static_cast<uint32_t>(index), std::move(field));
    }
}

void SQLCheck::add_new_table_column(const std::shared_ptr<SQLColumnList>& columns)
{
    if (!columns) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::add_new_table_column", "columns != NULL");
        return;
    }
    if (find_column(*columns, kCheckColumn)) {
        return;
    }
    int32_t index = 0;
    for (const auto& column : *columns) {
        if (column) {
            index = std::max(index, column->index + 1);
        }
    }
    columns->push_back(text_column(kCheckColumn, index));
}

std::string SQLCheck::new_column_check(const std::shared_ptr<SQLRow>& row)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::new_column_check", "row != NULL");
        return {};
    }
    return trim(row->last_raw_name(kCheckColumn).value_or(""));
}

std::string SQLCheck::add_query(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                const std::string& default_name, const SQLCheckQuote& quote)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::add_query", "row != NULL");
        return {};
    }
    if (!quote) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::add_query", "quote != NULL");
        return {};
    }
    const std::string definition = trim(row->last_raw_name(kDefinition).value_or(""));
    if (definition.empty()) {
        return {};
    }
    std::string name = trim(row->last_raw_name(kCheckName).value_or(""));
    if (name.empty()) {
        name = default_name;
    }
    if (name.empty()) {
        return "ALTER TABLE " + table + " ADD CHECK (" + definition + ");";
    }
    return "ALTER TABLE " + table + " ADD CONSTRAINT " + quote(name) + " CHECK (" + definition + ");";
}

std::string SQLCheck::drop_query(const std::shared_ptr<SQLRow>& row, const std::string& table,
                                 const std::string& keyword, const SQLCheckQuote& quote)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::drop_query", "row != NULL");
        return {};
    }
    if (!quote) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::drop_query", "quote != NULL");
        return {};
    }
    const auto name = row->raw_name(kCheckName);
    if (!name || name->empty()) {
        return {};
    }
    return "ALTER TABLE " + table + " DROP " + keyword + " " + quote(*name) + ";";
}

std::vector<std::string> SQLCheck::alter_queries(const std::shared_ptr<SQLProtocol>& connection,
                                                 const std::shared_ptr<SQLItem>& item)
{
    if (!connection) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::alter_queries", "connection != NULL");
        return {};
    }
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLCheck::alter_queries", "item != NULL");
        return {};
    }
    std::vector<std::string> statements;
    if (item->will_delete || connection->check_support() != SQL_CHECK_SUPPORT_EDITABLE) {
        return statements;
    }
    std::vector<std::string> additions;
    for (const auto& row : item->will_update_checks) {
        if (!row) {
            continue;
        }
        auto drop = connection->alter_table_delete_check_query(item, row);
        if (!drop.empty()) {
            statements.push_back(std::move(drop));
        }
        if (!row->will_delete) {
            auto add = connection->alter_table_insert_check_query(item, row);
            if (!add.empty()) {
                additions.push_back(std::move(add));
            }
        }
    }
    for (const auto& row : item->will_insert_checks) {
        if (!row) {
            continue;
        }
        auto add = connection->alter_table_insert_check_query(item, row);
        if (!add.empty()) {
            additions.push_back(std::move(add));
        }
    }
    statements.insert(statements.end(), std::make_move_iterator(additions.begin()),
                      std::make_move_iterator(additions.end()));
    return statements;
}

} // namespace Ostrel
