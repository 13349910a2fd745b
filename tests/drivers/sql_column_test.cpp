#include "drivers/sql_column.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;

std::shared_ptr<SQLColumn> typed(const std::string& type_string, const std::string& name = "c")
{
    return SQLColumn::create(name, 0, 0, 0, type_string, "", "");
}

TEST(SQLColumnTest, CreateFillsOrgNameOnlyWhenEmpty)
{
    auto plain = SQLColumn::create("label", 3, 12, 25, "varchar", "", "");
    EXPECT_EQ(plain->name, "label");
    EXPECT_EQ(plain->org_name, "label");
    EXPECT_EQ(plain->index, 3);
    EXPECT_EQ(plain->size, 12u);
    EXPECT_EQ(plain->type_id, 25);
    EXPECT_EQ(plain->type_string, "varchar");
    EXPECT_EQ(plain->org_table, "");
    EXPECT_EQ(plain->scale, 0);
    EXPECT_EQ(plain->null_status, 0);
    EXPECT_TRUE(plain->buffer.empty());
    EXPECT_FALSE(plain->mysql_binary || plain->duckdb_blob || plain->is_read_only);

    auto aliased = SQLColumn::create("alias", 0, 0, 0, "int", "real_name", "users");
    EXPECT_EQ(aliased->org_name, "real_name");
    EXPECT_EQ(aliased->org_table, "users");
}

struct TypeCase {
    const char* type;
    bool numeric, money, boolean, string, json, date_time;
};

TEST(SQLColumnTest, TypeClassification)
{
    const TypeCase cases[] = {
        {"number", true, false, false, false, false, false},
        {"Number", false, false, false, false, false, false},
        {"int", false, false, false, false, false, false},
        {"money", false, true, false, false, false, false},
        {"MONEY", false, false, false, false, false, false},
        {"bool", false, false, true, false, false, false},
        {"VARCHAR", false, false, false, true, false, false},
        {"varchar(255)", false, false, false, false, false, false},
        {"character varying", false, false, false, false, false, false},
        {"bpchar", false, false, false, true, false, false},
        {"long_blob", false, false, false, true, false, false},
        {"ARRAY", false, false, false, false, true, false},
        {"_jsonb", false, false, false, false, true, false},
        {"json ", false, false, false, false, false, false},
        {"year", false, false, false, false, false, true},
        {"SmallDateTime", false, false, false, false, false, true},
        {"timestamptz", false, false, false, false, false, true},
        {"timestamp with time zone", false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto column = typed(c.type);
        EXPECT_EQ(column->is_numeric(), c.numeric);
        EXPECT_EQ(column->is_money(), c.money);
        EXPECT_EQ(column->is_bool(), c.boolean);
        EXPECT_EQ(column->is_string(), c.string);
        EXPECT_EQ(column->is_json(), c.json);
        EXPECT_EQ(column->is_date_time(), c.date_time);
    }
}

TEST(SQLColumnTest, MomentDependsOnTypeAndDriver)
{
    struct Case {
        const char* type;
        const char* driver;
        bool moment;
    };
    const Case cases[] = {
        {"timestamptz", "PostgreSQL", true},
        {"  DateTime  ", "MySQL", true},
        {"timestamp(6) with time zone", "PostgreSQL", true},
        {"timestamp with time zone", "PostgreSQL", false},
        {"datetime64(3)", "ClickHouse", true},
        {"Nullable(DateTime64(3))", "ClickHouse", true},
        {"Nullable( Date32 )", "ClickHouse", true},
        {"Nullable(DateTime64(3))", "PostgreSQL", false},
        {"year", "MySQL", false},
        {"smalldatetime", "MicrosoftSQLServer", false},
        {"_timestamptz", "PostgreSQL", true},
        {"TIMESTAMP_NS", "DuckDB", true},
        {"varchar", "MySQL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " on " + c.driver);
        EXPECT_EQ(typed(c.type)->is_moment(c.driver), c.moment);
    }
    for (const char* driver :
        {"SQLite", "LibSQL", "CloudflareD1", "Cassandra", "MongoDB", "Mongo", "Redis", "ElasticSearch"}) {
        SCOPED_TRACE(driver);
        EXPECT_FALSE(typed("timestamp")->is_moment(driver));
        EXPECT_FALSE(typed("date")->is_moment(driver));
    }
}

TEST(SQLColumnTest, SupportsNowOnlyWithoutTheFileDatabases)
{
    EXPECT_FALSE(SQLColumn::supports_now("SQLite"));
    EXPECT_FALSE(SQLColumn::supports_now("LibSQL"));
    EXPECT_FALSE(SQLColumn::supports_now("CloudflareD1"));
    EXPECT_TRUE(SQLColumn::supports_now("sqlite"));
    EXPECT_TRUE(SQLColumn::supports_now("MongoDB"));
    EXPECT_TRUE(SQLColumn::supports_now(""));
}

TEST(SQLColumnTest, SortIgnoresCaseStablyAndLeavesInput)
{
    SQLColumnList input = {typed("t", "b"), typed("t", "A"), typed("t", "a"), typed("t", "Ärzte"),
        typed("t", "zeta")};
    const SQLColumnList before = input;
    const auto sorted = SQLColumn::sort(input);
    ASSERT_EQ(sorted.size(), 5u);
    EXPECT_EQ(sorted[0], input[1]);
    EXPECT_EQ(sorted[1], input[2]);
    EXPECT_EQ(sorted[2], input[0]);
    EXPECT_EQ(sorted[3], input[4]);
    EXPECT_EQ(sorted[4], input[3]);
    EXPECT_EQ(input, before);
    EXPECT_TRUE(SQLColumn::sort({}).empty());
}

} // namespace
