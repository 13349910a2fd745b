#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::Drivers {

// The driver of DuckDB databases (files, memory and MotherDuck).
class DuckDBDriver : public SQLProtocol {
public:
    DuckDBDriver() = default;
    ~DuckDBDriver() override;

    // The catalog of `item` (its oid) when the item belongs to a connection
    // whose driver is DuckDB; absent for items of any other driver, and for
    // an item whose facade or driver is gone.
    static std::optional<std::string> catalog_of(const std::shared_ptr<SQLItem>& item);

    // A BLOB column: type "blob", or the byte-string type id 17 that columns
    // carry over the PostgreSQL wire endpoint.
    static bool is_blob_column(const SQLColumn& column);

    // The condition of a LIKE-style operator on a BLOB column whose name is
    // `quoted_column` (already in double quotes), matched on the column's
    // upper-case hexadecimal text; absent for the other operators. A value
    // that is a hexadecimal literal X'…' gives its digits, any other value
    // the hexadecimal digits of its bytes.
    static std::optional<std::string> blob_condition(const std::string& quoted_column,
                                                     const std::string& op,
                                                     const std::string& val);

    // For "Contains", "Not contains", "Has prefix" and "Has suffix": one
    // condition over all `columns`, "(" + per-column conditions joined by
    // " OR " + ")"; a BLOB column gives its blob_condition, any other column
    // compares CAST("name" AS VARCHAR) with LIKE (NOT LIKE for "Not
    // contains"). Absent for other operators and when `columns` is empty.
    static std::optional<std::string> any_column_condition(const SQLColumnList& columns,
                                                           const std::string& op,
                                                           const std::string& val);
};

} // namespace Ostrel::Drivers
