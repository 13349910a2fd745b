#include "utils.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "logger.hpp"
#include "services/setting_service.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <sys/utsname.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace Ostrel {

bool Utils::is_string_null_or_empty(const std::optional<std::string>& text)
{
    return !text || text->empty();
}

bool Utils::is_string_null_or_empty(const std::string& text)
{
    return text.empty();
}

bool Utils::is_string_null_or_empty(const char* text)
{
    return text == nullptr || *text == '\0';
}

std::string_view Utils::trim_ascii_end(std::string_view text)
{
    while (!text.empty() && is_ascii_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view Utils::trim_ascii(std::string_view text)
{
    text = trim_ascii_end(text);
    while (!text.empty() && is_ascii_space(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string Utils::join(const std::vector<std::string>& parts, std::string_view separator)
{
    size_t size = 0;
    for (const auto& part : parts) {
        size += part.size() + separator.size();
    }
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

std::string Utils::ascii_lower(std::string text)
{
    for (char& c : text) {
        c = g_ascii_tolower(c);
    }
    return text;
}

std::string Utils::ascii_upper(std::string text)
{
    for (char& c : text) {
        c = g_ascii_toupper(c);
    }
    return text;
}

// ---- The machine the program runs on ----

bool Utils::is_running_in_appimage()
{
    return g_getenv("APPIMAGE") != nullptr;
}

std::string Utils::get_architecture()
{
    struct utsname info;
    if (uname(&info) != 0) {
        return "";
    }
    return info.machine;
}

std::string Utils::distro_of_os_release(const std::string& text)
{
    std::string lower;
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        char* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
        lower = down;
        g_free(down);
    } else {
        lower = ascii_lower(text);
    }
    auto has = [&lower](const char* needle) { return lower.find(needle) != std::string::npos; };
    if (has("id=debian") || has("id=ubuntu") || has("id_like=debian")) {
        return "debian";
    }
    if (has("id=fedora") || has("id_like=fedora")) {
        return "fedora";
    }
    if (has("id=centos") || has("id=\"centos\"") || has("id_like=centos")) {
        return "centos";
    }
    return "unknown";
}

std::string Utils::get_current_distro()
{
    char* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents("/etc/os-release", &contents, &length, &error)) {
        fprintf(stderr, "Error: %s\n", error->message);
        g_error_free(error);
        return "unknown";
    }
    std::string text(contents, length);
    g_free(contents);
    return distro_of_os_release(text);
}

std::optional<std::string> Utils::return_output(const std::string& command)
{
    GError* error = nullptr;
    char** argv = nullptr;
    if (!g_shell_parse_argv(command.c_str(), nullptr, &argv, &error)) {
        g_critical("return_output: %s", error->message);
        g_error_free(error);
        return std::nullopt;
    }
    char* out = nullptr;
    char* err = nullptr;
    int status = 0;
    bool started = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                                &status, &error);
    g_strfreev(argv);
    if (!started) {
        Logger::log_debug("Error with return_output: %s", error->message);
        g_error_free(error);
        return std::nullopt;
    }
    std::string stdout_text = out ? out : "";
    std::string stderr_text = err ? err : "";
    g_free(out);
    g_free(err);
    if (!stderr_text.empty()) {
        g_warning("return_output stderr: %s", stderr_text.c_str());
    }
    if (stdout_text.empty() && !stderr_text.empty()) {
        return stderr_text;
    }
    return stdout_text;
}

bool Utils::exists(const std::optional<std::string>& command)
{
    if (is_string_null_or_empty(command)) {
        return false;
    }
    std::string word = command->substr(0, command->find(' '));
    // The word reaches the shell as one quoted word, never as script text.
    char* quoted_word = g_shell_quote(word.c_str());
    std::string script = std::string("command -v ") + quoted_word + " >/dev/null 2>&1 || echo command not found";
    g_free(quoted_word);
    char* quoted_script = g_shell_quote(script.c_str());
    std::string line = std::string("bash -c ") + quoted_script;
    g_free(quoted_script);
    auto output = return_output(line);
    if (!output) {
        return true;
    }
    return output->find("command not found") == std::string::npos;
}

std::string Utils::get_available(const std::vector<std::string>& commands, const std::string& fallback)
{
    for (const auto& command : commands) {
        if (exists(command)) {
            return command;
        }
    }
    return fallback;
}

std::string Utils::determine_terminal()
{
    static const std::vector<std::string> terminals = {
        "gnome-terminal", "mate-terminal", "io.elementary.terminal", "kgx", "ptyxis",
        "ghostty", "tilix", "xfce4-terminal", "konsole", "deepin-terminal",
        "qterminal", "lxterminal", "uxterm", "xterm",
    };
    return get_available(terminals, "gnome-terminal");
}

std::string Utils::get_terminal_command(const std::string& terminal)
{
    if (terminal == "gnome-terminal") {
        return "gnome-terminal --wait --";
    }
    if (terminal == "ptyxis") {
        return "ptyxis --";
    }
    if (terminal == "konsole") {
        return "konsole -e";
    }
    if (terminal == "xterm") {
        return "xterm -e";
    }
    return "";
}

bool Utils::is_mysqldump_mariadb_based()
{
    char* out = nullptr;
    char* err = nullptr;
    int status = 0;
    GError* error = nullptr;
    if (!g_spawn_command_line_sync("mysqldump --version", &out, &err, &status, &error)) {
        Logger::log_debug("Error checking mysqldump version: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    std::string output = out ? out : "";
    g_free(out);
    g_free(err);
    if (output.find("MariaDB") != std::string::npos) {
        Logger::log_debug("mysqldump is not MySQL-based (possibly MariaDB or unknown): %s\n",
                          std::string(trim_ascii(output)).c_str());
        return true;
    }
    return false;
}

void Utils::open_directory_in_file_manager(const std::string& path)
{
    std::string uri = "file://" + path;
    GFile* file = g_file_new_for_uri(uri.c_str());
    GError* error = nullptr;
    GAppInfo* app = g_file_query_default_handler(file, nullptr, &error);
    g_object_unref(file);
    if (error != nullptr) {
        Logger::log_debug("Error: %s", error->message);
        g_error_free(error);
        if (app != nullptr) {
            g_object_unref(app);
        }
        return;
    }
    if (app == nullptr) {
        Logger::log_debug("No default application found for file URIs.");
        return;
    }
    GList* uris = g_list_append(nullptr, const_cast<char*>(uri.c_str()));
    if (!g_app_info_launch_uris(app, uris, nullptr, &error)) {
        Logger::log_debug("Error: %s", error->message);
        g_error_free(error);
    }
    g_list_free(uris);
    g_object_unref(app);
}

// ---- Bytes and text ----

std::optional<std::string> Utils::binary_to_hex(const std::vector<uint8_t>& bin)
{
    if (bin.empty()) {
        g_critical("binary_to_hex: assertion '%s' failed", "bin.length != 0");
        return std::nullopt;
    }
    std::string out;
    SQLHelper::append_hex(out, std::string_view(reinterpret_cast<const char*>(bin.data()), bin.size()));
    return out;
}

std::vector<uint8_t> Utils::hex_to_binary(std::string_view s)
{
    return SQLHelper::get_byte_from_hex(s);
}

std::string Utils::get_valid_utf8_string_from_bytes(const uint8_t* data, size_t length)
{
    std::string out;
    if (data == nullptr) {
        return out;
    }
    size_t i = 0;
    while (i < length && data[i] != 0) {
        uint8_t lead = data[i];
        size_t len = 1;
        gunichar cp = lead;
        if (lead >= 0xC0 && lead <= 0xDF) {
            len = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            len = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            len = 4;
            cp = lead & 0x07;
        }
        if (i + len > length) {
            break;
        }
        bool valid = lead < 0x80 || len > 1;
        for (size_t k = 1; k < len; ++k) {
            uint8_t next = data[i + k];
            if ((next & 0xC0) != 0x80) {
                valid = false;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        i += len;
        if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            continue;
        }
        if (cp == 0) {
            break;
        }
        char buffer[8];
        int n = g_unichar_to_utf8(cp, buffer);
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

gunichar Utils::strip_char(gunichar ch)
{
    switch (ch) {
    case '"':
    case '\'':
    case '(':
    case ')':
    case '[':
    case ']':
    case '`':
        return 0;
    default:
        return g_unichar_tolower(ch);
    }
}

std::string Utils::strip_string(const std::string& original_string)
{
    char* valid = g_utf8_make_valid(original_string.data(), static_cast<gssize>(original_string.size()));
    std::string out;
    out.reserve(original_string.size());
    for (const char* p = valid; *p != '\0'; p = g_utf8_next_char(p)) {
        gunichar ch = strip_char(g_utf8_get_char(p));
        if (ch != 0) {
            char buffer[8];
            out.append(buffer, static_cast<size_t>(g_unichar_to_utf8(ch, buffer)));
        }
    }
    g_free(valid);
    return out;
}

std::string Utils::trim_spaces_end(const std::string& s)
{
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t')) {
        --end;
    }
    return s.substr(0, end);
}

std::string Utils::remove_leading_zeroes(const std::string& value)
{
    size_t start = 0;
    while (value.size() - start > 1 && value[start] == '0' && value[start + 1] != '.') {
        ++start;
    }
    return value.substr(start);
}

std::vector<std::string> Utils::deduplicate_array(const std::vector<std::string>& array)
{
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& text : array) {
        if (seen.insert(text).second) {
            out.push_back(text);
        }
    }
    return out;
}

std::vector<std::string> Utils::array_reverse(const std::vector<std::string>& array)
{
    return std::vector<std::string>(array.rbegin(), array.rend());
}

std::string Utils::get_formatted_size_string(float len)
{
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    size_t unit = 0;
    while (len >= 1024.0f && unit < 4) {
        len /= 1024.0f;
        ++unit;
    }
    char buffer[128];
    snprintf(buffer, sizeof buffer, " % .2f ", static_cast<double>(len));
    return std::string(buffer) + " " + units[unit];
}

std::string Utils::format_bytes(int64_t bytes)
{
    char buffer[64];
    if (bytes < 1024) {
        snprintf(buffer, sizeof buffer, "%lld B", static_cast<long long>(bytes));
    } else if (bytes < 1048576) {
        snprintf(buffer, sizeof buffer, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    } else if (bytes < 1073741824) {
        snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
    } else {
        snprintf(buffer, sizeof buffer, "%.1f GB", static_cast<double>(bytes) / 1073741824.0);
    }
    return buffer;
}

namespace {

const char* const month_names[] = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December",
};

} // namespace

std::string Utils::month_to_string(int month)
{
    if (month < 1 || month > 12) {
        return "";
    }
    return month_names[month - 1];
}

int Utils::month_from_string(const std::string& month_name)
{
    for (int i = 0; i < 12; ++i) {
        if (month_name == month_names[i]) {
            return i + 1;
        }
    }
    return 0;
}

// ---- Connection colours ----

const std::vector<std::string> Utils::LIGHT_PRESET_CONNECTION_COLORS = {
    "rgb(218,235,194)", "rgb(194,194,194)", "rgb(189,204,244)", "rgb(248,247,189)", "rgb(255,215,212)",
};
const std::vector<std::string> Utils::DARK_PRESET_CONNECTION_COLORS = {
    "rgb(0,127,61)", "rgb(104,107,111)", "rgb(0,83,146)", "rgb(163,121,62)", "rgb(109,0,0)",
};
const std::vector<std::string> Utils::LEGACY_LIGHT_CONNECTION_COLORS = {
    "rgb(192,203,241)", "rgb(248,247,194)", "rgb(221,234,197)", "rgb(248,217,213)",
};
const std::vector<std::string> Utils::LEGACY_DARK_CONNECTION_COLORS = {
    "rgb(35,81,143)", "rgb(156,123,69)", "rgb(57,125,66)", "rgb(99,17,7)",
};

std::string Utils::get_default_connection_color()
{
    return is_dark_theme() ? DARK_DEFAULT_CONNECTION_COLOR : LIGHT_DEFAULT_CONNECTION_COLOR;
}

std::vector<std::string> Utils::get_preset_connection_colors(bool dark_theme)
{
    return dark_theme ? DARK_PRESET_CONNECTION_COLORS : LIGHT_PRESET_CONNECTION_COLORS;
}

std::optional<std::string> Utils::swap_preset_connection_color(const std::optional<std::string>& color,
                                                              bool to_dark_theme)
{
    if (is_string_null_or_empty(color)) {
        return std::nullopt;
    }
    auto rows = [](const std::vector<std::string>& presets, const std::vector<std::string>& legacy) {
        std::vector<std::string> all = presets;
        all.insert(all.end(), legacy.begin(), legacy.end());
        return all;
    };
    std::vector<std::string> light = rows(LIGHT_PRESET_CONNECTION_COLORS, LEGACY_LIGHT_CONNECTION_COLORS);
    std::vector<std::string> dark = rows(DARK_PRESET_CONNECTION_COLORS, LEGACY_DARK_CONNECTION_COLORS);
    const auto& from = to_dark_theme ? light : dark;
    const auto& to = to_dark_theme ? dark : light;
    for (size_t i = 0; i < from.size(); ++i) {
        if (from[i] == *color) {
            return to[i];
        }
    }
    return std::nullopt;
}

std::string Utils::convert_rgba_to_hex(const std::optional<std::string>& rgba_string)
{
    if (!rgba_string) {
        return "";
    }
    const std::string& text = *rgba_string;
    std::string inner = text.size() >= 5 ? text.substr(4, text.size() - 5) : std::string();
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = inner.find(',', start);
        parts.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    std::string out;
    for (size_t i = 0; i < 3; ++i) {
        std::string component = i < parts.size() ? parts[i] : "00";
        char buffer[16];
        snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(atoi(component.c_str())));
        out += buffer;
    }
    return out;
}

// ---- Free helpers ----

bool is_dark_theme()
{
    auto service = Services::SettingService::instance();
    return service && service->theme_service && service->theme_service->get_is_dark();
}

std::string get_or_default_string(const std::optional<std::string>& val, const std::string& default_val)
{
    return Utils::is_string_null_or_empty(val) ? default_val : *val;
}

int get_or_default_int(const std::optional<std::string>& val, int default_val)
{
    if (Utils::is_string_null_or_empty(val)) {
        return default_val;
    }
    const char* text = val->c_str();
    char* end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || end == text || end != text + val->size() || value < INT_MIN || value > INT_MAX) {
        return default_val;
    }
    return static_cast<int>(value);
}

int intcmp(int a, int b, bool asc)
{
    int order = a < b ? -1 : (a > b ? 1 : 0);
    return asc ? -order : order;
}

} // namespace Ostrel
