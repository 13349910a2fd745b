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

} // namespace Ostrel
