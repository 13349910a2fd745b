#include "drivers/clickhouse_driver.hpp"
#include "drivers/cockroach_driver.hpp"
#include "drivers/duckdb_driver.hpp"
#include "drivers/greenplum_driver.hpp"
#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/redshift_driver.hpp"
#include "drivers/sql_literal_error.hpp"
#include "drivers/sqlite_driver.hpp"
#include "drivers/vertica_driver.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "sql_item_fixture.hpp"
#include "stub_driver.hpp"
#include "warning_capture.hpp"

#include <gtest/gtest.h>

#include <glib-object.h>

namespace {

using namespace Ostrel;
using Ostrel::Test::StubDriver;
namespace T = Ostrel::Test;

class TestRedshiftDriver : public StubDriver<Drivers::RedshiftDriver> {
public:
    void adopt(PGconn* conn) { connection_ = conn; }
};

TEST(DriverClasses, NoDriverClassPassesForAnother)
{
    std::vector<std::unique_ptr<SQLProtocol>> drivers;
    drivers.push_back(std::make_unique<StubDriver<Drivers::MySQLDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::MariaDBDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::PostgreSQLDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::SQLiteDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::GreenplumDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::RedshiftDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::CockroachDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::VerticaDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::ClickhouseDriver>>());
    drivers.push_back(std::make_unique<StubDriver<Drivers::DuckDBDriver>>());
    for (size_t i = 0; i < drivers.size(); ++i) {
        const SQLProtocol* d = drivers[i].get();
        const std::vector<bool> is = {
            dynamic_cast<const Drivers::MySQLDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::MariaDBDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::PostgreSQLDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::SQLiteDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::GreenplumDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::RedshiftDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::CockroachDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::VerticaDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::ClickhouseDriver*>(d) != nullptr,
            dynamic_cast<const Drivers::DuckDBDriver*>(d) != nullptr,
        };
        for (size_t j = 0; j < is.size(); ++j)
            EXPECT_EQ(is[j], i == j) << i << " as " << j;
    }
}

TEST(DriverClasses, LiteralErrorEnumerationAndDomain)
{
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(sql_literal_error_get_type()));
    EXPECT_STREQ(g_type_name(sql_literal_error_get_type()), "SQLLiteralError");
    EXPECT_STREQ(g_enum_get_value(klass, 0)->value_nick, "not-connected");
    EXPECT_STREQ(g_enum_get_value(klass, 1)->value_nick, "invalid-encoding");
    EXPECT_STREQ(g_enum_get_value(klass, 2)->value_nick, "missing-key");
    g_type_class_unref(klass);

    GError* error = SQLLiteralError::missing_key().to_gerror();
    EXPECT_EQ(error->domain, g_quark_from_static_string("sql-literal-error-quark"));
    EXPECT_EQ(error->code, SQL_LITERAL_ERROR_MISSING_KEY);
    EXPECT_STREQ(error->message, "Include the table's primary key in the query to edit these rows.");
    g_error_free(error);
}

template <class Driver>
void expect_one_insert_per_kept_row()
{
    StubDriver<Driver> driver;
    auto item = T::make_item("t");
    auto cols = T::make_columns({"v"});
    auto a = T::make_row(cols, {"a"});
    auto gone = T::make_row(cols, {"gone"});
    gone->will_delete = true;
    auto b = T::make_row(cols, {std::nullopt});

    EXPECT_EQ(driver.get_grid_insert_queries(item, {a, gone, b}, true),
              (SQLStatementList{"INSERT INTO `public`.`t` (`v`) VALUES ('a');",
                                "INSERT INTO `public`.`t` (`v`) VALUES (NULL);"}));
    EXPECT_EQ(driver.get_grid_insert_queries(item, {b}, false),
              (SQLStatementList{"INSERT INTO `t` (`v`) VALUES (NULL);"}));

    T::WarningCapture warnings;
    EXPECT_TRUE(driver.get_grid_insert_queries(nullptr, {a}, true).empty());
    EXPECT_TRUE(warnings.single_message_contains("item != NULL"));
}

TEST(DriverClasses, MySQLAndMariaDBInsertEachKeptRowOnItsOwn)
{
    expect_one_insert_per_kept_row<Drivers::MySQLDriver>();
    expect_one_insert_per_kept_row<Drivers::MariaDBDriver>();
}

TEST(DriverClasses, PostgreSQLLiteralWithoutConnection)
{
    Drivers::PostgreSQLDriver driver;
    struct Case {
        std::optional<std::string> value;
        std::string literal;
    };
    const Case cases[] = {
        {std::nullopt, "NULL"},
        {"", "''"},
        {"O'Brien", "'O''Brien'"},
        // Closed connection: the escape-string form.
        {"a\\b", "E'a\\\\b'"},
        {"it's a\\b", "E'it''s a\\\\b'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driver.literal(c.value), c.literal) << c.literal;
}

TEST(DriverClasses, RedshiftQuoteLiteralFailsWhileDisconnected)
{
    TestRedshiftDriver driver;
    std::optional<SQLLiteralError> error;
    EXPECT_FALSE(driver.quote_literal("x", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, SQL_LITERAL_ERROR_NOT_CONNECTED);
    EXPECT_EQ(error->message, "Connection is closed");
    EXPECT_FALSE(driver.quote_literal("x", nullptr));
}

SQLColumnList duckdb_columns()
{
    return {SQLColumn::create("id", 0, 0, 0, "integer", "", ""),
            SQLColumn::create("payload", 1, 0, 0, "blob", "", ""),
            SQLColumn::create("wire", 2, 0, 17, "bytea", "", "")};
}

TEST(DriverClasses, DuckDBAnyColumnCondition)
{
    using D = Drivers::DuckDBDriver;
    const SQLColumnList two = {duckdb_columns()[0], duckdb_columns()[1]};
    struct Case {
        std::string op;
        std::string val;
        std::optional<std::string> condition;
    };
    const Case cases[] = {
        {"Contains", "ab",
         R"(((CAST("id" AS VARCHAR) LIKE '%ab%') OR (regexp_matches(hex("payload"), '^(?:..)*6162'))))"},
        {"Not contains", "o'k",
         R"(((CAST("id" AS VARCHAR) NOT LIKE '%o''k%') OR (NOT regexp_matches(hex("payload"), '^(?:..)*6F276B'))))"},
        {"Has prefix", " x'0aff' ",
         R"(((CAST("id" AS VARCHAR) LIKE ' x''0aff'' %') OR (hex("payload") LIKE '0AFF%')))"},
        {"Has suffix", "", R"(((CAST("id" AS VARCHAR) LIKE '%') OR (hex("payload") LIKE '%')))"},
        {"=", "1", std::nullopt},
        {"IN", "1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(D::any_column_condition(two, c.op, c.val), c.condition) << c.op;

    EXPECT_EQ(D::any_column_condition({}, "Contains", "x"), std::nullopt);
    // The wire byte-string type counts as a blob.
    EXPECT_EQ(D::any_column_condition({duckdb_columns()[2]}, "Has prefix", "A"),
              R"(((hex("wire") LIKE '41%')))");
}

TEST(DriverClasses, DuckDBCatalogOnlyForDuckDBItems)
{
    auto duck = Models::DriverModel::create(Models::ConnectionModel::create());
    duck->connection = std::make_shared<StubDriver<Drivers::DuckDBDriver>>();
    auto other = Models::DriverModel::create(Models::ConnectionModel::create());
    other->connection = std::make_shared<StubDriver<Drivers::SQLiteDriver>>();

    auto in_catalog = SQLItem::create("main", "t", SQL_ITEM_TYPE_TABLE, false, duck);
    in_catalog->oid = "lake";
    auto without = SQLItem::create("main", "t", SQL_ITEM_TYPE_TABLE, false, duck);
    auto sqlite = SQLItem::create("main", "t", SQL_ITEM_TYPE_TABLE, false, other);
    sqlite->oid = "lake";

    EXPECT_EQ(Drivers::DuckDBDriver::catalog_of(in_catalog), "lake");
    EXPECT_EQ(Drivers::DuckDBDriver::catalog_of(without), "");
    EXPECT_EQ(Drivers::DuckDBDriver::catalog_of(sqlite), std::nullopt);
    duck.reset();
    EXPECT_EQ(Drivers::DuckDBDriver::catalog_of(in_catalog), std::nullopt);
}

} // namespace
