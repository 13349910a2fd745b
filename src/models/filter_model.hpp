#pragma once

#include <json-glib/json-glib.h>
#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ostrel::Models {

// One row of the filter bar of a table or view: the column it tests, the
// operator, the value, and whether it takes part.
class FilterModel {
public:
    // Built-in defaults of the settings "default-filter-column" and
    // "default-filter-operator".
    static constexpr const char* default_column = "Raw SQL";
    static constexpr const char* default_operator = "=";

    // A new filter: enabled, not applied, the given column and operator, and
    // an empty content.
    static std::shared_ptr<FilterModel> create(std::optional<std::string> column = default_column,
                                               std::optional<std::string> op = default_operator);

    // A filter read from a stored JSON object: each member sets the property
    // of its name, other members are ignored, and a missing member leaves the
    // property at its zero value (absent text, 0). Integers come from JSON
    // integers only.
    static std::shared_ptr<FilterModel> from_json_object(JsonObject* object);

    // As from_json_object for a text. Null when the text does not parse into
    // an object; `error` then receives a sentence saying why.
    static std::shared_ptr<FilterModel> from_json_string(const std::string& text,
                                                         std::string* error = nullptr);

    // A copy with an empty content; keeps enabled, applied, column and operator.
    std::shared_ptr<FilterModel> clone() const;

    // Compact JSON object, members in property order; zero integers and
    // absent texts are left out.
    std::string to_json_string() const;

    int32_t get_enabled() const { return enabled_; }
    int32_t get_applied() const { return applied_; }
    const std::optional<std::string>& get_column() const { return column_; }
    const std::optional<std::string>& get_operator() const { return operator_; }
    const std::optional<std::string>& get_content() const { return content_; }

    // Each setter emits signal_notify() with the property name when, and
    // only when, the value changes.
    void set_enabled(int32_t value);
    void set_applied(int32_t value);
    void set_column(std::optional<std::string> value);
    void set_operator(std::optional<std::string> value);
    void set_content(std::optional<std::string> value);

    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // Zero state (see from_json_object); use create() for a new filter.
    FilterModel() = default;
    FilterModel(const FilterModel&) = delete;
    FilterModel& operator=(const FilterModel&) = delete;

private:
    int32_t enabled_ = 0;
    int32_t applied_ = 0;
    std::optional<std::string> column_;
    std::optional<std::string> operator_;
    std::optional<std::string> content_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Models
