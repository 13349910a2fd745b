// The source list's data model: rows mirroring the items, visibility,
// order, refreshes, and row drag and drop between siblings.
#include "source_list_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
using namespace Ostrel::Test;

// The rows the filter shows, depth-first (the model on its own, without a
// view; collapsed rows count too).
std::vector<std::string> visible_rows(const Glib::RefPtr<SourceListDataModel>& model)
{
    std::vector<std::string> rows;
    std::function<void(const Gtk::TreeModel::Children&, int)> walk = [&](const Gtk::TreeModel::Children& children,
                                                                         int depth) {
        for (auto iter = children.begin(); iter != children.end(); ++iter) {
            auto item = model->get_item(iter);
            rows.push_back(std::string(depth * 2, ' ') + (item ? item->get_name().raw() : "<none>"));
            walk(iter->children(), depth + 1);
        }
    };
    walk(model->children(), 0);
    return rows;
}

// Selection data carrying a target (GtkSelectionData has no public
// constructor: a copy of a struct laid out like it is one).
Gtk::SelectionData selection_for(const char* target)
{
    struct Layout {
        GdkAtom selection;
        GdkAtom target;
        GdkAtom type;
        gint format;
        guchar* data;
        gint length;
        GdkDisplay* display;
    } layout{};
    layout.target = gdk_atom_intern(target, FALSE);
    layout.length = -1;
    layout.display = gdk_display_get_default();
    return Gtk::SelectionData(gtk_selection_data_copy(reinterpret_cast<GtkSelectionData*>(&layout)), false);
}

// Row drag data for the item's row, as the tree view would ask for it.
Gtk::SelectionData row_data_for(const Glib::RefPtr<SourceListDataModel>& model, const ItemPtr& item)
{
    auto data = selection_for("GTK_TREE_MODEL_ROW");
    const auto path = model->get_item_path(item);
    EXPECT_TRUE(gtk_tree_drag_source_drag_data_get(GTK_TREE_DRAG_SOURCE(model->filter_gobj()),
                                                   const_cast<GtkTreePath*>(path.gobj()), data.gobj()));
    return data;
}

bool drop_possible(const Glib::RefPtr<SourceListDataModel>& model, const Gtk::SelectionData& data,
                   const Gtk::TreeModel::Path& dest)
{
    return gtk_tree_drag_dest_row_drop_possible(GTK_TREE_DRAG_DEST(model->filter_gobj()),
                                                const_cast<GtkTreePath*>(dest.gobj()),
                                                const_cast<GtkSelectionData*>(data.gobj()));
}

Gtk::TreeModel::Path path_of(std::initializer_list<int> indices)
{
    Gtk::TreeModel::Path path;
    for (int index : indices) {
        path.push_back(index);
    }
    return path;
}

struct SourceListModel : ::testing::Test {
    void SetUp() override
    {
        OSTREL_REQUIRE_DISPLAY();
        model = SourceListDataModel::create();
        root = SourceListExpandableItem::create("root");
    }
    // Handlers of a test go with it; deferred refreshes run before the next.
    void TearDown() override
    {
        for (auto& connection : connections) {
            connection.disconnect();
        }
        pump();
    }
    std::vector<sigc::connection> connections;
    Glib::RefPtr<SourceListDataModel> model;
    GroupPtr root;
};

TEST_F(SourceListModel, MirrorsItemsInInsertionOrderAndFollowsChanges)
{
    auto a = add_item(root, "A");
    auto b = add_item<SourceListExpandableItem>(root, "B");
    add_item(b, "B1");
    model->set_root(root);
    add_item(root, "C");
    add_item(b, "B2");
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"A", "B", "  B1", "  B2", "C"}));

    // Setting the same root again rebuilds the same rows from the items.
    model->set_root(root);
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"A", "B", "  B1", "  B2", "C"}));
    EXPECT_EQ(a->get_name(), "A");

    b->remove(b->children().front());
    root->remove(a);
    EXPECT_FALSE(model->has_item(a));
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"B", "  B2", "C"}));

    // A renamed row is refreshed in place, never re-sorted; "parent"
    // changes are not refreshes.
    std::vector<std::string> updated;
    connections.push_back(model->signal_item_updated().connect([&](const ItemPtr& item) { updated.push_back(item->get_name()); }));
    b->children().front()->set_name("Z");
    EXPECT_EQ(updated, (std::vector<std::string>{"Z"}));
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"B", "  Z", "C"}));
    auto orphan = b->children().front();
    updated.clear();
    orphan->notify("parent");
    EXPECT_TRUE(updated.empty());
}

TEST_F(SourceListModel, HidesInvisibleRowsAndEmptyTopLevelGroups)
{
    auto category = add_item<SourceListExpandableItem>(root, "Tables");
    auto secondary = add_item<SourceListExpandableItem>(root, "Schema");
    secondary->set_use_secondary_expander(true);
    auto hidden_in_category = add_item(category, "t1");
    auto hidden_in_secondary = add_item(secondary, "s1");
    auto deeper = add_item<SourceListExpandableItem>(secondary, "nested");
    auto deeper_child = add_item(deeper, "n1");
    hidden_in_category->set_visible(false);
    hidden_in_secondary->set_visible(false);
    deeper_child->set_visible(false);
    auto visible_folder = add_item<SourceListExpandableItem>(root, "Views");
    auto invisible_folder = add_item<SourceListExpandableItem>(visible_folder, "old");
    add_item(invisible_folder, "inside");
    invisible_folder->set_visible(false);

    int filter_calls_for_hidden = 0;
    model->set_filter_func([&](const ItemPtr& item) {
        if (item->get_name() == "old" || item->get_name() == "inside") {
            ++filter_calls_for_hidden;
        }
        return true;
    });
    model->set_root(root);
    // "Tables" has no visible child; "Schema" keeps "nested", which stays
    // although its only child is hidden; "old" hides with its subtree.
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"Schema", "  nested"}));
    EXPECT_EQ(filter_calls_for_hidden, 0);

    // A group appears when a child shows up and goes with its last one.
    hidden_in_category->set_visible(true);
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"Tables", "  t1", "Schema", "  nested"}));
    add_item(visible_folder, "v1");
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"Tables", "  t1", "Schema", "  nested", "Views", "  v1"}));
    hidden_in_category->set_visible(false);
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"Schema", "  nested", "Views", "  v1"}));
}

TEST_F(SourceListModel, RowsHaveChildrenWhileAChildIsShown)
{
    auto folder = add_item<SourceListExpandableItem>(root, "folder");
    auto nested = add_item<SourceListExpandableItem>(folder, "nested");
    auto inside = add_item(nested, "inside");
    add_item<SourceListExpandableItem>(folder, "empty");
    model->set_root(root);
    auto has_child = [&](const ItemPtr& item) {
        GtkTreeIter iter;
        EXPECT_TRUE(model->get_item_iter(item, &iter)) << item->get_name();
        return gtk_tree_model_iter_has_child(model->filter_model(), &iter) != FALSE;
    };
    EXPECT_TRUE(has_child(nested));
    EXPECT_FALSE(has_child(folder->children().back()));
    inside->set_visible(false);
    EXPECT_FALSE(has_child(nested));
    inside->set_visible(true);
    model->set_filter_func([](const ItemPtr& item) { return item->get_name() != "inside"; });
    model->refilter();
    EXPECT_FALSE(has_child(nested));
    EXPECT_TRUE(has_child(folder));
}

TEST_F(SourceListModel, CategoriesAreTopLevelGroupsWithThePrimaryLook)
{
    auto category = add_item<SourceListExpandableItem>(root, "Tables");
    auto secondary = add_item<SourceListExpandableItem>(root, "Schema");
    secondary->set_use_secondary_expander(true);
    auto leaf = add_item(root, "leaf");
    auto nested = add_item<SourceListExpandableItem>(category, "nested");
    add_item(nested, "x");
    add_item(secondary, "y");
    model->set_root(root);
    EXPECT_TRUE(model->is_category(category, model->get_item_path(category)));
    EXPECT_FALSE(model->is_category(secondary, model->get_item_path(secondary)));
    EXPECT_FALSE(model->is_category(leaf, model->get_item_path(leaf)));
    EXPECT_FALSE(model->is_category(nested, model->get_item_path(nested)));
    GtkTreeIter iter;
    ASSERT_TRUE(model->get_item_iter(category, &iter));
    EXPECT_TRUE(model->is_category(category, model->get_iter(model->get_item_path(category))));
}

TEST_F(SourceListModel, ParentRowsAreRefreshedOncePerMainLoopTurn)
{
    auto folder = add_item<SourceListExpandableItem>(root, "folder");
    add_item(folder, "first");
    auto hidden = add_item<SourceListExpandableItem>(folder, "hidden");
    hidden->set_visible(false);
    model->set_root(root);
    std::map<std::string, int> updates;
    connections.push_back(model->signal_item_updated().connect([&](const ItemPtr& item) { ++updates[item->get_name()]; }));
    for (int i = 0; i < 5; ++i) {
        add_item(folder, "child" + std::to_string(i));
    }
    add_item(hidden, "under a hidden row");
    add_item(root, "top");
    EXPECT_EQ(updates["folder"], 0); // deferred to an idle
    run_until([&] { return updates["folder"] > 0; }, std::chrono::seconds(2));
    pump();
    EXPECT_EQ(updates["folder"], 1);
    EXPECT_EQ(updates["hidden"], 0);
}

// Sortable parents, also nested under plain ones, come out sorted from the
// first fill, whoever listens to the store; other parents keep insertion order.
TEST_F(SourceListModel, SortableParentsOrderTheirChildren)
{
    auto folder = std::make_shared<SortableFolder>("sorted", true);
    root->add(folder);
    for (const char* name : {"pear", "apple", "fig"}) {
        add_item(folder, name);
    }
    auto plain = add_item<SourceListExpandableItem>(root, "plain");
    add_item(plain, "zeta");
    auto inner = std::make_shared<SortableFolder>("inner", true);
    plain->add(inner);
    add_item(inner, "b");
    add_item(inner, "a");
    add_item(plain, "alpha");
    struct Case {
        const char* heard; // a signal of the store someone listens to
        int emitted;
    } cases[] = {{nullptr, 0}, {"row-inserted", 10}, {"row-has-child-toggled", 3}};
    for (const auto& c : cases) {
        auto filled = SourceListDataModel::create();
        int emitted = 0;
        if (c.heard) {
            g_signal_connect_swapped(filled->get_store(), c.heard, G_CALLBACK(+[](int* count) { ++*count; }),
                                     &emitted);
        }
        filled->set_root(root);
        EXPECT_EQ(emitted, c.emitted);
        EXPECT_EQ(visible_rows(filled), (std::vector<std::string>{"sorted", "  apple", "  fig", "  pear", "plain",
                                                                  "  zeta", "  inner", "    a", "    b", "  alpha"}))
            << (c.heard ? c.heard : "nobody");
        filled->set_root(nullptr);
    }
    model->set_root(root);
    add_item(folder, "banana");
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"sorted", "  apple", "  banana", "  fig", "  pear",
                                                             "plain", "  zeta", "  inner", "    a", "    b", "  alpha"}));
}

TEST_F(SourceListModel, RowsMayBeDraggedWithinSortableParentsOrAsSources)
{
    auto plain = add_item<SourceListExpandableItem>(root, "plain");
    auto fixed = add_item(plain, "fixed");
    auto source = add_item<DraggableItem>(plain, "source");
    auto refusing = add_item<DraggableItem>(plain, "refusing");
    refusing->can_drag = false;
    auto sortable = std::make_shared<SortableFolder>("sortable");
    root->add(sortable);
    auto movable = add_item(sortable, "movable");
    model->set_root(root);

    auto draggable = [&](const ItemPtr& item) {
        const auto path = model->get_item_path(item);
        return gtk_tree_drag_source_row_draggable(GTK_TREE_DRAG_SOURCE(model->filter_gobj()),
                                                  const_cast<GtkTreePath*>(path.gobj())) != FALSE;
    };
    EXPECT_FALSE(draggable(fixed));
    EXPECT_TRUE(draggable(source));
    EXPECT_FALSE(draggable(refusing));
    EXPECT_TRUE(draggable(movable));

    // Other targets are served by draggable sources only.
    for (const auto& [item, expected] : {std::make_pair(ItemPtr(source), true), std::make_pair(ItemPtr(refusing), false),
                                         std::make_pair(movable, false)}) {
        auto data = selection_for("text/plain");
        const auto path = model->get_item_path(item);
        EXPECT_EQ(gtk_tree_drag_source_drag_data_get(GTK_TREE_DRAG_SOURCE(model->filter_gobj()),
                                                     const_cast<GtkTreePath*>(path.gobj()), data.gobj()) != FALSE,
                  expected)
            << item->get_name();
    }
    EXPECT_EQ(source->prepared, 1);
    EXPECT_EQ(refusing->prepared, 0);
}

TEST_F(SourceListModel, DropsLandOnlyAmongSiblingsWhereTheOrderHolds)
{
    // root > [unordered > [a, b, c, d], named > [b1, d1, f1], plain > [p, q]]
    auto unordered = std::make_shared<SortableFolder>("unordered");
    root->add(unordered);
    for (const char* name : {"a", "b", "c", "d"}) {
        add_item(unordered, name);
    }
    auto named = std::make_shared<SortableFolder>("named", true);
    root->add(named);
    for (const char* name : {"b1", "d1", "f1"}) {
        add_item(named, name);
    }
    auto plain = add_item<SourceListExpandableItem>(root, "plain");
    add_item(plain, "p");
    add_item(plain, "q");
    model->set_root(root);
    auto b = unordered->children()[1];
    auto d = unordered->children()[3];
    auto d1 = named->children()[1];

    const auto data_b = row_data_for(model, b);
    struct Case {
        Gtk::TreeModel::Path dest;
        bool possible;
    } cases_b[] = {
        {path_of({0, 0}), true},  // before a
        {path_of({0, 1}), false}, // its own place
        {path_of({0, 2}), false}, // right behind itself
        {path_of({0, 3}), true},  // before d
        {path_of({0, 4}), true},  // after the last child
        {path_of({1, 0}), false}, // another parent
        {path_of({1}), false},    // another depth
        {path_of({2, 1}), false}, // a parent that does not sort
    };
    for (const auto& c : cases_b) {
        EXPECT_EQ(drop_possible(model, data_b, c.dest), c.possible) << c.dest.to_string();
    }
    // After the last child stays possible for the last child itself.
    EXPECT_TRUE(drop_possible(model, row_data_for(model, d), path_of({0, 4})));

    // Ordered by name: d1 may only go where it still sorts between its
    // neighbours, or after the last child.
    const auto data_d1 = row_data_for(model, d1);
    EXPECT_FALSE(drop_possible(model, data_d1, path_of({1, 0})));
    EXPECT_FALSE(drop_possible(model, data_d1, path_of({1, 2})));
    EXPECT_TRUE(drop_possible(model, data_d1, path_of({1, 3})));

    // Rows of another model are never taken.
    auto other = SourceListDataModel::create();
    auto other_root = SourceListExpandableItem::create("other");
    auto foreign_folder = std::make_shared<SortableFolder>("foreign");
    other_root->add(foreign_folder);
    auto foreign = add_item(foreign_folder, "x");
    add_item(foreign_folder, "y");
    other->set_root(other_root);
    EXPECT_FALSE(drop_possible(model, row_data_for(other, foreign), path_of({0, 0})));
}

TEST_F(SourceListModel, MovingARowKeepsItemsAndTellsTheParent)
{
    auto folder = std::make_shared<SortableFolder>("folder");
    root->add(folder);
    auto a = add_item(folder, "a");
    auto b = add_item<SourceListExpandableItem>(folder, "b");
    add_item(b, "b-child");
    b->set_expanded(true);
    auto c = add_item(folder, "c");
    model->set_root(root);

    std::vector<std::string> moved;
    folder->signal_user_moved_item().connect([&](const ItemPtr& item) { moved.push_back(item->get_name()); });
    std::vector<std::string> updated;
    connections.push_back(model->signal_item_updated().connect([&](const ItemPtr& item) { updated.push_back(item->get_name()); }));

    // Drag b after c: the copy goes in, then the tree view deletes the source.
    auto data = row_data_for(model, b);
    const auto source_path = model->get_item_path(b);
    ASSERT_TRUE(drop_possible(model, data, path_of({0, 3})));
    ASSERT_TRUE(gtk_tree_drag_dest_drag_data_received(GTK_TREE_DRAG_DEST(model->filter_gobj()),
                                                      const_cast<GtkTreePath*>(path_of({0, 3}).gobj()), data.gobj()));
    ASSERT_TRUE(gtk_tree_drag_source_drag_data_delete(GTK_TREE_DRAG_SOURCE(model->filter_gobj()),
                                                      const_cast<GtkTreePath*>(source_path.gobj())));
    EXPECT_EQ(visible_rows(model), (std::vector<std::string>{"folder", "  a", "  c", "  b", "    b-child"}));
    EXPECT_EQ(moved, (std::vector<std::string>{"b"}));
    EXPECT_EQ(updated, (std::vector<std::string>{"b"}));
    // Items are untouched: same parent, same child list, same expansion.
    EXPECT_EQ(b->get_parent(), folder);
    EXPECT_EQ(names_of(folder->get_children()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(b->get_expanded());
    // The model still finds the moved rows and follows their changes.
    b->children().front()->set_name("renamed");
    EXPECT_EQ(visible_rows(model).back(), "    renamed");
    root->remove(folder);
    EXPECT_TRUE(visible_rows(model).empty());
}

} // namespace
