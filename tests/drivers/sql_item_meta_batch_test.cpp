#include "drivers/sql_item_meta_batch.hpp"

#include "drivers/fake_sql_driver.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/warning_capture.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
namespace {

// A batching driver that answers one OK result per text, records every
// batch it was sent, and can be told to fail a given batch or to answer with
// one result too few.
class BatchDriver : public Test::FakeSQLDriver {
public:
    std::vector<std::vector<std::string>> batches;
    int failing_batch = -1;
    int short_batch = -1;
    int absent_batch = -1;

    std::optional<ResultList> execute_multiple(const DriverPtr& driver,
                                               const std::vector<std::string>& queries) override
    {
        const int number = static_cast<int>(batches.size());
        batches.push_back(queries);
        if (number == absent_batch)
            return std::nullopt;
        ResultList results;
        for (const auto& query : queries) {
            auto result = SQLResult::create(driver);
            result->query = query;
            results.push_back(result);
        }
        if (number == failing_batch)
            results.back()->status = SQL_RESULT_STATUS_ERROR;
        if (number == short_batch)
            results.pop_back();
        return results;
    }
};

class SQLItemMetaBatchTest : public ::testing::Test {
protected:
    std::shared_ptr<Models::DriverModel> facade =
        Models::DriverModel::create(Models::ConnectionModel::create());
    std::shared_ptr<BatchDriver> driver = std::make_shared<BatchDriver>();

    std::shared_ptr<SQLItem> item(const std::string& name)
    {
        return SQLItem::create("public", name, SQL_ITEM_TYPE_TABLE, false, facade);
    }

    // An entry for table `name` whose statement records the result it got
    // in `applied` (when given).
    std::shared_ptr<SQLItemMetaBatchEntry> entry(const std::string& name,
                                                std::vector<std::shared_ptr<SQLResult>>* applied)
    {
        std::optional<SQLMetaStatementList> statements;
        if (applied) {
            statements = SQLMetaStatementList{SQLMetaStatement::create(
                "SELECT key OF " + name,
                [applied](const std::shared_ptr<SQLResult>& result) { applied->push_back(result); })};
        }
        return SQLItemMetaBatchEntry::create(item(name), item(name), statements,
                                             "SELECT structure OF " + name);
    }
};

TEST_F(SQLItemMetaBatchTest, ChunksOfFiftyAndAFailedChunkIsLeftOut)
{
    SQLItemMetaBatchEntryList entries;
    std::vector<std::shared_ptr<SQLResult>> applied;
    for (int i = 0; i < 120; ++i)
        entries.push_back(entry("t" + std::to_string(i), &applied));
    driver->failing_batch = 1;

    auto loaded = SQLItemMetaBatch::load(driver, facade, entries);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(driver->batches.size(), 3u);
    EXPECT_EQ(driver->batches[0].size(), 100u); // one statement and one structure each
    EXPECT_EQ(driver->batches[1].size(), 100u);
    EXPECT_EQ(driver->batches[2].size(), 40u);

    SQLItemMetaBatchEntryList expected(entries.begin(), entries.begin() + 50);
    expected.insert(expected.end(), entries.begin() + 100, entries.end());
    EXPECT_EQ(*loaded, expected);
    EXPECT_EQ(applied.size(), 70u);
    for (int i = 50; i < 100; ++i)
        EXPECT_FALSE(entries[i]->structure) << i;
    EXPECT_EQ(*entries[0]->structure->query, "SELECT structure OF t0");
    EXPECT_EQ(*applied.front()->query, "SELECT key OF t0");
}

TEST_F(SQLItemMetaBatchTest, SharedTextsAreSentOnceAndServeEveryAsker)
{
    auto first = SQLItemMetaBatchEntry::create(item("a"), item("a"), std::nullopt, "SHARED");
    auto second = SQLItemMetaBatchEntry::create(item("b"), item("b"), std::nullopt, "SHARED");
    std::vector<std::shared_ptr<SQLResult>> applied;
    auto record = [&applied](const std::shared_ptr<SQLResult>& r) { applied.push_back(r); };
    auto third = SQLItemMetaBatchEntry::create(
        item("c"), item("c"),
        SQLMetaStatementList{SQLMetaStatement::create("SHARED", record),
                             SQLMetaStatement::create("OWN", record)},
        "SHARED");

    auto loaded = SQLItemMetaBatch::load(driver, facade, SQLItemMetaBatchEntryList{first, second, third});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), 3u);
    ASSERT_EQ(driver->batches.size(), 1u);
    EXPECT_EQ(driver->batches[0], (std::vector<std::string>{"SHARED", "OWN"}));
    ASSERT_TRUE(first->structure);
    EXPECT_EQ(first->structure, second->structure);
    EXPECT_EQ(first->structure, third->structure);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0], first->structure);
    EXPECT_EQ(*applied[1]->query, "OWN");
}

TEST_F(SQLItemMetaBatchTest, ShortOrAbsentAnswersFailTheChunkWithoutApplying)
{
    for (bool absent : {false, true}) {
        SCOPED_TRACE(absent ? "absent answer" : "one result too few");
        driver = std::make_shared<BatchDriver>();
        (absent ? driver->absent_batch : driver->short_batch) = 0;
        std::vector<std::shared_ptr<SQLResult>> applied;
        auto only = entry("t", &applied);
        auto loaded = SQLItemMetaBatch::load(driver, facade, SQLItemMetaBatchEntryList{only});
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->empty());
        EXPECT_TRUE(applied.empty());
        EXPECT_FALSE(only->structure);
    }
}

TEST_F(SQLItemMetaBatchTest, MissingArgumentsAreRefused)
{
    Ostrel::Test::WarningCapture warnings;
    EXPECT_FALSE(SQLItemMetaBatch::load(nullptr, facade, SQLItemMetaBatchEntryList{}));
    EXPECT_FALSE(SQLItemMetaBatch::load(driver, nullptr, SQLItemMetaBatchEntryList{}));
    EXPECT_FALSE(SQLItemMetaBatch::load(driver, facade, std::nullopt));
    EXPECT_FALSE(SQLMetaStatement::create(std::nullopt, nullptr));
    EXPECT_FALSE(SQLItemMetaBatchEntry::create(nullptr, item("a"), std::nullopt, "q"));
    EXPECT_FALSE(SQLItemMetaBatchEntry::create(item("a"), nullptr, std::nullopt, "q"));
    EXPECT_FALSE(SQLItemMetaBatchEntry::create(item("a"), item("a"), std::nullopt, std::nullopt));
    ASSERT_EQ(warnings.messages().size(), 7u);
    EXPECT_NE(warnings.messages()[2].find("entries != NULL"), std::string::npos);
    EXPECT_NE(warnings.messages()[6].find("structure_query != NULL"), std::string::npos);

    // No apply function runs for an absent result.
    int calls = 0;
    auto statement = SQLMetaStatement::create("q", [&calls](const auto&) { ++calls; });
    statement->apply(nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(SQLItemMetaBatch::load(driver, facade, SQLItemMetaBatchEntryList{})->empty());
    EXPECT_TRUE(driver->batches.empty());
}

TEST(SQLMetaStatementTest, QueryChangeIsAnnouncedOnceAndContextReleasedOnReplace)
{
    auto context = std::make_shared<int>(7);
    std::weak_ptr<int> watch = context;
    auto statement = SQLMetaStatement::create("a", [context](const auto&) {});
    context.reset();
    std::vector<std::string> notified;
    statement->signal_notify().connect([&notified](const std::string& p) { notified.push_back(p); });
    statement->set_query("a");
    statement->set_query("b");
    EXPECT_EQ(statement->get_query(), "b");
    EXPECT_EQ(notified, std::vector<std::string>{"query"});

    EXPECT_FALSE(watch.expired());
    statement->set_apply(nullptr);
    EXPECT_TRUE(watch.expired());
}

TEST(SQLItemMetaBatchJoinedTest, Cases)
{
    EXPECT_EQ(SQLItemMetaBatch::joined({}), "");
    EXPECT_EQ(SQLItemMetaBatch::joined({"  SELECT 1;\n"}), "SELECT 1;");
    EXPECT_EQ(SQLItemMetaBatch::joined({"SELECT 1", "  SELECT 2; "}), "SELECT 1;\nSELECT 2;");
    EXPECT_EQ(SQLItemMetaBatch::joined({"SELECT 1", "", "  "}), "SELECT 1;\n;\n;");
}

} // namespace
} // namespace Ostrel
