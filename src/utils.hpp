#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel {

// Small text helpers shared by the models, the drivers and the views.
class Utils {
public:
    Utils() = delete;

    // True when the text is absent or has no characters. Used wherever "no
    // value" and "empty text" mean the same thing.
    static bool is_string_null_or_empty(const std::optional<std::string>& text);
    static bool is_string_null_or_empty(const std::string& text);
    static bool is_string_null_or_empty(const char* text);

    // ASCII white space: blank, tab, line feed, vertical tab, form feed and
    // carriage return.
    static bool is_ascii_space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    // The text without ASCII white space at either end (a view into it).
    static std::string_view trim_ascii(std::string_view text);
    // The text without ASCII white space at its end.
    static std::string_view trim_ascii_end(std::string_view text);

    // The parts joined with the separator between them.
    static std::string join(const std::vector<std::string>& parts, std::string_view separator);
    // The text with ASCII letters lower- or upper-cased; other bytes unchanged.
    static std::string ascii_lower(std::string text);
    static std::string ascii_upper(std::string text);

    // ---- The machine the program runs on ----

    // True when the environment has "APPIMAGE" (whatever its value).
    static bool is_running_in_appimage();
    // The machine field of uname ("x86_64", "aarch64"); "" when uname fails.
    static std::string get_architecture();
    // "debian", "fedora", "centos" or "unknown", from "/etc/os-release".
    static std::string get_current_distro();
    // The same decision for the text of an os-release file.
    static std::string distro_of_os_release(const std::string& text);

    // Runs the command line (split by shell-like quoting, no shell) and
    // waits for it. The standard error text when the standard output is
    // empty and the standard error is not, else the standard output text;
    // absent when the command cannot be split or started.
    static std::optional<std::string> return_output(const std::string& command);
    // Whether the program named by the first word of `command` is on the
    // search path. Absent or empty: false; no shell to ask: true.
    static bool exists(const std::optional<std::string>& command);
    // The first command whose program exists, else `fallback`.
    static std::string get_available(const std::vector<std::string>& commands, const std::string& fallback);
    // The first installed terminal program of a fixed list, else "gnome-terminal".
    static std::string determine_terminal();
    // The prefix that runs a command in `terminal` and waits; "" when unknown.
    static std::string get_terminal_command(const std::string& terminal);
    // Whether the installed "mysqldump" is MariaDB's.
    static bool is_mysqldump_mariadb_based();
    // Opens the folder in the desktop's default application for file URIs.
    static void open_directory_in_file_manager(const std::string& path);

    // ---- Bytes and text ----

    // Two upper-case hexadecimal digits per byte; absent for no bytes.
    static std::optional<std::string> binary_to_hex(const std::vector<uint8_t>& bin);
    // Length / 2 bytes; a last odd digit is ignored and any character that
    // is no hexadecimal digit counts as 0.
    static std::vector<uint8_t> hex_to_binary(std::string_view s);
    // The valid UTF-8 characters of the buffer up to its first NUL byte;
    // invalid sequences are dropped, a truncated last one ends the text.
    static std::string get_valid_utf8_string_from_bytes(const uint8_t* data, size_t length);

    // 0 for the quote, bracket and parenthesis characters, else the
    // character in lower case.
    static gunichar strip_char(gunichar ch);
    // The text lower-cased, without quotes, brackets and parentheses.
    static std::string strip_string(const std::string& original_string);
    // The text without trailing blanks and tabs (line breaks stay).
    static std::string trim_spaces_end(const std::string& s);
    // "007" -> "7", "000" -> "0", "00.5" -> "0.5".
    static std::string remove_leading_zeroes(const std::string& value);

    // First occurrences, in input order.
    static std::vector<std::string> deduplicate_array(const std::vector<std::string>& array);
    static std::vector<std::string> array_reverse(const std::vector<std::string>& array);

    // " 1.50  KB"-style size with two decimals, up to TB.
    static std::string get_formatted_size_string(float len);
    // "1023 B", "1.0 KB", "1.0 MB", "1.0 GB".
    static std::string format_bytes(int64_t bytes);

    // English month names for 1..12, "" otherwise; and the exact inverse (0
    // for anything else).
    static std::string month_to_string(int month);
    static int month_from_string(const std::string& month_name);

    // ---- Connection colours (text forms; parsing lives in UIUtils) ----

    static constexpr const char* LIGHT_DEFAULT_CONNECTION_COLOR = "rgb(248,248,248)";
    static constexpr const char* DARK_DEFAULT_CONNECTION_COLOR = "rgb(104,107,111)";
    static constexpr const char* DARK_TEXT_COLOR = "rgb(32,32,32)";
    static constexpr const char* LIGHT_TEXT_COLOR = "rgb(241,241,241)";
    static const std::vector<std::string> LIGHT_PRESET_CONNECTION_COLORS;
    static const std::vector<std::string> DARK_PRESET_CONNECTION_COLORS;
    static const std::vector<std::string> LEGACY_LIGHT_CONNECTION_COLORS;
    static const std::vector<std::string> LEGACY_DARK_CONNECTION_COLORS;

    // The colour of a connection without a chosen colour in the current look.
    static std::string get_default_connection_color();
    // The five built-in presets of the light or the dark look.
    static std::vector<std::string> get_preset_connection_colors(bool dark_theme);
    // The counterpart in the other look of a built-in preset or legacy
    // colour (exact text); absent when the colour is none of them.
    static std::optional<std::string> swap_preset_connection_color(const std::optional<std::string>& color,
                                                                  bool to_dark_theme);
    // "rgb(255,0,16)" -> "ff0010" (the connection URL form, no "#").
    static std::string convert_rgba_to_hex(const std::optional<std::string>& rgba_string);
};

// Whether the dark variant of the theme is in effect (false before the
// setting service exists).
bool is_dark_theme();

// `val`, or `default_val` when it is absent or empty.
std::string get_or_default_string(const std::optional<std::string>& val, const std::string& default_val);
// The whole of `val` read as a decimal number (leading blanks and a sign
// allowed) within the int range, else `default_val`; ports and counts are
// never octal or hexadecimal.
int get_or_default_int(const std::optional<std::string>& val, int default_val);
// Three-way comparison; `asc` reverses the sign.
int intcmp(int a, int b, bool asc);

} // namespace Ostrel
