#include "partials/status_color_pane.hpp"

#include "ui_utils.hpp"
#include "utils.hpp"
#include "widgets_fixture.hpp"

namespace Ostrel::Test {
namespace {

using Partials::StatusColorPane;

class StatusColorPaneTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        start();
    }
    void TearDown() override
    {
        UIUtils::set_theme_color_lookup(nullptr);
        WidgetTest::TearDown();
    }

    static std::vector<std::string> preset_colors(StatusColorPane& pane)
    {
        std::vector<std::string> colors;
        for (auto* button : pane.get_preset_buttons())
            colors.push_back(background_of(*button));
        return colors;
    }

    // Counts what a pane announces.
    struct Recorder {
        explicit Recorder(StatusColorPane& pane)
        {
            pane.signal_color_changed().connect([this](const Gdk::RGBA& color) { changed.push_back(color.to_string()); });
            pane.signal_notify().connect([this](const std::string& name) { notified += name == "current-color"; });
        }
        std::vector<std::string> changed;
        int notified = 0;
    };
};

TEST_F(StatusColorPaneTest, StartsAtTheThemeDefaultWithItsPresets)
{
    StatusColorPane light;
    EXPECT_EQ(light.get_current_color().to_string(), "rgb(248,248,248)");
    EXPECT_EQ(preset_colors(light), Utils::LIGHT_PRESET_CONNECTION_COLORS);
    EXPECT_FALSE(light.get_custom_color_button().get_use_alpha());
    EXPECT_FALSE(light.get_custom_color_button().get_can_focus());
    EXPECT_TRUE(light.get_custom_color_button().get_style_context()->has_class("status-color-picker"));
    for (auto* button : light.get_preset_buttons()) {
        EXPECT_EQ(button->get_relief(), Gtk::RELIEF_NONE);
        EXPECT_FALSE(button->get_can_focus());
    }
    light.set_valign(Gtk::ALIGN_CENTER);
    show_in_window(light, 320, 50);
    screenshot("partials-status-color-pane-light");

    window.reset();
    set_dark(true);
    StatusColorPane dark;
    EXPECT_EQ(dark.get_current_color().to_string(), "rgb(104,107,111)");
    EXPECT_EQ(preset_colors(dark), Utils::DARK_PRESET_CONNECTION_COLORS);
    dark.set_current_color(Gdk::RGBA("rgb(0,83,146)"));
    dark.set_valign(Gtk::ALIGN_CENTER);
    show_in_window(dark, 320, 50);
    screenshot("partials-status-color-pane-dark");
}

TEST_F(StatusColorPaneTest, UserPicksAreAnnouncedCallerSetsAreNot)
{
    StatusColorPane pane;
    Recorder seen(pane);
    show_in_window(pane, 320, 50);

    // A preset click.
    auto presets = pane.get_preset_buttons();
    ASSERT_EQ(presets.size(), 5u);
    presets[2]->clicked();
    EXPECT_EQ(pane.get_current_color().to_string(), Utils::LIGHT_PRESET_CONNECTION_COLORS[2]);
    EXPECT_EQ(seen.changed, (std::vector<std::string>{Utils::LIGHT_PRESET_CONNECTION_COLORS[2]}));
    EXPECT_EQ(seen.notified, 0);
    EXPECT_EQ(pane.get_custom_color_button().get_rgba().to_string(), Utils::LIGHT_PRESET_CONNECTION_COLORS[2]);

    // A colour picked in the chooser.
    auto& custom = pane.get_custom_color_button();
    custom.set_rgba(Gdk::RGBA("rgb(12,34,56)"));
    g_signal_emit_by_name(custom.gobj(), "color-set");
    EXPECT_EQ(pane.get_current_color().to_string(), "rgb(12,34,56)");
    EXPECT_EQ(seen.changed.size(), 2u);

    // Set by the caller: notified once, never announced as a pick; the
    // default colours show as the theme's status background.
    UIUtils::set_theme_color_lookup([](const std::string& key) -> std::optional<Gdk::RGBA> {
        if (key == "AppConnectionStatusDefaultBackground")
            return Gdk::RGBA("#203040");
        return std::nullopt;
    });
    pane.set_current_color(Gdk::RGBA("rgb(248,248,248)"));
    EXPECT_EQ(seen.notified, 1);
    EXPECT_EQ(seen.changed.size(), 2u);
    EXPECT_EQ(pane.get_current_color().to_string(), "rgb(248,248,248)");
    EXPECT_EQ(custom.get_rgba().to_string(), "rgb(32,48,64)");
    pane.set_current_color(Gdk::RGBA("rgb(200,10,10)"));
    EXPECT_EQ(custom.get_rgba().to_string(), "rgb(200,10,10)");
    EXPECT_EQ(seen.notified, 2);
    EXPECT_EQ(seen.changed.size(), 2u);
}

TEST_F(StatusColorPaneTest, ThemeChangeRebuildsThePresetsWhileThePaneLives)
{
    auto& theme_changed = service->signal_theme_changed();
    const auto before = theme_changed.size();
    auto* pane = Gtk::manage(new StatusColorPane());
    Recorder seen(*pane);
    Gtk::Box holder;
    pane->set_valign(Gtk::ALIGN_CENTER);
    holder.pack_start(*pane, true, true, 0);
    show_in_window(holder, 320, 50);
    EXPECT_EQ(theme_changed.size(), before + 1);
    pane->set_current_color(Gdk::RGBA("rgb(163,121,62)"));

    set_dark(true);
    theme_changed.emit();
    EXPECT_EQ(preset_colors(*pane), Utils::DARK_PRESET_CONNECTION_COLORS);
    EXPECT_EQ(pane->get_current_color().to_string(), "rgb(163,121,62)");
    EXPECT_TRUE(seen.changed.empty());
    screenshot("partials-status-color-pane-after-theme-change");

    gtk_widget_destroy(GTK_WIDGET(pane->gobj()));
    EXPECT_EQ(theme_changed.size(), before);
    theme_changed.emit();
}

TEST_F(StatusColorPaneTest, PresetStyleRule)
{
    EXPECT_EQ(StatusColorPane::preset_style_rule("rgb(1,2,3)"),
              ".status-color-button { background-image: none; background-color: rgb(1,2,3); }");
}

} // namespace
} // namespace Ostrel::Test
