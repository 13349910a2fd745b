#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel {

class SQLColumn;

// The columns of a result. A result and each of its rows share one list.
using SQLColumnList = std::vector<std::shared_ptr<SQLColumn>>;

// One column of a query result: its label, position, reported type, where it
// came from and how its values are edited and written back.
class SQLColumn {
public:
    SQLColumn() = default;
    SQLColumn(const SQLColumn&) = delete;
    SQLColumn& operator=(const SQLColumn&) = delete;

    // A new column; an empty `org_name` is replaced by `name`.
    static std::shared_ptr<SQLColumn> create(std::string name, int32_t index, unsigned long size,
        int32_t type_id, std::string type_string, std::string org_name, std::string org_table);

    // `type_string` is exactly "number".
    bool is_numeric() const;
    // `type_string` is exactly "money".
    bool is_money() const;
    // `type_string` is exactly "bool".
    bool is_bool() const;
    // The lower-cased type name is one of the string types.
    bool is_string() const;
    // The lower-cased type name is one of the JSON types (arrays included).
    bool is_json() const;
    // The lower-cased type name is one of the date and time types.
    bool is_date_time() const;
    // The column holds a point in time that may be set to the current time on
    // the database of the driver named `db_driver`.
    bool is_moment(std::string_view db_driver) const;

    // The database of that driver name accepts NOW().
    static bool supports_now(std::string_view db_driver);

    // A new list of the same columns, stably ordered by name, case ignored.
    static SQLColumnList sort(const SQLColumnList& columns);

    // The label in the result (an alias when the query gave one).
    std::string name;
    // Position in the result, from 0; the key of the column's field in every row.
    int32_t index = 0;
    // Length the driver reported, 0 when none.
    unsigned long size = 0;
    // "number" for the types the drivers treat as numeric, else the database's name.
    std::string type_string;
    // Values are binary strings of the MySQL family.
    bool mysql_binary = false;
    // A BLOB column of DuckDB.
    bool duckdb_blob = false;
    // The driver's own numeric type code.
    int32_t type_id = 0;
    // Decimal scale where a driver records it.
    int32_t scale = 0;
    // Fetch buffer that a driver binds to the column while it reads rows.
    std::vector<unsigned char> buffer;
    // NULL indicator bound beside `buffer`.
    int32_t null_status = 0;
    // Source column name in its table.
    std::string org_name;
    // Source table name; empty when unknown.
    std::string org_table;
    // Values of this column cannot be written back.
    bool is_read_only = false;
};

} // namespace Ostrel
