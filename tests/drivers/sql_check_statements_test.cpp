#include "dialect_test_driver.hpp"
#include "drivers/sql_check.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "models/driver_model.hpp"
#include "warning_capture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::DialectTestDriver;
using Text = std::optional<std::string>;
using Checks = std::vector<std::shared_ptr<SQLCheck>>;

std::shared_ptr<SQLCheck> check(const std::string& name, std::vector<std::string> columns,
                                const std::string& definition, bool read_only = false)
{
    return SQLCheck::create(name, std::move(columns), definition, read_only);
}

std::vector<std::string> column_names(const SQLColumnList& columns)
{
    std::vector<std::string> out;
    for (const auto& column : columns) {
        out.push_back(column->name);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The check page's result

TEST(SQLCheckResult, OneRowPerCheck)
{
    auto driver = Models::DriverModel::create(nullptr);
    const auto result = SQLCheck::checks_result(
        {check("positive", {"a", "b"}, "CHECK ((a > 0))"), check("", {}, "1 = 1", true)}, driver);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(result->message, Text(""));
    EXPECT_EQ(result->driver, driver);
    ASSERT_TRUE(result->columns);
    EXPECT_EQ(column_names(*result->columns), (std::vector<std::string> {"check_name", "column_name", "definition"}));
    for (size_t i = 0; i < 3; ++i) {
        const auto& column = (*result->columns)[i];
        EXPECT_EQ(column->index, static_cast<int32_t>(i));
        EXPECT_EQ(column->type_string, "text");
        EXPECT_EQ(column->size, 0u);
        EXPECT_EQ(column->type_id, 0);
        EXPECT_EQ(column->org_name, "");
        EXPECT_EQ(column->org_table, "");
    }
    ASSERT_TRUE(result->rows);
    ASSERT_EQ(result->rows->size(), 2u);
    EXPECT_EQ(result->rows_count, 2);

    const auto& first = (*result->rows)[0];
    EXPECT_EQ(first->cols, result->columns);
    EXPECT_EQ(first->raw_name("check_name"), Text("positive"));
    EXPECT_EQ(first->raw_name("column_name"), Text("a, b"));
    EXPECT_EQ(first->raw_name("definition"), Text("a > 0"));
    EXPECT_FALSE(first->is_read_only);

    const auto& second = (*result->rows)[1];
    EXPECT_EQ(second->cols, result->columns);
    EXPECT_EQ(second->raw_name("check_name"), Text(""));
    EXPECT_EQ(second->raw_name("column_name"), Text(""));
    EXPECT_TRUE(second->is_read_only);

    const auto empty = SQLCheck::checks_result({}, driver);
    EXPECT_EQ(empty->columns->size(), 3u);
    EXPECT_TRUE(empty->rows->empty());
    EXPECT_EQ(empty->rows_count, 0);
}

// ---------------------------------------------------------------------------
// The "check" column of a structure result

// A structure result of the columns named `rows`, described by `columns`
// (indices 0, 1, ...), every row sharing the result's column list.
std::shared_ptr<SQLResult> structure(const std::vector<std::string>& columns, const std::vector<std::string>& rows)
{
    auto result = SQLResult::create();
    result->columns = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < columns.size(); ++i) {
        result->columns->push_back(SQLColumn::create(columns[i], static_cast<int32_t>(i), 0, 0, "text", "", ""));
    }
    result->rows = SQLRowList {};
    for (const auto& name : rows) {
        auto row = SQLRow::create();
        row->cols = result->columns;
        for (size_t i = 0; i < columns.size(); ++i) {
            row->fields.set(static_cast<uint32_t>(i), SQLField::create(i == 0 ? name : "x"));
        }
        result->rows->push_back(row);
    }
    return result;
}

std::vector<Text> check_values(const SQLResult& result)
{
    std::vector<Text> out;
    for (const auto& row : *result.rows) {
        out.push_back(row->raw_name("check"));
    }
    return out;
}

TEST(SQLCheckStructure, CheckColumnGoesAfterIsNullableWithTheNextIndex)
{
    const std::vector<std::string> described = {"column_name", "data_type", "is_nullable", "default", "extra", "comment"};
    auto result = structure(described, {"a", "b"});
    const auto old_columns = result->columns;
    SQLCheck::add_check_column(result, {check("pos", {"b"}, "b > 0")});

    EXPECT_EQ(column_names(*result->columns),
              (std::vector<std::string> {"column_name", "data_type", "is_nullable", "check", "default", "extra", "comment"}));
    EXPECT_EQ((*result->columns)[3]->index, 6);
    EXPECT_NE(result->columns, old_columns);
    EXPECT_EQ(old_columns->size(), 6u) << "the old list is left alone";
    EXPECT_EQ((*old_columns)[0], (*result->columns)[0]) << "column objects are shared";
    for (const auto& row : *result->rows) {
        EXPECT_EQ(column_names(row->columns()), column_names(*result->columns));
    }
    EXPECT_EQ(check_values(*result), (std::vector<Text> {std::nullopt, Text("b > 0")}));

    auto without = structure({"column_name", "data_type"}, {"a"});
    SQLCheck::add_check_column(without, {check("pos", {"a"}, "a > 0")});
    EXPECT_EQ(column_names(*without->columns), (std::vector<std::string> {"column_name", "data_type", "check"}));
    EXPECT_EQ(check_values(*without), (std::vector<Text> {Text("a > 0")}));
}

TEST(SQLCheckStructure, IndexIsAboveTheIndicesOfRowsToo)
{
    auto result = structure({"column_name", "is_nullable"}, {"a"});
    auto& row = (*result->rows)[0];
    auto own = std::make_shared<SQLColumnList>(*result->columns);
    own->push_back(SQLColumn::create("hidden", 9, 0, 0, "text", "", ""));
    row->cols = own;
    SQLCheck::add_check_column(result, {check("c", {"a"}, "a <> 0")});
    const auto check_column = row->column_by_name("check");
    ASSERT_TRUE(check_column);
    EXPECT_EQ(check_column->index, 10);
    EXPECT_EQ(column_names(row->columns()), (std::vector<std::string> {"column_name", "is_nullable", "check", "hidden"}));
    EXPECT_EQ(row->raw(10), Text("a <> 0"));
}

TEST(SQLCheckStructure, SecondCallRefillsTheSameColumn)
{
    auto result = structure({"column_name", "is_nullable"}, {"a", "b"});
    SQLCheck::add_check_column(result, {check("c", {"a"}, "a > 0")});
    SQLCheck::add_check_column(result, {check("d", {"b"}, "b > 1")});
    EXPECT_EQ(column_names(*result->columns), (std::vector<std::string> {"column_name", "is_nullable", "check"}));
    EXPECT_EQ(check_values(*result), (std::vector<Text> {std::nullopt, Text("b > 1")}));
    EXPECT_EQ((*result->rows)[0]->cols, result->columns) << "rows keep sharing the result's list";
}

TEST(SQLCheckStructure, PlacementRules)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Checks checks;
        std::vector<Text> expected;
    };
    const std::vector<Case> cases = {
        {"exact matches before case-insensitive ones", {"a", "A"},
         {check("c1", {"A"}, "x"), check("c2", {"a"}, "y")}, {Text("y"), Text("x")}},
        {"case ignored when nothing matches exactly", {"a", "A"}, {check("c1", {"A"}, "x")},
         {Text("x"), std::nullopt}},
        {"unicode lower case", {"ÉTAT"}, {check("c", {"état"}, "n")}, {Text("n")}},
        {"two checks on one column: the first", {"a"}, {check("c1", {"a"}, "x"), check("c2", {"a"}, "y")},
         {Text("x")}},
        {"a check on two columns is never shown", {"a", "b"}, {check("c", {"a", "b"}, "a < b")},
         {std::nullopt, std::nullopt}},
        {"a check without columns is never shown", {"a"}, {check("c", {}, "1 = 1")}, {std::nullopt}},
        {"a check is shown on one row only", {"a", "a"}, {check("c", {"a"}, "x")}, {Text("x"), std::nullopt}},
        {"unnamed checks each find their column", {"a", "b"},
         {check("", {"a"}, "a > 0"), check("", {"b"}, "b > 0")}, {Text("a > 0"), Text("b > 0")}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto result = structure({"column_name", "is_nullable"}, k.rows);
        SQLCheck::add_check_column(result, k.checks);
        EXPECT_EQ(check_values(*result), k.expected);
    }
}

TEST(SQLCheckStructure, FailedOrIncompleteResultsAreLeftAlone)
{
    auto failed = structure({"column_name"}, {"a"});
    failed->status = SQL_RESULT_STATUS_ERROR;
    SQLCheck::add_check_column(failed, {check("c", {"a"}, "a > 0")});
    EXPECT_EQ(failed->columns->size(), 1u);

    auto no_rows = structure({"column_name"}, {});
    no_rows->rows.reset();
    SQLCheck::add_check_column(no_rows, {});
    EXPECT_EQ(no_rows->columns->size(), 1u);

    auto no_columns = SQLResult::create();
    no_columns->rows = SQLRowList {};
    SQLCheck::add_check_column(no_columns, {});
    EXPECT_FALSE(no_columns->columns);
}

TEST(SQLCheckStructure, NewTableColumnAndTypedCondition)
{
    auto columns = std::make_shared<SQLColumnList>();
    SQLCheck::add_new_table_column(columns);
    ASSERT_EQ(columns->size(), 1u);
    EXPECT_EQ((*columns)[0]->name, "check");
    EXPECT_EQ((*columns)[0]->index, 0);

    auto grid = std::make_shared<SQLColumnList>();
    grid->push_back(SQLColumn::create("column_name", 0, 0, 0, "text", "", ""));
    grid->push_back(SQLColumn::create("data_type", 4, 0, 0, "text", "", ""));
    SQLCheck::add_new_table_column(grid);
    SQLCheck::add_new_table_column(grid);
    ASSERT_EQ(grid->size(), 3u);
    EXPECT_EQ((*grid)[2]->name, "check");
    EXPECT_EQ((*grid)[2]->index, 5);

    auto row = SQLRow::create_empty_row(grid);
    EXPECT_EQ(SQLCheck::new_column_check(row), "");
    row->update_name("check", "  price > 0 \n");
    EXPECT_EQ(SQLCheck::new_column_check(row), "price > 0");
    EXPECT_EQ(SQLCheck::new_column_check(SQLRow::create()), "");
}

// ---------------------------------------------------------------------------
// Statements

// A row of the check page as loaded.
std::shared_ptr<SQLRow> loaded(const Text& name, const Text& definition)
{
    auto result = SQLCheck::checks_result({}, nullptr);
    auto row = SQLRow::create();
    row->cols = result->columns;
    row->fields.set(0, SQLField::create(name));
    row->fields.set(1, SQLField::create(""));
    row->fields.set(2, SQLField::create(definition));
    return row;
}

const SQLCheckQuote backtick = [](const std::string& name) { return SQLHelper::add_backtick(name); };

TEST(SQLCheckStatements, AddStatement)
{
    struct Case {
        const char* what;
        Text name;
        Text definition;
        std::string default_name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"named", "pos", "a > 0", "", "ALTER TABLE `t` ADD CONSTRAINT `pos` CHECK (a > 0);"},
        {"trimmed as typed", "  pos\t", "\n (a > 0) ", "", "ALTER TABLE `t` ADD CONSTRAINT `pos` CHECK ((a > 0));"},
        {"blank name, no default", " ", "a > 0", "", "ALTER TABLE `t` ADD CHECK (a > 0);"},
        {"absent name, default name", std::nullopt, "a > 0", "t_check",
         "ALTER TABLE `t` ADD CONSTRAINT `t_check` CHECK (a > 0);"},
        {"quote in the name", "a`b", "a > 0", "", "ALTER TABLE `t` ADD CONSTRAINT `a``b` CHECK (a > 0);"},
        {"blank definition", "pos", "  ", "", ""},
        {"absent definition", "pos", std::nullopt, "t_check", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(SQLCheck::add_query(loaded(k.name, k.definition), "`t`", k.default_name, backtick), k.expected);
    }

    // The current (edited) values count.
    auto row = loaded("pos", "a > 0");
    row->update_name("check_name", "pos2");
    row->update_name("definition", "a >= 0");
    EXPECT_EQ(SQLCheck::add_query(row, "`t`", "", backtick), "ALTER TABLE `t` ADD CONSTRAINT `pos2` CHECK (a >= 0);");
}

TEST(SQLCheckStatements, DropStatementUsesTheStoredName)
{
    EXPECT_EQ(SQLCheck::drop_query(loaded("pos", "a > 0"), "`s`.`t`", "CHECK", backtick),
              "ALTER TABLE `s`.`t` DROP CHECK `pos`;");
    auto renamed = loaded("pos", "a > 0");
    renamed->update_name("check_name", "other");
    EXPECT_EQ(SQLCheck::drop_query(renamed, "`t`", "CONSTRAINT", backtick), "ALTER TABLE `t` DROP CONSTRAINT `pos`;");
    EXPECT_EQ(SQLCheck::drop_query(loaded(" pos ", "x"), "`t`", "CHECK", backtick), "ALTER TABLE `t` DROP CHECK ` pos `;");

    auto unnamed = loaded("", "a > 0");
    unnamed->update_name("check_name", "typed");
    EXPECT_EQ(SQLCheck::drop_query(unnamed, "`t`", "CHECK", backtick), "");
    EXPECT_EQ(SQLCheck::drop_query(loaded(std::nullopt, "a > 0"), "`t`", "CHECK", backtick), "");
}

struct AlterFixture {
    std::shared_ptr<Models::DriverModel> facade = Models::DriverModel::create(nullptr);
    std::shared_ptr<SQLItem> item = SQLItem::create("shop", "orders", SQL_ITEM_TYPE_TABLE, false, facade);
    std::shared_ptr<SQLRow> r1 = loaded("c1", "a > 0");
    std::shared_ptr<SQLRow> r2 = loaded("c2", "b > 0");
    std::shared_ptr<SQLRow> r3 = loaded(std::nullopt, std::nullopt);

    AlterFixture()
    {
        r1->update_name("definition", "a > 1");
        r2->will_delete = true;
        r3->will_insert = true;
        r3->update_name("check_name", "c3");
        r3->update_name("definition", "c > 0");
        item->will_update_checks = {r1, r2};
        item->will_insert_checks = {r3};
    }
};

TEST(SQLCheckStatements, AlterQueriesDropFirstThenAddPerDialect)
{
    struct Case {
        DialectTestDriver::Dialect dialect;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {DialectTestDriver::MYSQL,
         {"ALTER TABLE `shop`.`orders` DROP CHECK `c1`;", "ALTER TABLE `shop`.`orders` DROP CHECK `c2`;",
          "ALTER TABLE `shop`.`orders` ADD CONSTRAINT `c1` CHECK (a > 1);",
          "ALTER TABLE `shop`.`orders` ADD CONSTRAINT `c3` CHECK (c > 0);"}},
        {DialectTestDriver::MARIADB,
         {"ALTER TABLE `shop`.`orders` DROP CONSTRAINT `c1`;", "ALTER TABLE `shop`.`orders` DROP CONSTRAINT `c2`;",
          "ALTER TABLE `shop`.`orders` ADD CONSTRAINT `c1` CHECK (a > 1);",
          "ALTER TABLE `shop`.`orders` ADD CONSTRAINT `c3` CHECK (c > 0);"}},
        {DialectTestDriver::POSTGRESQL,
         {"ALTER TABLE \"shop\".\"orders\" DROP CONSTRAINT \"c1\";",
          "ALTER TABLE \"shop\".\"orders\" DROP CONSTRAINT \"c2\";",
          "ALTER TABLE \"shop\".\"orders\" ADD CONSTRAINT \"c1\" CHECK (a > 1);",
          "ALTER TABLE \"shop\".\"orders\" ADD CONSTRAINT \"c3\" CHECK (c > 0);"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.dialect);
        AlterFixture f;
        auto driver = std::make_shared<DialectTestDriver>(k.dialect);
        EXPECT_EQ(SQLCheck::alter_queries(driver, f.item), k.expected);
    }
}

TEST(SQLCheckStatements, AlterQueriesSkipEmptyStatements)
{
    AlterFixture f;
    auto unnamed = loaded("", "d > 0"); // cannot be dropped, is added again
    auto blank = loaded("c4", "e > 0");
    blank->update_name("definition", " "); // dropped, nothing to add
    f.item->will_update_checks = {unnamed, blank};
    auto nothing = loaded(std::nullopt, std::nullopt);
    nothing->will_insert = true;
    f.item->will_insert_checks = {nothing};
    auto driver = std::make_shared<DialectTestDriver>(DialectTestDriver::POSTGRESQL);
    EXPECT_EQ(SQLCheck::alter_queries(driver, f.item),
              (std::vector<std::string> {"ALTER TABLE \"shop\".\"orders\" DROP CONSTRAINT \"c4\";",
                                         "ALTER TABLE \"shop\".\"orders\" ADD CHECK (d > 0);"}));
}

TEST(SQLCheckStatements, ClickHouseNamesAnUnnamedCheckAfterTheTable)
{
    AlterFixture f;
    f.r3->update_name("check_name", "");
    f.item->will_update_checks.clear();
    f.item->update_name("orders2");
    auto driver = std::make_shared<DialectTestDriver>(DialectTestDriver::CLICKHOUSE);
    EXPECT_EQ(SQLCheck::alter_queries(driver, f.item),
              (std::vector<std::string> {"ALTER TABLE \"orders\" ADD CONSTRAINT \"orders2_check\" CHECK (c > 0);"}));
}

TEST(SQLCheckStatements, NoStatementsForADroppedTableOrADriverThatCannotEdit)
{
    for (auto support : {SQL_CHECK_SUPPORT_READ_ONLY, SQL_CHECK_SUPPORT_UNSUPPORTED}) {
        AlterFixture f;
        auto driver = std::make_shared<DialectTestDriver>(DialectTestDriver::POSTGRESQL);
        driver->support = support;
        EXPECT_TRUE(SQLCheck::alter_queries(driver, f.item).empty()) << support;
    }
    AlterFixture f;
    f.item->will_delete = true;
    EXPECT_TRUE(SQLCheck::alter_queries(std::make_shared<DialectTestDriver>(DialectTestDriver::MYSQL), f.item).empty());
    // The interface's defaults give no support at all.
    AlterFixture g;
    EXPECT_TRUE(SQLCheck::alter_queries(std::make_shared<Ostrel::Test::FakeSQLDriver>(), g.item).empty());
}

TEST(SQLCheckStatements, MissingArgumentsAreReported)
{
    Ostrel::Test::WarningCapture warnings;
    AlterFixture f;
    EXPECT_TRUE(SQLCheck::alter_queries(nullptr, f.item).empty());
    EXPECT_TRUE(warnings.single_message_contains("connection != NULL"));
    EXPECT_TRUE(SQLCheck::alter_queries(std::make_shared<Ostrel::Test::FakeSQLDriver>(), nullptr).empty());
    EXPECT_NE(warnings.messages().back().find("item != NULL"), std::string::npos);
    EXPECT_EQ(SQLCheck::add_query(nullptr, "t", "", backtick), "");
    EXPECT_EQ(SQLCheck::drop_query(nullptr, "t", "CHECK", backtick), "");
    EXPECT_EQ(SQLCheck::new_column_check(nullptr), "");
    SQLCheck::add_check_column(nullptr, {});
    EXPECT_NE(warnings.messages().back().find("_result_ != NULL"), std::string::npos);
    SQLCheck::fill_check_column(nullptr, 0, {});
    SQLCheck::add_new_table_column(nullptr);
    EXPECT_NE(warnings.messages().back().find("columns != NULL"), std::string::npos);
    EXPECT_EQ(warnings.messages().size(), 8u);
}

} // namespace
