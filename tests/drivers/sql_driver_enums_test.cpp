#include "drivers/sql_driver.hpp"
#include "drivers/sql_driver_status.hpp"
#include "drivers/sql_other_options.hpp"

#include <glibmm/init.h>
#include <glibmm/value.h>
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace {

using namespace Ostrel;

TEST(SQLDriverEnums, TypesRegisterOnceUnderTheirNamesEvenFromManyThreadsAtOnce)
{
    constexpr int thread_count = 8;
    std::vector<std::array<GType, 3>> seen(thread_count);
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i) {
        threads.emplace_back([&seen, i] {
            seen[i] = {sql_driver_get_type(), sql_driver_status_get_type(), sql_other_options_get_type()};
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& types : seen) {
        EXPECT_EQ(types, seen.front());
    }
    EXPECT_STREQ(g_type_name(sql_driver_get_type()), "SQLDriver");
    EXPECT_STREQ(g_type_name(sql_driver_status_get_type()), "SQLDriverStatus");
    EXPECT_STREQ(g_type_name(sql_other_options_get_type()), "SQLOtherOptions");
    EXPECT_TRUE(G_TYPE_IS_ENUM(sql_driver_get_type()));
}

struct NickCase {
    GType (*get_type)();
    int number;
    const char* value_name;
    const char* nick;
};

TEST(SQLDriverEnums, NicksAndValueNamesMapToTheStableNumbers)
{
    const NickCase cases[] = {
        {sql_driver_get_type, SQL_DRIVER_MYSQL, "SQL_DRIVER_MYSQL", "mysql"},
        {sql_driver_get_type, SQL_DRIVER_POSTGRESQL, "SQL_DRIVER_POSTGRESQL", "postgresql"},
        {sql_driver_get_type, SQL_DRIVER_MICROSOFT_SQL_SERVER, "SQL_DRIVER_MICROSOFT_SQL_SERVER",
         "microsoft-sql-server"},
        {sql_driver_get_type, SQL_DRIVER_CLOUDFLARED1, "SQL_DRIVER_CLOUDFLARED1", "cloudflared1"},
        {sql_driver_get_type, SQL_DRIVER_BIGQUERY, "SQL_DRIVER_BIGQUERY", "bigquery"},
        {sql_driver_status_get_type, SQL_DRIVER_STATUS_SHUTDOWN, "SQL_DRIVER_STATUS_SHUTDOWN", "shutdown"},
        {sql_driver_status_get_type, SQL_DRIVER_STATUS_DISCONNECTED, "SQL_DRIVER_STATUS_DISCONNECTED",
         "disconnected"},
        {sql_other_options_get_type, SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE,
         "SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE", "enable-load-local-data-infile"},
        {sql_other_options_get_type, SQL_OTHER_OPTIONS_LOAD_SYSTEM_SCHEMAS, "SQL_OTHER_OPTIONS_LOAD_SYSTEM_SCHEMAS",
         "load-system-schemas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        auto* klass = static_cast<GEnumClass*>(g_type_class_ref(c.get_type()));
        const GEnumValue* by_nick = g_enum_get_value_by_nick(klass, c.nick);
        ASSERT_NE(by_nick, nullptr);
        EXPECT_EQ(by_nick->value, c.number);
        EXPECT_STREQ(by_nick->value_name, c.value_name);
        const GEnumValue* by_number = g_enum_get_value(klass, c.number);
        ASSERT_NE(by_number, nullptr);
        EXPECT_STREQ(by_number->value_nick, c.nick);
        g_type_class_unref(klass);
    }

    // The three enumerations have no gaps: 23, 4 and 5 values.
    const std::pair<GType, guint> sizes[] = {
        {sql_driver_get_type(), 23}, {sql_driver_status_get_type(), 4}, {sql_other_options_get_type(), 5}};
    for (const auto& [type, count] : sizes) {
        auto* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
        EXPECT_EQ(klass->n_values, count) << g_type_name(type);
        EXPECT_EQ(klass->minimum, 0);
        EXPECT_EQ(klass->maximum, static_cast<gint>(count - 1));
        g_type_class_unref(klass);
    }
}

TEST(SQLDriverEnums, ValuesTravelInGlibValues)
{
    Glib::init();
    Glib::Value<SQLDriver> driver;
    driver.init(Glib::Value<SQLDriver>::value_type());
    driver.set(SQL_DRIVER_VERTICA);
    EXPECT_EQ(G_VALUE_TYPE(driver.gobj()), sql_driver_get_type());
    EXPECT_EQ(driver.get(), SQL_DRIVER_VERTICA);
    EXPECT_EQ(g_value_get_enum(driver.gobj()), 20);

    Glib::Value<SQLDriverStatus> status;
    status.init(Glib::Value<SQLDriverStatus>::value_type());
    status.set(SQL_DRIVER_STATUS_CONNECTING);
    EXPECT_EQ(status.get(), SQL_DRIVER_STATUS_CONNECTING);
}

TEST(SQLOtherOptions, TitlesAreTheFixedMenuLabelsAndOutOfRangeIsEmpty)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Enable LOAD LOCAL DATA INFILE"},
        {1, "Enable CLEARTEXT_PLUGIN"},
        {2, "Enable replica login"},
        {3, "Enable Network Password Encryption"},
        {4, "Load system schemas"},
        {5, ""},
        {-1, ""},
        {1000, ""},
    };
    for (const auto& [number, title] : cases) {
        EXPECT_EQ(sql_other_options_get_title(static_cast<SQLOtherOptions>(number)), title) << number;
    }
}

} // namespace
