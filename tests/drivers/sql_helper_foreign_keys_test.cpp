#include "drivers/sql_helper_foreign_keys.hpp"
#include "sql_item_fixture.hpp"
#include "warning_capture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;
namespace T = Ostrel::Test;

const std::vector<std::string> key_columns = {"constraint_name", "parent_schema", "parent_name",
    "parent_column", "child_column", "on_update", "on_delete"};

std::shared_ptr<SQLResult> key_result(const std::vector<std::vector<std::optional<std::string>>>& rows)
{
    auto result = SQLResult::create();
    result->columns = T::make_columns(key_columns);
    result->rows = SQLRowList{};
    for (const auto& values : rows)
        result->rows->push_back(T::make_row(result->columns, values));
    return result;
}

TEST(SQLHelperForeignKeys, RowsOfOneKeyAreGroupedInRowOrder)
{
    auto item = T::make_item("orders", SQL_ITEM_TYPE_TABLE, false, "shop");
    auto keys = H::foreign_keys_from_result(item, key_result({
        {"fk_user", "app", "users", "id", "user_id", "cascade", "2"},
        {"fk_user", "app", "users", "tenant", "tenant_id", "RESTRICT", "1"},
        // Same name, other table: another key.
        {"fk_user", "app", "accounts", "id", "account_id", "", ""},
        // Absent schema: the loaded table's; quoted names are unquoted.
        {"`fk_self`", std::nullopt, "\"orders\"", "`id`", "parent_id", std::nullopt, " set default "},
        // Skipped: no referenced column, no own column, no referenced table.
        {"fk_bad", "app", "users", "", "x", "", ""},
        {"fk_bad", "app", "users", "id", std::nullopt, "", ""},
        {"fk_bad", "app", std::nullopt, "id", "x", "", ""},
        {std::nullopt, "app", "users", "id", "owner_id", "0", "3"},
    }));
    ASSERT_EQ(keys.size(), 4u);

    EXPECT_EQ(keys[0]->constraint_name, "fk_user");
    EXPECT_EQ(keys[0]->parent_schema, "app");
    EXPECT_EQ(keys[0]->parent_name, "users");
    EXPECT_EQ(keys[0]->parent_columns, (std::vector<std::string>{"id", "tenant"}));
    EXPECT_EQ(keys[0]->child_schema, "shop");
    EXPECT_EQ(keys[0]->child_name, "orders");
    EXPECT_EQ(keys[0]->child_columns, (std::vector<std::string>{"user_id", "tenant_id"}));
    EXPECT_EQ(keys[0]->on_update, "CASCADE");
    EXPECT_EQ(keys[0]->on_delete, "SET NULL");

    EXPECT_EQ(keys[1]->parent_name, "accounts");
    EXPECT_EQ(keys[1]->child_columns, (std::vector<std::string>{"account_id"}));
    EXPECT_EQ(keys[1]->on_update, "NO ACTION");

    EXPECT_EQ(keys[2]->constraint_name, "fk_self");
    EXPECT_EQ(keys[2]->parent_schema, "shop");
    EXPECT_EQ(keys[2]->parent_name, "orders");
    EXPECT_EQ(keys[2]->parent_columns, (std::vector<std::string>{"id"}));
    EXPECT_EQ(keys[2]->on_delete, "SET DEFAULT");

    EXPECT_EQ(keys[3]->constraint_name, "");
    EXPECT_EQ(keys[3]->child_columns, (std::vector<std::string>{"owner_id"}));
    EXPECT_EQ(keys[3]->on_update, "NO ACTION");
    EXPECT_EQ(keys[3]->on_delete, "SET DEFAULT");
    EXPECT_FALSE(keys[3]->get_will_insert());
}

TEST(SQLHelperForeignKeys, ResultWithoutRowsAndMissingArguments)
{
    auto item = T::make_item("t");
    auto empty = SQLResult::create();
    EXPECT_TRUE(H::foreign_keys_from_result(item, empty).empty());
    T::WarningCapture warnings;
    EXPECT_TRUE(H::foreign_keys_from_result(nullptr, empty).empty());
    EXPECT_TRUE(H::foreign_keys_from_result(item, nullptr).empty());
    EXPECT_EQ(warnings.messages().size(), 2u);
}

TEST(SQLHelperForeignKeys, ReferentialActions)
{
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "NO ACTION"},
        {"", "NO ACTION"},
        {"  ", "NO ACTION"},
        {"0", "NO ACTION"},
        {"1", "CASCADE"},
        {"2", "SET NULL"},
        {"3", "SET DEFAULT"},
        {" cascade ", "CASCADE"},
        {"restrict", "RESTRICT"},
        {"set default", "SET DEFAULT"},
        {"Set\tNull", "SET NULL"},
        {"no  action", "NO ACTION"},
        // Unknown actions keep the server's text.
        {"4", "4"},
        {" SET_NULL ", "SET_NULL"},
        {"Cascade Constraints", "Cascade Constraints"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(H::normalize_referential_action(input), expected) << input.value_or("(absent)");
}

} // namespace
