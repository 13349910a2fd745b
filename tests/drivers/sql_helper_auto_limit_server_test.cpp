#include "drivers/sql_helper.hpp"
#include "support/test_env.hpp"

#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;

// The table holds more rows than the limit; "{t}" stands for its name.
constexpr int table_rows = 250;
constexpr int row_limit = 100;

struct ServerCase {
    const char* statement;
    int rows;         // rows the sent statement returns
    bool is_limit;
};

// Statements every one of the three databases runs.
const std::vector<ServerCase> common_cases = {
    {"SELECT * FROM {t}", row_limit, true},
    {"select * from {t};", row_limit, true},
    {"SELECT id FROM {t} ORDER BY id DESC", row_limit, true},
    {"SELECT * FROM {t} WHERE id IN (SELECT id FROM {t})", row_limit, true},
    {"SELECT * FROM (SELECT * FROM {t}) s", row_limit, true},
    {"SELECT * FROM {t} UNION ALL SELECT * FROM {t}", row_limit, true},
    {"SELECT * FROM {t} -- all rows", row_limit, true},
    {"SELECT *\nFROM {t} WHERE id > 0 /* tail */", row_limit, true},
    {"-- list\nSELECT * FROM {t}", row_limit, true},
    {"/* all */ SELECT * FROM {t};\n", row_limit, true},
    {"SELECT * FROM {t} LIMIT 5", 5, false},
    {"select * from {t} limit 5 offset 10;", 5, false},
    {"SELECT * FROM {t} WHERE id < 3", 2, true},
};

std::string with_table(const std::string& statement, const std::string& table)
{
    std::string out = statement;
    for (size_t at = out.find("{t}"); at != std::string::npos; at = out.find("{t}", at + table.size()))
        out.replace(at, 3, table);
    return out;
}

// Runs every case's rewritten statement through `run`, which returns the
// number of rows, or nothing with the server's message in `error`.
void check_cases(const std::vector<ServerCase>& cases, const std::string& table,
                 const std::function<std::optional<int>(const std::string&, std::string&)>& run)
{
    for (const auto& c : cases) {
        const std::string statement = with_table(c.statement, table);
        auto query = H::get_query_with_limit(statement, row_limit, true);
        SCOPED_TRACE(query->final_query());
        EXPECT_EQ(query->is_limit(), c.is_limit);
        std::string error;
        const std::optional<int> rows = run(query->final_query(), error);
        ASSERT_TRUE(rows.has_value()) << error;
        EXPECT_EQ(*rows, c.rows);
    }
}

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

TEST(SQLHelperAutoLimitServers, PostgreSQLRunsLimitedStatements)
{
    OSTREL_REQUIRE_ENV(conninfo, "OSTREL_TEST_PG");
    PgConnection conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());

    // A temporary table belongs to this session alone.
    const std::string table = Ostrel::Test::unique_name("capped_rows");
    const std::string create = "CREATE TEMPORARY TABLE " + table + " AS SELECT g AS id FROM generate_series(1, " +
                               std::to_string(table_rows) + ") g";
    PgResult created(PQexec(conn.get(), create.c_str()), &PQclear);
    ASSERT_EQ(PQresultStatus(created.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn.get());

    std::vector<ServerCase> cases = common_cases;
    cases.push_back({"(SELECT * FROM {t})", row_limit, true});
    cases.push_back({"SELECT * FROM generate_series(1, 1000)", row_limit, true});
    check_cases(cases, table, [&](const std::string& sql, std::string& error) -> std::optional<int> {
        PgResult result(PQexec(conn.get(), sql.c_str()), &PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            error = PQerrorMessage(conn.get());
            return std::nullopt;
        }
        return PQntuples(result.get());
    });
}

using MyConnection = std::unique_ptr<MYSQL, decltype(&mysql_close)>;
using MyResult = std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)>;

TEST(SQLHelperAutoLimitServers, MariaDBRunsLimitedStatements)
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

    auto exec = [&](const std::string& sql) {
        return mysql_real_query(conn.get(), sql.data(), sql.size()) == 0;
    };
    const std::string database = Ostrel::Test::unique_name("ostrel_auto_limit");
    ASSERT_TRUE(exec("CREATE DATABASE " + database)) << mysql_error(conn.get());
    struct Drop {
        std::function<void()> action;
        ~Drop() { action(); }
    } drop{[&] { exec("DROP DATABASE IF EXISTS " + database); }};
    ASSERT_TRUE(exec("USE " + database)) << mysql_error(conn.get());
    ASSERT_TRUE(exec("CREATE TABLE t (id INT PRIMARY KEY)")) << mysql_error(conn.get());
    ASSERT_TRUE(exec("INSERT INTO t SELECT seq FROM seq_1_to_" + std::to_string(table_rows)))
        << mysql_error(conn.get());

    std::vector<ServerCase> cases = common_cases;
    cases.push_back({"(SELECT * FROM {t})", row_limit, true});
    cases.push_back({"SELECT * FROM {t} # all rows", row_limit, true});
    cases.push_back({"SELECT seq FROM seq_1_to_1000", row_limit, true});
    check_cases(cases, "t", [&](const std::string& sql, std::string& error) -> std::optional<int> {
        if (!exec(sql)) {
            error = mysql_error(conn.get());
            return std::nullopt;
        }
        MyResult result(mysql_store_result(conn.get()), &mysql_free_result);
        if (!result) {
            error = "no result set";
            return std::nullopt;
        }
        return static_cast<int>(mysql_num_rows(result.get()));
    });
}

TEST(SQLHelperAutoLimitServers, SQLiteRunsLimitedStatements)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    const std::string create = "CREATE TABLE t (id INTEGER PRIMARY KEY);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(table_rows) + ") INSERT INTO t SELECT i FROM n;";
    ASSERT_EQ(sqlite3_exec(db.get(), create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db.get());

    check_cases(common_cases, "t", [&](const std::string& sql, std::string& error) -> std::optional<int> {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, &tail) != SQLITE_OK) {
            error = sqlite3_errmsg(db.get());
            return std::nullopt;
        }
        int rows = 0;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(stmt);
        if (step != SQLITE_DONE) {
            error = sqlite3_errmsg(db.get());
            return std::nullopt;
        }
        // Nothing but blanks may follow the one statement.
        if (std::string(tail).find_first_not_of(" \t\n") != std::string::npos) {
            error = std::string("left over: ") + tail;
            return std::nullopt;
        }
        return rows;
    });
}

} // namespace
