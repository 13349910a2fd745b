#pragma once

#include "models/setting_model.hpp"
#include "services/theme_catalog.hpp"

#include <gio/gio.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// The theme in effect and whether it is dark. Applying a theme resolves it
// through the catalogue, draws its palette style sheet and the editor's
// colour scheme, and, unless `refresh` is CHANGED and nothing differs from
// what is installed, has them installed. Putting the style sheet on the
// screen and switching the toolkit's variant are the user interface's part,
// handed over with set_installer().
class ThemeService {
public:
    // What the user interface does when a theme is applied, in this order:
    // `load` reads the palette style sheet into a new provider kept aside
    // (false, after a warning, when the toolkit refuses it: nothing changes);
    // after the editor scheme was published, `set_color_scheme` switches the
    // toolkit to its dark or light variant (only when that may have changed)
    // and `install` puts the provider of the last load on the screen in
    // place of the previous one.
    struct Installer {
        std::function<bool(const std::string& css)> load;
        std::function<void(bool dark)> set_color_scheme;
        std::function<void()> install;
    };
    // CSS declarations for a Pango font text ("Family Face 12").
    using FontCss = std::function<std::string(const std::string& font_text)>;
    // Sets the extra row height of every sidebar list.
    using SidebarPadding = std::function<void(int extra_row_height)>;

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
    bool apply(const std::shared_ptr<Models::SettingModel>& settings, ColorSchemeService* schemes,
               ThemeRefresh refresh);
    bool get_is_applying() const { return is_applying_; }
    // The theme in effect since the last successful apply ("Light" before).
    const std::string& get_effective_id() const { return effective_id_; }
    // The colour of a palette key in the applied theme (cached per key until
    // the next successful apply); none before any apply and for keys the
    // theme has no colour for.
    std::optional<ThemeColor> get_color(const std::string& key);

    void set_installer(Installer installer) { installer_ = std::move(installer); }
    static void set_font_css_converter(FontCss converter);
    static void set_sidebar_padding_hook(SidebarPadding hook);

    // The palette style sheet of theme `id`: the toolkit's named colours and
    // the rules of the palette's keys, the bell notices' text colour and the
    // sidebar and console fonts.
    static std::string build_palette_css(const Models::SettingModel& settings, const std::string& id);
    // Appends "<selector> { <declarations> }" for the font, unless the
    // family is empty (or no converter is installed).
    static void append_font(std::string& css, const std::string& selector, const std::optional<std::string>& family,
                            const std::optional<std::string>& face, int size);
    // Rounds the clamped left-sidebar padding and hands it to the sidebars.
    static void apply_left_sidebar_padding(const Models::SettingModel& settings);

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
    std::shared_ptr<Models::SettingModel> applied_settings_;
    std::map<std::string, std::optional<ThemeColor>> colors_;
    Installer installer_;
    GSettings* desktop_settings_ = nullptr;
    GSubprocess* dconf_monitor_ = nullptr;
    GDataInputStream* dconf_lines_ = nullptr;
    GCancellable* dconf_cancel_ = nullptr;
    bool dconf_monitor_unavailable_ = false;
    sigc::signal<void()> signal_system_appearance_changed_;
};

} // namespace Ostrel::Services
