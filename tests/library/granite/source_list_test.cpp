// The source list widget under Xvfb: filling, selecting, expanding,
// renaming, filtering and sorting, with screenshots of each state.
#include "source_list_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
using namespace Ostrel::Test;

Glib::RefPtr<Gio::Icon> themed(const char* name)
{
    return Gio::ThemedIcon::create(name);
}

// Two categories ("Tables" with three tables, "Views" with one) and a
// collapsed schema folder with two children of its own.
struct SampleTree {
    SampleTree()
    {
        root = SourceListExpandableItem::create("root");
        tables = add_item<SourceListExpandableItem>(root, "Tables");
        users = add_item(tables, "users");
        orders = add_item(tables, "orders");
        items = add_item(tables, "line_items");
        views = add_item<SourceListExpandableItem>(root, "Views");
        summary = add_item(views, "sales_summary");
        schema = add_item<SourceListExpandableItem>(tables, "archive");
        old_users = add_item(schema, "old_users");
        old_orders = add_item(schema, "old_orders");
        for (const auto& item : {users, orders, items, summary, old_users, old_orders}) {
            item->set_icon(themed("folder-symbolic"));
            item->set_editable(true);
        }
        schema->set_icon(themed("folder-symbolic"));
        users->set_badge("12");
        orders->set_badge(" 3 ");
        summary->set_activatable(themed("list-add-symbolic"));
        tables->set_expanded(true);
        views->set_expanded(true);
    }
    GroupPtr root, tables, views, schema;
    ItemPtr users, orders, items, summary, old_users, old_orders;
};

TEST(SourceListWidget, FillsCategoriesAndRows)
{
    OSTREL_REQUIRE_DISPLAY();
    SampleTree sample;
    ListWindow window(sample.root);
    EXPECT_EQ(window.rows(), (std::vector<std::string>{"Tables", "  users", "  orders", "  line_items", "  archive",
                                                      "Views", "  sales_summary"}));
    save_screenshot(window.window, "source-list-filled");
}

} // namespace
