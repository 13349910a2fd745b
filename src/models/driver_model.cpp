#include "models/driver_model.hpp"

#include "drivers/sql_database.hpp"
#include "drivers/sql_protocol.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"

#include <utility>

namespace Ostrel::Models {

DriverModel::DriverModel(std::shared_ptr<ConnectionModel> conn_)
    : conn(std::move(conn_))
{
}

DriverModel::~DriverModel() = default;

std::shared_ptr<DriverModel> DriverModel::create(std::shared_ptr<ConnectionModel> conn)
{
    return std::make_shared<DriverModel>(std::move(conn));
}

SQLItemList DriverModel::walk_sections(SQLItemList (SQLItem::*collect)()) const
{
    SQLItemList items;
    if (!root)
        return items;
    for (const std::shared_ptr<SQLItem>& section : root->children) {
        if (!section)
            continue;
        SQLItemList found = (section.get()->*collect)();
        items.insert(items.end(), found.begin(), found.end());
    }
    return items;
}

SQLItemList DriverModel::get_tables() const
{
    return walk_sections(&SQLItem::get_tables);
}

SQLItemList DriverModel::get_items() const
{
    SQLItemList items = walk_sections(&SQLItem::get_tables);
    for (auto collect : {&SQLItem::get_functions, &SQLItem::get_sequences,
                         &SQLItem::get_user_types}) {
        SQLItemList found = walk_sections(collect);
        items.insert(items.end(), found.begin(), found.end());
    }
    for (const auto& [key, table] : foreign_key_table_cache_) {
        if (table && table->has_foreign_key_changes() && SQLItem::index_of(items, table) < 0)
            items.push_back(table);
    }
    return items;
}

} // namespace Ostrel::Models
