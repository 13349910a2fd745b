// The source list widget under Xvfb: filling, row rendering, tooltips,
// selection, expansion, renaming, filtering and sorting, with screenshots
// of each state.
#include "source_list_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
using namespace Ostrel::Test;

Glib::RefPtr<Gio::Icon> themed(const char* name)
{
    return Gio::ThemedIcon::create(name);
}

// The look the program's style sheet gives badges, so screenshots show them.
void style_badges()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(".sidebar.badge { background-color: #d0d4da; color: #303438; }"
                             " .source-list { font-size: 13px; }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// An item with a context menu of its own.
class MenuItem : public SourceListItem {
public:
    using SourceListItem::SourceListItem;
    std::unique_ptr<Gtk::Menu> get_context_menu() override
    {
        ++asked;
        auto menu = std::make_unique<Gtk::Menu>();
        menu->append(*Gtk::manage(new Gtk::MenuItem("Rename")));
        return menu;
    }
    int asked = 0;
};

// A list with a list-wide menu.
class MenuList : public SourceList {
public:
    using SourceList::SourceList;
    std::unique_ptr<Gtk::Menu> get_context_menu() override
    {
        ++asked;
        auto menu = std::make_unique<Gtk::Menu>();
        menu->append(*Gtk::manage(new Gtk::MenuItem("New folder")));
        return menu;
    }
    int asked = 0;
};

// Two categories ("Tables" with three tables and a collapsed folder,
// "Views" with one view) and a folder with the secondary arrow.
struct SampleTree {
    SampleTree()
    {
        init_gtk_for_source_list(); // icons need the toolkit, and fixtures are made before SetUp
        root = SourceListExpandableItem::create("root");
        tables = add_item<SourceListExpandableItem>(root, "Tables");
        users = add_item(tables, "users");
        orders = add_item(tables, "orders");
        items = add_item(tables, "line_items");
        archive = add_item<SourceListExpandableItem>(tables, "archive");
        old_users = add_item(archive, "old_users");
        old_orders = add_item(archive, "old_orders");
        views = add_item<SourceListExpandableItem>(root, "Views");
        summary = add_item(views, "sales_summary");
        for (const auto& item : {users, orders, items, summary, old_users, old_orders}) {
            item->set_icon(themed("folder-symbolic"));
            item->set_editable(true);
        }
        archive->set_icon(themed("folder-symbolic"));
        users->set_badge("12");
        orders->set_badge(" 3 ");
        items->set_badge("   ");
        summary->set_activatable(themed("list-add-symbolic"));
        summary->set_activatable_tooltip("<b>New view</b>");
        tables->set_expanded(true);
        views->set_expanded(true);
    }
    GroupPtr root, tables, archive, views;
    ItemPtr users, orders, items, summary, old_users, old_orders;
};

struct SourceListWidget : ::testing::Test {
    void SetUp() override
    {
        if (!init_gtk_for_source_list()) {
            GTEST_FAIL() << "no display";
        }
        style_badges();
        // Clicks in quick succession are single clicks unless a test asks.
        set_double_click_time(1);
        window = std::make_unique<ListWindow>(sample.root);
    }
    void TearDown() override
    {
        for (auto& connection : connections) {
            connection.disconnect();
        }
        window.reset();
        pump();
    }
    static void set_double_click_time(int milliseconds)
    {
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", milliseconds, nullptr);
    }
    SourceListTree& tree() { return window->tree(); }
    SourceList& list() { return *window->list; }
    Gtk::TreeModel::Path path(const ItemPtr& item) { return window->model()->get_item_path(item); }
    // The cells filled with an item's row.
    void fill(const ItemPtr& item) { tree().set_row_cell_data(path(item)); }
    // Where a cell of an item's row lies, in bin-window coordinates.
    bool cell_point(const ItemPtr& item, Gtk::CellRenderer& cell, int& x, int& y)
    {
        fill(item);
        Gdk::Rectangle area;
        tree().get_cell_area(path(item), *tree().item_column(), area);
        int start = 0, width = 0;
        if (!tree().item_column()->get_cell_position(cell, start, width) || width <= 0) {
            return false;
        }
        x = area.get_x() + start + width / 2;
        y = area.get_y() + area.get_height() / 2;
        return true;
    }
    std::vector<std::string> selected_names()
    {
        std::vector<std::string> names;
        for (const auto& row : tree().get_selection()->get_selected_rows()) {
            names.push_back(window->model()->get_item_from_path(row)->get_name());
        }
        return names;
    }
    void shot(const std::string& name)
    {
        settle();
        save_screenshot(window->window, "source-list-" + name);
    }

    SampleTree sample;
    std::unique_ptr<ListWindow> window;
    std::vector<sigc::connection> connections;
};

TEST_F(SourceListWidget, FillsCategoriesAndRows)
{
    EXPECT_EQ(window->rows(), (std::vector<std::string>{"Tables", "  users", "  orders", "  line_items", "  archive",
                                                       "Views", "  sales_summary"}));
    EXPECT_FALSE(list().is_item_expanded(sample.archive));
    EXPECT_TRUE(list().is_item_expanded(sample.tables));
    EXPECT_EQ(list().get_ellipsize_mode(), Pango::ELLIPSIZE_END);
    shot("filled");
}

TEST_F(SourceListWidget, RowsDrawTheirItems)
{
    auto& t = tree();
    // A category: bold, padded 3, no icon, badge or primary arrow; its
    // secondary arrow expands while it has a visible child.
    fill(sample.tables);
    EXPECT_EQ(t.text_cell().property_weight().get_value(), 700);
    EXPECT_EQ(t.text_cell().property_xpad().get_value(), 3u);
    EXPECT_FALSE(t.icon_cell().get_visible());
    EXPECT_FALSE(t.badge_cell().get_visible());
    EXPECT_FALSE(t.activatable_cell().get_visible());
    EXPECT_FALSE(t.primary_expander_cell().get_visible());
    EXPECT_TRUE(t.secondary_expander_cell().get_visible());
    EXPECT_TRUE(t.secondary_expander_cell().property_is_expander().get_value());
    sample.tables->set_collapsible(false);
    fill(sample.tables);
    EXPECT_FALSE(t.secondary_expander_cell().property_is_expander().get_value());

    // A folder with the secondary arrow: primary cell shown, not an arrow.
    sample.archive->set_use_secondary_expander(true);
    fill(sample.archive);
    EXPECT_TRUE(t.secondary_expander_cell().get_visible());
    EXPECT_TRUE(t.primary_expander_cell().get_visible());
    EXPECT_FALSE(t.primary_expander_cell().property_is_expander().get_value());
    EXPECT_EQ(t.text_cell().property_weight().get_value(), 400);

    // Badges: blank ones hide, others keep their spaces.
    fill(sample.items);
    EXPECT_FALSE(t.badge_cell().get_visible());
    fill(sample.orders);
    EXPECT_TRUE(t.badge_cell().get_visible());
    EXPECT_EQ(t.badge_cell().get_text(), " 3 ");

    // Activatable icon cell: 18 wide with an icon, a 6-pixel blank without.
    int width = 0, height = 0;
    fill(sample.summary);
    t.activatable_cell().get_fixed_size(width, height);
    EXPECT_EQ(width, 18);
    fill(sample.users);
    t.activatable_cell().get_fixed_size(width, height);
    EXPECT_EQ(width, 6);
    EXPECT_TRUE(t.activatable_cell().get_visible());

    // With a 13-pixel font the icon slot is 16 and the icon cell 20 wide.
    EXPECT_EQ(t.get_icon_slot_size(), 16);
    EXPECT_EQ(t.get_icon_visual_size(), 12);
    t.icon_cell().get_fixed_size(width, height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(t.icon_cell().get_visual_size(), 12);

    // Text backgrounds: light colours switch to dark text.
    struct Case {
        const char* color;
        bool foreground;
    } cases[] = {{"#ffffff", true}, {"#000000", false}, {"not a colour", false}};
    for (const auto& c : cases) {
        sample.users->set_text_background_color(c.color);
        fill(sample.users);
        EXPECT_TRUE(t.text_cell().property_background_set().get_value()) << c.color;
        EXPECT_EQ(t.text_cell().property_foreground_set().get_value(), c.foreground) << c.color;
    }
    sample.users->set_text_background_color("");
    fill(sample.users);
    EXPECT_FALSE(t.text_cell().property_background_set().get_value());

    // Markup replaces the name.
    sample.users->set_markup(Glib::ustring("<i>users</i>"));
    fill(sample.users);
    EXPECT_EQ(t.text_cell().property_text().get_value(), "users");
    shot("rows");
}

TEST_F(SourceListWidget, IndentationFollowsLevelsAndNestedLists)
{
    auto& t = tree();
    EXPECT_EQ(t.get_spacer_xpad(1), 2);
    EXPECT_EQ(t.get_spacer_xpad(2), 0);
    EXPECT_EQ(t.get_spacer_xpad(3), 3);
    list().get_style_context()->add_class("qx-nested-list");
    EXPECT_EQ(t.get_spacer_xpad(3), 10); // the item icon cell's width, halved

    // "indent-level-adjustment" counts once a spacer for that level exists.
    sample.archive->set_expanded(true);
    pump();
    ASSERT_NE(t.spacer_cell(3), nullptr);
    fill(sample.users);
    EXPECT_FALSE(t.spacer_cell(3)->get_visible());
    sample.users->set_indent_level_adjustment(1);
    fill(sample.users);
    EXPECT_TRUE(t.spacer_cell(3)->get_visible());
    fill(sample.old_users);
    EXPECT_TRUE(t.spacer_cell(3)->get_visible());
    shot("nested");
}

TEST_F(SourceListWidget, TooltipsShowNamesAsTheyAre)
{
    auto item = SourceListItem::create("orders & <refunds>");
    EXPECT_EQ(SourceListTree::tooltip_markup(*item), Glib::ustring("orders &amp; &lt;refunds&gt;"));
    item->set_tooltip(Glib::ustring(""));
    EXPECT_FALSE(SourceListTree::tooltip_markup(*item));
    item->set_tooltip(Glib::ustring("<b>orders</b>"));
    EXPECT_EQ(SourceListTree::tooltip_markup(*item), Glib::ustring("<b>orders</b>"));

    // Over the name and the icon the row's tooltip shows; over the
    // activatable icon its own one; an empty tooltip shows nothing.
    sample.orders->set_name("orders & <refunds>");
    GtkTooltip* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    auto query = [&](const ItemPtr& item, Gtk::CellRenderer& cell) {
        int x = 0, y = 0;
        EXPECT_TRUE(cell_point(item, cell, x, y)) << item->get_name();
        int wx = 0, wy = 0;
        tree().convert_bin_window_to_widget_coords(x, y, wx, wy);
        gboolean shown = FALSE;
        g_signal_emit_by_name(tree().gobj(), "query-tooltip", wx, wy, FALSE, tooltip, &shown);
        return shown != FALSE;
    };
    EXPECT_TRUE(query(sample.orders, tree().text_cell()));
    EXPECT_TRUE(query(sample.orders, tree().icon_cell()));
    EXPECT_TRUE(query(sample.summary, tree().activatable_cell()));
    sample.summary->set_activatable_tooltip("");
    EXPECT_FALSE(query(sample.summary, tree().activatable_cell()));
    sample.users->set_tooltip(Glib::ustring(""));
    EXPECT_FALSE(query(sample.users, tree().text_cell()));
    g_object_unref(tooltip);
}

TEST_F(SourceListWidget, ExtraRowHeightIsSharedByEveryList)
{
    auto row_height = [&](SourceListTree& t, const Gtk::TreeModel::Path& p) {
        Gdk::Rectangle area;
        t.get_background_area(p, *t.item_column(), area);
        return area.get_height();
    };
    const int before = row_height(tree(), path(sample.users));
    int notified = 0;
    connections.push_back(SourceList::get_row_height()->signal_extra_changed().connect([&] { ++notified; }));

    // A list made and changed before it is shown is resized once realized.
    auto other_root = SourceListExpandableItem::create("root");
    auto other_item = add_item(other_root, "row");
    SourceList unrealized(other_root);
    SourceList::set_extra_row_height(6);
    SourceList::set_extra_row_height(6);
    EXPECT_EQ(notified, 1);
    run_until([&] { return row_height(tree(), path(sample.users)) == before + 6; }, std::chrono::seconds(2));
    EXPECT_EQ(row_height(tree(), path(sample.users)), before + 6);
    Gtk::Window other_window;
    other_window.add(unrealized);
    other_window.show_all();
    const auto other_path = unrealized.data_model()->get_item_path(other_item);
    run_until([&] { return row_height(unrealized.tree(), other_path) == before + 6; }, std::chrono::seconds(2));
    EXPECT_EQ(row_height(unrealized.tree(), other_path), before + 6);
    shot("taller-rows");

    SourceList::set_extra_row_height(-3);
    EXPECT_EQ(SourceList::get_row_height()->get_extra(), 0);
    run_until([&] { return row_height(tree(), path(sample.users)) == before; }, std::chrono::seconds(2));
    EXPECT_EQ(row_height(tree(), path(sample.users)), before);
    other_window.remove();
}

// Sends a key through the toolkit to the window's focus widget.
void send_key(Gtk::Window& window, guint keyval, guint state, bool press)
{
    GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = state;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                          &count) && count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
    pump();
}

TEST_F(SourceListWidget, ClicksSelectRowsAndToggleGroups)
{
    std::vector<std::string> reported;
    connections.push_back(list().signal_item_selected().connect(
        [&](const ItemPtr& item) { reported.push_back(item ? item->get_name().raw() : "<none>"); }));
    int x = 0, y = 0;

    // A category is never selected: a click toggles it on the release.
    ASSERT_TRUE(window->row_point(sample.views, x, y));
    click(tree(), 1, x, y);
    EXPECT_TRUE(selected_names().empty());
    EXPECT_FALSE(sample.views->get_expanded());
    EXPECT_FALSE(list().is_item_expanded(sample.views));
    click(tree(), 1, x, y);
    EXPECT_TRUE(sample.views->get_expanded());

    // The arrow of a selectable folder toggles it at once without selecting.
    ASSERT_TRUE(cell_point(sample.archive, tree().primary_expander_cell(), x, y));
    click(tree(), 1, x, y);
    EXPECT_TRUE(sample.archive->get_expanded());
    EXPECT_TRUE(list().is_item_expanded(sample.archive));
    EXPECT_TRUE(selected_names().empty());
    shot("expanded");
    // Anywhere else on its row the click selects it.
    ASSERT_TRUE(cell_point(sample.archive, tree().text_cell(), x, y));
    click(tree(), 1, x, y);
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"archive"}));
    EXPECT_EQ(reported, (std::vector<std::string>{"archive"}));
    EXPECT_TRUE(sample.archive->get_expanded());

    // A folder that cannot collapse is selected by a press on its arrow's place.
    sample.archive->set_collapsible(false);
    ASSERT_TRUE(cell_point(sample.old_users, tree().text_cell(), x, y));
    click(tree(), 1, x, y);
    EXPECT_EQ(list().get_selected(), sample.old_users);
    shot("selected");

    // Clicking the activatable icon of an unselectable folder runs its action.
    auto tasks = add_item<SourceListExpandableItem>(sample.root, "Tasks");
    add_item(tasks, "nightly");
    tasks->set_use_secondary_expander(true);
    tasks->set_selectable(false);
    tasks->set_activatable(themed("list-add-symbolic"));
    int actions = 0;
    tasks->signal_action_activated().connect([&] { ++actions; });
    run_until([&] { return !window->model()->get_item_path(tasks).empty(); });
    pump();
    ASSERT_TRUE(cell_point(tasks, tree().activatable_cell(), x, y));
    click(tree(), 1, x, y);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(tasks->get_expanded());
    ASSERT_TRUE(cell_point(tasks, tree().text_cell(), x, y));
    click(tree(), 1, x, y);
    EXPECT_TRUE(tasks->get_expanded());
}

TEST_F(SourceListWidget, SelectionIsReportedAndKeptAcrossCollapsing)
{
    std::vector<std::string> reported;
    connections.push_back(list().signal_item_selected().connect(
        [&](const ItemPtr& item) { reported.push_back(item ? item->get_name().raw() : "<none>"); }));
    list().set_selected(sample.users);
    EXPECT_EQ(reported, (std::vector<std::string>{"users"}));

    // Control-clicking a second row reports nothing; the list of selected
    // items follows a moment later.
    int x = 0, y = 0;
    ASSERT_TRUE(cell_point(sample.orders, tree().text_cell(), x, y));
    click(tree(), 1, x, y, GDK_CONTROL_MASK);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"users", "orders"}));
    run_until([&] { return list().get_selecteds().size() == 2; }, std::chrono::seconds(2));
    EXPECT_EQ(names_of(list().get_selecteds()), (std::vector<std::string>{"users", "orders"}));

    list().set_selected(nullptr);
    EXPECT_EQ(reported.back(), "<none>");
    list().set_selected(nullptr);
    EXPECT_EQ(reported.size(), 3u); // reported even when nothing was selected

    // Collapsing a category keeps the item; expanding selects it again.
    list().set_selected(sample.summary);
    sample.views->set_expanded(false);
    pump();
    EXPECT_EQ(list().get_selected(), sample.summary);
    sample.views->set_expanded(true);
    pump();
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"sales_summary"}));

    // An item expanded under a collapsed parent opens with that parent.
    sample.tables->set_expanded(false);
    pump();
    sample.archive->set_expanded(true);
    pump();
    EXPECT_FALSE(list().is_item_expanded(sample.archive));
    sample.tables->set_expanded(true);
    pump();
    EXPECT_TRUE(list().is_item_expanded(sample.archive));
}

TEST_F(SourceListWidget, SelectingExpandsAncestors)
{
    sample.tables->collapse_all(true, true);
    sample.views->set_expanded(false);
    pump();
    list().set_selected(sample.old_orders);
    EXPECT_TRUE(sample.tables->get_expanded());
    EXPECT_TRUE(sample.archive->get_expanded());
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"old_orders"}));

    // Several items: only the first one's ancestors open.
    list().set_selected(nullptr);
    sample.tables->collapse_all(true, true);
    pump();
    list().set_selecteds({sample.summary, sample.old_users});
    EXPECT_TRUE(sample.views->get_expanded());
    EXPECT_FALSE(sample.tables->get_expanded());
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"sales_summary"}));
    sample.tables->expand_all(true, true);
    pump();
    list().set_selecteds({sample.users, sample.old_users, sample.summary});
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"users", "old_users", "sales_summary"}));
    run_until([&] { return list().get_selecteds().size() == 3; }, std::chrono::seconds(2));
    shot("multiple-selection");
}

TEST_F(SourceListWidget, PlainPressKeepsASelectionOfDraggableRows)
{
    auto first = std::make_shared<DraggableItem>("first");
    auto second = std::make_shared<DraggableItem>("second");
    sample.tables->add(first);
    sample.tables->add(second);
    pump();
    int x = 0, y = 0;
    for (bool keep : {true, false}) {
        list().set_keep_multi_selection_on_primary_press_for_draggable_rows(keep);
        list().set_selecteds({first, second});
        ASSERT_EQ(selected_names().size(), 2u);
        ASSERT_TRUE(cell_point(first, tree().text_cell(), x, y));
        click(tree(), 1, x, y, 0, false); // the press alone: a drag may follow
        EXPECT_EQ(selected_names().size(), keep ? 2u : 1u) << "keep " << keep;
        GdkEvent* up = button_event(tree(), GDK_BUTTON_RELEASE, 1, x, y);
        gtk_main_do_event(up);
        gdk_event_free(up);
        pump();
    }
    // With Control the press is the toolkit's own.
    list().set_keep_multi_selection_on_primary_press_for_draggable_rows(true);
    list().set_selecteds({first, second});
    click(tree(), 1, x, y, GDK_CONTROL_MASK);
    EXPECT_EQ(selected_names(), (std::vector<std::string>{"second"}));
}

TEST_F(SourceListWidget, ContextMenusComeFromTheItemOrTheList)
{
    auto root = SourceListExpandableItem::create("root");
    auto item = std::make_shared<MenuItem>("with menu");
    root->add(item);
    auto plain = add_item(root, "plain");
    MenuList menu_list(root);
    Gtk::Window menu_window;
    menu_window.set_default_size(220, 200);
    menu_window.add(menu_list);
    menu_window.show_all();
    run_until([&] { return menu_list.tree().get_realized(); });
    settle();
    menu_list.set_selected(plain);

    Gdk::Rectangle area;
    menu_list.tree().get_cell_area(menu_list.data_model()->get_item_path(item), *menu_list.tree().item_column(), area);
    click(menu_list.tree(), 3, area.get_x() + 20, area.get_y() + area.get_height() / 2);
    EXPECT_EQ(item->asked, 1);
    EXPECT_EQ(menu_list.asked, 0);
    EXPECT_EQ(menu_list.get_selected(), plain); // the press did not move the selection
    close_menus();
    click(menu_list.tree(), 3, 20, 150); // below the rows
    EXPECT_EQ(menu_list.asked, 1);
    EXPECT_FALSE(list().tree().popup_context_menu(nullptr, nullptr)); // no menu of its own
    close_menus();
    menu_window.remove();
}

TEST_F(SourceListWidget, NamesAreEditedInPlace)
{
    std::vector<std::string> edits;
    sample.users->signal_edited().connect([&](const Glib::ustring& text) { edits.push_back(text); });
    int activations = 0;
    sample.users->signal_activated().connect([&] { ++activations; });

    // F2 edits the selected item; Control+F2 does not.
    list().set_selected(sample.users);
    tree().grab_focus();
    send_key(window->window, GDK_KEY_F2, GDK_CONTROL_MASK, false);
    EXPECT_FALSE(list().get_editing());
    send_key(window->window, GDK_KEY_F2, 0, false);
    EXPECT_TRUE(list().get_editing());
    EXPECT_FALSE(list().start_editing_item(sample.users)); // already editing it
    EXPECT_TRUE(list().get_editing());
    shot("renaming");

    // Escape ends the edit without "edited".
    send_key(window->window, GDK_KEY_Escape, 0, true);
    EXPECT_FALSE(list().get_editing());
    EXPECT_TRUE(edits.empty());

    // Enter ends it with "edited", also when the text did not change.
    ASSERT_TRUE(list().start_editing_item(sample.users));
    send_key(window->window, GDK_KEY_Return, 0, true);
    EXPECT_EQ(edits, (std::vector<std::string>{"users"}));
    ASSERT_TRUE(list().start_editing_item(sample.users));
    auto* entry = dynamic_cast<Gtk::Entry*>(window->window.get_focus());
    ASSERT_NE(entry, nullptr);
    entry->set_text("customers");
    entry->activate();
    pump();
    EXPECT_EQ(edits.back(), "customers");
    EXPECT_EQ(sample.users->get_name(), "customers");
    list().stop_editing(); // nothing to stop
    EXPECT_FALSE(list().get_editing());

    // Items that may not be edited are refused with a warning.
    CriticalLog log;
    EXPECT_FALSE(list().start_editing_item(sample.tables));
    EXPECT_TRUE(log.has("item.editable"));
}

TEST_F(SourceListWidget, DoubleClicksEditNamesAndActivateElsewhere)
{
    set_double_click_time(400);
    int activations = 0;
    sample.users->signal_activated().connect([&] { ++activations; });
    auto double_click = [&](Gtk::CellRenderer& cell) {
        int x = 0, y = 0;
        ASSERT_TRUE(cell_point(sample.users, cell, x, y));
        const guint32 time = next_event_time();
        click(tree(), 1, x, y, 0, true, time);
        click(tree(), 1, x, y, 0, true, time + 100);
    };
    // On the badge (or the icon) of an editable item: the row is activated.
    double_click(tree().badge_cell());
    EXPECT_FALSE(list().get_editing());
    EXPECT_EQ(activations, 1);
    run_until([] { return false; }, std::chrono::milliseconds(450)); // no triple click
    // On its name: editing starts instead.
    double_click(tree().text_cell());
    EXPECT_TRUE(list().get_editing());
    EXPECT_EQ(activations, 1);
    list().stop_editing();
    EXPECT_FALSE(list().get_editing());
}

TEST_F(SourceListWidget, VisibleChildrenAreFoundByPosition)
{
    EXPECT_EQ(list().get_n_visible_children(sample.root), 2);
    EXPECT_EQ(list().get_nth_child(sample.root, 1), sample.views);
    EXPECT_EQ(list().get_first_child(sample.tables), sample.users);
    EXPECT_EQ(list().get_last_child(sample.tables), sample.archive);
    EXPECT_EQ(list().get_nth_child(sample.tables, -1), nullptr);
    EXPECT_EQ(list().get_nth_child(sample.tables, 4), nullptr);
    sample.views->set_expanded(false);
    pump();
    EXPECT_EQ(list().get_n_visible_children(sample.views), 1); // collapsed still counts
    EXPECT_EQ(list().get_next_item(sample.users), sample.orders);
    EXPECT_EQ(list().get_previous_item(sample.orders), sample.users);
    EXPECT_EQ(list().get_next_item(sample.archive), nullptr);
    EXPECT_EQ(list().get_previous_item(sample.users), nullptr);

    // Filtered out: no row, no neighbours; scrolling to it still opens its
    // ancestors.
    list().set_filter_func([](const ItemPtr& item) { return item->get_name().find("order") == Glib::ustring::npos; },
                           true);
    EXPECT_EQ(list().get_next_item(sample.orders), nullptr);
    EXPECT_EQ(list().get_next_item(sample.users), sample.items);
    sample.tables->collapse_all(true, true);
    pump();
    EXPECT_FALSE(list().scroll_to_item(sample.old_orders, true));
    EXPECT_TRUE(sample.tables->get_expanded());
    EXPECT_TRUE(sample.archive->get_expanded());
    EXPECT_TRUE(list().scroll_to_item(sample.old_users, true, true, 0.5));

    // A group whose children are all filtered stays, empty (only hidden
    // children hide it).
    sample.summary->set_name("order_summary");
    list().refilter();
    EXPECT_EQ(list().get_n_visible_children(sample.views), 0);
    EXPECT_EQ(list().get_last_child(sample.views), nullptr);
    EXPECT_EQ(list().get_first_child(sample.views), nullptr);
    EXPECT_EQ(list().get_n_visible_children(sample.root), 2);
    shot("filtered");
    list().set_filter_func(nullptr, true);
    EXPECT_EQ(list().get_n_visible_children(sample.views), 1);
}

TEST_F(SourceListWidget, SortedGroupsKeepTheirOrder)
{
    auto sorted = std::make_shared<SortableFolder>("Sorted", true);
    for (const char* name : {"zebra", "apple", "mango"}) {
        add_item(sorted, name);
    }
    sorted->set_expanded(true);
    sample.root->add(sorted);
    pump();
    add_item(sorted, "kiwi");
    pump();
    std::vector<std::string> names;
    for (int i = 0; i < list().get_n_visible_children(sorted); ++i) {
        names.push_back(list().get_nth_child(sorted, i)->get_name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "kiwi", "mango", "zebra"}));
    shot("sorted");
}

// A new root opens the groups that read expanded, nested ones too, and
// leaves the others closed; rows under closed groups still follow their
// items, and the spacer of the second level comes first whenever a group
// shows at the top.
TEST_F(SourceListWidget, ANewRootOpensOnlyItsExpandedGroups)
{
    auto root = SourceListExpandableItem::create("root");
    auto closed = add_item<SourceListExpandableItem>(root, "Closed");
    add_item(closed, "a");
    auto inner = add_item<SourceListExpandableItem>(closed, "inner");
    add_item(inner, "x");
    inner->set_expanded(true);
    auto open = add_item<SourceListExpandableItem>(root, "Open");
    auto shut = add_item<SourceListExpandableItem>(open, "shut");
    auto s = add_item(shut, "s");
    auto opened = add_item<SourceListExpandableItem>(open, "opened");
    add_item(opened, "deep");
    opened->set_expanded(true);
    open->set_expanded(true);
    auto empty = add_item<SourceListExpandableItem>(root, "Empty");
    auto sorted = std::make_shared<SortableFolder>("Sorted", true);
    root->add(sorted);
    for (const char* name : {"zebra", "apple", "mango"}) {
        add_item(sorted, name);
    }
    ListWindow other(root);
    EXPECT_EQ(other.rows(), (std::vector<std::string>{"Closed", "Open", "  shut", "  opened", "    deep", "Sorted"}));
    EXPECT_FALSE(closed->get_expanded());
    EXPECT_TRUE(inner->get_expanded());
    EXPECT_FALSE(shut->get_expanded());
    auto& t = other.tree();
    ASSERT_NE(t.spacer_cell(2), nullptr);
    ASSERT_NE(t.spacer_cell(3), nullptr);
    std::vector<Gtk::CellRenderer*> spacers;
    for (auto* cell : t.item_column()->get_cells()) {
        if (dynamic_cast<SourceListCellRendererSpacer*>(cell)) {
            spacers.push_back(cell);
        }
    }
    EXPECT_EQ(spacers, (std::vector<Gtk::CellRenderer*>{t.spacer_cell(1), t.spacer_cell(2), t.spacer_cell(3)}));

    // The arrow of a closed group shows while one of its children does.
    auto arrow_of = [&](const ItemPtr& group) {
        t.set_row_cell_data(other.model()->get_item_path(group));
        return t.secondary_expander_cell().property_is_expander().get_value();
    };
    EXPECT_TRUE(arrow_of(sorted));
    other.list->set_filter_func([](const ItemPtr& item) { return item->get_parent()->get_name() != "Sorted"; }, true);
    EXPECT_FALSE(arrow_of(sorted));
    other.list->set_filter_func(nullptr, true);
    EXPECT_TRUE(arrow_of(sorted));
    for (const auto& child : closed->get_children()) {
        child->set_visible(false);
    }
    pump();
    EXPECT_EQ(other.rows(), (std::vector<std::string>{"Open", "  shut", "  opened", "    deep", "Sorted"}));
    for (const auto& child : closed->get_children()) {
        child->set_visible(true);
    }
    pump();
    EXPECT_TRUE(arrow_of(closed));
    EXPECT_TRUE(t.get_selected_paths().empty());

    // Children come and go under the closed groups.
    add_item(closed, "b");
    add_item(empty, "e");
    add_item(sorted, "kiwi");
    pump();
    EXPECT_EQ(other.rows(),
              (std::vector<std::string>{"Closed", "Open", "  shut", "  opened", "    deep", "Empty", "Sorted"}));
    closed->set_expanded(true);
    sorted->set_expanded(true);
    pump();
    EXPECT_EQ(other.rows(), (std::vector<std::string>{"Closed", "  a", "  inner", "    x", "  b", "Open", "  shut",
                                                      "  opened", "    deep", "Empty", "Sorted", "  apple", "  kiwi",
                                                      "  mango", "  zebra"}));
    closed->set_expanded(false);
    pump();
    closed->clear();
    pump();
    EXPECT_EQ(other.rows(), (std::vector<std::string>{"Open", "  shut", "  opened", "    deep", "Empty", "Sorted",
                                                      "  apple", "  kiwi", "  mango", "  zebra"}));
    other.list->set_selected(s);
    pump();
    EXPECT_TRUE(shut->get_expanded());
    EXPECT_EQ(other.list->get_selected(), s);
    EXPECT_EQ(t.get_selected_path(), other.model()->get_item_path(s));

    // Setting the root again selects the selected item again when its group
    // opens, else nothing; selecting works as before.
    other.list->set_root(root);
    pump();
    EXPECT_EQ(t.get_selected_paths(), (std::vector<Gtk::TreeModel::Path>{other.model()->get_item_path(s)}));
    auto loose = add_item(root, "loose");
    pump();
    other.list->set_selected(loose);
    pump();
    EXPECT_EQ(t.get_selected_path(), other.model()->get_item_path(loose));
    other.list->set_root(root);
    pump();
    EXPECT_TRUE(t.get_selected_paths().empty());
    EXPECT_EQ(t.get_selected_path(), Gtk::TreeModel::Path());
    other.list->set_selected(loose);
    EXPECT_EQ(t.get_selected_path(), other.model()->get_item_path(loose));

    // The second level's spacer is there only when a group shows.
    struct Case {
        bool group_shows;
        bool spacer;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        auto flat = SourceListExpandableItem::create("root");
        add_item(flat, "plain");
        auto group = add_item<SourceListExpandableItem>(flat, "group");
        if (c.group_shows) {
            add_item(group, "child");
        }
        ListWindow view(flat);
        EXPECT_EQ(view.tree().spacer_cell(2) != nullptr, c.spacer) << c.group_shows;
        EXPECT_EQ(view.rows().size(), c.group_shows ? 2U : 1U);
    }
}

TEST_F(SourceListWidget, PropertiesNotifyAsTheyShould)
{
    std::vector<std::string> notes;
    connections.push_back(list().signal_notify().connect([&](std::string_view name) { notes.emplace_back(name); }));
    list().set_keep_multi_selection_on_primary_press_for_draggable_rows(false);
    list().set_keep_multi_selection_on_primary_press_for_draggable_rows(true);
    list().set_keep_multi_selection_on_primary_press_for_draggable_rows(true);
    list().set_selected(sample.users);
    list().set_selected(sample.users);
    list().set_ellipsize_mode(Pango::ELLIPSIZE_MIDDLE);
    EXPECT_EQ(notes, (std::vector<std::string>{"keep-multi-selection-on-primary-press-for-draggable-rows", "selected",
                                               "selected", "ellipsize-mode"}));
    EXPECT_EQ(list().get_ellipsize_mode(), Pango::ELLIPSIZE_MIDDLE);
    EXPECT_TRUE(list().has_item(sample.old_users));
    auto stranger = SourceListItem::create("stranger");
    EXPECT_FALSE(list().has_item(stranger));
    list().set_root(SourceListExpandableItem::create("empty"));
    EXPECT_FALSE(list().has_item(sample.users));
    EXPECT_TRUE(window->rows().empty());
}

} // namespace
