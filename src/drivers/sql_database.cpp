#include "drivers/sql_database.hpp"

#include "drivers/sql_name_order.hpp"

namespace Ostrel {

SQLDatabase::SQLDatabase(std::string entry_name) : name(std::move(entry_name)) {}

std::shared_ptr<SQLDatabase> SQLDatabase::create(std::string entry_name)
{
    return std::make_shared<SQLDatabase>(std::move(entry_name));
}

std::vector<std::shared_ptr<SQLDatabase>> SQLDatabase::sort(const std::vector<std::shared_ptr<SQLDatabase>>& array)
{
    return sql_sort_by_name(array, [](const std::shared_ptr<SQLDatabase>& entry) -> std::string_view {
        return entry ? std::string_view(entry->name) : std::string_view();
    });
}

} // namespace Ostrel
