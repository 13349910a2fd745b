#pragma once

#include "models/setting_model.hpp"
#include "services/theme_catalog.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Ostrel::Services {

// The editor's colour scheme "ostrel-theme": builds it from a theme's
// palette and publishes it as "ostrel-theme.xml" in the folder that the
// editor's style-scheme manager searches; also carries the colours of the
// two older editor schemes over into the system themes.
class ColorSchemeService {
public:
    // The id (and file stem) of the scheme every source view uses.
    static constexpr const char* SCHEME_ID = "ostrel-theme";

    // Adds a folder to the search path of the editor's style-scheme manager;
    // the user interface installs it (with set_search_path_hook) before
    // services are made.
    using SearchPathHook = std::function<void(const std::string& folder)>;
    static void set_search_path_hook(SearchPathHook hook);
    // Makes the style-scheme manager read its folders again and tells
    // whether it now knows the scheme of the id. Without one (no user
    // interface) a written scheme counts as published.
    using RescanHook = std::function<bool(const std::string& scheme_id)>;
    static void set_rescan_hook(RescanHook hook);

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

    // The scheme text of theme `id`: the editor styles its palette colours.
    std::string build_scheme(const Models::SettingModel& settings, const std::string& theme_id) const;
    // A scheme file: declaration, "style-scheme" element with id, name and
    // version "1.0", one "style" per entry (colours as "#RRGGBB", alpha
    // dropped). Values are escaped.
    static std::string scheme_to_string(const std::string& id, const std::string& name, const Styles& styles);
    // Writes the scheme file (unless it already holds `text`) and has the
    // manager read it; false when the file cannot be written or the manager
    // does not accept the scheme.
    bool publish(const std::string& text) const;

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
