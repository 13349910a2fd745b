#include "drivers/sql_row.hpp"

#include "drivers/sql_precondition.hpp"
#include "drivers/sql_row_cells.hpp"

#include <algorithm>
#include <array>

namespace Ostrel {

namespace {

constexpr std::array<const char*, 6> row_type_nicks = {
    "data", "structure", "index", "check", "unknown", "trigger"};
constexpr std::array<const char*, 2> merge_mode_nicks = {"restore", "transfer"};

const SQLColumnList no_columns;

// The stored kind of a field, a field that never had a kind and holds no
// value standing for a missing key.
SQLJsonKind stored_json_kind(const SQLField& field)
{
    if (field.json_kind == SQL_JSON_KIND_UNKNOWN && !field.data) {
        return SQL_JSON_KIND_MISSING;
    }
    return field.json_kind;
}

SQLJsonKind normalized(SQLJsonKind kind)
{
    return kind == SQL_JSON_KIND_MISSING ? SQL_JSON_KIND_NULL : kind;
}

} // namespace

const char* nick(SQLRowType type)
{
    const auto value = static_cast<size_t>(type);
    return value < row_type_nicks.size() ? row_type_nicks[value] : "";
}

const char* nick(SQLRowMergeMode mode)
{
    const auto value = static_cast<size_t>(mode);
    return value < merge_mode_nicks.size() ? merge_mode_nicks[value] : "";
}

std::optional<SQLRowType> sql_row_type_from_nick(std::string_view name)
{
    for (size_t i = 0; i < row_type_nicks.size(); ++i) {
        if (name == row_type_nicks[i]) {
            return static_cast<SQLRowType>(i);
        }
    }
    return std::nullopt;
}

std::optional<SQLRowMergeMode> sql_row_merge_mode_from_nick(std::string_view name)
{
    for (size_t i = 0; i < merge_mode_nicks.size(); ++i) {
        if (name == merge_mode_nicks[i]) {
            return static_cast<SQLRowMergeMode>(i);
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// SQLFieldMap

namespace {

const std::vector<SQLFieldMap::Entry> no_entries;

std::vector<SQLFieldMap::Entry>::iterator entry_lower_bound(std::vector<SQLFieldMap::Entry>& entries, uint32_t key)
{
    return std::lower_bound(entries.begin(), entries.end(), key,
        [](const SQLFieldMap::Entry& entry, uint32_t wanted) { return entry.first < wanted; });
}

} // namespace

SQLFieldMap::~SQLFieldMap()
{
    delete objects_list();
}

std::vector<SQLFieldMap::Entry>& SQLFieldMap::entries() const
{
    if (!objects_list())
        bits_ |= reinterpret_cast<uintptr_t>(new std::vector<Entry>());
    return *objects_list();
}

const SQLFieldMap::Entry* SQLFieldMap::find_entry(uint32_t key) const
{
    auto* objects = objects_list();
    if (!objects || objects->empty())
        return nullptr;
    auto& list = *objects;
    if (key < list.size() && list[key].first == key)
        return &list[key];
    const auto it = entry_lower_bound(list, key);
    return it != list.end() && it->first == key ? &*it : nullptr;
}

bool SQLFieldMap::compact_has(uint32_t key) const
{
    const auto* cells = compact();
    return cells && cells->has_field(key);
}

SQLField* SQLFieldMap::find(uint32_t key) const
{
    return get(key).get();
}

std::shared_ptr<SQLField> SQLFieldMap::get(uint32_t key) const
{
    if (const auto* entry = find_entry(key))
        return entry->second;
    if (!compact_has(key))
        return nullptr;
    // First use of a compact cell as an object: it becomes one for good.
    const auto* cells = compact();
    auto field = SQLField::create(cells->is_null(key) ? std::nullopt
                                                       : std::optional<std::string>(cells->value(key)));
    field->type = cells->type(key);
    field->mysql_binary = cells->mysql_binary(key);
    field->json_kind = cells->json_kind(key);
    auto& list = entries();
    list.emplace(entry_lower_bound(list, key), key, field);
    return field;
}

bool SQLFieldMap::contains(uint32_t key) const
{
    if (const auto* entry = find_entry(key))
        return entry->second != nullptr;
    return compact_has(key);
}

void SQLFieldMap::set(uint32_t key, std::shared_ptr<SQLField> field)
{
    auto& list = entries();
    if (list.empty() || list.back().first < key) {
        list.emplace_back(key, std::move(field));
        return;
    }
    const auto it = entry_lower_bound(list, key);
    if (it != list.end() && it->first == key) {
        it->second = std::move(field);
    } else {
        list.emplace(it, key, std::move(field));
    }
}

bool SQLFieldMap::remove(uint32_t key)
{
    if (auto* objects = objects_list()) {
        auto& list = *objects;
        const auto it = entry_lower_bound(list, key);
        if (it != list.end() && it->first == key) {
            if (!it->second)
                return false;
            if (compact_has(key))
                it->second.reset(); // the compact cell stays hidden
            else
                list.erase(it);
            return true;
        }
    }
    if (!compact_has(key))
        return false;
    auto& list = entries();
    list.emplace(entry_lower_bound(list, key), key, nullptr);
    return true;
}

size_t SQLFieldMap::size() const
{
    size_t count = 0;
    if (const auto* cells = compact()) {
        for (uint32_t key = 0; key < cells->count; ++key)
            count += cells->has_field(key) ? 1 : 0;
    }
    if (const auto* objects = objects_list()) {
        for (const auto& [key, field] : *objects) {
            const bool shadows = compact_has(key);
            if (field && !shadows)
                ++count;
            else if (!field && shadows)
                --count;
        }
    }
    return count;
}

void SQLFieldMap::reserve(size_t count)
{
    if (!compact())
        entries().reserve(count);
}

void SQLFieldMap::materialize_all() const
{
    const auto* cells = compact();
    if (!cells)
        return;
    for (uint32_t key = 0; key < cells->count; ++key) {
        if (compact_has(key))
            get(key);
    }
}

SQLFieldMap::const_iterator SQLFieldMap::begin() const
{
    materialize_all();
    return objects().cbegin();
}

SQLFieldMap::const_iterator SQLFieldMap::end() const
{
    return objects().cend();
}

const std::vector<SQLFieldMap::Entry>& SQLFieldMap::objects() const
{
    const auto* list = objects_list();
    return list ? *list : no_entries;
}

SQLField* SQLFieldMap::existing(uint32_t key) const
{
    const auto* entry = find_entry(key);
    return entry ? entry->second.get() : nullptr;
}

bool SQLFieldMap::peek(uint32_t key, SQLStoredCell& cell) const
{
    if (const auto* entry = find_entry(key)) {
        const auto* field = entry->second.get();
        if (!field)
            return false;
        cell.value = field->data ? std::optional<std::string_view>(*field->data) : std::nullopt;
        cell.type = field->type;
        cell.mysql_binary = field->mysql_binary;
        return true;
    }
    if (!compact_has(key))
        return false;
    const auto* cells = compact();
    cell.value = cells->is_null(key) ? std::nullopt : std::optional<std::string_view>(cells->value(key));
    cell.type = cells->type(key);
    cell.mysql_binary = cells->mysql_binary(key);
    return true;
}

// ---------------------------------------------------------------------------
// SQLRow: construction and lookups

std::shared_ptr<SQLRow> SQLRow::create()
{
    return std::make_shared<SQLRow>();
}

std::shared_ptr<SQLRow> SQLRow::create_empty_row(std::shared_ptr<SQLColumnList> cols)
{
    if (!cols) {
        OSTREL_PRECONDITION_FAILED("SQLRow::create_empty_row", "cols != NULL");
        return nullptr;
    }
    auto row = std::make_shared<SQLRow>();
    row->will_insert = true;
    row->fields.reserve(cols->size());
    for (const auto& column : *cols) {
        if (!column || column->index < 0) {
            continue;
        }
        auto field = SQLField::create();
        if (column->mysql_binary) {
            field->type = SQL_FIELD_TYPE_ESCAPED;
            field->mysql_binary = true;
        }
        row->fields.set(static_cast<uint32_t>(column->index), std::move(field));
    }
    row->cols = std::move(cols);
    return row;
}

const SQLColumnList& SQLRow::columns() const
{
    return cols ? *cols : no_columns;
}

std::shared_ptr<SQLColumn> SQLRow::column_by_name(const std::string& name) const
{
    for (const auto& column : columns()) {
        if (column && column->name == name) {
            return column;
        }
    }
    return nullptr;
}

std::optional<uint32_t> SQLRow::key_for_name(const std::string& name) const
{
    const auto column = column_by_name(name);
    if (!column || column->index < 0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(column->index);
}

namespace {

std::optional<std::string> copy_of(const std::optional<std::string_view>& value)
{
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

} // namespace

SQLField& SQLRow::take_or_create(uint32_t key)
{
    if (auto* field = fields.find(key)) {
        return *field;
    }
    auto field = SQLField::create();
    auto& ref = *field;
    fields.set(key, std::move(field));
    return ref;
}

// ---------------------------------------------------------------------------
// Reading

std::optional<std::string> SQLRow::raw(uint32_t index) const
{
    SQLStoredCell cell;
    return fields.peek(index, cell) ? copy_of(cell.value) : std::nullopt;
}

std::optional<std::string_view> SQLRow::stored_view(uint32_t index) const
{
    SQLStoredCell cell;
    return fields.peek(index, cell) ? cell.value : std::nullopt;
}

SQLFieldType SQLRow::stored_type(uint32_t index) const
{
    SQLStoredCell cell;
    return fields.peek(index, cell) ? cell.type : SQL_FIELD_TYPE_TEXT;
}

std::optional<std::string> SQLRow::constant(uint32_t index) const
{
    const auto* field = fields.existing(index);
    return field ? field->constant() : std::nullopt;
}

std::optional<std::string> SQLRow::last_raw(uint32_t index) const
{
    if (const auto* field = fields.existing(index)) {
        return field->is_modified ? field->edited_data() : field->data;
    }
    return raw(index);
}

std::optional<std::string> SQLRow::raw_name(const std::string& name) const
{
    const auto key = key_for_name(name);
    return key ? raw(*key) : std::nullopt;
}

std::optional<std::string> SQLRow::constant_name(const std::string& name) const
{
    const auto key = key_for_name(name);
    return key ? constant(*key) : std::nullopt;
}

std::optional<std::string> SQLRow::last_raw_name(const std::string& name) const
{
    const auto key = key_for_name(name);
    return key ? last_raw(*key) : std::nullopt;
}

bool SQLRow::is_modified_field(uint32_t index) const
{
    const auto* field = fields.existing(index);
    return field && field->is_modified;
}

bool SQLRow::is_modified_field_name(const std::string& name) const
{
    const auto key = key_for_name(name);
    return key && is_modified_field(*key);
}

bool SQLRow::is_modified() const
{
    if (after_column) {
        return true;
    }
    const auto& objects = fields.objects();
    return std::any_of(objects.begin(), objects.end(),
        [](const SQLFieldMap::Entry& entry) { return entry.second && entry.second->is_modified; });
}

// ---------------------------------------------------------------------------
// Editing

void SQLRow::update(int col, std::optional<std::string> val)
{
    if (col < 0) {
        OSTREL_PRECONDITION_FAILED("SQLRow::update", "col >= 0");
        return;
    }
    stage(static_cast<uint32_t>(col), std::move(val));
}

void SQLRow::stage(uint32_t key, std::optional<std::string> val)
{
    auto& field = take_or_create(key);
    field.is_modified = val != field.data;
    field.set_edited_data(std::move(val));
    field.touched = true;
    field.set_constant(std::nullopt);
    field.edited_type.reset();
    field.edited_json_kind = SQL_JSON_KIND_UNKNOWN;
}

void SQLRow::update_name(const std::string& name, std::optional<std::string> value)
{
    const auto column = column_by_name(name);
    if (column) {
        update(column->index, std::move(value));
    }
}

void SQLRow::update_constant(int col, std::string value)
{
    if (col < 0) {
        OSTREL_PRECONDITION_FAILED("SQLRow::update_constant", "col >= 0");
        return;
    }
    auto& field = take_or_create(static_cast<uint32_t>(col));
    field.set_edited_data(std::nullopt);
    field.edited_type.reset();
    field.set_constant(std::move(value));
    field.touched = true;
    field.is_modified = true;
}

void SQLRow::update_json(uint32_t index, std::optional<std::string> val, SQLJsonKind kind, bool explicit_null)
{
    auto& field = take_or_create(index);
    const bool value_differs = val != field.data;
    field.set_edited_data(std::move(val));
    field.touched = true;
    field.set_constant(std::nullopt);
    field.edited_type.reset();
    field.edited_json_kind = kind;

    const SQLJsonKind stored = stored_json_kind(field);
    field.is_modified = value_differs
        || (stored != SQL_JSON_KIND_UNKNOWN && normalized(kind) != normalized(stored))
        || (kind == SQL_JSON_KIND_MISSING && stored != SQL_JSON_KIND_MISSING)
        || (explicit_null && kind == SQL_JSON_KIND_NULL && stored == SQL_JSON_KIND_MISSING);
    if (!field.is_modified) {
        field.set_edited_data(std::nullopt);
        field.edited_json_kind = SQL_JSON_KIND_UNKNOWN;
    }
}

void SQLRow::set_data(const std::string& name, std::optional<std::string> val)
{
    for (const auto& column : columns()) {
        if (!column || column->name != name || column->index < 0) {
            continue;
        }
        if (auto* field = fields.find(static_cast<uint32_t>(column->index))) {
            field->data = val;
            field->clear_edit();
        }
    }
}

void SQLRow::clear_touches()
{
    for (const auto& entry : fields.objects()) {
        if (entry.second) {
            entry.second->touched = false;
        }
    }
}

int SQLRow::merge(const std::shared_ptr<SQLRow>& row, SQLRowMergeMode mode)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLRow::merge", "row != NULL");
        return 0;
    }
    const bool transfer = mode == SQL_ROW_MERGE_MODE_TRANSFER;
    int matched = 0;
    for (const auto& col : row->columns()) {
        if (!col || col->is_read_only || col->index < 0) {
            continue;
        }
        // Only a field object can hold an edit.
        const auto* existing = row->fields.existing(static_cast<uint32_t>(col->index));
        if (!existing || !existing->is_modified) {
            continue;
        }
        const auto source = row->fields.get(static_cast<uint32_t>(col->index));
        if (!source) {
            continue;
        }
        const auto target = source_field(col);
        if (!target) {
            continue;
        }
        ++matched;
        if (target == source) {
            continue;
        }
        if (!transfer || (!target->is_modified && !target->touched)) {
            target->is_modified = true;
            target->set_edited_data(source->edited_data());
            target->set_constant(source->constant());
            target->edited_type = source->edited_type;
            target->edited_json_kind = source->edited_json_kind;
            target->mysql_binary = source->mysql_binary;
        }
        if (transfer) {
            source->clear_edit();
        }
    }
    if (transfer) {
        will_delete = row->will_delete || will_delete;
        if (row.get() != this) {
            row->will_delete = false;
        }
    } else {
        will_delete = row->will_delete;
    }
    if (row.get() != this) {
        after_column = row->after_column;
    }
    return matched;
}

void SQLRow::discard()
{
    will_delete = false;
    will_insert = false;
    after_column.reset();
    for (const auto& entry : fields.objects()) {
        if (entry.second) {
            entry.second->clear_edit();
        }
    }
}

void SQLRow::approve()
{
    will_delete = false;
    will_insert = false;
    after_column.reset();
    for (const auto& entry : fields.objects()) {
        auto* field = entry.second.get();
        if (!field) {
            continue;
        }
        if (field->is_modified) {
            field->data = field->edited_data();
            if (field->data && field->edited_type) {
                field->type = *field->edited_type;
            }
            if (field->edited_json_kind != SQL_JSON_KIND_UNKNOWN) {
                field->json_kind = field->edited_json_kind == SQL_JSON_KIND_MISSING
                    ? SQL_JSON_KIND_UNKNOWN
                    : field->edited_json_kind;
            }
        }
        field->clear_edit();
    }
}

// ---------------------------------------------------------------------------
// Matching

std::optional<uint32_t> SQLRow::source_key(const std::shared_ptr<SQLColumn>& col) const
{
    const auto& list = columns();
    if (col->index >= 0 && static_cast<size_t>(col->index) < list.size()
        && list[static_cast<size_t>(col->index)] == col) {
        return static_cast<uint32_t>(col->index);
    }
    for (const auto& candidate : list) {
        if (candidate && candidate->org_name == col->org_name && candidate->org_table == col->org_table
            && candidate->is_read_only == col->is_read_only) {
            return candidate->index >= 0 ? std::optional<uint32_t>(static_cast<uint32_t>(candidate->index))
                                         : std::nullopt;
        }
    }
    return std::nullopt;
}

std::shared_ptr<SQLField> SQLRow::source_field(const std::shared_ptr<SQLColumn>& col) const
{
    if (!col) {
        OSTREL_PRECONDITION_FAILED("SQLRow::source_field", "col != NULL");
        return nullptr;
    }
    const auto key = source_key(col);
    return key ? fields.get(*key) : nullptr;
}

bool SQLRow::compare(const std::shared_ptr<SQLRow>& row, const SQLColumnList& primary) const
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLRow::compare", "row != NULL");
        return false;
    }
    for (const auto& col : primary) {
        if (!col) {
            return false;
        }
        const auto mine = source_key(col);
        const auto theirs = row->source_key(col);
        SQLStoredCell a;
        SQLStoredCell b;
        if (!mine || !theirs || !fields.peek(*mine, a) || !row->fields.peek(*theirs, b) || a.value != b.value) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<SQLColumnList> SQLRow::primary(const std::vector<std::string>& names) const
{
    if (names.empty()) {
        return cols ? cols : std::make_shared<SQLColumnList>();
    }
    auto keys = std::make_shared<SQLColumnList>();
    for (const auto& column : columns()) {
        if (column && !column->is_read_only
            && std::find(names.begin(), names.end(), column->org_name) != names.end()) {
            keys->push_back(column);
        }
    }
    return keys;
}

SQLColumnList SQLRow::column_changes() const
{
    SQLColumnList changed;
    for (const auto& column : columns()) {
        if (column && column->index >= 0 && is_modified_field(static_cast<uint32_t>(column->index))) {
            changed.push_back(column);
        }
    }
    std::stable_sort(changed.begin(), changed.end(),
        [](const auto& l, const auto& r) { return l->index < r->index; });
    return changed;
}

} // namespace Ostrel
