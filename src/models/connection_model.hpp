#pragma once

#include <json-glib/json-glib.h>
#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ostrel::Models {

// One saved connection: the values the connection form edits and that the
// driver facade reads to reach a database. Its JSON object, one member per
// property, is what the connections file holds.
class ConnectionModel {
public:
    // Driver name written for a MongoDB connection read under its old name.
    static constexpr const char* legacy_mongo_driver = "Mongo";
    static constexpr const char* mongo_driver = "MongoDB";

    // A new connection: a fresh random id, an empty name, driver "MySQL".
    static std::shared_ptr<ConnectionModel> create();

    // A connection read from a stored JSON object: every member named after a
    // property sets it through its setter, members of other names or of an
    // unsuitable JSON type are skipped, and missing members leave the bare
    // value (absent texts, 0).
    static std::shared_ptr<ConnectionModel> from_json_object(JsonObject* object);
    // As from_json_object for a text; null when the text is not a JSON
    // object, `error` then says why.
    static std::shared_ptr<ConnectionModel> from_json_string(const std::string& text,
                                                             std::string* error = nullptr);

    // Compact JSON object, members in property order, values equal to their
    // default (absent texts, zero integers) left out.
    std::string to_json_string() const;

    // True when both ids are equal (two absent ids are equal).
    bool equals(const ConnectionModel& other) const { return id_ == other.id_; }

    // The driver name as the connections file keeps it: "Mongo" for a
    // MongoDB connection that was read under that name.
    std::optional<std::string> stored_db_driver() const;

    const std::optional<std::string>& get_id() const { return id_; }
    const std::optional<std::string>& get_name() const { return name_; }
    // The driver name, such as "MySQL" or "PostgreSQL"; compared byte for byte.
    const std::optional<std::string>& get_db_driver() const { return db_driver_; }
    // The row limit the query page adds to statements; 0 or less: none.
    int32_t get_limit_query_rows_returned() const { return limit_query_rows_returned_; }

    // Setters emit signal_notify() with the property name when the value
    // changes; set_db_driver always does.
    void set_id(std::optional<std::string> value);
    void set_name(std::optional<std::string> value);
    // "Mongo" stores "MongoDB" and remembers the old name for writing back;
    // "MongoDB" keeps that memory; any other value clears it.
    void set_db_driver(std::optional<std::string> value);
    void set_limit_query_rows_returned(int32_t value);

    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // The bare state of a connection read from a file; use create() for a
    // new connection.
    ConnectionModel() = default;
    ConnectionModel(const ConnectionModel&) = delete;
    ConnectionModel& operator=(const ConnectionModel&) = delete;

private:
    void set_text(std::optional<std::string>& field, std::optional<std::string> value,
                  const char* property);

    std::optional<std::string> id_;
    std::optional<std::string> name_;
    std::optional<std::string> db_driver_;
    bool saved_as_mongo_ = false;
    int32_t limit_query_rows_returned_ = 0;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Models
