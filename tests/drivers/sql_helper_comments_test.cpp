#include "drivers/clickhouse_driver.hpp"
#include "drivers/cockroach_driver.hpp"
#include "drivers/duckdb_driver.hpp"
#include "drivers/greenplum_driver.hpp"
#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/postgresql_driver.hpp"
#include "drivers/redshift_driver.hpp"
#include "drivers/sql_helper_comments.hpp"
#include "drivers/sqlite_driver.hpp"
#include "drivers/vertica_driver.hpp"
#include "sql_item_fixture.hpp"
#include "stub_driver.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;
namespace T = Ostrel::Test;
using Ostrel::Test::StubDriver;

std::shared_ptr<SQLItem> commented(const std::string& name, SQLItemType type, const std::string& comment)
{
    auto item = T::make_item(name, type, false, "app");
    item->update_comment(comment);
    return item;
}

TEST(SQLHelperComments, WhichItemsCanCarryAComment)
{
    StubDriver<Drivers::MySQLDriver> mysql;
    StubDriver<Drivers::MariaDBDriver> mariadb;
    StubDriver<Drivers::PostgreSQLDriver> postgresql;
    StubDriver<Drivers::GreenplumDriver> greenplum;
    StubDriver<Drivers::CockroachDriver> cockroach;
    StubDriver<Drivers::RedshiftDriver> redshift;
    StubDriver<Drivers::ClickhouseDriver> clickhouse;
    StubDriver<Drivers::VerticaDriver> vertica;
    StubDriver<Drivers::SQLiteDriver> sqlite;
    StubDriver<Drivers::DuckDBDriver> duckdb;

    const SQLItemType types[] = {SQL_ITEM_TYPE_TABLE, SQL_ITEM_TYPE_VIEW, SQL_ITEM_TYPE_MATERIALIZED_VIEW,
        SQL_ITEM_TYPE_SEQUENCE, SQL_ITEM_TYPE_USER_DEFINED, SQL_ITEM_TYPE_FUNCTION};
    struct Case {
        const SQLProtocol& connection;
        std::string answers; // one letter per type above
    };
    const Case cases[] = {
        {mysql, "ynnnnn"}, {mariadb, "ynnnnn"}, {postgresql, "yyyyyn"}, {greenplum, "yyynnn"},
        {cockroach, "yyynnn"}, {redshift, "yyynnn"}, {clickhouse, "yyynnn"}, {vertica, "yyynnn"},
        {sqlite, "nnnnnn"}, {duckdb, "nnnnnn"},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        for (size_t t = 0; t < std::size(types); ++t)
            EXPECT_EQ(H::can_comment_item(cases[c].connection, types[t]), cases[c].answers[t] == 'y')
                << "driver " << c << " type " << types[t];
    }
}

TEST(SQLHelperComments, StatementTexts)
{
    StubDriver<Drivers::MySQLDriver> mysql;
    StubDriver<Drivers::MariaDBDriver> mariadb;
    StubDriver<Drivers::PostgreSQLDriver> postgresql;
    StubDriver<Drivers::GreenplumDriver> greenplum;
    StubDriver<Drivers::CockroachDriver> cockroach;
    StubDriver<Drivers::VerticaDriver> vertica;
    StubDriver<Drivers::ClickhouseDriver> clickhouse;

    auto table = commented("t", SQL_ITEM_TYPE_TABLE, "it's a\\b");
    auto view = commented("v", SQL_ITEM_TYPE_VIEW, "x");
    auto sequence = commented("s", SQL_ITEM_TYPE_SEQUENCE, "n");
    auto domain = commented("d", SQL_ITEM_TYPE_USER_DEFINED, "dom");
    domain->user_type = SQLUserType::create("DOMAIN", "d");
    auto cleared = T::make_item("c", SQL_ITEM_TYPE_TABLE, false, "app");
    cleared->comment = "old";
    cleared->update_comment("");
    auto renamed = commented("old_name", SQL_ITEM_TYPE_TABLE, "r");
    renamed->update_name("new_name");
    auto new_view = commented("nv", SQL_ITEM_TYPE_VIEW, "fresh");
    new_view->will_insert = true;
    new_view->update_name("ignored");

    struct Case {
        SQLProtocol& connection;
        std::shared_ptr<SQLItem> item;
        std::optional<std::string> statement;
    };
    const Case cases[] = {
        {mysql, table, "ALTER TABLE `app`.`t` COMMENT = 'it''s a\\\\b';"},
        {mariadb, renamed, "ALTER TABLE `app`.`new_name` COMMENT = 'r';"},
        {mysql, view, std::nullopt},
        {postgresql, table, "COMMENT ON TABLE \"app\".\"t\" IS E'it''s a\\\\b';"},
        {postgresql, cleared, "COMMENT ON TABLE \"app\".\"c\" IS '';"},
        {postgresql, sequence, "COMMENT ON SEQUENCE \"app\".\"s\" IS 'n';"},
        {postgresql, domain, "COMMENT ON DOMAIN \"app\".\"d\" IS 'dom';"},
        {postgresql, new_view, "COMMENT ON VIEW \"app\".\"nv\" IS 'fresh';"},
        {greenplum, table, "COMMENT ON TABLE \"app\".\"t\" IS 'it''s a\\b';"},
        {greenplum, sequence, std::nullopt},
        {cockroach, view, "COMMENT ON VIEW \"app\".\"v\" IS 'x';"},
        {vertica, renamed, "COMMENT ON TABLE \"app\".\"new_name\" IS 'r';"},
        {clickhouse, table, "ALTER TABLE \"app\".\"t\" MODIFY COMMENT 'it''s a\\\\b'"},
        {clickhouse, view, "ALTER TABLE \"app\".\"v\" MODIFY COMMENT 'x'"},
    };
    for (const auto& c : cases) {
        std::optional<SQLLiteralError> error;
        EXPECT_EQ(H::table_comment_query(c.connection, c.item, &error), c.statement) << c.item->name;
        EXPECT_FALSE(error);
    }
}

TEST(SQLHelperComments, AppendOnlyChangedComments)
{
    StubDriver<Drivers::PostgreSQLDriver> postgresql;
    auto back_to_stored = T::make_item("t");
    back_to_stored->comment = "same";
    back_to_stored->update_comment("other");
    back_to_stored->update_comment("same");
    auto unchanged = T::make_item("u");
    auto function = commented("f", SQL_ITEM_TYPE_FUNCTION, "no");
    auto changed = commented("t2", SQL_ITEM_TYPE_TABLE, "yes");

    SQLStatementList queries = {"before"};
    std::optional<SQLLiteralError> error;
    for (const auto& item : {back_to_stored, unchanged, function, changed})
        EXPECT_TRUE(H::append_comment_query(queries, postgresql, item, &error));
    EXPECT_EQ(queries, (SQLStatementList{"before", "COMMENT ON TABLE \"app\".\"t2\" IS 'yes';"}));
    EXPECT_FALSE(error);
}

TEST(SQLHelperComments, RedshiftLiteralFailureStopsTheAppend)
{
    StubDriver<Drivers::RedshiftDriver> redshift;
    auto table = commented("t", SQL_ITEM_TYPE_TABLE, "x");
    SQLStatementList queries;
    std::optional<SQLLiteralError> error;
    EXPECT_EQ(H::table_comment_query(redshift, table, &error), std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, SQL_LITERAL_ERROR_NOT_CONNECTED);

    error.reset();
    EXPECT_FALSE(H::append_comment_query(queries, redshift, table, &error));
    EXPECT_TRUE(queries.empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Connection is closed");
    // An item Redshift cannot comment on needs no literal.
    EXPECT_TRUE(H::append_comment_query(queries, redshift, commented("s", SQL_ITEM_TYPE_SEQUENCE, "x"), &error));
}

} // namespace
