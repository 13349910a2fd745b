#include "models/sql_user.hpp"

#include "models/mysql_user_privilege_info.hpp"
#include "row_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <tuple>

namespace {

using namespace Ostrel;
using namespace Ostrel::Models;
using Ostrel::Test::make_row;
using Ostrel::Test::NamedValues;
using Text = std::optional<std::string>;

TEST(SQLUserTest, NewUserHasTheDefaults)
{
    auto user = SQLUser::create();
    EXPECT_EQ(user->name->value, "");
    EXPECT_EQ(user->host->value, "localhost");
    EXPECT_EQ(user->host->edited_value, "localhost");
    EXPECT_EQ(user->password->value, "");
    for (const auto& flag : {user->pg_create_db, user->pg_superuser, user->pg_replication, user->pg_bypass_rls})
        EXPECT_FALSE(flag->value || flag->edited_value);
    for (const auto& limit : {user->resource_max_updates, user->resource_max_connections,
                              user->resource_max_questions})
        EXPECT_EQ(limit->value, 0);
    EXPECT_TRUE(user->mysql_global_privs.empty());
    EXPECT_TRUE(user->db.empty() && user->db_edited.empty());
    EXPECT_FALSE(user->will_create || user->will_delete || user->is_loaded || user->is_detail_loaded);
    // Each user owns its tracked values.
    EXPECT_NE(user->name, SQLUser::create()->name);
    EXPECT_NE(user->name, user->password);
}

TEST(SQLUserTest, TrackedValuesChangeWhenTheEditDiffers)
{
    auto text = TrackedString::create("bob");
    EXPECT_FALSE(text->is_changed());
    text->edited_value = "Bob";
    EXPECT_TRUE(text->is_changed());
    text->edited_value = "bob";
    EXPECT_FALSE(text->is_changed());

    auto flag = TrackedBool::create(true);
    EXPECT_FALSE(flag->is_changed());
    flag->edited_value = false;
    EXPECT_TRUE(flag->is_changed());

    auto number = TrackedInt::create(-3);
    EXPECT_FALSE(number->is_changed());
    number->edited_value = 3;
    EXPECT_TRUE(number->is_changed());
}

TEST(SQLUserTest, ReadsFlagsAndNumbers)
{
    const std::vector<std::pair<Text, bool>> flags = {
        {"Y", true},   {"yes", true},   {"1", true},    {"t", true},   {"True", true}, {" TRUE ", true},
        {"\tyes\n", true}, {"N", false}, {"no", false}, {"0", false},  {"2", false},   {"on", false},
        {"", false},   {std::nullopt, false}, {"tr ue", false}, {"yess", false},
    };
    for (const auto& [raw, expected] : flags)
        EXPECT_EQ(SQLUser::parse_bool(raw), expected) << raw.value_or("(none)");

    const std::vector<std::pair<Text, int32_t>> numbers = {
        {std::nullopt, 0}, {"", 0},         {"abc", 0},           {"12abc", 12},
        {"0x10", 16},      {"010", 8},      {"  -42", -42},       {"+7", 7},
        {"2147483647", INT32_MAX},          {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},          {"4294967295", INT32_MAX},
        {"-9999999999", INT32_MAX},         {"99999999999999999999999", INT32_MAX},
    };
    for (const auto& [raw, expected] : numbers)
        EXPECT_EQ(SQLUser::parse_int(raw), expected) << raw.value_or("(none)");
}

TEST(SQLUserTest, PostgreSQLRoleRowIsComplete)
{
    auto user = SQLUser::parse_pg_row(make_row({{"usename", "alice"},
                                                {"usesuper", "t"},
                                                {"usecreatedb", "f"},
                                                {"usebypassrls", " TRUE "}}));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name->value, "alice");
    EXPECT_EQ(user->name->edited_value, "alice");
    EXPECT_TRUE(user->pg_superuser->value);
    EXPECT_FALSE(user->pg_create_db->value);
    EXPECT_FALSE(user->pg_replication->value);
    EXPECT_TRUE(user->pg_bypass_rls->value);
    EXPECT_TRUE(user->pg_bypass_rls->edited_value);
    EXPECT_EQ(user->host->value, "localhost");
    EXPECT_EQ(user->password->value, "");
    EXPECT_TRUE(user->is_loaded && user->is_detail_loaded);

    // A NULL name and a name column spelled otherwise both give the empty name.
    EXPECT_EQ(SQLUser::parse_pg_row(make_row({{"usename", std::nullopt}}))->name->value, "");
    EXPECT_EQ(SQLUser::parse_pg_row(make_row({{"Usename", "x"}}))->name->value, "");
    EXPECT_FALSE(SQLUser::parse_pg_row(nullptr));
}

TEST(SQLUserTest, MySQLAccountRowFallsBackOnLowerCaseAndDefaults)
{
    const std::vector<std::tuple<NamedValues, std::string, std::string>> cases = {
        {{{"User", "app"}, {"Host", "10.0.0.%"}}, "app", "10.0.0.%"},
        {{{"user", "app"}, {"host", "%"}}, "app", "%"},
        // The capitalised column wins; a NULL value falls through to the other.
        {{{"user", "low"}, {"User", "up"}, {"Host", std::nullopt}, {"host", "h"}}, "up", "h"},
        {{{"Name", "x"}}, "", "localhost"},
        // The anonymous account has the empty name.
        {{{"User", ""}, {"Host", ""}}, "", ""},
    };
    for (const auto& [values, name, host] : cases) {
        SCOPED_TRACE(name + "@" + host);
        auto user = SQLUser::parse_mysql_row(make_row(values), true);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->name->value, name);
        EXPECT_EQ(user->host->value, host);
        EXPECT_FALSE(user->host->is_changed());
        EXPECT_EQ(user->password->value, "");
    }
    EXPECT_FALSE(SQLUser::parse_mysql_row(nullptr, false));
}

TEST(SQLUserTest, ShallowRowLeavesDetailsForLater)
{
    auto user = SQLUser::parse_mysql_row(make_row({{"User", "app"}, {"Host", "%"}, {"Select_priv", "Y"},
                                                   {"max_updates", "4"}}),
                                         true);
    EXPECT_TRUE(user->is_loaded);
    EXPECT_FALSE(user->is_detail_loaded);
    EXPECT_TRUE(user->mysql_global_privs.empty());
    EXPECT_EQ(user->resource_max_updates->value, 0);

    auto flag = user->get_mysql_privilege("Select_priv");
    ASSERT_TRUE(flag);
    EXPECT_FALSE(flag->value || flag->edited_value);
    EXPECT_EQ(user->get_mysql_privilege("Select_priv"), flag);
    // The dialog edits the flag the user holds.
    flag->edited_value = true;
    EXPECT_TRUE(user->mysql_global_privs.at("Select_priv")->is_changed());
}

TEST(SQLUserTest, DetailRowReplacesFlagsAndLimits)
{
    NamedValues values = {{"User", "app"}, {"Host", "%"}};
    for (const auto& privilege : MySQLUserPrivilegeInfo::global_privileges())
        values.emplace_back(privilege.column, "N");
    values[2].second = "Y"; // the first global privilege
    values.emplace_back("max_updates", "3");
    values.emplace_back("max_questions", "7");
    values.emplace_back("max_user_connections", "10");
    const auto global = MySQLUserPrivilegeInfo::global_privileges();

    auto user = SQLUser::parse_mysql_row(make_row(values), false);
    EXPECT_TRUE(user->is_detail_loaded);
    ASSERT_EQ(user->mysql_global_privs.size(), global.size());
    EXPECT_TRUE(user->mysql_global_privs.at(global[0].column)->value);
    EXPECT_FALSE(user->mysql_global_privs.at(global[1].column)->value);
    EXPECT_EQ(user->resource_max_updates->value, 3);
    EXPECT_EQ(user->resource_max_questions->value, 7);
    EXPECT_EQ(user->resource_max_connections->value, 10);

    // Read again: edits are dropped, a privilege the row lacks reads false,
    // flags under other names stay, and max_connections wins when present.
    auto edited = user->get_mysql_privilege(global[0].column);
    edited->edited_value = false;
    user->resource_max_updates->edited_value = 99;
    user->set_mysql_privilege("Custom_priv", true);
    auto detail = make_row({{global[1].column, "Y"}, {"max_connections", "5"}, {"max_user_connections", "10"}});
    user->is_detail_loaded = false;
    user->parse_mysql_detail_row(detail);
    EXPECT_TRUE(user->is_detail_loaded);
    EXPECT_NE(user->get_mysql_privilege(global[0].column), edited);
    EXPECT_FALSE(user->get_mysql_privilege(global[0].column)->value);
    EXPECT_TRUE(user->get_mysql_privilege(global[1].column)->value);
    EXPECT_FALSE(user->get_mysql_privilege(global[1].column)->is_changed());
    EXPECT_TRUE(user->get_mysql_privilege("Custom_priv")->value);
    EXPECT_EQ(user->resource_max_updates->value, 0);
    EXPECT_FALSE(user->resource_max_updates->is_changed());
    EXPECT_EQ(user->resource_max_connections->value, 5);

    // A missing row changes nothing.
    user->parse_mysql_detail_row(nullptr);
    EXPECT_EQ(user->resource_max_connections->value, 5);
}

TEST(SQLUserTest, DatabaseRowsFillSeparateSortedLists)
{
    auto db_row = [](Text name, std::vector<std::string> granted) {
        NamedValues values = {{"Host", "%"}, {"Db", name}, {"User", "app"}};
        for (const auto& privilege : MySQLUserPrivilegeInfo::database_privileges()) {
            const bool on = std::find(granted.begin(), granted.end(), privilege.column) != granted.end();
            values.emplace_back(privilege.column, on ? "Y" : "N");
        }
        return make_row(values);
    };
    auto user = SQLUser::create();
    user->db["stale"] = {"SELECT"};
    user->db_edited["stale"] = {"SELECT"};
    user->parse_mysql_db_rows(SQLRowList{
        db_row("shop", {"Select_priv", "Insert_priv", "Alter_routine_priv"}),
        db_row("", {"Select_priv"}),
        db_row(std::nullopt, {"Select_priv"}),
        db_row("crm", {"Select_priv"}),
        db_row("crm", {"Alter_priv", "Create_priv"}),
        make_row({{"db", "lower"}, {"Select_priv", "Y"}}),
    });
    const std::vector<std::string> shop = {"ALTER ROUTINE", "INSERT", "SELECT"};
    const std::vector<std::string> crm = {"ALTER", "CREATE"};
    ASSERT_EQ(user->db.size(), 3u);
    EXPECT_EQ(user->db.at("shop"), shop);
    EXPECT_EQ(user->db_edited.at("shop"), shop);
    EXPECT_EQ(user->db.at("crm"), crm);
    EXPECT_EQ(user->db.at("lower"), std::vector<std::string>{"SELECT"});
    EXPECT_EQ(user->db_edited.size(), 3u);

    // Editing one side leaves the other as loaded.
    user->db_edited.at("shop").push_back("DELETE");
    EXPECT_EQ(user->db.at("shop"), shop);
    auto copy = SQLUser::copy_privileges(shop);
    copy.clear();
    EXPECT_EQ(user->db.at("shop"), shop);

    // Absent rows change nothing; no rows empty both maps.
    user->parse_mysql_db_rows(std::nullopt);
    EXPECT_EQ(user->db.size(), 3u);
    user->parse_mysql_db_rows(SQLRowList{});
    EXPECT_TRUE(user->db.empty() && user->db_edited.empty());
}

} // namespace
