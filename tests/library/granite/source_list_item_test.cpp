// Source-list items: property notifications, default renaming, child lists
// and expansion rules.
#include "library/granite/source_list_expandable_item.hpp"

#include <giomm/themedicon.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using Ostrel::SourceListExpandableItem;
using Ostrel::SourceListItem;

// Records the property notifications of an item.
struct Notes {
    explicit Notes(SourceListItem& item)
    {
        item.signal_notify().connect([this](std::string_view name) { names.emplace_back(name); });
    }
    int count(const std::string& name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }
    std::vector<std::string> names;
};

// Silences the precondition warnings that some cases provoke on purpose.
struct QuietCriticals {
    QuietCriticals() { handler = g_log_set_handler(nullptr, G_LOG_LEVEL_CRITICAL, [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) { static_cast<QuietCriticals*>(data)->messages.emplace_back(message); }, this); }
    ~QuietCriticals() { g_log_remove_handler(nullptr, handler); }
    guint handler;
    std::vector<std::string> messages;
};

TEST(SourceListItem, SettersNotifyOnlyRealChanges)
{
    auto item = SourceListItem::create("users");
    Notes notes(*item);
    item->set_name("users");
    item->set_visible(true);
    item->set_icon_pixel_size(0);
    EXPECT_TRUE(notes.names.empty());

    // Absent and "" are different values for the optional texts.
    item->set_tooltip(Glib::ustring(""));
    item->set_tooltip(Glib::ustring(""));
    item->set_markup(Glib::ustring(""));
    item->set_tooltip(std::nullopt);
    EXPECT_EQ(notes.names, (std::vector<std::string>{"tooltip", "markup", "tooltip"}));

    // Icons by identity; integers over the whole range.
    auto icon = Gio::ThemedIcon::create("folder");
    item->set_icon(icon);
    item->set_icon(icon);
    item->set_icon(Gio::ThemedIcon::create("folder"));
    item->set_indent_level_adjustment(G_MININT32);
    item->set_icon_pixel_size(G_MAXINT32);
    EXPECT_EQ(notes.count("icon"), 2);
    EXPECT_EQ(item->get_indent_level_adjustment(), G_MININT32);
    EXPECT_EQ(item->get_icon_pixel_size(), G_MAXINT32);
}

TEST(SourceListItem, DefaultRenameTakesNonBlankTextOfEditableItems)
{
    struct Case {
        bool editable;
        const char* text;
        const char* expected;
    } cases[] = {
        {true, "   ", "old"},
        {true, "", "old"},
        {true, "  new name ", "  new name "},
        {false, "new", "old"},
    };
    for (const auto& c : cases) {
        auto item = SourceListItem::create("old");
        item->set_editable(c.editable);
        std::vector<std::string> heard;
        item->signal_edited().connect([&](const Glib::ustring& text) {
            // Handlers run before the class handler renames the item.
            heard.push_back(text + "|" + item->get_name());
        });
        item->emit_edited(c.text);
        EXPECT_EQ(item->get_name(), c.expected) << "text '" << c.text << "'";
        EXPECT_EQ(heard, (std::vector<std::string>{std::string(c.text) + "|old"}));
    }
}

TEST(SourceListExpandableItem, StartsNotEditableAndReadsExpandedWhenNotCollapsible)
{
    auto folder = SourceListExpandableItem::create("folder");
    EXPECT_FALSE(folder->get_editable());
    folder->set_editable(true);
    EXPECT_TRUE(folder->get_editable());

    int toggled = 0;
    folder->signal_toggled().connect([&] { ++toggled; });
    Notes notes(*folder);
    folder->set_collapsible(false);
    EXPECT_TRUE(folder->get_expanded());
    folder->set_expanded(false); // stored value unchanged: no toggle, still notified
    EXPECT_EQ(toggled, 0);
    EXPECT_EQ(notes.count("expanded"), 1);
    EXPECT_TRUE(folder->get_expanded());
    folder->set_collapsible(true);
    EXPECT_FALSE(folder->get_expanded());
    folder->set_expanded(true);
    folder->set_expanded(true);
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(notes.count("expanded"), 3);
}

TEST(SourceListExpandableItem, AddAndRemoveKeepOneParent)
{
    auto first = SourceListExpandableItem::create("first");
    auto second = SourceListExpandableItem::create("second");
    auto child = SourceListItem::create("child");
    std::vector<std::string> events;
    first->signal_child_added().connect([&](const SourceListItem::Ptr& item) { events.push_back("added " + item->get_name()); });
    second->signal_child_added().connect([&](const SourceListItem::Ptr& item) { events.push_back("second added " + item->get_name()); });
    first->signal_child_removed().connect([&](const SourceListItem::Ptr& item) {
        // The child still names its parent while the signal runs.
        events.push_back("removed " + item->get_name() + " from " + (item->get_parent() ? item->get_parent()->get_name() : "none"));
    });

    first->add(child);
    EXPECT_EQ(child->get_parent(), first);
    {
        QuietCriticals quiet;
        second->add(child);
        second->remove(child);
        ASSERT_EQ(quiet.messages.size(), 2u);
        EXPECT_NE(quiet.messages[0].find("item.parent == null"), std::string::npos);
        EXPECT_NE(quiet.messages[1].find("item.parent == this"), std::string::npos);
    }
    EXPECT_EQ(second->get_n_children(), 0u);
    first->remove(child);
    EXPECT_EQ(child->get_parent(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"added child", "removed child from first"}));

    // The children list is a copy.
    auto copy = first->get_children();
    copy.push_back(SourceListItem::create("stray"));
    EXPECT_EQ(first->get_n_children(), 0u);
}

TEST(SourceListExpandableItem, ClearRemovesEveryChildInOrder)
{
    auto folder = SourceListExpandableItem::create("folder");
    std::vector<SourceListItem::Ptr> children;
    for (const char* name : {"a", "b", "c"}) {
        children.push_back(SourceListItem::create(name));
        folder->add(children.back());
    }
    std::vector<std::string> removed;
    folder->signal_child_removed().connect([&](const SourceListItem::Ptr& item) { removed.push_back(item->get_name()); });
    folder->clear();
    EXPECT_EQ(removed, (std::vector<std::string>{"a", "b", "c"}));
    for (const auto& child : children) {
        EXPECT_EQ(child->get_parent(), nullptr);
    }
}

TEST(SourceListExpandableItem, VisibleChildrenCountOnlyDirectChildren)
{
    auto folder = SourceListExpandableItem::create("folder");
    auto sub = SourceListExpandableItem::create("sub");
    auto leaf = SourceListItem::create("leaf");
    folder->add(sub);
    sub->add(leaf);
    EXPECT_TRUE(folder->has_visible_child());
    sub->set_visible(false);
    EXPECT_FALSE(folder->has_visible_child()); // the visible grandchild does not count
    EXPECT_TRUE(folder->contains(sub));
    EXPECT_FALSE(folder->contains(leaf));
}

TEST(SourceListExpandableItem, ExpandAndCollapseRules)
{
    // root > [a > [a1 > [leaf]], b, item]
    auto build = [] {
        auto root = SourceListExpandableItem::create("root");
        auto a = SourceListExpandableItem::create("a");
        auto a1 = SourceListExpandableItem::create("a1");
        auto b = SourceListExpandableItem::create("b");
        root->add(a);
        root->add(b);
        root->add(SourceListItem::create("item"));
        a->add(a1);
        a1->add(SourceListItem::create("leaf"));
        return std::make_tuple(root, a, a1, b);
    };
    struct Case {
        bool inclusive, recursive;
        bool root, a, a1, b;
    } cases[] = {
        {false, false, false, true, false, true},
        {true, false, true, true, false, true},
        {false, true, false, true, true, true},
        {true, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        auto [root, a, a1, b] = build();
        root->expand_all(c.inclusive, c.recursive);
        EXPECT_EQ(root->get_expanded(), c.root);
        EXPECT_EQ(a->get_expanded(), c.a);
        EXPECT_EQ(a1->get_expanded(), c.a1);
        EXPECT_EQ(b->get_expanded(), c.b);
        root->collapse_all(true, true);
        EXPECT_FALSE(root->get_expanded() || a->get_expanded() || a1->get_expanded() || b->get_expanded());
    }

    // expand_with_parents sets the outermost ancestor first.
    auto [root, a, a1, b] = build();
    std::vector<std::string> order;
    for (const auto& item : {root, a, a1}) {
        item->signal_toggled().connect([&order, item] { order.push_back(item->get_name()); });
    }
    a1->expand_with_parents();
    EXPECT_EQ(order, (std::vector<std::string>{"root", "a", "a1"}));
    a1->collapse_with_parents();
    EXPECT_FALSE(root->get_expanded() || a->get_expanded() || a1->get_expanded());
}

} // namespace
