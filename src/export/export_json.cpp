#include "export/export_json.hpp"

#include "drivers/sql_helper_names.hpp"
#include "utils.hpp"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <cctype>

namespace Ostrel::Export {

std::string ExportJson::to_json_string(const std::string& text)
{
    JsonNode* node = json_node_new(JSON_NODE_VALUE);
    json_node_set_string(node, text.c_str());
    gchar* literal = json_to_string(node, FALSE);
    json_node_free(node);
    std::string out = literal ? literal : "\"\"";
    g_free(literal);
    return SQLHelper::replace_bytes(out, "\x1f", "\\u001f");
}

std::vector<std::string> ExportJson::get_json_keys(const SQLColumnList& columns)
{
    std::vector<std::string> keys;
    keys.reserve(columns.size());
    for (const auto& column : columns) {
        keys.push_back("    " + to_json_string(column ? column->name : std::string()) + ": ");
    }
    return keys;
}

void ExportJson::append_json_line(std::string& out, const SQLRow& row, const SQLColumnList& columns,
                                  const std::vector<std::string>& keys)
{
    out += "  {\n";
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& column = columns[i];
        if (i > 0) {
            out += ",\n";
        }
        out += keys[i];
        const auto text = column ? row.export_raw(static_cast<uint32_t>(column->index), false) : std::nullopt;
        if (!text) {
            out += "null";
        } else if (column->is_numeric()) {
            out += Utils::remove_leading_zeroes(*text);
        } else if (column->is_bool()) {
            std::string lower = *text;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            out += (lower == "0" || lower == "false" || lower == "f") ? "false" : "true";
        } else {
            out += to_json_string(*text);
        }
    }
    out += "\n  }";
}

std::string ExportJson::get_json_rows(const SQLRowList& rows, const SQLColumnList& columns)
{
    const auto keys = get_json_keys(columns);
    std::string out;
    bool first = true;
    for (const auto& row : rows) {
        if (!row) {
            continue;
        }
        if (!first) {
            out += ",\n";
        }
        first = false;
        append_json_line(out, *row, columns, keys);
    }
    return out;
}

std::string ExportJson::get_json_lines(const SQLRowList& rows, const SQLColumnList& columns)
{
    return "[\n" + get_json_rows(rows, columns) + "\n]";
}

std::string ExportJson::get_json_line(const std::shared_ptr<SQLRow>& row, const SQLColumnList& columns)
{
    if (!row) {
        g_warning("ExportJson::get_json_line: assertion '%s' failed", "row != NULL");
        return {};
    }
    std::string out;
    append_json_line(out, *row, columns, get_json_keys(columns));
    return out;
}

} // namespace Ostrel::Export
