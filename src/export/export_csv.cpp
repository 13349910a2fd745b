#include "export/export_csv.hpp"

#include "drivers/sql_helper_names.hpp"
#include "models/setting_enums.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"

namespace Ostrel::Export {

std::string unichar_to_string(gunichar c)
{
    char buffer[8];
    const int length = g_unichar_to_utf8(c, buffer);
    return std::string(buffer, static_cast<size_t>(length));
}

namespace {

template <class Enum>
Enum in_range(Enum value, size_t count)
{
    const auto n = static_cast<int>(value);
    return n >= 0 && static_cast<size_t>(n) < count ? value : static_cast<Enum>(0);
}

bool contains(const std::string& text, gunichar c)
{
    return text.find(unichar_to_string(c)) != std::string::npos;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty() || from == to) {
        return text;
    }
    return SQLHelper::replace_bytes(text, from, to);
}

// Calls `append_field` for each column, with the delimiter between fields.
template <class AppendField>
void append_fields(std::string& out, const CSVOptions& options, const SQLColumnList& columns,
                   AppendField append_field)
{
    const std::string delimiter = unichar_to_string(options.delimiter);
    bool first = true;
    for (const auto& column : columns) {
        if (!column) {
            continue;
        }
        if (!first) {
            out += delimiter;
        }
        first = false;
        append_field(*column);
    }
}

} // namespace

CSVOptions CSVEncoder::get_setting_options()
{
    auto delimiter = static_cast<Models::CSVDelimiter>(0);
    auto swap = static_cast<Models::CSVSwap>(0);
    auto line_break = static_cast<Models::CSVLineBreak>(0);
    auto decimal = static_cast<Models::CSVDecimal>(0);
    if (auto service = Services::SettingService::instance(); service && service->settings) {
        const auto& settings = *service->settings;
        delimiter = in_range(settings.get_export_csv_delimiter(), Models::csv_delimiter_values().size());
        swap = in_range(settings.get_export_csv_swap(), Models::csv_swap_values().size());
        line_break = in_range(settings.get_export_csv_line_break(), Models::csv_line_break_values().size());
        decimal = in_range(settings.get_export_csv_decimal_delimiter(), Models::csv_decimal_values().size());
    }
    CSVOptions options;
    options.bare_null = true;
    options.delimiter = static_cast<unsigned char>(Models::csv_delimiter_to_char(delimiter));
    options.quote_char = static_cast<unsigned char>(Models::csv_swap_quote_char(swap));
    options.quote_string = unichar_to_string(options.quote_char);
    options.quote_doubled = options.quote_string + options.quote_string;
    options.quote_always = Models::csv_swap_is_always(swap);
    options.line_break = Models::csv_line_break_to_chars(line_break);
    options.decimal_mark_char = static_cast<unsigned char>(Models::csv_decimal_to_char(decimal));
    options.decimal_mark_string = unichar_to_string(options.decimal_mark_char);
    return options;
}

std::string CSVEncoder::with_decimal_mark(const CSVOptions& options, const std::string& value, const SQLColumn& column)
{
    if (!column.is_numeric() || options.decimal_mark_char == '.') {
        return value;
    }
    return replace_all(value, ".", options.decimal_mark_string);
}

bool CSVEncoder::get_have_quote(const CSVOptions& options, const std::string& text)
{
    return options.quote_always || contains(text, options.delimiter) || contains(text, options.quote_char) ||
           SQLHelper::has_new_line(text);
}

bool CSVEncoder::needs_rewrite(const CSVOptions& options, const std::string& text, const SQLColumn& column)
{
    return (options.decimal_mark_char != '.' && column.is_numeric()) ||
           text.find(options.quote_string) != std::string::npos ||
           (options.use_space && SQLHelper::has_new_line(text));
}

std::string CSVEncoder::get_field(const CSVOptions& options, const std::optional<std::string>& value,
                                  const SQLColumn& column)
{
    std::string text = value ? *value : (options.use_empty ? std::string() : std::string("NULL"));
    if (needs_rewrite(options, text, column)) {
        text = with_decimal_mark(options, text, column);
        text = replace_all(text, options.quote_string, options.quote_doubled);
        if (options.use_space) {
            text = SQLHelper::replace_new_line(text, " ");
        }
    }
    if (get_have_quote(options, text)) {
        return options.quote_string + text + options.quote_string;
    }
    return text;
}

void CSVEncoder::append_field(std::string& out, const CSVOptions& options, const std::optional<std::string>& value,
                              const SQLColumn& column)
{
    if (!value && !options.use_empty && options.bare_null) {
        out += "NULL";
        return;
    }
    out += get_field(options, value, column);
}

void CSVEncoder::append_row(std::string& out, const CSVOptions& options, const SQLRow& row,
                            const SQLColumnList& columns)
{
    append_fields(out, options, columns, [&](const SQLColumn& column) {
        append_field(out, options, row.export_raw(static_cast<uint32_t>(column.index), false), column);
    });
}

std::string CSVEncoder::get_header(const CSVOptions& options, const SQLColumnList& columns)
{
    std::string out;
    append_fields(out, options, columns,
                  [&](const SQLColumn& column) { out += get_field(options, column.name, column); });
    return out;
}

std::string CSVEncoder::to_string(const CSVOptions& options, const SQLRowList& rows, const SQLColumnList& columns)
{
    std::string out;
    if (options.use_header) {
        out += get_header(options, columns);
        out += options.line_break;
    }
    for (const auto& row : rows) {
        if (!row) {
            continue;
        }
        append_row(out, options, *row, columns);
        out += options.line_break;
    }
    return out;
}

} // namespace Ostrel::Export
