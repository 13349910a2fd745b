#pragma once

#include "drivers/sql_item.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Test {

// Items only keep a link to their connection facade and never call it, so
// these tests hand them an opaque stand-in that is never dereferenced.
inline std::shared_ptr<Models::DriverModel> stand_in_driver()
{
    static const auto owner = std::make_shared<int>(0);
    return std::shared_ptr<Models::DriverModel>(owner, reinterpret_cast<Models::DriverModel*>(owner.get()));
}

inline std::shared_ptr<SQLItem> make_item(const std::string& name, SQLItemType type = SQL_ITEM_TYPE_TABLE,
    bool has_child = false, const std::string& schema = "public")
{
    return SQLItem::create(schema, name, type, has_child, stand_in_driver());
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
