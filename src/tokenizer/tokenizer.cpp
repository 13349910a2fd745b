#include "tokenizer/tokenizer.hpp"

#include <string_view>

namespace Ostrel {

namespace {

bool is_blank(std::string_view text)
{
    for (const char c : text) {
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
            return false;
    }
    return true;
}

} // namespace

Tokenizer::Tokenizer(std::string text, std::optional<std::string> driver_name)
    : original_string_(std::move(text)), rules_(QueryTokenizer::Rules::for_driver(driver_name))
{
}

QueryTokenizer Tokenizer::scanner() const
{
    return QueryTokenizer(std::string_view(original_string_), rules_, nullptr);
}

std::vector<std::string> Tokenizer::split_string_into_queries() const
{
    std::vector<std::string> queries;
    auto scan = scanner();
    const std::string_view text(original_string_);
    std::size_t start = 0;
    bool found = false;
    while (auto end = scan.next_end()) {
        found = true;
        queries.emplace_back(text.substr(start, *end + 1 - start));
        start = *end + 1;
    }
    if (!found) {
        queries.push_back(original_string_);
        return queries;
    }
    if (start < text.size()) {
        const auto rest = text.substr(start);
        if (!is_blank(rest))
            queries.emplace_back(rest);
    }
    return queries;
}

std::int32_t Tokenizer::first_query_position() const
{
    auto scan = scanner();
    const auto token = scan.get_first_token();
    return token ? token->pos : -1;
}

std::int32_t Tokenizer::last_query_position() const
{
    auto scan = scanner();
    const auto token = scan.get_last_token();
    return token ? token->pos : -1;
}

} // namespace Ostrel
