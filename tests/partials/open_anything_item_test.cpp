#include "partials/open_anything_item.hpp"

#include "drivers/sql_database.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_schema.hpp"
#include "models/driver_model.hpp"
#include "models/file_model.hpp"
#include "services/ui/action_service.hpp"
#include "widgets_fixture.hpp"

namespace Ostrel::Test {
namespace {

using Item = Partials::OpenAnythingItem;

class OpenAnythingItemTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        start();
        facade = Models::DriverModel::create(Models::ConnectionModel::create());
    }
    void TearDown() override
    {
        window.reset();
        facade.reset();
        WidgetTest::TearDown();
    }

    std::shared_ptr<SQLItem> object(const std::string& schema, const std::string& name, SQLItemType type)
    {
        return SQLItem::create(schema, name, type, false, facade);
    }
    static Models::FileModelPtr file(const std::string& path, const std::string& name)
    {
        return Models::FileModel::create(Models::OSTREL_MODELS_FILE_TYPE_FILE, path, "", name, "", 0);
    }

    // Two window actions: one with a shortcut, one without.
    static std::pair<std::string, std::string> actions()
    {
        std::string with, without;
        for (const auto& name : Services::ActionService::action_names()) {
            const bool has = Services::ActionService::action_accelerator_label(name).has_value();
            if (has && with.empty())
                with = name;
            if (!has && without.empty())
                without = name;
        }
        return {with, without};
    }

    std::shared_ptr<Models::DriverModel> facade;
};

TEST_F(OpenAnythingItemTest, EachKindHasItsTitleIconAndDescription)
{
    struct Case {
        Item::Subject data;
        Item::ItemType kind;
        const char* title;
        const char* icon;
        const char* description;
    };
    const Case cases[] = {
        {SQLDatabase::create("shop"), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_DATABASE, "shop",
         "zv-database-symbolic", "Database"},
        {SQLSchema::create("public"), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_SCHEMA, "public", "zv-schema",
         "Schema"},
        {object("sales", "orders", SQL_ITEM_TYPE_TABLE), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_TABLE,
         "orders", "zv-table", "sales"},
        {object("", "loose", SQL_ITEM_TYPE_TABLE), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_TABLE, "loose",
         "zv-table", ""},
        {object("sales", "totals", SQL_ITEM_TYPE_MATERIALIZED_VIEW),
         Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_MVIEW, "totals", "zv-mview", "sales"},
        {object("sales", "recent", SQL_ITEM_TYPE_VIEW), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_VIEW,
         "recent", "zv-view", "sales"},
        {object("sales", "order_id_seq", SQL_ITEM_TYPE_SEQUENCE),
         Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_SEQUENCE, "order_id_seq", "zv-sequence", "sales"},
        {object("sales", "mood", SQL_ITEM_TYPE_USER_DEFINED),
         Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_USER_DEFINED, "mood", "zv-userdefined", "sales"},
        {file("/home/me/queries/Reports/monthly.sql", "monthly.sql"),
         Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FILE, "monthly.sql", "zv-file-symbolic", "Reports"},
        {file("monthly.sql", "monthly.sql"), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FILE, "monthly.sql",
         "zv-file-symbolic", "."},
        {file("", "unsaved"), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FILE, "unsaved", "zv-file-symbolic",
         "."},
        // A data row of a kind without a subject type: no title at all.
        {SQLDatabase::create("odd"), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_FEATURE, "", "zv-warning-1",
         ""},
    };
    for (const auto& c : cases) {
        Item row(c.data, c.kind, 0.5);
        EXPECT_EQ(row.get_title_text(), c.title) << c.title;
        EXPECT_EQ(row.get_icon_name(), c.icon) << c.title;
        EXPECT_EQ(row.get_logo().get_icon_name(), c.icon);
        EXPECT_EQ(row.get_description(), c.description) << c.title;
        EXPECT_EQ(row.get_kind(), c.kind);
        EXPECT_EQ(row.action_name, "");
        EXPECT_EQ(row.get_score(), 0.5);
        EXPECT_EQ(row.get_title() == nullptr, *c.title == 0);
        EXPECT_EQ(row.get_shortcut(), nullptr);
    }
    EXPECT_STREQ(Item::item_type_nick(Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_USER_DEFINED),
                 "user-defined");
    EXPECT_STREQ(Item::item_type_nick(Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_MVIEW), "mview");

    // On a dark theme the coloured object icons have dark variants, chosen
    // when the row is built.
    service->settings->set_theme_id(std::string("Dark"));
    service->theme_service->resolve_dark(*service->settings);
    Item sequence(object("s", "seq", SQL_ITEM_TYPE_SEQUENCE), Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_SEQUENCE,
                  1);
    Item type(object("s", "t", SQL_ITEM_TYPE_USER_DEFINED),
              Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_USER_DEFINED, 1);
    EXPECT_EQ(sequence.get_icon_name(), "zv-sequence-dark");
    EXPECT_EQ(type.get_icon_name(), "zv-userdefined-dark");
    service->settings->set_theme_id(std::string("Light"));
    service->theme_service->resolve_dark(*service->settings);
    EXPECT_EQ(sequence.get_icon_name(), "zv-sequence-dark");
}

TEST_F(OpenAnythingItemTest, FeatureRowsShowTheirShortcutAtTheRight)
{
    const auto [with, without] = actions();
    ASSERT_FALSE(with.empty());
    ASSERT_FALSE(without.empty());
    Gtk::FlowBox flow;
    flow.set_max_children_per_line(1);
    flow.set_selection_mode(Gtk::SELECTION_SINGLE);
    flow.set_valign(Gtk::ALIGN_START);
    auto* shortcut = Item::create_feature("Show the process list", with, "zv-process-list-symbolic", 0.9);
    auto* plain = Item::create_feature("A feature without a shortcut", without, "zv-settings-symbolic", 0.8);
    auto* table = Item::create(object("sales", "orders_with_a_very_long_name_that_will_not_fit_anywhere_at_all",
                                      SQL_ITEM_TYPE_TABLE),
                               Item::OSTREL_PARTIALS_OPEN_ANYTHING_ITEM_ITEM_TYPE_TABLE, 0.7);
    for (auto* row : {shortcut, plain, table})
        flow.insert(*row, -1);
    show_in_window(flow, 380, 160);

    EXPECT_EQ(shortcut->action_name, with);
    EXPECT_FALSE(shortcut->get_data().index()) << "a feature has no subject";
    ASSERT_NE(shortcut->get_shortcut(), nullptr);
    EXPECT_EQ(shortcut->get_shortcut()->get_text(), *Services::ActionService::action_accelerator_label(with));
    EXPECT_TRUE(shortcut->get_shortcut()->get_style_context()->has_class("open-anything-shortcut"));
    EXPECT_EQ(shortcut->get_grid().get_child_at(2, 0), shortcut->get_shortcut());
    const auto edge = shortcut->get_allocation();
    const auto label = shortcut->get_shortcut()->get_allocation();
    EXPECT_LE(edge.get_x() + edge.get_width() - (label.get_x() + label.get_width()), 12) << "at the right edge";
    EXPECT_EQ(plain->get_shortcut(), nullptr);
    EXPECT_EQ(plain->get_grid().get_child_at(2, 0), nullptr);
    EXPECT_EQ(plain->get_description(), "");

    // One line at the requested height, the long title cut at its end.
    for (auto* row : {shortcut, plain, table})
        EXPECT_EQ(row->get_allocated_height(), 34);
    EXPECT_TRUE(table->get_title()->get_layout()->is_ellipsized())
        << "window " << window->get_allocated_width() << ", title " << table->get_title()->get_allocated_width()
        << ", font " << table->get_title()->get_style_context()->get_font().to_string();
    EXPECT_EQ(table->get_title()->get_layout()->get_line_count(), 1);

    // Hover: lit until the pointer really leaves; the events go on.
    auto& box = table->get_event_box();
    EXPECT_FALSE(send_crossing(box, GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR));
    EXPECT_TRUE(is_lit(table->get_grid()));
    EXPECT_FALSE(send_crossing(box, GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR));
    EXPECT_TRUE(is_lit(table->get_grid()));
    EXPECT_FALSE(send_crossing(box, GDK_LEAVE_NOTIFY, GDK_NOTIFY_VIRTUAL));
    EXPECT_FALSE(is_lit(table->get_grid()));

    flow.select_child(*plain);
    send_crossing(shortcut->get_event_box(), GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR);
    screenshot("partials-open-anything-rows-light");
    set_dark(true);
    screenshot("partials-open-anything-rows-dark");
}

} // namespace
} // namespace Ostrel::Test
