#include "drivers/sql_database.hpp"
#include "drivers/sql_helper.hpp"
#include "models/connection_model.hpp"
#include "support/test_env.hpp"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;

TEST(SQLHelperDriverNames, EveryKindRoundTripsThroughItsNameShortNameAndWord)
{
    for (int number = 0; number <= SQL_DRIVER_BIGQUERY; ++number) {
        const auto driver = static_cast<SQLDriver>(number);
        const std::string name = H::name_from_driver(driver);
        SCOPED_TRACE(name);
        // Callers lower-case the stored name before asking for the kind.
        gchar* lower = g_ascii_strdown(name.c_str(), -1);
        EXPECT_EQ(H::driver_from_string(lower), driver);
        g_free(lower);
        // The short name written into connection URLs is read back as the same kind.
        EXPECT_EQ(H::driver_from_string(H::short_name_from_driver(name)), driver);
    }
}

TEST(SQLHelperDriverNames, KnownWordsGiveTheirKinds)
{
    const std::pair<const char*, SQLDriver> cases[] = {
        {"mysql", SQL_DRIVER_MYSQL},
        {"postgresql", SQL_DRIVER_POSTGRESQL},
        {"postgres", SQL_DRIVER_POSTGRESQL},
        {"mssql", SQL_DRIVER_MICROSOFT_SQL_SERVER},
        {"sqlserver", SQL_DRIVER_MICROSOFT_SQL_SERVER},
        {"microsoftsqlserver", SQL_DRIVER_MICROSOFT_SQL_SERVER},
        {"redis", SQL_DRIVER_REDIS},
        {"rediss", SQL_DRIVER_REDIS},
        {"cloudflared1", SQL_DRIVER_CLOUDFLARED1},
    };
    for (const auto& [word, driver] : cases) {
        EXPECT_EQ(H::driver_from_string(word), driver) << word;
    }
}

TEST(SQLHelperDriverNames, UnknownWordsAreAnErrorNotMySQL)
{
    for (const char* word : {"PostgreSQL", "", "mongo", "postgresql ", "oracle8", "MYSQL"}) {
        std::string error;
        const auto driver = H::driver_from_string(word, &error);
        EXPECT_FALSE(driver.has_value()) << '"' << word << "\" gave " << static_cast<int>(*driver);
        EXPECT_EQ(error, std::string("Unknown database driver \"") + word + "\".");
    }
    // Without an error text the caller still learns that the name is unknown.
    EXPECT_FALSE(H::driver_from_string("nosuchdb"));
    // A known word leaves the error text alone.
    std::string error = "untouched";
    EXPECT_EQ(H::driver_from_string("mariadb", &error), SQL_DRIVER_MARIADB);
    EXPECT_EQ(error, "untouched");
}

TEST(SQLHelperDriverNames, NamesAndShortNames)
{
    EXPECT_EQ(H::name_from_driver(SQL_DRIVER_MICROSOFT_SQL_SERVER), "MicrosoftSQLServer");
    EXPECT_EQ(H::name_from_driver(SQL_DRIVER_ELASTICSEARCH), "ElasticSearch");
    EXPECT_EQ(H::name_from_driver(SQL_DRIVER_LIBSQL), "LibSQL");
    EXPECT_EQ(H::name_from_driver(static_cast<SQLDriver>(23)), "MySQL");
    EXPECT_EQ(H::name_from_driver(static_cast<SQLDriver>(-1)), "MySQL");

    const std::pair<const char*, const char*> short_names[] = {
        {"PostgreSQL", "postgres"}, {"MicrosoftSQLServer", "sqlserver"}, {"MongoDB", "mongodb"},
        {"Mongo", "mongo"},         {"postgresql", ""},                  {"", ""},
    };
    for (const auto& [name, short_name] : short_names) {
        EXPECT_EQ(H::short_name_from_driver(name), short_name) << name;
    }
}

TEST(SQLHelperDriverNames, PostgresFamily)
{
    for (int number = 0; number <= SQL_DRIVER_BIGQUERY + 1; ++number) {
        const bool expected = number == SQL_DRIVER_POSTGRESQL || number == SQL_DRIVER_GREENPLUM ||
                              number == SQL_DRIVER_REDSHIFT || number == SQL_DRIVER_COCKROACH ||
                              number == SQL_DRIVER_VERTICA;
        EXPECT_EQ(H::is_postgres_based_driver(static_cast<SQLDriver>(number)), expected) << number;
    }
}

TEST(SQLHelperPostgres, MajorVersionFromTheLastWord)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"PostgreSQL 14.5", 14}, {"16", 16},
        {"9.6.3", 9},            {"15.4 (Debian 15.4-1.pgdg120+1)", 15},
        {"PostgreSQL beta", 10}, {"", 10},
        {"17beta1", 10},         {"PostgreSQL 14.5 ", 10},
    };
    for (const auto& [version, major] : cases) {
        EXPECT_EQ(H::get_postgres_version_number(version), major) << '"' << version << '"';
    }
}

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

TEST(SQLHelperPostgres, ErrorPositionOfARealServerAnswer)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    PgConnection conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());

    PgResult failed(PQexec(conn.get(), "SELECT 1 FROM ostrel_no_such_table"), &PQclear);
    ASSERT_EQ(PQresultStatus(failed.get()), PGRES_FATAL_ERROR);
    EXPECT_EQ(H::postgres_error_pos(failed.get()), 15); // where the table name starts

    PgResult ok(PQexec(conn.get(), "SELECT 1"), &PQclear);
    ASSERT_EQ(PQresultStatus(ok.get()), PGRES_TUPLES_OK);
    EXPECT_EQ(H::postgres_error_pos(ok.get()), -1);

    // An error without a statement position (raised at run time, not at parse time).
    PgResult no_position(PQexec(conn.get(), "SELECT 1/0"), &PQclear);
    ASSERT_EQ(PQresultStatus(no_position.get()), PGRES_FATAL_ERROR);
    EXPECT_EQ(H::postgres_error_pos(no_position.get()), -1);

    EXPECT_EQ(H::postgres_error_pos(nullptr), -1);

    std::string version;
    version = PQparameterStatus(conn.get(), "server_version");
    EXPECT_EQ(H::get_postgres_version_number(version), PQserverVersion(conn.get()) / 10000) << version;
}

TEST(SQLHelperNumbers, PrettyNumberGroupsDigitsInThrees)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {123456, "123,456"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(H::pretty_number(value, ","), text) << value;
    }
    EXPECT_EQ(H::pretty_number(1234567, "\u202F"), "1\u202F234\u202F567");
    EXPECT_EQ(H::pretty_number(1234567, ""), "1234567");
}

TEST(SQLHelperNumbers, TypeSniffing)
{
    for (const char* text : {"42", "-7", "+7", " 12", "0x1A", "010", "2147483647", "-2147483648"}) {
        EXPECT_TRUE(H::is_int(text)) << '"' << text << '"';
    }
    for (const char* text : {"", "12 ", "1.0", "08", "2147483648", "-2147483649", "abc", "-", " ", "0x",
                             "99999999999999999999"}) {
        EXPECT_FALSE(H::is_int(text)) << '"' << text << '"';
    }
    // An embedded NUL byte ends the number early, so the whole text is not one.
    EXPECT_FALSE(H::is_int(std::string_view("12\0" "3", 4)));

    for (const char* text : {"1.5", "1e3", "-0.25", "42", " 3", "inf", "0x1p3"}) {
        EXPECT_TRUE(H::is_double(text)) << '"' << text << '"';
    }
    for (const char* text : {"1,5", "1.5x", "1e999", "1e-400", "", ".", "e3"}) {
        EXPECT_FALSE(H::is_double(text)) << '"' << text << '"';
    }

    EXPECT_TRUE(H::is_bool("true"));
    EXPECT_TRUE(H::is_bool("false"));
    for (const char* text : {"TRUE", "1", "yes", "true ", ""}) {
        EXPECT_FALSE(H::is_bool(text)) << '"' << text << '"';
    }
}

TEST(SQLHelperText, LineBreaks)
{
    const std::pair<const char*, bool> has[] = {
        {"a\rb", true}, {"a\nb", true}, {"a\u2028b", true}, {"a\u2029b", true}, {"a\tb", false}, {"", false},
        // U+2027 shares the first two bytes of U+2028 and is no line break.
        {"a\u2027b", false},
    };
    for (const auto& [text, expected] : has) {
        EXPECT_EQ(H::has_new_line(text), expected) << text;
    }

    EXPECT_EQ(H::replace_new_line("a\r\nb\rc\nd", " "), "a b c d");
    EXPECT_EQ(H::replace_new_line("a\n\r\nb", "|"), "a||b");
    EXPECT_EQ(H::replace_new_line("x\u2028y\u2029z", "\\n"), "x\\ny\\nz");
    EXPECT_EQ(H::replace_new_line("", " "), "");
}

TEST(SQLHelperText, ReplaceBytes)
{
    EXPECT_EQ(H::replace_bytes("aaa", "aa", "b"), "ba");
    EXPECT_EQ(H::replace_bytes("abc", "", "x"), "abc");
    EXPECT_EQ(H::replace_bytes("a'b''", "'", "''"), "a''b''''");
    EXPECT_EQ(H::replace_bytes("abc", "abc", ""), "");
    EXPECT_EQ(H::replace_bytes(std::string_view("a\0b", 3), std::string_view("\0", 1), "0"), "a0b");
}

TEST(SQLHelperText, SemicolonsBracesQuotesAndBackticks)
{
    using Fn = std::string (*)(std::string_view);
    struct Case {
        Fn fn;
        const char* name;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {H::semicolon_if_needed, "semicolon_if_needed", "SELECT 1", "SELECT 1;"},
        {H::semicolon_if_needed, "semicolon_if_needed", "SELECT 1;", "SELECT 1;"},
        {H::semicolon_if_needed, "semicolon_if_needed", "", ""},
        {H::semicolon_if_needed, "semicolon_if_needed", "SELECT 1 ", "SELECT 1 ;"},
        {H::remove_semi_colon_if_needed, "remove_semi_colon_if_needed", "a;;", "a;"},
        {H::remove_semi_colon_if_needed, "remove_semi_colon_if_needed", "a", "a"},
        {H::remove_semi_colon_if_needed, "remove_semi_colon_if_needed", "", ""},
        {H::remove_braces_if_needed, "remove_braces_if_needed", "(a)", "a"},
        {H::remove_braces_if_needed, "remove_braces_if_needed", "(a) + (b)", "a) + (b"},
        {H::remove_braces_if_needed, "remove_braces_if_needed", "(a", "(a"},
        {H::remove_braces_if_needed, "remove_braces_if_needed", "()", ""},
        {H::remove_single_quotes_if_needed, "remove_single_quotes_if_needed", "'a'", "a"},
        {H::remove_single_quotes_if_needed, "remove_single_quotes_if_needed", "'a", "'a"},
        {H::remove_single_quotes_if_needed, "remove_single_quotes_if_needed", "'", "'"},
        {H::remove_quotes_if_needed, "remove_quotes_if_needed", "\"a\"", "a"},
        {H::remove_quotes_if_needed, "remove_quotes_if_needed", "\"a\"\"b\"", "a\"\"b"},
        {H::remove_quotes_if_needed, "remove_quotes_if_needed", "\"", "\""},
        {H::remove_backtick_if_needed, "remove_backtick_if_needed", "`a`", "a"},
        {H::remove_backtick_if_needed, "remove_backtick_if_needed", "`a", "a"},
        {H::remove_backtick_if_needed, "remove_backtick_if_needed", "a`", "a"},
        {H::remove_backtick_if_needed, "remove_backtick_if_needed", "`", ""},
        {H::remove_quotes_and_escapes, "remove_quotes_and_escapes", "\"col\"", "col"},
        {H::remove_quotes_and_escapes, "remove_quotes_and_escapes", "`col`", "col"},
        {H::remove_quotes_and_escapes, "remove_quotes_and_escapes", "(x);", "(x)"},
        {H::remove_quotes_and_escapes, "remove_quotes_and_escapes", "a", "a"},
        {H::remove_quotes_and_escapes, "remove_quotes_and_escapes", "`", "`"},
        {H::remove_quotes_and_escapes, "remove_quotes_and_escapes", "\"(a);\"", "(a)"},
        {H::remove_quotes_and_escapes, "remove_quotes_and_escapes", "\"`\"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fn(c.input), c.output) << c.name << "(" << c.input << ")";
    }
}

} // namespace

namespace {

TEST(SQLHelperConnectionString, ShortNameHostEscapedPortAndDatabase)
{
    auto conn = Ostrel::Models::ConnectionModel::create();
    conn->set_db_driver(std::string("PostgreSQL"));
    auto database = Ostrel::SQLDatabase::create("sales");
    EXPECT_EQ(Ostrel::SQLHelper::get_connection_string(conn, "db.example.org", "5432", database, false),
              "postgres://postgres@db.example.org:5432/sales");
    EXPECT_EQ(Ostrel::SQLHelper::get_connection_string(conn, "h st/\xC3\xA9", "1", database, true),
              "postgres://postgres@h%20st%2F\xC3\xA9:1/sales");
    EXPECT_EQ(Ostrel::SQLHelper::get_connection_string(nullptr, "h", "1", database, false), "");
}

} // namespace
