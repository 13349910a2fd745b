#pragma once

#include "drivers/sql_row.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Test {

using NamedValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A loaded row with one text column per name, in order.
inline std::shared_ptr<SQLRow> make_row(const NamedValues& values)
{
    auto row = SQLRow::create();
    row->cols = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < values.size(); ++i) {
        row->cols->push_back(SQLColumn::create(values[i].first, static_cast<int32_t>(i), 0, 0, "varchar", "", ""));
        row->fields.set(static_cast<uint32_t>(i), SQLField::create(values[i].second));
    }
    return row;
}

} // namespace Ostrel::Test
