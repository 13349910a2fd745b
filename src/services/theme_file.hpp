#pragma once

#include "models/setting_model.hpp"

#include <glibmm/error.h>

#include <array>
#include <string>
#include <vector>

namespace Ostrel::Services {

// One theme: "name", "base", colour keys with colour texts and metadata
// ("version", "author", ...), all as text.
using ThemeRecord = Models::SettingStringTable;
// An ordered list of themes.
using ThemeRecordList = std::vector<ThemeRecord>;

// Error codes of theme files, theme repositories and their downloads. Every
// error carries a complete English sentence.
enum ThemeFileError : int {
    OSTREL_SERVICES_THEME_FILE_ERROR_INVALID = 0,
};

// Reading theme files. Two forms are understood: one JSON object with
// "name", "base", "colors" and metadata, and the older JSON array of flat
// theme records. Older colour-key names are mapped to the current ones.
class ThemeFile {
public:
    ThemeFile() = delete;

    // The 80 colour keys of a theme, in their fixed order.
    static const std::array<const char*, 80> COLOR_KEYS;
    // Keys of older files that mean nothing any more.
    static const std::array<const char*, 2> DROPPED_KEYS;

    // The domain of the errors thrown here (code
    // OSTREL_SERVICES_THEME_FILE_ERROR_INVALID).
    static GQuark error_quark();
    // A Glib::Error of that domain and code with `message`.
    static Glib::Error invalid(const std::string& message);

    // The themes of a file's text (a byte-order mark already removed).
    // Throws Glib::Error: the domain above with a sentence naming the
    // problem, or the JSON parser's own error for a syntax error.
    static ThemeRecordList parse_import(const std::string& content);
    // A copy with current key names: a legacy name's value moves to its
    // current key unless that key is present; legacy and dropped keys go.
    static ThemeRecord normalize(const ThemeRecord& theme);
    static ThemeRecord copy(const ThemeRecord& source) { return source; }
    // Replaces the first theme of the same "name" in place, else appends.
    static void put_theme(ThemeRecordList& themes, const ThemeRecord& theme);
    // A current colour key, "GridRowOther" or an older colour-key name.
    static bool is_color_name(const std::string& key);

    // Drops a comma whose next non-blank byte closes an object or array
    // (outside strings).
    static std::string strip_trailing_commas(const std::string& text);
};

} // namespace Ostrel::Services
