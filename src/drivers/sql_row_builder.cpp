#include "drivers/sql_row_builder.hpp"

#include <vector>

namespace Ostrel {

struct SQLRowBuilder::State {
    std::vector<std::shared_ptr<SQLField>> cells;
};

namespace {

void append_hex(std::string& out, std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    out.reserve(out.size() + bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0f]);
    }
}

} // namespace

SQLRowBuilder::SQLRowBuilder(std::shared_ptr<SQLColumnList> cols)
    : cols_(cols ? std::move(cols) : std::make_shared<SQLColumnList>()), state_(std::make_unique<State>())
{
    state_->cells.reserve(cols_->size());
}

SQLRowBuilder::~SQLRowBuilder() = default;

void SQLRowBuilder::add_null()
{
    state_->cells.push_back(SQLField::create(std::nullopt));
}

void SQLRowBuilder::add_text(std::string_view text, SQLFieldType type, bool mysql_binary)
{
    auto field = SQLField::create(std::string(text));
    field->type = type;
    field->mysql_binary = mysql_binary;
    state_->cells.push_back(std::move(field));
}

void SQLRowBuilder::add_hex(std::string_view bytes, bool mysql_binary)
{
    std::string hex;
    append_hex(hex, bytes);
    add_text(hex, SQL_FIELD_TYPE_HEX, mysql_binary);
}

void SQLRowBuilder::add_field(std::shared_ptr<SQLField> field)
{
    state_->cells.push_back(field ? std::move(field) : SQLField::create(std::nullopt));
}

std::shared_ptr<SQLRow> SQLRowBuilder::finish_row()
{
    auto row = SQLRow::create();
    row->cols = cols_;
    const size_t count = std::min(state_->cells.size(), cols_->size());
    row->fields.reserve(count);
    for (size_t i = 0; i < count; ++i)
        row->fields.set(static_cast<uint32_t>((*cols_)[i]->index), std::move(state_->cells[i]));
    state_->cells.clear();
    return row;
}

} // namespace Ostrel
