#include "drivers/sql_row_builder.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_row_cells.hpp"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <new>
#include <vector>

namespace Ostrel {

namespace {

constexpr size_t alignment = alignof(SQLRow);
// Blocks of rows start small, so a result of a few rows stays small, and
// grow to this size.
constexpr size_t first_chunk_capacity = 2 * 1024;
constexpr size_t chunk_capacity = 256 * 1024;

constexpr size_t aligned(size_t size)
{
    return (size + alignment - 1) & ~(alignment - 1);
}

constexpr size_t row_bytes = aligned(sizeof(SQLRow));

// A run of memory holding rows and their compact cells one after another.
// Every row made in it shares the chunk's ownership, so the chunk goes when
// its last row does; it then destroys its rows.
class RowChunk {
public:
    explicit RowChunk(size_t capacity)
        : data_(static_cast<char*>(std::malloc(capacity))), capacity_(capacity)
    {
        if (!data_)
            throw std::bad_alloc();
    }
    ~RowChunk()
    {
        size_t at = 0;
        while (at < used_) {
            auto* row = std::launder(reinterpret_cast<SQLRow*>(data_ + at));
            const auto* cells = reinterpret_cast<const SQLCompactCells*>(data_ + at + row_bytes);
            const size_t record = aligned(row_bytes + cells->size());
            row->~SQLRow();
            at += record;
        }
        std::free(data_);
    }
    RowChunk(const RowChunk&) = delete;
    RowChunk& operator=(const RowChunk&) = delete;

    size_t room() const { return capacity_ - used_; }
    // Space for a row and `cells` bytes of cells; the caller constructs the
    // row there at once.
    char* take(size_t cells)
    {
        char* at = data_ + used_;
        used_ += aligned(row_bytes + cells);
        return at;
    }

private:
    char* data_;
    size_t capacity_;
    size_t used_ = 0;
};

template <typename T>
void store(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

struct SQLRowBuilder::State {
    std::shared_ptr<RowChunk> chunk;
    size_t next_capacity = first_chunk_capacity;
    // The row being built: its text, the end of each cell's text, NULL marks
    // and attribute bytes.
    std::string text;
    std::vector<uint32_t> ends;
    std::vector<uint8_t> nulls;
    std::vector<uint8_t> attributes;
    // Bits set in any attribute byte of the row.
    uint8_t attribute_bits = 0;
    std::vector<std::pair<uint32_t, std::shared_ptr<SQLField>>> objects;

    void add(uint8_t attribute, bool null)
    {
        ends.push_back(static_cast<uint32_t>(text.size()));
        nulls.push_back(null ? 1 : 0);
        attributes.push_back(attribute);
        attribute_bits = static_cast<uint8_t>(attribute_bits | attribute);
    }
    void clear()
    {
        text.clear();
        ends.clear();
        nulls.clear();
        attributes.clear();
        attribute_bits = 0;
        objects.clear();
    }
};

SQLRowBuilder::SQLRowBuilder(std::shared_ptr<SQLColumnList> cols)
    : cols_(cols ? std::move(cols) : std::make_shared<SQLColumnList>()), state_(std::make_unique<State>())
{
    state_->ends.reserve(cols_->size());
    state_->nulls.reserve(cols_->size());
    state_->attributes.reserve(cols_->size());
}

SQLRowBuilder::~SQLRowBuilder() = default;

void SQLRowBuilder::add_null()
{
    state_->add(0, true);
}

void SQLRowBuilder::add_text(std::string_view text, SQLFieldType type, bool mysql_binary)
{
    state_->text.append(text);
    state_->add(static_cast<uint8_t>(type | (mysql_binary ? SQLCompactCells::MYSQL_BINARY : 0)), false);
}

void SQLRowBuilder::add_hex(std::string_view bytes, bool mysql_binary)
{
    SQLHelper::append_hex(state_->text, bytes);
    state_->add(static_cast<uint8_t>(SQL_FIELD_TYPE_HEX | (mysql_binary ? SQLCompactCells::MYSQL_BINARY : 0)), false);
}

void SQLRowBuilder::add_field(std::shared_ptr<SQLField> field)
{
    const auto key = static_cast<uint32_t>(state_->ends.size());
    state_->objects.emplace_back(key, field ? std::move(field) : SQLField::create(std::nullopt));
    state_->add(SQLCompactCells::NO_FIELD, true);
}

std::shared_ptr<SQLRow> SQLRowBuilder::finish_row()
{
    State& s = *state_;
    // Cells beyond the columns are dropped; a column whose index is not its
    // position cannot be addressed by position, so such a row keeps objects.
    size_t count = std::min(s.ends.size(), cols_->size());
    bool by_position = count <= 0xffff;
    for (size_t i = 0; i < count && by_position; ++i)
        by_position = (*cols_)[i] && (*cols_)[i]->index == static_cast<int32_t>(i);
    if (!by_position) {
        auto row = SQLRow::create();
        row->cols = cols_;
        for (size_t i = 0; i < count; ++i) {
            const auto& column = (*cols_)[i];
            if (!column || column->index < 0)
                continue;
            const auto key = static_cast<uint32_t>(column->index);
            std::shared_ptr<SQLField> field;
            for (auto& object : s.objects)
                if (object.first == i)
                    field = object.second;
            if (!field) {
                const uint32_t begin = i == 0 ? 0 : s.ends[i - 1];
                field = SQLField::create(s.nulls[i] ? std::nullopt
                                                    : std::optional<std::string>(s.text.substr(begin, s.ends[i] - begin)));
                field->type = static_cast<SQLFieldType>(s.attributes[i] & SQLCompactCells::TYPE_MASK);
                field->mysql_binary = s.attributes[i] & SQLCompactCells::MYSQL_BINARY;
            }
            row->fields.set(key, std::move(field));
        }
        s.clear();
        return row;
    }

    const size_t text_bytes = count ? s.ends[count - 1] : 0;
    const uint8_t code = SQLCompactCells::offsets_code_for(text_bytes);
    const uint8_t forms = s.attribute_bits == 0                             ? SQLCompactCells::FORMS_NONE
                          : (s.attribute_bits & ~SQLCompactCells::TYPE_MASK) ? SQLCompactCells::FORMS_ATTRIBUTES
                                                                             : SQLCompactCells::FORMS_TYPES;
    const size_t cells_size = SQLCompactCells::size_for(count, text_bytes, forms, code);
    const size_t record = aligned(row_bytes + cells_size);
    if (!s.chunk || s.chunk->room() < record) {
        s.chunk = std::make_shared<RowChunk>(std::max(s.next_capacity, record));
        s.next_capacity = std::min(s.next_capacity * 2, chunk_capacity);
    }
    char* at = s.chunk->take(cells_size);

    auto* cells = reinterpret_cast<SQLCompactCells*>(at + row_bytes);
    cells->count = static_cast<uint16_t>(count);
    cells->flags = static_cast<uint8_t>(code | forms);
    cells->reserved = 0;
    auto* offsets = const_cast<unsigned char*>(cells->offsets());
    const size_t width = SQLCompactCells::offset_width_of(code);
    for (size_t i = 0; i <= count; ++i) {
        const uint32_t value = i == 0 ? 0 : s.ends[i - 1];
        unsigned char* to = offsets + i * width;
        if (width == 1)
            *to = static_cast<unsigned char>(value);
        else if (width == 2)
            store(to, static_cast<uint16_t>(value));
        else
            store(to, value);
    }
    auto* nulls = const_cast<unsigned char*>(cells->null_bits());
    std::fill(nulls, nulls + (count + 7) / 8, 0);
    for (size_t i = 0; i < count; ++i)
        if (s.nulls[i])
            nulls[i / 8] = static_cast<unsigned char>(nulls[i / 8] | (1u << (i % 8)));
    auto* form_bytes = const_cast<unsigned char*>(cells->forms());
    if (forms == SQLCompactCells::FORMS_ATTRIBUTES) {
        std::copy(s.attributes.begin(), s.attributes.begin() + static_cast<ptrdiff_t>(count), form_bytes);
    } else if (forms == SQLCompactCells::FORMS_TYPES) {
        std::fill(form_bytes, form_bytes + (count + 3) / 4, 0);
        for (size_t i = 0; i < count; ++i)
            form_bytes[i / 4] = static_cast<unsigned char>(form_bytes[i / 4] | (s.attributes[i] << (2 * (i % 4))));
    }
    std::memcpy(const_cast<char*>(cells->text()), s.text.data(), text_bytes);

    auto* row = new (at) SQLRow();
    // The map finds the block right after itself.
    if (reinterpret_cast<char*>(&row->fields + 1) != at + row_bytes)
        g_error("SQLRowBuilder: the cells of a row must follow its field map");
    row->cols = cols_;
    row->fields.use_compact_block();
    for (auto& [key, field] : s.objects)
        if (key < count)
            row->fields.set(key, std::move(field));
    s.clear();
    return std::shared_ptr<SQLRow>(s.chunk, row);
}

} // namespace Ostrel
