#include "drivers/geometry_data.hpp"
#include "drivers/geometry_test_support.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

using Ostrel::GeometryData;
using Ostrel::Test::Bytes;
using Ostrel::Test::bytes_from_hex;
using Ostrel::Test::Wkb;

constexpr auto MYSQL = Ostrel::GEOMETRY_DATA_GEO_DECODER_MYSQL;
constexpr auto POSTGIS = Ostrel::GEOMETRY_DATA_GEO_DECODER_POSTGIS;

std::optional<std::string> wkt(const Bytes& bytes, Ostrel::GeometryDataGeoDecoder decoder)
{
    GeometryData data(bytes.data(), bytes.size(), decoder);
    return data.get_wkt_string();
}

Bytes point(double x, double y)
{
    return Wkb().header(1).points({x, y}).bytes;
}

Bytes big_endian_point()
{
    return bytes_from_hex("00000000013FF00000000000004000000000000000");
}

struct WktCase {
    const char* name;
    Ostrel::GeometryDataGeoDecoder decoder;
    Bytes bytes;
    std::optional<std::string> expected;
};

TEST(GeometryData, DecodesEveryKindWithTheSridInEachDatabasesForm)
{
    const Bytes mysql_4326 = Wkb().u32(4326).bytes;
    const Bytes mysql_0 = Wkb().u32(0).bytes;
    const std::vector<WktCase> cases = {
        {"mysql point with srid", MYSQL, Wkb(mysql_4326).header(1).points({1, 2}).bytes, "POINT(1 2),4326"},
        {"mysql point without srid", MYSQL, Wkb(mysql_0).header(1).points({1, 2}).bytes, "POINT(1 2)"},
        {"mysql negative srid", MYSQL, Wkb().u32(0xFFFFFFFF).header(1).points({1, 2}).bytes, "POINT(1 2)"},
        {"postgis point with srid", POSTGIS, bytes_from_hex("0101000020E6100000000000000000F03F0000000000000040"),
         "SRID=4326;POINT(1 2)"},
        {"postgis point z", POSTGIS, Wkb().header(1, 0xA0).u32(4326).points({1, 2, 3}).bytes,
         "SRID=4326;POINT(1 2 3)"},
        {"postgis point zm", POSTGIS, Wkb().header(1, 0xC0).points({1, 2, 3, 4}).bytes, "POINT(1 2 3 4)"},
        {"postgis linestring m", POSTGIS, Wkb().header(2, 0x40).u32(2).points({1, 2, 5, 3, 4, 6}).bytes,
         "LINESTRING(1 2 5,3 4 6)"},
        {"polygon", MYSQL, Wkb(mysql_0).header(3).u32(1).u32(4).points({0, 0, 1, 0, 1, 1, 0, 0}).bytes,
         "POLYGON((0 0,1 0,1 1,0 0))"},
        {"polygon with hole", POSTGIS,
         Wkb().header(3).u32(2).u32(4).points({0, 0, 9, 0, 9, 9, 0, 0}).u32(4).points({1, 1, 2, 1, 2, 2, 1, 1}).bytes,
         "POLYGON((0 0,9 0,9 9,0 0),(1 1,2 1,2 2,1 1))"},
        {"multipoint", MYSQL, Wkb(mysql_0).header(4).u32(2).header(1).points({1, 2}).header(1).points({3, 4}).bytes,
         "MULTIPOINT(1 2,3 4)"},
        {"multipolygon", MYSQL,
         Wkb(mysql_0)
             .header(6)
             .u32(2)
             .header(3)
             .u32(1)
             .u32(4)
             .points({0, 0, 1, 0, 1, 1, 0, 0})
             .header(3)
             .u32(1)
             .u32(4)
             .points({5, 5, 6, 5, 6, 6, 5, 5})
             .bytes,
         "MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))"},
        {"multilinestring", MYSQL,
         Wkb(mysql_0).header(5).u32(2).header(2).u32(2).points({0, 0, 1, 1}).header(2).u32(2).points({2, 2, 3, 3}).bytes,
         "MULTILINESTRING((0 0,1 1),(2 2,3 3))"},
        {"postgis collection with srid", POSTGIS,
         Wkb().header(7, 0x20).u32(4326).u32(2).header(1).points({1, 2}).header(2).u32(2).points({0, 0, 1, 1}).bytes,
         "SRID=4326;GEOMETRYCOLLECTION(POINT(1 2),LINESTRING(0 0,1 1))"},
        {"mysql collection with srid", MYSQL,
         Wkb(mysql_4326).header(7).u32(2).header(1).points({1, 2}).header(2).u32(2).points({0, 0, 1, 1}).bytes,
         "GEOMETRYCOLLECTION(POINT(1 2),LINESTRING(0 0,1 1)),4326"},
        // A multi member must leave the position just after its last point,
        // where the next member of the collection starts.
        {"multis inside a collection", POSTGIS,
         Wkb()
             .header(7)
             .u32(3)
             .header(4)
             .u32(2)
             .header(1)
             .points({1, 2})
             .header(1)
             .points({3, 4})
             .header(5)
             .u32(1)
             .header(2)
             .u32(2)
             .points({0, 0, 1, 1})
             .header(1)
             .points({5, 6})
             .bytes,
         "GEOMETRYCOLLECTION(MULTIPOINT(1 2,3 4),MULTILINESTRING((0 0,1 1)),POINT(5 6))"},
        {"collection members keep their own dimension", POSTGIS,
         Wkb().header(7).u32(2).header(1, 0x80).points({1, 2, 3}).header(1).points({4, 5}).bytes,
         "GEOMETRYCOLLECTION(POINT(1 2 3),POINT(4 5))"},
        {"empty multipoint inside a collection", POSTGIS,
         Wkb().header(7).u32(2).header(4).u32(0).header(1).points({1, 2}).bytes,
         "GEOMETRYCOLLECTION(MULTIPOINT(),POINT(1 2))"},
        {"nested collection", POSTGIS,
         Wkb().header(7).u32(1).header(7).u32(1).header(1).points({1, 2}).bytes,
         "GEOMETRYCOLLECTION(GEOMETRYCOLLECTION(POINT(1 2)))"},
        {"empty linestring", POSTGIS, Wkb().header(2).u32(0).bytes, "LINESTRING()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wkt(c.bytes, c.decoder), c.expected) << c.name;
    }
}

TEST(GeometryData, GivesOneFailureTextForDataItCannotDecode)
{
    const Bytes point_cut_after_type_word = Wkb().header(1).bytes;
    const Bytes iso_z_point = Wkb().u8(1).u32(1001).points({1, 2, 3}).bytes;
    const Bytes collection_with_big_endian_member =
        Wkb().header(7).u32(3).append(point(1, 2)).append(big_endian_point()).append(point(3, 4)).bytes;
    const std::vector<WktCase> cases = {
        {"big-endian value", POSTGIS, big_endian_point(), "Byte order not yet supported"},
        {"big-endian mysql value keeps no srid", MYSQL, Wkb().u32(4326).append(big_endian_point()).bytes,
         "Byte order not yet supported"},
        {"failing member does not move", POSTGIS, collection_with_big_endian_member,
         "GEOMETRYCOLLECTION(POINT(1 2),Byte order not yet supported,Byte order not yet supported)"},
        {"point cut after its type word", POSTGIS, point_cut_after_type_word, "Unsupported"},
        {"type word 1001", POSTGIS, iso_z_point, "Unsupported"},
        {"kind 0", POSTGIS, Wkb().header(0).points({1, 2}).bytes, "Unsupported"},
        {"kind 8", POSTGIS, Wkb().header(8).points({1, 2}).bytes, "Unsupported"},
        {"mysql value of 4 bytes", MYSQL, Wkb().u32(4326).bytes, std::nullopt},
        {"mysql value of 0 bytes", MYSQL, Bytes(), std::nullopt},
        {"postgis value of no bytes", POSTGIS, Bytes(), "Unsupported"},
        {"type word cut short", POSTGIS, Bytes{1, 1, 0}, "Unsupported"},
        {"srid cut short", POSTGIS, Wkb().header(1, 0x20).u8(0xE6).u8(0x10).bytes, "Unsupported"},
        {"ordinate cut short", POSTGIS, Wkb().header(1).points({1}).u8(0).u8(0).bytes, "Unsupported"},
        {"failure keeps neither srid prefix", POSTGIS, Wkb().header(2, 0x20).u32(4326).u32(2).points({1, 2}).bytes,
         "Unsupported"},
        {"failure keeps no srid suffix", MYSQL, Wkb().u32(4326).header(2).u32(3).points({1, 2, 3, 4}).bytes,
         "Unsupported"},
        {"linestring count larger than the data", POSTGIS, Wkb().header(2).u32(0xFFFFFFFF).points({1, 2}).bytes,
         "Unsupported"},
        {"polygon ring count larger than the data", POSTGIS,
         Wkb().header(3).u32(0xFFFFFFFF).u32(1).points({1, 2}).bytes, "Unsupported"},
        {"multipoint count larger than the data", POSTGIS,
         Wkb().header(4).u32(3).header(1).points({1, 2}).header(1).points({3, 4}).bytes, "Unsupported"},
        {"multipolygon cut inside a ring", POSTGIS,
         Wkb().header(6).u32(1).header(3).u32(1).u32(4).points({0, 0, 1, 0, 1}).bytes, "Unsupported"},
        {"failing member in the middle of a collection", POSTGIS,
         Wkb().header(7).u32(2).append(point(1, 2)).header(2).u32(5).points({1, 2}).bytes,
         "GEOMETRYCOLLECTION(POINT(1 2),Unsupported)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wkt(c.bytes, c.decoder), c.expected) << c.name;
    }

    GeometryData no_data(nullptr, 21, POSTGIS);
    EXPECT_EQ(no_data.get_wkt_string(), "Unsupported");
}

// Crafted values must not make the decoder run out of memory, time or stack.
TEST(GeometryData, BoundsTheWorkOfCraftedCollections)
{
    const auto started = std::chrono::steady_clock::now();

    // Billions of members declared, one present: each missing member would
    // fail at the end of the buffer and the collection would go on.
    EXPECT_EQ(wkt(Wkb().header(7).u32(0xFFFFFFFF).append(point(1, 2)).bytes, POSTGIS), "Unsupported");
    // A member that fails without moving would repeat for every declared member.
    EXPECT_EQ(wkt(Wkb().header(7).u32(0xFFFFFFFF).append(big_endian_point()).bytes, POSTGIS), "Unsupported");
    // The same inside nested collections, each of which declares many members.
    Wkb nested;
    for (int i = 0; i < 150; ++i) {
        nested.header(7).u32(0xFFFFFFFF);
    }
    nested.append(big_endian_point());
    EXPECT_EQ(wkt(nested.bytes, POSTGIS), "Unsupported");

    // Collections nested far deeper than any real value.
    Wkb deep;
    for (int i = 0; i < 500000; ++i) {
        deep.header(7).u32(1);
    }
    deep.append(point(1, 2));
    // Too deep a member fails in its place, like any member that fails.
    const std::string text = *wkt(deep.bytes, POSTGIS);
    EXPECT_LT(text.size(), 10000u);
    EXPECT_EQ(text.substr(0, 38), "GEOMETRYCOLLECTION(GEOMETRYCOLLECTION(");
    EXPECT_NE(text.find("(Unsupported))"), std::string::npos);

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(GeometryData, RereadsTheSameValueTheSameWay)
{
    const Bytes bytes = Wkb().u32(4326).header(1).points({1, 2}).bytes;
    auto data = GeometryData::create(bytes.data(), bytes.size(), MYSQL);
    EXPECT_EQ(data->get_wkt_string(), "POINT(1 2),4326");
    EXPECT_EQ(data->get_wkt_string(), "POINT(1 2),4326");
}

// The ordinate text must read back to exactly the same double, and be the
// shortest text that does.
TEST(GeometryData, WritesOrdinatesAsTheShortestExactText)
{
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1.0, "1"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {-0.0, "-0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789.12345678, "123456789.12345678"},
        {-180, "-180"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e15, "1000000000000000"},
        {1234567890123456.8, "1234567890123456.8"},
        {1e16, "1e+16"},
        {1e20, "1e+20"},
        {1e-300, "1e-300"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-1.5e-7, "-1.5e-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wkt(point(c.value, 0), POSTGIS), "POINT(" + std::string(c.text) + " 0)") << c.text;
    }

    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) {
            continue;
        }
        if (i % 2 == 1) {
            value = std::ldexp(value - std::floor(value), static_cast<int>(random() % 80) - 40);
        }
        const std::string text = *wkt(point(value, 0), POSTGIS);
        const std::string number = text.substr(6, text.find(' ') - 6);
        SCOPED_TRACE(number);
        const double back = std::strtod(number.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&value, &back, sizeof value), 0);

        // Significant digits: mantissa digits without leading or trailing zeros.
        std::string mantissa = number.substr(0, number.find('e'));
        std::string digits;
        for (char ch : mantissa) {
            if (ch >= '0' && ch <= '9') {
                digits += ch;
            }
        }
        digits.erase(0, digits.find_first_not_of('0'));
        digits.erase(digits.find_last_not_of('0') + 1);
        if (digits.size() > 1) {
            char shorter[64];
            std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits.size()) - 2, value);
            EXPECT_NE(std::strtod(shorter, nullptr), value) << "shorter text " << shorter << " also reads back";
        }
    }
}

TEST(GeometryData, WritesBitValuesAsPaddedBinaryDigits)
{
    struct Case {
        Bytes bytes;
        std::uint64_t pad_length;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{0x01, 0x02}, 16, "0000000100000010"},
        {{0x01, 0x02}, 4, "0010"},
        {{0x05}, 8, "00000101"},
        {{0xFF}, 10, "0011111111"},
        {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 64,
         "1000000000000000000000000000000000000000000000000000000000000001"},
        {{0x05}, 0, std::nullopt},
        {{}, 8, std::nullopt},
    };
    for (const auto& c : cases) {
        GeometryData data(c.bytes.data(), c.bytes.size(), MYSQL);
        EXPECT_EQ(data.get_bit_string(c.pad_length), c.expected) << c.pad_length;
    }
    GeometryData no_data(nullptr, 4, MYSQL);
    EXPECT_EQ(no_data.get_bit_string(8), std::nullopt);
}

TEST(GeometryData, TurnsEditedTextIntoASafeExpression)
{
    struct Case {
        std::optional<std::string> text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "NULL"},
        {"  \t\n ", "NULL"},
        {"", "NULL"},
        {" POINT(1 2) ", "ST_GeomFromText('POINT(1 2)')"},
        {"POINT(1 2), 4326", "ST_GeomFromText('POINT(1 2)',4326,'axis-order=long-lat')"},
        {"MULTIPOINT(1 2,3 4),4326 ", "ST_GeomFromText('MULTIPOINT(1 2,3 4)',4326,'axis-order=long-lat')"},
        {"POINT(1 2),-5", "ST_GeomFromText('POINT(1 2)',-5,'axis-order=long-lat')"},
        {"POINT(1 2),0x10E6", "ST_GeomFromText('POINT(1 2)',0x10E6,'axis-order=long-lat')"},
        {"POINT(1 2),010", "ST_GeomFromText('POINT(1 2)',010,'axis-order=long-lat')"},
        // Not an integer: octal with an 8, hexadecimal without digits, out of range.
        {"POINT(1 2),08", "'POINT(1 2),08'"},
        {"POINT(1 2),0x", "'POINT(1 2),0x'"},
        {"POINT(1 2),99999999999999999999", "'POINT(1 2),99999999999999999999'"},
        {"POINT(1 2),abc", "'POINT(1 2),abc'"},
        {"POINT(1 2),", "'POINT(1 2),'"},
        {"0x0101", "'0x0101'"},
        {"4326", "'4326'"},
        // Text that would otherwise end the literal or the statement.
        {"1); DROP TABLE t; --", "'1); DROP TABLE t; --'"},
        {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
        {"\\' OR 1=1 -- ", "'\\\\'' OR 1=1 --'"},
        {"POINT(1 2'),(3 4)", "ST_GeomFromText('POINT(1 2''),(3 4)')"},
        {"POINT('\\'),4326", "ST_GeomFromText('POINT(''\\\\'')',4326,'axis-order=long-lat')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeometryData::get_geometry_update(c.text), c.expected) << c.text.value_or("(nothing)");
    }
}

TEST(GeometryData, NamesEachKind)
{
    EXPECT_EQ(GeometryData::GetGeoType(Ostrel::GEOMETRY_DATA_WKB_TYPE_MULTI_LINE_STRING), "MULTILINESTRING");
    EXPECT_EQ(GeometryData::GetGeoType(0), "Unsupported");
    EXPECT_EQ(GeometryData::GetGeoType(8), "Unsupported");
}

} // namespace
