#include "drivers/sql_query_param.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;

TEST(SQLQueryParamTest, Defaults)
{
    auto param = SQLQueryParam::create();
    EXPECT_TRUE(param->sort_columns.empty());
    EXPECT_EQ(param->sort_direction, 1);
    EXPECT_EQ(param->condition, "");
    EXPECT_EQ(param->skip, 0u);
    EXPECT_EQ(param->limit, 300u);
    EXPECT_TRUE(param->should_estimate_count);
    EXPECT_FALSE(param->unlimited);
}

TEST(SQLQueryParamTest, CloneIsAnIndependentFullCopy)
{
    auto param = SQLQueryParam::create();
    param->sort_columns = {"name"};
    param->sort_direction = 0;
    param->condition = "id > 3";
    param->skip = 600;
    param->limit = 10000;
    param->unlimited = true;
    param->should_estimate_count = false;

    auto copy = param->clone();
    ASSERT_NE(copy, param);
    EXPECT_EQ(copy->sort_columns, std::vector<std::string>{"name"});
    EXPECT_EQ(copy->sort_direction, 0);
    EXPECT_EQ(copy->condition, "id > 3");
    EXPECT_EQ(copy->skip, 600u);
    EXPECT_EQ(copy->limit, 10000u);
    EXPECT_TRUE(copy->unlimited);
    EXPECT_FALSE(copy->should_estimate_count);

    // Changing either side's sort list or condition leaves the other alone.
    copy->sort_columns.push_back("id");
    param->sort_columns.clear();
    param->condition = "";
    EXPECT_EQ(copy->sort_columns, (std::vector<std::string>{"name", "id"}));
    EXPECT_TRUE(param->sort_columns.empty());
    EXPECT_EQ(copy->condition, "id > 3");
}

} // namespace
