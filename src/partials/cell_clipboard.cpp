#include "partials/cell_clipboard.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "export/export_json.hpp"

#include <algorithm>
#include <climits>
#include <memory>

namespace Ostrel::Partials {

namespace {

// What one copy offers; kept alive while the clipboard may ask for it.
struct ClipboardContent {
    std::string text;
    std::string payload;
};

// The content last offered; the clear callback of an older owner finds no match.
ClipboardContent* owned_content = nullptr;

void drop_owned_content()
{
    delete owned_content;
    owned_content = nullptr;
}

void get_clipboard_content(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer owner)
{
    auto* content = static_cast<ClipboardContent*>(owner);
    if (content == nullptr || content != owned_content) {
        return;
    }
    if (info == 1) {
        gtk_selection_data_set(selection, gdk_atom_intern_static_string(CellClipboard::TARGET), 8,
                               reinterpret_cast<const guchar*>(content->payload.data()),
                               static_cast<gint>(content->payload.size()));
    } else {
        gtk_selection_data_set_text(selection, content->text.c_str(), -1);
    }
}

void clear_clipboard_content(GtkClipboard*, gpointer owner)
{
    if (owner != nullptr && owner == owned_content) {
        drop_owned_content();
    }
}

enum class ReaderState { START, UNQUOTED, QUOTED, AFTER_QUOTE };

class CSVReader {
public:
    CSVReader(gunichar delimiter, gunichar quote)
        : delimiter_(delimiter)
        , quote_(quote)
    {
    }

    bool read(const std::string& text)
    {
        const char* p = text.c_str();
        const char* end = p + text.size();
        bool last_was_line_end = false;
        while (p < end) {
            const gunichar c = g_utf8_get_char_validated(p, end - p);
            const char* next = (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
                                   ? p + 1
                                   : g_utf8_next_char(p);
            const gunichar ch = (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
                                    ? static_cast<unsigned char>(*p)
                                    : c;
            const bool line_end = ch == '\n' || ch == '\r';
            last_was_line_end = false;
            switch (state_) {
            case ReaderState::START:
                if (quote_ != 0 && ch == quote_) {
                    field_was_quoted_ = true;
                    state_ = ReaderState::QUOTED;
                } else if (ch == delimiter_) {
                    finish_field();
                } else if (line_end) {
                    next = finish_record(ch, next, end);
                    last_was_line_end = true;
                } else {
                    field_.append(p, static_cast<size_t>(next - p));
                    state_ = ReaderState::UNQUOTED;
                }
                break;
            case ReaderState::UNQUOTED:
                if (ch == delimiter_) {
                    finish_field();
                } else if (line_end) {
                    next = finish_record(ch, next, end);
                    last_was_line_end = true;
                } else {
                    field_.append(p, static_cast<size_t>(next - p));
                }
                break;
            case ReaderState::QUOTED:
                if (ch == quote_) {
                    if (next < end && g_utf8_get_char_validated(next, end - next) == quote_) {
                        field_.append(p, static_cast<size_t>(next - p));
                        next = g_utf8_next_char(next);
                    } else {
                        state_ = ReaderState::AFTER_QUOTE;
                    }
                } else {
                    field_.append(p, static_cast<size_t>(next - p));
                }
                break;
            case ReaderState::AFTER_QUOTE:
                if (ch == delimiter_) {
                    finish_field();
                } else if (line_end) {
                    next = finish_record(ch, next, end);
                    last_was_line_end = true;
                } else if (ch == ' ' || ch == '\t') {
                    // blanks after a closing quote are ignored
                } else {
                    return false;
                }
                break;
            }
            p = next;
        }
        if (state_ == ReaderState::QUOTED) {
            return false;
        }
        if (!last_was_line_end) {
            finish_record(0, end, end);
        }
        return true;
    }

    std::vector<CellValues> records;

private:
    void finish_field()
    {
        if (!field_was_quoted_ && g_ascii_strcasecmp(field_.c_str(), "NULL") == 0) {
            record_.emplace_back(std::nullopt);
        } else {
            record_.emplace_back(field_);
        }
        field_.clear();
        field_was_quoted_ = false;
        state_ = ReaderState::START;
    }

    const char* finish_record(gunichar line_end, const char* next, const char* end)
    {
        finish_field();
        records.push_back(std::move(record_));
        record_.clear();
        if (line_end == '\r' && next < end && *next == '\n') {
            return next + 1;
        }
        return next;
    }

    gunichar delimiter_;
    gunichar quote_;
    CellValues record_;
    std::string field_;
    bool field_was_quoted_ = false;
    ReaderState state_ = ReaderState::START;
};

long glyph_count(const std::string& text)
{
    return g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
}

std::string markdown_escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '|') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

void append_markdown_cell(std::string& out, const std::string& text, long width, bool right)
{
    const long pad = std::max(0L, width - glyph_count(text) - 1);
    if (right) {
        out.append(static_cast<size_t>(pad), ' ');
        out += markdown_escape(text);
        out += " |";
    } else {
        out += ' ';
        out += markdown_escape(text);
        out.append(static_cast<size_t>(pad), ' ');
        out += '|';
    }
}

} // namespace

std::string CellClipboard::encode(const CellValues& values, int32_t rows, int32_t cols)
{
    if (rows < 1 || cols < 1 || values.size() != static_cast<size_t>(rows) * static_cast<size_t>(cols)) {
        return {};
    }
    std::string out;
    for (int32_t r = 0; r < rows; ++r) {
        if (r > 0) {
            out += '\n';
        }
        for (int32_t c = 0; c < cols; ++c) {
            if (c > 0) {
                out += '\t';
            }
            const auto& value = values[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
            out += value ? *value : "NULL";
        }
    }
    return out;
}

std::optional<std::string> CellClipboard::encode_payload(const CellValues& values, const CellValues& binary_hex,
                                                         int32_t rows, int32_t cols)
{
    if (rows < 1 || cols < 1 || values.size() != static_cast<size_t>(rows) * static_cast<size_t>(cols) ||
        binary_hex.size() != values.size()) {
        return std::nullopt;
    }
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), "version");
    json_builder_add_int_value(builder.get(), 1);
    json_builder_set_member_name(builder.get(), "rowCount");
    json_builder_add_int_value(builder.get(), rows);
    json_builder_set_member_name(builder.get(), "columnCount");
    json_builder_add_int_value(builder.get(), cols);
    for (const auto* list : {&values, &binary_hex}) {
        json_builder_set_member_name(builder.get(), list == &values ? "values" : "binaryHex");
        json_builder_begin_array(builder.get());
        for (const auto& value : *list) {
            if (value) {
                json_builder_add_string_value(builder.get(), value->c_str());
            } else {
                json_builder_add_null_value(builder.get());
            }
        }
        json_builder_end_array(builder.get());
    }
    json_builder_end_object(builder.get());
    auto root = JsonGlib::builder_root(builder.get());
    return JsonGlib::to_compact_string(root.get());
}

bool CellClipboard::decode_payload(const std::string& payload, Block& block)
{
    block = Block{};
    auto parser = JsonGlib::parse(payload);
    if (!parser) {
        return false;
    }
    JsonNode* root = json_parser_get_root(parser.get());
    if (root == nullptr || !JSON_NODE_HOLDS_OBJECT(root)) {
        return false;
    }
    JsonObject* object = json_node_get_object(root);
    for (const char* member : {"version", "rowCount", "columnCount", "values"}) {
        if (!json_object_has_member(object, member)) {
            return false;
        }
    }
    auto number = [&](const char* member) -> int64_t {
        JsonNode* node = json_object_get_member(object, member);
        if (!JSON_NODE_HOLDS_VALUE(node)) {
            return 0;
        }
        const GType type = json_node_get_value_type(node);
        if (type == G_TYPE_INT64) {
            return json_node_get_int(node);
        }
        if (type == G_TYPE_DOUBLE) {
            return static_cast<int64_t>(json_node_get_double(node));
        }
        return 0;
    };
    const int64_t rows = number("rowCount");
    const int64_t cols = number("columnCount");
    const int64_t version = number("version");
    if (version != 1 || rows < 1 || cols < 1) {
        return false;
    }
    JsonNode* values_node = json_object_get_member(object, "values");
    if (!JSON_NODE_HOLDS_ARRAY(values_node)) {
        return false;
    }
    if (INT32_MAX / cols < rows) {
        return false;
    }
    JsonArray* values = json_node_get_array(values_node);
    const guint length = json_array_get_length(values);
    if (static_cast<int64_t>(length) != rows * cols) {
        return false;
    }
    Block out;
    out.values.reserve(length);
    for (guint i = 0; i < length; ++i) {
        JsonNode* element = json_array_get_element(values, i);
        if (JSON_NODE_HOLDS_NULL(element)) {
            out.values.emplace_back(std::nullopt);
        } else if (JSON_NODE_HOLDS_VALUE(element) && json_node_get_value_type(element) == G_TYPE_STRING) {
            out.values.emplace_back(json_node_get_string(element));
        } else {
            return false;
        }
    }
    out.binary_hex.assign(length, std::nullopt);
    if (json_object_has_member(object, "binaryHex")) {
        JsonNode* hex_node = json_object_get_member(object, "binaryHex");
        if (!JSON_NODE_HOLDS_ARRAY(hex_node)) {
            return false;
        }
        JsonArray* hex = json_node_get_array(hex_node);
        if (json_array_get_length(hex) != length) {
            return false;
        }
        for (guint i = 0; i < length; ++i) {
            JsonNode* element = json_array_get_element(hex, i);
            if (JSON_NODE_HOLDS_NULL(element)) {
                continue;
            }
            if (!JSON_NODE_HOLDS_VALUE(element) || json_node_get_value_type(element) != G_TYPE_STRING) {
                return false;
            }
            std::string digits = json_node_get_string(element);
            if (!SQLHelper::valid_hex(digits) || !out.values[i]) {
                return false;
            }
            out.binary_hex[i] = std::move(digits);
        }
    }
    out.rows = static_cast<int32_t>(rows);
    out.cols = static_cast<int32_t>(cols);
    block = std::move(out);
    return true;
}

void CellClipboard::set_cells(const Glib::RefPtr<Gtk::Clipboard>& clipboard, const std::string& text,
                              const CellValues& values, const CellValues& binary_hex, int32_t rows, int32_t cols)
{
    if (!clipboard) {
        g_warning("CellClipboard::set_cells: assertion '%s' failed", "clipboard != NULL");
        return;
    }
    auto payload = encode_payload(values, binary_hex, rows, cols);
    if (!payload) {
        clipboard->set_text(text);
        return;
    }
    static const GtkTargetEntry targets[] = {
        {const_cast<gchar*>("UTF8_STRING"), 0, 0},
        {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
        {const_cast<gchar*>("text/plain"), 0, 0},
        {const_cast<gchar*>("STRING"), 0, 0},
        {const_cast<gchar*>("TEXT"), 0, 0},
        {const_cast<gchar*>("COMPOUND_TEXT"), 0, 0},
        {const_cast<gchar*>(TARGET), 0, 1},
    };
    // The new content exists before the old one goes, so the clear callback
    // of the previous owner never sees an address that is now the new one's.
    auto* content = new ClipboardContent{text, std::move(*payload)};
    drop_owned_content();
    owned_content = content;
    if (gtk_clipboard_set_with_data(clipboard->gobj(), targets, G_N_ELEMENTS(targets), get_clipboard_content,
                                    clear_clipboard_content, content)) {
        gtk_clipboard_set_can_store(clipboard->gobj(), nullptr, 0);
    } else {
        if (owned_content == content) {
            drop_owned_content();
        }
        clipboard->set_text(text);
    }
}

bool CellClipboard::read_cells(const Glib::RefPtr<Gtk::Clipboard>& clipboard, Block& block, bool& malformed)
{
    block = Block{};
    malformed = false;
    if (!clipboard) {
        g_warning("CellClipboard::read_cells: assertion '%s' failed", "clipboard != NULL");
        return false;
    }
    // Only an owner that offers the target is asked for it: some programs
    // answer any target with their text.
    if (!gtk_clipboard_wait_is_target_available(clipboard->gobj(), gdk_atom_intern_static_string(TARGET))) {
        return false;
    }
    GtkSelectionData* data =
        gtk_clipboard_wait_for_contents(clipboard->gobj(), gdk_atom_intern_static_string(TARGET));
    if (data == nullptr) {
        return false;
    }
    const gint length = gtk_selection_data_get_length(data);
    if (length <= 0) {
        gtk_selection_data_free(data);
        return false;
    }
    const std::string payload(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                              static_cast<size_t>(length));
    gtk_selection_data_free(data);
    if (decode_payload(payload, block)) {
        return true;
    }
    malformed = true;
    block = Block{};
    return false;
}

bool CellClipboard::parse_csv(const std::string& text, gunichar delimiter, gunichar quote,
                              std::vector<CellValues>& records)
{
    CSVReader reader(delimiter, quote);
    const bool ok = reader.read(text);
    records = std::move(reader.records);
    return ok;
}

CellClipboard::DecodeResult CellClipboard::decode(const std::string& text, gunichar delimiter, gunichar quote,
                                                  Block& block)
{
    block = Block{};
    std::vector<CellValues> records;
    if (!parse_csv(text, delimiter, quote, records)) {
        return OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_MALFORMED;
    }
    if (records.empty()) {
        return OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_NOT_RECTANGULAR;
    }
    const size_t cols = records.front().size();
    Block out;
    for (auto& record : records) {
        if (record.size() != cols) {
            return OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_NOT_RECTANGULAR;
        }
        for (auto& value : record) {
            out.values.push_back(std::move(value));
        }
    }
    out.rows = static_cast<int32_t>(records.size());
    out.cols = static_cast<int32_t>(cols);
    out.binary_hex.assign(out.values.size(), std::nullopt);
    block = std::move(out);
    return OSTREL_PARTIALS_CELL_CLIPBOARD_DECODE_RESULT_OK;
}

std::string CellClipboard::escape_html(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '!': case '"': case '$': case '%': case '&': case '\'': case '+': case ',': case '<':
        case '=': case '>': case '@': case '[': case ']': case '`': case '{': case '}':
            out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string CellClipboard::encode_html(const SQLRowList& rows, const SQLColumnList& columns)
{
    std::string out = "<table>\n    <tr>\n";
    for (const auto& column : columns) {
        out += "        <th>" + escape_html(column->name) + "</th>\n";
    }
    out += "    </tr>";
    for (const auto& row : rows) {
        out += "\n    <tr>\n";
        for (const auto& column : columns) {
            const auto text = row->export_raw(static_cast<uint32_t>(column->index), true);
            out += "        <td>" + escape_html(text ? *text : std::string("NULL")) + "</td>\n";
        }
        out += "    </tr>";
    }
    out += "\n</table>";
    return out;
}

std::string CellClipboard::encode_markdown_table(const SQLRowList& rows, const SQLColumnList& columns)
{
    std::vector<std::vector<std::optional<std::string>>> cells;
    cells.reserve(rows.size());
    std::vector<long> widths;
    for (const auto& column : columns) {
        widths.push_back(glyph_count(column->name));
    }
    for (const auto& row : rows) {
        auto& line = cells.emplace_back();
        for (size_t c = 0; c < columns.size(); ++c) {
            line.push_back(row->export_raw(static_cast<uint32_t>(columns[c]->index), false));
            if (line.back()) {
                widths[c] = std::max(widths[c], glyph_count(*line.back()));
            }
        }
    }
    for (auto& width : widths) {
        width += 2;
    }
    std::string out = "|";
    for (size_t c = 0; c < columns.size(); ++c) {
        append_markdown_cell(out, columns[c]->name, widths[c], false);
    }
    out += "\n|";
    for (size_t c = 0; c < columns.size(); ++c) {
        out.append(static_cast<size_t>(widths[c]), '-');
        out += '|';
    }
    for (const auto& line : cells) {
        out += "\n|";
        for (size_t c = 0; c < columns.size(); ++c) {
            append_markdown_cell(out, line[c].value_or(""), widths[c], columns[c]->is_numeric());
        }
    }
    return out;
}

std::string CellClipboard::encode_as(const SQLRowList& rows, const SQLColumnList& columns, Format format)
{
    SQLRowList present;
    for (const auto& row : rows) {
        if (row) {
            present.push_back(row);
        }
    }
    SQLColumnList cols;
    for (const auto& column : columns) {
        if (column) {
            cols.push_back(column);
        }
    }
    if (present.empty() || cols.empty()) {
        return {};
    }
    switch (format) {
    case OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_JSON:
        return present.size() == 1 ? Export::ExportJson::get_json_line(present.front(), cols)
                                   : Export::ExportJson::get_json_lines(present, cols);
    case OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_HTML:
        return encode_html(present, cols);
    case OSTREL_PARTIALS_CELL_CLIPBOARD_FORMAT_MARKDOWN_TABLE:
        return encode_markdown_table(present, cols);
    }
    g_assert_not_reached();
    return {};
}

} // namespace Ostrel::Partials
