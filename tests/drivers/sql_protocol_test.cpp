#include "drivers/fake_sql_driver.hpp"
#include "drivers/warning_capture.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
namespace {

using Test::FakeSQLDriver;
using Test::WarningCapture;

class SQLProtocolDefaults : public ::testing::Test {
protected:
    std::shared_ptr<Models::DriverModel> facade =
        Models::DriverModel::create(Models::ConnectionModel::create());
    std::shared_ptr<SQLItem> item =
        SQLItem::create("public", "users", SQL_ITEM_TYPE_TABLE, false, facade);
    std::shared_ptr<SQLRow> row = SQLRow::create();
    FakeSQLDriver driver;
};

TEST_F(SQLProtocolDefaults, FixedAnswersOfADriverThatKeepsThemAll)
{
    WarningCapture warnings;

    EXPECT_EQ(driver.item_structure_query(item), "");
    EXPECT_FALSE(driver.is_read_only());
    EXPECT_FALSE(driver.has_sequences());
    EXPECT_FALSE(driver.has_user_define());
    EXPECT_FALSE(driver.has_trigger());
    EXPECT_EQ(driver.table_triggers_query(item), "");
    EXPECT_TRUE(driver.alter_table_insert_trigger_query(item, row).empty());
    EXPECT_TRUE(driver.alter_table_update_trigger_query(item, row).empty());
    EXPECT_EQ(driver.check_support(), SQL_CHECK_SUPPORT_UNSUPPORTED);
    EXPECT_TRUE(driver.table_checks(facade, item).empty());
    EXPECT_EQ(driver.alter_table_insert_check_query(item, row), "");
    EXPECT_EQ(driver.alter_table_delete_check_query(item, row), "");
    EXPECT_EQ(driver.get_foreign_key_checks_query(true), std::nullopt);
    EXPECT_EQ(driver.get_foreign_key_checks_query(false), std::nullopt);
    // Present and empty: "no preferred schema", not "no answer".
    EXPECT_EQ(driver.default_schema(), "");
    for (const char* name : {"", "public", "pg_catalog", "information_schema", "sys"})
        EXPECT_FALSE(driver.is_system_schema(name)) << name;
    // A driver that cannot batch answers absent even with a facade at hand.
    EXPECT_EQ(driver.execute_multiple(facade, {"SELECT 1;", "SELECT 2;"}), std::nullopt);
    EXPECT_EQ(driver.item_meta_statements(facade, item), std::nullopt);

    EXPECT_TRUE(warnings.messages().empty());
}

TEST_F(SQLProtocolDefaults, FormatStructureHandsBackTheVeryResult)
{
    auto result = SQLResult::create(facade);
    result->message = "raw";
    long before = result.use_count();

    std::shared_ptr<SQLResult> formatted = driver.format_structure(facade, item, result);

    EXPECT_EQ(formatted.get(), result.get());
    EXPECT_EQ(result.use_count(), before + 1);
    EXPECT_EQ(formatted->message, "raw");
}

TEST_F(SQLProtocolDefaults, SessionLockAndUnlockChangeNothing)
{
    driver.lock_session();
    driver.lock_session();
    driver.unlock_session();
    driver.unlock_session();
    EXPECT_TRUE(driver.sent.empty());
    EXPECT_EQ(driver.get_status(), SQL_DRIVER_STATUS_DISCONNECTED);
}

// Each default that takes an object reports a missing one, naming itself and
// the condition, and answers the empty value.
TEST_F(SQLProtocolDefaults, MissingObjectArgumentsAreReportedAndGiveTheEmptyValue)
{
    struct Case {
        const char* operation;
        const char* condition;
        std::function<bool()> answers_empty;
    };
    const std::shared_ptr<SQLItem> no_item;
    const std::shared_ptr<SQLRow> no_row;
    const std::shared_ptr<Models::DriverModel> no_driver;
    const std::shared_ptr<SQLResult> no_result;
    auto result = SQLResult::create(facade);

    const std::vector<Case> cases = {
        {"item_structure_query", "item != nullptr",
         [&] { return driver.item_structure_query(no_item).empty(); }},
        {"format_structure", "driver != nullptr",
         [&] { return driver.format_structure(no_driver, item, result) == nullptr; }},
        {"format_structure", "item != nullptr",
         [&] { return driver.format_structure(facade, no_item, result) == nullptr; }},
        {"format_structure", "result != nullptr",
         [&] { return driver.format_structure(facade, item, no_result) == nullptr; }},
        {"table_triggers_query", "item != nullptr",
         [&] { return driver.table_triggers_query(no_item).empty(); }},
        {"alter_table_insert_trigger_query", "item != nullptr",
         [&] { return driver.alter_table_insert_trigger_query(no_item, row).empty(); }},
        {"alter_table_insert_trigger_query", "row != nullptr",
         [&] { return driver.alter_table_insert_trigger_query(item, no_row).empty(); }},
        {"alter_table_update_trigger_query", "row != nullptr",
         [&] { return driver.alter_table_update_trigger_query(item, no_row).empty(); }},
        {"table_checks", "driver != nullptr",
         [&] { return driver.table_checks(no_driver, item).empty(); }},
        {"table_checks", "item != nullptr",
         [&] { return driver.table_checks(facade, no_item).empty(); }},
        {"alter_table_insert_check_query", "item != nullptr",
         [&] { return driver.alter_table_insert_check_query(no_item, row).empty(); }},
        {"alter_table_delete_check_query", "row != nullptr",
         [&] { return driver.alter_table_delete_check_query(item, no_row).empty(); }},
        {"execute_multiple", "driver != nullptr",
         [&] { return !driver.execute_multiple(no_driver, {"SELECT 1;"}).has_value(); }},
        {"item_meta_statements", "driver != nullptr",
         [&] { return !driver.item_meta_statements(no_driver, item).has_value(); }},
        {"item_meta_statements", "item != nullptr",
         [&] { return !driver.item_meta_statements(facade, no_item).has_value(); }},
    };

    for (const Case& c : cases) {
        WarningCapture warnings;
        EXPECT_TRUE(c.answers_empty()) << c.operation << " / " << c.condition;
        EXPECT_TRUE(warnings.single_message_contains(std::string("SQLProtocol::") + c.operation))
            << c.operation << " / " << c.condition;
        EXPECT_TRUE(warnings.single_message_contains(c.condition))
            << c.operation << " / " << c.condition;
    }
}

TEST(SQLProtocol, CanKillQueryFollowsTheDriversOwnProcessList)
{
    for (bool has_list : {false, true}) {
        FakeSQLDriver driver;
        driver.process_list = has_list;
        EXPECT_EQ(driver.can_kill_query(), has_list);
        EXPECT_EQ(driver.has_process_list_calls, 1);
    }
}

TEST(SQLProtocol, ADriverThatReplacesADefaultIsReachedThroughTheInterface)
{
    class TriggerDriver : public FakeSQLDriver {
    public:
        bool has_trigger() override { return true; }
        SQLCheckSupport check_support() override { return SQL_CHECK_SUPPORT_EDITABLE; }
        std::optional<std::string> get_foreign_key_checks_query(bool enabled) override
        {
            return enabled ? "SET FOREIGN_KEY_CHECKS=1;" : "SET FOREIGN_KEY_CHECKS=0;";
        }
    };
    TriggerDriver concrete;
    SQLProtocol& driver = concrete;
    EXPECT_TRUE(driver.has_trigger());
    EXPECT_FALSE(driver.has_sequences());
    EXPECT_EQ(driver.check_support(), SQL_CHECK_SUPPORT_EDITABLE);
    EXPECT_EQ(driver.get_foreign_key_checks_query(false), "SET FOREIGN_KEY_CHECKS=0;");
}

TEST(SQLProtocol, QueryExecutedAnnouncesEachStatementSentInOrder)
{
    FakeSQLDriver driver;
    auto facade = Models::DriverModel::create(Models::ConnectionModel::create());
    std::vector<std::string> console;
    std::vector<std::string> second;
    driver.signal_query_executed().connect([&](const std::string& q) { console.push_back(q); });
    sigc::connection other =
        driver.signal_query_executed().connect([&](const std::string& q) { second.push_back(q); });

    driver.execute_query(facade, "SELECT 1;");
    other.disconnect();
    driver.execute_query(facade, "UPDATE t SET a = 'x;y';");

    EXPECT_EQ(console, (std::vector<std::string>{"SELECT 1;", "UPDATE t SET a = 'x;y';"}));
    EXPECT_EQ(second, (std::vector<std::string>{"SELECT 1;"}));
}

TEST(SQLTransactionResult, AFailureIsNeverSilent)
{
    SQLTransactionResult ok = SQLTransactionResult::success();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ok.message.empty());

    SQLTransactionResult failed = SQLTransactionResult::failure("deadlock detected");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.message, "deadlock detected");

    SQLTransactionResult unexplained = SQLTransactionResult::failure("");
    EXPECT_FALSE(unexplained);
    EXPECT_FALSE(unexplained.message.empty());
}

// A caller can stop a commit sequence at a failing BEGIN instead of running
// the statements outside a transaction.
TEST(SQLTransactionResult, ACallerSeesTheDriversFailedBegin)
{
    class RefusingDriver : public FakeSQLDriver {
    public:
        SQLTransactionResult begin_transaction(const DriverPtr&) override
        {
            return SQLTransactionResult::failure("server closed the connection unexpectedly");
        }
    };
    RefusingDriver concrete;
    SQLProtocol& driver = concrete;
    auto facade = Models::DriverModel::create(Models::ConnectionModel::create());

    SQLTransactionResult begun = driver.begin_transaction(facade);
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.message, "server closed the connection unexpectedly");
    EXPECT_TRUE(driver.commit_transaction(facade));
}

} // namespace
} // namespace Ostrel
