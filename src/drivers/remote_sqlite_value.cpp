#include "drivers/remote_sqlite_value.hpp"

#include "drivers/sql_field.hpp"
#include "drivers/sql_row.hpp"

namespace Ostrel::Drivers {

std::shared_ptr<SQLRow> remote_sqlite_row(const std::vector<RemoteSQLiteValuePtr>& cells,
                                          const std::shared_ptr<SQLColumnList>& columns)
{
    auto row = SQLRow::create();
    row->cols = columns;
    if (!columns)
        return row;
    for (const auto& column : *columns) {
        const auto index = static_cast<size_t>(column->index);
        if (index >= cells.size())
            break;
        std::shared_ptr<SQLField> field;
        if (auto* blob = dynamic_cast<RemoteSQLiteValueBase64*>(cells[index].get())) {
            field = SQLField::create(blob->hex);
            field->type = SQL_FIELD_TYPE_HEX;
        } else if (auto* text = dynamic_cast<RemoteSQLiteValueString*>(cells[index].get())) {
            field = SQLField::create(text->value);
        } else {
            field = SQLField::create(std::nullopt);
        }
        row->fields.set(static_cast<uint32_t>(column->index), field);
    }
    return row;
}

} // namespace Ostrel::Drivers
