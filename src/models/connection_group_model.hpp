#pragma once

#include <json-glib/json-glib.h>
#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {

class ConnectionModel;

// One folder of the connection list. The tree is held by ids on both sides:
// a group keeps the ordered ids of its child groups and of the connections
// placed directly in it, and every child names its parent in "group-id".
// Operations touch this group and, where they take one, the single child.
class ConnectionGroupModel : public std::enable_shared_from_this<ConnectionGroupModel> {
public:
    using TextList = std::vector<std::string>;

    // A new top-level group: a fresh random id, the name, empty lists, collapsed.
    static std::shared_ptr<ConnectionGroupModel> create(const std::string& name);

    // A group read from a stored JSON object: each member sets the property
    // of its name ("is-expanded" from integers only, non-string array
    // elements skipped), other members are ignored and missing ones leave an
    // absent text, 0 or an absent list. No id is made up.
    static std::shared_ptr<ConnectionGroupModel> from_json_object(JsonObject* object);
    // As from_json_object for a text; null when the text is not a JSON
    // object, `error` then says why.
    static std::shared_ptr<ConnectionGroupModel> from_json_string(const std::string& text,
                                                                  std::string* error = nullptr);

    // Compact JSON object: "group-id", "id", "is-expanded", "name", "groups",
    // "connections"; absent texts and lists and a 0 "is-expanded" left out.
    std::string to_json_string() const;

    // Same id (two absent ids are equal).
    bool equals(const ConnectionGroupModel& other) const { return id_ == other.id_; }

    // Both ask the setting service to save (through signal_save_requested());
    // before destroy() the caller has taken the group out of the service's list.
    void save();
    void destroy();
    static sigc::signal<void(const std::shared_ptr<ConnectionGroupModel>&)>& signal_save_requested();

    // Insert the child's id at `index` (0 in front, the length at the end;
    // an empty list or an index past the end appends), then set the child's
    // "group-id" to this group's id.
    void add_connection(uint32_t index, const std::shared_ptr<ConnectionModel>& connection);
    void add_group(uint32_t index, const std::shared_ptr<ConnectionGroupModel>& group);
    // Append the child's id, then set its "group-id".
    void append_connection(const std::shared_ptr<ConnectionModel>& connection);
    void append_group(const std::shared_ptr<ConnectionGroupModel>& group);
    // Remove every occurrence of the child's id, then empty its "group-id"
    // (also when the id was not listed).
    void remove_connection(const std::shared_ptr<ConnectionModel>& connection);
    void remove_group(const std::shared_ptr<ConnectionGroupModel>& group);

    // Direct children only.
    bool contains_group_id(const std::string& id) const;
    bool contains_connection_id(const std::string& id) const;
    // Change this group's list alone (repairs after loading).
    void append_group_id(const std::string& id);
    void append_connection_id(const std::string& id);
    void remove_group_id(const std::string& id);
    void remove_connection_id(const std::string& id);

    const std::optional<std::string>& get_group_id() const { return group_id_; }
    const std::optional<std::string>& get_id() const { return id_; }
    int32_t get_is_expanded() const { return is_expanded_; }
    const std::optional<std::string>& get_name() const { return name_; }
    const std::optional<TextList>& get_groups() const { return groups_; }
    const std::optional<TextList>& get_connections() const { return connections_; }

    // Texts and "is-expanded" notify only on a change; a list setter handed
    // the stored list itself does nothing, any other list is copied and
    // notified.
    void set_group_id(std::optional<std::string> value);
    void set_id(std::optional<std::string> value);
    void set_is_expanded(int32_t value);
    void set_name(std::optional<std::string> value);
    void set_groups(const std::optional<TextList>& value);
    void set_connections(const std::optional<TextList>& value);

    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // The bare state of a group read from a file; use create() for a new one.
    ConnectionGroupModel() = default;
    ConnectionGroupModel(const ConnectionGroupModel&) = delete;
    ConnectionGroupModel& operator=(const ConnectionGroupModel&) = delete;

private:
    void set_text(std::optional<std::string>& field, std::optional<std::string> value,
                  const char* property);
    void set_list(std::optional<TextList>& field, const std::optional<TextList>& value,
                  const char* property);
    static TextList inserted(const std::optional<TextList>& list, uint32_t index, const std::string& id);
    static TextList appended(const std::optional<TextList>& list, const std::string& id);
    static TextList without(const std::optional<TextList>& list, const std::string& id);
    static bool holds(const std::optional<TextList>& list, const std::string& id);

    std::optional<std::string> group_id_;
    std::optional<std::string> id_;
    int32_t is_expanded_ = 0;
    std::optional<std::string> name_;
    std::optional<TextList> groups_;
    std::optional<TextList> connections_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Models
