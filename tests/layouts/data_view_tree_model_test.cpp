#include "models/ui/data_view_tree_model.hpp"

#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "support/ui_env.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace Ostrel::Test {
namespace {

using Models::DataViewTreeModel;

// Columns a, b, c (indexes 0..2) and rows whose cells read "<row>/<col>".
class DataViewTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        columns = std::make_shared<SQLColumnList>();
        for (int i = 0; i < 3; ++i) {
            columns->push_back(SQLColumn::create(std::string(1, static_cast<char>('a' + i)), i, 0, 0, "text", "", ""));
        }
        rows = std::make_shared<SQLRowList>();
        for (int r = 0; r < 3; ++r) {
            rows->push_back(make_row(columns, "r" + std::to_string(r)));
        }
        auto connection = Models::ConnectionModel::create();
        facade = Models::DriverModel::create(connection);
        item = SQLItem::create("public", "t", SQL_ITEM_TYPE_TABLE, false, facade);
    }

    static std::shared_ptr<SQLRow> make_row(const std::shared_ptr<SQLColumnList>& cols, const std::string& tag)
    {
        auto row = SQLRow::create();
        row->cols = cols;
        for (const auto& col : *cols) {
            row->fields.set(static_cast<uint32_t>(col->index), SQLField::create(tag + "/" + col->name));
        }
        return row;
    }
    static std::shared_ptr<SQLRow> new_row(const std::shared_ptr<SQLColumnList>& cols, const std::string& tag)
    {
        auto row = make_row(cols, tag);
        row->will_insert = true;
        return row;
    }

    Glib::RefPtr<DataViewTreeModel> model(bool numbers, std::shared_ptr<SQLItem> with_item,
                                          SQLRowType type = SQL_ROW_TYPE_DATA,
                                          std::shared_ptr<const SQLColumnList> result_columns = nullptr)
    {
        return DataViewTreeModel::create(rows, columns, numbers, std::move(with_item), type, std::move(result_columns));
    }

    static std::string cell(const Glib::RefPtr<DataViewTreeModel>& m, int row, int column)
    {
        auto iter = m->children()[static_cast<unsigned>(row)];
        Glib::ustring text;
        iter->get_value(column, text);
        return text;
    }

    std::shared_ptr<SQLColumnList> columns;
    std::shared_ptr<SQLRowList> rows;
    std::shared_ptr<Models::DriverModel> facade;
    std::shared_ptr<SQLItem> item;
};

TEST_F(DataViewTreeModelTest, ColumnsRowNumbersAndCells)
{
    item->add_insert(new_row(columns, "n0"), SQL_ROW_TYPE_DATA);
    auto m = model(true, item);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->get_n_columns(), 4);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(m->get_column_type(c), G_TYPE_STRING);
    }
    ASSERT_EQ(m->children().size(), 4u);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(cell(m, r, 0), std::to_string(r + 1));
    }
    EXPECT_EQ(cell(m, 0, 1), "r0/a");
    EXPECT_EQ(cell(m, 2, 3), "r2/c");
    EXPECT_EQ(cell(m, 3, 2), "n0/b");

    // Without numbers the data columns start at 0.
    auto plain = model(false, item);
    EXPECT_EQ(plain->get_n_columns(), 3);
    EXPECT_EQ(cell(plain, 1, 0), "r1/a");
}

TEST_F(DataViewTreeModelTest, CellTextFollowsEditsAndAbsence)
{
    (*rows)[0]->update(1, std::string("edited"));
    (*rows)[1]->fields.remove(2);
    (*rows)[2]->fields.set(0, SQLField::create(std::nullopt));
    auto m = model(false, nullptr);
    EXPECT_EQ(cell(m, 0, 1), "edited");
    EXPECT_EQ(cell(m, 0, 0), "r0/a");
    EXPECT_EQ(cell(m, 1, 2), "");
    EXPECT_EQ(cell(m, 2, 0), "");
}

TEST_F(DataViewTreeModelTest, FlagsFollowPendingTracking)
{
    struct Case {
        bool with_item;
        SQLRowType type;
        int flags;
    };
    const Case cases[] = {
        {false, SQL_ROW_TYPE_DATA, 2},     {true, SQL_ROW_TYPE_UNKNOWN, 2}, {true, SQL_ROW_TYPE_DATA, 3},
        {true, SQL_ROW_TYPE_STRUCTURE, 3}, {true, SQL_ROW_TYPE_INDEX, 3},   {true, SQL_ROW_TYPE_CHECK, 3},
        {true, SQL_ROW_TYPE_TRIGGER, 3},
    };
    for (const auto& c : cases) {
        auto m = model(false, c.with_item ? item : nullptr, c.type);
        EXPECT_EQ(static_cast<int>(m->get_flags()), c.flags) << "type " << int(c.type);
    }
    // Unknown row type: pending rows never show.
    item->add_insert(new_row(columns, "n"), SQL_ROW_TYPE_DATA);
    EXPECT_EQ(model(false, item, SQL_ROW_TYPE_UNKNOWN)->children().size(), 3u);
}

TEST_F(DataViewTreeModelTest, PendingRowsCountLiveAndDetachStopsThem)
{
    auto m = model(true, item);
    EXPECT_EQ(m->get_total_row_count(), 3);
    auto pending = new_row(columns, "n0");
    item->add_insert(pending, SQL_ROW_TYPE_DATA);
    EXPECT_EQ(m->get_total_row_count(), 4);
    EXPECT_EQ(m->get_row_at(3), pending);
    EXPECT_EQ(m->get_row_at(4), nullptr);
    EXPECT_EQ(m->get_row_at(-1), nullptr);

    m->detach();
    EXPECT_EQ(m->get_total_row_count(), 3);
    EXPECT_EQ(m->get_row_at(3), nullptr);
}

TEST_F(DataViewTreeModelTest, QueryResultsShowOnlyTheirOwnPendingRows)
{
    auto other_columns = std::make_shared<SQLColumnList>();
    other_columns->push_back(SQLColumn::create("x", 0, 0, 0, "text", "", ""));
    auto mine = new_row(columns, "mine");
    auto theirs = new_row(other_columns, "theirs");
    auto bare = SQLRow::create();
    bare->will_insert = true;
    item->add_insert(theirs, SQL_ROW_TYPE_DATA);
    item->add_insert(bare, SQL_ROW_TYPE_DATA);
    item->add_insert(mine, SQL_ROW_TYPE_DATA);

    auto first = model(false, item, SQL_ROW_TYPE_DATA, columns);
    auto second = DataViewTreeModel::create(std::make_shared<SQLRowList>(), other_columns, false, item,
                                            SQL_ROW_TYPE_DATA, other_columns);
    EXPECT_EQ(first->get_total_row_count(), 4);
    EXPECT_EQ(first->get_row_at(3), mine);
    EXPECT_EQ(second->get_total_row_count(), 1);
    EXPECT_EQ(second->get_row_at(0), theirs);
    EXPECT_EQ(second->get_row_at(1), nullptr);
}

TEST_F(DataViewTreeModelTest, StructureGridListsAPendingBaseRowOnce)
{
    auto added = new_row(columns, "new column");
    rows->push_back(added);
    item->add_insert(added, SQL_ROW_TYPE_STRUCTURE);
    auto outside = new_row(columns, "outside");
    item->add_insert(outside, SQL_ROW_TYPE_STRUCTURE);
    auto m = model(false, item, SQL_ROW_TYPE_STRUCTURE);
    EXPECT_EQ(m->get_total_row_count(), 5);
    EXPECT_EQ(m->get_row_at(3), added);
    EXPECT_EQ(m->get_row_at(4), outside);
}

TEST_F(DataViewTreeModelTest, IterEdgesAndStaleIters)
{
    auto m = model(false, nullptr);
    GtkTreeModel* raw = GTK_TREE_MODEL(m->gobj());
    GtkTreeIter iter;

    // (An empty path and a negative n are refused by GTK before they reach
    // the model.)
    std::memset(&iter, 0x5a, sizeof iter);
    GtkTreePath* past = gtk_tree_path_new_from_indices(3, -1);
    EXPECT_FALSE(gtk_tree_model_get_iter(raw, &iter, past));
    EXPECT_EQ(iter.stamp, 0);
    EXPECT_EQ(iter.user_data, nullptr);
    gtk_tree_path_free(past);

    // The last row has no next one and stays where it was.
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(raw, &iter, nullptr, 2));
    GtkTreeIter last = iter;
    EXPECT_FALSE(gtk_tree_model_iter_next(raw, &iter));
    EXPECT_EQ(iter.stamp, last.stamp);
    EXPECT_EQ(iter.user_data, last.user_data);
    EXPECT_EQ(m->row_index_of(&iter), 2);

    EXPECT_FALSE(gtk_tree_model_iter_has_child(raw, &iter));
    EXPECT_EQ(gtk_tree_model_iter_n_children(raw, &iter), 0);
    EXPECT_EQ(gtk_tree_model_iter_n_children(raw, nullptr), 3);
    GtkTreeIter parent;
    EXPECT_FALSE(gtk_tree_model_iter_parent(raw, &parent, &iter));
    GtkTreeIter child;
    EXPECT_FALSE(gtk_tree_model_iter_children(raw, &child, &iter));
    EXPECT_FALSE(gtk_tree_model_iter_nth_child(raw, &child, nullptr, 3));

    GtkTreePath* path = gtk_tree_model_get_path(raw, &iter);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(gtk_tree_path_get_depth(path), 1);
    EXPECT_EQ(gtk_tree_path_get_indices(path)[0], 2);
    gtk_tree_path_free(path);

    // After update_rows the old iter is stale.
    m->update_rows(std::make_shared<SQLRowList>(*rows));
    EXPECT_EQ(m->row_index_of(&iter), -1);
    EXPECT_FALSE(gtk_tree_model_iter_next(raw, &iter));
    gchar* text = nullptr;
    gtk_tree_model_get(raw, &iter, 0, &text, -1);
    EXPECT_STREQ(text, "");
    g_free(text);

    // An empty model has no first child.
    auto none = DataViewTreeModel::create(std::make_shared<SQLRowList>(), columns, true, nullptr, SQL_ROW_TYPE_DATA);
    EXPECT_FALSE(gtk_tree_model_get_iter_first(GTK_TREE_MODEL(none->gobj()), &iter));
}

TEST_F(DataViewTreeModelTest, NullListsAreRefused)
{
    EXPECT_FALSE(DataViewTreeModel::create(nullptr, columns, false, nullptr, SQL_ROW_TYPE_DATA));
    EXPECT_FALSE(DataViewTreeModel::create(rows, nullptr, false, nullptr, SQL_ROW_TYPE_DATA));
    auto m = model(false, nullptr);
    m->update_rows(nullptr);
    EXPECT_EQ(m->get_total_row_count(), 3);
    EXPECT_FALSE(m->order_of(nullptr));
}

TEST_F(DataViewTreeModelTest, OrderOfAndMoveRows)
{
    item->add_insert(new_row(columns, "n0"), SQL_ROW_TYPE_DATA);
    item->add_insert(new_row(columns, "n1"), SQL_ROW_TYPE_DATA);
    auto m = model(false, item);
    auto sorted = std::make_shared<SQLRowList>(SQLRowList{(*rows)[2], (*rows)[0], (*rows)[1]});
    auto order = m->order_of(sorted);
    ASSERT_TRUE(order);
    EXPECT_EQ(*order, (std::vector<int>{2, 0, 1, 3, 4}));

    auto replaced = std::make_shared<SQLRowList>(SQLRowList{(*rows)[2], make_row(columns, "x"), (*rows)[1]});
    EXPECT_FALSE(m->order_of(replaced));
    auto twice = std::make_shared<SQLRowList>(SQLRowList{(*rows)[2], (*rows)[2], (*rows)[1]});
    EXPECT_FALSE(m->order_of(twice));
    auto shorter = std::make_shared<SQLRowList>(SQLRowList{(*rows)[2], (*rows)[1]});
    EXPECT_FALSE(m->order_of(shorter));

    // A view follows the reordering without a rebuild.
    Gtk::TreeView view(m);
    std::vector<int> seen;
    m->signal_rows_reordered().connect(
        [&](const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator&, int* new_order) {
            EXPECT_TRUE(path.empty());
            seen.assign(new_order, new_order + 5);
        });
    auto before = m->children().begin();
    m->move_rows(sorted, *order);
    EXPECT_EQ(seen, *order);
    EXPECT_EQ(m->row_index_of(before), -1);
    EXPECT_EQ(cell(m, 0, 0), "r2/a");
    EXPECT_EQ(cell(m, 4, 0), "n1/a");
}

TEST_F(DataViewTreeModelTest, AppendChangeAndRemovePendingRows)
{
    auto m = model(false, item);
    std::vector<int> inserted, changed, deleted;
    m->signal_row_inserted().connect([&](const Gtk::TreeModel::Path& p, const Gtk::TreeModel::iterator&) {
        inserted.push_back(p[0]);
    });
    m->signal_row_changed().connect([&](const Gtk::TreeModel::Path& p, const Gtk::TreeModel::iterator&) {
        changed.push_back(p[0]);
    });
    m->signal_row_deleted().connect([&](const Gtk::TreeModel::Path& p) {
        deleted.push_back(p[0]);
        // By now the row no longer counts.
        EXPECT_EQ(m->get_total_row_count(), 3);
    });
    Gtk::TreeView view(m);

    auto pending = new_row(columns, "n0");
    item->add_insert(pending, SQL_ROW_TYPE_DATA);
    m->row_appended();
    EXPECT_EQ(inserted, std::vector<int>{3});

    pending->update(0, std::string("typed"));
    m->row_changed_at(3);
    EXPECT_EQ(changed, std::vector<int>{3});
    EXPECT_EQ(cell(m, 3, 0), "typed");

    // A base row that is no pending insert: nothing happens.
    m->remove_pending_row_at(0);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(rows->size(), 3u);

    m->remove_pending_row_at(3);
    EXPECT_EQ(deleted, std::vector<int>{3});
    EXPECT_TRUE(item->will_insert_rows.empty());
}

TEST_F(DataViewTreeModelTest, StructureRemovalTakesBaseRowsWithoutSignal)
{
    auto in_base = new_row(columns, "in base");
    rows->push_back(in_base);
    item->add_insert(in_base, SQL_ROW_TYPE_STRUCTURE);
    auto outside = new_row(columns, "outside");
    item->add_insert(outside, SQL_ROW_TYPE_STRUCTURE);
    auto m = model(false, item, SQL_ROW_TYPE_STRUCTURE);
    int deleted = 0;
    m->signal_row_deleted().connect([&](const Gtk::TreeModel::Path&) { ++deleted; });
    ASSERT_EQ(m->get_total_row_count(), 5);

    m->remove_pending_row_at(3);
    EXPECT_EQ(rows->size(), 3u);
    EXPECT_EQ(item->will_insert_columns, SQLRowList{outside});
    EXPECT_EQ(m->get_total_row_count(), 4);

    m->remove_pending_row_at(3);
    EXPECT_TRUE(item->will_insert_columns.empty());
    EXPECT_EQ(rows->size(), 3u);
    EXPECT_EQ(deleted, 0);
}

// A view over a million-row result must build and scroll quickly: the model
// copies nothing and answers every call in constant time.
TEST_F(DataViewTreeModelTest, MillionRowsInATreeView)
{
    const int count = 1000000;
    auto big = std::make_shared<SQLRowList>();
    big->reserve(count);
    for (int r = 0; r < count; ++r) {
        auto row = SQLRow::create();
        row->cols = columns;
        row->fields.set(0, SQLField::create(std::to_string(r)));
        big->push_back(std::move(row));
    }
    auto m = DataViewTreeModel::create(big, columns, true, item, SQL_ROW_TYPE_DATA);

    auto start = std::chrono::steady_clock::now();
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::TreeView view;
    for (int c = 0; c < m->get_n_columns(); ++c) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        auto* column = Gtk::manage(new Gtk::TreeViewColumn(c == 0 ? "#" : "col"));
        column->pack_start(*renderer);
        column->add_attribute(*renderer, "text", c);
        column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        column->set_fixed_width(80);
        view.append_column(*column);
    }
    view.set_fixed_height_mode(true);
    view.set_model(m);
    window.set_default_size(400, 300);
    scroller.add(view);
    window.add(scroller);
    window.show_all();
    run_until([&] { return view.get_realized(); });
    auto built = std::chrono::steady_clock::now();

    auto adjustment = scroller.get_vadjustment();
    run_until([&] { return adjustment->get_upper() > 1000; });
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    Gtk::TreeModel::Path first, last;
    run_until([&] {
        return view.get_visible_range(first, last) && !last.empty() && last[0] >= count - 2;
    });
    auto scrolled = std::chrono::steady_clock::now();

    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last[0], count - 1);
    EXPECT_EQ(cell(m, count - 1, 0), std::to_string(count));
    EXPECT_EQ(cell(m, count - 1, 1), std::to_string(count - 1));
    using ms = std::chrono::milliseconds;
    printf("[ measure  ] million-row view: build %lld ms, scroll to end %lld ms\n",
           static_cast<long long>(std::chrono::duration_cast<ms>(built - start).count()),
           static_cast<long long>(std::chrono::duration_cast<ms>(scrolled - built).count()));
}

} // namespace
} // namespace Ostrel::Test
