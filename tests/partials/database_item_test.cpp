#include "partials/database_item.hpp"

#include "drivers/sql_database.hpp"
#include "widgets_fixture.hpp"

namespace Ostrel::Test {
namespace {

using Partials::DatabaseItem;

// Stands in for the database list dialog and records what the tiles ask.
class FakeDatabaseDialog : public DatabaseItem::Host {
public:
    void open_database(const DatabaseItem::DatabasePtr& database) override { calls.push_back("open " + database->name); }
    void add_database() override { calls.push_back("add"); }
    void drop_database(const DatabaseItem::DatabasePtr& database) override { calls.push_back("drop " + database->name); }
    bool get_can_create_and_drop() const override { return can_create_and_drop; }

    bool can_create_and_drop = true;
    std::vector<std::string> calls;
};

// The labels of a menu, "-" for a separator.
std::vector<std::string> labels_of(Gtk::Menu& menu)
{
    std::vector<std::string> labels;
    for (auto* child : menu.get_children()) {
        if (dynamic_cast<Gtk::SeparatorMenuItem*>(child))
            labels.push_back("-");
        else if (auto* item = dynamic_cast<Gtk::MenuItem*>(child))
            labels.push_back(item->get_label());
    }
    return labels;
}

class DatabaseItemTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        start();
    }

    // A flow box like the dialog's with a tile per name, ranked by score.
    void show_tiles(const std::vector<std::pair<std::string, double>>& databases, int width = 420)
    {
        flow = std::make_unique<Gtk::FlowBox>();
        flow->get_style_context()->add_class("qx-database-list");
        flow->set_selection_mode(Gtk::SELECTION_SINGLE);
        flow->set_valign(Gtk::ALIGN_START);
        flow->set_max_children_per_line(3);
        flow->set_homogeneous(true);
        std::vector<DatabaseItem*> made;
        for (const auto& [name, score] : databases)
            made.push_back(DatabaseItem::create(&dialog, SQLDatabase::create(name), score));
        for (auto* tile : ScoreObject::sort(made)) {
            tiles.push_back(tile);
            flow->insert(*tile, -1);
        }
        show_in_window(*flow, width, 160);
    }

    void TearDown() override
    {
        window.reset();
        flow.reset();
        WidgetTest::TearDown();
    }

    FakeDatabaseDialog dialog;
    std::unique_ptr<Gtk::FlowBox> flow;
    std::vector<DatabaseItem*> tiles;
};

TEST_F(DatabaseItemTest, TileShowsTheDatabaseAndKeepsItsScore)
{
    show_tiles({{"analytics", 0.4}, {"app", 0.75}, {"a database with a very long name indeed", 0.2}}, 220);
    EXPECT_EQ(tiles[0]->title.get_text(), "app") << "ranked by score, highest first";
    EXPECT_EQ(tiles[0]->get_score(), 0.75);
    EXPECT_EQ(tiles[0]->get_data()->name, "app");
    EXPECT_EQ(&tiles[0]->get_database_dialog(), &dialog);
    EXPECT_EQ(tiles[0]->get_icon().get_icon_name(), "zv-database-symbolic");
    EXPECT_EQ(tiles[0]->get_icon().get_margin_start(), 5);
    EXPECT_EQ(tiles[0]->title.get_margin_start(), 0);
    EXPECT_EQ(tiles[0]->title.get_margin_end(), 5);

    auto* long_one = tiles[2];
    EXPECT_TRUE(long_one->title.get_layout()->is_ellipsized())
        << "window " << window->get_allocated_width() << " (state " << window->get_window()->get_state()
        << "), title " << long_one->title.get_allocated_width()
        << " of " << long_one->title.get_layout()->get_width() / PANGO_SCALE << ", font "
        << long_one->title.get_style_context()->get_font().to_string();
    EXPECT_EQ(long_one->get_icon().get_allocation().get_x(), tiles[0]->get_icon().get_allocation().get_x())
        << "the icon keeps its place";
    flow->select_child(*tiles[1]);
    screenshot("partials-database-tiles-light");
    set_dark(true);
    screenshot("partials-database-tiles-dark");

    int notified = 0;
    tiles[0]->signal_notify().connect([&](const std::string& name) { notified += name == "data"; });
    tiles[0]->set_data(tiles[0]->get_data());
    tiles[0]->set_data(SQLDatabase::create("other"));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(tiles[0]->title.get_text(), "app") << "built once";
    EXPECT_EQ(DatabaseItem::create(&dialog, nullptr, 1), nullptr);
}

TEST_F(DatabaseItemTest, ContextMenuActsThroughTheDialog)
{
    show_tiles({{"app", 1}, {"logs", 0.5}});
    auto menu = tiles[1]->create_context_menu(nullptr);
    EXPECT_EQ(labels_of(*menu), (std::vector<std::string>{"Open", "-", "New...", "-", "Drop..."}));
    for (auto* child : menu->get_children()) {
        EXPECT_TRUE(child->get_visible());
        if (!dynamic_cast<Gtk::SeparatorMenuItem*>(child))
            dynamic_cast<Gtk::MenuItem*>(child)->activate();
    }
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"open logs", "add", "drop logs"}));

    dialog.can_create_and_drop = false; // an InfluxDB connection
    EXPECT_EQ(labels_of(*tiles[1]->create_context_menu(nullptr)), (std::vector<std::string>{"Open"}));
}

TEST_F(DatabaseItemTest, OnlyAPlainRightPressOpensTheMenu)
{
    show_tiles({{"app", 1}, {"logs", 0.5}});
    auto* tile = tiles[1];
    auto& box = tile->get_event_box();
    // The menu grabs the pointer, which a drag in a test beside this one holds.
    auto pointer = take_pointer();

    send_button(box, GDK_BUTTON_PRESS, 3);
    Gtk::Menu* first = tile->get_context_menu();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(run_until([&] { return first->get_mapped(); }));
    auto* popup = dynamic_cast<Gtk::Window*>(first->get_toplevel());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->get_window()->get_type_hint(), Gdk::WINDOW_TYPE_HINT_POPUP_MENU);
    settle(popup);
    EXPECT_FALSE(save_screenshot(*popup, "partials-database-tile-menu").empty());

    // The double-press event of a quick second press opens no second menu.
    send_button(box, GDK_2BUTTON_PRESS, 3);
    EXPECT_EQ(tile->get_context_menu(), first);
    first->popdown();

    // A left press selects the tile, as for any flow-box child.
    send_button(box, GDK_BUTTON_PRESS, 1);
    send_button(box, GDK_BUTTON_RELEASE, 1);
    auto selected = flow->get_selected_children();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], tile);
    EXPECT_EQ(tile->get_context_menu(), first);
}

TEST_F(DatabaseItemTest, HoverLightsTheTileAndLetsEventsGoOn)
{
    show_tiles({{"app", 1}});
    auto& box = tiles[0]->get_event_box();
    int later = 0;
    box.signal_leave_notify_event().connect([&](GdkEventCrossing*) { return ++later, false; });
    EXPECT_FALSE(send_crossing(box, GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR));
    EXPECT_TRUE(is_lit(tiles[0]->get_grid()));
    send_crossing(box, GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR);
    EXPECT_TRUE(is_lit(tiles[0]->get_grid()));
    send_crossing(box, GDK_LEAVE_NOTIFY, GDK_NOTIFY_ANCESTOR);
    EXPECT_FALSE(is_lit(tiles[0]->get_grid()));
    EXPECT_EQ(later, 2) << "the leave events went on to later handlers";
}

} // namespace
} // namespace Ostrel::Test
