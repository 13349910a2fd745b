#pragma once

#include "drivers/sql_column.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {
class SQLRow;
}

// The cells of the answers of the services that run SQLite remotely (libSQL
// servers and Cloudflare D1), as their clients read them, and the rows the
// drivers make of them.
namespace Ostrel::Drivers {

// One cell of an answer.
class RemoteSQLiteValue {
public:
    virtual ~RemoteSQLiteValue() = default;
};

// An SQL value as text; absent for SQL NULL.
class RemoteSQLiteValueString : public RemoteSQLiteValue {
public:
    explicit RemoteSQLiteValueString(std::optional<std::string> v) : value(std::move(v)) {}
    std::optional<std::string> value;
};

// A blob: its bytes as upper-case hexadecimal digits, two per byte, without
// prefix.
class RemoteSQLiteValueBase64 : public RemoteSQLiteValue {
public:
    explicit RemoteSQLiteValueBase64(std::string h) : hex(std::move(h)) {}
    std::string hex;
};

using RemoteSQLiteValuePtr = std::shared_ptr<RemoteSQLiteValue>;

// The row of one answer's cells under `columns`, each column taking the
// cell at its index: a blob as a hexadecimal field, text as a text field,
// an empty slot as NULL. Columns past the last cell get no field.
std::shared_ptr<SQLRow> remote_sqlite_row(const std::vector<RemoteSQLiteValuePtr>& cells,
                                          const std::shared_ptr<SQLColumnList>& columns);

} // namespace Ostrel::Drivers
