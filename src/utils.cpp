#include "utils.hpp"

#include <glib.h>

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

} // namespace Ostrel
