#include "models/filter_model.hpp"
#include "models/query_params_model.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Ostrel::Models::FilterModel;
using Ostrel::Models::QueryParamsModel;

TEST(FilterModel, NewFilterWritesAndReadsBack)
{
    const auto filter = FilterModel::create();
    EXPECT_EQ(filter->to_json_string(),
              "{\"enabled\":1,\"column\":\"Raw SQL\",\"operator\":\"=\",\"content\":\"\"}");

    const auto back = FilterModel::from_json_string(filter->to_json_string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_enabled(), 1);
    EXPECT_EQ(back->get_applied(), 0);
    EXPECT_EQ(back->get_column(), std::optional<std::string>("Raw SQL"));
    EXPECT_EQ(back->get_operator(), std::optional<std::string>("="));
    EXPECT_EQ(back->get_content(), std::optional<std::string>(""));
}

TEST(FilterModel, CreateTakesTheSettingsDefaults)
{
    const auto filter = FilterModel::create("id", "<>");
    EXPECT_EQ(filter->get_column(), std::optional<std::string>("id"));
    EXPECT_EQ(filter->get_operator(), std::optional<std::string>("<>"));
}

TEST(FilterModel, ZeroValuesAreLeftOut)
{
    const auto filter = FilterModel::create("price", ">");
    filter->set_enabled(0);
    filter->set_applied(1);
    filter->set_content("4\"2");
    EXPECT_EQ(filter->to_json_string(),
              "{\"applied\":1,\"column\":\"price\",\"operator\":\">\",\"content\":\"4\\\"2\"}");

    const auto back = FilterModel::from_json_string(filter->to_json_string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_enabled(), 0);
    EXPECT_EQ(back->get_applied(), 1);
    EXPECT_EQ(back->get_content(), std::optional<std::string>("4\"2"));

    EXPECT_EQ(FilterModel().to_json_string(), "{}");
}

TEST(FilterModel, ReaderFollowsTheStoredObject)
{
    struct Case {
        std::string json;
        int32_t enabled;
        std::optional<std::string> column;
        std::optional<std::string> content;
    };
    const std::vector<Case> cases = {
        // Missing members stay at their zero value, not the new-filter values.
        {"{\"content\":\"x\"}", 0, std::nullopt, "x"},
        {"{\"enabled\":1,\"column\":null,\"other\":5}", 1, std::nullopt, std::nullopt},
        // Integers come from JSON integers only; texts from strings only.
        {"{\"enabled\":\"1\",\"column\":7}", 0, std::nullopt, std::nullopt},
        {"{\"enabled\":1.0,\"column\":\"id\"}", 0, "id", std::nullopt},
        {"{\"enabled\":true}", 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto filter = FilterModel::from_json_string(c.json);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->get_enabled(), c.enabled);
        EXPECT_EQ(filter->get_column(), c.column);
        EXPECT_EQ(filter->get_content(), c.content);
        EXPECT_EQ(filter->get_operator(), std::nullopt);
    }
}

TEST(FilterModel, ReaderRefusesWhatIsNoObject)
{
    for (const char* text : {"", "[1]", "{\"enabled\":", "\"x\""}) {
        std::string error;
        EXPECT_FALSE(FilterModel::from_json_string(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(FilterModel, CloneKeepsEverythingButTheContent)
{
    const auto filter = FilterModel::create("qty", "<");
    filter->set_content("42");
    filter->set_applied(1);
    const auto copy = filter->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), filter.get());
    EXPECT_EQ(copy->get_content(), std::optional<std::string>(""));
    EXPECT_EQ(copy->get_applied(), 1);
    EXPECT_EQ(copy->get_enabled(), 1);
    EXPECT_EQ(copy->get_column(), std::optional<std::string>("qty"));
    EXPECT_EQ(copy->get_operator(), std::optional<std::string>("<"));
    EXPECT_EQ(filter->get_content(), std::optional<std::string>("42"));
}

TEST(FilterModel, NotifiesOnlyOnChange)
{
    const auto filter = FilterModel::create();
    std::vector<std::string> notified;
    filter->signal_notify().connect([&](const std::string& name) { notified.push_back(name); });

    filter->set_enabled(1);           // unchanged
    filter->set_column("Raw SQL");    // unchanged
    filter->set_content("");          // unchanged
    filter->set_content(std::nullopt); // empty -> absent is a change
    filter->set_content(std::nullopt);
    filter->set_applied(1);
    filter->set_operator("LIKE");
    filter->set_column("name");
    filter->set_enabled(0);
    EXPECT_EQ(notified,
              (std::vector<std::string>{"content", "applied", "operator", "column", "enabled"}));
}

TEST(QueryParamsModel, JsonFormAndClone)
{
    const auto param = QueryParamsModel::create();
    EXPECT_EQ(param->to_json_string(), "{\"name\":\"\",\"value\":\"\"}");

    param->set_name(":id");
    param->set_value("7");
    param->set_count(2);
    EXPECT_EQ(param->to_json_string(), "{\"name\":\":id\",\"value\":\"7\",\"count\":2}");

    const auto copy = param->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), param.get());
    EXPECT_EQ(copy->get_name(), std::optional<std::string>(":id"));
    EXPECT_EQ(copy->get_value(), std::optional<std::string>("7"));
    EXPECT_EQ(copy->get_count(), 2);

    const auto stored = QueryParamsModel::from_json_string("{\"name\":\"$1\"}");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get_value(), std::nullopt);
    EXPECT_EQ(stored->get_count(), 0);
}

TEST(QueryParamsModel, NotifiesOnlyOnChange)
{
    const auto param = QueryParamsModel::create();
    std::vector<std::string> notified;
    param->signal_notify().connect([&](const std::string& name) { notified.push_back(name); });
    param->set_name("");
    param->set_count(0);
    param->set_value("v");
    param->set_count(3);
    param->set_count(3);
    EXPECT_EQ(notified, (std::vector<std::string>{"value", "count"}));
}
