#include "support/test_env.hpp"

#include <mysql.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Connection = std::unique_ptr<MYSQL, decltype(&mysql_close)>;

TEST(MariaDBServer, AcceptsPasswordUserOverVerifiedTlsAndLogsStatements)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_MYSQL_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_MYSQL_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_MYSQL_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_MYSQL_SSL_CA");
    OSTREL_REQUIRE_ENV(log_path, "OSTREL_TEST_MYSQL_LOG");

    Connection conn(mysql_init(nullptr), &mysql_close);
    ASSERT_TRUE(conn);
    my_bool verify = 1;
    mysql_options(conn.get(), MYSQL_OPT_SSL_CA, ca.c_str());
    mysql_options(conn.get(), MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    ASSERT_TRUE(mysql_real_connect(conn.get(), host.c_str(), user.c_str(), password.c_str(), nullptr,
                                   static_cast<unsigned>(std::stoul(port)), nullptr, 0))
        << mysql_error(conn.get());
    EXPECT_NE(mysql_get_ssl_cipher(conn.get()), nullptr);

    const std::string marker = Ostrel::Test::unique_name("my_marker");
    const std::string sql = "SELECT '" + marker + "', VERSION()";
    ASSERT_EQ(mysql_query(conn.get(), sql.c_str()), 0) << mysql_error(conn.get());
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(conn.get()),
                                                                   &mysql_free_result);
    ASSERT_TRUE(result);
    MYSQL_ROW row = mysql_fetch_row(result.get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row[0]), marker);
    EXPECT_NE(std::string(row[1]).find("MariaDB"), std::string::npos) << row[1];

    EXPECT_TRUE(Ostrel::Test::wait_until([&] {
        return Ostrel::Test::read_file(log_path).find(marker) != std::string::npos;
    })) << "the statement did not reach " << log_path;
}

} // namespace
