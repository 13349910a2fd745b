#include "tokenizer/string_score.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Ostrel::ScoreObject;
using Ostrel::StringScore;

TEST(StringScore, WorkedValues) {
    struct Case {
        const char* str;
        const char* abbrv;
        double fuzzines;
        double score;
    };
    for (const auto& c : {
             Case{"SELECT", "sel", 0, 0.525},      // other case, start bonus cleared
             Case{"select", "sel", 0, 0.6},        // same case
             Case{"user_name", "un", 0, 0.4556},   // underscore is no word start
             Case{"order items", "oi", 0, 0.6818}, // i after a space
             Case{"xa b", "b", 0, 0.625},
             Case{"ab", "a", 0, 0.75},
             Case{"a b", "ab", 0, 0.5667},         // space right at the start of the rest
             Case{"orders", "ox", 0, 0},
             Case{"orders", "ox", 0.5, 0.3278},
             Case{"orders", "sro", 0, 0},          // out of order
             Case{"same", "same", 0, 1.0},
             Case{"", "", 0, 1.0},
             Case{"Same", "same", 0, 0.775},       // start bonus cleared by the second byte
         }) {
        SCOPED_TRACE(std::string(c.str) + " / " + c.abbrv);
        EXPECT_NEAR(StringScore::score(c.str, c.abbrv, c.fuzzines), c.score, 0.00005);
    }
}

TEST(StringScore, ScoresStayBetweenZeroAndOneWithoutFuzziness) {
    const char* words[] = {"customer_orders", "Customers", "order items", "o", "a b c d",
                           "ORDERS", "ö-table"};
    const char* typed[] = {"co", "o", "ORD", "ord", "cust", "abcd", "a", "ö", "t"};
    for (const char* word : words) {
        for (const char* abbrv : typed) {
            double score = StringScore::score(word, abbrv, 0);
            EXPECT_GE(score, 0.0) << word << " / " << abbrv;
            EXPECT_LE(score, 1.0) << word << " / " << abbrv;
        }
    }
    // Better matches rank higher.
    EXPECT_GT(StringScore::score("orders", "ord", 0), StringScore::score("customer_orders", "ord", 0));
    EXPECT_GT(StringScore::score("order items", "oi", 0), StringScore::score("orderitems", "oi", 0));
}

TEST(StringScore, EmptyInputsNeverGiveNaN) {
    EXPECT_EQ(StringScore::score("orders", "", 0), 0.0);
    EXPECT_EQ(StringScore::score("", "o", 0), 0.0);
    EXPECT_EQ(StringScore::score("", "o", 0.5), 0.0);
}

struct Entry : ScoreObject {
    Entry(const char* name, double score) : name(name), score(score) {}
    double get_score() const override { return score; }
    std::string name;
    double score;
};

struct Unscored : ScoreObject {};

TEST(ScoreObject, SortIsStableBestFirstAndLeavesTheInput) {
    std::vector<std::shared_ptr<Entry>> input = {
        std::make_shared<Entry>("a", 0.2), std::make_shared<Entry>("b", 0.9),
        std::make_shared<Entry>("c", 0.2), std::make_shared<Entry>("d", 0.5),
        std::make_shared<Entry>("e", 0.9)};
    auto sorted = ScoreObject::sort(input);
    std::string order;
    for (const auto& entry : sorted) {
        order += entry->name;
    }
    EXPECT_EQ(order, "bedac");
    EXPECT_EQ(input[0]->name, "a");
    EXPECT_EQ(sorted[0], input[1]); // the same objects, not copies

    EXPECT_TRUE(ScoreObject::sort(std::vector<std::shared_ptr<Entry>>{}).empty());

    std::vector<std::shared_ptr<ScoreObject>> mixed = {std::make_shared<Unscored>(),
                                                       std::make_shared<Entry>("x", 0.0)};
    EXPECT_EQ(mixed[0]->get_score(), -1);
    EXPECT_EQ(ScoreObject::sort(mixed)[0], mixed[1]);
}

} // namespace
