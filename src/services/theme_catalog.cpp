#include "services/theme_catalog.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "resource_bundle.hpp"
#include "services/theme_repository.hpp"
#include "utils.hpp"

#include <glib.h>
#include <glibmm/error.h>
#include <json-glib/json-glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <set>

namespace Ostrel::Services {

using Models::SettingModel;

namespace {

// The palettes shipped with the program, in the resource bundle's "themes/".
std::string read_shipped_palette(const std::string& file_name)
{
    return read_resource("themes/" + file_name);
}

using PaletteTable = std::map<std::string, std::shared_ptr<const ThemePalette>>;

struct CatalogState {
    std::optional<PaletteTable> palettes;
    // The shipped palettes already read (or found unreadable) since the
    // table was made.
    std::set<std::string> shipped_read;
    ThemeCatalog::RepositoryList repositories;
    bool repositories_set = false;
    ThemeCatalog::PaletteReader reader = read_shipped_palette;
    ThemeCatalog::ColorParser color_parser;
};

CatalogState& state()
{
    static CatalogState instance;
    return instance;
}

PaletteTable& palette_table()
{
    auto& s = state();
    if (!s.palettes) {
        s.palettes.emplace();
        s.shipped_read.clear();
    }
    return *s.palettes;
}

// The file of a shipped palette, or "" for other ids.
std::string shipped_palette_file(const std::string& id)
{
    if (id == "Light")
        return "light.json";
    if (id == "Dark")
        return "dark.json";
    if (id == "export:light")
        return "defaults-light.json";
    if (id == "export:dark")
        return "defaults-dark.json";
    for (const char* built_in : ThemeCatalog::BUILT_IN_IDS)
        if (id == built_in)
            return std::string(built_in + 8) + ".json";
    return "";
}

std::string trimmed(const std::string& text)
{
    return std::string(Utils::trim_ascii(text));
}

std::string casefold(const std::string& text)
{
    gchar* folded = g_utf8_casefold(text.c_str(), -1);
    std::string result = folded ? folded : "";
    g_free(folded);
    return result;
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool is_built_in_id(const std::string& id)
{
    for (const char* built_in : ThemeCatalog::BUILT_IN_IDS)
        if (id == built_in)
            return true;
    return false;
}

std::optional<std::string> lookup(const ThemeRecord* record, const std::string& key)
{
    if (!record)
        return std::nullopt;
    auto it = record->find(key);
    if (it == record->end())
        return std::nullopt;
    return it->second;
}

const ThemeRecord* table_entry(const std::shared_ptr<Models::SettingThemeTable>& table, const std::string& id)
{
    if (!table)
        return nullptr;
    auto it = table->find(id);
    return it == table->end() ? nullptr : &it->second;
}

bool is_hex(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isxdigit(c); });
}

} // namespace

const std::array<const char*, 5> ThemeCatalog::BUILT_IN_IDS = {
    "builtin:silver-dark", "builtin:jade-dark", "builtin:polaris-dark", "builtin:sunset-dark",
    "builtin:sunset-light",
};

// ---- Palettes and colour texts ----------------------------------------------------

void ThemeCatalog::set_palette_reader(PaletteReader reader)
{
    state().reader = reader ? std::move(reader) : PaletteReader(read_shipped_palette);
}

void ThemeCatalog::reset_palettes()
{
    state().palettes.reset();
    if (state().repositories_set)
        set_repositories(state().repositories);
}

std::shared_ptr<const ThemePalette> ThemeCatalog::get_palette(const std::string& id)
{
    auto& table = palette_table();
    auto it = table.find(id);
    // A shipped palette is read the first time it is asked for: start-up
    // needs one or two of them.
    if (it == table.end() && state().shipped_read.insert(id).second) {
        const std::string file = shipped_palette_file(id);
        if (!file.empty()) {
            load_palette(id, file);
            it = table.find(id);
        }
    }
    return it == table.end() ? nullptr : it->second;
}

void ThemeCatalog::load_palette(const std::string& id, const std::string& file_name)
{
    std::string text;
    try {
        text = state().reader(file_name);
    } catch (const Glib::Error& e) {
        g_warning("Unable to load theme %s: %s", file_name.c_str(), e.what().c_str());
        return;
    }
    std::string error;
    auto parser = JsonGlib::parse(text, &error);
    JsonNode* root = parser ? json_parser_get_root(parser.get()) : nullptr;
    if (!parser || !root || !JSON_NODE_HOLDS_OBJECT(root)) {
        g_warning("Unable to load theme %s: %s", file_name.c_str(),
                  error.empty() ? "the palette is not a JSON object" : error.c_str());
        return;
    }
    JsonObject* object = json_node_get_object(root);
    auto string_of = [](JsonNode* node) -> std::optional<std::string> {
        if (node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING)
            return std::string(json_node_get_string(node));
        return std::nullopt;
    };
    auto palette = std::make_shared<ThemePalette>();
    auto name = string_of(json_object_get_member(object, "name"));
    palette->name = name.value_or(id);
    palette->dark = string_of(json_object_get_member(object, "base")) != std::optional<std::string>("light");
    palette->version = string_of(json_object_get_member(object, "version"));
    JsonNode* author = json_object_get_member(object, "author");
    if (author && JSON_NODE_HOLDS_OBJECT(author))
        palette->author = JsonGlib::to_compact_string(author);
    else
        palette->author = string_of(author);
    JsonNode* colors = json_object_get_member(object, "colors");
    if (colors && JSON_NODE_HOLDS_OBJECT(colors)) {
        JsonObject* color_object = json_node_get_object(colors);
        GList* members = json_object_get_members(color_object);
        for (GList* item = members; item; item = item->next) {
            const char* key = static_cast<const char*>(item->data);
            if (auto value = string_of(json_object_get_member(color_object, key)))
                palette->colors[key] = *value;
        }
        g_list_free(members);
    }
    palette_table()[id] = std::move(palette);
}

ThemeColor ThemeCatalog::get_cell_selection_background_default(bool dark)
{
    return *parse_color(std::string(dark ? "#0077AE" : "#00A5FE"));
}

ThemeColor ThemeCatalog::get_export_default(const std::string& key, bool dark)
{
    if (auto palette = get_palette(dark ? "export:dark" : "export:light")) {
        auto it = palette->colors.find(key);
        if (it != palette->colors.end()) {
            if (auto color = parse_color(it->second))
                return *color;
        }
    }
    return dark ? ThemeColor{1, 1, 1, 1} : ThemeColor{0, 0, 0, 1};
}

void ThemeCatalog::set_color_parser(ColorParser parser)
{
    state().color_parser = std::move(parser);
}

std::optional<ThemeColor> ThemeCatalog::parse_color(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string value = trimmed(*text);
    if (!value.empty() && value[0] != '#' && (value.size() == 6 || value.size() == 8) && is_hex(value))
        value = "#" + value;
    if (!value.empty() && value[0] == '#' && (value.size() == 7 || value.size() == 9)) {
        uint32_t n = 0;
        for (std::size_t i = 1; i < value.size(); ++i) {
            int digit = g_ascii_xdigit_value(value[i]);
            if (digit < 0)
                return std::nullopt;
            n = n * 16 + static_cast<uint32_t>(digit);
        }
        ThemeColor color;
        color.red = ((n >> 16) & 0xFF) / 255.0;
        color.green = ((n >> 8) & 0xFF) / 255.0;
        color.blue = (n & 0xFF) / 255.0;
        color.alpha = value.size() == 9 ? (n >> 24) / 255.0 : 1.0;
        return color;
    }
    if (state().color_parser)
        return state().color_parser(value);
    return std::nullopt;
}

std::optional<ThemeColor> ThemeCatalog::parse_toolkit_color(const std::string& text)
{
    if (text.size() == 7 && text[0] == '#' && is_hex(text.substr(1)))
        return parse_color(text);
    if (state().color_parser)
        return state().color_parser(text);
    return std::nullopt;
}

std::string ThemeCatalog::format_color(const ThemeColor& color)
{
    auto channel = [](double value) {
        long n = std::lround(value * 255.0);
        return static_cast<unsigned>(std::clamp(n, 0L, 255L));
    };
    char buffer[16];
    unsigned alpha = channel(color.alpha);
    if (alpha == 255)
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", channel(color.red), channel(color.green),
                      channel(color.blue));
    else
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", alpha, channel(color.red),
                      channel(color.green), channel(color.blue));
    return buffer;
}

// ---- Lookups -------------------------------------------------------------------

bool ThemeCatalog::is_system(const std::string& id)
{
    return id == "Light" || id == "Dark";
}

bool ThemeCatalog::is_custom(const SettingModel& settings, const std::string& id)
{
    return !is_system(id) && table_entry(settings.get_themes(), id) != nullptr;
}

bool ThemeCatalog::is_built_in(const SettingModel& settings, const std::string& id)
{
    return is_built_in_id(id) && !is_custom(settings, id);
}

bool ThemeCatalog::is_repository(const SettingModel& settings, const std::string& id)
{
    return starts_with(id, "repo:") && !is_custom(settings, id) && get_palette(id) != nullptr;
}

bool ThemeCatalog::has_palette(const SettingModel& settings, const std::string& id)
{
    if (is_custom(settings, id) || is_repository(settings, id))
        return true;
    if (is_system(id) || is_built_in_id(id))
        return get_palette(id) != nullptr;
    return false;
}

bool ThemeCatalog::is_dark(const SettingModel& settings, const std::string& id)
{
    if (is_custom(settings, id)) {
        auto base = lookup(table_entry(settings.get_themes(), id), "base");
        return !base || Utils::ascii_lower(trimmed(*base)) != "light";
    }
    auto palette = get_palette(id);
    return palette ? palette->dark : true;
}

std::string ThemeCatalog::get_name(const SettingModel& settings, const std::string& id)
{
    if (is_custom(settings, id)) {
        auto name = lookup(table_entry(settings.get_themes(), id), "name");
        return name && !name->empty() ? *name : id;
    }
    auto palette = get_palette(id);
    return palette ? palette->name : id;
}

std::string ThemeCatalog::resolve(const SettingModel& settings, bool system_dark)
{
    std::string id = settings.get_theme_id().value_or("Auto");
    if (id != "Auto" && has_palette(settings, id))
        return id;
    auto fallback = system_dark ? settings.get_default_dark_theme() : settings.get_default_light_theme();
    if (fallback && has_palette(settings, *fallback) && is_dark(settings, *fallback) == system_dark)
        return *fallback;
    return system_dark ? "Dark" : "Light";
}

const ThemeRecord* ThemeCatalog::get_overrides(const SettingModel& settings, const std::string& id)
{
    if (is_built_in(settings, id))
        return table_entry(settings.get_built_in_theme_overrides(), id);
    if (is_repository(settings, id))
        return table_entry(settings.get_repository_theme_overrides(), id);
    return table_entry(settings.get_themes(), id);
}

std::optional<ThemeColor> ThemeCatalog::get_baseline(const SettingModel& settings, const std::string& id,
                                                     const std::string& key)
{
    std::string palette_id = is_custom(settings, id) ? (is_dark(settings, id) ? "Dark" : "Light") : id;
    auto palette = get_palette(palette_id);
    if (!palette)
        return std::nullopt;
    auto it = palette->colors.find(key);
    if (it == palette->colors.end())
        return std::nullopt;
    return parse_color(it->second);
}

std::optional<ThemeColor> ThemeCatalog::get_color(const SettingModel& settings, const std::string& id,
                                                  const std::string& key)
{
    const ThemeRecord* overrides = get_overrides(settings, id);
    if (auto color = parse_color(lookup(overrides, key)))
        return color;
    if (overrides && key == "GridHeaderBackground")
        if (auto color = parse_color(lookup(overrides, "AppContentBackground")))
            return color;
    if (key == "AppLogText" && is_custom(settings, id))
        if (auto color = parse_color(lookup(table_entry(settings.get_themes(), id), "EditorText")))
            return color;
    return get_baseline(settings, id, key);
}

ThemeRecord ThemeCatalog::get_snapshot(const SettingModel& settings, const std::string& id)
{
    ThemeRecord record;
    if (is_custom(settings, id)) {
        record = ThemeFile::copy(*table_entry(settings.get_themes(), id));
    } else {
        if (auto palette = get_palette(id))
            record = palette->colors;
        if (const ThemeRecord* overrides = get_overrides(settings, id)) {
            for (const auto& [key, value] : *overrides) {
                if (key == "name" || key == "base")
                    continue;
                if (is_system(id) && !parse_color(value))
                    continue;
                record[key] = value;
            }
        }
        if (auto header = get_color(settings, id, "GridHeaderBackground"))
            record["GridHeaderBackground"] = format_color(*header);
    }
    record = ThemeFile::normalize(record);
    record["name"] = get_name(settings, id);
    auto base = record.find("base");
    if (base == record.end() || trimmed(base->second).empty())
        record["base"] = is_dark(settings, id) ? "dark" : "light";
    return record;
}

std::string ThemeCatalog::get_revision(const SettingModel& settings, const std::string& id)
{
    std::string revision = id;
    if (const ThemeRecord* overrides = get_overrides(settings, id))
        for (const auto& [key, value] : *overrides)
            revision += "\n" + key + "=" + value;
    return revision;
}

// ---- Repositories ------------------------------------------------------------------

void ThemeCatalog::set_repositories(RepositoryList repositories)
{
    auto& table = palette_table();
    for (auto it = table.begin(); it != table.end();)
        it = starts_with(it->first, "repo:") ? table.erase(it) : std::next(it);
    state().repositories = std::move(repositories);
    state().repositories_set = true;
    for (const auto& repository : state().repositories) {
        if (!repository)
            continue;
        for (const auto& theme : repository->get_themes()) {
            auto palette = std::make_shared<ThemePalette>();
            palette->name = lookup(&theme, "name").value_or("");
            auto base = lookup(&theme, "base");
            palette->dark = !base || Utils::ascii_lower(trimmed(*base)) != "light";
            palette->version = lookup(&theme, "version");
            palette->author = lookup(&theme, "author");
            palette->colors = theme;
            table[ThemeRepository::theme_id(repository->get_name(), palette->name)] = std::move(palette);
        }
    }
}

ThemeCatalog::RepositoryPtr ThemeCatalog::find_repository(const std::string& name)
{
    for (const auto& repository : state().repositories)
        if (repository && repository->get_name() == name)
            return repository;
    return nullptr;
}

// ---- Writes --------------------------------------------------------------------------

std::shared_ptr<ThemeCatalog::ThemeTable> ThemeCatalog::copy_tables(const std::shared_ptr<ThemeTable>& tables)
{
    if (!tables)
        return SettingModel::new_theme_table();
    return std::make_shared<ThemeTable>(*tables);
}

std::optional<std::string> ThemeCatalog::find_custom_by_name(const SettingModel& settings, const std::string& name)
{
    const auto& themes = settings.get_themes();
    if (!themes)
        return std::nullopt;
    for (const auto& [id, record] : *themes)
        if (is_custom(settings, id) && get_name(settings, id) == name)
            return id;
    return std::nullopt;
}

std::string ThemeCatalog::get_available_id(const SettingModel& settings, const std::string& name)
{
    const auto& themes = settings.get_themes();
    auto taken = [&](const std::string& id) { return themes && themes->count(id); };
    if (!is_system(name) && !is_built_in_id(name) && name != "Auto" && !starts_with(name, "repo:") && !taken(name))
        return name;
    std::string stem = "custom:" + name;
    std::string candidate = stem;
    for (int number = 2; taken(candidate) || is_built_in_id(candidate); ++number)
        candidate = stem + ":" + std::to_string(number);
    return candidate;
}

std::vector<std::string> ThemeCatalog::add_or_replace_custom(SettingModel& settings, const ThemeRecordList& records)
{
    std::vector<std::string> ids;
    for (const auto& source : records) {
        ThemeRecord record = ThemeFile::copy(source);
        std::string name = lookup(&record, "name").value_or("");
        if (auto base = lookup(&record, "base")) {
            std::string value = Utils::ascii_lower(trimmed(*base));
            if (value == "light" || value == "dark")
                record["base"] = value;
        }
        std::string id = find_custom_by_name(settings, name).value_or(get_available_id(settings, name));
        auto themes = copy_tables(settings.get_themes());
        (*themes)[id] = std::move(record);
        settings.set_themes(themes);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    auto in_result = [&](const std::optional<std::string>& id) {
        return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
    };
    if (in_result(settings.get_default_light_theme()) && is_dark(settings, *settings.get_default_light_theme()))
        settings.set_default_light_theme(std::string("Light"));
    if (in_result(settings.get_default_dark_theme()) && !is_dark(settings, *settings.get_default_dark_theme()))
        settings.set_default_dark_theme(std::string("Dark"));
    return ids;
}

std::string ThemeCatalog::duplicate(SettingModel& settings, const std::string& id)
{
    std::string display = get_name(settings, id);
    std::string candidate = display + " copy";
    const auto& themes = settings.get_themes();
    for (int number = 2; (themes && themes->count(candidate)) || is_system(candidate) ||
                         find_custom_by_name(settings, candidate);
         ++number)
        candidate = display + " copy " + std::to_string(number);
    ThemeRecord record = get_snapshot(settings, id);
    record["name"] = candidate;
    std::string new_id = get_available_id(settings, candidate);
    auto copy = copy_tables(settings.get_themes());
    (*copy)[new_id] = std::move(record);
    settings.set_themes(copy);
    return new_id;
}

void ThemeCatalog::delete_custom(SettingModel& settings, const std::string& id)
{
    if (!is_custom(settings, id))
        return;
    auto themes = copy_tables(settings.get_themes());
    themes->erase(id);
    settings.set_themes(themes);
    if (settings.get_default_dark_theme() == id)
        settings.set_default_dark_theme(std::string("Dark"));
    if (settings.get_default_light_theme() == id)
        settings.set_default_light_theme(std::string("Light"));
    if (settings.get_theme_id() == id)
        settings.set_theme_id(std::string("Auto"));
}

bool ThemeCatalog::can_rename(const SettingModel& settings, const std::string& id, const std::string& name)
{
    std::string wanted = trimmed(name);
    if (!is_custom(settings, id) || wanted.empty())
        return false;
    if (wanted == get_name(settings, id))
        return true;
    std::string folded = casefold(wanted);
    for (const char* reserved : {"Auto", "Light", "Dark"})
        if (folded == casefold(reserved))
            return false;
    for (const auto& [other, record] : *settings.get_themes())
        if (other != id && is_custom(settings, other) && casefold(get_name(settings, other)) == folded)
            return false;
    return true;
}

void ThemeCatalog::rename_custom(SettingModel& settings, const std::string& id, const std::string& name)
{
    if (!can_rename(settings, id, name))
        return;
    auto themes = copy_tables(settings.get_themes());
    (*themes)[id]["name"] = trimmed(name);
    settings.set_themes(themes);
}

void ThemeCatalog::set_color(SettingModel& settings, const std::string& id, const std::string& key,
                             const ThemeColor& color)
{
    std::optional<ThemeColor> baseline;
    if (!is_custom(settings, id))
        baseline = get_baseline(settings, id, key);
    bool built_in = is_built_in(settings, id);
    bool repository = !built_in && is_repository(settings, id);
    auto table = copy_tables(built_in     ? settings.get_built_in_theme_overrides()
                             : repository ? settings.get_repository_theme_overrides()
                                          : settings.get_themes());
    auto target = table->find(id);
    if (baseline && format_color(*baseline) == format_color(color)) {
        if (target == table->end())
            return;
        target->second.erase(key);
    } else {
        (*table)[id][key] = format_color(color);
    }
    if (built_in)
        settings.set_built_in_theme_overrides(table);
    else if (repository)
        settings.set_repository_theme_overrides(table);
    else
        settings.set_themes(table);
}

void ThemeCatalog::reset_color(SettingModel& settings, const std::string& id, const std::string& key)
{
    bool built_in = is_built_in(settings, id);
    bool repository = !built_in && is_repository(settings, id);
    auto table = copy_tables(built_in     ? settings.get_built_in_theme_overrides()
                             : repository ? settings.get_repository_theme_overrides()
                                          : settings.get_themes());
    auto target = table->find(id);
    if (target == table->end() || !target->second.erase(key))
        return;
    if (built_in)
        settings.set_built_in_theme_overrides(table);
    else if (repository)
        settings.set_repository_theme_overrides(table);
    else
        settings.set_themes(table);
}

void ThemeCatalog::reset_color_changes(SettingModel& settings)
{
    auto themes = copy_tables(settings.get_themes());
    themes->erase("Light");
    themes->erase("Dark");
    settings.set_themes(themes);
    settings.set_built_in_theme_overrides(SettingModel::new_theme_table());
    settings.set_repository_theme_overrides(SettingModel::new_theme_table());
    settings.set_default_light_theme(std::string("Light"));
    settings.set_default_dark_theme(std::string("Dark"));
}

bool ThemeCatalog::is_customized(const SettingModel& settings, const std::string& id, const std::string& key)
{
    auto value = lookup(get_overrides(settings, id), key);
    if (!value || trimmed(*value).empty())
        return false;
    if (is_custom(settings, id))
        return true;
    auto baseline = get_baseline(settings, id, key);
    auto parsed = parse_color(value);
    if (!baseline || !parsed)
        return true;
    return format_color(*parsed) != format_color(*baseline);
}

bool ThemeCatalog::is_auto_default(const SettingModel& settings, const std::string& id)
{
    return settings.get_default_light_theme() == id || settings.get_default_dark_theme() == id;
}

void ThemeCatalog::set_auto_default(SettingModel& settings, const std::string& id)
{
    if (is_dark(settings, id))
        settings.set_default_dark_theme(id);
    else
        settings.set_default_light_theme(id);
}

void ThemeCatalog::forget_repository(SettingModel& settings, const std::string& name)
{
    std::string prefix = ThemeRepository::theme_id(name, "");
    auto overrides = copy_tables(settings.get_repository_theme_overrides());
    for (auto it = overrides->begin(); it != overrides->end();)
        it = starts_with(it->first, prefix) ? overrides->erase(it) : std::next(it);
    settings.set_repository_theme_overrides(overrides);
    if (starts_with(settings.get_default_dark_theme().value_or(""), prefix))
        settings.set_default_dark_theme(std::string("Dark"));
    if (starts_with(settings.get_default_light_theme().value_or(""), prefix))
        settings.set_default_light_theme(std::string("Light"));
    if (starts_with(settings.get_theme_id().value_or(""), prefix))
        settings.set_theme_id(std::string("Auto"));
}

} // namespace Ostrel::Services
