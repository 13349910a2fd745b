#pragma once

#include "models/setting_model.hpp"
#include "services/theme_file.hpp"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Services {

class ThemeRepository;

// A colour: red, green, blue and alpha, each from 0 to 1.
struct ThemeColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const ThemeColor&) const = default;
};

// One loaded palette: colour texts are kept as read and parsed on demand.
struct ThemePalette {
    std::string name;
    bool dark = true;
    std::optional<std::string> version;
    // Plain text, or the compact JSON text of an author object.
    std::optional<std::string> author;
    std::map<std::string, std::string> colors;
};

// Every theme the program can show, by theme id: "Auto"; the system themes
// "Light" and "Dark"; the built-in themes "builtin:<stem>"; repository
// themes "repo:<repository>/<theme>"; custom themes stored in the settings.
// Also the colour overrides of the non-custom themes and the writes that
// change custom themes and overrides (in the settings model, in memory).
//
// Class-level functions only; the palette table and the installed
// repositories are process-wide. Main loop only.
class ThemeCatalog {
public:
    ThemeCatalog() = delete;

    using RepositoryPtr = std::shared_ptr<ThemeRepository>;
    using RepositoryList = std::vector<RepositoryPtr>;
    using ThemeTable = Models::SettingThemeTable;
    // Reads the text of a shipped palette file ("light.json", ...); throws
    // Glib::Error when it cannot.
    using PaletteReader = std::function<std::string(const std::string& file_name)>;
    // The toolkit's parser of colour texts (names, "rgb(...)", short hex).
    using ColorParser = std::function<std::optional<ThemeColor>(const std::string& text)>;

    static const std::array<const char*, 5> BUILT_IN_IDS;

    // ---- Palettes and colour texts ----

    // Where the shipped palettes come from; the default reads the palettes
    // compiled into the program. Takes effect for palettes loaded later.
    static void set_palette_reader(PaletteReader reader);
    // Forgets every loaded palette (they load again on the next lookup).
    static void reset_palettes();
    // The palette of the id, or null.
    static std::shared_ptr<const ThemePalette> get_palette(const std::string& id);
    // Loads a shipped palette file under the id; a file that cannot be read
    // or parsed logs a warning and stores nothing.
    static void load_palette(const std::string& id, const std::string& file_name);

    // Installs the toolkit's parser for texts that are not six or eight
    // hexadecimal digits (without one such texts do not parse).
    static void set_color_parser(ColorParser parser);
    // "#RRGGBB", "#AARRGGBB" (also without "#"), else the toolkit's parser.
    static std::optional<ThemeColor> parse_color(const std::optional<std::string>& text);
    // The toolkit's reading of a colour text: "#RRGGBB" here, anything else
    // through the installed parser (null without one).
    static std::optional<ThemeColor> parse_toolkit_color(const std::string& text);
    // "#RRGGBB" for an opaque colour, else "#AARRGGBB".
    static std::string format_color(const ThemeColor& color);
    // The grid's cell selection background where a theme has none.
    static ThemeColor get_cell_selection_background_default(bool dark);
    // The key's colour in the default palette used for export ("export:dark"
    // or "export:light"); opaque white (dark) or black (light) without one.
    static ThemeColor get_export_default(const std::string& key, bool dark);

    // ---- Lookups ----

    static bool is_system(const std::string& id);
    static bool is_custom(const Models::SettingModel& settings, const std::string& id);
    static bool is_built_in(const Models::SettingModel& settings, const std::string& id);
    static bool is_repository(const Models::SettingModel& settings, const std::string& id);
    static bool has_palette(const Models::SettingModel& settings, const std::string& id);
    // True for an id that names no theme.
    static bool is_dark(const Models::SettingModel& settings, const std::string& id);
    static std::string get_name(const Models::SettingModel& settings, const std::string& id);
    // The theme to show: the selected one, or for "Auto" (and ids that name
    // no theme) the default dark or light theme when it matches the
    // desktop's preference, else "Dark" or "Light".
    static std::string resolve(const Models::SettingModel& settings, bool system_dark);
    static std::optional<ThemeColor> get_color(const Models::SettingModel& settings, const std::string& id,
                                               const std::string& key);
    // The theme as it now looks, as one flat theme record.
    static ThemeRecord get_snapshot(const Models::SettingModel& settings, const std::string& id);
    // The id followed by "\n<key>=<text>" for each override, in key order.
    static std::string get_revision(const Models::SettingModel& settings, const std::string& id);

    // ---- Repositories ----

    // Replaces the repository palettes by those of `repositories`.
    static void set_repositories(RepositoryList repositories);
    static RepositoryPtr find_repository(const std::string& name);

    // ---- Writes (settings in memory only) ----

    // Adds each record as a custom theme (replacing a custom theme of the
    // same name); the ids written, in first-seen order.
    static std::vector<std::string> add_or_replace_custom(Models::SettingModel& settings,
                                                          const ThemeRecordList& records);
    // A custom copy named "<name> copy" (or "<name> copy N"); its id.
    static std::string duplicate(Models::SettingModel& settings, const std::string& id);
    static void delete_custom(Models::SettingModel& settings, const std::string& id);
    static bool can_rename(const Models::SettingModel& settings, const std::string& id, const std::string& name);
    static void rename_custom(Models::SettingModel& settings, const std::string& id, const std::string& name);
    static void set_color(Models::SettingModel& settings, const std::string& id, const std::string& key,
                          const ThemeColor& color);
    static void reset_color(Models::SettingModel& settings, const std::string& id, const std::string& key);
    static void reset_color_changes(Models::SettingModel& settings);
    static bool is_customized(const Models::SettingModel& settings, const std::string& id, const std::string& key);
    static bool is_auto_default(const Models::SettingModel& settings, const std::string& id);
    static void set_auto_default(Models::SettingModel& settings, const std::string& id);
    static void forget_repository(Models::SettingModel& settings, const std::string& name);
    // A deep copy (null gives an empty table).
    static std::shared_ptr<ThemeTable> copy_tables(const std::shared_ptr<ThemeTable>& tables);

    // A free id for a new custom theme of that name.
    static std::string get_available_id(const Models::SettingModel& settings, const std::string& name);

private:
    static const ThemeRecord* get_overrides(const Models::SettingModel& settings, const std::string& id);
    static std::optional<ThemeColor> get_baseline(const Models::SettingModel& settings, const std::string& id,
                                                  const std::string& key);
    static std::optional<std::string> find_custom_by_name(const Models::SettingModel& settings,
                                                          const std::string& name);
};

} // namespace Ostrel::Services
