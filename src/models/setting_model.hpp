#pragma once

#include "drivers/json_glib_ptr.hpp"
#include "models/setting_enums.hpp"

#include <sigc++/sigc++.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Ostrel::Models {

// Every user preference, one key each, in declaration order, with its kind
// and initial value:
//   INT / INT64 / BOOL / DOUBLE (identifier, key, initial)
//   ENUM (identifier, key, enumeration, initial member, type getter)
//   STRING (identifier, key, initial text)
//   LIST, TABLE, THEMES (identifier, key): initially no list or table
// The key is the name in "settings.json" and in get_property/set_property.
#define OSTREL_SETTING_MODEL_KEYS(INT, INT64, BOOL, DOUBLE, ENUM, STRING, LIST, TABLE, THEMES) \
    INT(window_origin_x, "window-origin-x", 0) \
    INT(window_origin_y, "window-origin-y", 0) \
    INT(window_width, "window-width", 0) \
    INT(window_height, "window-height", 0) \
    INT(workspace_left_pane_position, "workspace-left-pane-position", 0) \
    INT(workspace_right_pane_position, "workspace-right-pane-position", 0) \
    INT(query_pane_position, "query-pane-position", 0) \
    INT(structure_pane_position, "structure-pane-position", 0) \
    INT(console_pane_position, "console-pane-position", 0) \
    INT(metrics_board_sidebar_position, "metrics-board-sidebar-position", 0) \
    INT(metrics_board_assistant_shown, "metrics-board-assistant-shown", 0) \
    INT(metrics_board_assistant_width, "metrics-board-assistant-width", 300) \
    INT(diagram_assistant_shown, "diagram-assistant-shown", 0) \
    INT(diagram_assistant_width, "diagram-assistant-width", 300) \
    INT(settings_sidebar_width, "settings-sidebar-width", 210) \
    INT(is_hide_left_sidebar, "is-hide-left-sidebar", 0) \
    INT(is_hide_right_sidebar, "is-hide-right-sidebar", 0) \
    INT(is_hide_console, "is-hide-console", 0) \
    INT(open_tab_mode, "open-tab-mode", 0) \
    INT(disable_wrap_lines_to_editor_width, "disable-wrap-lines-to-editor-width", 0) \
    INT(disable_highlight_current_query, "disable-highlight-current-query", 0) \
    INT(show_invisibles, "show-invisibles", 0) \
    INT(is_crash_reporting_disabled, "is-crash-reporting-disabled", 0) \
    INT(is_hide_table_structure_in_tree, "is-hide-table-structure-in-tree", 0) \
    ENUM(indent_with, "indent-with", IndentType, 0, indent_type_get_type) \
    INT(TabWidthSpaces, "TabWidthSpaces", 4) \
    ENUM(indent_style, "indent-style", IndentStyle, 0, indent_style_get_type) \
    INT(enable_estimated_row_count, "enable-estimated-row-count", 1) \
    INT64(estimated_row_count_threshold, "estimated-row-count-threshold", 1000000) \
    ENUM(export_csv_delimiter, "export-csv-delimiter", CSVDelimiter, 0, csv_delimiter_get_type) \
    ENUM(export_csv_swap, "export-csv-swap", CSVSwap, 0, csv_swap_get_type) \
    ENUM(export_csv_line_break, "export-csv-line-break", CSVLineBreak, 0, csv_line_break_get_type) \
    ENUM(export_csv_decimal_delimiter, "export-csv-decimal-delimiter", CSVDecimal, 0, csv_decimal_get_type) \
    BOOL(disable_alternating_rows, "disable-alternating-rows", false) \
    BOOL(auto_hide_table_scrollers, "auto-hide-table-scrollers", false) \
    BOOL(disable_auto_decode_spatial_data, "disable-auto-decode-spatial-data", false) \
    BOOL(hide_open_containing_folder_after_export, "hide-open-containing-folder-after-export", false) \
    BOOL(disable_auto_uppercase_keyword, "disable-auto-uppercase-keyword", false) \
    BOOL(disable_auto_save_queries, "disable-auto-save-queries", false) \
    BOOL(disable_auto_suggestion, "disable-auto-suggestion", false) \
    BOOL(has_noticed_auto_save, "has-noticed-auto-save", false) \
    INT(default_execute_mode, "default-execute-mode", 0) \
    ENUM(default_safe_mode, "default-safe-mode", DefaultSafeMode, 0, default_safe_mode_get_type) \
    BOOL(warn_writes_without_where, "warn-writes-without-where", true) \
    BOOL(disable_update_notification, "disable-update-notification", false) \
    STRING(editor_font_family, "editor-font-family", "Monospace") \
    STRING(editor_font_face, "editor-font-face", "Regular") \
    INT(editor_font_size, "editor-font-size", 12) \
    DOUBLE(editor_line_height, "editor-line-height", 1.0) \
    STRING(data_table_font_family, "data-table-font-family", "Monospace") \
    STRING(data_table_font_face, "data-table-font-face", "Regular") \
    INT(data_table_font_size, "data-table-font-size", 12) \
    DOUBLE(data_table_padding, "data-table-padding", 12.0) \
    INT(show_row_number_in_data_table, "show-row-number-in-data-table", 1) \
    INT(show_row_number_in_query_result, "show-row-number-in-query-result", 1) \
    STRING(theme_id, "theme-id", "Auto") \
    STRING(default_light_theme, "default-light-theme", "Light") \
    STRING(default_dark_theme, "default-dark-theme", "Dark") \
    THEMES(themes, "themes") \
    THEMES(built_in_theme_overrides, "built-in-theme-overrides") \
    THEMES(repository_theme_overrides, "repository-theme-overrides") \
    INT(theme_color_key_version, "theme-color-key-version", 0) \
    STRING(sidebar_font_family, "sidebar-font-family", "") \
    STRING(sidebar_font_face, "sidebar-font-face", "") \
    INT(sidebar_font_size, "sidebar-font-size", 0) \
    STRING(console_font_family, "console-font-family", "") \
    STRING(console_font_face, "console-font-face", "") \
    INT(console_font_size, "console-font-size", 0) \
    DOUBLE(left_sidebar_padding, "left-sidebar-padding", 0.0) \
    INT(theme_import_pressed, "theme-import-pressed", 0) \
    ENUM(progress_bar_style, "progress-bar-style", ProgressBarStyle, 1, progress_bar_style_get_type) \
    INT(enable_query_params, "enable-query-params", 0) \
    INT(query_params_regex, "query-params-regex", 0) \
    INT(allow_searching_for_variables_in_quoted_string, "allow-searching-for-variables-in-quoted-string", 0) \
    STRING(default_filter_column_sort, "default-filter-column-sort", "Ordinal Position") \
    STRING(default_filter_operator, "default-filter-operator", "=") \
    STRING(default_filter_column, "default-filter-column", "Raw SQL") \
    STRING(default_filter_state, "default-filter-state", "remember") \
    INT(default_table_sort, "default-table-sort", 1) \
    LIST(recent_matched_keywords, "recent-matched-keywords") \
    LIST(query_states, "query-states") \
    LIST(shared_folder_paths, "shared-folder-paths") \
    LIST(expanded_folders, "expanded-folders") \
    INT(history_keep_years, "history-keep-years", 0) \
    BOOL(history_retention_prompted, "history-retention-prompted", false) \
    INT(assistant_enabled, "assistant-enabled", 0) \
    INT(disable_auto_pretty_json, "disable-auto-pretty-json", 0) \
    STRING(backup_file_name_pattern, "backup-file-name-pattern", "{database}") \
    BOOL(row_search_match_case, "row-search-match-case", false) \
    BOOL(row_search_match_whole_word, "row-search-match-whole-word", false) \
    BOOL(row_search_use_regular_expression, "row-search-use-regular-expression", false) \
    BOOL(query_search_match_case, "query-search-match-case", false) \
    BOOL(query_search_match_whole_word, "query-search-match-whole-word", false) \
    BOOL(query_search_use_regular_expression, "query-search-use-regular-expression", false) \
    STRING(default_llm_vendor, "default-llm-vendor", "openai") \
    STRING(openai_default_model, "openai-default-model", "gpt-5.6-sol") \
    STRING(anthropic_default_model, "anthropic-default-model", "claude-sonnet-5") \
    STRING(deepseek_default_model, "deepseek-default-model", "deepseek-v4-flash") \
    STRING(google_ai_default_model, "google-ai-default-model", "gemini-3.6-flash") \
    STRING(github_copilot_default_model, "github-copilot-default-model", "gpt-4o") \
    STRING(codex_cli_default_model, "codex-cli-default-model", "gpt-5.6-sol") \
    STRING(codex_cli_reasoning_effort, "codex-cli-reasoning-effort", "medium") \
    STRING(codex_cli_speed, "codex-cli-speed", "normal") \
    STRING(ollama_default_model, "ollama-default-model", "llama3:latest") \
    STRING(openrouter_default_model, "openrouter-default-model", "openai/gpt-5.6-terra") \
    STRING(claude_cli_default_model, "claude-cli-default-model", "default") \
    STRING(claude_cli_path, "claude-cli-path", "") \
    STRING(codex_cli_path, "codex-cli-path", "") \
    TABLE(custom_vendor_models, "custom-vendor-models") \
    BOOL(mcp_server_enabled, "mcp-server-enabled", false) \
    INT(mcp_server_port, "mcp-server-port", 51003) \
    BOOL(mcp_allow_remote_connections, "mcp-allow-remote-connections", false) \
    BOOL(mcp_enable_query_approval, "mcp-enable-query-approval", true) \
    BOOL(mcp_auto_generate_token, "mcp-auto-generate-token", true) \
    DOUBLE(sync_window_from_width_share, "sync-window-from-width-share", -1.0) \
    STRING(sync_dump_options_all, "sync-dump-options-all", "") \
    TABLE(sync_dump_options, "sync-dump-options") \
    TABLE(connection_tags, "connection-tags") \
    LIST(connection_tag_order, "connection-tag-order")

// A table from text to text (custom vendor models, dump options, tags).
using SettingStringTable = std::map<std::string, std::string>;
// Theme id to that theme's own entries.
using SettingThemeTable = std::map<std::string, SettingStringTable>;
using SettingStringList = std::vector<std::string>;

// The value of one key. Enumeration keys hold their member's number as
// int32_t.
using SettingValue =
    std::variant<int32_t, int64_t, bool, double, std::optional<std::string>,
                 std::optional<SettingStringList>, std::shared_ptr<SettingStringTable>,
                 std::shared_ptr<SettingThemeTable>>;

enum class SettingKind {
    Int,
    Int64,
    Boolean,
    Double,
    Enum,
    String,
    StringList,
    StringTable,
    ThemeTable,
};

struct SettingKeyInfo {
    const char* name;
    SettingKind kind;
    // The registered enumeration of an Enum key; null for the other kinds.
    GType (*enum_type)();
    // The value every new instance starts with; also the declared default
    // against which the JSON form leaves a number out (texts, lists and
    // tables are declared without a default).
    SettingValue initial;
};

// All user preferences. The setting service owns the current instance,
// reads it from "settings.json" and writes it back after changes.
class SettingModel {
public:
    enum class Key : int {
#define OSTREL_KEY_ID(id, ...) id,
        OSTREL_SETTING_MODEL_KEYS(OSTREL_KEY_ID, OSTREL_KEY_ID, OSTREL_KEY_ID, OSTREL_KEY_ID,
                                  OSTREL_KEY_ID, OSTREL_KEY_ID, OSTREL_KEY_ID, OSTREL_KEY_ID,
                                  OSTREL_KEY_ID)
#undef OSTREL_KEY_ID
    };
    static constexpr std::size_t key_count = static_cast<std::size_t>(Key::connection_tag_order) + 1;

    // The keys in declaration order (indexed by Key).
    static const std::vector<SettingKeyInfo>& keys();
    static std::optional<Key> find_key(std::string_view name);

    // Initial values, then an empty table for "themes",
    // "built-in-theme-overrides", "repository-theme-overrides",
    // "sync-dump-options" and "connection-tags". This is the state a
    // "settings.json" is applied to; keys it lacks keep these values.
    SettingModel();
    SettingModel(const SettingModel&) = delete;
    SettingModel& operator=(const SettingModel&) = delete;

    // A new object: window at -1,-1 sized 800 by 600, panes at 240, the
    // metrics sidebar at 200, "open-tab-mode" 1, the four saved-query lists
    // and "custom-vendor-models" empty instead of absent.
    static std::shared_ptr<SettingModel> create();
    // What "restore defaults" applies: create() with "theme-color-key-version"
    // 1 and "workspace-right-pane-position" 800.
    static std::shared_ptr<SettingModel> get_defaults();

    // Applies each member that names a key, by name (see set_property);
    // other members are ignored, ill-typed ones skipped.
    static std::shared_ptr<SettingModel> from_json_object(JsonObject* object);
    // As from_json_object for a text; null when the text is not a JSON
    // object, `error` then says why.
    static std::shared_ptr<SettingModel> from_json_string(const std::string& text,
                                                          std::string* error = nullptr);

    // One compact line: keys in declaration order; numbers, booleans and
    // enumerations equal to their initial value and absent texts and lists
    // are left out; the six tables are always written.
    std::string to_json_string() const;

    // The value of a key by name; null for a name that is no key.
    const SettingValue* get_property(std::string_view name) const;
    // Sets a key by name, with the same change check and notification as
    // its setter. Refused with a warning (false, nothing changes) for a name
    // that is no key, a value of the wrong kind, or a number that is no
    // member of the key's enumeration.
    bool set_property(std::string_view name, const SettingValue& value);

    // Getters lend the stored value; setters store and notify only on a
    // change (texts by content, numbers by equality, doubles exactly, tables
    // by identity). A list setter handed the stored list itself does
    // nothing; any other list, even an equal one, is copied and notified.
#define OSTREL_DECL_INT(id, key, initial) \
    int32_t get_##id() const { return std::get<int32_t>(values_[index(Key::id)]); } \
    void set_##id(int32_t value) { store(Key::id, SettingValue(std::in_place_type<int32_t>, value)); }
#define OSTREL_DECL_INT64(id, key, initial) \
    int64_t get_##id() const { return std::get<int64_t>(values_[index(Key::id)]); } \
    void set_##id(int64_t value) { store(Key::id, SettingValue(std::in_place_type<int64_t>, value)); }
#define OSTREL_DECL_BOOL(id, key, initial) \
    bool get_##id() const { return std::get<bool>(values_[index(Key::id)]); } \
    void set_##id(bool value) { store(Key::id, SettingValue(std::in_place_type<bool>, value)); }
#define OSTREL_DECL_DOUBLE(id, key, initial) \
    double get_##id() const { return std::get<double>(values_[index(Key::id)]); } \
    void set_##id(double value) { store(Key::id, SettingValue(std::in_place_type<double>, value)); }
#define OSTREL_DECL_ENUM(id, key, type, initial, get_type) \
    type get_##id() const { return static_cast<type>(std::get<int32_t>(values_[index(Key::id)])); } \
    void set_##id(type value) \
    { \
        store(Key::id, SettingValue(std::in_place_type<int32_t>, static_cast<int32_t>(value))); \
    }
#define OSTREL_DECL_STRING(id, key, initial) \
    const std::optional<std::string>& get_##id() const \
    { \
        return std::get<std::optional<std::string>>(values_[index(Key::id)]); \
    } \
    void set_##id(std::optional<std::string> value) \
    { \
        store(Key::id, SettingValue(std::in_place_type<std::optional<std::string>>, std::move(value))); \
    }
#define OSTREL_DECL_LIST(id, key) \
    const std::optional<SettingStringList>& get_##id() const \
    { \
        return std::get<std::optional<SettingStringList>>(values_[index(Key::id)]); \
    } \
    void set_##id(const std::optional<SettingStringList>& value) { store_list(Key::id, value); }
#define OSTREL_DECL_TABLE(id, key) \
    const std::shared_ptr<SettingStringTable>& get_##id() const \
    { \
        return std::get<std::shared_ptr<SettingStringTable>>(values_[index(Key::id)]); \
    } \
    void set_##id(std::shared_ptr<SettingStringTable> value) \
    { \
        store(Key::id, SettingValue(std::move(value))); \
    }
#define OSTREL_DECL_THEMES(id, key) \
    const std::shared_ptr<SettingThemeTable>& get_##id() const \
    { \
        return std::get<std::shared_ptr<SettingThemeTable>>(values_[index(Key::id)]); \
    } \
    void set_##id(std::shared_ptr<SettingThemeTable> value) \
    { \
        store(Key::id, SettingValue(std::move(value))); \
    }
    OSTREL_SETTING_MODEL_KEYS(OSTREL_DECL_INT, OSTREL_DECL_INT64, OSTREL_DECL_BOOL,
                              OSTREL_DECL_DOUBLE, OSTREL_DECL_ENUM, OSTREL_DECL_STRING,
                              OSTREL_DECL_LIST, OSTREL_DECL_TABLE, OSTREL_DECL_THEMES)
#undef OSTREL_DECL_INT
#undef OSTREL_DECL_INT64
#undef OSTREL_DECL_BOOL
#undef OSTREL_DECL_DOUBLE
#undef OSTREL_DECL_ENUM
#undef OSTREL_DECL_STRING
#undef OSTREL_DECL_LIST
#undef OSTREL_DECL_TABLE
#undef OSTREL_DECL_THEMES

    // "editor-font-size" when it lies in 9..100, else 12.
    int32_t get_sql_editor_font_size() const;
    // "TabWidthSpaces" when it is 2, 4, 6 or 8, else 4.
    int32_t get_sql_editor_tab_width_spaces() const;
    // "left-sidebar-padding" limited to 0..5 (a NaN comes back unchanged).
    double get_valid_left_sidebar_padding() const;
    // "estimated-row-count-threshold", or 1000000 when it is negative.
    int64_t get_valid_estimated_row_count_threshold() const;

    // Default model of an AI vendor (id in any letter case): a built-in
    // vendor's key, or the "custom-vendor-models" entry of an id beginning
    // "custom_" or "acp_"; empty when none is stored.
    std::string get_default_model_for_vendor(const std::string& vendor_id) const;
    // Stores the default model of a vendor; ids that are neither built in
    // nor custom are ignored.
    void set_default_model_for_vendor(const std::string& vendor_id, const std::string& model);

    // A JSON object with one string member per entry; none gives {}.
    static JsonGlib::NodePtr string_table_to_node(const SettingStringTable* table);
    // The string members of a JSON object; anything else gives an empty table.
    static std::shared_ptr<SettingStringTable> node_to_string_table(JsonNode* node);
    static std::shared_ptr<SettingThemeTable> new_theme_table();
    // True for "themes", "built-in-theme-overrides" and "repository-theme-overrides".
    static bool is_theme_table(std::string_view key);

    // Emitted with the key after each change.
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

private:
    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
    void store(Key key, SettingValue value);
    void store_list(Key key, const std::optional<SettingStringList>& value);

    std::array<SettingValue, key_count> values_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Models
