#pragma once

#include "models/setting_model.hpp"

#include <gio/gio.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <string>

namespace Ostrel::Services {

class ColorSchemeService;

// How apply() treats a look that equals the installed one.
enum ThemeRefresh : int {
    // Install only when the look differs from the installed one.
    OSTREL_SERVICES_THEME_REFRESH_CHANGED = 0,
    // Install in any case.
    OSTREL_SERVICES_THEME_REFRESH_FORCE = 1,
};

// The theme in effect and whether it is dark. The core part resolves the
// theme through the catalogue and decides when it must be installed; making
// and installing its style sheet and editor scheme is the job of hooks that
// the user interface hands over with set_installer().
class ThemeService {
public:
    // The texts that drawing the theme of `id` produces (style sheet and
    // editor scheme); any change of them makes a CHANGED apply install.
    using Builder = std::function<std::string(const Models::SettingModel& settings, const std::string& id,
                                              ColorSchemeService* schemes)>;
    // Installs what the builder made for the whole screen; `switch_variant`
    // asks for the toolkit's dark or light variant to be set as well. False
    // when the style sheet or the editor scheme could not be installed.
    using Installer = std::function<bool(const std::string& look, const std::string& id, bool dark,
                                         bool switch_variant, ColorSchemeService* schemes)>;

    ThemeService() = default;
    ~ThemeService();
    ThemeService(const ThemeService&) = delete;
    ThemeService& operator=(const ThemeService&) = delete;

    // Copies the editor, data-table, sidebar and console fonts and the
    // left-sidebar padding from `source` to `target`.
    static void copy_fonts(const Models::SettingModel& source, Models::SettingModel& target);

    // The desktop's colour-scheme preference ("prefer-dark" or not).
    bool get_system_prefers_dark() const { return system_prefers_dark_; }
    // Stores the preference; emits "system-appearance-changed" when it changed.
    void set_system_prefers_dark(bool value);
    // Reads the desktop's preference: "color-scheme" of the desktop
    // interface settings (followed from then on), through "dconf read" when
    // running as an AppImage; "prefer-dark" when neither answers.
    void read_system_preference();
    std::string read_color_scheme();

    // Decides from the settings' theme choice and the desktop preference
    // whether the theme that shows is dark, and keeps the answer.
    void resolve_dark(const Models::SettingModel& settings);
    bool get_is_dark() const { return is_dark_; }

    // The theme that shows for the settings and the desktop preference.
    std::string effective_theme_id(const Models::SettingModel& settings) const;

    // Resolves the theme, and unless `refresh` is CHANGED and nothing
    // differs from what is installed, installs it and records it. True when
    // a new look was installed.
    bool apply(const Models::SettingModel& settings, ColorSchemeService* schemes, ThemeRefresh refresh);
    bool get_is_applying() const { return is_applying_; }
    // The theme in effect since the last successful apply ("Light" before).
    const std::string& get_effective_id() const { return effective_id_; }

    void set_installer(Builder builder, Installer installer);

    // Starts, once per process, "dconf watch" on the desktop's colour-scheme
    // key and emits "system-appearance-changed" for each change it reports.
    void setup_dconf_monitoring();
    // Ends the watcher for good.
    void stop_dconf_monitoring();
    bool get_dconf_monitor_unavailable() const { return dconf_monitor_unavailable_; }

    sigc::signal<void()>& signal_system_appearance_changed() { return signal_system_appearance_changed_; }

private:
    static std::string read_color_scheme_dconf();
    static void on_dconf_line(GObject* source, GAsyncResult* result, gpointer data);
    void read_next_dconf_line();
    void on_dconf_ended(GSubprocess* child);
    static void on_desktop_setting_changed(GSettings* settings, const gchar* key, gpointer data);

    bool system_prefers_dark_ = false;
    bool is_dark_ = false;
    bool is_applying_ = false;
    std::string effective_id_ = "Light";
    std::string applied_signature_;
    Builder builder_;
    Installer installer_;
    GSettings* desktop_settings_ = nullptr;
    GSubprocess* dconf_monitor_ = nullptr;
    GDataInputStream* dconf_lines_ = nullptr;
    GCancellable* dconf_cancel_ = nullptr;
    bool dconf_monitor_unavailable_ = false;
    sigc::signal<void()> signal_system_appearance_changed_;
};

} // namespace Ostrel::Services
