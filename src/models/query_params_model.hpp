#pragma once

#include <json-glib/json-glib.h>
#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ostrel::Models {

// One named parameter of a query text, with the value the user gave it and
// how many times the current query uses it.
class QueryParamsModel {
public:
    // "name" and "value" empty, "count" 0.
    static std::shared_ptr<QueryParamsModel> create();

    // A parameter read from a stored JSON object; missing members leave the
    // zero value (absent text, 0), integers come from JSON integers only.
    static std::shared_ptr<QueryParamsModel> from_json_object(JsonObject* object);

    // As from_json_object for a text. Null when the text does not parse into
    // an object; `error` then receives a sentence saying why.
    static std::shared_ptr<QueryParamsModel> from_json_string(const std::string& text,
                                                              std::string* error = nullptr);

    // An exact copy.
    std::shared_ptr<QueryParamsModel> clone() const;

    // Compact JSON object, members in property order; a zero count and absent
    // texts are left out.
    std::string to_json_string() const;

    const std::optional<std::string>& get_name() const { return name_; }
    const std::optional<std::string>& get_value() const { return value_; }
    int32_t get_count() const { return count_; }

    // Each setter emits signal_notify() with the property name when, and
    // only when, the value changes.
    void set_name(std::optional<std::string> value);
    void set_value(std::optional<std::string> value);
    void set_count(int32_t value);

    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // Zero state (see from_json_object); use create() for a new parameter.
    QueryParamsModel() = default;
    QueryParamsModel(const QueryParamsModel&) = delete;
    QueryParamsModel& operator=(const QueryParamsModel&) = delete;

private:
    std::optional<std::string> name_;
    std::optional<std::string> value_;
    int32_t count_ = 0;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Models
