#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ostrel {

// The kind byte of a WKB geometry.
enum GeometryDataWkbType : std::uint8_t {
    GEOMETRY_DATA_WKB_TYPE_POINT = 1,
    GEOMETRY_DATA_WKB_TYPE_LINE_STRING = 2,
    GEOMETRY_DATA_WKB_TYPE_POLYGON = 3,
    GEOMETRY_DATA_WKB_TYPE_MULTI_POINT = 4,
    GEOMETRY_DATA_WKB_TYPE_MULTI_LINE_STRING = 5,
    GEOMETRY_DATA_WKB_TYPE_MULTI_POLYGON = 6,
    GEOMETRY_DATA_WKB_TYPE_GEOMETRY_COLLECTION = 7,
};

// Which database the bytes come from.
enum GeometryDataGeoDecoder {
    // A 4-byte little-endian SRID followed by one WKB geometry.
    GEOMETRY_DATA_GEO_DECODER_MYSQL = 0,
    // One EWKB geometry (SRID and Z/M flags in the top byte of the type word).
    GEOMETRY_DATA_GEO_DECODER_POSTGIS = 1,
};

// Turns the bytes of one spatial value into WKT, keeping the SRID in the form
// in which the database takes it back: "SRID=4326;POINT(1 2)" for PostGIS,
// "POINT(1 2),4326" for MySQL and MariaDB. Also renders MySQL BIT values as
// binary digits, and turns an edited geometry text back into SQL.
//
// The object borrows the bytes: they belong to the caller and must outlive it.
// One object serves one value on one thread; decoding moves its read position.
class GeometryData {
public:
    // Failure texts shown in place of a value that cannot be decoded.
    static constexpr const char* BYTE_ORDER_NOT_SUPPORTED = "Byte order not yet supported";
    static constexpr const char* UNSUPPORTED = "Unsupported";

    // A null `data` gives an empty buffer whatever `count` says.
    GeometryData(const std::uint8_t* data, std::uint64_t count, GeometryDataGeoDecoder decoder);

    static std::shared_ptr<GeometryData> create(const std::uint8_t* data, std::uint64_t count,
                                                GeometryDataGeoDecoder decoder);

    // The value as WKT, or one of the two failure texts; nothing for a MySQL
    // value of 4 bytes or fewer (an SRID without a geometry).
    std::optional<std::string> get_wkt_string();

    // The buffer read as one big-endian unsigned number, written as exactly
    // `pad_length` binary digits, most significant first; nothing for an
    // empty buffer or a `pad_length` of 0.
    std::optional<std::string> get_bit_string(std::uint64_t pad_length) const;

    // The SQL expression that writes an edited geometry cell: NULL for no or
    // blank text, ST_GeomFromText(...) for WKT with an optional ",<srid>"
    // suffix, and any other text as a quoted string literal.
    static std::string get_geometry_update(const std::optional<std::string>& val);

    // The WKT kind word of a kind byte, "Unsupported" for an unknown kind.
    static std::string GetGeoType(std::uint8_t kind);

private:
    // Decodes one geometry at the read position; `depth` is 0 for the
    // outermost one. Gives the failure text on failure.
    std::string get_geometry_string(bool root, int depth);

    // Appends one point of `geo_dimension` (0-3) ordinates to `out`.
    bool GetPoint(std::string& out, int geo_dimension);

    // Bounds-checked little-endian reads at the read position, advancing it.
    bool GetInt(std::uint32_t& value);
    bool GetDouble(double& value);
    bool GetByte(std::uint8_t& value);

    bool at_end() const { return ptr >= buffer_length; }

    GeometryDataGeoDecoder geo_decoder;
    std::uint64_t buffer_length;
    const std::uint8_t* buffer;
    std::uint64_t ptr = 0;
    std::int32_t srid = 0;
    // Collection members still allowed in this decoding (see get_wkt_string).
    std::uint64_t member_budget = 0;
};

} // namespace Ostrel
