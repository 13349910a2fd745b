#include "support/test_env.hpp"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

TEST(PostgreSQLServer, AcceptsPasswordLoginOverVerifiedTlsAndLogsStatements)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    OSTREL_REQUIRE_ENV(log_path, "OSTREL_TEST_PG_LOG");

    Connection conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    EXPECT_EQ(PQsslInUse(conn.get()), 1);

    const std::string marker = Ostrel::Test::unique_name("pg_marker");
    const std::string sql = "SELECT '" + marker + "'::text, current_setting('server_version_num')::int";
    Result result(PQexec(conn.get(), sql.c_str()), &PQclear);
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.get());
    EXPECT_EQ(std::string(PQgetvalue(result.get(), 0, 0)), marker);
    EXPECT_GE(std::stoi(PQgetvalue(result.get(), 0, 1)), 150000);

    EXPECT_TRUE(Ostrel::Test::wait_until([&] {
        return Ostrel::Test::read_file(log_path).find(marker) != std::string::npos;
    })) << "the statement did not reach " << log_path;
}

TEST(PostgreSQLServer, RejectsAWrongPassword)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_PG_PORT");
    const std::string conninfo =
        "host=" + host + " port=" + port + " user=postgres password=wrong dbname=postgres sslmode=require";
    Connection conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    EXPECT_EQ(PQstatus(conn.get()), CONNECTION_BAD);
    EXPECT_NE(std::string(PQerrorMessage(conn.get())).find("password authentication failed"), std::string::npos)
        << PQerrorMessage(conn.get());
}

} // namespace
