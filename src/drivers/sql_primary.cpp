#include "drivers/sql_primary.hpp"

#include <utility>

namespace Ostrel {

SQLPrimary::SQLPrimary(std::vector<std::string> val, std::string constraint)
    : val_(std::move(val))
    , constraint_(std::move(constraint))
{
}

std::shared_ptr<SQLPrimary> SQLPrimary::create(std::vector<std::string> val, std::string constraint)
{
    return std::make_shared<SQLPrimary>(std::move(val), std::move(constraint));
}

std::shared_ptr<SQLPrimary> SQLPrimary::reloaded(const std::shared_ptr<SQLPrimary>& previous,
                                                 std::vector<std::string> val, std::string constraint)
{
    auto primary = create(std::move(val), std::move(constraint));
    if (previous && previous->is_modified())
        primary->update(previous->last());
    return primary;
}

void SQLPrimary::update(std::vector<std::string> val)
{
    // Order matters: (a, b) and (b, a) are different keys.
    if (val == val_) {
        edited_val_.reset();
    } else {
        edited_val_ = std::move(val);
    }
}

void SQLPrimary::approve()
{
    if (edited_val_) {
        val_ = std::move(*edited_val_);
        edited_val_.reset();
    }
}

} // namespace Ostrel
