#include "services/default_connection_colors.hpp"

#include "setting_service_fixture.hpp"
#include "utils.hpp"

#include <gtest/gtest.h>

namespace Ostrel::Test {
namespace {

class DefaultConnectionColorsTest : public SettingServiceTest {
protected:
    using SettingService = Services::SettingService;

    SettingService::ConnectionPtr add(const std::optional<std::string>& color)
    {
        auto connection = Models::ConnectionModel::create();
        connection->set_name("c" + std::to_string(service->connections.size()));
        connection->set_color(color);
        service->connections.push_back(connection);
        return connection;
    }

    void set_dark(bool dark)
    {
        service->settings->set_theme_id(std::string(dark ? "Dark" : "Light"));
        service->theme_service->resolve_dark(*service->settings);
    }

    // Counts saves by the "before-settings-save" signal and records the
    // "connection-updated" order and the title refreshes.
    void watch()
    {
        service->signal_before_settings_save().connect([this] { ++saves; });
        service->signal_connection_updated().connect(
            [this](const SettingService::ConnectionPtr& c) { updated.push_back(c); });
    }

    int saves = 0;
    int titles = 0;
    std::vector<SettingService::ConnectionPtr> updated;
};

TEST_F(DefaultConnectionColorsTest, UpdateMovesDefaultsAndPresetsOnceEach)
{
    start();
    auto light_default = add(std::string("rgb(248,248,248)"));
    auto custom = add(std::string("#336699"));
    auto legacy = add(std::string("rgb(248,247,194)"));
    auto blanks = add(std::string("rgb(248, 248, 248)"));
    auto none = add(std::nullopt);
    auto dark_preset = add(std::string("rgb(0,127,61)"));
    watch();

    auto changed = Services::DefaultConnectionColors::update_default_connection_colors(
        *service, true, [this] { ++titles; });
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(light_default->get_color(), std::optional<std::string>("rgb(104,107,111)"));
    EXPECT_EQ(legacy->get_color(), std::optional<std::string>("rgb(156,123,69)"));
    EXPECT_EQ(custom->get_color(), std::optional<std::string>("#336699"));
    EXPECT_EQ(blanks->get_color(), std::optional<std::string>("rgb(248, 248, 248)"));
    EXPECT_EQ(none->get_color(), std::nullopt);
    EXPECT_EQ(dark_preset->get_color(), std::optional<std::string>("rgb(0,127,61)"));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(updated, (std::vector<SettingService::ConnectionPtr>{light_default, legacy}));
    EXPECT_EQ(titles, 1);
    // Saved: the file holds the new colours.
    EXPECT_NE(file("connections.json").find("rgb(104,107,111)"), std::string::npos);

    // Back to light: the dark default becomes the light default (not the
    // row-2 preset it also equals).
    updated.clear();
    Services::DefaultConnectionColors::update_default_connection_colors(*service, false, [this] { ++titles; });
    EXPECT_EQ(light_default->get_color(), std::optional<std::string>("rgb(248,248,248)"));
    EXPECT_EQ(legacy->get_color(), std::optional<std::string>("rgb(248,247,194)"));
    EXPECT_EQ(dark_preset->get_color(), std::optional<std::string>("rgb(218,235,194)"));
    EXPECT_EQ(updated.size(), 3u);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(titles, 2);
}

TEST_F(DefaultConnectionColorsTest, NothingToChangeSavesAndEmitsNothing)
{
    start();
    watch();
    auto changed = Services::DefaultConnectionColors::update_default_connection_colors(
        *service, true, [this] { ++titles; });
    EXPECT_TRUE(changed.empty());
    add(std::string("rgb(1,2,3)"));
    Services::DefaultConnectionColors::update_default_connection_colors(*service, true, [this] { ++titles; });
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(updated.empty());
    EXPECT_EQ(titles, 0);
}

TEST_F(DefaultConnectionColorsTest, FollowsOnlyFlipsOfTheLook)
{
    start();
    set_dark(false);
    auto connection = add(std::string("rgb(104,107,111)"));
    watch();

    Services::DefaultConnectionColors follower(service, [this] { ++titles; });
    // Start-up corrects a file written under the other look.
    follower.start();
    EXPECT_FALSE(follower.get_last_is_dark_theme());
    EXPECT_EQ(connection->get_color(), std::optional<std::string>("rgb(248,248,248)"));
    EXPECT_EQ(saves, 1);

    // A theme change that keeps the look light changes nothing.
    service->signal_theme_changed().emit();
    EXPECT_EQ(saves, 1);

    set_dark(true);
    service->signal_theme_changed().emit();
    EXPECT_TRUE(follower.get_last_is_dark_theme());
    EXPECT_EQ(connection->get_color(), std::optional<std::string>("rgb(104,107,111)"));
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(updated.size(), 2u);
    EXPECT_EQ(titles, 2);

    service->signal_theme_changed().emit();
    EXPECT_EQ(saves, 2);
}

} // namespace
} // namespace Ostrel::Test
