#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <string>

namespace Ostrel::Models {

// A connection tag's name with its colour, for the tag manager and the tag
// entry of the connection form. Never written to disk: the settings keep
// tags in "connection-tags" and "connection-tag-order".
class ConnectionTagModel {
public:
    // `color` is a text the colour parser reads ("#RRGGBB", "rgb(r,g,b)",
    // "rgba(r,g,b,a)"), or empty when the tag has no colour of its own.
    static std::shared_ptr<ConnectionTagModel> create(std::string name, std::string color);

    ConnectionTagModel(std::string name, std::string color)
        : name_(std::move(name)), color_(std::move(color))
    {
    }
    ConnectionTagModel(const ConnectionTagModel&) = delete;
    ConnectionTagModel& operator=(const ConnectionTagModel&) = delete;

    const std::string& get_name() const { return name_; }
    const std::string& get_color() const { return color_; }
    // Notify with the property name when the value changes.
    void set_name(std::string value);
    void set_color(std::string value);

    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

private:
    std::string name_;
    std::string color_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Models
