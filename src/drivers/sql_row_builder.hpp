#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_row.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Ostrel {

// Builds the rows of one result set.
//
// A driver reading a result adds each row's cells in column order (one cell
// per column of `cols`, the cell of the column with index i being the i-th
// added) and then finishes the row. The rows it hands out are ordinary
// SQLRow objects sharing `cols`; the builder keeps their stored values
// compactly, so that a million-row result costs little more than its text.
//
// A builder is used by one thread at a time; the rows it made may move to
// another thread with the finished result, as any row does.
class SQLRowBuilder {
public:
    explicit SQLRowBuilder(std::shared_ptr<SQLColumnList> cols);
    ~SQLRowBuilder();
    SQLRowBuilder(const SQLRowBuilder&) = delete;
    SQLRowBuilder& operator=(const SQLRowBuilder&) = delete;

    // The next cell is SQL NULL.
    void add_null();
    // The next cell holds `text` in the form `type`.
    void add_text(std::string_view text, SQLFieldType type = SQL_FIELD_TYPE_TEXT, bool mysql_binary = false);
    // The next cell holds `bytes` as hexadecimal digits (form SQL_FIELD_TYPE_HEX).
    void add_hex(std::string_view bytes, bool mysql_binary = false);
    // The next cell is `field` as it stands (document values, kinds, keys);
    // the row keeps this very object.
    void add_field(std::shared_ptr<SQLField> field);

    // The row of the cells added since the last call. Columns without a cell
    // read as having no field; cells beyond the columns are dropped.
    std::shared_ptr<SQLRow> finish_row();

    // The columns the rows share.
    const std::shared_ptr<SQLColumnList>& columns() const { return cols_; }

private:
    struct State;
    std::shared_ptr<SQLColumnList> cols_;
    std::unique_ptr<State> state_;
};

} // namespace Ostrel
