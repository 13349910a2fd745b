#include "dialect_test_driver.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_trigger.hpp"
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
using Statements = std::vector<std::string>;

// A row of the trigger listing as a MySQL driver loads it.
std::shared_ptr<SQLRow> trigger_row(const Text& name, const Text& timing, const Text& event, const Text& statement)
{
    static const auto cols = [] {
        auto list = std::make_shared<SQLColumnList>();
        int index = 0;
        for (const char* name : {"name", "event", "timing", "statement", "created"}) {
            list->push_back(SQLColumn::create(name, index++, 0, 0, "text", "", ""));
        }
        return list;
    }();
    auto row = SQLRow::create();
    row->cols = cols;
    row->fields.set(0, SQLField::create(name));
    row->fields.set(1, SQLField::create(event));
    row->fields.set(2, SQLField::create(timing));
    row->fields.set(3, SQLField::create(statement));
    row->fields.set(4, SQLField::create("2024-01-01 00:00:00"));
    return row;
}

std::shared_ptr<SQLRow> audit()
{
    return trigger_row("audit", "BEFORE", "INSERT", "SET NEW.created_at = NOW()");
}

struct Table {
    std::shared_ptr<Models::DriverModel> facade = Models::DriverModel::create(nullptr);
    std::shared_ptr<SQLItem> item = SQLItem::create("shop", "orders", SQL_ITEM_TYPE_TABLE, false, facade);
};

const std::string kMySQLCreate =
    "CREATE TRIGGER `audit` BEFORE INSERT ON `shop`.`orders` FOR EACH ROW SET NEW.created_at = NOW();";

TEST(SQLTriggerStatements, MySQLCases)
{
    struct Case {
        const char* what;
        std::function<void(Table&)> stage;
        Statements expected;
    };
    const std::vector<Case> cases = {
        {"the same values in a new row",
         [](Table& t) {
             auto row = audit();
             row->will_insert = true;
             t.item->will_insert_triggers = {row};
         },
         {kMySQLCreate}},
        {"loaded trigger, name edited to audit2",
         [](Table& t) {
             auto row = audit();
             row->update_name("name", "audit2");
             t.item->will_update_triggers = {row};
         },
         {"DROP TRIGGER `shop`.`audit`;",
          "CREATE TRIGGER `audit2` BEFORE INSERT ON `shop`.`orders` FOR EACH ROW SET NEW.created_at = NOW();"}},
        {"loaded trigger marked for deletion",
         [](Table& t) {
             auto row = audit();
             row->will_delete = true;
             t.item->will_update_triggers = {row};
         },
         {"DROP TRIGGER `shop`.`audit`;"}},
        {"a trigger row whose statement field is none",
         [](Table& t) {
             auto loaded = trigger_row("audit", "BEFORE", "INSERT", std::nullopt);
             loaded->will_delete = true;
             t.item->will_update_triggers = {loaded};
             auto fresh = trigger_row("fresh", "BEFORE", "INSERT", std::nullopt);
             t.item->will_insert_triggers = {fresh};
         },
         {}},
        {"an empty statement still gives a create",
         [](Table& t) { t.item->will_insert_triggers = {trigger_row("e", "AFTER", "DELETE", "")}; },
         {"CREATE TRIGGER `e` AFTER DELETE ON `shop`.`orders` FOR EACH ROW ;"}},
        {"an edited body and timing",
         [](Table& t) {
             auto row = audit();
             row->update_name("timing", "AFTER");
             row->update_name("statement", "SET @n = @n + 1");
             t.item->will_update_triggers = {row};
         },
         {"DROP TRIGGER `shop`.`audit`;",
          "CREATE TRIGGER `audit` AFTER INSERT ON `shop`.`orders` FOR EACH ROW SET @n = @n + 1;"}},
        {"a row without a stored name gives nothing as an update",
         [](Table& t) {
             auto row = trigger_row(std::nullopt, "BEFORE", "INSERT", "SET @n = 1");
             row->update_name("name", "named_now");
             t.item->will_update_triggers = {row};
         },
         {}},
        {"updated triggers come before new ones",
         [](Table& t) {
             auto fresh = trigger_row("z_new", "AFTER", "UPDATE", "SET @n = 2");
             fresh->will_insert = true;
             t.item->will_insert_triggers = {fresh};
             auto old = audit();
             old->update_name("event", "UPDATE");
             t.item->will_update_triggers = {old};
         },
         {"DROP TRIGGER `shop`.`audit`;",
          "CREATE TRIGGER `audit` BEFORE UPDATE ON `shop`.`orders` FOR EACH ROW SET NEW.created_at = NOW();",
          "CREATE TRIGGER `z_new` AFTER UPDATE ON `shop`.`orders` FOR EACH ROW SET @n = 2;"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Table t;
        k.stage(t);
        auto driver = std::make_shared<DialectTestDriver>(DialectTestDriver::MYSQL);
        EXPECT_EQ(SQLTrigger::alter_queries(driver, t.item), k.expected);
    }
}

TEST(SQLTriggerStatements, PostgreSQLQuotesNameAndTable)
{
    Table t;
    auto row = audit();
    row->update_name("statement", "EXECUTE FUNCTION \"shop\".\"stamp\"()");
    t.item->will_update_triggers = {row};
    auto driver = std::make_shared<DialectTestDriver>(DialectTestDriver::POSTGRESQL);
    EXPECT_EQ(SQLTrigger::alter_queries(driver, t.item),
              (Statements {"DROP TRIGGER \"audit\" ON \"shop\".\"orders\";",
                           "CREATE TRIGGER \"audit\" BEFORE INSERT ON \"shop\".\"orders\" FOR EACH ROW "
                           "EXECUTE FUNCTION \"shop\".\"stamp\"();"}));
}

TEST(SQLTriggerStatements, BuildersOnTheirOwn)
{
    const SQLTriggerQuote bracket = [](const std::string& name) { return "[" + name + "]"; };
    EXPECT_EQ(SQLTrigger::create_query(audit(), "T", bracket),
              "CREATE TRIGGER [audit] BEFORE INSERT ON T FOR EACH ROW SET NEW.created_at = NOW();");
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(missing);
        auto row = audit();
        row->update(missing, std::nullopt); // a field staged to NULL counts as none
        EXPECT_EQ(SQLTrigger::create_query(row, "T", bracket), "");
        EXPECT_TRUE(SQLTrigger::insert_queries(row, "T", bracket).empty());
        EXPECT_TRUE(SQLTrigger::update_queries(row, "T", "DROP", bracket).empty());
    }
    EXPECT_EQ(SQLTrigger::update_queries(audit(), "T", "DROP X;", bracket),
              (Statements {"DROP X;", "CREATE TRIGGER [audit] BEFORE INSERT ON T FOR EACH ROW SET NEW.created_at = NOW();"}));
    EXPECT_TRUE(SQLTrigger::create());
}

TEST(SQLTriggerStatements, NoStatementsForADroppedTableOrADriverWithoutTriggers)
{
    Table dropped;
    dropped.item->will_insert_triggers = {audit()};
    dropped.item->will_delete = true;
    EXPECT_TRUE(SQLTrigger::alter_queries(std::make_shared<DialectTestDriver>(DialectTestDriver::MYSQL),
                                          dropped.item)
                    .empty());

    Table t;
    t.item->will_insert_triggers = {audit()};
    auto driver = std::make_shared<DialectTestDriver>(DialectTestDriver::MYSQL);
    driver->triggers = false;
    EXPECT_TRUE(SQLTrigger::alter_queries(driver, t.item).empty());
    // The interface's defaults: no trigger editing and no statements.
    EXPECT_TRUE(SQLTrigger::alter_queries(std::make_shared<Ostrel::Test::FakeSQLDriver>(), t.item).empty());
}

TEST(SQLTriggerStatements, MissingArgumentsAreReported)
{
    Ostrel::Test::WarningCapture warnings;
    Table t;
    const SQLTriggerQuote same = [](const std::string& name) { return name; };
    EXPECT_TRUE(SQLTrigger::alter_queries(nullptr, t.item).empty());
    EXPECT_TRUE(warnings.single_message_contains("connection != NULL"));
    EXPECT_TRUE(SQLTrigger::alter_queries(std::make_shared<Ostrel::Test::FakeSQLDriver>(), nullptr).empty());
    EXPECT_NE(warnings.messages().back().find("item != NULL"), std::string::npos);
    EXPECT_EQ(SQLTrigger::create_query(nullptr, "t", same), "");
    EXPECT_NE(warnings.messages().back().find("row != NULL"), std::string::npos);
    EXPECT_TRUE(SQLTrigger::insert_queries(nullptr, "t", same).empty());
    EXPECT_TRUE(SQLTrigger::update_queries(nullptr, "t", "DROP", same).empty());
    EXPECT_EQ(warnings.messages().size(), 5u);
}

} // namespace
