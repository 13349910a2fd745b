#include "drivers/sql_helper_filters.hpp"

#include "drivers/sql_helper_document_filters.hpp"
#include "drivers/fake_sql_driver.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/warning_capture.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/filter_model.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
namespace {

// Writes "<column> <op> <value>" for every column, a blank condition for a
// column named "blank", and records whether a column description came along.
class ConditionDriver : public Test::FakeSQLDriver {
public:
    std::vector<std::string> asked;
    std::vector<bool> described;

    std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column,
                              const std::string& op, const std::optional<std::string>& val) override
    {
        asked.push_back(column);
        described.push_back(col != nullptr);
        if (column == "blank")
            return " \t\n";
        return column + " " + op + " " + val.value_or("NULL");
    }
};

class SQLHelperFiltersTest : public ::testing::Test {
protected:
    std::shared_ptr<ConditionDriver> driver = std::make_shared<ConditionDriver>();
    std::shared_ptr<Models::DriverModel> facade;
    std::shared_ptr<SQLItem> item;

    void connect(const std::string& driver_name, const std::vector<std::string>& columns)
    {
        auto conn = Models::ConnectionModel::create();
        conn->set_db_driver(driver_name);
        facade = Models::DriverModel::create(conn);
        facade->connection = driver;
        item = SQLItem::create("public", "t", SQL_ITEM_TYPE_TABLE, false, facade);
        for (size_t i = 0; i < columns.size(); ++i)
            item->cached_columns.push_back(
                SQLColumn::create(columns[i], static_cast<int32_t>(i), 0, 0, "varchar", "", "t"));
    }

    static std::shared_ptr<Models::FilterModel> filter(const std::string& column, const std::string& op,
                                                       std::optional<std::string> content)
    {
        auto f = Models::FilterModel::create(column, op);
        f->set_content(std::move(content));
        return f;
    }

    std::optional<std::string> any(const std::string& op = "=", const std::string& val = "v")
    {
        return SQLHelper::get_any_column_condition(item, item->cached_columns, op, val);
    }
};

TEST_F(SQLHelperFiltersTest, RawSqlIsTheContentExceptOnRedis)
{
    connect("PostgreSQL", {"a"});
    EXPECT_EQ(SQLHelper::get_condition(item, filter("Raw SQL", "=", "a > 1 OR 1=1")), "a > 1 OR 1=1");
    EXPECT_EQ(SQLHelper::get_condition(item, filter("Raw SQL", "=", "")), "");
    connect("Redis", {"a"});
    EXPECT_EQ(SQLHelper::get_condition(item, filter("Raw SQL", "=", "GET x")), "");
    EXPECT_TRUE(driver->asked.empty());
}

TEST_F(SQLHelperFiltersTest, NamedColumnReachesTheDriverWithOrWithoutItsDescription)
{
    connect("MySQL", {"a", "b"});
    EXPECT_EQ(SQLHelper::get_condition(item, filter("b", "LIKE", "x%")), "b LIKE x%");
    EXPECT_EQ(SQLHelper::get_condition(item, filter("gone", "IS NULL", std::nullopt)), "gone IS NULL NULL");
    EXPECT_EQ(driver->asked, (std::vector<std::string>{"b", "gone"}));
    EXPECT_EQ(driver->described, (std::vector<bool>{true, false}));
}

TEST_F(SQLHelperFiltersTest, AnyColumnJoinsPerDriverLanguage)
{
    struct Case {
        const char* driver;
        std::vector<std::string> columns;
        const char* expected;
    };
    const Case cases[] = {
        {"PostgreSQL", {}, ""},
        {"PostgreSQL", {"blank", "blank"}, ""},
        {"PostgreSQL", {"blank", "a"}, "a = v"},
        {"PostgreSQL", {"a", "blank", "b"}, "((a = v) OR (b = v))"},
        {"Redis", {"blank", "a", "b"}, "a = v"},
        {"MongoDB", {"a", "b"}, "\"$or\":[{a = v},{b = v}]"},
        {"MongoDB", {"a"}, "\"$or\":[{a = v}]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " over " + std::to_string(c.columns.size()) + " columns");
        connect(c.driver, c.columns);
        EXPECT_EQ(any(), c.expected);
    }

    // The filter bar's pseudo-column goes the same way over the cached columns.
    connect("SQLite", {"a", "b"});
    EXPECT_EQ(SQLHelper::get_condition(item, filter("Any column", "=", "v")), "((a = v) OR (b = v))");
}

TEST_F(SQLHelperFiltersTest, ElasticsearchGetsAShouldQuery)
{
    class JsonDriver : public ConditionDriver {
    public:
        std::string get_condition(const std::shared_ptr<SQLColumn>&, const std::string& column,
                                  const std::string&, const std::optional<std::string>& val) override
        {
            return "{\"term\":{\"" + column + "\":\"" + val.value_or("") + "\"}}";
        }
    };
    driver = std::make_shared<JsonDriver>();
    connect("ElasticSearch", {"a", "b"});
    EXPECT_EQ(any(), SQLHelper::get_elasticsearch_filters(
                         {"{\"term\":{\"a\":\"v\"}}", "{\"term\":{\"b\":\"v\"}}"}, true));
}

TEST_F(SQLHelperFiltersTest, DuckDBHandlesItsOwnOperatorsFirst)
{
    connect("DuckDB", {"a", "b"});
    auto contains = any("Contains", "x");
    ASSERT_TRUE(contains);
    EXPECT_NE(contains->find("CAST(\"a\" AS VARCHAR)"), std::string::npos) << *contains;
    EXPECT_TRUE(driver->asked.empty());

    EXPECT_EQ(any("=", "x"), "((a = x) OR (b = x))");
    EXPECT_EQ(driver->asked, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SQLHelperFiltersTest, MissingArgumentsGiveNoText)
{
    connect("PostgreSQL", {"a"});
    Ostrel::Test::WarningCapture warnings;
    EXPECT_FALSE(SQLHelper::get_condition(nullptr, filter("a", "=", "1")));
    EXPECT_FALSE(SQLHelper::get_condition(item, nullptr));
    EXPECT_FALSE(SQLHelper::get_any_column_condition(item, item->cached_columns, std::nullopt, "v"));
    EXPECT_FALSE(SQLHelper::get_any_column_condition(item, item->cached_columns, "=", std::nullopt));
    EXPECT_EQ(warnings.messages().size(), 4u);
    EXPECT_TRUE(driver->asked.empty());
}

TEST(SQLHelperOrderByTest, DirectionAppliesToEveryColumn)
{
    EXPECT_EQ(SQLHelper::get_order_by_clause({"a", "b"}, 0), " ORDER BY a DESC,b DESC");
    EXPECT_EQ(SQLHelper::get_order_by_clause({"a", "b"}, 1), " ORDER BY a,b");
    EXPECT_EQ(SQLHelper::get_order_by_clause({"\"x y\""}, 7), " ORDER BY \"x y\"");
}

TEST(SQLHelperValueListTest, SplitsAtCommasOutsideQuotes)
{
    using Items = std::vector<std::string>;
    const std::pair<std::string, Items> cases[] = {
        {" 1, 2 ,3 ", {"1", "2", "3"}},
        {"1, , 2,", {"1", "2"}},                  // blank items are left out
        {"'x, y', it's", {"x, y", "it's"}},       // a quote inside an item is text
        {"'a''b', ''", {"a'b", ""}},              // doubled quote; a quoted blank stays
        {"'a' tail, b", {"a", "b"}},              // text after the closing quote is dropped
        {"  'open", {"open"}},                    // an unclosed quote runs to the end
        {"", {}},
    };
    for (const auto& [text, items] : cases)
        EXPECT_EQ(SQLHelper::split_value_list(text), items) << text;
}

} // namespace
} // namespace Ostrel
