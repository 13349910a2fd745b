#include "drivers/sql_result.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_name_order.hpp"
#include "drivers/sql_precondition.hpp"

#include <algorithm>
#include <array>

namespace Ostrel {

namespace {

constexpr std::array<const char*, 4> status_nicks = {"ok", "error", "disconnected", "fetching"};

} // namespace

const char* nick(SQLResultStatus status)
{
    const auto value = static_cast<size_t>(status);
    return value < status_nicks.size() ? status_nicks[value] : "";
}

std::optional<SQLResultStatus> sql_result_status_from_nick(std::string_view name)
{
    for (size_t i = 0; i < status_nicks.size(); ++i) {
        if (name == status_nicks[i]) {
            return static_cast<SQLResultStatus>(i);
        }
    }
    return std::nullopt;
}

SQLResult::SQLResult(std::shared_ptr<Models::DriverModel> driver_model) : driver(std::move(driver_model)) {}

SQLResult::~SQLResult()
{
    // Release a long chain link by link instead of recursively.
    auto next = std::move(next_result);
    while (next && next.use_count() == 1) {
        auto after = std::move(next->next_result);
        next = std::move(after);
    }
}

std::shared_ptr<SQLResult> SQLResult::create(std::shared_ptr<Models::DriverModel> driver_model)
{
    return std::make_shared<SQLResult>(std::move(driver_model));
}

SQLRowList SQLResult::sort(const SQLRowList& array, const std::shared_ptr<SQLColumn>& col, int direction)
{
    if (!col) {
        OSTREL_PRECONDITION_FAILED("SQLResult::sort", "col != NULL");
        return {};
    }
    const bool numeric = col->is_numeric() || col->is_money();
    const bool ascending = direction == 1;

    // The key of each row is computed once: the stored value, lower-cased for
    // a textual comparison.
    struct Entry {
        std::optional<std::string> key;
        size_t position;
    };
    std::vector<Entry> entries;
    entries.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i) {
        std::optional<std::string> key;
        if (array[i] && col->index >= 0) {
            key = array[i]->raw(static_cast<uint32_t>(col->index));
        }
        if (key && !numeric) {
            key = sql_name_order_key(*key);
        }
        entries.push_back({std::move(key), i});
    }

    const auto compare = [numeric, ascending](const Entry& l, const Entry& r) -> int {
        if (!l.key && !r.key) {
            return 0;
        }
        if (!l.key) {
            return ascending ? 1 : -1;
        }
        if (!r.key) {
            return ascending ? -1 : 1;
        }
        const std::string& first = ascending ? *l.key : *r.key;
        const std::string& second = ascending ? *r.key : *l.key;
        if (numeric) {
            return SQLHelper::compare_num_str(first, second);
        }
        const int order = first.compare(second);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    };
    std::stable_sort(entries.begin(), entries.end(),
        [&compare](const Entry& l, const Entry& r) { return compare(l, r) < 0; });

    SQLRowList sorted;
    sorted.reserve(array.size());
    for (const auto& entry : entries) {
        sorted.push_back(array[entry.position]);
    }
    return sorted;
}

} // namespace Ostrel
