#include "drivers/geometry_data.hpp"

#include <glib.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

namespace Ostrel {

namespace {

// Collections nested deeper than this are not decoded: a crafted value could
// otherwise exhaust the stack of the thread that reads the rows.
constexpr int MAX_COLLECTION_DEPTH = 200;

// The smallest well-formed collection member: byte order, type word and a
// 32-bit count. Bounds how many members one value can hold.
constexpr std::uint64_t MIN_MEMBER_SIZE = 9;

// The header of a member of MULTIPOINT, MULTILINESTRING and MULTIPOLYGON
// (byte order and type word), skipped unread.
constexpr std::uint64_t MEMBER_HEADER_SIZE = 5;

// One ordinate as WKT: the shortest text that reads back to exactly the same
// double, in the layout of printf's "%g": plain decimals when the decimal
// exponent is from -4 to 15, otherwise exponent form ("1e+20", "1e-300").
// Always a point as decimal separator, whatever the locale.
void append_ordinate(std::string& out, double value)
{
    char text[64];
    auto scientific = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    if (scientific.ec != std::errc()) {
        out += "nan";
        return;
    }
    const char* exponent_mark = static_cast<const char*>(std::memchr(text, 'e', scientific.ptr - text));
    if (exponent_mark == nullptr) {
        // inf, -inf, nan
        out.append(text, scientific.ptr);
        return;
    }
    const char* exponent_text = exponent_mark + 1;
    if (*exponent_text == '+') {
        ++exponent_text;
    }
    int exponent = 0;
    std::from_chars(exponent_text, scientific.ptr, exponent);
    if (exponent < -4 || exponent >= 16) {
        out.append(text, scientific.ptr);
        return;
    }
    auto fixed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    out.append(text, fixed.ptr);
}

bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string strip_ascii_space(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_ascii_space(text[begin])) {
        ++begin;
    }
    while (end > begin && is_ascii_space(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// An SRID as typed after the geometry: optional sign, then decimal digits,
// hexadecimal digits after "0x" or octal digits after a leading "0", the whole
// text, within the signed 64-bit range.
bool is_integer_text(const std::string& text)
{
    if (text.empty() || is_ascii_space(text.front())) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    g_ascii_strtoll(text.c_str(), &end, 0);
    if (errno == ERANGE || end == text.c_str()) {
        return false;
    }
    return end == text.c_str() + text.size();
}

// The text between apostrophes of an SQL string literal: apostrophes and
// backslashes doubled, so the text cannot end the literal early in any of the
// dialects it is written into.
std::string escape_literal_body(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\'' || c == '\\') {
            out += c;
        }
        out += c;
    }
    return out;
}

} // namespace

GeometryData::GeometryData(const std::uint8_t* data, std::uint64_t count, GeometryDataGeoDecoder decoder)
    : geo_decoder(decoder), buffer_length(data != nullptr ? count : 0), buffer(data)
{
}

std::shared_ptr<GeometryData> GeometryData::create(const std::uint8_t* data, std::uint64_t count,
                                                   GeometryDataGeoDecoder decoder)
{
    return std::make_shared<GeometryData>(data, count, decoder);
}

std::string GeometryData::GetGeoType(std::uint8_t kind)
{
    switch (kind) {
    case GEOMETRY_DATA_WKB_TYPE_POINT:
        return "POINT";
    case GEOMETRY_DATA_WKB_TYPE_LINE_STRING:
        return "LINESTRING";
    case GEOMETRY_DATA_WKB_TYPE_POLYGON:
        return "POLYGON";
    case GEOMETRY_DATA_WKB_TYPE_MULTI_POINT:
        return "MULTIPOINT";
    case GEOMETRY_DATA_WKB_TYPE_MULTI_LINE_STRING:
        return "MULTILINESTRING";
    case GEOMETRY_DATA_WKB_TYPE_MULTI_POLYGON:
        return "MULTIPOLYGON";
    case GEOMETRY_DATA_WKB_TYPE_GEOMETRY_COLLECTION:
        return "GEOMETRYCOLLECTION";
    default:
        return UNSUPPORTED;
    }
}

bool GeometryData::GetByte(std::uint8_t& value)
{
    if (at_end()) {
        return false;
    }
    value = buffer[ptr];
    ptr += 1;
    return true;
}

bool GeometryData::GetInt(std::uint32_t& value)
{
    if (ptr > buffer_length || buffer_length - ptr < 4) {
        return false;
    }
    const std::uint8_t* p = buffer + ptr;
    value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    ptr += 4;
    return true;
}

bool GeometryData::GetDouble(double& value)
{
    if (ptr > buffer_length || buffer_length - ptr < 8) {
        return false;
    }
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = bits << 8 | buffer[ptr + static_cast<std::uint64_t>(i)];
    }
    std::memcpy(&value, &bits, sizeof value);
    ptr += 8;
    return true;
}

bool GeometryData::GetPoint(std::string& out, int geo_dimension)
{
    const int ordinates = geo_dimension == 0 ? 2 : geo_dimension == 3 ? 4 : 3;
    for (int i = 0; i < ordinates; ++i) {
        double value = 0;
        if (!GetDouble(value)) {
            return false;
        }
        if (i > 0) {
            out += ' ';
        }
        append_ordinate(out, value);
    }
    return true;
}

std::optional<std::string> GeometryData::get_wkt_string()
{
    ptr = 0;
    member_budget = buffer_length / MIN_MEMBER_SIZE;
    if (geo_decoder == GEOMETRY_DATA_GEO_DECODER_MYSQL) {
        if (buffer_length <= 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        GetInt(value);
        srid = static_cast<std::int32_t>(value);
    } else {
        srid = 0;
    }
    return get_geometry_string(true, 0);
}

std::string GeometryData::get_geometry_string(bool root, int depth)
{
    if (depth > MAX_COLLECTION_DEPTH) {
        return UNSUPPORTED;
    }
    const std::uint64_t start = ptr;
    std::uint8_t byte_order = 0;
    if (!GetByte(byte_order)) {
        return UNSUPPORTED;
    }
    if (byte_order != 1) {
        ptr = start;
        return BYTE_ORDER_NOT_SUPPORTED;
    }

    std::uint8_t kind = 0;
    std::uint8_t ignored = 0;
    std::uint8_t flags = 0;
    if (!GetByte(kind) || !GetByte(ignored) || !GetByte(ignored) || !GetByte(flags)) {
        return UNSUPPORTED;
    }

    int geo_dimension = 0;
    if (geo_decoder == GEOMETRY_DATA_GEO_DECODER_POSTGIS) {
        if ((flags & 0x3F) != 0) {
            std::uint32_t value = 0;
            if (!GetInt(value)) {
                return UNSUPPORTED;
            }
            srid = static_cast<std::int32_t>(value);
            geo_dimension = (static_cast<int>(flags) - 32) / 64;
        } else {
            geo_dimension = flags / 64;
        }
    }

    std::string out;
    if (root && geo_decoder == GEOMETRY_DATA_GEO_DECODER_POSTGIS && srid > 0) {
        out += "SRID=";
        out += std::to_string(srid);
        out += ';';
    }
    out += GetGeoType(kind);
    out += '(';

    if (at_end() || kind < GEOMETRY_DATA_WKB_TYPE_POINT || kind > GEOMETRY_DATA_WKB_TYPE_GEOMETRY_COLLECTION) {
        return UNSUPPORTED;
    }

    // `count` points, each checked against the end of the buffer first.
    auto append_points = [&](std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (at_end()) {
                return false;
            }
            if (i > 0) {
                out += ',';
            }
            if (!GetPoint(out, geo_dimension)) {
                return false;
            }
        }
        return true;
    };
    // A point count, then "(" points ")".
    auto append_ring = [&]() {
        std::uint32_t count = 0;
        if (!GetInt(count)) {
            return false;
        }
        out += '(';
        if (!append_points(count)) {
            return false;
        }
        out += ')';
        return true;
    };
    // A ring count, then the rings.
    auto append_rings = [&]() {
        std::uint32_t count = 0;
        if (!GetInt(count)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i > 0) {
                out += ',';
            }
            if (!append_ring()) {
                return false;
            }
        }
        return true;
    };
    // A member count, then the members, each behind a header that is skipped.
    auto append_members = [&](auto&& append_member) {
        std::uint32_t count = 0;
        if (!GetInt(count)) {
            return false;
        }
        ptr += MEMBER_HEADER_SIZE;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (at_end()) {
                return false;
            }
            if (i > 0) {
                out += ',';
            }
            if (!append_member()) {
                return false;
            }
            ptr += MEMBER_HEADER_SIZE;
        }
        ptr -= MEMBER_HEADER_SIZE;
        return true;
    };

    bool ok = true;
    switch (kind) {
    case GEOMETRY_DATA_WKB_TYPE_POINT:
        ok = GetPoint(out, geo_dimension);
        break;
    case GEOMETRY_DATA_WKB_TYPE_LINE_STRING: {
        std::uint32_t count = 0;
        ok = GetInt(count) && append_points(count);
        break;
    }
    case GEOMETRY_DATA_WKB_TYPE_POLYGON:
        ok = append_rings();
        break;
    case GEOMETRY_DATA_WKB_TYPE_MULTI_POINT:
        ok = append_members([&] { return GetPoint(out, geo_dimension); });
        break;
    case GEOMETRY_DATA_WKB_TYPE_MULTI_LINE_STRING:
        ok = append_members(append_ring);
        break;
    case GEOMETRY_DATA_WKB_TYPE_MULTI_POLYGON:
        ok = append_members([&] {
            out += '(';
            if (!append_rings()) {
                return false;
            }
            out += ')';
            return true;
        });
        break;
    case GEOMETRY_DATA_WKB_TYPE_GEOMETRY_COLLECTION: {
        std::uint32_t count = 0;
        ok = GetInt(count);
        for (std::uint32_t i = 0; ok && i < count; ++i) {
            // Members that fail do not stop the collection, and one that fails
            // without moving makes every later one fail the same way: a count
            // beyond what the bytes can hold must not turn into billions of them.
            if (member_budget == 0) {
                ok = false;
                break;
            }
            --member_budget;
            if (i > 0) {
                out += ',';
            }
            out += get_geometry_string(false, depth + 1);
        }
        break;
    }
    default:
        break;
    }
    if (!ok) {
        return UNSUPPORTED;
    }

    out += ')';
    if (root && geo_decoder == GEOMETRY_DATA_GEO_DECODER_MYSQL && srid > 0) {
        out += ',';
        out += std::to_string(srid);
    }
    return out;
}

std::optional<std::string> GeometryData::get_bit_string(std::uint64_t pad_length) const
{
    if (buffer == nullptr || buffer_length == 0 || pad_length == 0) {
        return std::nullopt;
    }
    std::string bits(pad_length, '0');
    const std::uint64_t buffer_bits =
        buffer_length > std::numeric_limits<std::uint64_t>::max() / 8 ? std::numeric_limits<std::uint64_t>::max()
                                                                       : buffer_length * 8;
    const std::uint64_t shown = buffer_bits < pad_length ? buffer_bits : pad_length;
    for (std::uint64_t j = 0; j < shown; ++j) {
        const std::uint8_t byte = buffer[buffer_length - 1 - j / 8];
        if ((byte >> (j % 8)) & 1) {
            bits[pad_length - 1 - j] = '1';
        }
    }
    return bits;
}

std::string GeometryData::get_geometry_update(const std::optional<std::string>& val)
{
    if (!val) {
        return "NULL";
    }
    const std::string text = strip_ascii_space(*val);
    if (text.empty()) {
        return "NULL";
    }
    if (text.back() == ')') {
        return "ST_GeomFromText('" + escape_literal_body(text) + "')";
    }
    const std::size_t last_comma = text.rfind(',');
    if (last_comma != std::string::npos) {
        const std::string srid = strip_ascii_space(text.substr(last_comma + 1));
        if (is_integer_text(srid)) {
            return "ST_GeomFromText('" + escape_literal_body(text.substr(0, last_comma)) + "'," + srid +
                   ",'axis-order=long-lat')";
        }
    }
    // Not a geometry we recognise: a plain string literal, never bare SQL.
    return "'" + escape_literal_body(text) + "'";
}

} // namespace Ostrel
