#include "drivers/sql_query_param.hpp"

namespace Ostrel {

std::shared_ptr<SQLQueryParam> SQLQueryParam::create()
{
    return std::make_shared<SQLQueryParam>();
}

std::shared_ptr<SQLQueryParam> SQLQueryParam::clone() const
{
    return std::make_shared<SQLQueryParam>(*this);
}

} // namespace Ostrel
