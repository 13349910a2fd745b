#pragma once

#include "drivers/sql_field.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Ostrel {

// The stored values of a row's cells as one run of bytes, written once by
// SQLRowBuilder and then only read. Cell i holds the value of the column
// with index i. Layout, each part right after the one before:
//
//   header (4 bytes)
//   end offsets of the cells' text, count + 1 entries of 1, 2 or 4 bytes
//   NULL bits, one per cell
//   the cells' forms: none when every cell is plain text; two bits per
//     cell (the SQLFieldType) when only forms differ; else one attribute
//     byte per cell
//   the cells' text, one after the other
//
// Attribute byte: bits 0-1 the SQLFieldType, bit 2 mysql_binary, bit 3 "no
// field" (the row holds that cell as a field object instead), bits 4-6 the
// SQLJsonKind.
struct SQLCompactCells {
    uint16_t count; // cells
    uint8_t flags;  // offset width code in bits 0-1, form code in bits 2-3
    uint8_t reserved;

    static constexpr uint8_t OFFSETS_8 = 0;
    static constexpr uint8_t OFFSETS_16 = 1;
    static constexpr uint8_t OFFSETS_32 = 2;
    static constexpr uint8_t OFFSETS_MASK = 3;
    static constexpr uint8_t FORMS_NONE = 0 << 2;
    static constexpr uint8_t FORMS_TYPES = 1 << 2;
    static constexpr uint8_t FORMS_ATTRIBUTES = 2 << 2;
    static constexpr uint8_t FORMS_MASK = 3 << 2;

    static constexpr uint8_t TYPE_MASK = 0x03;
    static constexpr uint8_t MYSQL_BINARY = 0x04;
    static constexpr uint8_t NO_FIELD = 0x08;
    static constexpr int JSON_KIND_SHIFT = 4;

    static size_t offset_width_of(uint8_t code) { return size_t{1} << code; }
    static size_t forms_bytes_of(uint8_t forms, size_t count)
    {
        return forms == FORMS_ATTRIBUTES ? count : forms == FORMS_TYPES ? (count + 3) / 4 : 0;
    }
    size_t offset_width() const { return offset_width_of(flags & OFFSETS_MASK); }

    // Bytes a block of `count` cells with `text_bytes` of text takes.
    static size_t size_for(size_t count, size_t text_bytes, uint8_t forms, uint8_t offsets_code)
    {
        return sizeof(SQLCompactCells) + (count + 1) * offset_width_of(offsets_code) + (count + 7) / 8 +
               forms_bytes_of(forms, count) + text_bytes;
    }
    // The narrowest offset width for `text_bytes` of text.
    static uint8_t offsets_code_for(size_t text_bytes)
    {
        return text_bytes <= 0xff ? OFFSETS_8 : text_bytes <= 0xffff ? OFFSETS_16 : OFFSETS_32;
    }
    // Bytes of this block.
    size_t size() const
    {
        return size_for(count, offset(count), flags & FORMS_MASK, flags & OFFSETS_MASK);
    }

    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(this); }
    const unsigned char* offsets() const { return bytes() + sizeof(SQLCompactCells); }
    const unsigned char* null_bits() const { return offsets() + (size_t{count} + 1) * offset_width(); }
    const unsigned char* forms() const { return null_bits() + (size_t{count} + 7) / 8; }
    const char* text() const
    {
        return reinterpret_cast<const char*>(forms() + forms_bytes_of(flags & FORMS_MASK, count));
    }

    uint32_t offset(size_t i) const
    {
        const unsigned char* at = offsets() + i * offset_width();
        switch (flags & OFFSETS_MASK) {
        case OFFSETS_8:
            return at[0];
        case OFFSETS_16: {
            uint16_t value;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        default: {
            uint32_t value;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        }
    }
    bool is_null(size_t i) const { return (null_bits()[i / 8] >> (i % 8)) & 1; }
    uint8_t attribute(size_t i) const
    {
        switch (flags & FORMS_MASK) {
        case FORMS_TYPES:
            return (forms()[i / 4] >> (2 * (i % 4))) & TYPE_MASK;
        case FORMS_ATTRIBUTES:
            return forms()[i];
        default:
            return 0;
        }
    }
    bool has_field(size_t i) const { return i < count && !(attribute(i) & NO_FIELD); }
    std::string_view value(size_t i) const { return {text() + offset(i), offset(i + 1) - offset(i)}; }
    SQLFieldType type(size_t i) const { return static_cast<SQLFieldType>(attribute(i) & TYPE_MASK); }
    bool mysql_binary(size_t i) const { return attribute(i) & MYSQL_BINARY; }
    SQLJsonKind json_kind(size_t i) const { return static_cast<SQLJsonKind>((attribute(i) >> JSON_KIND_SHIFT) & 7); }
};

} // namespace Ostrel
