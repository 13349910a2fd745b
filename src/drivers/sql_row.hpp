#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/optional_text.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ostrel {

class SQLRow;

// The rows of a result or of a listing.
using SQLRowList = std::vector<std::shared_ptr<SQLRow>>;

// The listing a row belongs to; selects an item's pending-change list.
enum SQLRowType : uint8_t {
    SQL_ROW_TYPE_DATA = 0,
    SQL_ROW_TYPE_STRUCTURE = 1,
    SQL_ROW_TYPE_INDEX = 2,
    SQL_ROW_TYPE_CHECK = 3,
    SQL_ROW_TYPE_UNKNOWN = 4,
    SQL_ROW_TYPE_TRIGGER = 5,
};

// How SQLRow::merge treats edits.
enum SQLRowMergeMode : uint8_t {
    SQL_ROW_MERGE_MODE_RESTORE = 0,
    SQL_ROW_MERGE_MODE_TRANSFER = 1,
};

const char* nick(SQLRowType type);
const char* nick(SQLRowMergeMode mode);
std::optional<SQLRowType> sql_row_type_from_nick(std::string_view nick);
std::optional<SQLRowMergeMode> sql_row_merge_mode_from_nick(std::string_view nick);

struct SQLCompactCells;

// A stored cell read without creating its field object.
struct SQLStoredCell {
    // Absent for NULL.
    std::optional<std::string_view> value;
    SQLFieldType type = SQL_FIELD_TYPE_TEXT;
    bool mysql_binary = false;
};

// The cells of a row by key.
//
// A row read from a result keeps its stored values compactly (a block
// written by SQLRowBuilder); a cell becomes an SQLField object only when
// something asks for the object (find, get, iteration), which is what every
// edit does. Objects are kept in a vector sorted by key that takes
// precedence over the compact block. Reading a stored value through peek()
// never creates an object.
class SQLFieldMap {
public:
    using Entry = std::pair<uint32_t, std::shared_ptr<SQLField>>;
    using const_iterator = std::vector<Entry>::const_iterator;

    SQLFieldMap() = default;
    ~SQLFieldMap();
    SQLFieldMap(const SQLFieldMap&) = delete;
    SQLFieldMap& operator=(const SQLFieldMap&) = delete;

    // The field under `key`, or null.
    SQLField* find(uint32_t key) const;
    // The field under `key` as a new reference, or null.
    std::shared_ptr<SQLField> get(uint32_t key) const;
    // The field under `key` when it already exists as an object, else null.
    SQLField* existing(uint32_t key) const;
    bool contains(uint32_t key) const;
    // Stores `field` under `key`, replacing any field there.
    void set(uint32_t key, std::shared_ptr<SQLField> field);
    // Removes the field under `key`; false when there was none.
    bool remove(uint32_t key);

    size_t size() const;
    bool empty() const { return size() == 0; }
    void reserve(size_t count);
    // Entries in ascending key order (every cell becomes a field object).
    const_iterator begin() const;
    const_iterator end() const;

    // The cells that exist as field objects, in ascending key order; only
    // these can hold an edit. An entry with a null field marks a removed
    // compact cell.
    const std::vector<Entry>& objects() const;

    // The stored value under `key` without creating a field object; false
    // when there is no field.
    bool peek(uint32_t key, SQLStoredCell& cell) const;

    // For SQLRowBuilder: the map is the last member of its row, and the
    // row's compact block follows the row right after the map.
    void use_compact_block() { bits_ |= compact_bit; }

private:
    static constexpr uintptr_t compact_bit = 1;

    const SQLCompactCells* compact() const
    {
        return (bits_ & compact_bit) ? reinterpret_cast<const SQLCompactCells*>(this + 1) : nullptr;
    }
    std::vector<Entry>* objects_list() const { return reinterpret_cast<std::vector<Entry>*>(bits_ & ~compact_bit); }
    std::vector<Entry>& entries() const;
    const Entry* find_entry(uint32_t key) const;
    bool compact_has(uint32_t key) const;
    void materialize_all() const;

    // The list of field objects (created on first need) and, in the lowest
    // bit, whether a compact block follows. One word: results keep a map
    // per row.
    mutable uintptr_t bits_ = 0;
};

// One row of a query result or of a table listing, with the user's staged edits
// in its fields and the row-level marks of a pending change.
//
// Operations that take a row or a column treat a null one as a programming
// error: they log a warning and return their empty result.
class SQLRow {
public:
    // Keys of extra document fields start here, far above any column index.
    static constexpr uint32_t DOC_EXTRA_FIELD_BASE = 0x1000000;

    SQLRow() = default;
    // Not virtual: rows are always owned through std::shared_ptr, which
    // destroys a derived row as what it was created as.
    ~SQLRow() = default;
    SQLRow(const SQLRow&) = delete;
    SQLRow& operator=(const SQLRow&) = delete;

    // An empty row: no fields, no columns, no marks.
    static std::shared_ptr<SQLRow> create();
    // A new row to insert: shares `cols`, has a NULL field for every column
    // (escaped and binary for a binary column) and will_insert set.
    static std::shared_ptr<SQLRow> create_empty_row(std::shared_ptr<SQLColumnList> cols);

    // The columns of the row; an empty list while `cols` is not set.
    const SQLColumnList& columns() const;
    // The first column named exactly `name`, or null.
    std::shared_ptr<SQLColumn> column_by_name(const std::string& name) const;
    // The field under `key` as a new reference, or null.
    std::shared_ptr<SQLField> field(uint32_t key) const { return fields.get(key); }

    // Reading. Each returns a copy, absent when there is no such field.
    std::optional<std::string> raw(uint32_t index) const;
    // The stored value without a copy, for reading many cells fast (grids,
    // exports, sorting); absent for NULL or a missing field. The view lasts
    // until the row or that cell is changed.
    std::optional<std::string_view> stored_view(uint32_t index) const;
    // The form of the stored value; text for a missing field.
    SQLFieldType stored_type(uint32_t index) const;
    std::optional<std::string> constant(uint32_t index) const;
    // The edited value when the field is modified, else the stored one.
    std::optional<std::string> last_raw(uint32_t index) const;
    std::optional<std::string> raw_name(const std::string& name) const;
    std::optional<std::string> constant_name(const std::string& name) const;
    std::optional<std::string> last_raw_name(const std::string& name) const;
    bool is_modified_field(uint32_t index) const;
    bool is_modified_field_name(const std::string& name) const;
    // A placement is pending or any field (extra document fields included) is modified.
    bool is_modified() const;

    // Editing.
    // Stages `val` for the cell of `col`; typing the stored value back un-modifies it.
    void update(int col, std::optional<std::string> val);
    void update_name(const std::string& name, std::optional<std::string> value);
    // Stages an SQL expression; always a change.
    void update_constant(int col, std::string constant);
    // Stages a document value with its JSON kind.
    void update_json(uint32_t index, std::optional<std::string> val, SQLJsonKind kind, bool explicit_null);
    // Replaces the stored value of every column named `name` and drops its edit.
    void set_data(const std::string& name, std::optional<std::string> val);
    void clear_touches();
    // Copies (restore) or moves (transfer) the edits of `row` into this row.
    // Returns the number of columns that matched.
    int merge(const std::shared_ptr<SQLRow>& row, SQLRowMergeMode mode);
    // Drops every staged edit, both marks and the pending placement.
    void discard();
    // Makes the staged values the stored ones after a successful save.
    void approve();

    // Matching.
    // The field of this row that holds `col`'s value, or null.
    std::shared_ptr<SQLField> source_field(const std::shared_ptr<SQLColumn>& col) const;
    // Both rows hold the same stored values in the key columns `primary`.
    bool compare(const std::shared_ptr<SQLRow>& row, const SQLColumnList& primary) const;
    // The key columns: every column (the shared list itself) when `names` is
    // empty, else the writable columns whose source name is among `names`.
    std::shared_ptr<SQLColumnList> primary(const std::vector<std::string>& names) const;
    // The columns whose field is modified, ordered by index.
    SQLColumnList column_changes() const;

    // Binary values.
    // Stages hexadecimal digits; a stored value in another form always counts as a change.
    void update_binary_hex(uint32_t index, std::string hex);
    // Stages a text or an X'..' literal as hexadecimal digits; absent stages NULL.
    void update_binary_text(uint32_t index, std::optional<std::string> value);
    // The current value of a MySQL binary field as hexadecimal digits.
    std::optional<std::string> binary_hex(uint32_t index) const;
    // X'<binary_hex>'.
    std::optional<std::string> binary_sql(uint32_t index) const;
    // X'<hex>' of the stored value.
    std::optional<std::string> original_binary_sql(uint32_t index) const;
    // The stored value is hexadecimal digits.
    bool is_hex(uint32_t index) const;
    // The current value is hexadecimal digits.
    bool last_is_hex(uint32_t index) const;
    // The first column with that index is a DuckDB BLOB.
    bool is_duckdb_blob(uint32_t index) const;
    // The cell as text for exports and copying.
    std::optional<std::string> export_raw(uint32_t index, bool bare_hex) const;

    // Extra document keys.
    // The extra field whose doc_key is `name`, or null.
    std::shared_ptr<SQLField> doc_extra_field(const std::string& name) const;
    // Adds an extra field for `name` under the first free key from
    // DOC_EXTRA_FIELD_BASE up and returns that key.
    uint32_t add_doc_extra_field(const std::string& name);

    // The row is marked for deletion.
    bool will_delete = false;
    // The row is new and is to be inserted.
    bool will_insert = false;
    // The row is shown but must not be edited.
    bool is_read_only = false;
    // The row was fetched with the driver's row identity columns.
    bool uses_row_ident = false;
    // The columns, shared with the result and its other rows; null until set.
    std::shared_ptr<SQLColumnList> cols;
    // Pending placement of the table column this row describes: the column to
    // follow, the empty text for the first place; absent keeps the place.
    OptionalText after_column;
    // The cells: a column's cell under its index, extra document keys from
    // DOC_EXTRA_FIELD_BASE up. Stays the last member (see SQLFieldMap).
    SQLFieldMap fields;

private:
    std::optional<uint32_t> key_for_name(const std::string& name) const;
    std::optional<uint32_t> source_key(const std::shared_ptr<SQLColumn>& col) const;
    SQLField& take_or_create(uint32_t key);
    void stage(uint32_t key, std::optional<std::string> val);
    std::optional<std::string> hex_of(const SQLField& field, const std::optional<std::string>& value,
        SQLFieldType form) const;
};

} // namespace Ostrel
