#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

namespace Ostrel::Services {

class ThemeService;

// The toolkit's side of the themes: puts the palette style sheet that the
// theme service draws on the default screen (at user priority, after the
// fixed style sheet), switches GTK's own theme to its dark or light variant
// with transitions suspended meanwhile, keeps the editor's scheme folder on
// GtkSourceView's search path and turns Pango font texts into CSS.
class ThemeScreen {
public:
    ThemeScreen();
    ~ThemeScreen();
    ThemeScreen(const ThemeScreen&) = delete;
    ThemeScreen& operator=(const ThemeScreen&) = delete;

    // The colour-scheme service's hooks into GtkSourceView's default
    // style-scheme manager, the font converter and the sidebars' extra row
    // height; before the setting service is made.
    static void install_process_hooks();
    // Hands `service` the installer that this object carries out.
    void install(ThemeService& service);

    // Reads `css` into a new provider kept aside; false (with the warning
    // "Unable to load theme CSS: %s") when GTK refuses it.
    bool load(const std::string& css);
    // Replaces the installed palette provider by the last loaded one.
    void install_loaded();
    // Sets GTK's dark preference and the theme name that fits it (the
    // desktop's theme, its "-dark" twin, or "Adwaita"), with transitions
    // suspended until 250 ms after the last call.
    void set_color_scheme(bool dark);
    bool get_animations_suspended() const { return animation_timeout_.connected(); }
    const Glib::RefPtr<Gtk::CssProvider>& get_palette_provider() const { return palette_provider_; }

    // GTK's "gtk-theme-name".
    static std::string get_system_theme_name();
    // Whether GTK has a theme of the name (and variant): built into GTK or a
    // style sheet on disk (find_theme).
    static bool check_theme_exists(const std::string& name, const std::optional<std::string>& variant);
    // The style sheet of the theme in the user's and the system's theme
    // folders, or none.
    static std::optional<std::string> find_theme(const std::string& name, const std::optional<std::string>& variant);
    // <folder>/<subfolder>/<name>/gtk-3.<minor>/gtk[-<variant>].css for the
    // running GTK's minor version (raised to even) downwards, 3.14 and
    // below tried as gtk-3.0.
    static std::optional<std::string> find_theme_dir(const std::string& folder,
                                                     const std::optional<std::string>& subfolder,
                                                     const std::string& name,
                                                     const std::optional<std::string>& variant,
                                                     unsigned minor_version);
    // "GTK_DATA_PREFIX" (else the home folder) + "/share/themes".
    static std::string get_theme_dir();

private:
    Glib::RefPtr<Gtk::CssProvider> palette_provider_;
    Glib::RefPtr<Gtk::CssProvider> loaded_provider_;
    Glib::RefPtr<Gtk::CssProvider> animation_provider_;
    sigc::connection animation_timeout_;
    // The program set "gtk-theme-name" itself (so it has a value to reset).
    bool theme_name_set_ = false;
};

} // namespace Ostrel::Services
