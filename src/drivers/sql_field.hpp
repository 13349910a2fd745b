#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel {

// The textual form in which a field holds its value.
enum SQLFieldType : uint8_t {
    SQL_FIELD_TYPE_TEXT = 0,    // the value itself
    SQL_FIELD_TYPE_HEX = 1,     // the bytes as hexadecimal digits, two per byte
    SQL_FIELD_TYPE_ESCAPED = 2, // binary text: a zero byte as "\0", a backslash as "\\"
};

// What JSON value a document field holds.
enum SQLJsonKind : uint8_t {
    SQL_JSON_KIND_UNKNOWN = 0, // relational value, or nothing staged
    SQL_JSON_KIND_NULL = 1,
    SQL_JSON_KIND_BOOL = 2,
    SQL_JSON_KIND_NUMBER = 3,
    SQL_JSON_KIND_STRING = 4,
    SQL_JSON_KIND_ARRAY = 5,
    SQL_JSON_KIND_OBJECT = 6,
    SQL_JSON_KIND_MISSING = 7, // the key is absent from the document
};

// Short names of the enumeration values ("text", "hex", ...; "unknown", "null", ...).
const char* nick(SQLFieldType type);
const char* nick(SQLJsonKind kind);
std::optional<SQLFieldType> sql_field_type_from_nick(std::string_view nick);
std::optional<SQLJsonKind> sql_json_kind_from_nick(std::string_view nick);

// One cell of a row: the stored value together with the edit staged for it.
//
// Which value is current:
//   1. a present constant() is the staged change (an SQL expression);
//   2. else, when is_modified, edited_data() in the form edited_type (or type);
//   3. else data in the form type.
//
// Edits go through the row (SQLRow), which keeps these members consistent.
// Results can hold millions of fields, so the field is kept small: the stored
// value and the flags are plain members, while the staged texts and the
// document key live in a side block that exists only once one of them is set.
class SQLField {
public:
    explicit SQLField(std::optional<std::string> data = std::nullopt);
    ~SQLField() = default;
    SQLField(const SQLField&) = delete;
    SQLField& operator=(const SQLField&) = delete;

    // A new clean field holding `data` in text form.
    static std::shared_ptr<SQLField> create(std::optional<std::string> data = std::nullopt);

    // The staged new value (absent meaning NULL); counts only while is_modified.
    const std::optional<std::string>& edited_data() const;
    void set_edited_data(std::optional<std::string> value);

    // A staged SQL expression written verbatim in place of a literal.
    const std::optional<std::string>& constant() const;
    void set_constant(std::optional<std::string> value);

    // The document key of an extra field (a key without a column of its own).
    const std::optional<std::string>& doc_key() const;
    void set_doc_key(std::optional<std::string> value);

    // Drops the staged edit: constant, edited data and form go, the staged JSON
    // kind becomes unknown, is_modified and touched become false. The stored
    // value, its form, mysql_binary, json_kind and doc_key stay.
    void clear_edit();

    // The stored value, as loaded or last approved; absent means SQL NULL.
    std::optional<std::string> data;
    // Form of `data`.
    SQLFieldType type = SQL_FIELD_TYPE_TEXT;
    // Form of the edited data when an edit set one; absent means `type`.
    std::optional<SQLFieldType> edited_type;
    // The value belongs to a binary column of the MySQL family.
    bool mysql_binary = false;
    // The staged state differs from the stored value.
    bool is_modified = false;
    // Edited since the row's touches were last cleared.
    bool touched = false;
    // JSON kind of `data` in a document row.
    SQLJsonKind json_kind = SQL_JSON_KIND_UNKNOWN;
    // JSON kind of the staged value; unknown when none is staged.
    SQLJsonKind edited_json_kind = SQL_JSON_KIND_UNKNOWN;

private:
    struct Extra {
        std::optional<std::string> edited_data;
        std::optional<std::string> constant;
        std::optional<std::string> doc_key;
    };

    Extra& extra();
    void release_extra_if_empty();

    std::unique_ptr<Extra> extra_;
};

} // namespace Ostrel
