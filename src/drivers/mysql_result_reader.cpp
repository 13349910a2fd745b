#include "drivers/mysql_result_reader.hpp"

#include "drivers/geometry_data.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_helper_conversions.hpp"

#include <glib.h>

#include <cstring>

namespace Ostrel::Drivers {

namespace {

bool is_number_type(int type)
{
    switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_FLOAT:
        return true;
    default:
        return false;
    }
}

// Types whose values the server always writes in ASCII.
bool is_ascii_type(int type)
{
    if (is_number_type(type))
        return true;
    switch (type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_NEWDATE:
        return true;
    default:
        return false;
    }
}

bool is_ascii(const char* data, size_t length)
{
    unsigned char any = 0;
    for (size_t i = 0; i < length; ++i)
        any |= static_cast<unsigned char>(data[i]);
    return any < 0x80;
}

bool is_utf8(const char* data, size_t length)
{
    return is_ascii(data, length) || g_utf8_validate_len(data, length, nullptr);
}

std::string text_of(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::shared_ptr<SQLColumnList> read_columns(MYSQL_RES* res)
{
    auto columns = std::make_shared<SQLColumnList>();
    const unsigned count = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    columns->reserve(count);
    for (unsigned i = 0; i < count; ++i)
        columns->push_back(MySQLResultReader::column_of(fields[i], static_cast<int32_t>(i)));
    return columns;
}

} // namespace

const char* MySQLResultReader::field_type_name(int type)
{
    switch (type) {
    case MYSQL_TYPE_DECIMAL: return "MYSQL_TYPE_DECIMAL";
    case MYSQL_TYPE_TINY: return "MYSQL_TYPE_TINY";
    case MYSQL_TYPE_SHORT: return "MYSQL_TYPE_SHORT";
    case MYSQL_TYPE_LONG: return "MYSQL_TYPE_LONG";
    case MYSQL_TYPE_FLOAT: return "MYSQL_TYPE_FLOAT";
    case MYSQL_TYPE_DOUBLE: return "MYSQL_TYPE_DOUBLE";
    case MYSQL_TYPE_NULL: return "MYSQL_TYPE_NULL";
    case MYSQL_TYPE_TIMESTAMP: return "MYSQL_TYPE_TIMESTAMP";
    case MYSQL_TYPE_LONGLONG: return "MYSQL_TYPE_LONGLONG";
    case MYSQL_TYPE_INT24: return "MYSQL_TYPE_INT24";
    case MYSQL_TYPE_DATE: return "MYSQL_TYPE_DATE";
    case MYSQL_TYPE_TIME: return "MYSQL_TYPE_TIME";
    case MYSQL_TYPE_DATETIME: return "MYSQL_TYPE_DATETIME";
    case MYSQL_TYPE_YEAR: return "MYSQL_TYPE_YEAR";
    case MYSQL_TYPE_NEWDATE: return "MYSQL_TYPE_NEWDATE";
    case MYSQL_TYPE_VARCHAR: return "MYSQL_TYPE_VARCHAR";
    case MYSQL_TYPE_BIT: return "MYSQL_TYPE_BIT";
    case MYSQL_TYPE_JSON: return "MYSQL_TYPE_JSON";
    case MYSQL_TYPE_NEWDECIMAL: return "MYSQL_TYPE_NEWDECIMAL";
    case MYSQL_TYPE_ENUM: return "MYSQL_TYPE_ENUM";
    case MYSQL_TYPE_SET: return "MYSQL_TYPE_SET";
    case MYSQL_TYPE_TINY_BLOB: return "MYSQL_TYPE_TINY_BLOB";
    case MYSQL_TYPE_MEDIUM_BLOB: return "MYSQL_TYPE_MEDIUM_BLOB";
    case MYSQL_TYPE_LONG_BLOB: return "MYSQL_TYPE_LONG_BLOB";
    case MYSQL_TYPE_BLOB: return "MYSQL_TYPE_BLOB";
    case MYSQL_TYPE_VAR_STRING: return "MYSQL_TYPE_VAR_STRING";
    case MYSQL_TYPE_STRING: return "MYSQL_TYPE_STRING";
    case MYSQL_TYPE_GEOMETRY: return "MYSQL_TYPE_GEOMETRY";
    default: return nullptr;
    }
}

std::shared_ptr<SQLColumn> MySQLResultReader::column_of(const MYSQL_FIELD& field, int32_t index)
{
    const int type = static_cast<int>(field.type);
    std::string type_string;
    bool binary = false;
    if (is_number_type(type)) {
        type_string = "number";
    } else if (type == MYSQL_TYPE_GEOMETRY) {
        type_string = "geometry";
    } else if (type == MYSQL_TYPE_BIT) {
        type_string = "bit";
    } else {
        const char* enumerator = field_type_name(type);
        gchar* lower = g_ascii_strdown(enumerator ? enumerator : "", -1);
        type_string = lower;
        g_free(lower);
        if (type_string.size() > 11)
            type_string = type_string.substr(11);
        const bool binary_string_type =
            type == MYSQL_TYPE_STRING || type == MYSQL_TYPE_VAR_STRING || type == MYSQL_TYPE_VARCHAR;
        if (binary_string_type && (field.flags & binary_flag))
            type_string = type == MYSQL_TYPE_VAR_STRING ? "varbinary" : "binary";
        if (field.flags & blob_flag)
            type_string = "blob";
        const bool blob_type = type == MYSQL_TYPE_BLOB || type == MYSQL_TYPE_TINY_BLOB ||
                               type == MYSQL_TYPE_MEDIUM_BLOB || type == MYSQL_TYPE_LONG_BLOB;
        binary = field.charsetnr == binary_charset && (binary_string_type || blob_type);
    }
    auto column = SQLColumn::create(text_of(field.name), index, field.length, type, type_string,
                                    text_of(field.org_name), text_of(field.org_table));
    column->mysql_binary = binary;
    return column;
}

MySQLResultReader::MySQLResultReader(MYSQL_RES* res) : res_(res), columns_(read_columns(res)), builder_(columns_)
{
    const unsigned count = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    kinds_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const int type = static_cast<int>(fields[i].type);
        const SQLColumn& column = *(*columns_)[i];
        if (type == MYSQL_TYPE_BIT)
            kinds_.push_back(CellKind::BIT);
        else if (type == MYSQL_TYPE_GEOMETRY)
            kinds_.push_back(CellKind::GEOMETRY);
        else if (column.mysql_binary)
            kinds_.push_back(CellKind::BINARY);
        else if (is_ascii_type(type))
            kinds_.push_back(CellKind::PLAIN);
        else
            kinds_.push_back(CellKind::TEXT);
    }

    if (count > 0 && fields[0].org_table && fields[0].db) {
        const std::string table = fields[0].org_table;
        const std::string schema = fields[0].db;
        bool single = true;
        for (unsigned i = 1; i < count && single; ++i) {
            single = fields[i].org_table && fields[i].db && table == fields[i].org_table &&
                     schema == fields[i].db;
        }
        if (single)
            source_ = std::make_pair(schema, table);
    }
}

MySQLResultReader::~MySQLResultReader() = default;

std::shared_ptr<SQLRow> MySQLResultReader::next()
{
    MYSQL_ROW row = mysql_fetch_row(res_);
    if (!row)
        return nullptr;
    const unsigned long* lengths = mysql_fetch_lengths(res_);
    if (!lengths)
        return nullptr;
    const size_t count = kinds_.size();
    for (size_t i = 0; i < count; ++i)
        add_cell(row[i], lengths[i], i);
    return builder_.finish_row();
}

void MySQLResultReader::add_cell(const char* value, unsigned long length, size_t column)
{
    const CellKind kind = kinds_[column];
    if (!value) {
        if (kind == CellKind::BINARY) {
            auto field = SQLField::create(std::nullopt);
            field->type = SQL_FIELD_TYPE_ESCAPED;
            field->mysql_binary = true;
            builder_.add_field(std::move(field));
        } else {
            builder_.add_null();
        }
        return;
    }
    switch (kind) {
    case CellKind::PLAIN:
        builder_.add_text(std::string_view(value, length));
        return;
    case CellKind::BIT: {
        const auto bits = GeometryData(reinterpret_cast<const std::uint8_t*>(value), length,
                                       GEOMETRY_DATA_GEO_DECODER_MYSQL)
                              .get_bit_string((*columns_)[column]->size);
        if (bits)
            builder_.add_text(*bits);
        else
            builder_.add_null();
        return;
    }
    case CellKind::GEOMETRY: {
        const auto wkt = GeometryData(reinterpret_cast<const std::uint8_t*>(value), length,
                                      GEOMETRY_DATA_GEO_DECODER_MYSQL)
                             .get_wkt_string();
        if (wkt)
            builder_.add_text(*wkt);
        else
            builder_.add_null();
        return;
    }
    case CellKind::TEXT: {
        std::string_view text(value, length);
        if (std::memchr(value, '\0', length)) {
            scratch_.assign(value, length);
            for (char& c : scratch_)
                if (c == '\0')
                    c = ' ';
            text = scratch_;
        }
        if (is_utf8(text.data(), text.size()))
            builder_.add_text(text);
        else
            builder_.add_text(SQLHelper::get_hex_from_byte(value, length).value_or(""));
        return;
    }
    case CellKind::BINARY: {
        if (!is_utf8(value, length) && !std::memchr(value, '\0', length)) {
            builder_.add_hex(std::string_view(value, length), true);
            return;
        }
        scratch_.clear();
        scratch_.reserve(length + 8);
        for (unsigned long i = 0; i < length; ++i) {
            const char c = value[i];
            if (c == '\0')
                scratch_ += "\\0";
            else if (c == '\\')
                scratch_ += "\\\\";
            else
                scratch_ += c;
        }
        if (is_utf8(scratch_.data(), scratch_.size()))
            builder_.add_text(scratch_, SQL_FIELD_TYPE_ESCAPED, true);
        else
            builder_.add_hex(std::string_view(value, length), true);
        return;
    }
    }
}

} // namespace Ostrel::Drivers
