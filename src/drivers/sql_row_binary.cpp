// Binary cells and extra document keys of a row.

#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_row.hpp"

#include <glibmm/error.h>

namespace Ostrel {

namespace {

std::string as_literal(const std::string& hex)
{
    return "X'" + hex + "'";
}

} // namespace

std::optional<std::string> SQLRow::hex_of(const SQLField& field, const std::optional<std::string>& value,
    SQLFieldType form) const
{
    if (!field.mysql_binary || !value) {
        return std::nullopt;
    }
    if (form == SQL_FIELD_TYPE_ESCAPED) {
        return SQLHelper::hex_from_escaped(*value);
    }
    return value;
}

void SQLRow::update_binary_hex(uint32_t index, std::string hex)
{
    stage(index, hex);
    auto& field = *fields.find(index);
    field.edited_type = SQL_FIELD_TYPE_HEX;
    field.is_modified = field.data != hex || field.type != SQL_FIELD_TYPE_HEX;
    if (!field.is_modified) {
        field.edited_type.reset();
    }
}

void SQLRow::update_binary_text(uint32_t index, std::optional<std::string> value)
{
    if (!value) {
        stage(index, std::nullopt);
        return;
    }
    std::string hex;
    try {
        hex = SQLHelper::mysql_import_binary_hex(*value);
    } catch (const Glib::Error&) {
        // A literal that is not closed or holds non-digits is taken as plain text.
        hex = SQLHelper::hex_from_text(*value);
    }
    update_binary_hex(index, std::move(hex));
}

namespace {

std::optional<std::string> stored_hex(const SQLStoredCell& cell)
{
    if (!cell.mysql_binary || !cell.value) {
        return std::nullopt;
    }
    const std::string value(*cell.value);
    return cell.type == SQL_FIELD_TYPE_ESCAPED ? SQLHelper::hex_from_escaped(value) : value;
}

} // namespace

std::optional<std::string> SQLRow::binary_hex(uint32_t index) const
{
    if (const auto* field = fields.existing(index)) {
        const SQLFieldType form = field->is_modified ? field->edited_type.value_or(field->type) : field->type;
        return hex_of(*field, last_raw(index), form);
    }
    SQLStoredCell cell;
    return fields.peek(index, cell) ? stored_hex(cell) : std::nullopt;
}

std::optional<std::string> SQLRow::binary_sql(uint32_t index) const
{
    const auto hex = binary_hex(index);
    return hex ? std::optional<std::string>(as_literal(*hex)) : std::nullopt;
}

std::optional<std::string> SQLRow::original_binary_sql(uint32_t index) const
{
    SQLStoredCell cell;
    if (!fields.peek(index, cell)) {
        return std::nullopt;
    }
    const auto hex = stored_hex(cell);
    return hex ? std::optional<std::string>(as_literal(*hex)) : std::nullopt;
}

bool SQLRow::is_hex(uint32_t index) const
{
    return stored_type(index) == SQL_FIELD_TYPE_HEX;
}

bool SQLRow::last_is_hex(uint32_t index) const
{
    if (const auto* field = fields.existing(index)) {
        if (field->is_modified && !field->constant()) {
            return field->edited_type == SQL_FIELD_TYPE_HEX;
        }
        return field->type == SQL_FIELD_TYPE_HEX;
    }
    return is_hex(index);
}

bool SQLRow::is_duckdb_blob(uint32_t index) const
{
    for (const auto& column : columns()) {
        if (column && column->index >= 0 && static_cast<uint32_t>(column->index) == index) {
            return column->duckdb_blob;
        }
    }
    return false;
}

std::optional<std::string> SQLRow::export_raw(uint32_t index, bool bare_hex) const
{
    if (const auto hex = binary_hex(index)) {
        const auto text = SQLHelper::text_from_hex(*hex);
        if (text && !SQLHelper::mysql_binary_marked(*text) && text->find('\r') == std::string::npos) {
            return text;
        }
        return bare_hex ? *hex : as_literal(*hex);
    }
    auto value = last_raw(index);
    if (value && is_duckdb_blob(index) && last_is_hex(index)) {
        return bare_hex ? *value : as_literal(*value);
    }
    return value;
}

std::shared_ptr<SQLField> SQLRow::doc_extra_field(const std::string& name) const
{
    for (const auto& entry : fields.objects()) {
        if (entry.first >= DOC_EXTRA_FIELD_BASE && entry.second && entry.second->doc_key() == name) {
            return entry.second;
        }
    }
    return nullptr;
}

uint32_t SQLRow::add_doc_extra_field(const std::string& name)
{
    uint32_t key = DOC_EXTRA_FIELD_BASE;
    while (fields.contains(key)) {
        ++key;
    }
    auto field = SQLField::create();
    field->set_doc_key(name);
    fields.set(key, std::move(field));
    return key;
}

} // namespace Ostrel
