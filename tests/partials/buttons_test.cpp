#include "partials/button_type.hpp"
#include "partials/check_icon_model_button.hpp"
#include "partials/entry.hpp"
#include "partials/icon_model_button.hpp"
#include "partials/model_button.hpp"
#include "widgets_fixture.hpp"

namespace Ostrel::Test {
namespace {

using Partials::CheckIconModelButton;
using Partials::Entry;
using Partials::HeaderBarButton;
using Partials::IconModelButton;
using Partials::ModelButton;
using Partials::ToolBarButton;

class ButtonsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        start();
        register_test_images();
    }

    // The x of a widget's allocation in the window.
    static int window_x(Gtk::Widget& widget)
    {
        int x = 0, y = 0;
        widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
        return x;
    }
};

TEST_F(ButtonsTest, HeaderButtonIsAFlatIconThatNeverTakesFocus)
{
    Gtk::Box bar(Gtk::ORIENTATION_HORIZONTAL, 0);
    Entry search("Search connections");
    HeaderBarButton add("list-add-symbolic", "Add new");
    HeaderBarButton logo("/io/ostrel/OstrelTest/images/wide.svg", "From the bundle");
    bar.pack_start(search, true, true, 0);
    bar.pack_start(add, false, false, 0);
    bar.pack_start(logo, false, false, 0);
    show_in_window(bar, 320, 40);

    EXPECT_FALSE(add.get_can_focus());
    EXPECT_TRUE(add.get_style_context()->has_class("flat"));
    EXPECT_EQ(add.get_tooltip_text(), "Add new");

    // A themed icon at button size, a resource image at its own size; both
    // with 2 px around them and nothing else in the button.
    auto* themed = dynamic_cast<Gtk::Image*>(add.get_child());
    ASSERT_NE(themed, nullptr);
    EXPECT_EQ(themed->get_storage_type(), Gtk::IMAGE_ICON_NAME);
    EXPECT_EQ(themed->property_icon_size(), static_cast<int>(Gtk::ICON_SIZE_BUTTON));
    EXPECT_EQ(themed->get_margin_top(), 2);
    EXPECT_EQ(themed->get_margin_start(), 2);
    auto* resource = dynamic_cast<Gtk::Image*>(logo.get_child());
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->get_storage_type(), Gtk::IMAGE_PIXBUF);
    EXPECT_EQ(resource->get_pixbuf()->get_width(), 32);
    EXPECT_EQ(resource->get_pixbuf()->get_height(), 16);
    EXPECT_EQ(resource->get_margin_bottom(), 2);

    // Clicking it leaves the keyboard focus in the entry.
    search.grab_focus();
    ASSERT_TRUE(search.is_focus());
    int clicked = 0;
    add.signal_clicked().connect([&] { ++clicked; });
    send_button(add, GDK_BUTTON_PRESS, 1);
    send_button(add, GDK_BUTTON_RELEASE, 1);
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(search.is_focus());
    screenshot("partials-header-bar-buttons");
}

TEST_F(ButtonsTest, ToolBarButtonShowsItsLabelAndNamesItselfWithoutTooltip)
{
    ToolBarButton button("document-open-symbolic", "open-file", "Open file");
    show_in_window(button, 200, 40);
    EXPECT_EQ(button.get_name(), "open-file");
    EXPECT_FALSE(button.get_has_tooltip());
    EXPECT_EQ(button.get_halign(), Gtk::ALIGN_CENTER);
    auto* image = dynamic_cast<Gtk::Image*>(button.get_child_at(0, 0));
    auto* label = dynamic_cast<Gtk::Label*>(button.get_child_at(1, 0));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "Open file");
    EXPECT_LT(image->get_allocation().get_x(), label->get_allocation().get_x());
}

TEST_F(ButtonsTest, EntryFillsItsWidthWithOptionalPlaceholderAndText)
{
    // A grid gives its children the width they ask to expand into.
    Gtk::Grid box;
    Entry bare;
    Entry both("Host", "db.local");
    box.attach(bare, 0, 0, 1, 1);
    box.attach(both, 1, 0, 1, 1);
    show_in_window(box, 600, 40);

    EXPECT_TRUE(bare.get_hexpand());
    EXPECT_EQ(bare.get_text(), "");
    EXPECT_EQ(bare.get_placeholder_text(), "");
    EXPECT_EQ(both.get_text(), "db.local");
    EXPECT_EQ(both.get_placeholder_text(), "Host");
    EXPECT_EQ(bare.get_allocated_width() + both.get_allocated_width(), box.get_allocated_width());
    EXPECT_GE(box.get_allocated_width(), 590);
    both.set_text("");
    EXPECT_EQ(both.get_placeholder_text(), "Host");
}

// A popover menu with one row of each kind, the shortcut texts set.
TEST_F(ButtonsTest, MenuRowsShowShortcutsAtTheRightEdgeAndChecksInTheirColumn)
{
    Gtk::Box menu(Gtk::ORIENTATION_VERTICAL, 0);
    menu.property_margin() = 8;
    ModelButton plain;
    plain.get_button().property_text() = "New Window";
    IconModelButton chart("zv-chart-line-symbolic", "Line chart");
    CheckIconModelButton safe("zv-safe-mode-1", "Confirm every change");
    CheckIconModelButton other("zv-safe-mode-2", "Read only");
    for (Gtk::Widget* row : std::initializer_list<Gtk::Widget*>{&plain, &chart, &safe, &other})
        menu.pack_start(*row, false, false, 0);
    show_in_window(menu, 360, 160);

    for (Gtk::Label* accel : {&plain.get_accel(), &chart.get_accel(), &safe.get_accel()}) {
        EXPECT_EQ(accel->get_text(), "") << "the caller fills the shortcut";
        EXPECT_TRUE(accel->get_style_context()->has_class("dim-label"));
        EXPECT_EQ(accel->get_halign(), Gtk::ALIGN_END);
    }
    EXPECT_EQ(plain.get_child(), &plain.get_button());

    plain.get_accel().set_text("Ctrl+Shift+N");
    chart.get_accel().set_text("Ctrl+L");
    safe.get_accel().set_text("Ctrl+1");
    safe.show_check();
    other.hide_check();
    settle();

    // The shortcut ends at the row's right edge, at least 20 px after the title.
    for (auto [title, accel, button] :
         {std::tuple<Gtk::Widget*, Gtk::Label*, Gtk::Widget*>{&chart.get_label(), &chart.get_accel(), &chart.get_button()},
          {&safe.get_label(), &safe.get_accel(), &safe.get_button()}}) {
        const int title_end = window_x(*title) + title->get_allocated_width();
        const int accel_end = window_x(*accel) + accel->get_allocated_width();
        EXPECT_GE(window_x(*accel) - title_end, 20);
        const int row_end = window_x(*button) + button->get_allocated_width();
        EXPECT_LE(row_end - accel_end, 12) << "shortcut at the right edge";
    }

    // The check column comes first and is empty on unchecked rows.
    EXPECT_EQ(safe.get_check().property_icon_name().get_value(), "zv-check-symbolic");
    EXPECT_EQ(other.get_check().property_icon_name().get_value(), "");
    EXPECT_LT(window_x(safe.get_check()), window_x(safe.get_icon()));
    EXPECT_LT(window_x(safe.get_icon()), window_x(safe.get_label()));
    EXPECT_EQ(window_x(other.get_label()), window_x(safe.get_label())) << "an empty check keeps its column";
    other.show_check();
    other.hide_check();
    other.show_check();
    EXPECT_EQ(other.get_check().property_icon_name().get_value(), "zv-check-symbolic");

    chart.set_image("");
    EXPECT_EQ(chart.get_icon().property_icon_name().get_value(), "");
    chart.set_image("zv-check-symbolic");
    EXPECT_EQ(chart.get_icon().property_icon_name().get_value(), "zv-check-symbolic");
    EXPECT_EQ(chart.get_icon().property_icon_size(), static_cast<int>(Gtk::ICON_SIZE_BUTTON));
    screenshot("partials-menu-buttons-light");
    set_dark(true);
    screenshot("partials-menu-buttons-dark");
}

} // namespace
} // namespace Ostrel::Test
