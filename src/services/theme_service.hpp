#pragma once

#include "models/setting_model.hpp"

#include <sigc++/sigc++.h>

#include <functional>
#include <string>

namespace Ostrel::Services {

// How apply() treats a look that equals the installed one.
enum ThemeRefresh : int {
    // Install only when the look differs from the installed one.
    OSTREL_SERVICES_THEME_REFRESH_CHANGED = 0,
    // Install in any case.
    OSTREL_SERVICES_THEME_REFRESH_FORCE = 1,
};

// The theme in effect and whether it is dark. The core part decides which
// theme shows; drawing it (style sheet, editor colours) is the job of an
// installer that the user interface hands over with set_installer().
class ThemeService {
public:
    // Draws the theme of the id for the whole screen; false when its style
    // sheet failed to load.
    using Installer = std::function<bool(const Models::SettingModel& settings,
                                         const std::string& effective_id)>;

    ThemeService() = default;
    ThemeService(const ThemeService&) = delete;
    ThemeService& operator=(const ThemeService&) = delete;

    // True for the two system themes "Light" and "Dark".
    static bool is_system(const std::string& theme_id);

    // Deep copy of a theme table.
    static std::shared_ptr<Models::SettingThemeTable> copy_tables(
        const std::shared_ptr<Models::SettingThemeTable>& tables);

    // Drops the colour changes: the "Light" and "Dark" entries of "themes",
    // every built-in and repository override; the default light and dark
    // themes become "Light" and "Dark". Custom themes stay.
    static void reset_color_changes(Models::SettingModel& settings);

    // Copies the editor, data-table, sidebar and console fonts and the
    // left-sidebar padding from `source` to `target`.
    static void copy_fonts(const Models::SettingModel& source, Models::SettingModel& target);

    // The desktop's colour-scheme preference ("prefer-dark" or not).
    bool get_system_prefers_dark() const { return system_prefers_dark_; }
    // Stores the preference; emits "system-appearance-changed" when it changed.
    void set_system_prefers_dark(bool value);
    // Reads "color-scheme" of the desktop interface settings when that
    // schema is installed; leaves the preference as it is otherwise.
    void read_system_preference();

    // Decides from the settings' theme choice and the desktop preference
    // whether the theme that shows is dark, and keeps the answer.
    void resolve_dark(const Models::SettingModel& settings);
    bool get_is_dark() const { return is_dark_; }

    // The theme that shows for the settings: for "Auto" the default dark or
    // light theme (or "Dark"/"Light" when that default is empty).
    std::string effective_theme_id(const Models::SettingModel& settings) const;

    // Resolves the theme, and unless `refresh` is CHANGED and the theme and
    // its entries equal the installed ones, installs it and records it.
    // True when a new look was installed.
    bool apply(const Models::SettingModel& settings, ThemeRefresh refresh);
    bool get_is_applying() const { return is_applying_; }
    // The theme in effect since the last successful apply; empty before.
    const std::string& get_effective_id() const { return effective_id_; }

    void set_installer(Installer installer) { installer_ = std::move(installer); }

    sigc::signal<void()>& signal_system_appearance_changed() { return signal_system_appearance_changed_; }

private:
    // A text that changes whenever what apply() would draw changes.
    std::string look_of(const Models::SettingModel& settings, const std::string& id) const;

    bool system_prefers_dark_ = false;
    bool is_dark_ = false;
    bool is_applying_ = false;
    std::string effective_id_;
    std::string installed_look_;
    Installer installer_;
    sigc::signal<void()> signal_system_appearance_changed_;
};

} // namespace Ostrel::Services
