#include "services/theme_service.hpp"

#include <gio/gio.h>

#include <sstream>

namespace Ostrel::Services {

using Models::SettingModel;
using Models::SettingThemeTable;

bool ThemeService::is_system(const std::string& theme_id)
{
    return theme_id == "Light" || theme_id == "Dark";
}

std::shared_ptr<SettingThemeTable> ThemeService::copy_tables(const std::shared_ptr<SettingThemeTable>& tables)
{
    if (!tables)
        return SettingModel::new_theme_table();
    return std::make_shared<SettingThemeTable>(*tables);
}

void ThemeService::reset_color_changes(SettingModel& settings)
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

void ThemeService::copy_fonts(const SettingModel& source, SettingModel& target)
{
    target.set_editor_font_family(source.get_editor_font_family());
    target.set_editor_font_face(source.get_editor_font_face());
    target.set_editor_font_size(source.get_editor_font_size());
    target.set_editor_line_height(source.get_editor_line_height());
    target.set_data_table_font_family(source.get_data_table_font_family());
    target.set_data_table_font_face(source.get_data_table_font_face());
    target.set_data_table_font_size(source.get_data_table_font_size());
    target.set_data_table_padding(source.get_data_table_padding());
    target.set_sidebar_font_family(source.get_sidebar_font_family());
    target.set_sidebar_font_face(source.get_sidebar_font_face());
    target.set_sidebar_font_size(source.get_sidebar_font_size());
    target.set_left_sidebar_padding(source.get_left_sidebar_padding());
    target.set_console_font_family(source.get_console_font_family());
    target.set_console_font_face(source.get_console_font_face());
    target.set_console_font_size(source.get_console_font_size());
}

void ThemeService::set_system_prefers_dark(bool value)
{
    if (system_prefers_dark_ == value)
        return;
    system_prefers_dark_ = value;
    signal_system_appearance_changed_.emit();
}

void ThemeService::read_system_preference()
{
    static constexpr const char* schema_id = "org.gnome.desktop.interface";
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schema_id, TRUE);
    if (!schema)
        return;
    bool has_key = g_settings_schema_has_key(schema, "color-scheme");
    g_settings_schema_unref(schema);
    if (!has_key)
        return;
    GSettings* desktop = g_settings_new(schema_id);
    gchar* scheme = g_settings_get_string(desktop, "color-scheme");
    set_system_prefers_dark(scheme && std::string(scheme) == "prefer-dark");
    g_free(scheme);
    g_object_unref(desktop);
}

void ThemeService::resolve_dark(const SettingModel& settings)
{
    std::string id = settings.get_theme_id().value_or("Auto");
    if (id == "Auto" || id.empty())
        is_dark_ = system_prefers_dark_;
    else if (id == "Dark")
        is_dark_ = true;
    else if (id == "Light")
        is_dark_ = false;
    else
        is_dark_ = settings.get_default_dark_theme().value_or("") == id &&
                   settings.get_default_light_theme().value_or("") != id;
}

std::string ThemeService::effective_theme_id(const SettingModel& settings) const
{
    std::string id = settings.get_theme_id().value_or("Auto");
    if (id != "Auto" && !id.empty())
        return id;
    if (is_dark_) {
        std::string dark = settings.get_default_dark_theme().value_or("");
        return dark.empty() ? "Dark" : dark;
    }
    std::string light = settings.get_default_light_theme().value_or("");
    return light.empty() ? "Light" : light;
}

std::string ThemeService::look_of(const SettingModel& settings, const std::string& id) const
{
    std::ostringstream look;
    look << id << '\n' << (is_dark_ ? "dark" : "light") << '\n';
    for (const auto& table : {settings.get_themes(), settings.get_built_in_theme_overrides(),
                              settings.get_repository_theme_overrides()}) {
        look << '|';
        if (!table)
            continue;
        auto it = table->find(id);
        if (it == table->end())
            continue;
        for (const auto& [key, value] : it->second)
            look << key << '=' << value << ';';
    }
    return look.str();
}

bool ThemeService::apply(const SettingModel& settings, ThemeRefresh refresh)
{
    resolve_dark(settings);
    std::string id = effective_theme_id(settings);
    std::string look = look_of(settings, id);
    if (refresh == OSTREL_SERVICES_THEME_REFRESH_CHANGED && look == installed_look_)
        return false;
    is_applying_ = true;
    bool installed = installer_ ? installer_(settings, id) : true;
    is_applying_ = false;
    if (!installed)
        return false;
    installed_look_ = std::move(look);
    effective_id_ = id;
    return true;
}

} // namespace Ostrel::Services
