#include "drivers/sql_helper.hpp"
#include "quoting_round_trip_cases.hpp"
#include "support/test_env.hpp"

#include <libpq-fe.h>
#include <mysql.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

TEST(SQLHelperQuotingServers, PostgreSQLReadsBackQuotedNamesAndLiterals)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    PgConnection conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    ASSERT_EQ(PQsetClientEncoding(conn.get(), "UTF8"), 0);
    ASSERT_STREQ(PQparameterStatus(conn.get(), "standard_conforming_strings"), "on");

    for (const auto& c : Ostrel::Test::quoting_round_trips()) {
        // Column 1: a standard literal under a quoted name. Column 2: the
        // backslash-escaping literal as an E'' string. Column 3: a name that
        // is already quoted passes add_double_quote_if_needed unchanged.
        const std::string escaped = c.value ? "E" + H::add_single_quote_and_escape_slash(c.value) : "NULL";
        const std::string sql = "SELECT " + H::add_single_quote(c.value) + " AS " + H::add_double_quote(c.name) +
                                ", " + escaped + " AS \"escaped\", 1 AS " +
                                H::add_double_quote_if_needed(H::add_double_quote(c.name));
        SCOPED_TRACE(sql);
        PgResult result(PQexec(conn.get(), sql.c_str()), &PQclear);
        ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.get());
        ASSERT_EQ(PQnfields(result.get()), 3);
        EXPECT_EQ(PQfname(result.get(), 0), c.name);
        EXPECT_EQ(PQfname(result.get(), 2), c.name);
        for (int column : {0, 1}) {
            if (!c.value) {
                EXPECT_TRUE(PQgetisnull(result.get(), 0, column)) << column;
            } else {
                EXPECT_EQ(std::string(PQgetvalue(result.get(), 0, column),
                                      static_cast<size_t>(PQgetlength(result.get(), 0, column))),
                          *c.value)
                    << column;
            }
        }
    }
}

using MyConnection = std::unique_ptr<MYSQL, decltype(&mysql_close)>;
using MyResult = std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)>;

TEST(SQLHelperQuotingServers, MariaDBReadsBackBacktickNamesAndEscapedLiterals)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_MYSQL_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_MYSQL_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_MYSQL_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_MYSQL_SSL_CA");

    MyConnection conn(mysql_init(nullptr), &mysql_close);
    ASSERT_TRUE(conn);
    mysql_options(conn.get(), MYSQL_OPT_SSL_CA, ca.c_str());
    mysql_options(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    ASSERT_TRUE(mysql_real_connect(conn.get(), host.c_str(), user.c_str(), password.c_str(), nullptr,
                                   static_cast<unsigned>(std::stoul(port)), nullptr, 0))
        << mysql_error(conn.get());
    // The server's default mode: a backslash escapes inside a string literal.
    ASSERT_EQ(mysql_query(conn.get(), "SET SESSION sql_mode = DEFAULT"), 0) << mysql_error(conn.get());

    for (const auto& c : Ostrel::Test::quoting_round_trips()) {
        const std::string sql =
            "SELECT " + H::add_single_quote_and_escape_slash(c.value) + " AS " + H::add_backtick(c.name);
        SCOPED_TRACE(sql);
        ASSERT_EQ(mysql_real_query(conn.get(), sql.c_str(), sql.size()), 0) << mysql_error(conn.get());
        MyResult result(mysql_store_result(conn.get()), &mysql_free_result);
        ASSERT_TRUE(result) << mysql_error(conn.get());
        ASSERT_EQ(mysql_num_fields(result.get()), 1u);
        const MYSQL_FIELD* field = mysql_fetch_field_direct(result.get(), 0);
        EXPECT_EQ(std::string(field->name, field->name_length), c.name);
        MYSQL_ROW row = mysql_fetch_row(result.get());
        ASSERT_NE(row, nullptr);
        if (!c.value) {
            EXPECT_EQ(row[0], nullptr);
        } else {
            ASSERT_NE(row[0], nullptr);
            EXPECT_EQ(std::string(row[0], mysql_fetch_lengths(result.get())[0]), *c.value);
        }
    }
}

} // namespace
