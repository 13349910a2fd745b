#pragma once

#include <json-glib/json-glib.h>
#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ostrel::Models {

// A view option of one table or view that is kept across visits: whether its
// filter bar was open the last time.
class ItemOptionModel {
public:
    // "is-showing-filter" 0.
    static std::shared_ptr<ItemOptionModel> create();

    // An option read from a stored JSON object; "is-showing-filter" comes
    // from a JSON integer only, other members are ignored.
    static std::shared_ptr<ItemOptionModel> from_json_object(JsonObject* object);
    // As from_json_object for a text. Null when the text does not parse into
    // an object; `error` then receives a sentence saying why.
    static std::shared_ptr<ItemOptionModel> from_json_string(const std::string& text,
                                                             std::string* error = nullptr);

    // Compact JSON object; a 0 "is-showing-filter" is left out.
    std::string to_json_string() const;

    int32_t get_is_showing_filter() const { return is_showing_filter_; }
    // Notifies only when the value changes.
    void set_is_showing_filter(int32_t value);

    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    ItemOptionModel() = default;
    ItemOptionModel(const ItemOptionModel&) = delete;
    ItemOptionModel& operator=(const ItemOptionModel&) = delete;

private:
    int32_t is_showing_filter_ = 0;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Models
