#pragma once

#include "models/setting_model.hpp"
#include "services/theme_catalog.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Ostrel::Services {

// The editor's colour scheme: keeps the folder that holds the scheme files
// (which the editor's style-scheme manager searches) and carries the
// colours of the two older editor schemes over into the system themes.
class ColorSchemeService {
public:
    // Adds a folder to the search path of the editor's style-scheme manager;
    // the user interface installs it (with set_search_path_hook) before
    // services are made.
    using SearchPathHook = std::function<void(const std::string& folder)>;
    static void set_search_path_hook(SearchPathHook hook);

    // One style of a scheme file.
    struct Style {
        std::optional<ThemeColor> foreground;
        std::optional<ThemeColor> background;
    };
    using Styles = std::map<std::string, Style>;

    explicit ColorSchemeService(std::string folder);
    ColorSchemeService(const ColorSchemeService&) = delete;
    ColorSchemeService& operator=(const ColorSchemeService&) = delete;

    const std::string& get_folder() const { return color_scheme_dir_; }

    // Moves the colours of "ostrel-light.xml" into the theme "Light" and of
    // "ostrel-dark.xml" into "Dark" (settings in memory only); a missing
    // file carries nothing.
    void migrate_legacy_schemes(Models::SettingModel& settings) const;
    void migrate_legacy_scheme(Models::SettingModel& settings, const std::string& scheme_id,
                               const std::string& theme_id) const;

    // The styles of a scheme file. Problems are printed and whatever was
    // read before them is kept.
    static Styles read_styles(const std::string& path);

private:
    std::string color_scheme_dir_;
};

} // namespace Ostrel::Services
