#include "services/color_scheme_service.hpp"

#include "services/setting_service.hpp"

#include <glib.h>

#include <cstdio>
#include <cstring>

namespace Ostrel::Services {

namespace {

ColorSchemeService::SearchPathHook& search_path_hook()
{
    static ColorSchemeService::SearchPathHook hook;
    return hook;
}

ColorSchemeService::RescanHook& rescan_hook()
{
    static ColorSchemeService::RescanHook hook;
    return hook;
}

// The palette keys behind the editor's styles. The first eight are the
// foregrounds that older scheme files carried over too.
struct SchemeColor {
    const char* key;
    const char* style;
    bool background;
};
constexpr SchemeColor scheme_colors[] = {
    {"EditorCommentText", "def:comment", false},
    {"EditorNumberText", "def:decimal", false},
    {"EditorSingleQuotedText", "def:string", false},
    {"EditorDoubleQuotedText", "custom-sql:double-quoted-string", false},
    {"EditorBacktickQuotedText", "custom-sql:backtick-quoted-string", false},
    {"EditorBracketQuotedText", "custom-sql:bracket-quoted-string", false},
    {"EditorKeywordText", "def:keyword", false},
    {"EditorText", "text", false},
    {"EditorNumberText", "def:floating-point", false},
    {"EditorFunctionText", "def:function", false},
    {"JSONKeyText", "json:keyname", false},
    {"EditorInvisibleCharacterText", "draw-spaces", false},
    {"EditorSelectionBackground", "selection", true},
    {"EditorMatchingBracketBackground", "bracket-match", true},
    {"AppContentBackground", "text", true},
};
constexpr std::size_t legacy_foreground_count = 8;

std::string escaped(const std::string& text)
{
    gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = escaped;
    g_free(escaped);
    return result;
}

// A colour as "#RRGGBB"; the editor has no use for transparency.
std::string opaque_hex(ThemeColor color)
{
    color.alpha = 1;
    return ThemeCatalog::format_color(color);
}

struct ReadState {
    ColorSchemeService::Styles* styles;
    int depth = 0;          // open elements
    bool in_scheme = false; // inside the root "style-scheme"
};

// A colour attribute as the toolkit reads it; text it refuses reads as
// transparent black.
ThemeColor attribute_color(const char* text)
{
    return ThemeCatalog::parse_toolkit_color(text).value_or(ThemeColor{0, 0, 0, 0});
}

void start_element(GMarkupParseContext*, const gchar* element, const gchar** names, const gchar** values,
                   gpointer data, GError** error)
{
    auto* state = static_cast<ReadState*>(data);
    ++state->depth;
    if (state->depth == 1) {
        if (std::strcmp(element, "style-scheme") != 0)
            return;
        const gchar* id = nullptr;
        const gchar* name = nullptr;
        const gchar* version = nullptr;
        if (!g_markup_collect_attributes(element, names, values, error, G_MARKUP_COLLECT_STRING, "id", &id,
                                         G_MARKUP_COLLECT_STRING, "_name", &name, G_MARKUP_COLLECT_STRING,
                                         "version", &version, G_MARKUP_COLLECT_INVALID))
            return;
        state->in_scheme = true;
        return;
    }
    if (!state->in_scheme || state->depth != 2)
        return;
    if (std::strcmp(element, "style") != 0) {
        std::printf("Unknown element name to parse: %s \n", element);
        return;
    }
    const gchar* name = nullptr;
    const gchar* foreground = nullptr;
    const gchar* background = nullptr;
    GError* local = nullptr;
    if (!g_markup_collect_attributes(element, names, values, &local, G_MARKUP_COLLECT_STRING, "name", &name,
                                     G_MARKUP_COLLECT_STRING | G_MARKUP_COLLECT_OPTIONAL, "foreground",
                                     &foreground, G_MARKUP_COLLECT_STRING | G_MARKUP_COLLECT_OPTIONAL,
                                     "background", &background, G_MARKUP_COLLECT_INVALID)) {
        std::printf("Error parsing XML: %s\n", local->message);
        g_error_free(local);
        return;
    }
    auto& style = (*state->styles)[name];
    if (foreground && *foreground)
        style.foreground = attribute_color(foreground);
    if (background && *background)
        style.background = attribute_color(background);
}

void end_element(GMarkupParseContext*, const gchar* element, gpointer data, GError**)
{
    auto* state = static_cast<ReadState*>(data);
    if (state->depth == 1) {
        if (std::strcmp(element, "style-scheme") == 0)
            state->in_scheme = false;
        else
            std::printf("Error parsing XML \n");
    } else if (state->in_scheme && state->depth == 2) {
        static const char* silent[] = {"author", "_description", "description", "metadata", "color", "style"};
        bool known = false;
        for (const char* name : silent)
            known = known || std::strcmp(element, name) == 0;
        if (!known)
            std::printf("Invalid XML \n");
    }
    --state->depth;
}

} // namespace

void ColorSchemeService::set_search_path_hook(SearchPathHook hook)
{
    search_path_hook() = std::move(hook);
}

void ColorSchemeService::set_rescan_hook(RescanHook hook)
{
    rescan_hook() = std::move(hook);
}

std::string ColorSchemeService::build_scheme(const Models::SettingModel& settings, const std::string& theme_id) const
{
    Styles styles;
    for (const auto& entry : scheme_colors) {
        auto color = ThemeCatalog::get_color(settings, theme_id, entry.key);
        if (!color)
            continue;
        auto& style = styles[entry.style];
        (entry.background ? style.background : style.foreground) = *color;
    }
    return scheme_to_string(SCHEME_ID, ThemeCatalog::get_name(settings, theme_id), styles);
}

std::string ColorSchemeService::scheme_to_string(const std::string& id, const std::string& name, const Styles& styles)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<style-scheme id=\"" + escaped(id) + "\" _name=\"" + escaped(name) + "\" version=\"1.0\">\n";
    text += "<!-- SQL Styles -->\n";
    for (const auto& [style_name, style] : styles) {
        text += "<style name=\"" + escaped(style_name) + "\"";
        if (style.foreground)
            text += " foreground=\"" + opaque_hex(*style.foreground) + "\"";
        if (style.background)
            text += " background=\"" + opaque_hex(*style.background) + "\"";
        text += "/>\n";
    }
    text += "\n\n</style-scheme>";
    return text;
}

bool ColorSchemeService::publish(const std::string& text) const
{
    const std::string name = std::string(SCHEME_ID) + ".xml";
    if (!SettingService::file_holds(color_scheme_dir_ + "/" + name, text) &&
        !SettingService::write_file_atomic(color_scheme_dir_, name, text))
        return false;
    return !rescan_hook() || rescan_hook()(SCHEME_ID);
}

ColorSchemeService::ColorSchemeService(std::string folder) : color_scheme_dir_(std::move(folder))
{
    if (search_path_hook())
        search_path_hook()(color_scheme_dir_);
}

ColorSchemeService::Styles ColorSchemeService::read_styles(const std::string& path)
{
    Styles styles;
    gchar* data = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &data, &length, &error)) {
        std::printf("Error loading color scheme: %s \n", error->message);
        g_error_free(error);
        return styles;
    }
    ReadState state{&styles};
    GMarkupParser parser{start_element, end_element, nullptr, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &state, nullptr);
    if (!g_markup_parse_context_parse(context, data, static_cast<gssize>(length), &error)) {
        std::printf("Error loading color scheme: %s \n", error->message);
        g_error_free(error);
    }
    g_markup_parse_context_free(context);
    g_free(data);
    return styles;
}

void ColorSchemeService::migrate_legacy_schemes(Models::SettingModel& settings) const
{
    migrate_legacy_scheme(settings, "ostrel-light", "Light");
    migrate_legacy_scheme(settings, "ostrel-dark", "Dark");
}

void ColorSchemeService::migrate_legacy_scheme(Models::SettingModel& settings, const std::string& scheme_id,
                                               const std::string& theme_id) const
{
    gchar* path = g_build_filename(color_scheme_dir_.c_str(), (scheme_id + ".xml").c_str(), nullptr);
    std::string file = path;
    g_free(path);
    if (!g_file_test(file.c_str(), G_FILE_TEST_EXISTS))
        return;
    Styles styles = read_styles(file);
    for (std::size_t i = 0; i < legacy_foreground_count; ++i) {
        auto it = styles.find(scheme_colors[i].style);
        if (it != styles.end() && it->second.foreground)
            ThemeCatalog::set_color(settings, theme_id, scheme_colors[i].key, *it->second.foreground);
    }
    auto selection = styles.find("selection");
    if (selection != styles.end() && selection->second.background)
        ThemeCatalog::set_color(settings, theme_id, "EditorSelectionBackground", *selection->second.background);
    auto current = styles.find("custom-sql:current-query");
    if (current != styles.end() && current->second.foreground) {
        ThemeColor veil = *current->second.foreground;
        veil.alpha = 20.0 / 255.0;
        ThemeCatalog::set_color(settings, theme_id, "EditorCurrentQueryBackground", veil);
    }
}

} // namespace Ostrel::Services
