#include "partials/connection_item.hpp"

#include "globals.hpp"
#include "partials/connection_tag_label.hpp"
#include "widgets_fixture.hpp"

#include <glib/gstdio.h>

namespace Ostrel::Test {
namespace {

using Models::ConnectionModel;
using Partials::ConnectionGroupItem;
using Partials::ConnectionItem;
using Partials::ConnectionItemTitleRow;
using Partials::WidgetSupport;

class ConnectionItemTest : public ConnectionListTest {
protected:
    // Drops the row `source` (handing itself over as `type`) on the
    // connection row of `target`.
    void drop(Gtk::Widget& source, const std::string& target, const char* type = WidgetSupport::CONNECTION_TARGET)
    {
        auto* row = host.connection_row(target);
        ASSERT_NE(row, nullptr) << target;
        auto selection = payload_of(source, type);
        row->on_drag_data_received({}, 4, 4, selection, 0, GDK_CURRENT_TIME);
    }
    void drop_connection(const std::string& source, const std::string& target)
    {
        auto* row = host.connection_row(source);
        ASSERT_NE(row, nullptr) << source;
        drop(*row, target);
    }
};

TEST_F(ConnectionItemTest, LogoStemOfEveryDriverName)
{
    const std::pair<const char*, const char*> stems[] = {
        {"Cassandra", "cassandra"},     {"MariaDB", "mariadb"},
        {"MySQL", "mysql"},             {"PostgreSQL", "postgres"},
        {"SQLite", "sqlite"},           {"Cockroach", "cockroach"},
        {"Greenplum", "greenplum"},     {"Mongo", "mongodb"},
        {"Oracle", "oracle"},           {"Redis", "redis"},
        {"Redshift", "redshift"},       {"Snowflake", "snowflake"},
        {"MicrosoftSQLServer", "sqlserver"}, {"Vertica", "vertica"},
        {"MongoDB", "mongodb"},         {"LibSQL", "libsql"},
        {"CloudflareD1", "cloudflared1"}, {"DuckDB", "duckdb"},
        {"ClickHouse", "clickhouse"},   {"ElasticSearch", "elasticsearch"},
        {"Athena", "athena"},           {"InfluxDB", "influxdb"},
        {"DynamoDB", "dynamodb"},       {"BigQuery", "bigquery"},
        {"mongodb", ""},                {"postgresql", ""},
        {"", ""},                       {"Postgres", ""},
    };
    for (const auto& [driver, stem] : stems)
        EXPECT_EQ(ConnectionItem::get_logo_resource(driver), stem) << driver;
    EXPECT_EQ(ConnectionItem::logo_path_for("PostgreSQL"),
              std::string(resource_base_path) + "/logos/zv-postgres-type.svg");
    EXPECT_EQ(ConnectionItem::logo_path_for("nothing"), std::string(resource_base_path) + "/logos/zv--type.svg");
}

TEST_F(ConnectionItemTest, LogoIsDrawnAt27PointsOrFallsBackToMissingImage)
{
    register_test_images();
    start_with("", conn("pg") + "," + conn("lower", "", R"(,"db-driver":"mongodb")"));
    ConnectionItem pg(service->get_connection("pg"));
    ConnectionItem lower(service->get_connection("lower"));

    ASSERT_EQ(pg.get_logo().get_storage_type(), Gtk::IMAGE_SURFACE);
    auto shown = pg.get_logo().property_surface().get_value();
    ASSERT_TRUE(shown);
    EXPECT_EQ(cairo_image_surface_get_width(shown->cobj()), 27);
    EXPECT_EQ(cairo_image_surface_get_height(shown->cobj()), 27);

    // On a doubled screen the image has twice the pixels at the same size.
    auto doubled = ConnectionItem::logo_surface(pg.get_logo_path(), 2);
    ASSERT_TRUE(doubled);
    double sx = 0, sy = 0;
    cairo_surface_get_device_scale(doubled->cobj(), &sx, &sy);
    EXPECT_EQ(cairo_image_surface_get_width(doubled->cobj()), 54);
    EXPECT_EQ(sx, 2.0);
    // The aspect ratio is kept.
    auto wide = ConnectionItem::logo_surface("/io/ostrel/OstrelTest/images/wide.svg", 1);
    ASSERT_TRUE(wide);
    EXPECT_EQ(cairo_image_surface_get_width(wide->cobj()), 27);
    EXPECT_LE(cairo_image_surface_get_height(wide->cobj()), 14);

    EXPECT_EQ(lower.get_logo_path(), std::string(resource_base_path) + "/logos/zv--type.svg");
    EXPECT_EQ(lower.get_logo().get_storage_type(), Gtk::IMAGE_ICON_NAME);
    EXPECT_EQ(lower.get_logo().get_icon_name(), "image-missing");
    EXPECT_EQ(lower.get_logo().get_pixel_size(), 27);
    EXPECT_FALSE(ConnectionItem::logo_surface(lower.get_logo_path(), 1));
}

TEST_F(ConnectionItemTest, TitlePillAndDetailLine)
{
    struct Case {
        const char* json;
        const char* title;
        const char* detail;
        const char* tag; // "" for no pill
    };
    const Case cases[] = {
        {R"({"id":"1","name":"","db-driver":"PostgreSQL","db-host":"","use-ssh-tunnel":1,"db-name":"app"})",
         "Untitled connection", "SSH : 127.0.0.1 : app", ""},
        {R"({"id":"2","db-driver":"MySQL","db-host":"db.local","db-name":"shop","tag":"production"})",
         "Untitled connection", "db.local : shop", "production"},
        {R"({"id":"3","name":"Orders","db-driver":"MySQL","db-host":"db.local","db-name":"","tag":""})", "Orders",
         "db.local", ""},
        {R"({"id":"4","name":"Local file","db-driver":"DuckDB","db-path":"/tmp/x.duckdb","use-ssh-tunnel":1})",
         "Local file", "SSH : /tmp/x.duckdb", ""},
        {R"({"id":"5","name":"Tunnel two","db-driver":"DuckDB","db-path":"/tmp/x.duckdb","use-ssh-tunnel":2})",
         "Tunnel two", "/tmp/x.duckdb", ""},
        {R"({"id":"6","name":"Notes","db-driver":"SQLite","db-path":"/home/me/notes.db","db-host":"ignored"})",
         "Notes", "/home/me/notes.db", ""},
        {R"({"id":"7","name":"Edge","db-driver":"LibSQL","db-url":"libsql://edge.example","db-name":"main",)"
         R"("use-ssh-tunnel":1})",
         "Edge", "libsql://edge.example", ""},
        {R"({"id":"8","name":"Worker","db-driver":"CloudflareD1","db-host":"api.example","db-name":"d1",)"
         R"("tag":"team"})",
         "Worker", "api.example : d1", "team"},
        {R"({"id":"9","name":"Odd","db-driver":"Unknown","db-name":"x"})", "Odd", "127.0.0.1 : x", ""},
    };
    for (const auto& c : cases) {
        auto connection = ConnectionModel::from_json_string(c.json);
        ASSERT_TRUE(connection) << c.json;
        ConnectionItem row(connection);
        EXPECT_EQ(row.title.get_text(), c.title) << c.json;
        EXPECT_EQ(row.detail.get_text(), c.detail) << c.json;
        EXPECT_EQ(ConnectionItem::detail_text(*connection), c.detail);
        if (*c.tag) {
            ASSERT_NE(row.tag, nullptr) << c.json;
            EXPECT_EQ(row.tag->get_label(), c.tag);
            EXPECT_EQ(row.get_title_row().get_pill(), row.tag);
        } else {
            EXPECT_EQ(row.tag, nullptr) << c.json;
            EXPECT_EQ(row.get_title_row().get_pill(), nullptr);
        }
        EXPECT_TRUE(row.detail.get_style_context()->has_class("connection-detail"));
        EXPECT_TRUE(row.detail.get_style_context()->has_class("dim-label"));
    }
}

TEST_F(ConnectionItemTest, TitleRowKeepsThePillRightAfterTheName)
{
    Gtk::Label name;
    Gtk::Label pill;
    name.set_size_request(90, -1);
    pill.set_size_request(40, -1);
    ConnectionItemTitleRow row(name);
    row.set_pill(&pill);
    Gtk::Box holder;
    holder.pack_start(row, true, true, 0);
    show_in_window(holder, 300, 30);

    struct Case {
        int width;
        Gtk::TextDirection direction;
        int name_x, name_width, pill_x, pill_width;
    };
    const Case cases[] = {
        {100, Gtk::TEXT_DIR_LTR, 0, 60, 60, 40},
        {30, Gtk::TEXT_DIR_LTR, 0, 0, 0, 30},
        {300, Gtk::TEXT_DIR_LTR, 0, 90, 90, 40},
        {100, Gtk::TEXT_DIR_RTL, 40, 60, 0, 40},
    };
    for (const auto& c : cases) {
        row.set_direction(c.direction);
        Gtk::Allocation allocation(0, 0, c.width, 20);
        row.size_allocate(allocation);
        EXPECT_EQ(name.get_allocation().get_x(), c.name_x) << c.width;
        // The toolkit gives every widget at least 1 px.
        EXPECT_EQ(name.get_allocation().get_width(), std::max(c.name_width, 1)) << c.width;
        EXPECT_EQ(pill.get_allocation().get_x(), c.pill_x) << c.width;
        EXPECT_EQ(pill.get_allocation().get_width(), c.pill_width) << c.width;
    }

    // Without a pill the name is laid out as in any box.
    row.set_direction(Gtk::TEXT_DIR_LTR);
    row.set_pill(nullptr);
    EXPECT_EQ(pill.get_parent(), nullptr);
    Gtk::Allocation allocation(0, 0, 100, 20);
    row.size_allocate(allocation);
    EXPECT_EQ(name.get_allocation().get_width(), 90);
}

TEST_F(ConnectionItemTest, CellsAndHover)
{
    start_with("", conn("a", "", R"(,"tag":"staging")"));
    ConnectionItem row(service->get_connection("a"));
    EXPECT_EQ(row.get_logo().get_margin_start(), 22);
    EXPECT_EQ(row.get_logo().get_margin_end(), 6);
    EXPECT_EQ(row.get_logo().get_margin_top(), 5);
    EXPECT_EQ(row.tag->get_margin_start(), 5);
    row.use_welcome_cell();
    EXPECT_TRUE(row.get_style_context()->has_class("qx-welcome-row"));
    for (int margin : {row.get_logo().get_margin_start(), row.get_logo().get_margin_end(),
                       row.get_logo().get_margin_top(), row.get_logo().get_margin_bottom()})
        EXPECT_EQ(margin, 8);
    EXPECT_EQ(row.get_text_box().get_margin_end(), 8);
    EXPECT_EQ(row.tag->get_margin_start(), 4);

    Gtk::ListBox list;
    list.insert(row, -1);
    show_in_window(list, 300, 80);
    auto* box = dynamic_cast<Gtk::EventBox*>(row.main_revealer.get_child());
    ASSERT_NE(box, nullptr);
    auto* grid = box->get_child();
    int later_handlers = 0;
    box->signal_enter_notify_event().connect([&](GdkEventCrossing*) { return ++later_handlers, false; });
    box->signal_leave_notify_event().connect([&](GdkEventCrossing*) { return ++later_handlers, false; });

    EXPECT_TRUE(send_crossing(*box, GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR));
    EXPECT_TRUE(is_lit(*grid));
    EXPECT_TRUE(send_crossing(*box, GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR));
    EXPECT_TRUE(is_lit(*grid)) << "the pointer only went into a child window";
    EXPECT_TRUE(send_crossing(*box, GDK_LEAVE_NOTIFY, GDK_NOTIFY_ANCESTOR));
    EXPECT_FALSE(is_lit(*grid));
    EXPECT_EQ(later_handlers, 0) << "the row's hover handlers stop the events";
}

// ---- Drops on connection rows ---------------------------------------------------------

TEST_F(ConnectionItemTest, ConnectionLandsDirectlyAfterTheTarget)
{
    struct Case {
        const char* source;
        const char* target;
        const char* tree;
        const char* group; // of the moved connection afterwards
    };
    const Case cases[] = {
        {"a", "c", "G(b c a d) t u", "G"},
        {"d", "b", "G(a b d c) t u", "G"},
        {"t", "d", "G(a b c d t) u", "G"},
        {"b", "t", "G(a c d) t b u", ""},
        {"u", "t", "G(a b c d) t u", ""},
        {"t", "u", "G(a b c d) u t", ""},
        {"a", "a", "G(a b c d) t u", "G"}, // dropped on itself: stays
    };
    for (const auto& c : cases) {
        start_with(group("G", R"("a","b","c","d")"),
                   conn("a", "G") + "," + conn("b", "G") + "," + conn("c", "G") + "," + conn("d", "G") + "," +
                       conn("t") + "," + conn("u"));
        show_list();
        changed = 0;
        drop_connection(c.source, c.target);
        EXPECT_EQ(tree(), c.tree) << c.source << " onto " << c.target;
        EXPECT_EQ(changed, 1);
        // Saved at once: a new service reads the same tree.
        rebuild.disconnect();
        start();
        EXPECT_EQ(tree(), c.tree) << "after a restart";
        EXPECT_EQ(service->get_connection(c.source)->get_group_id().value_or(""), c.group);
        window.reset();
    }
}

TEST_F(ConnectionItemTest, UnsetAndEmptyGroupIdsAreOneList)
{
    start_with("", R"({"id":"p","name":"p","db-driver":"MySQL"},{"id":"q","name":"q","group-id":""},)" +
                       conn("r"));
    show_list();
    drop_connection("p", "r");
    EXPECT_EQ(tree(), "q r p");
    drop_connection("r", "q");
    EXPECT_EQ(tree(), "q r p");
    drop_connection("p", "q");
    EXPECT_EQ(tree(), "q p r");
}

TEST_F(ConnectionItemTest, GroupDroppedOnAConnectionMovesUnlessItWouldGoBelowItself)
{
    struct Case {
        const char* group;
        const char* target;
        const char* tree;
    };
    const Case cases[] = {
        {"H", "g1", "G(g1 H(h1) K()) L() t"},
        {"L", "g1", "G(g1 L() H(h1) K()) t"},
        {"G", "t", "L() G(g1 H(h1) K()) t"},
        {"G", "g1", "G(g1 H(h1) K()) L() t"}, // a connection inside itself
        {"G", "h1", "G(g1 H(h1) K()) L() t"}, // inside one of its sub-groups
    };
    const std::string groups = group("G", R"("g1")", R"("H","K")") + "," + group("H", R"("h1")", "", "G") + "," +
                               group("K", "", "", "G") + "," + group("L", "");
    for (const auto& c : cases) {
        start_with(groups, conn("g1", "G") + "," + conn("h1", "H") + "," + conn("t"));
        show_list();
        changed = 0;
        auto* source = host.group_row(c.group);
        ASSERT_NE(source, nullptr);
        drop(*source, c.target, WidgetSupport::GROUP_TARGET);
        EXPECT_EQ(tree(), c.tree) << c.group << " onto " << c.target;
        EXPECT_EQ(changed, 1);
        rebuild.disconnect();
        window.reset();
    }
}

TEST_F(ConnectionItemTest, UnknownSourcesMoveNothingButStillAnnounce)
{
    start_with(group("G", R"("a","b")"), conn("a", "G") + "," + conn("b", "G") + "," + conn("t"));
    show_list();
    const std::string before = tree();
    FakeConnectionPicker picker;
    auto* picker_row = Partials::DialogConnectionGroupItem::create(service->get_group("G"), &picker, nullptr);
    Gtk::Label stranger("not a row");
    drop(*picker_row, "t", WidgetSupport::GROUP_TARGET);
    drop(stranger, "t");
    // A payload of the wrong length, and an address no row has (a row
    // destroyed while it was dragged).
    auto* target = host.connection_row("t");
    target->on_drag_data_received({}, 0, 0,
                                  carried(WidgetSupport::CONNECTION_TARGET,
                                          [](Gtk::SelectionData& data) {
                                              const guint8 four[4] = {1, 2, 3, 4};
                                              data.set(WidgetSupport::CONNECTION_TARGET, 32, four, 4);
                                          }),
                                  0, 0);
    auto* doomed = ConnectionItem::create(service->get_connection("a"));
    auto stale = payload_of(*doomed, WidgetSupport::CONNECTION_TARGET);
    delete doomed;
    host.connection_row("t")->on_drag_data_received({}, 0, 0, stale, 0, 0);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(changed, 4);
    delete picker_row;
}

TEST_F(ConnectionItemTest, DragStatesAndIndicator)
{
    start_with("", conn("a", "", R"(,"tag":"production","db-host":"db.internal","db-name":"orders")") + "," +
                       conn("b", "", R"(,"tag":"a very long tag name that does not fit","use-ssh-tunnel":1)") +
                       "," + R"({"id":"c","name":"A connection with a long name that is cut","db-driver":"SQLite",)"
                             R"("db-path":"/home/user/projects/data/app.sqlite","tag":"local"})");
    register_test_images();
    show_list();
    screenshot("partials-connection-rows-light");

    auto* a = host.connection_row("a");
    auto* b = host.connection_row("b");
    a->on_drag_begin({});
    EXPECT_FALSE(a->main_revealer.get_reveal_child());
    EXPECT_TRUE(b->on_drag_motion({}, 10, 10, 0));
    EXPECT_TRUE(b->get_motion_revealer().get_reveal_child());
    screenshot("partials-connection-rows-dragging");
    b->on_drag_leave({}, 0);
    EXPECT_FALSE(b->get_motion_revealer().get_reveal_child());
    a->on_drag_end({});
    EXPECT_TRUE(a->main_revealer.get_reveal_child());

    auto icon = WidgetSupport::drag_icon(*b);
    EXPECT_EQ(icon->get_width(), b->get_allocated_width());
    EXPECT_EQ(icon->get_height(), b->get_allocated_height());

    // The name gives way before the pill; both stay on one line.
    auto* c = host.connection_row("c");
    // A loaded machine may take a few frames to lay the row out.
    EXPECT_TRUE(run_until([&] { return c->title.get_layout()->is_ellipsized(); }, std::chrono::seconds(5)))
        << "window " << window->get_allocated_width() << ", title " << c->title.get_allocated_width() << ", font "
        << c->title.get_style_context()->get_font().to_string();
    EXPECT_EQ(c->tag->get_allocation().get_x() - c->tag->get_margin_start(),
              c->title.get_allocation().get_x() + c->title.get_allocation().get_width());
    list->select_row(*b);
    set_dark(true);
    screenshot("partials-connection-rows-dark");
}

// A real drag with the pointer: row a is dragged onto row c.
TEST_F(ConnectionItemTest, PointerDragReordersTheRows)
{
    start_with("", conn("a") + "," + conn("b") + "," + conn("c"));
    show_list();
    auto pointer = take_pointer();
    auto centre = [&](const std::string& id) {
        auto* row = host.connection_row(id);
        return screen_point(*row, row->get_allocated_width() / 2, row->get_allocated_height() / 2);
    };
    ASSERT_TRUE(pointer_drag(centre("a"), centre("c"), [&] { return changed > 0; })) << "the drop did not arrive";
    EXPECT_EQ(tree(), "b c a");
    EXPECT_TRUE(host.connection_row("a")->main_revealer.get_reveal_child());
}

} // namespace
} // namespace Ostrel::Test
