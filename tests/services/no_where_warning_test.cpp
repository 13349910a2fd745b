#include "services/no_where_warning.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ostrel::Services;

TEST(NoWhereWarningTest, GroupsFindingsByStatement)
{
    auto none = NoWhereWarning::check({"SELECT 1", "INSERT INTO t VALUES (1)"}, std::string("MySQL"), "Run");
    EXPECT_TRUE(none->get_is_empty());
    EXPECT_EQ("Run", none->action_title);

    auto one = NoWhereWarning::check({"SELECT 1", "UPDATE t SET a = 1", "DELETE FROM t WHERE id = 1"},
                                     std::string("MySQL"), "Save");
    ASSERT_EQ(1u, one->flagged.size());
    EXPECT_EQ(1, one->flagged[0]->index);
    EXPECT_EQ("UPDATE t SET a = 1", one->flagged[0]->statement);
    EXPECT_EQ("This UPDATE has no WHERE clause, so it changes every row in the table.", one->message());

    auto two_in_one = NoWhereWarning::check({"UPDATE t SET a = 1; DELETE FROM u"}, std::string("MySQL"), "Run");
    ASSERT_EQ(1u, two_in_one->flagged.size());
    EXPECT_EQ(2u, two_in_one->flagged[0]->findings.size());
    EXPECT_EQ("2 statements have no WHERE clause, so they change or delete every row of their tables. They are "
              "highlighted below.",
              two_in_one->message());

    auto unknown_driver = NoWhereWarning::check({"DELETE FROM t"}, std::string("Redis"), "Run");
    EXPECT_TRUE(unknown_driver->get_is_empty());
}

TEST(NoWhereWarningTest, MessagesByKind)
{
    struct Case {
        std::string statement;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"UPDATE t SET a = 1", "This UPDATE has no WHERE clause, so it changes every row in the table."},
        {"UPDATE t SET a = 1 LIMIT 3",
         "This UPDATE has no WHERE clause, so it changes rows in no particular order, up to its limit."},
        {"DELETE FROM t", "This DELETE has no WHERE clause, so it deletes every row in the table."},
        {"DELETE FROM t LIMIT 10",
         "This DELETE has no WHERE clause, so it deletes rows in no particular order, up to its limit."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, NoWhereWarning::check({c.statement}, std::string("MySQL"), "Run")->message());
    EXPECT_EQ("2 statements have no WHERE clause, so they change or delete every row of their tables. They are "
              "highlighted below.",
              NoWhereWarning::check({"UPDATE t SET a = 1", "DELETE FROM u"}, std::string("MySQL"), "Run")->message());
}

TEST(NoWhereWarningTest, RangesAreCharacterOffsetsInTheShownText)
{
    // The same statement twice matches successive occurrences.
    auto twice = NoWhereWarning::check({"DELETE FROM t", "DELETE FROM t"}, std::string("MySQL"), "Run");
    EXPECT_EQ((std::vector<int>{0, 13, 13, 26}), twice->ranges("DELETE FROM tDELETE FROM t"));

    // A two-byte letter before and inside the statement counts once.
    auto accented = NoWhereWarning::check({"DELETE FROM t\xC3\xA4"}, std::string("MySQL"), "Run");
    EXPECT_EQ((std::vector<int>{2, 16}), accented->ranges("\xC3\xA9 DELETE FROM t\xC3\xA4;"));

    // A statement the shown text lacks gives no range; later ones are still found.
    auto missing = NoWhereWarning::check({"DELETE FROM a", "DELETE FROM b"}, std::string("MySQL"), "Run");
    EXPECT_EQ((std::vector<int>{4, 17}), missing->ranges("-- \nDELETE FROM b"));

    // A finding beyond its statement's length is dropped.
    auto manual = std::make_shared<NoWhereWarning>("Run");
    auto entry = std::make_shared<NoWhereWarningFlagged>(0, "DELETE FROM t");
    entry->findings.push_back(std::make_shared<UnconditionalWrite>(0, false, 0, 40, false));
    entry->findings.push_back(std::make_shared<UnconditionalWrite>(0, false, 0, 6, false));
    manual->flagged.push_back(entry);
    EXPECT_EQ((std::vector<int>{0, 6}), manual->ranges("DELETE FROM t"));
}

TEST(NoWhereWarningTest, SilentModeFootnote)
{
    EXPECT_EQ("This connection is in Silent Mode. Ostrel asks because \"Warn before UPDATE or DELETE without WHERE\" "
              "is on in Settings > Security.",
              NoWhereWarning::silent_mode_footnote());
}

} // namespace
