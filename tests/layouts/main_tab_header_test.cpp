#include "layouts/main_tab_header.hpp"

#include "layouts/main_tab_item.hpp"
#include "support/ui_env.hpp"

#include <gtest/gtest.h>

namespace Ostrel::Test {
namespace {

using Layouts::MainTabHeader;

// A notebook page that is a tab of the main tab area.
class TestTab : public Gtk::Label, public Layouts::MainTabItem {
public:
    explicit TestTab(bool strong) : Gtk::Label("page"), MainTabItem(strong) {}
};

class MainTabHeaderTest : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    Gtk::Notebook* notebook = nullptr;

    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        window = std::make_unique<Gtk::Window>();
        notebook = Gtk::manage(new Gtk::Notebook());
        window->add(*notebook);
        window->show_all();
    }

    MainTabHeader* add_tab(const std::string& title, bool strong = false)
    {
        auto* tab = Gtk::manage(new TestTab(strong));
        auto* header = Gtk::manage(new MainTabHeader(*tab, *notebook, title));
        notebook->append_page(*tab, *header);
        notebook->show_all();
        return header;
    }

    static void send_button(Gtk::Widget& widget, GdkEventType type, guint button)
    {
        GdkEvent* event = gdk_event_new(type);
        event->button.button = button;
        event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
        event->button.device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        gtk_widget_event(widget.gobj(), event);
        gdk_event_free(event);
    }
};

TEST_F(MainTabHeaderTest, TitlesLongerThanTwentyCharactersGetATooltip)
{
    struct Case {
        std::string title;
        int width;
        bool tooltip;
    };
    const std::string cyrillic_20 = "абвгдеёжзийклмнопрст";
    for (const Case& c : {Case{"users", 5, false}, Case{std::string(20, 'a'), 20, false},
                          Case{std::string(21, 'a'), 20, true}, Case{cyrillic_20, 20, false},
                          Case{cyrillic_20 + "у", 20, true}}) {
        SCOPED_TRACE(c.title);
        MainTabHeader* header = add_tab(c.title);
        EXPECT_EQ(header->get_label().get_width_chars(), c.width);
        EXPECT_EQ(header->get_has_tooltip(), c.tooltip);
        if (c.tooltip) {
            EXPECT_EQ(header->get_tooltip_text(), c.title);
        }
        EXPECT_EQ(header->get_title(), c.title);
    }
}

TEST_F(MainTabHeaderTest, TitlesAreShownLiterallyAndPreviewTabsInItalics)
{
    MainTabHeader* preview = add_tab("a<b>&c");
    EXPECT_EQ(preview->get_label().get_label(), "<i>a&lt;b&gt;&amp;c</i>");
    EXPECT_EQ(preview->get_label().get_text(), "a<b>&c");
    MainTabHeader* kept = add_tab("x & y", true);
    EXPECT_EQ(kept->get_label().get_label(), "x &amp; y");
    EXPECT_EQ(kept->get_title(), "x & y");
}

TEST_F(MainTabHeaderTest, DoubleClickKeepsTheTabAndMiddleReleaseClosesIt)
{
    MainTabHeader* header = add_tab("orders");
    add_tab("customers");
    ASSERT_TRUE(run_until([&] { return static_cast<bool>(header->get_window()); }));
    auto* tab = dynamic_cast<TestTab*>(header->get_tab());
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->get_is_strong());
    send_button(*header, GDK_2BUTTON_PRESS, 1);
    EXPECT_TRUE(tab->get_is_strong());
    EXPECT_EQ(header->get_label().get_label(), "orders");

    // A middle press alone changes nothing; the release closes the tab.
    send_button(*header, GDK_BUTTON_PRESS, 2);
    EXPECT_EQ(notebook->get_n_pages(), 2);
    send_button(*header, GDK_BUTTON_RELEASE, 2);
    EXPECT_EQ(notebook->get_n_pages(), 1);
    EXPECT_TRUE(notebook->get_show_tabs());

    // Closing the last tab leaves the strip hidden.
    auto* last = dynamic_cast<MainTabHeader*>(notebook->get_tab_label(*notebook->get_nth_page(0)));
    ASSERT_NE(last, nullptr);
    last->close();
    EXPECT_EQ(notebook->get_n_pages(), 0);
    EXPECT_FALSE(notebook->get_show_tabs());
}

} // namespace
} // namespace Ostrel::Test
