#include "drivers/auto_limit_query.hpp"

#include <utility>

namespace Ostrel {

AutoLimitQuery::AutoLimitQuery(std::string original_query, std::string final_query, bool is_limit)
    : original_query_(std::move(original_query)), final_query_(std::move(final_query)), is_limit_(is_limit)
{
}

std::shared_ptr<AutoLimitQuery> AutoLimitQuery::create(const std::string& original)
{
    return std::make_shared<AutoLimitQuery>(original, original, false);
}

std::shared_ptr<AutoLimitQuery> AutoLimitQuery::create_with_limit(const std::string& original,
                                                                  const std::string& final_query,
                                                                  bool is_limit)
{
    return std::make_shared<AutoLimitQuery>(original, final_query, is_limit);
}

} // namespace Ostrel
