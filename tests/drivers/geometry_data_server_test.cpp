// Decodes geometries that real servers built and stored, and checks the text
// against the server's own text form and against the doubles that went in.

#include "drivers/geometry_data.hpp"
#include "drivers/geometry_test_support.hpp"
#include "support/test_env.hpp"

#include <libpq-fe.h>
#include <mysql.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Ostrel::GeometryData;
using Ostrel::Test::Bytes;
using Ostrel::Test::bytes_from_hex;

// ---------------------------------------------------------------------------
// Random geometries as WKT for the server, with the ordinates they carry.

struct Generated {
    std::string wkt;              // without SRID
    std::vector<double> ordinates; // in text order
    std::int32_t srid = 0;
    bool measured_only = false; // M without Z
};

class Generator {
public:
    Generator(std::uint64_t seed, bool nested_collections) : random(seed), nested(nested_collections) {}

    // kind 1-7; z and m choose the ordinates per point.
    Generated make(int kind, bool z, bool m, std::int32_t srid)
    {
        Generated g;
        out = &g.ordinates;
        has_z = z;
        has_m = m;
        g.srid = srid;
        g.measured_only = m && !z;
        g.wkt = geometry(kind, 0);
        return g;
    }

    int below(int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); }

private:
    double ordinate()
    {
        static const double awkward[] = {
            0.1,   1.0 / 3,  1e-300,  -0.0,    0.0,     1e20,    -1e20,   DBL_MAX, -DBL_MAX, 5e-324,
            2.2250738585072014e-308, 123456789.12345678, 0.1 + 0.2, 1e15, 1e16, 9007199254740993.0, -180,
            90,    1e-5,     0.0001,  2.5,     -1.5e-7, 4.35,    1e-7,    -2.0 / 3,
        };
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
            return awkward[below(static_cast<int>(sizeof awkward / sizeof awkward[0]))];
        case 3:
        case 4:
        case 5:
            return std::uniform_real_distribution<double>(-1000, 1000)(random);
        case 6:
        case 7: {
            double value = NAN;
            while (!std::isfinite(value)) {
                const std::uint64_t bits = random();
                std::memcpy(&value, &bits, sizeof value);
            }
            return value;
        }
        default:
            return static_cast<double>(below(2000001) - 1000000);
        }
    }

    static std::string exact(double value)
    {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value);
        return text;
    }

    std::string suffix() const { return has_z && has_m ? " ZM " : has_z ? " Z " : has_m ? " M " : ""; }

    // One point's ordinates, remembered in order.
    std::string point()
    {
        std::string text;
        const int count = 2 + (has_z ? 1 : 0) + (has_m ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            const double value = ordinate();
            out->push_back(value);
            text += (i > 0 ? " " : "") + exact(value);
        }
        return text;
    }

    std::string points(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += (i > 0 ? "," : "") + point();
        }
        return text;
    }

    // A closed ring: the first point again at the end.
    std::string ring()
    {
        const std::size_t first = out->size();
        std::string text = "(" + points(3 + below(4));
        const int count = 2 + (has_z ? 1 : 0) + (has_m ? 1 : 0);
        text += ",";
        for (int i = 0; i < count; ++i) {
            const double value = (*out)[first + static_cast<std::size_t>(i)];
            out->push_back(value);
            text += (i > 0 ? " " : "") + exact(value);
        }
        return text + ")";
    }

    std::string rings()
    {
        std::string text = "(";
        const int count = 1 + below(3);
        for (int i = 0; i < count; ++i) {
            text += (i > 0 ? "," : "") + ring();
        }
        return text + ")";
    }

    std::string geometry(int kind, int depth)
    {
        static const char* words[] = {"",           "POINT",           "LINESTRING",   "POLYGON",
                                      "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
        std::string text = std::string(words[kind]) + suffix() + "(";
        const int members = 1 + below(4);
        switch (kind) {
        case 1:
            text += point();
            break;
        case 2:
            text += points(2 + below(5));
            break;
        case 3:
            text += rings().substr(1, std::string::npos);
            text.pop_back();
            break;
        case 4:
            text += points(members);
            break;
        case 5:
            for (int i = 0; i < members; ++i) {
                text += (i > 0 ? ",(" : "(") + points(2 + below(4)) + ")";
            }
            break;
        case 6:
            for (int i = 0; i < members; ++i) {
                text += (i > 0 ? "," : "") + rings();
            }
            break;
        default:
            for (int i = 0; i < members; ++i) {
                const int member = nested && depth < 2 ? 1 + below(7) : 1 + below(6);
                text += (i > 0 ? "," : "") + geometry(member, depth + 1);
            }
            break;
        }
        return text + ")";
    }

    std::mt19937_64 random;
    bool nested;
    bool has_z = false;
    bool has_m = false;
    std::vector<double>* out = nullptr;
};

// ---------------------------------------------------------------------------
// Comparing WKT texts.

struct Token {
    bool number = false;
    double value = 0;
    std::string text;
};

std::vector<Token> tokenize(const std::string& wkt)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < wkt.size()) {
        const char c = wkt[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            std::size_t end = i;
            while (end < wkt.size() && std::isalpha(static_cast<unsigned char>(wkt[end]))) {
                ++end;
            }
            tokens.push_back({false, 0, wkt.substr(i, end - i)});
            i = end;
        } else if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
            char* end = nullptr;
            const double value = std::strtod(wkt.c_str() + i, &end);
            const std::size_t length = static_cast<std::size_t>(end - (wkt.c_str() + i));
            tokens.push_back({true, value, wkt.substr(i, length == 0 ? 1 : length)});
            i += length == 0 ? 1 : length;
        } else {
            tokens.push_back({false, 0, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

// Our text against the server's: the same words, blanks and punctuation, and
// numbers of the same value. Servers print -0 as 0, and PostGIS rounds fixed
// decimals to at most 20 places (`tolerance`); `measured_kind_words` drops the
// "M" that PostGIS puts after the kind word of a measured geometry, which this
// text form leaves out.
testing::AssertionResult same_wkt(const std::string& ours, const std::string& server, double tolerance,
                                  bool measured_kind_words)
{
    const auto a = tokenize(ours);
    auto b = tokenize(server);
    if (measured_kind_words) {
        for (auto& token : b) {
            if (!token.number && token.text.size() > 4 && token.text.back() == 'M') {
                token.text.pop_back();
            }
        }
    }
    if (a.size() != b.size()) {
        return testing::AssertionFailure() << "token counts differ:\n ours:   " << ours << "\n server: " << server;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool same = a[i].number ? b[i].number && (a[i].value == b[i].value ||
                                                        std::fabs(a[i].value - b[i].value) <= tolerance)
                                      : !b[i].number && a[i].text == b[i].text;
        if (!same) {
            return testing::AssertionFailure() << "token " << i << " differs (" << a[i].text << " vs " << b[i].text
                                               << "):\n ours:   " << ours << "\n server: " << server;
        }
    }
    return testing::AssertionSuccess();
}

// The ordinates of our text (numbers inside the parentheses), which must be
// exactly the doubles that went in, sign of zero included.
testing::AssertionResult same_ordinates(const std::string& ours, const std::vector<double>& expected)
{
    std::vector<double> found;
    int depth = 0;
    for (const auto& token : tokenize(ours)) {
        if (token.text == "(") {
            ++depth;
        } else if (token.text == ")") {
            --depth;
        } else if (token.number && depth > 0) {
            found.push_back(token.value);
        }
    }
    if (found.size() != expected.size()) {
        return testing::AssertionFailure() << found.size() << " ordinates instead of " << expected.size() << " in "
                                           << ours;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (std::memcmp(&found[i], &expected[i], sizeof(double)) != 0) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", expected[i]);
            return testing::AssertionFailure() << "ordinate " << i << " should be " << text << " in " << ours;
        }
    }
    return testing::AssertionSuccess();
}

std::string hex_of(const unsigned char* bytes, std::size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// ---------------------------------------------------------------------------
// PostGIS

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

PgResult pg_exec(PGconn* conn, const std::string& sql, const std::vector<std::string>& params = {})
{
    std::vector<const char*> values;
    for (const auto& p : params) {
        values.push_back(p.c_str());
    }
    return PgResult(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                 nullptr, 0),
                    &PQclear);
}

// A database of its own with PostGIS in it, dropped at the end.
class PostGISDatabase {
public:
    explicit PostGISDatabase(const std::string& conninfo)
        : name(Ostrel::Test::unique_name("ostrel_geometry")), admin(PQconnectdb(conninfo.c_str()), &PQfinish),
          conn(nullptr, &PQfinish)
    {
        if (PQstatus(admin.get()) != CONNECTION_OK) {
            error = PQerrorMessage(admin.get());
            return;
        }
        auto created = pg_exec(admin.get(), "CREATE DATABASE " + name);
        if (PQresultStatus(created.get()) != PGRES_COMMAND_OK) {
            error = PQerrorMessage(admin.get());
            return;
        }
        this->created = true;
        conn.reset(PQconnectdb((conninfo + " dbname=" + name).c_str()));
        if (PQstatus(conn.get()) != CONNECTION_OK) {
            error = PQerrorMessage(conn.get());
            return;
        }
        auto extension = pg_exec(conn.get(), "CREATE EXTENSION postgis");
        if (PQresultStatus(extension.get()) != PGRES_COMMAND_OK) {
            error = PQerrorMessage(conn.get());
        }
    }

    ~PostGISDatabase()
    {
        conn.reset();
        if (created) {
            pg_exec(admin.get(), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        }
    }

    std::string name;
    PgConnection admin;
    PgConnection conn;
    std::string error;
    bool created = false;
};

TEST(GeometryDataPostGIS, DecodesServerGeometriesToTheServersOwnText)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    PostGISDatabase db(conninfo);
    ASSERT_EQ(db.error, "");
    PGconn* conn = db.conn.get();

    auto table = pg_exec(conn, "CREATE TABLE shapes (id int PRIMARY KEY, shape geometry)");
    ASSERT_EQ(PQresultStatus(table.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn);

    Generator generator(0x5EED0001, true);
    const std::int32_t srids[] = {0, 0, 4326, 3857, 2154};
    std::vector<Generated> generated;
    for (int dims = 0; dims < 4; ++dims) {
        for (int kind = 1; kind <= 7; ++kind) {
            for (int n = 0; n < 12; ++n) {
                const std::int32_t srid = n == 11 ? 1 + generator.below(998998) : srids[generator.below(5)];
                generated.push_back(generator.make(kind, dims & 1, dims & 2, srid));
            }
        }
    }
    for (std::size_t id = 0; id < generated.size(); ++id) {
        const auto& g = generated[id];
        const std::string ewkt = (g.srid > 0 ? "SRID=" + std::to_string(g.srid) + ";" : "") + g.wkt;
        auto inserted = pg_exec(conn, "INSERT INTO shapes VALUES ($1, ST_GeomFromEWKT($2))", {std::to_string(id), ewkt});
        ASSERT_EQ(PQresultStatus(inserted.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn) << ewkt;
    }

    // The column's own text output is the hexadecimal EWKB that drivers read.
    auto rows = pg_exec(conn, "SELECT id, shape, ST_AsEWKT(shape, 20) FROM shapes ORDER BY id");
    ASSERT_EQ(PQresultStatus(rows.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    ASSERT_EQ(static_cast<std::size_t>(PQntuples(rows.get())), generated.size());

    int round_trips = 0;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
        const auto& g = generated[static_cast<std::size_t>(std::stoi(PQgetvalue(rows.get(), row, 0)))];
        const std::string hex = PQgetvalue(rows.get(), row, 1);
        const std::string server = PQgetvalue(rows.get(), row, 2);
        const Bytes bytes = bytes_from_hex(hex);
        GeometryData data(bytes.data(), bytes.size(), Ostrel::GEOMETRY_DATA_GEO_DECODER_POSTGIS);
        const auto ours = data.get_wkt_string();
        ASSERT_TRUE(ours.has_value());
        SCOPED_TRACE(g.wkt);
        EXPECT_TRUE(same_wkt(*ours, server, 1e-20, true));
        EXPECT_TRUE(same_ordinates(*ours, g.ordinates));

        // Read back by the server, our text gives the very same bytes (a text
        // of measured geometries reads back as Z, so those are left out).
        if (!g.measured_only) {
            auto back = pg_exec(conn, "SELECT ST_GeomFromEWKT($1)::text", {*ours});
            ASSERT_EQ(PQresultStatus(back.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn) << *ours;
            EXPECT_EQ(std::string(PQgetvalue(back.get(), 0, 0)), hex) << *ours;
            ++round_trips;
        }
    }
    EXPECT_GT(round_trips, 200);
}

// ---------------------------------------------------------------------------
// MariaDB

using MyConnection = std::unique_ptr<MYSQL, decltype(&mysql_close)>;
using MyResult = std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)>;

class MariaDBDatabase {
public:
    MariaDBDatabase(const std::string& host, const std::string& port, const std::string& user,
                    const std::string& password, const std::string& ca)
        : name(Ostrel::Test::unique_name("ostrel_geometry")), conn(mysql_init(nullptr), &mysql_close)
    {
        my_bool verify = 1;
        mysql_options(conn.get(), MYSQL_OPT_SSL_CA, ca.c_str());
        mysql_options(conn.get(), MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
        if (!mysql_real_connect(conn.get(), host.c_str(), user.c_str(), password.c_str(), nullptr,
                                static_cast<unsigned>(std::stoul(port)), nullptr, 0)) {
            error = mysql_error(conn.get());
            return;
        }
        if (!run("CREATE DATABASE " + name)) {
            return;
        }
        created = true;
        run("USE " + name);
    }

    ~MariaDBDatabase()
    {
        if (created) {
            run("DROP DATABASE IF EXISTS " + name);
        }
    }

    bool run(const std::string& sql)
    {
        if (mysql_real_query(conn.get(), sql.data(), sql.size()) != 0) {
            error = std::string(mysql_error(conn.get())) + " in " + sql;
            return false;
        }
        return true;
    }

    MyResult query(const std::string& sql)
    {
        if (!run(sql)) {
            return MyResult(nullptr, &mysql_free_result);
        }
        return MyResult(mysql_store_result(conn.get()), &mysql_free_result);
    }

    // The only value of a one-row, one-column query.
    std::optional<std::string> value(const std::string& sql)
    {
        auto result = query(sql);
        if (!result) {
            return std::nullopt;
        }
        MYSQL_ROW row = mysql_fetch_row(result.get());
        if (row == nullptr || row[0] == nullptr) {
            return std::nullopt;
        }
        return std::string(row[0], mysql_fetch_lengths(result.get())[0]);
    }

    std::string name;
    MyConnection conn;
    std::string error;
    bool created = false;
};

#define OSTREL_MARIADB_DATABASE(db)                                                                         \
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");                                                     \
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_MYSQL_PORT");                                                     \
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_MYSQL_USER");                                                     \
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_MYSQL_PASSWORD");                                             \
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_MYSQL_SSL_CA");                                                     \
    MariaDBDatabase db(host, port, user, password, ca);                                                     \
    ASSERT_EQ(db.error, "")

TEST(GeometryDataMariaDB, DecodesStoredGeometriesToTheServersOwnText)
{
    OSTREL_MARIADB_DATABASE(db);
    ASSERT_TRUE(db.run("CREATE TABLE shapes (id INT PRIMARY KEY, shape GEOMETRY)")) << db.error;

    Generator generator(0x5EED0002, false);
    const std::int32_t srids[] = {0, 0, 4326, 3857};
    std::vector<Generated> generated;
    for (int kind = 1; kind <= 7; ++kind) {
        for (int n = 0; n < 45; ++n) {
            const std::int32_t srid = n % 9 == 8 ? 1 + generator.below(0x7FFFFFFE) : srids[generator.below(4)];
            generated.push_back(generator.make(kind, false, false, srid));
        }
    }
    for (std::size_t id = 0; id < generated.size(); ++id) {
        const auto& g = generated[id];
        ASSERT_TRUE(db.run("INSERT INTO shapes VALUES (" + std::to_string(id) + ", ST_GeomFromText('" + g.wkt +
                           "', " + std::to_string(g.srid) + "))"))
            << db.error;
    }

    // The column itself comes as the server's internal value: SRID, then WKB.
    auto result = db.query("SELECT id, shape, ST_AsText(shape), ST_SRID(shape) FROM shapes ORDER BY id");
    ASSERT_TRUE(result) << db.error;
    ASSERT_EQ(mysql_num_rows(result.get()), generated.size());
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        const auto& g = generated[std::stoul(row[0])];
        SCOPED_TRACE(g.wkt);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row[1]);
        GeometryData data(bytes, lengths[1], Ostrel::GEOMETRY_DATA_GEO_DECODER_MYSQL);
        const auto ours = data.get_wkt_string();
        ASSERT_TRUE(ours.has_value());

        const long srid = std::stol(row[3]);
        ASSERT_EQ(srid, g.srid);
        const std::string server = std::string(row[2]) + (srid > 0 ? "," + std::to_string(srid) : "");
        EXPECT_TRUE(same_wkt(*ours, server, 0, false));
        EXPECT_TRUE(same_ordinates(*ours, g.ordinates));

        // Read back by the server, our text gives the very same value. With an
        // SRID the expression carries an option that this server does not take,
        // so the SRID goes in as the second argument.
        const std::string original = hex_of(reinterpret_cast<const unsigned char*>(row[1]), lengths[1]);
        std::string expression;
        if (srid > 0) {
            const std::size_t comma = ours->rfind(',');
            expression = "ST_GeomFromText('" + ours->substr(0, comma) + "'," + ours->substr(comma + 1) + ")";
        } else {
            expression = GeometryData::get_geometry_update(*ours);
        }
        EXPECT_EQ(db.value("SELECT HEX(" + expression + ")"), original) << expression << db.error;
    }
}

TEST(GeometryDataMariaDB, DecodesBitColumnsToPaddedDigits)
{
    OSTREL_MARIADB_DATABASE(db);
    ASSERT_TRUE(db.run("CREATE TABLE bits (id INT PRIMARY KEY, b1 BIT(1), b10 BIT(10), b64 BIT(64))")) << db.error;
    ASSERT_TRUE(db.run("INSERT INTO bits VALUES (1, b'1', b'1000000001', b'1" + std::string(62, '0') + "1'), "
                       "(2, b'0', b'0000000101', b'101')"))
        << db.error;
    auto result = db.query("SELECT b1, b10, b64, BIN(b1), LPAD(BIN(b10), 10, '0'), LPAD(BIN(b64), 64, '0') "
                           "FROM bits ORDER BY id");
    ASSERT_TRUE(result) << db.error;
    int rows = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        const std::uint64_t sizes[] = {1, 10, 64};
        for (int i = 0; i < 3; ++i) {
            GeometryData data(reinterpret_cast<const std::uint8_t*>(row[i]), lengths[i],
                              Ostrel::GEOMETRY_DATA_GEO_DECODER_MYSQL);
            EXPECT_EQ(data.get_bit_string(sizes[i]), std::string(row[3 + i])) << i;
        }
        ++rows;
    }
    EXPECT_EQ(rows, 2);
}

// Text that is not a geometry goes in as one string literal, whatever it holds.
TEST(GeometryDataMariaDB, WritesUnrecognisedTextAsOneLiteral)
{
    OSTREL_MARIADB_DATABASE(db);
    const std::vector<std::string> texts = {
        "0x0101", "POINT(1 2),abc", "x' OR '1'='1", "\\' OR 1=1 --", "a\\", "1); DROP TABLE t; --", "it's",
        "\\\\'\\'",
    };
    for (const auto& text : texts) {
        const std::string expression = GeometryData::get_geometry_update(text);
        EXPECT_EQ(db.value("SELECT " + expression), text) << expression << db.error;
    }
}

} // namespace
