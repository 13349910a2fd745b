#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_row.hpp"
#include "drivers/sql_row_builder.hpp"

#include <mysql.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Drivers {

// Turns one result set of the MySQL client library into the shared result
// values: one SQLColumn per field, with the type name by which the rest of
// the program recognises numbers, text, binary data, bits and geometry, and
// one SQLRow per row.
//
// Cells: BIT values become their binary digits padded to the column's
// width; GEOMETRY values their well-known text (the SRID prefix skipped);
// text with a zero byte shows a blank in its place; binary strings (the
// binary character set) are escaped text (zero byte as \0, backslash
// doubled) marked ESCAPED, or hexadecimal digits marked HEX when that text
// is not valid UTF-8; other text that is not valid UTF-8 becomes its
// hexadecimal digits as plain text.
//
// The reader works row by row on a result set that is being streamed from
// the server (mysql_use_result), so that the library never holds the whole
// set while the rows are built.
class MySQLResultReader {
public:
    // The field flags and character set number the conversion reads.
    static constexpr unsigned binary_flag = 128;
    static constexpr unsigned blob_flag = 16;
    static constexpr unsigned binary_charset = 63;

    // Reads the field descriptions of `res` (not null).
    explicit MySQLResultReader(MYSQL_RES* res);
    ~MySQLResultReader();
    MySQLResultReader(const MySQLResultReader&) = delete;
    MySQLResultReader& operator=(const MySQLResultReader&) = delete;

    // The columns of the set, shared by every row read.
    const std::shared_ptr<SQLColumnList>& columns() const { return columns_; }

    // The next row, or null at the end of the set (also when the lengths of
    // a fetched row are missing, or reading failed: the connection's error
    // state tells).
    std::shared_ptr<SQLRow> next();

    // The database and table that every column of the set comes from
    // (first: database, second: table); none when the columns come from
    // several tables or a field has neither.
    const std::optional<std::pair<std::string, std::string>>& source_table() const { return source_; }

    // One column of a field description (what the reader does for each).
    static std::shared_ptr<SQLColumn> column_of(const MYSQL_FIELD& field, int32_t index);
    // The client library's enumerator name of a field type, or null.
    static const char* field_type_name(int type);

private:
    enum class CellKind { BIT, GEOMETRY, PLAIN, TEXT, BINARY };
    void add_cell(const char* value, unsigned long length, size_t column);

    MYSQL_RES* res_;
    std::shared_ptr<SQLColumnList> columns_;
    std::vector<CellKind> kinds_;
    SQLRowBuilder builder_;
    std::optional<std::pair<std::string, std::string>> source_;
    std::string scratch_;
};

} // namespace Ostrel::Drivers
