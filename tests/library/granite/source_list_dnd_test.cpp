// Drag and drop in the source list under Xvfb, driven by real pointer
// events (xdotool): rows reordered inside a sortable folder with the insert
// line, and data dropped onto items from another window. Also the line
// itself, drawn at the row edges.
//
// The test display is shared by tests running in parallel, and real presses
// would land on their windows: these tests run alone (tests/CMakeLists.txt).
#include "source_list_fixture.hpp"

#include "support/test_env.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
using namespace Ostrel::Test;

// Runs xdotool with the arguments and pumps the main loop until it exits.
bool xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Glib::Pid pid = 0;
    try {
        Glib::spawn_async("", argv, Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_DO_NOT_REAP_CHILD, Glib::SlotSpawnChildSetup(),
                          &pid);
    } catch (const Glib::Error& error) {
        ADD_FAILURE() << "cannot run xdotool: " << error.what();
        return false;
    }
    bool done = false;
    Glib::signal_child_watch().connect([&](Glib::Pid, int) { done = true; }, pid);
    const bool finished = run_until([&] { return done; }, std::chrono::seconds(20));
    Glib::spawn_close_pid(pid);
    return finished;
}

// The centre of an item's row on the screen, moved down by `dy`.
bool screen_point(ListWindow& window, const ItemPtr& item, int dy, int& x, int& y)
{
    int bx = 0, by = 0;
    if (!window.row_point(item, bx, by)) {
        return false;
    }
    int wx = 0, wy = 0;
    window.tree().convert_bin_window_to_widget_coords(bx, by + dy, wx, wy);
    int ox = 0, oy = 0;
    window.tree().get_window()->get_origin(ox, oy);
    x = ox + wx;
    y = oy + wy;
    return true;
}

std::string number(int value)
{
    return std::to_string(value);
}

// Presses at one point and moves, in steps past the drag threshold, to
// another; the button stays down.
bool drag_to(int from_x, int from_y, int to_x, int to_y)
{
    return xdotool({"mousemove", "--sync", number(from_x), number(from_y), "mousedown", "1", "sleep", "0.1",
                    "mousemove", number(from_x), number(from_y + 4), "sleep", "0.05", "mousemove", number(from_x),
                    number(from_y + 12), "sleep", "0.05", "mousemove", number(to_x), number(to_y + 1), "sleep", "0.1",
                    "mousemove", number(to_x), number(to_y)});
}

bool release()
{
    return xdotool({"sleep", "0.1", "mouseup", "1"});
}

// The pixels of the tree drawn offscreen.
Cairo::RefPtr<Cairo::ImageSurface> draw_tree(SourceListTree& tree)
{
    // Once the window has drawn the tree, it is laid out.
    bool drawn = false;
    auto connection = tree.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    tree.queue_draw();
    run_until([&] { return drawn; }, std::chrono::seconds(5));
    connection.disconnect();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, tree.get_allocated_width(),
                                               tree.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(tree.gobj()), cr->cobj());
    surface->flush();
    return surface;
}

struct SourceListDrag : ::testing::Test {
    void SetUp() override
    {
        if (!init_gtk_for_source_list()) {
            GTEST_FAIL() << "no display";
        }
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 1, nullptr);
        root = SourceListExpandableItem::create("root");
        queries = std::make_shared<SortableFolder>("Queries");
        root->add(queries);
        for (const char* name : {"monthly revenue", "active users", "slow orders", "refunds"}) {
            add_item(queries, name)->set_icon(Gio::ThemedIcon::create("text-x-generic-symbolic"));
        }
        queries->set_expanded(true);
        targets = add_item<SourceListExpandableItem>(root, "Connections");
        accepting = add_item<DropTarget>(targets, "accepting");
        refusing = add_item<DropTarget>(targets, "refusing");
        refusing->accepts = false;
        plain = add_item(targets, "plain");
        targets->set_expanded(true);
        window = std::make_unique<ListWindow>(root, 260, 320);
        window->window.move(40, 40);
        settle(300);
    }
    void TearDown() override
    {
        for (auto& connection : connections) {
            connection.disconnect();
        }
        window.reset();
        pump();
    }
    std::vector<std::string> query_rows()
    {
        std::vector<std::string> names;
        for (int i = 0; i < window->list->get_n_visible_children(queries); ++i) {
            names.push_back(window->list->get_nth_child(queries, i)->get_name());
        }
        return names;
    }

    GroupPtr root, targets;
    std::shared_ptr<SortableFolder> queries;
    std::shared_ptr<DropTarget> accepting, refusing;
    ItemPtr plain;
    std::unique_ptr<ListWindow> window;
    std::vector<sigc::connection> connections;
};

TEST_F(SourceListDrag, RowsAreReorderedByDraggingWithAnInsertLine)
{
    std::vector<std::string> moved;
    connections.push_back(queries->signal_user_moved_item().connect(
        [&](const ItemPtr& item) { moved.push_back(item->get_name()); }));
    auto first = queries->children()[0];
    auto refunds = queries->children()[3];
    int fx = 0, fy = 0, tx = 0, ty = 0;
    ASSERT_TRUE(screen_point(*window, first, 0, fx, fy));
    // Over the upper half of "refunds": the line at its top edge.
    ASSERT_TRUE(screen_point(*window, refunds, -3, tx, ty));
    ASSERT_TRUE(drag_to(fx, fy, tx, ty));
    settle(300);
    save_screenshot(window->window, "source-list-dragging");
    // The tree alone, without the drag icon over it: the line shows.
    draw_tree(window->tree())->write_to_png(env("OSTREL_TEST_SERVERS_DIR").value_or(".") + "/source-list-insert-line.png");
    ASSERT_TRUE(release());
    run_until([&] { return !moved.empty(); }, std::chrono::seconds(5));
    settle(200);
    EXPECT_EQ(moved, (std::vector<std::string>{"monthly revenue"}));
    EXPECT_EQ(query_rows(), (std::vector<std::string>{"active users", "slow orders", "monthly revenue", "refunds"}));
    // The items themselves did not move.
    EXPECT_EQ(names_of(queries->get_children()),
              (std::vector<std::string>{"monthly revenue", "active users", "slow orders", "refunds"}));
    // The dragged row stays selected in its new place.
    EXPECT_EQ(window->list->get_selected(), first);
    EXPECT_EQ(window->model()->get_item_from_path(window->tree().get_selection()->get_selected_rows().front()), first);
    save_screenshot(window->window, "source-list-dropped");

    // Below the last row: the row goes last.
    auto active = queries->children()[1];
    ASSERT_TRUE(screen_point(*window, active, 0, fx, fy));
    ASSERT_TRUE(screen_point(*window, plain, 60, tx, ty));
    ASSERT_TRUE(drag_to(fx, fy, tx, ty));
    settle(200);
    ASSERT_TRUE(release());
    settle(300);
    // Rows never change parent: "active users" cannot go under "Connections".
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_EQ(query_rows(), (std::vector<std::string>{"active users", "slow orders", "monthly revenue", "refunds"}));
}

TEST_F(SourceListDrag, DataFromElsewhereIsOfferedToDropTargets)
{
    window->list->enable_drag_dest({Gtk::TargetEntry("text/plain", Gtk::TargetFlags(0), 1)}, Gdk::ACTION_COPY);
    Gtk::Window source_window;
    Gtk::EventBox source;
    Gtk::Label label("SELECT 1");
    source.add(label);
    source_window.add(source);
    source_window.set_default_size(120, 60);
    source_window.move(400, 40);
    source.drag_source_set({Gtk::TargetEntry("text/plain", Gtk::TargetFlags(0), 1)}, Gdk::BUTTON1_MASK,
                           Gdk::ACTION_COPY);
    source.signal_drag_data_get().connect(
        [](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) { data.set_text("SELECT 1"); });
    source_window.show_all();
    run_until([&] { return source_window.get_mapped(); });
    settle(300);
    int sx = 0, sy = 0;
    source.get_window()->get_origin(sx, sy);
    sx += source.get_allocated_width() / 2;
    sy += source.get_allocated_height() / 2;

    struct Case {
        ItemPtr item;
        int drops;
    };
    for (const auto& [item, drops] : {std::make_pair(ItemPtr(accepting), 1), std::make_pair(ItemPtr(refusing), 0),
                                      std::make_pair(plain, 0)}) {
        int tx = 0, ty = 0;
        ASSERT_TRUE(screen_point(*window, item, 0, tx, ty));
        ASSERT_TRUE(drag_to(sx, sy, tx, ty));
        settle(300);
        ASSERT_TRUE(release());
        settle(400);
        EXPECT_EQ(accepting->drops + refusing->drops, drops) << item->get_name();
        accepting->drops = refusing->drops = 0;
    }
    EXPECT_GE(accepting->probes, 1);
    EXPECT_GE(refusing->probes, 1);
    EXPECT_EQ(accepting->received, "SELECT 1");
    source_window.hide();
}

bool has_line_at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int y, const Gdk::RGBA& color)
{
    const int x = surface->get_width() / 2;
    for (int row = y - 2; row <= y + 2; ++row) {
        if (row < 0 || row >= surface->get_height()) {
            continue;
        }
        const guint8* p = surface->get_data() + row * surface->get_stride() + x * 4;
        if (std::abs(p[2] - int(color.get_red() * 255)) < 8 && std::abs(p[1] - int(color.get_green() * 255)) < 8 &&
            std::abs(p[0] - int(color.get_blue() * 255)) < 8) {
            return true;
        }
    }
    return false;
}

TEST_F(SourceListDrag, TheInsertLineMarksARowEdge)
{
    auto& tree = window->tree();
    Gdk::RGBA color;
    ASSERT_TRUE(tree.get_style_context()->lookup_color("theme_selected_bg_color", color));
    auto slow = queries->children()[2];
    const auto path = window->model()->get_item_path(slow);
    Gdk::Rectangle area;
    tree.get_background_area(path, *tree.item_column(), area);
    int top = 0, unused = 0;
    tree.convert_bin_window_to_widget_coords(0, area.get_y(), unused, top);

    tree.set_dnd_insert_preview(path, SourceListTree::DROP_BEFORE);
    auto before = draw_tree(tree);
    EXPECT_TRUE(has_line_at(before, top, color));
    EXPECT_FALSE(has_line_at(before, top + area.get_height(), color));
    tree.set_dnd_insert_preview(path, SourceListTree::DROP_AFTER);
    auto after = draw_tree(tree);
    EXPECT_TRUE(has_line_at(after, top + area.get_height(), color));
    tree.clear_dnd_insert_preview();
    EXPECT_FALSE(has_line_at(draw_tree(tree), top + area.get_height(), color));

    // Hidden rows and unknown positions show no line.
    tree.set_dnd_insert_preview(path, 2);
    EXPECT_FALSE(has_line_at(draw_tree(tree), top + area.get_height(), color));
}

} // namespace
