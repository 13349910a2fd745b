#include "utils.hpp"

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

} // namespace Ostrel
