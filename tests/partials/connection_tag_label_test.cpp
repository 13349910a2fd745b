#include "partials/connection_tag_label.hpp"
#include "widgets_fixture.hpp"

namespace Ostrel::Test {
namespace {

using Partials::ConnectionTagLabel;

class ConnectionTagLabelTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        start();
    }

    static std::string text_color(Gtk::Widget& pill)
    {
        return pill.get_style_context()->get_color(pill.get_state_flags()).to_string();
    }
};

TEST_F(ConnectionTagLabelTest, ColourComesFromTheSettingsOrIsGrey)
{
    service->set_connection_tag_color("reporting", "#123456");
    service->set_connection_tag_color("broken", "not a colour");
    struct Case {
        const char* tag;
        const char* color;
    };
    const Case cases[] = {
        {"production", "rgb(235,85,69)"},   // built-in default "#EB5545"
        {"local", "rgb(107,212,95)"},       // built-in default "#6BD45F"
        {"reporting", "rgb(18,52,86)"},     // stored by the user
        {"broken", "rgb(142,142,147)"},     // stored text is no colour
        {"nobody knows", "rgb(142,142,147)"}, // unknown tag
    };
    Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 6);
    std::vector<std::unique_ptr<ConnectionTagLabel>> pills;
    for (const auto& c : cases) {
        EXPECT_EQ(ConnectionTagLabel::tag_color(c.tag), c.color) << c.tag;
        pills.push_back(std::make_unique<ConnectionTagLabel>(c.tag));
        pills.back()->set_valign(Gtk::ALIGN_CENTER);
        box.pack_start(*pills.back(), false, false, 0);
    }
    show_in_window(box, 420, 40);
    for (std::size_t i = 0; i < pills.size(); ++i) {
        EXPECT_TRUE(pills[i]->get_style_context()->has_class("connection-tag"));
        EXPECT_EQ(pills[i]->get_label(), cases[i].tag);
        EXPECT_EQ(text_color(*pills[i]), cases[i].color) << cases[i].tag;
        std::string wash = cases[i].color;
        wash.replace(0, 4, "rgba(");
        wash.back() = ',';
        EXPECT_EQ(background_of(*pills[i]), wash + "0.2)") << cases[i].tag;
    }
    EXPECT_EQ(ConnectionTagLabel::style_rule("rgb(235,85,69)"),
              ".connection-tag { color: rgb(235,85,69); background-color: alpha(rgb(235,85,69), 0.2); }");
    screenshot("partials-tag-pills-light");
    set_dark(true);
    screenshot("partials-tag-pills-dark");
}

TEST_F(ConnectionTagLabelTest, PillsRecolourWhenTagsAreSavedUntilDestroyed)
{
    auto& tags_changed = service->signal_connection_tags_changed();
    const auto before = tags_changed.size();
    auto* first = Gtk::manage(new ConnectionTagLabel("staging"));
    auto* second = Gtk::manage(new ConnectionTagLabel("staging"));
    auto* other = Gtk::manage(new ConnectionTagLabel("testing"));
    Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 6);
    for (auto* pill : {first, second, other})
        box.pack_start(*pill, false, false, 0);
    show_in_window(box, 300, 40);
    EXPECT_EQ(tags_changed.size(), before + 3);
    EXPECT_EQ(text_color(*first), "rgb(59,130,247)");

    service->set_connection_tag_color("staging", "rgb(10,20,30)");
    EXPECT_EQ(text_color(*first), "rgb(10,20,30)");
    EXPECT_EQ(text_color(*second), "rgb(10,20,30)");
    EXPECT_EQ(text_color(*other), "rgb(242,163,60)");

    // Destroying one pill leaves the other connected.
    gtk_widget_destroy(GTK_WIDGET(first->gobj()));
    EXPECT_EQ(tags_changed.size(), before + 2);
    service->reset_default_connection_tag_colors();
    EXPECT_EQ(text_color(*second), "rgb(59,130,247)");
    gtk_widget_destroy(GTK_WIDGET(second->gobj()));
    gtk_widget_destroy(GTK_WIDGET(other->gobj()));
    EXPECT_EQ(tags_changed.size(), before);
    tags_changed.emit();
}

} // namespace
} // namespace Ostrel::Test
