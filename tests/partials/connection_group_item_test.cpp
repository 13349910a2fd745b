#include "partials/connection_group_item.hpp"

#include "partials/dialog_connection_group_item.hpp"
#include "services/connection_data_files.hpp"
#include "widgets_fixture.hpp"

namespace Ostrel::Test {
namespace {

using Models::ConnectionGroupModel;
using Partials::ConnectionGroupItem;
using Partials::ConnectionGroupRow;
using Partials::ConnectionItem;
using Partials::DialogConnectionGroupItem;
using Partials::WidgetSupport;

// Names of the rows in a group row's list box, in order.
std::vector<std::string> child_names(ConnectionGroupRow& row)
{
    std::vector<std::string> names;
    for (auto* child : row.listbox.get_children()) {
        if (auto* item = dynamic_cast<ConnectionItem*>(child))
            names.push_back(item->title.get_text());
        else if (auto* nested = dynamic_cast<ConnectionGroupRow*>(child))
            names.push_back("[" + nested->get_title().get_text() + "]");
    }
    return names;
}

class ConnectionGroupItemTest : public ConnectionListTest {
protected:
    void SetUp() override
    {
        ConnectionListTest::SetUp();
        save_hook = ConnectionGroupModel::signal_save_requested().connect([this](const auto&) { ++saves; });
    }
    void TearDown() override
    {
        save_hook.disconnect();
        ConnectionListTest::TearDown();
    }

    void show_list(int height = 520)
    {
        ConnectionListTest::show_list(height);
        saves = 0;
    }

    // Moves the pointer over the upper (into) or lower (after) half of the
    // group row, as a drag does, then drops `source` there.
    void drop_on_group(Gtk::Widget& source, const std::string& target, bool into,
                       const char* type = WidgetSupport::CONNECTION_TARGET)
    {
        auto* row = host.group_row(target);
        ASSERT_NE(row, nullptr) << target;
        const auto box = row->get_box().get_allocation();
        const int y = into ? box.get_y() + 2 : box.get_y() + box.get_height() - 2;
        EXPECT_FALSE(row->on_drag_motion({}, 5, y, 0));
        row->on_drag_leave({}, 0);
        row->on_drag_data_received({}, 5, y, payload_of(source, type), 0, GDK_CURRENT_TIME);
    }
    void drop_connection_on(const std::string& source, const std::string& target, bool into)
    {
        auto* row = host.connection_row(source);
        ASSERT_NE(row, nullptr) << source;
        drop_on_group(*row, target, into);
    }
    void drop_group_on(const std::string& source, const std::string& target, bool into)
    {
        auto* row = host.group_row(source);
        ASSERT_NE(row, nullptr) << source;
        drop_on_group(*row, target, into, WidgetSupport::GROUP_TARGET);
    }

    struct DropCase {
        const char* source;
        const char* target;
        bool into;
        const char* tree;
    };
    // Each case on a fresh copy of the stored tree: the drop, its one
    // announcement, and the tree as saved.
    void check_drops(const std::string& groups, const std::string& connections, const std::vector<DropCase>& cases,
                     bool group_source)
    {
        for (const auto& c : cases) {
            start_with(groups, connections);
            show_list(700);
            changed = 0;
            if (group_source)
                drop_group_on(c.source, c.target, c.into);
            else
                drop_connection_on(c.source, c.target, c.into);
            EXPECT_EQ(tree(), c.tree) << c.source << (c.into ? " into " : " after ") << c.target;
            EXPECT_EQ(changed, 1);
            rebuild.disconnect();
            start();
            EXPECT_EQ(tree(), c.tree) << "saved";
            window.reset();
        }
    }

    sigc::connection save_hook;
    int saves = 0;
};

TEST_F(ConnectionGroupItemTest, BuildsItsChildrenFromTheModels)
{
    start_with(group("G", R"("a","b")", R"("H","K")", "", 1) + "," + group("H", R"("c")", "", "G") + "," +
                   group("K", "", "", "G") + R"(,{"id":"E","name":""})",
               conn("a", "G") + "," + conn("b", "G") + "," + conn("c", "H"));
    // Ids that name nothing (as a file edited by hand could hold) leave no row.
    auto g = service->get_group("G");
    g->set_connections(std::vector<std::string>{"a", "gone", "b"});
    g->set_groups(std::vector<std::string>{"H", "nothing", "K"});
    auto* row = ConnectionGroupItem::create(g, &host, nullptr);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<ConnectionGroupItem> owner(row);

    EXPECT_EQ(child_names(*row), (std::vector<std::string>{"a", "b", "[H]", "[K]"}));
    EXPECT_TRUE(row->get_expanded()) << "stored as expanded";
    EXPECT_EQ(row->get_expand_icon().get_icon_name(), "zv-chevron-down-symbolic");
    EXPECT_TRUE(row->get_listbox_revealer().get_reveal_child());
    EXPECT_EQ(saves, 0) << "building saves nothing";
    EXPECT_FALSE(row->get_selectable());
    EXPECT_FALSE(row->get_activatable());
    EXPECT_FALSE(row->get_can_focus());
    EXPECT_EQ(row->get_title().get_text(), "G");
    EXPECT_TRUE(row->get_title().get_style_context()->has_class("connection-group-title"));
    EXPECT_TRUE(row->listbox.get_style_context()->has_class("connection-listbox"));
    EXPECT_EQ(row->listbox.get_selection_mode(), Gtk::SELECTION_SINGLE);
    EXPECT_FALSE(row->listbox.get_activate_on_single_click());
    EXPECT_TRUE(row->get_has_child_connection());
    EXPECT_EQ(&row->get_connection_view(), &host);
    EXPECT_EQ(row->get_parent_group_item(), nullptr);
    ASSERT_NE(host.group_row("H"), nullptr);
    EXPECT_EQ(host.group_row("H")->get_parent_group_item(), row);
    EXPECT_FALSE(host.group_row("H")->get_expanded());
    EXPECT_EQ(host.group_row("H")->get_expand_icon().get_icon_name(), "zv-chevron-right-symbolic");
    EXPECT_EQ(host.group_row("H")->get_group_icon().get_icon_name(), "zv-group");
    EXPECT_EQ(host.group_row("H")->get_group_icon().get_margin_top(), 8);

    ConnectionGroupItem untitled(service->get_group("E"), host, nullptr);
    EXPECT_EQ(untitled.get_title().get_text(), "Untitled group");
    EXPECT_FALSE(untitled.get_has_child_connection());
    EXPECT_EQ(ConnectionGroupItem::create(nullptr, &host, nullptr), nullptr);
}

TEST_F(ConnectionGroupItemTest, SearchTextKeepsMatchingConnectionsAndTheirGroups)
{
    start_with(group("G", R"("pg","my")", R"("H")") + "," + group("H", R"("deep")", "", "G") + "," +
                   group("X", R"("other")"),
               conn("pg", "G", R"(,"name":"pg main")") + "," + conn("my", "G", R"(,"name":"mysql")") + "," + conn("deep", "H", R"(,"name":"Page Gen")") +
                   "," + conn("other", "X", R"(,"name":"reports")"));
    host.keyword = "pg";
    Gtk::ListBox box;
    host.fill(box, *service);
    auto* g = host.group_row("G");
    auto* h = host.group_row("H");
    EXPECT_EQ(child_names(*g), (std::vector<std::string>{"pg main", "[H]"}));
    EXPECT_EQ(child_names(*h), (std::vector<std::string>{"Page Gen"}));
    EXPECT_TRUE(g->has_child_connection);
    EXPECT_TRUE(h->has_child_connection);
    EXPECT_FALSE(host.group_row("X")->has_child_connection);
    EXPECT_EQ(host.group_row("X")->get_parent(), nullptr) << "the host removed the group without matches";

    // The letters must come in order.
    host.keyword = "gp";
    host.fill(box, *service);
    EXPECT_EQ(child_names(*host.group_row("G")), (std::vector<std::string>{"[H]"}));
    EXPECT_FALSE(host.group_row("G")->has_child_connection);

    // A match deep down marks every group above it.
    host.keyword = "gen";
    host.fill(box, *service);
    EXPECT_TRUE(host.group_row("H")->has_child_connection);
    EXPECT_TRUE(host.group_row("G")->has_child_connection);
}

TEST_F(ConnectionGroupItemTest, ChevronAndHeaderFoldAndSave)
{
    start_with(group("G", R"("a")"), conn("a", "G"));
    show_list();
    auto* row = host.group_row("G");
    int reached_row = 0;
    row->signal_button_press_event().connect([&](GdkEventButton*) { return ++reached_row, false; }, false);
    auto stored = [&] { return service->get_group("G")->get_is_expanded(); };
    auto file_says_expanded = [&] { return file("connection_groups.json").find("\"is-expanded\":1") != std::string::npos; };

    send_button(row->get_chevron_box(), GDK_BUTTON_PRESS, 1);
    EXPECT_TRUE(row->get_expanded());
    EXPECT_EQ(row->get_expand_icon().get_icon_name(), "zv-chevron-down-symbolic");
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(file_says_expanded());
    EXPECT_EQ(reached_row, 1) << "a single press on the chevron goes on to the row";
    screenshot("partials-group-row-expanded");

    // A double click on the chevron toggles twice, once per press.
    send_double_click(row->get_chevron_box(), 1);
    EXPECT_TRUE(row->get_expanded());
    EXPECT_EQ(saves, 3);
    // Other buttons do nothing and stop there.
    reached_row = 0;
    send_button(row->get_chevron_box(), GDK_BUTTON_PRESS, 3);
    send_button(row->get_chevron_box(), GDK_BUTTON_PRESS, 2);
    EXPECT_TRUE(row->get_expanded());
    EXPECT_EQ(reached_row, 0);
    EXPECT_EQ(saves, 3);

    // A double click on the header toggles once; single and right presses
    // toggle nothing and reach the row (the host's context menu).
    send_double_click(row->get_header_event_box(), 1);
    EXPECT_FALSE(row->get_expanded());
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(saves, 4);
    EXPECT_FALSE(file_says_expanded());
    reached_row = 0;
    send_button(row->get_header_event_box(), GDK_BUTTON_PRESS, 1);
    send_button(row->get_header_event_box(), GDK_BUTTON_RELEASE, 1);
    send_button(row->get_header_event_box(), GDK_BUTTON_PRESS, 3);
    EXPECT_FALSE(row->get_expanded());
    EXPECT_EQ(reached_row, 2);
    EXPECT_EQ(saves, 4);

    // Showing a state saves nothing.
    row->set_expanded(true);
    EXPECT_EQ(saves, 4);
    EXPECT_EQ(stored(), 0);
}

TEST_F(ConnectionGroupItemTest, CustomIconIsScaledTo27Points)
{
    start_with(group("G", "") + "," + group("P", ""), "");
    Services::ConnectionDataFiles files(service->get_data_dir(), service->get_setting_dir(),
                                        service->get_fold_state_dir());
    auto png = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 40, 20);
    png->fill(0x3b82f7ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(png->gobj(), &buffer, &size, "png", nullptr, nullptr));
    ASSERT_TRUE(files.save_group_icon(service->get_group("G"),
                                      Services::ConnectionDataFiles::Bytes(buffer, buffer + size)));
    g_free(buffer);
    ConnectionGroupRow::set_group_icon_loader([&files](const auto& group) { return files.load_group_icon(group); });

    show_list();
    auto* with_icon = host.group_row("G");
    ASSERT_TRUE(with_icon->get_custom_icon());
    ASSERT_EQ(with_icon->get_group_icon().get_storage_type(), Gtk::IMAGE_SURFACE);
    auto shown = with_icon->get_group_icon().property_surface().get_value();
    EXPECT_EQ(cairo_image_surface_get_width(shown->cobj()), 27);
    EXPECT_EQ(cairo_image_surface_get_height(shown->cobj()), 27) << "the aspect ratio is not kept";
    auto doubled = ConnectionGroupRow::custom_icon_surface(with_icon->get_custom_icon(), 2);
    double sx = 0, sy = 0;
    cairo_surface_get_device_scale(doubled->cobj(), &sx, &sy);
    EXPECT_EQ(cairo_image_surface_get_width(doubled->cobj()), 54);
    EXPECT_EQ(sx, 2.0);

    auto* without = host.group_row("P");
    EXPECT_FALSE(without->get_custom_icon());
    EXPECT_EQ(without->get_group_icon().get_icon_name(), "zv-group");
    screenshot("partials-group-row-custom-icon");
}

TEST_F(ConnectionGroupItemTest, HoverLightsTheWholeGroupAndActivationOpens)
{
    start_with(group("G", R"("a")", "", "", 1), conn("a", "G"));
    show_list();
    auto* row = host.group_row("G");
    auto& top = row->get_top_eventbox();
    EXPECT_FALSE(send_crossing(top, GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR)) << "the event goes on";
    EXPECT_TRUE(is_lit(row->get_box()));
    EXPECT_FALSE(send_crossing(top, GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR));
    EXPECT_TRUE(is_lit(row->get_box())) << "moving into a child row keeps the group lit";
    EXPECT_FALSE(send_crossing(top, GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR));
    EXPECT_FALSE(is_lit(row->get_box()));

    auto* item = host.connection_row("a");
    g_signal_emit_by_name(row->listbox.gobj(), "row-activated", item->gobj());
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], service->get_connection("a"));
}

TEST_F(ConnectionGroupItemTest, PickerRowsAreSlimmerAndOpenNothing)
{
    start_with(group("G", R"("a")", R"("H")", "", 1) + "," + group("H", "", "", "G"), conn("a", "G"));
    FakeConnectionPicker picker;
    auto* row = DialogConnectionGroupItem::create(service->get_group("G"), &picker, nullptr);
    ASSERT_NE(row, nullptr);
    Gtk::ListBox box;
    box.insert(*row, -1);
    EXPECT_EQ(row->get_group_icon().get_margin_top(), 5);
    EXPECT_EQ(row->get_group_icon().get_margin_bottom(), 5);
    EXPECT_EQ(&row->get_dialog_connection_view(), &picker);
    EXPECT_EQ(child_names(*row), (std::vector<std::string>{"a", "[H]"}));
    auto* nested = dynamic_cast<DialogConnectionGroupItem*>(row->listbox.get_children().back());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->get_parent_group_item(), row);
    g_signal_emit_by_name(row->listbox.gobj(), "row-activated", row->listbox.get_children().front()->gobj());
    show_in_window(box, 360, 200);
    screenshot("partials-picker-group-row");
}

// ---- Drag and drop ---------------------------------------------------------------------

TEST_F(ConnectionGroupItemTest, UpperHalfDropsIntoLowerHalfAfterAndAPassUnfolds)
{
    start_with(group("G", R"("a")") + "," + group("O", ""), conn("a", "G") + "," + conn("t"));
    show_list();
    auto* row = host.group_row("G");
    EXPECT_FALSE(row->get_expanded());
    const auto box = row->get_box().get_allocation();
    ASSERT_GT(box.get_height(), 10);
    const int mid = box.get_y() + box.get_height() / 2;

    EXPECT_FALSE(row->on_drag_motion({}, 5, mid - 1, 0));
    EXPECT_TRUE(row->get_expanded()) << "a drag over a folded group unfolds it";
    EXPECT_EQ(service->get_group("G")->get_is_expanded(), 1);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(row->get_is_adding_as_child());
    EXPECT_TRUE(row->get_motion_revealer().get_reveal_child());
    EXPECT_FALSE(row->get_group_revealer().get_reveal_child());
    screenshot("partials-group-row-drop-into");

    // The middle line belongs to the lower half of the box as it was before
    // the motion.
    const auto now = row->get_box().get_allocation();
    EXPECT_FALSE(row->on_drag_motion({}, 5, now.get_y() + now.get_height() / 2, 0));
    EXPECT_FALSE(row->get_is_adding_as_child());
    EXPECT_FALSE(row->get_motion_revealer().get_reveal_child());
    EXPECT_TRUE(row->get_group_revealer().get_reveal_child());
    EXPECT_EQ(saves, 1) << "an unfolded group is not toggled again";
    screenshot("partials-group-row-drop-after");

    row->on_drag_leave({}, 0);
    EXPECT_FALSE(row->get_motion_revealer().get_reveal_child());
    EXPECT_FALSE(row->get_group_revealer().get_reveal_child());
    EXPECT_FALSE(row->get_is_adding_as_child()) << "the zone of the last motion stays";
    EXPECT_TRUE(row->get_expanded()) << "and the group stays unfolded";
}

TEST_F(ConnectionGroupItemTest, ConnectionDroppedIntoOrAfterAGroup)
{
    check_drops(group("P", R"("p1","p2")", R"("G")", "", 1) + "," + group("G", R"("g1","g2")", "", "P", 1) + "," +
                    group("O", R"("o1")", "", "", 1),
                conn("p1", "P") + "," + conn("p2", "P") + "," + conn("g1", "G") + "," + conn("g2", "G") + "," +
                    conn("o1", "O") + "," + conn("t1") + "," + conn("t2"),
                {
                    {"t2", "G", true, "P(p1 p2 G(t2 g1 g2)) O(o1) t1"},
                    {"p1", "G", true, "P(p2 G(p1 g1 g2)) O(o1) t1 t2"},
                    {"t2", "O", false, "P(p1 p2 G(g1 g2)) O(o1) t2 t1"},
                    {"o1", "O", false, "P(p1 p2 G(g1 g2)) O() o1 t1 t2"},
                    {"p1", "G", false, "P(p2 p1 G(g1 g2)) O(o1) t1 t2"},
                    {"o1", "G", false, "P(p1 p2 o1 G(g1 g2)) O() t1 t2"},
                    {"t1", "G", false, "P(p1 p2 t1 G(g1 g2)) O(o1) t2"},
                    {"g2", "G", false, "P(p1 p2 G(g1)) O(o1) g2 t1 t2"},
                },
                false);
}

TEST_F(ConnectionGroupItemTest, GroupDroppedIntoOrAfterAGroup)
{
    check_drops(group("P", "", R"("A","B","C")", "", 1) + "," + group("A", "", "", "P") + "," + group("B", "", "", "P") +
                    "," + group("C", "", "", "P") + "," + group("T", ""),
                "",
                {
                    {"A", "C", false, "P(B() C() A()) T()"},
                    {"C", "A", false, "P(A() C() B()) T()"},
                    {"A", "B", true, "P(B(A()) C()) T()"},
                    {"C", "B", true, "P(A() B(C())) T()"},
                    {"T", "C", false, "P(A() B() C() T())"},
                    {"T", "A", false, "P(A() T() B() C())"},
                    {"A", "P", false, "P(B() C()) A() T()"},
                    {"T", "P", false, "P(A() B() C()) T()"},
                    {"P", "T", false, "T() P(A() B() C())"},
                    {"T", "P", true, "P(T() A() B() C())"},
                    // Never into or after itself, nor below itself.
                    {"P", "P", true, "P(A() B() C()) T()"},
                    {"P", "P", false, "P(A() B() C()) T()"},
                    {"P", "B", true, "P(A() B() C()) T()"},
                    {"P", "B", false, "P(A() B() C()) T()"},
                },
                true);
}

TEST_F(ConnectionGroupItemTest, RowsOfTheOtherListAndStrangersMoveNothing)
{
    start_with(group("G", "") + "," + group("H", ""), "");
    show_list();
    FakeConnectionPicker picker;
    std::unique_ptr<DialogConnectionGroupItem> picker_row(
        DialogConnectionGroupItem::create(service->get_group("H"), &picker, nullptr));
    Gtk::Label stranger;
    drop_on_group(*picker_row, "G", true, WidgetSupport::GROUP_TARGET);
    drop_on_group(stranger, "G", true, WidgetSupport::GROUP_TARGET);
    EXPECT_EQ(tree(), "G() H()");
    EXPECT_EQ(changed, 2);

    // And the other way round: a list's group row on a picker's group row.
    auto* list_row = host.group_row("H");
    const auto box = picker_row->get_box().get_allocation();
    picker_row->on_drag_motion({}, 0, box.get_y(), 0);
    picker_row->on_drag_data_received({}, 0, 0, payload_of(*list_row, WidgetSupport::GROUP_TARGET), 0, 0);
    EXPECT_EQ(tree(), "G() H()");
    EXPECT_EQ(changed, 3);
}

TEST_F(ConnectionGroupItemTest, DraggedGroupSlidesClosedAndComesBack)
{
    start_with(group("G", R"("a","b")", R"("H")", "", 1) + "," + group("H", R"("c")", "", "G", 1) + "," +
                   group("F", R"("d")"),
               conn("a", "G") + "," + conn("b", "G") + "," + conn("c", "H") + "," + conn("d", "F") + "," +
                   conn("t"));
    show_list();
    screenshot("partials-group-rows-light");
    auto* g = host.group_row("G");
    auto* f = host.group_row("F");
    int begun = 0, ended = 0;
    g->signal_drag_begin().connect([&](const Glib::RefPtr<Gdk::DragContext>&) { ++begun; });
    g->signal_drag_end().connect([&](const Glib::RefPtr<Gdk::DragContext>&) { ++ended; });

    // The icon of an unfolded group shows all of it; of a folded one, its header.
    const int whole = WidgetSupport::drag_icon(*g)->get_height();
    const int header = WidgetSupport::drag_icon(*f)->get_height();
    EXPECT_EQ(whole, g->get_allocated_height());
    EXPECT_GT(whole, 3 * header);

    g->on_header_drag_begin({});
    EXPECT_EQ(begun, 1) << "the host hears of the drag";
    EXPECT_FALSE(g->get_main_revealer().get_reveal_child());
    settle();
    EXPECT_LT(g->get_allocated_height(), header);
    screenshot("partials-group-rows-dragging");
    g->on_header_drag_end({});
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(g->get_main_revealer().get_reveal_child());
    EXPECT_EQ(tree(), "G(a b H(c)) F(d) t") << "a drag that ends nowhere moves nothing";

    set_dark(true);
    screenshot("partials-group-rows-dark");
}

// A real drag with the pointer: group F's header onto the upper half of G.
TEST_F(ConnectionGroupItemTest, PointerDragMovesAGroupIntoAnother)
{
    start_with(group("G", R"("a")") + "," + group("F", R"("d")"), conn("a", "G") + "," + conn("d", "F"));
    show_list();
    auto pointer = take_pointer();
    auto& header = host.group_row("F")->get_header_event_box();
    auto& target = host.group_row("G")->get_box();
    ASSERT_TRUE(pointer_drag(screen_point(header, header.get_allocated_width() / 2, 10),
                             screen_point(target, target.get_allocated_width() / 2, 3), [&] { return changed > 0; }))
        << "the drop did not arrive";
    EXPECT_EQ(tree(), "G(a F(d))");
}

} // namespace
} // namespace Ostrel::Test
