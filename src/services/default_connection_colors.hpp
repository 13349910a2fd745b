#pragma once

#include "services/setting_service.hpp"

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>

namespace Ostrel::Services {

// Keeps the colours of saved connections that carry a built-in default or
// preset colour in line with the light or dark look of the desktop. The
// application owns one for its whole life and starts it right after it has
// applied the theme at start-up.
class DefaultConnectionColors {
public:
    // Refreshes the titles of every main window after colours changed.
    using UpdateTitles = std::function<void()>;

    DefaultConnectionColors(std::shared_ptr<SettingService> service, UpdateTitles update_titles);
    ~DefaultConnectionColors();
    DefaultConnectionColors(const DefaultConnectionColors&) = delete;
    DefaultConnectionColors& operator=(const DefaultConnectionColors&) = delete;

    // Rewrites the colours for the current look, then follows the service's
    // "theme-changed" and rewrites them whenever the look flips between
    // light and dark.
    void start();

    // Whether the look was dark at the last check; false before start().
    bool get_last_is_dark_theme() const { return last_is_dark_theme_; }

    // Moves every saved connection whose colour is exactly the default of
    // the other look to the default of the target look, and every built-in
    // preset or legacy colour to its counterpart. When any changed: saves
    // once, emits "connection-updated" per changed connection in list order,
    // then calls `update_titles`. Returns the changed connections.
    static SettingService::ConnectionList update_default_connection_colors(
        SettingService& service, bool to_dark, const UpdateTitles& update_titles);

private:
    void on_theme_changed();

    std::shared_ptr<SettingService> service_;
    UpdateTitles update_titles_;
    bool last_is_dark_theme_ = false;
    sigc::connection theme_changed_;
};

} // namespace Ostrel::Services
