#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_row.hpp"

#include <memory>
#include <string>

namespace Ostrel::Export {

// Rows of a result as the program's JSON text: an array of objects, one per
// row, one member per column in column order, members indented by four
// spaces and braces by two. Stateless; any thread.
class ExportJson {
public:
    ExportJson() = delete;

    // "[\n", the rows text, "\n]".
    static std::string get_json_lines(const SQLRowList& rows, const SQLColumnList& columns);
    // The objects of all rows joined by ",\n"; empty for no rows.
    static std::string get_json_rows(const SQLRowList& rows, const SQLColumnList& columns);
    // The object of one row.
    static std::string get_json_line(const std::shared_ptr<SQLRow>& row, const SQLColumnList& columns);
    // The JSON string literal of the text; U+001F always leaves escaped.
    static std::string to_json_string(const std::string& text);

private:
    static std::vector<std::string> get_json_keys(const SQLColumnList& columns);
    static void append_json_line(std::string& out, const SQLRow& row, const SQLColumnList& columns,
                                 const std::vector<std::string>& keys);
};

} // namespace Ostrel::Export
