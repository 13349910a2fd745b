#include "services/ui/keymap_service.hpp"

#include "support/ui_env.hpp"

#include <gtest/gtest.h>

namespace Ostrel::Test {
namespace {

using Services::KeymapService;

// A small window-action table: editable and fixed actions, with and without
// defaults and aliases.
class KeymapServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        primary = {
            {"action_next_tab", "<Control>Page_Down"},
            {"action_go_back", "<Alt>Left"},
            {"action_jump_in_grid", "<Control>j"},
            {"action_next_workspace", "<Control><Shift>bracketright"},
            {"action_reload", "<Control>r"},
            {"action_commit", "<Control>Return"},
        };
        fixed = {
            {"action_jump_in_grid", "<Control>g"},
            {"action_next_workspace", "<Control><Shift>braceright"},
            {"action_commit", "<Control>KP_Enter"},
        };
        editable = std::make_shared<KeymapService::ActionSet>(KeymapService::ActionSet{
            "action_next_tab", "action_go_back", "action_jump_in_grid", "action_next_workspace",
            "action_next_pane"});
        overrides = std::make_shared<KeymapService::AccelMap>();
    }

    std::shared_ptr<KeymapService> service()
    {
        return KeymapService::create(primary, fixed, editable, overrides);
    }

    KeymapService::AccelMap primary;
    KeymapService::AliasMap fixed;
    std::shared_ptr<KeymapService::ActionSet> editable;
    std::shared_ptr<KeymapService::AccelMap> overrides;
};

TEST_F(KeymapServiceTest, AcceleratorsEqual)
{
    struct Case {
        std::optional<std::string> left;
        std::optional<std::string> right;
        bool equal;
    };
    const Case cases[] = {
        {"<Control><Shift>ISO_Left_Tab", "<Control><Shift>Tab", true},
        {"<Ctrl>x", "<Control>x", true},
        {"<Shift><Control>x", "<Control><Shift>x", true},
        {"<Control>x", "<Control><Shift>x", false},
        {"<Control>x", "<Alt>x", false},
        {"<Control><Mod2>x", "<Control>x", true}, // Num Lock does not count
        {"not an accel", "not an accel", true},
        {"not an accel", "also not", false},
        {"not an accel", "<Control>x", false},
        {std::nullopt, std::nullopt, true},
        {std::nullopt, std::string(), false},
        {std::string(), std::string(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeymapService::accelerators_equal(c.left, c.right), c.equal)
            << c.left.value_or("(null)") << " vs " << c.right.value_or("(null)");
    }
}

TEST_F(KeymapServiceTest, SetClearAndResetEditableActions)
{
    auto keymap = service();
    keymap->set_accel("action_next_tab", "<Alt>n");
    EXPECT_EQ(keymap->current_accel("action_next_tab"), std::optional<std::string>("<Alt>n"));
    // Its own default removes the override.
    keymap->set_accel("action_next_tab", "<Control>Page_Down");
    EXPECT_EQ(overrides->count("action_next_tab"), 0u);

    // Clearing keeps the aliases working.
    keymap->clear_accel("action_jump_in_grid");
    EXPECT_EQ((*overrides)["action_jump_in_grid"], "");
    EXPECT_EQ(keymap->current_accel("action_jump_in_grid"), std::nullopt);
    EXPECT_EQ(keymap->active_accels("action_jump_in_grid"), std::vector<std::string>{"<Control>g"});
    keymap->reset_accel("action_jump_in_grid");
    EXPECT_EQ(keymap->active_accels("action_jump_in_grid"),
              (std::vector<std::string>{"<Control>j", "<Control>g"}));

    // No default: clearing drops the override, the action is not customised.
    (*overrides)["action_next_pane"] = "<Alt>p";
    keymap->clear_accel("action_next_pane");
    EXPECT_EQ(overrides->count("action_next_pane"), 0u);

    // Fixed actions are never edited.
    keymap->set_accel("action_reload", "<Alt>r");
    keymap->clear_accel("action_commit");
    EXPECT_TRUE(overrides->empty());
    EXPECT_EQ(keymap->current_overrides(), overrides);
}

TEST_F(KeymapServiceTest, AnActionLosesADefaultGivenToAnother)
{
    (*overrides)["action_next_tab"] = "<Alt>Left";
    auto keymap = service();
    EXPECT_EQ(keymap->current_accel("action_go_back"), std::nullopt);
    EXPECT_EQ(keymap->conflicting_action("<Alt>Left", std::nullopt), std::optional<std::string>("action_next_tab"));
    EXPECT_EQ(keymap->conflicting_action("<Alt>Left", std::string("action_next_tab")), std::nullopt);

    // The recorder's path: a conflict, consent, clear the other, set.
    overrides->clear();
    auto conflict = keymap->conflicting_action("<Alt>Left", std::string("action_next_tab"));
    ASSERT_EQ(conflict, std::optional<std::string>("action_go_back"));
    keymap->clear_accel(*conflict);
    keymap->set_accel("action_next_tab", "<Alt>Left");
    EXPECT_EQ(keymap->current_accel("action_go_back"), std::nullopt);
    EXPECT_EQ(keymap->current_accel("action_next_tab"), std::optional<std::string>("<Alt>Left"));
}

TEST_F(KeymapServiceTest, ReservedAccelerators)
{
    auto keymap = service();
    EXPECT_TRUE(keymap->is_reserved("<Control>c"));
    EXPECT_TRUE(keymap->is_reserved("<Control><Shift>Tab"));
    EXPECT_TRUE(keymap->is_reserved("<Control><Shift>ISO_Left_Tab"));
    EXPECT_TRUE(keymap->is_reserved("<Control>r"));         // default of a fixed action
    EXPECT_TRUE(keymap->is_reserved("<Control>KP_Enter"));  // alias of a fixed action
    EXPECT_FALSE(keymap->is_reserved("<Control><Shift>braceright")); // alias of an editable action
    EXPECT_FALSE(keymap->is_reserved("<Control>g"));
    EXPECT_FALSE(keymap->is_reserved("<Alt>Left"));
    EXPECT_EQ(keymap->conflicting_action("<Control>g", std::nullopt), std::nullopt);
}

TEST_F(KeymapServiceTest, StoredOverridesAtLoad)
{
    (*overrides)["action_next_tab"] = "<Control>s";      // explicitly reserved: dropped
    (*overrides)["action_reload"] = "<Control>S";        // reserved regardless of the action
    (*overrides)["action_go_back"] = "<Control>r";       // a fixed action's default: stays
    (*overrides)["action_jump_in_grid"] = "";            // removed shortcut: stays
    auto keymap = service();
    EXPECT_EQ(overrides->count("action_next_tab"), 0u);
    EXPECT_EQ(overrides->count("action_reload"), 0u);
    EXPECT_EQ(keymap->current_accel("action_next_tab"), std::optional<std::string>("<Control>Page_Down"));
    EXPECT_EQ(keymap->current_accel("action_go_back"), std::optional<std::string>("<Control>r"));
    EXPECT_EQ(keymap->current_accel("action_reload"), std::optional<std::string>("<Control>r"));
    EXPECT_EQ(keymap->current_accel("action_jump_in_grid"), std::nullopt);
}

TEST_F(KeymapServiceTest, NullTablesAreRefused)
{
    EXPECT_EQ(KeymapService::create(primary, fixed, nullptr, overrides), nullptr);
    EXPECT_EQ(KeymapService::create(primary, fixed, editable, nullptr), nullptr);
}

} // namespace
} // namespace Ostrel::Test
