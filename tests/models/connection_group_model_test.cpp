#include "models/connection_group_model.hpp"
#include "models/connection_model.hpp"
#include "models/connection_tag_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Models {
namespace {

using List = ConnectionGroupModel::TextList;

std::shared_ptr<ConnectionModel> connection_with_id(const std::string& id)
{
    auto connection = ConnectionModel::create();
    connection->set_id(id);
    return connection;
}

TEST(ConnectionGroupModel, ANewGroupWritesItsMembersInOrder)
{
    auto group = ConnectionGroupModel::create("Work");
    ASSERT_TRUE(group->get_id());
    EXPECT_EQ(group->get_id()->size(), 36u);
    const std::string id = *group->get_id();
    EXPECT_EQ(group->to_json_string(), "{\"group-id\":\"\",\"id\":\"" + id +
                                           "\",\"name\":\"Work\",\"groups\":[],\"connections\":[]}");
    group->set_is_expanded(1);
    EXPECT_EQ(group->to_json_string(), "{\"group-id\":\"\",\"id\":\"" + id +
                                           "\",\"is-expanded\":1,\"name\":\"Work\",\"groups\":[],"
                                           "\"connections\":[]}");
    group->set_is_expanded(0);
    EXPECT_EQ(group->to_json_string().find("is-expanded"), std::string::npos);
    EXPECT_EQ(ConnectionGroupModel().to_json_string(), "{}");
}

TEST(ConnectionGroupModel, ReadingFollowsTheGenericObjectRules)
{
    std::string error;
    auto group = ConnectionGroupModel::from_json_string(
        "{\"id\":\"g1\",\"name\":\"Ops\",\"is-expanded\":true,\"groups\":[\"a\",2,\"b\"],"
        "\"connections\":null,\"updated_at\":5}",
        &error);
    ASSERT_TRUE(group) << error;
    EXPECT_EQ(group->get_id(), "g1");
    EXPECT_EQ(group->get_group_id(), std::nullopt);
    EXPECT_EQ(group->get_is_expanded(), 0);
    EXPECT_EQ(group->get_groups(), (List{"a", "b"}));
    EXPECT_EQ(group->get_connections(), std::nullopt);

    auto expanded = ConnectionGroupModel::from_json_string("{\"is-expanded\":1,\"name\":\"x\"}");
    ASSERT_TRUE(expanded);
    EXPECT_EQ(expanded->get_is_expanded(), 1);
    EXPECT_EQ(expanded->get_id(), std::nullopt); // no id is made up

    auto original = ConnectionGroupModel::create("Round");
    original->append_group_id("child");
    auto copy = ConnectionGroupModel::from_json_string(original->to_json_string());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->to_json_string(), original->to_json_string());

    for (const char* bad : {"[]", "{", ""}) {
        error.clear();
        EXPECT_FALSE(ConnectionGroupModel::from_json_string(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ConnectionGroupModel, AddConnectionInsertsAtTheIndexAndLinksTheChild)
{
    struct Case {
        List before;
        uint32_t index;
        List after;
    };
    const Case cases[] = {
        {{}, 5, {"c"}},
        {{}, 0, {"c"}},
        {{"a", "b"}, 0, {"c", "a", "b"}},
        {{"a", "b"}, 1, {"a", "c", "b"}},
        {{"a", "b"}, 2, {"a", "b", "c"}},
        {{"a", "b"}, 9, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        auto group = ConnectionGroupModel::create("G");
        group->set_connections(c.before);
        auto connection = connection_with_id("c");
        std::vector<std::string> notified;
        group->signal_notify().connect([&](const std::string& p) { notified.push_back(p); });
        group->add_connection(c.index, connection);
        EXPECT_EQ(group->get_connections(), c.after) << c.index;
        EXPECT_EQ(connection->get_group_id(), group->get_id());
        EXPECT_EQ(notified, std::vector<std::string>{"connections"});
    }
}

TEST(ConnectionGroupModel, AppendAndRemoveConnections)
{
    auto group = ConnectionGroupModel::create("G");
    auto connection = connection_with_id("c");
    group->append_connection(connection);
    group->append_connection(connection);
    EXPECT_EQ(group->get_connections(), (List{"c", "c"}));
    EXPECT_TRUE(group->contains_connection_id("c"));

    group->remove_connection(connection);
    EXPECT_EQ(group->get_connections(), List{});
    EXPECT_EQ(connection->get_group_id(), "");
    EXPECT_FALSE(group->contains_connection_id("c"));
}

TEST(ConnectionGroupModel, GroupsLinkBothEnds)
{
    auto parent = ConnectionGroupModel::create("Parent");
    auto child = ConnectionGroupModel::create("Child");
    auto grandchild = ConnectionGroupModel::create("Grandchild");
    parent->append_group(child);
    child->add_group(0, grandchild);
    EXPECT_EQ(child->get_group_id(), parent->get_id());
    EXPECT_EQ(grandchild->get_group_id(), child->get_id());
    EXPECT_TRUE(parent->contains_group_id(*child->get_id()));
    EXPECT_FALSE(parent->contains_group_id(*grandchild->get_id()));

    // Removing a group that is not listed changes no list but still detaches it.
    auto stranger = ConnectionGroupModel::create("Stranger");
    stranger->set_group_id(parent->get_id());
    std::vector<std::string> notified;
    parent->signal_notify().connect([&](const std::string& p) { notified.push_back(p); });
    parent->remove_group(stranger);
    EXPECT_EQ(parent->get_groups(), List{*child->get_id()});
    EXPECT_EQ(stranger->get_group_id(), "");
    EXPECT_EQ(notified, std::vector<std::string>{"groups"});
}

TEST(ConnectionGroupModel, IdOperationsTouchThisGroupOnly)
{
    auto group = ConnectionGroupModel::from_json_string("{\"id\":\"g\"}");
    ASSERT_TRUE(group);
    group->append_group_id("x");
    group->append_group_id("x");
    group->append_connection_id("c1");
    group->append_connection_id("c2");
    group->remove_group_id("x");
    group->remove_connection_id("c1");
    EXPECT_EQ(group->get_groups(), List{});
    EXPECT_EQ(group->get_connections(), List{"c2"});
    EXPECT_FALSE(group->contains_group_id("x"));
}

TEST(ConnectionGroupModel, AbsentChildrenChangeNothing)
{
    auto group = ConnectionGroupModel::create("G");
    std::vector<std::string> notified;
    group->signal_notify().connect([&](const std::string& p) { notified.push_back(p); });
    group->add_connection(0, nullptr);
    group->append_group(nullptr);
    group->remove_connection(nullptr);
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(group->get_connections(), List{});
}

TEST(ConnectionGroupModel, EqualityAndSettersNotifyOnlyOnChange)
{
    auto a = ConnectionGroupModel::create("A");
    auto b = ConnectionGroupModel::from_json_string(a->to_json_string());
    ASSERT_TRUE(b);
    b->set_name(std::string("B"));
    EXPECT_TRUE(a->equals(*b));
    EXPECT_FALSE(a->equals(*ConnectionGroupModel::create("A")));

    std::vector<std::string> notified;
    a->signal_notify().connect([&](const std::string& p) { notified.push_back(p); });
    a->set_name(std::string("A"));
    a->set_is_expanded(0);
    a->set_groups(a->get_groups());
    a->set_groups(List{});
    EXPECT_EQ(notified, std::vector<std::string>{"groups"});
}

TEST(ConnectionGroupModel, SaveAndDestroyAskTheSettingServiceToSave)
{
    int requests = 0;
    sigc::connection hook = ConnectionGroupModel::signal_save_requested().connect(
        [&](const std::shared_ptr<ConnectionGroupModel>&) { ++requests; });
    auto group = ConnectionGroupModel::create("G");
    group->save();
    group->destroy();
    hook.disconnect();
    EXPECT_EQ(requests, 2);
}

TEST(ConnectionTagModel, KeepsItsNameAndColour)
{
    auto tag = ConnectionTagModel::create("staging", "");
    EXPECT_EQ(tag->get_name(), "staging");
    EXPECT_EQ(tag->get_color(), ""); // no default colour is filled in

    std::vector<std::string> notified;
    tag->signal_notify().connect([&](const std::string& p) { notified.push_back(p); });
    tag->set_color("");
    tag->set_color("rgb(59,130,247)");
    tag->set_name("staging");
    EXPECT_EQ(tag->get_color(), "rgb(59,130,247)");
    EXPECT_EQ(notified, std::vector<std::string>{"color"});
}

} // namespace
} // namespace Ostrel::Models
