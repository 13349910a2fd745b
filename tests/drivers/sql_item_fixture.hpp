#pragma once

#include "drivers/sql_item.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Test {

// The facade that owns the items of these tests; items only link to it.
inline std::shared_ptr<Models::DriverModel> test_driver()
{
    static const auto driver = Models::DriverModel::create(Models::ConnectionModel::create());
    return driver;
}

inline std::shared_ptr<SQLItem> make_item(const std::string& name, SQLItemType type = SQL_ITEM_TYPE_TABLE,
    bool has_child = false, const std::string& schema = "public")
{
    return SQLItem::create(schema, name, type, has_child, test_driver());
}

// The columns of one fetch of table `table`; rows of one fetch share them.
inline std::shared_ptr<SQLColumnList> make_columns(const std::vector<std::string>& names,
    const std::string& table = "t")
{
    auto cols = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < names.size(); ++i) {
        cols->push_back(SQLColumn::create(names[i], static_cast<int32_t>(i), 0, 0, "varchar", "", table));
    }
    return cols;
}

// A loaded row of the fetch `cols`.
inline std::shared_ptr<SQLRow> make_row(const std::shared_ptr<SQLColumnList>& cols,
    const std::vector<std::optional<std::string>>& values)
{
    auto row = SQLRow::create();
    row->cols = cols;
    for (size_t i = 0; i < values.size(); ++i) {
        row->fields.set(static_cast<uint32_t>(i), SQLField::create(values[i]));
    }
    return row;
}

} // namespace Ostrel::Test
