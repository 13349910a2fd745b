// The schema-object sidebar against a real SQLite file: browsing, search,
// columns, the row menu's actions, staged new items, the Delete key, and the
// mended faults of the new schema, truncate and column positions.

#include "layouts/sidebar_fixture.hpp"

#include "drivers/sql_helper.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "layouts/item_tree_structure_dropdown.hpp"
#include "layouts/sql_expandable_tree_item.hpp"
#include "layouts/sql_tree_item.hpp"

#include <climits>

namespace Ostrel::Test {
namespace {

using Layouts::ItemTreeStructureDropdown;
using Layouts::SQLColumnItem;
using Layouts::SQLExpandableTreeItem;
using Layouts::SQLTreeItem;

constexpr const char* SHOP = "CREATE TABLE orders(id INTEGER PRIMARY KEY, item TEXT, qty INTEGER);"
                             "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
                             "CREATE TABLE audit(at TEXT);"
                             "CREATE VIEW big_orders AS SELECT * FROM orders WHERE qty > 1;";

std::vector<std::string> row_names(const std::shared_ptr<SourceListExpandableItem>& parent, SourceList& list)
{
    std::vector<std::string> names;
    for (auto row = list.get_first_child(parent); row; row = list.get_next_item(row))
        names.push_back(row->get_name());
    return names;
}

class ItemTreeTest : public SidebarTest {
protected:
    std::shared_ptr<SQLTreeItem> row(const std::string& name)
    {
        for (const auto& [item, found] : sidebar->item->get_item_map())
            if (item->name == name)
                return found;
        return nullptr;
    }
    std::shared_ptr<SQLExpandableTreeItem> tables()
    {
        return sidebar->item->get_sidebar_section(SQL_ITEM_TYPE_TABLE_SECTION);
    }
    void select(const std::vector<std::shared_ptr<SourceListItem>>& rows)
    {
        sidebar->item->get_item_list().set_selecteds(rows);
        run_until([] { return false; }, std::chrono::milliseconds(20));
    }
    bool press(guint key, guint state = 0)
    {
        GdkEventKey event{};
        event.type = GDK_KEY_PRESS;
        event.keyval = key;
        event.state = state;
        return sidebar->item->handle_item_list_key_press(&event);
    }
};

TEST_F(ItemTreeTest, BrowsesSearchesAndShowsColumns)
{
    auto& bar = make_sidebar();
    ASSERT_TRUE(bar.open(sqlite_connection(SHOP)));
    auto& list = bar.item->get_item_list();
    ASSERT_TRUE(tables());
    EXPECT_EQ(row_names(tables(), list), (std::vector<std::string>{"audit", "big_orders", "customers", "orders"}));
    EXPECT_TRUE(bar.item->get_toolbar().get_parent());
    EXPECT_FALSE(bar.item->get_button_grid().get_parent());
    shot("items");

    // Typing rebuilds once, 300 ms after the last key.
    const int before = bar.item->get_rebuild_count();
    bar.item->get_search_bar().set_text("o");
    bar.item->get_search_bar().set_text("or");
    bar.item->get_search_bar().set_text("ord");
    EXPECT_EQ(bar.item->get_rebuild_count(), before);
    ASSERT_TRUE(run_until([&] { return bar.item->get_rebuild_count() > before; }));
    run_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(bar.item->get_rebuild_count(), before + 1);
    EXPECT_EQ(row_names(tables(), list), (std::vector<std::string>{"big_orders", "orders"}));
    shot("search");
    bar.item->get_search_bar().set_text("");
    ASSERT_TRUE(run_until([&] { return row_names(tables(), list).size() == 4; }));

    // A table opens into its columns; the key column carries the key icon.
    auto orders = row("orders");
    ASSERT_TRUE(orders && orders->has_structure_dropdown());
    EXPECT_EQ(row_names(orders, list), (std::vector<std::string>{"Loading..."}));
    orders->set_expanded(true);
    ASSERT_TRUE(run_until([&] { return orders->get_structure_dropdown()->get_columns_loaded(); }));
    EXPECT_EQ(row_names(orders, list), (std::vector<std::string>{"id", "item", "qty"}));
    auto id = std::dynamic_pointer_cast<SQLColumnItem>(orders->children().front());
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->get_is_primary_key());
    EXPECT_EQ(id->get_data_type(), "INTEGER");
    shot("columns");

    // The open column list survives a rebuild, with fresh rows.
    bar.item->reload_items();
    auto again = row("orders");
    ASSERT_NE(again, orders);
    EXPECT_TRUE(again->get_expanded());
    ASSERT_TRUE(run_until([&] { return again->get_structure_dropdown()->get_columns_loaded(); }));
    EXPECT_EQ(row_names(again, list).size(), 3u);
    // A view has columns, a selection opens nothing while the tree follows
    // another view.
    bar.item->select_sidebar_item(row("customers")->get_item());
    EXPECT_TRUE(bar.opened.empty());
    list.set_selected(row("audit"));
    ASSERT_EQ(bar.opened.size(), 1u);
    EXPECT_EQ(bar.opened.front()->name, "audit");
}

TEST_F(ItemTreeTest, RowActionsStageTruncateDeletePinAndNewItems)
{
    auto& bar = make_sidebar();
    auto conn = sqlite_connection(SHOP);
    ASSERT_TRUE(bar.open(conn));
    auto& list = bar.item->get_item_list();

    // Truncate of a selection marks only the tables in it.
    select({row("orders"), row("big_orders")});
    row("orders")->truncate_items();
    EXPECT_TRUE(row("orders")->get_item()->will_truncate);
    EXPECT_FALSE(row("big_orders")->get_item()->will_truncate);
    EXPECT_EQ(row("orders")->get_text_background_color(), SQLTreeItem::get_cell_bg_yellow());
    // A menu of an unselected row acts on that row alone.
    auto menu = row("audit")->get_context_menu();
    ASSERT_TRUE(menu);
    std::vector<std::string> labels;
    for (auto* child : menu->get_children())
        if (auto* entry = dynamic_cast<Gtk::MenuItem*>(child); entry && !dynamic_cast<Gtk::SeparatorMenuItem*>(child))
            labels.push_back(entry->get_label());
    EXPECT_EQ(labels, (std::vector<std::string>{"Open in new tab", "Open structure", "Item overview", "Show Diagram",
                                                "Pin to top", "Export", "Import", "New", "Copy Script As", "Clone...",
                                                "Truncate...", "Delete..."}));
    shot("truncate");

    // Pinning writes the key once and puts the row first.
    select({row("customers")});
    row("customers")->pin_to_top();
    row("customers")->pin_to_top();
    const std::string key = row("customers")->get_item()->schema + "." + row("customers")->get_item()->schema + ".customers";
    EXPECT_EQ(conn->get_favorites().value_or(std::vector<std::string>{}), std::vector<std::string>{key});
    EXPECT_EQ(row_names(tables(), list).front(), "customers");
    EXPECT_TRUE(row("customers")->get_activatable());
    row("customers")->unpin_from_top();
    EXPECT_TRUE(conn->get_favorites().value_or(std::vector<std::string>{"x"}).empty());

    // The Delete key marks the selected object; with Ctrl it is passed on.
    select({row("audit")});
    EXPECT_FALSE(press(GDK_KEY_Delete, GDK_CONTROL_MASK));
    EXPECT_TRUE(press(GDK_KEY_Delete));
    EXPECT_TRUE(row("audit")->get_item()->will_delete);
    EXPECT_EQ(row("audit")->get_text_background_color(), SQLTreeItem::get_cell_bg_red());

    // New tables are staged with the next free number and opened.
    bar.opened.clear();
    bar.item->add_new_item();
    bar.item->add_new_item();
    ASSERT_EQ(bar.opened.size(), 2u);
    EXPECT_EQ(bar.opened[0]->name, "untitled_table_5");
    EXPECT_EQ(bar.opened[1]->name, "untitled_table_6");
    EXPECT_TRUE(bar.opened[1]->will_insert);
    EXPECT_EQ(row("untitled_table_6")->get_text_background_color(), SQLTreeItem::get_cell_bg_green());
    shot("staged");
    // Deleted before it was committed, it leaves the tree at the next load.
    auto staged = bar.opened[1];
    staged->will_delete = true;
    bar.item->reload_items();
    EXPECT_FALSE(row("untitled_table_6"));
    // A staged item no longer in any section does not rebuild the tree.
    const int rebuilds = bar.item->get_rebuild_count();
    bar.item->remove_staged_item(staged);
    EXPECT_EQ(bar.item->get_rebuild_count(), rebuilds);
}

TEST_F(ItemTreeTest, ColumnsAreDeletedAndDraggedQuoted)
{
    auto& bar = make_sidebar();
    ASSERT_TRUE(bar.open(sqlite_connection(SHOP)));
    auto orders = row("orders");
    orders->set_expanded(true);
    ASSERT_TRUE(run_until([&] { return orders->get_structure_dropdown()->get_columns_loaded(); }));
    auto item = std::dynamic_pointer_cast<SQLColumnItem>(orders->children()[1]);
    auto qty = std::dynamic_pointer_cast<SQLColumnItem>(orders->children()[2]);
    select({item, qty});
    EXPECT_EQ(item->get_dragged_column_text(true), "\"item\", \"qty\"");
    EXPECT_FALSE(orders->get_structure_dropdown()->can_reorder_columns());

    // Delete with column rows and an item row selected deletes the columns.
    select({row("audit"), item, qty});
    EXPECT_TRUE(press(GDK_KEY_Delete));
    EXPECT_FALSE(row("audit")->get_item()->will_delete);
    const auto& staged = orders->get_item()->will_update_columns;
    ASSERT_EQ(staged.size(), 2u);
    EXPECT_TRUE(staged[0]->will_delete && staged[1]->will_delete);
    auto current = row("orders");
    ASSERT_TRUE(run_until([&] { return current->get_structure_dropdown()->get_columns_loaded(); }));
    auto shown = std::dynamic_pointer_cast<SQLColumnItem>(current->children()[2]);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->get_text_background_color(), SQLTreeItem::get_cell_bg_red());
    shot("deleted-columns");
}

TEST_F(ItemTreeTest, FailureStateRetryAndClean)
{
    auto& bar = make_sidebar();
    ASSERT_TRUE(bar.open(sqlite_connection(SHOP)));
    bar.item->show_action_buttons();
    EXPECT_EQ(bar.item->get_retry_button().get_label(), "Retry");
    EXPECT_FALSE(bar.item->get_toolbar().get_parent());
    shot("failure");
    bar.item->get_retry_button().clicked();
    EXPECT_EQ(bar.reconnects, 1);
    bar.item->show_retrying();
    EXPECT_EQ(bar.item->get_retry_button().get_label(), "Retrying...");
    EXPECT_FALSE(bar.item->get_retry_button().get_sensitive());
    bar.item->clean();
    EXPECT_FALSE(bar.item->get_toolbar().get_parent());
    EXPECT_FALSE(bar.item->get_button_grid().get_parent());
    EXPECT_TRUE(bar.item->get_item_map().empty());
    bar.item->reload_items();
    EXPECT_TRUE(bar.item->get_toolbar().get_parent());
}

TEST_F(ItemTreeTest, SchemaSwitchIsConfirmedAndUndoneWhenRefused)
{
    auto& bar = make_sidebar();
    ASSERT_TRUE(bar.open(sqlite_connection(SHOP)));
    auto driver = bar.get_driver();
    ASSERT_FALSE(driver->schemas.empty());
    driver->schemas.push_back(SQLSchema::create("other"));
    bar.item->reload_schemas();
    const auto selected = driver->selected_schema;
    bar.confirm_answer = false;
    bar.item->get_schema_list().set_active(1);
    EXPECT_EQ(bar.stop_actions.back(), OSTREL_TASK_STOP_ACTION_SWITCH);
    EXPECT_EQ(bar.item->get_schema_list().get_active_row_number(), 0);
    EXPECT_EQ(driver->selected_schema, selected);
    // Out-of-range indexes do nothing.
    bar.item->change_schema_index(-1);
    bar.item->change_schema_index(static_cast<int>(driver->schemas.size()));
    EXPECT_EQ(driver->selected_schema, selected);
}

// CREATE SCHEMA passes the safe-mode gate, with the name as one quoted
// identifier; a refusal sends nothing.
TEST_F(ItemTreeTest, NewSchemaGoesThroughTheGateQuoted)
{
    auto& bar = make_sidebar();
    ASSERT_TRUE(bar.open(sqlite_connection(SHOP)));
    bar.gate_answer = false;
    bar.item->create_schema("x\"; DROP TABLE orders; --");
    ASSERT_EQ(bar.validated.size(), 1u);
    EXPECT_EQ(bar.validated.front(), "CREATE SCHEMA \"x\"\"; DROP TABLE orders; --\";");
    run_until([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(bar.errors.empty());
    // Let through, the server's refusal is shown.
    bar.gate_answer = true;
    bar.item->create_schema("sales");
    ASSERT_TRUE(run_until([&] { return !bar.errors.empty(); }));
    EXPECT_TRUE(bar.get_driver()->find_item_named("orders"));
}

// The truncate statement of each kind names the table as the database knows
// it now, also while a rename is staged.
TEST(CopyScriptTruncate, StatementPerDatabaseKind)
{
    struct Case {
        const char* kind;
        const char* schema;
        const char* expected;
    };
    const Case cases[] = {
        {"SQLite", "main", "DELETE FROM \"users\";"},
        {"DuckDB", "", "DELETE FROM \"users\";"},
        {"DuckDB", "s", "DELETE FROM \"s\".\"users\";"},
        {"Oracle", "s", "DELETE FROM \"s\".\"users\";"},
        {"MySQL", "shop", "TRUNCATE TABLE `shop`.`users`;"},
        {"MicrosoftSQLServer", "dbo", "TRUNCATE TABLE [dbo].[users];"},
        {"PostgreSQL", "public", "TRUNCATE TABLE \"public\".\"users\";"},
        {"MongoDB", "db", "{\n    \"delete\": \"users\",\n    \"deletes\":  [ { \"q\": { }, \"limit\": 0 } ]\n}\n"},
        {"Redis", "0", ""},
    };
    for (const auto& c : cases) {
        auto conn = Models::ConnectionModel::create();
        conn->set_db_driver(std::string(c.kind));
        auto facade = std::make_shared<Models::DriverModel>(conn);
        auto item = SQLItem::create(c.schema, "users", SQL_ITEM_TYPE_TABLE, false, facade);
        item->update_name("people");
        const auto statements = SQLTreeItem::copy_script_truncate_query(item);
        EXPECT_EQ(statements.empty() ? "" : statements.front(), c.expected) << c.kind;
    }
}

// Positions are decimal numbers; text without one sorts last instead of first.
TEST(ColumnPositions, ReadAsDecimalNumbers)
{
    const std::pair<const char*, int32_t> cases[] = {{"007", 7},  {"12", 12},          {" 3", 3},
                                                     {"-2", -2},  {"abc", INT32_MAX},  {"7a", INT32_MAX},
                                                     {"0x10", INT32_MAX}, {"", INT32_MAX}, {"99999999999", INT32_MAX}};
    for (const auto& [text, expected] : cases) {
        auto columns = std::make_shared<SQLColumnList>();
        columns->push_back(SQLColumn::create("ordinal_position", 0, 0, 0, "text", "", ""));
        auto row = SQLRow::create();
        row->cols = columns;
        row->fields.set(0, SQLField::create(std::string(text)));
        EXPECT_EQ(ItemTreeStructureDropdown::get_structure_row_original_position(row), expected) << text;
    }
}

TEST(ColumnPositions, PrimaryKeyMarkers)
{
    for (const char* yes : {"PRI", " primary key ", "1", "clustering", "partition_key", "Y"})
        EXPECT_TRUE(ItemTreeStructureDropdown::is_primary_key_value(std::string(yes))) << yes;
    for (const char* no : {"", "0", "no", "MUL", "prim"})
        EXPECT_FALSE(ItemTreeStructureDropdown::is_primary_key_value(std::string(no))) << no;
}

} // namespace
} // namespace Ostrel::Test
