#include "models/sql_user.hpp"

#include "row_builder.hpp"
#include "support/test_env.hpp"

#include <libpq-fe.h>
#include <mysql.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Ostrel;
using namespace Ostrel::Models;

// Runs its action when the test leaves, also after a failed assertion.
struct Cleanup {
    std::function<void()> action;
    ~Cleanup() { action(); }
};

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The rows of a PostgreSQL result as the driver hands them on: text values, NULL as none.
SQLRowList pg_rows(PGresult* result)
{
    SQLRowList rows;
    for (int r = 0; r < PQntuples(result); ++r) {
        Test::NamedValues values;
        for (int c = 0; c < PQnfields(result); ++c) {
            std::optional<std::string> value;
            if (!PQgetisnull(result, r, c))
                value = std::string(PQgetvalue(result, r, c), static_cast<size_t>(PQgetlength(result, r, c)));
            values.emplace_back(PQfname(result, c), value);
        }
        rows.push_back(Test::make_row(values));
    }
    return rows;
}

TEST(SQLUserServers, PostgreSQLRoleRowsGiveCompleteUsers)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    PgConnection conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    auto exec = [&](const std::string& sql) { return PgResult(PQexec(conn.get(), sql.c_str()), &PQclear); };

    const std::string plain = Ostrel::Test::unique_name("ostrel_role_plain");
    const std::string power = Ostrel::Test::unique_name("ostrel_role_power");
    Cleanup drop{[&] {
        exec("DROP ROLE IF EXISTS " + plain);
        exec("DROP ROLE IF EXISTS " + power);
    }};
    auto made = exec("CREATE ROLE " + plain + " LOGIN");
    ASSERT_EQ(PQresultStatus(made.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn.get());
    made = exec("CREATE ROLE " + power + " LOGIN CREATEDB REPLICATION BYPASSRLS PASSWORD 'secret'");
    ASSERT_EQ(PQresultStatus(made.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn.get());

    // The role list's columns, from the catalogue view the driver reads.
    auto listed = exec("SELECT usename, usesysid, usecreatedb, usesuper, userepl, usebypassrls, passwd "
                       "FROM pg_catalog.pg_user WHERE usename IN ('" + plain + "', '" + power +
                       "') ORDER BY usename = '" + power + "'");
    ASSERT_EQ(PQresultStatus(listed.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.get());
    const SQLRowList rows = pg_rows(listed.get());
    ASSERT_EQ(rows.size(), 2u);

    auto first = SQLUser::parse_pg_row(rows[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name->value, plain);
    EXPECT_FALSE(first->pg_create_db->value || first->pg_superuser->value || first->pg_replication->value ||
                 first->pg_bypass_rls->value);

    auto second = SQLUser::parse_pg_row(rows[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name->value, power);
    EXPECT_TRUE(second->pg_create_db->value);
    EXPECT_TRUE(second->pg_replication->value);
    EXPECT_TRUE(second->pg_bypass_rls->value);
    EXPECT_FALSE(second->pg_superuser->value);
    // The password is never taken from the server.
    EXPECT_EQ(second->password->value, "");
    EXPECT_TRUE(second->is_loaded && second->is_detail_loaded);

    // The superuser the tests connect as.
    auto self = exec("SELECT usename, usecreatedb, usesuper, userepl, usebypassrls FROM pg_catalog.pg_user "
                     "WHERE usename = current_user");
    ASSERT_EQ(PQresultStatus(self.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.get());
    const SQLRowList self_rows = pg_rows(self.get());
    ASSERT_EQ(self_rows.size(), 1u);
    EXPECT_TRUE(SQLUser::parse_pg_row(self_rows[0])->pg_superuser->value);
}

using MyConnection = std::unique_ptr<MYSQL, decltype(&mysql_close)>;
using MyResult = std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)>;

SQLRowList mysql_rows(MYSQL_RES* result)
{
    SQLRowList rows;
    const unsigned count = mysql_num_fields(result);
    MYSQL_FIELD* fields = mysql_fetch_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        Test::NamedValues values;
        for (unsigned c = 0; c < count; ++c) {
            std::optional<std::string> value;
            if (row[c])
                value = std::string(row[c], lengths[c]);
            values.emplace_back(std::string(fields[c].name, fields[c].name_length), value);
        }
        rows.push_back(Test::make_row(values));
    }
    return rows;
}

TEST(SQLUserServers, MariaDBUserTableRowsFillPrivilegesAndLimits)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_MYSQL_HOST");
    OSTREL_REQUIRE_ENV(port, "OSTREL_TEST_MYSQL_PORT");
    OSTREL_REQUIRE_ENV(user, "OSTREL_TEST_MYSQL_USER");
    OSTREL_REQUIRE_ENV(password, "OSTREL_TEST_MYSQL_PASSWORD");
    OSTREL_REQUIRE_ENV(ca, "OSTREL_TEST_MYSQL_SSL_CA");

    MyConnection conn(mysql_init(nullptr), &mysql_close);
    ASSERT_TRUE(conn);
    mysql_options(conn.get(), MYSQL_OPT_SSL_CA, ca.c_str());
    ASSERT_TRUE(mysql_real_connect(conn.get(), host.c_str(), user.c_str(), password.c_str(), nullptr,
                                   static_cast<unsigned>(std::stoul(port)), nullptr, 0))
        << mysql_error(conn.get());
    auto exec = [&](const std::string& sql) { return mysql_real_query(conn.get(), sql.data(), sql.size()) == 0; };
    auto query = [&](const std::string& sql) {
        if (!exec(sql))
            return SQLRowList{};
        MyResult result(mysql_store_result(conn.get()), &mysql_free_result);
        return result ? mysql_rows(result.get()) : SQLRowList{};
    };

    const std::string name = Ostrel::Test::unique_name("ostrel_acct");
    const std::string account = "'" + name + "'@'10.1.%'";
    const std::string shop = name + "_shop";
    const std::string crm = name + "_crm";
    Cleanup drop{[&] { exec("DROP USER IF EXISTS " + account); }};
    ASSERT_TRUE(exec("CREATE USER " + account + " IDENTIFIED BY 'secret' WITH MAX_QUERIES_PER_HOUR 7 "
                     "MAX_UPDATES_PER_HOUR 3 MAX_CONNECTIONS_PER_HOUR 5 MAX_USER_CONNECTIONS 9"))
        << mysql_error(conn.get());
    ASSERT_TRUE(exec("GRANT SELECT, RELOAD, SHOW DATABASES ON *.* TO " + account)) << mysql_error(conn.get());
    ASSERT_TRUE(exec("GRANT SELECT, INSERT, ALTER ROUTINE ON `" + shop + "`.* TO " + account))
        << mysql_error(conn.get());
    ASSERT_TRUE(exec("GRANT CREATE TEMPORARY TABLES, LOCK TABLES ON `" + crm + "`.* TO " + account))
        << mysql_error(conn.get());

    const std::string where = " WHERE User = '" + name + "' AND Host = '10.1.%'";

    // The list reads names and hosts only.
    const SQLRowList listed = query("SELECT User, Host FROM mysql.user" + where);
    ASSERT_EQ(listed.size(), 1u) << mysql_error(conn.get());
    auto shallow = SQLUser::parse_mysql_row(listed[0], true);
    EXPECT_EQ(shallow->name->value, name);
    EXPECT_EQ(shallow->host->value, "10.1.%");
    EXPECT_FALSE(shallow->is_detail_loaded);

    // The full row of the user table, then the per-database rows.
    const SQLRowList detail = query("SELECT * FROM mysql.user" + where);
    ASSERT_EQ(detail.size(), 1u) << mysql_error(conn.get());
    shallow->parse_mysql_detail_row(detail[0]);
    auto full = SQLUser::parse_mysql_row(detail[0], false);
    for (const auto& parsed : {shallow, full}) {
        EXPECT_TRUE(parsed->is_detail_loaded);
        EXPECT_TRUE(parsed->get_mysql_privilege("Select_priv")->value);
        EXPECT_TRUE(parsed->get_mysql_privilege("Reload_priv")->value);
        EXPECT_TRUE(parsed->get_mysql_privilege("Show_db_priv")->value);
        EXPECT_FALSE(parsed->get_mysql_privilege("Insert_priv")->value);
        EXPECT_FALSE(parsed->get_mysql_privilege("Super_priv")->value);
        EXPECT_EQ(parsed->resource_max_questions->value, 7);
        EXPECT_EQ(parsed->resource_max_updates->value, 3);
        EXPECT_EQ(parsed->resource_max_connections->value, 5);
        EXPECT_EQ(parsed->password->value, "");
    }

    const SQLRowList dbs = query("SELECT * FROM mysql.db" + where + " ORDER BY Db");
    ASSERT_EQ(dbs.size(), 2u) << mysql_error(conn.get());
    full->parse_mysql_db_rows(dbs);
    ASSERT_EQ(full->db.size(), 2u);
    EXPECT_EQ(full->db.at(shop), (std::vector<std::string>{"ALTER ROUTINE", "INSERT", "SELECT"}));
    EXPECT_EQ(full->db.at(crm), (std::vector<std::string>{"CREATE TEMPORARY TABLES", "LOCK TABLES"}));
    EXPECT_EQ(full->db_edited, full->db);

    // The same account through the lower-case column names of information_schema.
    const SQLRowList lower = query("SELECT DISTINCT SUBSTRING_INDEX(SUBSTRING_INDEX(GRANTEE, '''', 2), '''', -1) "
                                   "AS user, '10.1.%' AS host FROM information_schema.USER_PRIVILEGES "
                                   "WHERE GRANTEE = \"'" + name + "'@'10.1.%'\"");
    ASSERT_EQ(lower.size(), 1u) << mysql_error(conn.get());
    auto from_lower = SQLUser::parse_mysql_row(lower[0], true);
    EXPECT_EQ(from_lower->name->value, name);
    EXPECT_EQ(from_lower->host->value, "10.1.%");
}

} // namespace
