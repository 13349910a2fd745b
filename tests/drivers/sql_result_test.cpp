#include "drivers/sql_result.hpp"

#include <glibmm/value.h>
#include <gtest/gtest.h>

namespace {

using namespace Ostrel;

TEST(SQLResultTest, NewResultDefaults)
{
    auto result = SQLResult::create();
    EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(result->error_position, -1);
    EXPECT_EQ(result->duration, "");
    EXPECT_FALSE(result->rows.has_value());
    EXPECT_FALSE(result->columns);
    EXPECT_FALSE(result->query.has_value());
    EXPECT_FALSE(result->message.has_value());
    EXPECT_EQ(result->rows_count, 0);
    EXPECT_EQ(result->rows_affected, 0u);
    EXPECT_EQ(result->auto_row_limit, 0);
    EXPECT_FALSE(result->driver || result->item || result->next_result);
    EXPECT_FALSE(result->cache_row || result->is_estimated || result->is_mongo_shell || result->is_auto_limit
        || result->missing_key);
    EXPECT_STREQ(nick(SQL_RESULT_STATUS_DISCONNECTED), "disconnected");
    EXPECT_EQ(sql_result_status_from_nick("fetching"), SQL_RESULT_STATUS_FETCHING);
}

TEST(SQLResultTest, SignalsReachHandlers)
{
    auto result = SQLResult::create();
    std::vector<std::pair<std::shared_ptr<SQLRow>, bool>> received;
    int completed = 0;
    result->signal_on_receive_row().connect(
        [&](const std::shared_ptr<SQLRow>& row, bool end) { received.emplace_back(row, end); });
    result->signal_on_query_complete().connect([&] { ++completed; });
    auto first = SQLRow::create();
    auto last = SQLRow::create();
    result->signal_on_receive_row().emit(first, false);
    result->signal_on_receive_row().emit(last, true);
    result->signal_on_query_complete().emit();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].first, first);
    EXPECT_FALSE(received[0].second);
    EXPECT_TRUE(received[1].second);
    EXPECT_EQ(completed, 1);
}

TEST(SQLResultTest, LongChainIsReleased)
{
    auto head = SQLResult::create();
    std::weak_ptr<SQLResult> tail;
    auto link = head;
    for (int i = 0; i < 200000; ++i) {
        link->next_result = SQLResult::create();
        link = link->next_result;
    }
    tail = link;
    link.reset();
    head.reset();
    EXPECT_TRUE(tail.expired());
}

TEST(SQLResultTest, ChainLinkHeldElsewhereSurvives)
{
    auto head = SQLResult::create();
    head->next_result = SQLResult::create();
    auto second = head->next_result;
    second->next_result = SQLResult::create();
    head.reset();
    ASSERT_TRUE(second->next_result);
}

class SQLResultSortTest : public ::testing::Test {
protected:
    std::shared_ptr<SQLRow> row(std::optional<std::string> value)
    {
        auto r = SQLRow::create();
        if (value) {
            r->fields.set(0, SQLField::create(std::move(value)));
        } else {
            r->fields.set(0, SQLField::create());
        }
        return r;
    }

    static std::vector<std::optional<std::string>> keys(const SQLRowList& rows)
    {
        std::vector<std::optional<std::string>> out;
        for (const auto& r : rows) {
            out.push_back(r->raw(0));
        }
        return out;
    }

    std::shared_ptr<SQLColumn> numeric = SQLColumn::create("n", 0, 0, 0, "number", "", "");
    std::shared_ptr<SQLColumn> money = SQLColumn::create("m", 0, 0, 0, "money", "", "");
    std::shared_ptr<SQLColumn> text = SQLColumn::create("t", 0, 0, 0, "varchar", "", "");
};

TEST_F(SQLResultSortTest, NumericAscendingAndDescending)
{
    const SQLRowList input = {row("10"), row(std::nullopt), row("9"), row("-1")};
    using K = std::vector<std::optional<std::string>>;
    EXPECT_EQ(keys(SQLResult::sort(input, numeric, 1)), (K{"-1", "9", "10", std::nullopt}));
    EXPECT_EQ(keys(SQLResult::sort(input, numeric, 0)), (K{std::nullopt, "10", "9", "-1"}));
    EXPECT_EQ(keys(SQLResult::sort(input, numeric, 2)), (K{std::nullopt, "10", "9", "-1"}));
    // The input is not changed.
    EXPECT_EQ(keys(input), (K{"10", std::nullopt, "9", "-1"}));

    const SQLRowList dollars = {row("$10"), row("$9")};
    EXPECT_EQ(keys(SQLResult::sort(dollars, money, 1)), (K{"$9", "$10"}));
}

TEST_F(SQLResultSortTest, TextIgnoresCaseAndIsStable)
{
    auto upper = row("Abc");
    auto lower = row("abc");
    auto b = row("b");
    auto nul = row(std::nullopt);
    const SQLRowList input = {b, upper, nul, lower};
    EXPECT_EQ(SQLResult::sort(input, text, 1), (SQLRowList{upper, lower, b, nul}));
    EXPECT_EQ(SQLResult::sort(input, text, 0), (SQLRowList{nul, b, upper, lower}));
    // Text order, not numeric: "10" before "9".
    EXPECT_EQ(keys(SQLResult::sort({row("9"), row("10")}, text, 1)),
        (std::vector<std::optional<std::string>>{"10", "9"}));
}

TEST_F(SQLResultSortTest, AllNullOrMissingKeepsOrder)
{
    auto a = row(std::nullopt);
    auto b = SQLRow::create(); // lacks the column entirely
    auto c = row(std::nullopt);
    EXPECT_EQ(SQLResult::sort({a, b, c}, numeric, 1), (SQLRowList{a, b, c}));
    EXPECT_EQ(SQLResult::sort({a, b, c}, text, 0), (SQLRowList{a, b, c}));

    auto valued = row("5");
    EXPECT_EQ(SQLResult::sort({b, valued}, numeric, 1), (SQLRowList{valued, b}));
    EXPECT_EQ(SQLResult::sort({valued, b}, numeric, 0), (SQLRowList{b, valued}));
    EXPECT_TRUE(SQLResult::sort({}, numeric, 1).empty());
    EXPECT_TRUE(SQLResult::sort({a}, nullptr, 1).empty());
}

TEST_F(SQLResultSortTest, StagedEditsDoNotMoveRows)
{
    auto one = row("1");
    auto two = row("2");
    one->update(0, "3");
    EXPECT_EQ(SQLResult::sort({two, one}, numeric, 1), (SQLRowList{one, two}));
}

} // namespace

namespace {

using namespace Ostrel;

TEST(SQLResultTest, ValuesTravelInGlibValues)
{
    auto result = SQLResult::create();
    result->rows = SQLRowList{SQLRow::create()};
    Glib::Value<std::shared_ptr<SQLResult>> holder;
    holder.init(Glib::Value<std::shared_ptr<SQLResult>>::value_type());
    holder.set(result);
    EXPECT_EQ(holder.get(), result);
    Glib::Value<std::shared_ptr<SQLRow>> row_holder;
    row_holder.init(Glib::Value<std::shared_ptr<SQLRow>>::value_type());
    row_holder.set((*result->rows)[0]);
    EXPECT_EQ(row_holder.get(), (*result->rows)[0]);
}

} // namespace
