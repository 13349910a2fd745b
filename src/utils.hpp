#pragma once

#include <optional>
#include <string>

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
};

} // namespace Ostrel
