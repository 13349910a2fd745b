#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ostrel {

// The key by which lists of names are ordered: the Unicode lower-case form of
// the name (invalid UTF-8 is repaired first), compared byte by byte.
std::string sql_name_order_key(std::string_view name);

// A new list with the entries of `list` stably sorted by the order key of the
// name that `name_of` gives for each entry. The input is not changed.
template <class List, class NameOf>
List sql_sort_by_name(const List& list, NameOf name_of)
{
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        keys.emplace_back(sql_name_order_key(name_of(list[i])), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
        [](const auto& l, const auto& r) { return l.first < r.first; });
    List sorted;
    sorted.reserve(list.size());
    for (const auto& key : keys) {
        sorted.push_back(list[key.second]);
    }
    return sorted;
}

} // namespace Ostrel
