#include "services/theme_file.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "utils.hpp"

#include <glib.h>
#include <json-glib/json-glib.h>

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace Ostrel::Services {

namespace {

// Current key = older key; the first entry wins for a current key.
constexpr std::pair<const char*, const char*> aliases[] = {
    {"EditorCommentText", "SQLComment"},
    {"EditorNumberText", "SQLNumber"},
    {"EditorSingleQuotedText", "SQLSingleQuote"},
    {"EditorDoubleQuotedText", "SQLDoubleQuote"},
    {"EditorBacktickQuotedText", "SQLBacktickQuote"},
    {"EditorBracketQuotedText", "SQLBracketQuote"},
    {"EditorKeywordText", "SQLKeyword"},
    {"EditorIdentifierText", "SQLIdentifier"},
    {"EditorFunctionText", "SQLFunction"},
    {"EditorCurrentQueryBackground", "SQLCurrentQuery"},
    {"EditorSelectionBackground", "SQLSelectedTextBackground"},
    {"EditorErrorBackground", "SQLErrorHighlight"},
    {"EditorMatchingBracketBackground", "SQLErrorHighlight"},
    {"EditorInvisibleCharacterText", "SQLInvisibleCharacter"},
    {"EditorText", "SQLOther"},
    {"GridOddRowBackground", "GridAlternatingRowBackgroundOdd"},
    {"GridEvenRowBackground", "GridAlternatingRowBackgroundEven"},
    {"GridRowHeaderForeground", "GridLineNumbers"},
    {"GridRowHeaderForeground", "GridRowNumbers"},
    {"GridInactiveSelectionText", "GridTextInactive"},
    {"GridAccessoryForeground", "GridTextAlternating"},
    {"SearchResultCountText", "GridTextAlternating"},
    {"GridPlaceholderText", "GridTextPlaceholder"},
    {"GridCellSelectionBorder", "GridCellSelection"},
    {"GridCellSelectionBorder", "GridSelection"},
    {"ContentDeletedRowBackground", "GridDeleted"},
    {"AppNotificationErrorBackground", "GridDeleted"},
    {"AppConnectionStatusErrorBackground", "GridDeleted"},
    {"AppConnectionStatusDisconnectedBackground", "GridDeleted"},
    {"SpatialPreviewGeometryStroke", "GridDeleted"},
    {"ContentModifiedBackground", "GridModified"},
    {"AppNotificationWarningBackground", "GridModified"},
    {"AppConnectionStatusReconnectingBackground", "GridModified"},
    {"SpatialPreviewPolygonFill2", "GridModified"},
    {"ContentInsertedBackground", "GridAdded"},
    {"AppNotificationSuccessBackground", "GridAdded"},
    {"AppPluginUpdateText", "GridAdded"},
    {"SpatialPreviewPolygonFill1", "GridAdded"},
    {"GridDropdownText", "GridRowBool"},
    {"GridDateTimeText", "GridRowDateTime"},
    {"GridNumberText", "GridRowNumber"},
    {"GridText", "GridRowString"},
    {"GridLinkText", "GridRowInteger"},
    {"AppControlBorder", "AppBorder"},
    {"AppWelcomeButtonBackground", "AppWelcomeButton"},
    {"AppInputValidBackground", "AppPassed"},
    {"AppInputInvalidBackground", "AppFailed"},
    {"AppConnectionStatusBorder", "AppTitleBorder"},
    {"AppConnectionStatusDefaultBackground", "AppTitleBorder"},
    {"AppTabSelectedBackground", "AppTabActive"},
    {"AppTabSelectedWindowInactiveBackground", "AppTabActiveInactiveWindow"},
    {"AppTabBackground", "AppTabInactive"},
    {"AppTabHoverBackground", "AppTabInactive"},
    {"AppTabSelectedBarInactiveText", "AppTabTitleInactive"},
    {"AppTabSelectedWindowInactiveText", "AppTabTitleWindowInactive"},
    {"AppTabUnselectedText", "AppTabForeground"},
    {"AppConnectionColorPreset1", "AppStatusBarColor1"},
    {"AppConnectionColorPreset2", "AppStatusBarColor2"},
    {"AppConnectionColorPreset3", "AppStatusBarColor3"},
    {"AppConnectionColorPreset4", "AppStatusBarColor4"},
    {"AppConnectionColorPreset5", "AppStatusBarColor5"},
    {"AppChartPaletteColor1", "AppChartColor1"},
    {"AppChartPaletteColor2", "AppChartColor2"},
    {"AppChartPaletteColor3", "AppChartColor3"},
    {"AppChartPaletteColor4", "AppChartColor4"},
    {"AppChartPaletteColor5", "AppChartColor5"},
    {"SpatialPreviewPolygonFill3", "GridPolygon"},
};
static_assert(std::size(aliases) == 67);

std::string trimmed(const std::string& text)
{
    return std::string(Utils::trim_ascii(text));
}

std::optional<std::string> string_member(JsonObject* object, const char* name)
{
    JsonNode* node = json_object_get_member(object, name);
    if (!node || JSON_NODE_TYPE(node) != JSON_NODE_VALUE || json_node_get_value_type(node) != G_TYPE_STRING)
        return std::nullopt;
    const char* text = json_node_get_string(node);
    return std::string(text ? text : "");
}

// A legacy record: scalar members as text, null members left out.
ThemeRecord flat_object(JsonObject* object)
{
    ThemeRecord record;
    GList* members = json_object_get_members(object);
    for (GList* item = members; item; item = item->next) {
        const char* name = static_cast<const char*>(item->data);
        JsonNode* node = json_object_get_member(object, name);
        if (JSON_NODE_HOLDS_NULL(node))
            continue;
        if (!JSON_NODE_HOLDS_VALUE(node)) {
            g_list_free(members);
            throw ThemeFile::invalid(std::string("The theme value '") + name + "' must be text.");
        }
        GType type = json_node_get_value_type(node);
        std::string text;
        if (type == G_TYPE_STRING) {
            text = json_node_get_string(node);
        } else if (type == G_TYPE_INT64) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%" G_GINT64_FORMAT, json_node_get_int(node));
            text = buffer;
        } else if (type == G_TYPE_DOUBLE) {
            char buffer[G_ASCII_DTOSTR_BUF_SIZE];
            text = g_ascii_formatd(buffer, sizeof buffer, "%.17g", json_node_get_double(node));
        } else if (type == G_TYPE_BOOLEAN) {
            text = json_node_get_boolean(node) ? "True" : "False";
        } else {
            continue;
        }
        record[name] = text;
    }
    g_list_free(members);
    return record;
}

} // namespace

const std::array<const char*, 80> ThemeFile::COLOR_KEYS = {
    "EditorCommentText", "EditorNumberText", "EditorSingleQuotedText", "EditorDoubleQuotedText",
    "EditorBacktickQuotedText", "EditorBracketQuotedText", "EditorKeywordText", "EditorIdentifierText",
    "EditorFunctionText", "EditorCurrentQueryBackground", "EditorSelectionBackground", "EditorErrorBackground",
    "EditorMatchingBracketBackground", "EditorInvisibleCharacterText", "EditorText", "JSONKeyText",
    "GridSeparator", "GridOddRowBackground", "GridEvenRowBackground", "GridRowHeaderForeground",
    "GridInactiveSelectionText", "GridAccessoryForeground", "GridPlaceholderText", "GridCellSelectionBorder",
    "GridCellSelectionBackground", "ContentDeletedRowBackground", "ContentModifiedBackground",
    "ContentInsertedBackground", "GridDropdownText", "GridDateTimeText", "GridNumberText", "GridText",
    "GridLinkText", "GridIconCellText", "GridHeaderText", "GridRowDetailText", "AppWindowBackground",
    "AppContentBackground", "AppSidebarBackground", "AppSeparator", "AppControlBorder", "AppControlBackground",
    "AppWelcomeButtonBackground", "AppInputValidBackground", "AppInputInvalidBackground",
    "AppNotificationSuccessBackground", "AppNotificationWarningBackground", "AppNotificationErrorBackground",
    "AppPluginUpdateText", "AppLogText", "AppQueryMessageText", "SearchResultCountText",
    "AppConnectionStatusBorder", "AppConnectionStatusDefaultBackground", "AppConnectionStatusErrorBackground",
    "AppConnectionStatusDisconnectedBackground", "AppConnectionStatusReconnectingBackground",
    "AppTabSelectedBackground", "AppTabSelectedWindowInactiveBackground", "AppTabBackground",
    "AppTabHoverBackground", "AppTabSelectedBarInactiveText", "AppTabSelectedWindowInactiveText",
    "AppTabUnselectedText", "AppTabButtonHoverBackground", "AppConnectionColorPreset1",
    "AppConnectionColorPreset2", "AppConnectionColorPreset3", "AppConnectionColorPreset4",
    "AppConnectionColorPreset5", "AppChartPaletteColor1", "AppChartPaletteColor2", "AppChartPaletteColor3",
    "AppChartPaletteColor4", "AppChartPaletteColor5", "SpatialPreviewGeometryStroke",
    "SpatialPreviewPolygonFill1", "SpatialPreviewPolygonFill2", "SpatialPreviewPolygonFill3",
    "GridHeaderBackground",
};

const std::array<const char*, 2> ThemeFile::DROPPED_KEYS = {"GridRowOther", "GridExpandedCellText"};

GQuark ThemeFile::error_quark()
{
    return g_quark_from_static_string("ostrel-services-theme-file-error-quark");
}

Glib::Error ThemeFile::invalid(const std::string& message)
{
    return Glib::Error(error_quark(), OSTREL_SERVICES_THEME_FILE_ERROR_INVALID, message);
}

std::string ThemeFile::strip_trailing_commas(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            out += c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == ',') {
            std::size_t next = i + 1;
            while (next < text.size() && Utils::is_ascii_space(text[next]))
                ++next;
            if (next < text.size() && (text[next] == '}' || text[next] == ']'))
                continue;
        }
        out += c;
    }
    return out;
}

bool ThemeFile::is_color_name(const std::string& key)
{
    for (const char* color : COLOR_KEYS)
        if (key == color)
            return true;
    if (key == "GridRowOther")
        return true;
    for (const auto& [current, legacy] : aliases)
        if (key == legacy)
            return true;
    return false;
}

ThemeRecord ThemeFile::normalize(const ThemeRecord& theme)
{
    ThemeRecord result = theme;
    for (const auto& [current, legacy] : aliases) {
        auto found = theme.find(legacy);
        if (found != theme.end() && !result.count(current))
            result[current] = found->second;
    }
    for (const auto& [current, legacy] : aliases)
        result.erase(legacy);
    for (const char* dropped : DROPPED_KEYS)
        result.erase(dropped);
    return result;
}

void ThemeFile::put_theme(ThemeRecordList& themes, const ThemeRecord& theme)
{
    auto name = theme.find("name");
    for (auto& existing : themes) {
        auto other = existing.find("name");
        bool same = name == theme.end() ? other == existing.end()
                                         : other != existing.end() && other->second == name->second;
        if (same) {
            existing = theme;
            return;
        }
    }
    themes.push_back(theme);
}

ThemeRecordList ThemeFile::parse_import(const std::string& content)
{
    std::string text = strip_trailing_commas(content);
    JsonGlib::ParserPtr parser(json_parser_new());
    GError* error = nullptr;
    if (!json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()), &error))
        throw Glib::Error(error);
    JsonNode* root = json_parser_get_root(parser.get());
    ThemeRecordList result;

    if (root && JSON_NODE_HOLDS_ARRAY(root)) {
        JsonArray* array = json_node_get_array(root);
        guint length = json_array_get_length(array);
        for (guint i = 0; i < length; ++i) {
            JsonNode* element = json_array_get_element(array, i);
            if (!JSON_NODE_HOLDS_OBJECT(element))
                continue;
            ThemeRecord record = flat_object(json_node_get_object(element));
            auto name = record.find("name");
            if (name == record.end() || trimmed(name->second).empty())
                continue;
            put_theme(result, normalize(record));
        }
        return result;
    }
    if (!root || !JSON_NODE_HOLDS_OBJECT(root))
        throw invalid("The theme file must contain a theme object or an array of flat theme records.");

    JsonObject* object = json_node_get_object(root);
    auto name = string_member(object, "name");
    if (!name || trimmed(*name).empty())
        throw invalid("The theme object must contain a non-empty string 'name'.");
    auto base = string_member(object, "base");
    std::string base_value = base ? Utils::ascii_lower(trimmed(*base)) : std::string();
    if (base_value != "light" && base_value != "dark")
        throw invalid("The theme object must contain a 'base' of 'light' or 'dark'.");
    JsonNode* colors = json_object_get_member(object, "colors");
    if (!colors || !JSON_NODE_HOLDS_OBJECT(colors))
        throw invalid("The theme object must contain a 'colors' object.");

    ThemeRecord record;
    JsonObject* color_object = json_node_get_object(colors);
    GList* members = json_object_get_members(color_object);
    for (GList* item = members; item; item = item->next) {
        std::string key = static_cast<const char*>(item->data);
        if (key == "name" || key == "base")
            continue;
        auto value = string_member(color_object, key.c_str());
        if (!value) {
            g_list_free(members);
            throw invalid("The theme color '" + key + "' must be a string.");
        }
        record[key] = *value;
    }
    g_list_free(members);
    if (record.empty())
        throw invalid("The theme 'colors' object must contain at least one color entry.");

    members = json_object_get_members(object);
    for (GList* item = members; item; item = item->next) {
        std::string key = static_cast<const char*>(item->data);
        if (key == "name" || key == "base" || key == "colors" || record.count(key) || is_color_name(key))
            continue;
        JsonNode* node = json_object_get_member(object, key.c_str());
        if (JSON_NODE_HOLDS_OBJECT(node) || JSON_NODE_HOLDS_ARRAY(node))
            record[key] = JsonGlib::to_compact_string(node);
        else if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING)
            record[key] = json_node_get_string(node);
    }
    g_list_free(members);
    record["name"] = *name;
    record["base"] = base_value;
    result.push_back(normalize(record));
    return result;
}

} // namespace Ostrel::Services
