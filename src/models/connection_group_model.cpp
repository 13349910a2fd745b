#include "models/connection_group_model.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "drivers/sql_precondition.hpp"
#include "models/connection_model.hpp"
#include "models/json_object_reader.hpp"

#include <glib.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace Ostrel::Models {

namespace {

bool holds_value_of(JsonNode* node, GType type)
{
    return node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == type;
}

void read_list(JsonObject* object, const char* member,
               std::optional<ConnectionGroupModel::TextList>& field)
{
    JsonNode* node = json_object_get_member(object, member);
    if (!node)
        return;
    if (JSON_NODE_HOLDS_NULL(node)) {
        field.reset();
        return;
    }
    if (!JSON_NODE_HOLDS_ARRAY(node))
        return;
    ConnectionGroupModel::TextList list;
    JsonArray* array = json_node_get_array(node);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        if (holds_value_of(element, G_TYPE_STRING))
            list.emplace_back(json_node_get_string(element));
    }
    field = std::move(list);
}

void write_list(JsonBuilder* b, const char* member,
                const std::optional<ConnectionGroupModel::TextList>& list)
{
    if (!list)
        return;
    json_builder_set_member_name(b, member);
    json_builder_begin_array(b);
    for (const std::string& id : *list)
        json_builder_add_string_value(b, id.c_str());
    json_builder_end_array(b);
}

} // namespace

std::shared_ptr<ConnectionGroupModel> ConnectionGroupModel::create(const std::string& name)
{
    auto group = std::make_shared<ConnectionGroupModel>();
    gchar* uuid = g_uuid_string_random();
    group->id_ = std::string(uuid);
    g_free(uuid);
    group->group_id_ = std::string();
    group->name_ = name;
    group->groups_ = TextList();
    group->connections_ = TextList();
    return group;
}

std::shared_ptr<ConnectionGroupModel> ConnectionGroupModel::from_json_object(JsonObject* object)
{
    auto group = std::make_shared<ConnectionGroupModel>();
    if (!object)
        return group;
    JsonObjectReader::read_text(object, "group-id", group->group_id_);
    JsonObjectReader::read_text(object, "id", group->id_);
    JsonNode* expanded = json_object_get_member(object, "is-expanded");
    if (holds_value_of(expanded, G_TYPE_INT64)) {
        gint64 value = json_node_get_int(expanded);
        if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
            group->is_expanded_ = static_cast<int32_t>(value);
    }
    JsonObjectReader::read_text(object, "name", group->name_);
    read_list(object, "groups", group->groups_);
    read_list(object, "connections", group->connections_);
    return group;
}

std::shared_ptr<ConnectionGroupModel> ConnectionGroupModel::from_json_string(const std::string& text,
                                                                             std::string* error)
{
    return JsonObjectReader::read_model<ConnectionGroupModel>(text, error);
}

std::string ConnectionGroupModel::to_json_string() const
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    JsonBuilder* b = builder.get();
    json_builder_begin_object(b);
    JsonObjectReader::write_text(b, "group-id", group_id_);
    JsonObjectReader::write_text(b, "id", id_);
    JsonObjectReader::write_int(b, "is-expanded", is_expanded_);
    JsonObjectReader::write_text(b, "name", name_);
    write_list(b, "groups", groups_);
    write_list(b, "connections", connections_);
    json_builder_end_object(b);
    JsonGlib::NodePtr root = JsonGlib::builder_root(b);
    return JsonGlib::to_compact_string(root.get());
}

sigc::signal<void(const std::shared_ptr<ConnectionGroupModel>&)>&
ConnectionGroupModel::signal_save_requested()
{
    static sigc::signal<void(const std::shared_ptr<ConnectionGroupModel>&)> signal;
    return signal;
}

void ConnectionGroupModel::save()
{
    signal_save_requested().emit(weak_from_this().lock());
}

void ConnectionGroupModel::destroy()
{
    signal_save_requested().emit(weak_from_this().lock());
}

ConnectionGroupModel::TextList ConnectionGroupModel::inserted(const std::optional<TextList>& list,
                                                              uint32_t index, const std::string& id)
{
    TextList result = list.value_or(TextList());
    // An index past the end of the list appends.
    if (index < result.size())
        result.insert(result.begin() + index, id);
    else
        result.push_back(id);
    return result;
}

ConnectionGroupModel::TextList ConnectionGroupModel::appended(const std::optional<TextList>& list,
                                                              const std::string& id)
{
    TextList result = list.value_or(TextList());
    result.push_back(id);
    return result;
}

ConnectionGroupModel::TextList ConnectionGroupModel::without(const std::optional<TextList>& list,
                                                             const std::string& id)
{
    TextList result;
    if (list) {
        for (const std::string& item : *list) {
            if (item != id)
                result.push_back(item);
        }
    }
    return result;
}

bool ConnectionGroupModel::holds(const std::optional<TextList>& list, const std::string& id)
{
    return list && std::find(list->begin(), list->end(), id) != list->end();
}

void ConnectionGroupModel::add_connection(uint32_t index,
                                          const std::shared_ptr<ConnectionModel>& connection)
{
    if (!connection) {
        OSTREL_PRECONDITION_FAILED("ConnectionGroupModel::add_connection", "connection != NULL");
        return;
    }
    set_connections(inserted(connections_, index, connection->get_id().value_or(std::string())));
    connection->set_group_id(id_);
}

void ConnectionGroupModel::add_group(uint32_t index, const std::shared_ptr<ConnectionGroupModel>& group)
{
    if (!group) {
        OSTREL_PRECONDITION_FAILED("ConnectionGroupModel::add_group", "group != NULL");
        return;
    }
    set_groups(inserted(groups_, index, group->get_id().value_or(std::string())));
    group->set_group_id(id_);
}

void ConnectionGroupModel::append_connection(const std::shared_ptr<ConnectionModel>& connection)
{
    if (!connection) {
        OSTREL_PRECONDITION_FAILED("ConnectionGroupModel::append_connection", "connection != NULL");
        return;
    }
    set_connections(appended(connections_, connection->get_id().value_or(std::string())));
    connection->set_group_id(id_);
}

void ConnectionGroupModel::append_group(const std::shared_ptr<ConnectionGroupModel>& group)
{
    if (!group) {
        OSTREL_PRECONDITION_FAILED("ConnectionGroupModel::append_group", "group != NULL");
        return;
    }
    set_groups(appended(groups_, group->get_id().value_or(std::string())));
    group->set_group_id(id_);
}

void ConnectionGroupModel::remove_connection(const std::shared_ptr<ConnectionModel>& connection)
{
    if (!connection) {
        OSTREL_PRECONDITION_FAILED("ConnectionGroupModel::remove_connection", "connection != NULL");
        return;
    }
    set_connections(without(connections_, connection->get_id().value_or(std::string())));
    connection->set_group_id(std::string());
}

void ConnectionGroupModel::remove_group(const std::shared_ptr<ConnectionGroupModel>& group)
{
    if (!group) {
        OSTREL_PRECONDITION_FAILED("ConnectionGroupModel::remove_group", "group != NULL");
        return;
    }
    set_groups(without(groups_, group->get_id().value_or(std::string())));
    group->set_group_id(std::string());
}

bool ConnectionGroupModel::contains_group_id(const std::string& id) const
{
    return holds(groups_, id);
}

bool ConnectionGroupModel::contains_connection_id(const std::string& id) const
{
    return holds(connections_, id);
}

void ConnectionGroupModel::append_group_id(const std::string& id)
{
    set_groups(appended(groups_, id));
}

void ConnectionGroupModel::append_connection_id(const std::string& id)
{
    set_connections(appended(connections_, id));
}

void ConnectionGroupModel::remove_group_id(const std::string& id)
{
    set_groups(without(groups_, id));
}

void ConnectionGroupModel::remove_connection_id(const std::string& id)
{
    set_connections(without(connections_, id));
}

void ConnectionGroupModel::set_text(std::optional<std::string>& field, std::optional<std::string> value,
                                    const char* property)
{
    if (field == value)
        return;
    field = std::move(value);
    signal_notify_.emit(property);
}

void ConnectionGroupModel::set_list(std::optional<TextList>& field, const std::optional<TextList>& value,
                                    const char* property)
{
    if (&field == &value)
        return;
    field = value;
    signal_notify_.emit(property);
}

void ConnectionGroupModel::set_group_id(std::optional<std::string> value)
{
    set_text(group_id_, std::move(value), "group-id");
}

void ConnectionGroupModel::set_id(std::optional<std::string> value)
{
    set_text(id_, std::move(value), "id");
}

void ConnectionGroupModel::set_is_expanded(int32_t value)
{
    if (is_expanded_ == value)
        return;
    is_expanded_ = value;
    signal_notify_.emit("is-expanded");
}

void ConnectionGroupModel::set_name(std::optional<std::string> value)
{
    set_text(name_, std::move(value), "name");
}

void ConnectionGroupModel::set_groups(const std::optional<TextList>& value)
{
    set_list(groups_, value, "groups");
}

void ConnectionGroupModel::set_connections(const std::optional<TextList>& value)
{
    set_list(connections_, value, "connections");
}

} // namespace Ostrel::Models
