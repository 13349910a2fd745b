#include "models/setting_model.hpp"

#include "models/json_object_reader.hpp"

#include <glib.h>

#include <cmath>
#include <limits>
#include <utility>

namespace Ostrel::Models {

namespace {

using Text = std::optional<std::string>;
using List = std::optional<SettingStringList>;
using TablePtr = std::shared_ptr<SettingStringTable>;
using ThemesPtr = std::shared_ptr<SettingThemeTable>;

// The variant alternative that holds the values of each kind.
std::size_t alternative_of(SettingKind kind)
{
    switch (kind) {
    case SettingKind::Int:
    case SettingKind::Enum:
        return 0;
    case SettingKind::Int64:
        return 1;
    case SettingKind::Boolean:
        return 2;
    case SettingKind::Double:
        return 3;
    case SettingKind::String:
        return 4;
    case SettingKind::StringList:
        return 5;
    case SettingKind::StringTable:
        return 6;
    case SettingKind::ThemeTable:
        return 7;
    }
    return 0;
}

bool holds_value_of(JsonNode* node, GType type)
{
    return node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == type;
}

bool is_enum_member(GType type, int64_t number)
{
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
    bool found = number >= std::numeric_limits<int>::min() &&
                 number <= std::numeric_limits<int>::max() &&
                 g_enum_get_value(klass, static_cast<int>(number)) != nullptr;
    g_type_class_unref(klass);
    return found;
}

// The member number of an enumeration spelled by nick or by value name.
std::optional<int32_t> enum_member_from_text(GType type, const char* text)
{
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
    const GEnumValue* value = g_enum_get_value_by_nick(klass, text);
    if (!value)
        value = g_enum_get_value_by_name(klass, text);
    std::optional<int32_t> number;
    if (value)
        number = value->value;
    g_type_class_unref(klass);
    return number;
}

// The value a JSON member gives a key of this kind; none when the member's
// type does not suit the key.
std::optional<SettingValue> value_from_node(const SettingKeyInfo& info, JsonNode* node)
{
    switch (info.kind) {
    case SettingKind::Int:
        if (holds_value_of(node, G_TYPE_INT64)) {
            gint64 number = json_node_get_int(node);
            if (number >= std::numeric_limits<int32_t>::min() &&
                number <= std::numeric_limits<int32_t>::max())
                return SettingValue(std::in_place_type<int32_t>, static_cast<int32_t>(number));
        }
        return std::nullopt;
    case SettingKind::Int64:
        if (holds_value_of(node, G_TYPE_INT64))
            return SettingValue(std::in_place_type<int64_t>, json_node_get_int(node));
        return std::nullopt;
    case SettingKind::Boolean:
        if (holds_value_of(node, G_TYPE_BOOLEAN))
            return SettingValue(std::in_place_type<bool>, json_node_get_boolean(node) != FALSE);
        return std::nullopt;
    case SettingKind::Double:
        if (holds_value_of(node, G_TYPE_DOUBLE) || holds_value_of(node, G_TYPE_INT64))
            return SettingValue(std::in_place_type<double>, json_node_get_double(node));
        return std::nullopt;
    case SettingKind::Enum:
        if (holds_value_of(node, G_TYPE_INT64)) {
            gint64 number = json_node_get_int(node);
            if (number < std::numeric_limits<int32_t>::min() ||
                number > std::numeric_limits<int32_t>::max())
                number = std::numeric_limits<int32_t>::min(); // no member: refused below
            return SettingValue(std::in_place_type<int32_t>, static_cast<int32_t>(number));
        }
        if (holds_value_of(node, G_TYPE_STRING)) {
            if (auto number = enum_member_from_text(info.enum_type(), json_node_get_string(node)))
                return SettingValue(std::in_place_type<int32_t>, *number);
        }
        return std::nullopt;
    case SettingKind::String:
        if (node && JSON_NODE_HOLDS_NULL(node))
            return SettingValue(std::in_place_type<Text>);
        if (holds_value_of(node, G_TYPE_STRING)) {
            const gchar* text = json_node_get_string(node);
            return SettingValue(std::in_place_type<Text>, std::string(text ? text : ""));
        }
        return std::nullopt;
    case SettingKind::StringList:
        if (node && JSON_NODE_HOLDS_NULL(node))
            return SettingValue(std::in_place_type<List>);
        if (node && JSON_NODE_HOLDS_ARRAY(node)) {
            SettingStringList list;
            JsonArray* array = json_node_get_array(node);
            for (guint i = 0; i < json_array_get_length(array); ++i) {
                JsonNode* element = json_array_get_element(array, i);
                if (holds_value_of(element, G_TYPE_STRING))
                    list.emplace_back(json_node_get_string(element));
            }
            return SettingValue(std::in_place_type<List>, std::move(list));
        }
        return std::nullopt;
    case SettingKind::StringTable:
        // A member of any other type empties the table.
        return SettingValue(SettingModel::node_to_string_table(node));
    case SettingKind::ThemeTable: {
        ThemesPtr themes = SettingModel::new_theme_table();
        if (node && JSON_NODE_HOLDS_OBJECT(node)) {
            JsonObject* object = json_node_get_object(node);
            GList* members = json_object_get_members(object);
            for (GList* m = members; m; m = m->next) {
                const char* theme_id = static_cast<const char*>(m->data);
                (*themes)[theme_id] =
                    *SettingModel::node_to_string_table(json_object_get_member(object, theme_id));
            }
            g_list_free(members);
        }
        return SettingValue(std::move(themes));
    }
    }
    return std::nullopt;
}

// Built-in AI vendors and the key holding each one's default model.
struct VendorKey {
    const char* vendor_id;
    SettingModel::Key key;
};

constexpr VendorKey builtin_vendors[] = {
    {"openai", SettingModel::Key::openai_default_model},
    {"anthropic", SettingModel::Key::anthropic_default_model},
    {"deepseek", SettingModel::Key::deepseek_default_model},
    {"google_ai", SettingModel::Key::google_ai_default_model},
    {"github_copilot", SettingModel::Key::github_copilot_default_model},
    {"codex_cli", SettingModel::Key::codex_cli_default_model},
    {"ollama", SettingModel::Key::ollama_default_model},
    {"openrouter", SettingModel::Key::openrouter_default_model},
    {"claude_cli", SettingModel::Key::claude_cli_default_model},
};

std::string utf8_lower(const std::string& text)
{
    gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = lowered ? lowered : "";
    g_free(lowered);
    return result;
}

bool is_custom_vendor(const std::string& lowered_id)
{
    return lowered_id.rfind("custom_", 0) == 0 || lowered_id.rfind("acp_", 0) == 0;
}

} // namespace

const std::vector<SettingKeyInfo>& SettingModel::keys()
{
#define OSTREL_INFO_INT(id, key, initial) \
    {key, SettingKind::Int, nullptr, SettingValue(std::in_place_type<int32_t>, initial)},
#define OSTREL_INFO_INT64(id, key, initial) \
    {key, SettingKind::Int64, nullptr, SettingValue(std::in_place_type<int64_t>, initial)},
#define OSTREL_INFO_BOOL(id, key, initial) \
    {key, SettingKind::Boolean, nullptr, SettingValue(std::in_place_type<bool>, initial)},
#define OSTREL_INFO_DOUBLE(id, key, initial) \
    {key, SettingKind::Double, nullptr, SettingValue(std::in_place_type<double>, initial)},
#define OSTREL_INFO_ENUM(id, key, type, initial, get_type) \
    {key, SettingKind::Enum, &get_type, SettingValue(std::in_place_type<int32_t>, initial)},
#define OSTREL_INFO_STRING(id, key, initial) \
    {key, SettingKind::String, nullptr, SettingValue(std::in_place_type<Text>, std::string(initial))},
#define OSTREL_INFO_LIST(id, key) \
    {key, SettingKind::StringList, nullptr, SettingValue(std::in_place_type<List>)},
#define OSTREL_INFO_TABLE(id, key) \
    {key, SettingKind::StringTable, nullptr, SettingValue(TablePtr())},
#define OSTREL_INFO_THEMES(id, key) \
    {key, SettingKind::ThemeTable, nullptr, SettingValue(ThemesPtr())},
    static const std::vector<SettingKeyInfo> table = {
        OSTREL_SETTING_MODEL_KEYS(OSTREL_INFO_INT, OSTREL_INFO_INT64, OSTREL_INFO_BOOL,
                                  OSTREL_INFO_DOUBLE, OSTREL_INFO_ENUM, OSTREL_INFO_STRING,
                                  OSTREL_INFO_LIST, OSTREL_INFO_TABLE, OSTREL_INFO_THEMES)};
#undef OSTREL_INFO_INT
#undef OSTREL_INFO_INT64
#undef OSTREL_INFO_BOOL
#undef OSTREL_INFO_DOUBLE
#undef OSTREL_INFO_ENUM
#undef OSTREL_INFO_STRING
#undef OSTREL_INFO_LIST
#undef OSTREL_INFO_TABLE
#undef OSTREL_INFO_THEMES
    return table;
}

std::optional<SettingModel::Key> SettingModel::find_key(std::string_view name)
{
    const auto& table = keys();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (name == table[i].name)
            return static_cast<Key>(i);
    }
    return std::nullopt;
}

SettingModel::SettingModel()
{
    const auto& table = keys();
    for (std::size_t i = 0; i < key_count; ++i)
        values_[i] = table[i].initial;
    set_themes(new_theme_table());
    set_built_in_theme_overrides(new_theme_table());
    set_repository_theme_overrides(new_theme_table());
    set_sync_dump_options(std::make_shared<SettingStringTable>());
    set_connection_tags(std::make_shared<SettingStringTable>());
}

std::shared_ptr<SettingModel> SettingModel::create()
{
    auto settings = std::make_shared<SettingModel>();
    settings->set_window_origin_x(-1);
    settings->set_window_origin_y(-1);
    settings->set_window_width(800);
    settings->set_window_height(600);
    settings->set_query_pane_position(240);
    settings->set_structure_pane_position(240);
    settings->set_metrics_board_sidebar_position(200);
    settings->set_open_tab_mode(1);
    settings->set_recent_matched_keywords(SettingStringList());
    settings->set_query_states(SettingStringList());
    settings->set_shared_folder_paths(SettingStringList());
    settings->set_expanded_folders(SettingStringList());
    settings->set_custom_vendor_models(std::make_shared<SettingStringTable>());
    return settings;
}

std::shared_ptr<SettingModel> SettingModel::get_defaults()
{
    auto settings = create();
    settings->set_theme_color_key_version(1);
    settings->set_workspace_right_pane_position(800);
    return settings;
}

std::shared_ptr<SettingModel> SettingModel::from_json_object(JsonObject* object)
{
    auto settings = std::make_shared<SettingModel>();
    if (!object)
        return settings;
    const auto& table = keys();
    GList* members = json_object_get_members(object);
    for (GList* m = members; m; m = m->next) {
        const char* name = static_cast<const char*>(m->data);
        std::optional<Key> key = find_key(name);
        if (!key)
            continue;
        std::optional<SettingValue> value =
            value_from_node(table[index(*key)], json_object_get_member(object, name));
        if (value)
            settings->set_property(name, *value);
    }
    g_list_free(members);
    return settings;
}

std::shared_ptr<SettingModel> SettingModel::from_json_string(const std::string& text,
                                                             std::string* error)
{
    return JsonObjectReader::read_model<SettingModel>(text, error);
}

std::string SettingModel::to_json_string() const
{
    const auto& table = keys();
    JsonGlib::BuilderPtr builder(json_builder_new());
    JsonBuilder* b = builder.get();
    json_builder_begin_object(b);
    for (std::size_t i = 0; i < key_count; ++i) {
        const SettingKeyInfo& info = table[i];
        const SettingValue& value = values_[i];
        switch (info.kind) {
        case SettingKind::Int:
        case SettingKind::Enum:
            if (value == info.initial)
                break;
            json_builder_set_member_name(b, info.name);
            json_builder_add_int_value(b, std::get<int32_t>(value));
            break;
        case SettingKind::Int64:
            if (value == info.initial)
                break;
            json_builder_set_member_name(b, info.name);
            json_builder_add_int_value(b, std::get<int64_t>(value));
            break;
        case SettingKind::Boolean:
            if (value == info.initial)
                break;
            json_builder_set_member_name(b, info.name);
            json_builder_add_boolean_value(b, std::get<bool>(value));
            break;
        case SettingKind::Double: {
            double number = std::get<double>(value);
            // JSON has no spelling for NaN or the infinities.
            if (value == info.initial || !std::isfinite(number))
                break;
            json_builder_set_member_name(b, info.name);
            json_builder_add_double_value(b, number);
            break;
        }
        case SettingKind::String: {
            const Text& text = std::get<Text>(value);
            if (!text)
                break;
            json_builder_set_member_name(b, info.name);
            json_builder_add_string_value(b, text->c_str());
            break;
        }
        case SettingKind::StringList: {
            const List& list = std::get<List>(value);
            if (!list)
                break;
            json_builder_set_member_name(b, info.name);
            json_builder_begin_array(b);
            for (const std::string& item : *list)
                json_builder_add_string_value(b, item.c_str());
            json_builder_end_array(b);
            break;
        }
        case SettingKind::StringTable:
            json_builder_set_member_name(b, info.name);
            json_builder_add_value(b, string_table_to_node(std::get<TablePtr>(value).get()).release());
            break;
        case SettingKind::ThemeTable: {
            json_builder_set_member_name(b, info.name);
            json_builder_begin_object(b);
            if (const ThemesPtr& themes = std::get<ThemesPtr>(value)) {
                for (const auto& [theme_id, entries] : *themes) {
                    json_builder_set_member_name(b, theme_id.c_str());
                    json_builder_add_value(b, string_table_to_node(&entries).release());
                }
            }
            json_builder_end_object(b);
            break;
        }
        }
    }
    json_builder_end_object(b);
    JsonGlib::NodePtr root = JsonGlib::builder_root(b);
    return JsonGlib::to_compact_string(root.get());
}

const SettingValue* SettingModel::get_property(std::string_view name) const
{
    std::optional<Key> key = find_key(name);
    if (!key)
        return nullptr;
    return &values_[index(*key)];
}

bool SettingModel::set_property(std::string_view name, const SettingValue& value)
{
    std::string key_name(name);
    std::optional<Key> key = find_key(name);
    if (!key) {
        g_warning("The setting \"%s\" does not exist.", key_name.c_str());
        return false;
    }
    const SettingKeyInfo& info = keys()[index(*key)];
    if (value.index() != alternative_of(info.kind)) {
        g_warning("The setting \"%s\" cannot hold a value of that kind.", key_name.c_str());
        return false;
    }
    if (info.kind == SettingKind::Enum && !is_enum_member(info.enum_type(), std::get<int32_t>(value))) {
        g_warning("%d is not a value of the setting \"%s\".", std::get<int32_t>(value),
                  key_name.c_str());
        return false;
    }
    if (info.kind == SettingKind::StringList)
        store_list(*key, std::get<List>(value));
    else
        store(*key, value);
    return true;
}

void SettingModel::store(Key key, SettingValue value)
{
    SettingValue& current = values_[index(key)];
    if (current == value)
        return;
    current = std::move(value);
    signal_notify_.emit(keys()[index(key)].name);
}

void SettingModel::store_list(Key key, const std::optional<SettingStringList>& value)
{
    List& current = std::get<List>(values_[index(key)]);
    if (&current == &value)
        return;
    current = value;
    signal_notify_.emit(keys()[index(key)].name);
}

int32_t SettingModel::get_sql_editor_font_size() const
{
    int32_t size = get_editor_font_size();
    return size >= 9 && size <= 100 ? size : 12;
}

int32_t SettingModel::get_sql_editor_tab_width_spaces() const
{
    int32_t width = get_TabWidthSpaces();
    return width > 1 && width <= 8 && width % 2 == 0 ? width : 4;
}

double SettingModel::get_valid_left_sidebar_padding() const
{
    double padding = get_left_sidebar_padding();
    if (padding > 5.0)
        return 5.0;
    if (padding < 0.0)
        return 0.0;
    return padding;
}

int64_t SettingModel::get_valid_estimated_row_count_threshold() const
{
    int64_t threshold = get_estimated_row_count_threshold();
    return threshold < 0 ? 1000000 : threshold;
}

std::string SettingModel::get_default_model_for_vendor(const std::string& vendor_id) const
{
    std::string lowered = utf8_lower(vendor_id);
    for (const VendorKey& vendor : builtin_vendors) {
        if (lowered == vendor.vendor_id) {
            const Text& model = std::get<Text>(values_[index(vendor.key)]);
            return model.value_or(std::string());
        }
    }
    if (is_custom_vendor(lowered)) {
        if (const TablePtr& models = get_custom_vendor_models()) {
            auto found = models->find(lowered);
            if (found != models->end())
                return found->second;
        }
    }
    return {};
}

void SettingModel::set_default_model_for_vendor(const std::string& vendor_id, const std::string& model)
{
    std::string lowered = utf8_lower(vendor_id);
    for (const VendorKey& vendor : builtin_vendors) {
        if (lowered == vendor.vendor_id) {
            store(vendor.key, SettingValue(std::in_place_type<Text>, model));
            return;
        }
    }
    if (!is_custom_vendor(lowered))
        return;
    if (!get_custom_vendor_models())
        set_custom_vendor_models(std::make_shared<SettingStringTable>());
    (*get_custom_vendor_models())[lowered] = model;
}

JsonGlib::NodePtr SettingModel::string_table_to_node(const SettingStringTable* table)
{
    JsonObject* object = json_object_new();
    if (table) {
        for (const auto& [name, text] : *table)
            json_object_set_string_member(object, name.c_str(), text.c_str());
    }
    JsonNode* node = json_node_new(JSON_NODE_OBJECT);
    json_node_take_object(node, object);
    return JsonGlib::NodePtr(node);
}

std::shared_ptr<SettingStringTable> SettingModel::node_to_string_table(JsonNode* node)
{
    auto table = std::make_shared<SettingStringTable>();
    if (!node || !JSON_NODE_HOLDS_OBJECT(node))
        return table;
    JsonObject* object = json_node_get_object(node);
    GList* members = json_object_get_members(object);
    for (GList* m = members; m; m = m->next) {
        const char* name = static_cast<const char*>(m->data);
        JsonNode* member = json_object_get_member(object, name);
        if (holds_value_of(member, G_TYPE_STRING))
            (*table)[name] = json_node_get_string(member);
    }
    g_list_free(members);
    return table;
}

std::shared_ptr<SettingThemeTable> SettingModel::new_theme_table()
{
    return std::make_shared<SettingThemeTable>();
}

bool SettingModel::is_theme_table(std::string_view key)
{
    return key == "themes" || key == "built-in-theme-overrides" ||
           key == "repository-theme-overrides";
}

} // namespace Ostrel::Models
