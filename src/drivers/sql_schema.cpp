#include "drivers/sql_schema.hpp"

#include "drivers/sql_name_order.hpp"

namespace Ostrel {

SQLSchema::SQLSchema(std::string entry_name) : name(std::move(entry_name)) {}

std::shared_ptr<SQLSchema> SQLSchema::create(std::string entry_name)
{
    return std::make_shared<SQLSchema>(std::move(entry_name));
}

std::vector<std::shared_ptr<SQLSchema>> SQLSchema::sort(const std::vector<std::shared_ptr<SQLSchema>>& array)
{
    return sql_sort_by_name(array, [](const std::shared_ptr<SQLSchema>& entry) -> std::string_view {
        return entry ? std::string_view(entry->name) : std::string_view();
    });
}

} // namespace Ostrel
