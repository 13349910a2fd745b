#include "drivers/sql_item.hpp"

#include "drivers/sql_name_order.hpp"
#include "drivers/sql_precondition.hpp"
#include "utils.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace Ostrel {

namespace {

constexpr std::array<const char*, 13> item_type_nicks = {
    "connection",
    "table-section",
    "function-section",
    "table",
    "view",
    "materialized-view",
    "procedure",
    "function",
    "trigger",
    "sequence",
    "sequence-section",
    "user-defined",
    "user-defined-section",
};

bool is_table_like(SQLItemType type)
{
    return type == SQL_ITEM_TYPE_TABLE || type == SQL_ITEM_TYPE_VIEW || type == SQL_ITEM_TYPE_MATERIALIZED_VIEW;
}

bool is_routine(SQLItemType type)
{
    return type == SQL_ITEM_TYPE_FUNCTION || type == SQL_ITEM_TYPE_PROCEDURE;
}

// Kinds whose own staged state discard() clears.
bool is_editable_object(SQLItemType type)
{
    return is_table_like(type) || is_routine(type) || type == SQL_ITEM_TYPE_SEQUENCE
        || type == SQL_ITEM_TYPE_USER_DEFINED;
}

const std::vector<std::string>& committed_key(const std::shared_ptr<SQLPrimary>& primary)
{
    static const std::vector<std::string> none;
    return primary ? primary->val() : none;
}

void erase_at(SQLRowList& list, size_t index)
{
    list.erase(list.begin() + static_cast<SQLRowList::difference_type>(index));
}

} // namespace

const char* nick(SQLItemType type)
{
    const auto value = static_cast<size_t>(type);
    return value < item_type_nicks.size() ? item_type_nicks[value] : "";
}

std::optional<SQLItemType> sql_item_type_from_nick(std::string_view name)
{
    for (size_t i = 0; i < item_type_nicks.size(); ++i) {
        if (name == item_type_nicks[i]) {
            return static_cast<SQLItemType>(i);
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Construction and identity

SQLItem::SQLItem(Token, std::string schema, std::string name, SQLItemType type, bool has_child,
    const std::shared_ptr<Models::DriverModel>& driver)
    : schema(std::move(schema))
    , name(std::move(name))
    , has_child(has_child)
    , primary(SQLPrimary::create({}, ""))
    , type(type)
    , driver(driver)
{
}

std::shared_ptr<SQLItem> SQLItem::create(std::string schema, std::string name, SQLItemType type, bool has_child,
    const std::shared_ptr<Models::DriverModel>& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("SQLItem::create", "driver != NULL");
        return nullptr;
    }
    return std::make_shared<SQLItem>(Token {}, std::move(schema), std::move(name), type, has_child, driver);
}

bool SQLItem::compare(const std::shared_ptr<SQLItem>& item) const
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLItem::compare", "item != NULL");
        return false;
    }
    if (item->will_insert) {
        return item.get() == this;
    }
    return name == item->name && schema == item->schema && oid == item->oid;
}

int SQLItem::index_of(const SQLItemList& array, const std::shared_ptr<SQLItem>& obj)
{
    if (!obj) {
        // -1, not 0: a caller must never take a failed lookup for the first entry.
        OSTREL_PRECONDITION_FAILED("SQLItem::index_of", "obj != NULL");
        return -1;
    }
    const auto found = std::find(array.begin(), array.end(), obj);
    return found == array.end() ? -1 : static_cast<int>(found - array.begin());
}

SQLItemList SQLItem::sort(const SQLItemList& array)
{
    return sql_sort_by_name(array, [](const std::shared_ptr<SQLItem>& item) -> std::string_view {
        return item ? std::string_view(item->name) : std::string_view();
    });
}

std::string SQLItem::type_string() const
{
    switch (type) {
    case SQL_ITEM_TYPE_CONNECTION:
        return "CONNECTION";
    case SQL_ITEM_TYPE_TABLE_SECTION:
        return "TABLE SECTION";
    case SQL_ITEM_TYPE_FUNCTION_SECTION:
        return "FUNCTION SECTION";
    case SQL_ITEM_TYPE_TABLE:
        return "TABLE";
    case SQL_ITEM_TYPE_VIEW:
        return "VIEW";
    case SQL_ITEM_TYPE_MATERIALIZED_VIEW:
        return "MATERIALIZED VIEW";
    case SQL_ITEM_TYPE_PROCEDURE:
        return "PROCEDURE";
    case SQL_ITEM_TYPE_FUNCTION:
        return "FUNCTION";
    case SQL_ITEM_TYPE_TRIGGER:
        return "TRIGGER";
    case SQL_ITEM_TYPE_SEQUENCE:
        return "SEQUENCE";
    case SQL_ITEM_TYPE_SEQUENCE_SECTION:
        return "SEQUENCE SECTION";
    case SQL_ITEM_TYPE_USER_DEFINED:
        return user_type ? user_type->keyword() : "TYPE";
    case SQL_ITEM_TYPE_USER_DEFINED_SECTION:
        return "USER DEFINED SECTION";
    }
    return "UNKNOWN";
}

// ---------------------------------------------------------------------------
// Tree queries

template <class Wanted>
void SQLItem::collect(SQLItemList& out, Wanted wanted)
{
    if (wanted(type)) {
        out.push_back(shared_from_this());
        return;
    }
    for (const auto& child : children) {
        if (child) {
            child->collect(out, wanted);
        }
    }
}

SQLItemList SQLItem::get_tables()
{
    SQLItemList out;
    collect(out, is_table_like);
    return out;
}

SQLItemList SQLItem::get_functions()
{
    SQLItemList out;
    collect(out, is_routine);
    return out;
}

SQLItemList SQLItem::get_user_types()
{
    SQLItemList out;
    collect(out, [](SQLItemType kind) { return kind == SQL_ITEM_TYPE_USER_DEFINED; });
    return out;
}

SQLItemList SQLItem::get_sequences()
{
    SQLItemList out;
    collect(out, [](SQLItemType kind) { return kind == SQL_ITEM_TYPE_SEQUENCE; });
    return out;
}

// ---------------------------------------------------------------------------
// Keys of rows

bool SQLItem::is_primary(const std::string& column) const
{
    const auto& names = committed_key(primary);
    return std::find(names.begin(), names.end(), column) != names.end();
}

bool SQLItem::has_result_key(const SQLColumnList& columns) const
{
    const auto writable = [](const std::shared_ptr<SQLColumn>& col) { return col && !col->is_read_only; };
    const auto& names = committed_key(primary);
    if (names.empty()) {
        return std::any_of(columns.begin(), columns.end(), writable);
    }
    return std::all_of(names.begin(), names.end(), [&](const std::string& key) {
        return std::any_of(columns.begin(), columns.end(),
            [&](const auto& col) { return writable(col) && col->org_name == key; });
    });
}

SQLColumnList SQLItem::data_keys(const std::shared_ptr<SQLRow>& row) const
{
    const auto keys = row->primary(committed_key(primary));
    if (keys && !keys->empty()) {
        return *keys;
    }
    return row->columns();
}

bool SQLItem::same_data_row(const std::shared_ptr<SQLRow>& staged, const std::shared_ptr<SQLRow>& row,
    const SQLColumnList& key) const
{
    if (staged == row) {
        return true;
    }
    // Two row objects of one fetch (they share its column list) are two
    // different database rows, also when a table without a key holds the
    // same values twice.
    if (row->cols && staged->cols == row->cols) {
        return false;
    }
    // Without a column to compare, nothing tells rows apart.
    if (key.empty()) {
        return false;
    }
    return row->compare(staged, key);
}

// ---------------------------------------------------------------------------
// Creation statement and observable values

void SQLItem::update_creation_statement(const std::optional<std::string>& val)
{
    if (Utils::is_string_null_or_empty(val)) {
        return;
    }
    if (will_insert) {
        set_creation_statement(val);
        return;
    }
    if (Utils::is_string_null_or_empty(creation_statement_)) {
        set_creation_statement(val);
    }
    set_edited_creation_statement(val);
}

void SQLItem::set_creation_statement(const std::optional<std::string>& value)
{
    if (creation_statement_ == value) {
        return;
    }
    creation_statement_ = value;
    signal_notify_.emit("creation-statement");
}

void SQLItem::set_edited_creation_statement(const std::optional<std::string>& value)
{
    if (edited_creation_statement_ == value) {
        return;
    }
    edited_creation_statement_ = value;
    signal_notify_.emit("edited-creation-statement");
}

void SQLItem::set_edited_comment(const std::optional<std::string>& value)
{
    if (edited_comment_ == value) {
        return;
    }
    edited_comment_ = value;
    signal_notify_.emit("edited-comment");
}

// ---------------------------------------------------------------------------
// Staging of rows

void SQLItem::add_update(const std::shared_ptr<SQLRow>& row, SQLRowType row_type)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLItem::add_update", "row != NULL");
        return;
    }
    if (row->will_insert) {
        return;
    }
    switch (row_type) {
    case SQL_ROW_TYPE_DATA:
        update_data(row);
        break;
    case SQL_ROW_TYPE_STRUCTURE:
        update_structure(row, will_update_columns, true);
        break;
    case SQL_ROW_TYPE_INDEX:
        update_structure(row, will_update_indexes, false);
        break;
    case SQL_ROW_TYPE_CHECK:
        update_named(row, will_update_checks, "check_name");
        break;
    case SQL_ROW_TYPE_TRIGGER:
        update_named(row, will_update_triggers, "name");
        break;
    case SQL_ROW_TYPE_UNKNOWN:
        break;
    }
}

void SQLItem::update_data(const std::shared_ptr<SQLRow>& row)
{
    const auto key = data_keys(row);
    for (size_t i = will_update_rows.size(); i-- > 0;) {
        const auto staged = will_update_rows[i];
        if (staged == row) {
            erase_at(will_update_rows, i);
            continue;
        }
        if (!staged || !same_data_row(staged, row, key)) {
            continue;
        }
        // The row was fetched again: carry the earlier edits forward; the
        // edits made on `row` itself win.
        row->merge(staged, SQL_ROW_MERGE_MODE_TRANSFER);
        if (!staged->is_modified() && !staged->will_delete) {
            erase_at(will_update_rows, i);
        }
    }
    row->clear_touches();
    if (row->will_delete || row->is_modified()) {
        will_update_rows.push_back(row);
    }
}

void SQLItem::update_structure(const std::shared_ptr<SQLRow>& row, SQLRowList& list, bool keep_position)
{
    const SQLColumnList& key = row->columns();
    for (size_t i = 0; i < list.size(); ++i) {
        const auto staged = list[i];
        if (!staged || (staged != row && !row->compare(staged, key))) {
            continue;
        }
        const auto position = row->after_column;
        const int count = row->merge(staged, SQL_ROW_MERGE_MODE_RESTORE);
        if (keep_position) {
            row->after_column = position;
        }
        erase_at(list, i);
        if (count >= 1 || row->will_delete || (keep_position && row->is_modified())) {
            list.push_back(row);
        }
        return;
    }
    if (row->will_delete || row->is_modified()) {
        list.push_back(row);
    }
}

void SQLItem::update_named(const std::shared_ptr<SQLRow>& row, SQLRowList& list, const std::string& column)
{
    const auto loaded = row->raw_name(column);
    for (size_t i = 0; i < list.size(); ++i) {
        const auto staged = list[i];
        if (!staged || (staged != row && (!loaded || staged->raw_name(column) != loaded))) {
            continue;
        }
        if (staged != row) {
            row->merge(staged, SQL_ROW_MERGE_MODE_RESTORE);
        }
        erase_at(list, i);
        break;
    }
    if (row->will_delete || row->is_modified()) {
        list.push_back(row);
    }
}

SQLRowList* SQLItem::insert_list(SQLRowType row_type)
{
    switch (row_type) {
    case SQL_ROW_TYPE_DATA:
        return &will_insert_rows;
    case SQL_ROW_TYPE_STRUCTURE:
        return &will_insert_columns;
    case SQL_ROW_TYPE_INDEX:
        return &will_insert_indexes;
    case SQL_ROW_TYPE_CHECK:
        return &will_insert_checks;
    case SQL_ROW_TYPE_TRIGGER:
        return &will_insert_triggers;
    case SQL_ROW_TYPE_UNKNOWN:
        break;
    }
    return nullptr;
}

void SQLItem::add_insert(const std::shared_ptr<SQLRow>& row, SQLRowType row_type)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLItem::add_insert", "row != NULL");
        return;
    }
    if (auto* list = insert_list(row_type)) {
        list->push_back(row);
    }
}

void SQLItem::remove_insert(const std::shared_ptr<SQLRow>& row, SQLRowType row_type)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLItem::remove_insert", "row != NULL");
        return;
    }
    if (auto* list = insert_list(row_type)) {
        list->erase(std::remove(list->begin(), list->end(), row), list->end());
    }
}

std::shared_ptr<SQLField> SQLItem::pending_data_field(const std::shared_ptr<SQLRow>& row, int32_t index) const
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLItem::pending_data_field", "row != NULL");
        return nullptr;
    }
    if (row->will_insert || will_update_rows.empty()) {
        return nullptr;
    }
    const auto& columns = row->columns();
    const auto column = std::find_if(columns.begin(), columns.end(),
        [index](const auto& col) { return col && col->index == index; });
    if (column == columns.end()) {
        return nullptr;
    }
    const auto key = data_keys(row);
    for (auto staged = will_update_rows.rbegin(); staged != will_update_rows.rend(); ++staged) {
        if (!*staged || !same_data_row(*staged, row, key)) {
            continue;
        }
        auto field = (*staged)->source_field(*column);
        if (field && field->is_modified) {
            return field;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Name, comment and modified tests

void SQLItem::update_name(const std::string& val)
{
    if (val != name) {
        edited_name_ = val;
    } else {
        edited_name_.reset();
    }
}

void SQLItem::update_comment(const std::optional<std::string>& val)
{
    set_edited_comment(val != comment ? val : std::nullopt);
}

bool SQLItem::is_comment_modified() const
{
    return edited_comment_.has_value() && edited_comment_ != comment;
}

bool SQLItem::is_definition_modified() const
{
    const bool statement_changed = !Utils::is_string_null_or_empty(edited_creation_statement_)
        && edited_creation_statement_ != creation_statement_;
    return statement_changed || is_name_modified();
}

bool SQLItem::has_foreign_key_changes() const
{
    return std::any_of(foreign_keys.begin(), foreign_keys.end(),
        [](const auto& key) { return key && key->has_pending_changes(); });
}

bool SQLItem::is_modified() const
{
    for (const SQLRowList* list : { &will_update_rows, &will_insert_rows, &will_update_columns,
             &will_insert_columns, &will_update_indexes, &will_insert_indexes, &will_update_checks,
             &will_insert_checks, &will_update_triggers, &will_insert_triggers }) {
        if (!list->empty()) {
            return true;
        }
    }
    if (will_truncate || will_delete) {
        return true;
    }
    if (std::any_of(children.begin(), children.end(), [](const auto& child) { return child && child->is_modified(); })) {
        return true;
    }
    return has_foreign_key_changes() || is_definition_modified() || is_comment_modified()
        || (sequence && sequence->is_modified()) || (user_type && user_type->is_modified());
}

// ---------------------------------------------------------------------------
// Discard and apply

void SQLItem::discard()
{
    if (is_editable_object(type)) {
        if (sequence) {
            sequence->discard();
        }
        if (user_type) {
            user_type->discard();
        }
        for (SQLRowList* list : { &will_update_rows, &will_update_columns, &will_update_indexes,
                 &will_update_checks, &will_update_triggers }) {
            for (const auto& row : *list) {
                if (row) {
                    row->discard();
                }
            }
        }
        if (primary) {
            primary->discard();
        }
        edited_name_.reset();
        set_edited_comment(std::nullopt);
        will_insert = false;
        will_truncate = false;
        will_delete = false;
        will_ignore_foreign_key = false;
        will_cascade = false;
        will_clone = false;
        will_clone_with_data = false;
        will_clone_with_name.clear();
        for (SQLRowList* list : { &will_update_rows, &will_insert_rows, &will_update_columns,
                 &will_insert_columns, &will_update_indexes, &will_insert_indexes, &will_update_checks,
                 &will_insert_checks, &will_update_triggers, &will_insert_triggers }) {
            SQLRowList().swap(*list);
        }
        set_edited_creation_statement(std::nullopt);
        SQLForeignKeyList kept;
        for (const auto& key : foreign_keys) {
            if (!key || key->get_will_insert()) {
                continue;
            }
            key->edited_foreign_key.reset();
            key->set_will_delete(false);
            kept.push_back(key);
        }
        foreign_keys = std::move(kept);
        return;
    }
    if (has_child) {
        SQLItemList kept;
        for (const auto& child : children) {
            if (!child) {
                continue;
            }
            if (child->will_insert) {
                child->will_delete = true;
                continue;
            }
            child->discard();
            kept.push_back(child);
        }
        children = std::move(kept);
    }
}

void SQLItem::apply_committed_changes()
{
    for (SQLRowList* list : { &will_update_rows, &will_update_columns, &will_update_indexes,
             &will_update_checks, &will_update_triggers }) {
        for (const auto& row : *list) {
            if (row) {
                row->approve();
            }
        }
    }
    if (primary) {
        primary->approve();
    }
    if (sequence) {
        sequence->approve();
    }
    if (user_type) {
        user_type->approve();
    }
    name = last_name();
    const auto statement = get_last_creation_statement();
    set_creation_statement(statement);
    if (edited_comment_) {
        comment = edited_comment_;
    }
    discard();
}

} // namespace Ostrel
