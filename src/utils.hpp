#pragma once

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
};

} // namespace Ostrel
