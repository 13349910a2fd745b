#include "models/setting_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Ostrel::Models {
namespace {

// Records the keys a model announces.
struct NotifyLog {
    explicit NotifyLog(SettingModel& model)
    {
        model.signal_notify().connect([this](const std::string& key) { keys.push_back(key); });
    }
    std::vector<std::string> keys;
};

std::shared_ptr<SettingModel> load(const std::string& text)
{
    std::string error;
    auto settings = SettingModel::from_json_string(text, &error);
    EXPECT_TRUE(settings) << error;
    return settings;
}

TEST(SettingModel, EveryKeyIsDeclaredOnceAndFoundByName)
{
    const auto& keys = SettingModel::keys();
    ASSERT_EQ(keys.size(), SettingModel::key_count);
    EXPECT_EQ(keys.size(), 119u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto key = SettingModel::find_key(keys[i].name);
        ASSERT_TRUE(key) << keys[i].name;
        EXPECT_EQ(static_cast<std::size_t>(*key), i) << keys[i].name;
    }
    EXPECT_FALSE(SettingModel::find_key("theme"));
    EXPECT_FALSE(SettingModel::find_key("tabwidthspaces"));
    EXPECT_STREQ(keys.front().name, "window-origin-x");
    EXPECT_STREQ(keys.back().name, "connection-tag-order");
}

TEST(SettingModel, InitialValuesOfABareObject)
{
    SettingModel bare;
    EXPECT_EQ(bare.get_window_width(), 0);
    EXPECT_EQ(bare.get_open_tab_mode(), 0);
    EXPECT_EQ(bare.get_metrics_board_assistant_width(), 300);
    EXPECT_EQ(bare.get_settings_sidebar_width(), 210);
    EXPECT_EQ(bare.get_TabWidthSpaces(), 4);
    EXPECT_EQ(bare.get_enable_estimated_row_count(), 1);
    EXPECT_EQ(bare.get_estimated_row_count_threshold(), 1000000);
    EXPECT_EQ(bare.get_progress_bar_style(), OSTREL_MODELS_PROGRESS_BAR_STYLE_ENERGY_SQUARE_WAVE);
    EXPECT_EQ(bare.get_default_safe_mode(), OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT);
    EXPECT_TRUE(bare.get_warn_writes_without_where());
    EXPECT_TRUE(bare.get_mcp_enable_query_approval());
    EXPECT_TRUE(bare.get_mcp_auto_generate_token());
    EXPECT_EQ(bare.get_mcp_server_port(), 51003);
    EXPECT_EQ(bare.get_editor_font_family(), "Monospace");
    EXPECT_EQ(bare.get_editor_line_height(), 1.0);
    EXPECT_EQ(bare.get_data_table_padding(), 12.0);
    EXPECT_EQ(bare.get_sync_window_from_width_share(), -1.0);
    EXPECT_EQ(bare.get_theme_id(), "Auto");
    EXPECT_EQ(bare.get_sidebar_font_family(), "");
    EXPECT_EQ(bare.get_default_filter_column_sort(), "Ordinal Position");
    EXPECT_EQ(bare.get_default_table_sort(), 1);
    EXPECT_EQ(bare.get_backup_file_name_pattern(), "{database}");
    EXPECT_EQ(bare.get_openrouter_default_model(), "openai/gpt-5.6-terra");
    EXPECT_EQ(bare.get_recent_matched_keywords(), std::nullopt);
    EXPECT_EQ(bare.get_connection_tag_order(), std::nullopt);
    EXPECT_EQ(bare.get_custom_vendor_models(), nullptr);
    ASSERT_TRUE(bare.get_themes());
    EXPECT_TRUE(bare.get_themes()->empty());
    ASSERT_TRUE(bare.get_built_in_theme_overrides());
    ASSERT_TRUE(bare.get_repository_theme_overrides());
    ASSERT_TRUE(bare.get_sync_dump_options());
    ASSERT_TRUE(bare.get_connection_tags());
    EXPECT_NE(bare.get_themes(), bare.get_built_in_theme_overrides());
}

TEST(SettingModel, NewObjectAndRestoreDefaults)
{
    auto settings = SettingModel::create();
    EXPECT_EQ(settings->get_open_tab_mode(), 1);
    EXPECT_EQ(settings->get_window_origin_x(), -1);
    EXPECT_EQ(settings->get_window_origin_y(), -1);
    EXPECT_EQ(settings->get_window_width(), 800);
    EXPECT_EQ(settings->get_window_height(), 600);
    EXPECT_EQ(settings->get_query_pane_position(), 240);
    EXPECT_EQ(settings->get_structure_pane_position(), 240);
    EXPECT_EQ(settings->get_metrics_board_sidebar_position(), 200);
    EXPECT_EQ(settings->get_shared_folder_paths(), SettingStringList());
    EXPECT_EQ(settings->get_expanded_folders(), SettingStringList());
    EXPECT_EQ(settings->get_query_states(), SettingStringList());
    EXPECT_EQ(settings->get_recent_matched_keywords(), SettingStringList());
    EXPECT_EQ(settings->get_connection_tag_order(), std::nullopt);
    ASSERT_TRUE(settings->get_custom_vendor_models());
    EXPECT_EQ(settings->get_theme_color_key_version(), 0);
    EXPECT_EQ(settings->get_workspace_right_pane_position(), 0);

    auto defaults = SettingModel::get_defaults();
    EXPECT_EQ(defaults->get_theme_color_key_version(), 1);
    EXPECT_EQ(defaults->get_workspace_right_pane_position(), 800);
    defaults->set_theme_color_key_version(0);
    defaults->set_workspace_right_pane_position(0);
    EXPECT_EQ(defaults->to_json_string(), settings->to_json_string());
}

TEST(SettingModel, NewObjectWritesOneLineWithDefaultsLeftOut)
{
    EXPECT_EQ(SettingModel::create()->to_json_string(),
              "{\"window-origin-x\":-1,\"window-origin-y\":-1,\"window-width\":800,"
              "\"window-height\":600,\"query-pane-position\":240,\"structure-pane-position\":240,"
              "\"metrics-board-sidebar-position\":200,\"open-tab-mode\":1,"
              "\"editor-font-family\":\"Monospace\",\"editor-font-face\":\"Regular\","
              "\"data-table-font-family\":\"Monospace\",\"data-table-font-face\":\"Regular\","
              "\"theme-id\":\"Auto\",\"default-light-theme\":\"Light\","
              "\"default-dark-theme\":\"Dark\",\"themes\":{},\"built-in-theme-overrides\":{},"
              "\"repository-theme-overrides\":{},\"sidebar-font-family\":\"\","
              "\"sidebar-font-face\":\"\",\"console-font-family\":\"\","
              "\"console-font-face\":\"\",\"default-filter-column-sort\":\"Ordinal Position\","
              "\"default-filter-operator\":\"=\",\"default-filter-column\":\"Raw SQL\","
              "\"default-filter-state\":\"remember\",\"recent-matched-keywords\":[],"
              "\"query-states\":[],\"shared-folder-paths\":[],\"expanded-folders\":[],"
              "\"backup-file-name-pattern\":\"{database}\",\"default-llm-vendor\":\"openai\","
              "\"openai-default-model\":\"gpt-5.6-sol\","
              "\"anthropic-default-model\":\"claude-sonnet-5\","
              "\"deepseek-default-model\":\"deepseek-v4-flash\","
              "\"google-ai-default-model\":\"gemini-3.6-flash\","
              "\"github-copilot-default-model\":\"gpt-4o\","
              "\"codex-cli-default-model\":\"gpt-5.6-sol\","
              "\"codex-cli-reasoning-effort\":\"medium\",\"codex-cli-speed\":\"normal\","
              "\"ollama-default-model\":\"llama3:latest\","
              "\"openrouter-default-model\":\"openai/gpt-5.6-terra\","
              "\"claude-cli-default-model\":\"default\",\"claude-cli-path\":\"\","
              "\"codex-cli-path\":\"\",\"custom-vendor-models\":{},"
              "\"sync-dump-options-all\":\"\",\"sync-dump-options\":{},\"connection-tags\":{}}");
}

TEST(SettingModel, EveryKindRoundTripsThroughItsJsonForm)
{
    auto settings = SettingModel::create();
    settings->set_TabWidthSpaces(2);
    settings->set_estimated_row_count_threshold(5000000000LL);
    settings->set_disable_alternating_rows(true);
    settings->set_warn_writes_without_where(false);
    settings->set_editor_line_height(1.5);
    settings->set_data_table_padding(0.0);
    settings->set_export_csv_delimiter(OSTREL_MODELS_CSV_DELIMITER_SEMICOLON);
    settings->set_progress_bar_style(OSTREL_MODELS_PROGRESS_BAR_STYLE_LINE);
    settings->set_theme_id(std::string("Dark \"night\""));
    settings->set_codex_cli_path(std::nullopt);
    settings->set_connection_tag_order(SettingStringList{"b", "a", ""});
    auto tags = std::make_shared<SettingStringTable>();
    (*tags)["production"] = "#EB5545";
    (*tags)["mine"] = "";
    settings->set_connection_tags(tags);
    auto themes = SettingModel::new_theme_table();
    (*themes)["custom-1"] = {{"name", "Mine"}, {"base", "Dark"}};
    (*themes)["custom-2"] = {};
    settings->set_themes(themes);

    std::string text = settings->to_json_string();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("\"TabWidthSpaces\":2,"), std::string::npos);
    EXPECT_NE(text.find("\"estimated-row-count-threshold\":5000000000,"), std::string::npos);
    EXPECT_NE(text.find("\"export-csv-delimiter\":2,"), std::string::npos);
    EXPECT_NE(text.find("\"progress-bar-style\":0,"), std::string::npos);
    EXPECT_NE(text.find("\"warn-writes-without-where\":false,"), std::string::npos);
    EXPECT_NE(text.find("\"disable-alternating-rows\":true,"), std::string::npos);
    EXPECT_NE(text.find("\"themes\":{\"custom-1\":{\"base\":\"Dark\",\"name\":\"Mine\"},"
                        "\"custom-2\":{}},"),
              std::string::npos);
    EXPECT_NE(text.find("\"connection-tags\":{\"mine\":\"\",\"production\":\"#EB5545\"},"),
              std::string::npos);
    EXPECT_EQ(text.find("codex-cli-path"), std::string::npos);

    auto loaded = load(text);
    ASSERT_TRUE(loaded);
    // An absent text is left out and so reads back as its initial value.
    EXPECT_EQ(loaded->get_codex_cli_path(), "");
    loaded->set_codex_cli_path(std::nullopt);
    EXPECT_EQ(loaded->to_json_string(), text);
    EXPECT_EQ(loaded->get_TabWidthSpaces(), 2);
    EXPECT_EQ(loaded->get_estimated_row_count_threshold(), 5000000000LL);
    EXPECT_EQ(loaded->get_editor_line_height(), 1.5);
    EXPECT_EQ(loaded->get_data_table_padding(), 0.0);
    EXPECT_EQ(loaded->get_export_csv_delimiter(), OSTREL_MODELS_CSV_DELIMITER_SEMICOLON);
    EXPECT_EQ(loaded->get_progress_bar_style(), OSTREL_MODELS_PROGRESS_BAR_STYLE_LINE);
    EXPECT_FALSE(loaded->get_warn_writes_without_where());
    EXPECT_EQ(loaded->get_theme_id(), "Dark \"night\"");
    EXPECT_EQ(loaded->get_connection_tag_order(), (SettingStringList{"b", "a", ""}));
    EXPECT_EQ(*loaded->get_connection_tags(), *tags);
    EXPECT_EQ(*loaded->get_themes(), *themes);
}

TEST(SettingModel, AFileKeepsInitialValuesForMissingKeys)
{
    auto settings = load("{\"window-width\":1024}");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->get_window_width(), 1024);
    EXPECT_EQ(settings->get_open_tab_mode(), 0);
    EXPECT_EQ(settings->get_window_origin_x(), 0);
    EXPECT_EQ(settings->get_recent_matched_keywords(), std::nullopt);
    EXPECT_EQ(settings->get_query_states(), std::nullopt);
    EXPECT_EQ(settings->get_shared_folder_paths(), std::nullopt);
    EXPECT_EQ(settings->get_expanded_folders(), std::nullopt);
    EXPECT_EQ(settings->get_custom_vendor_models(), nullptr);
    for (const auto& table : {settings->get_sync_dump_options(), settings->get_connection_tags()}) {
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->empty());
    }
    for (const auto& themes : {settings->get_themes(), settings->get_built_in_theme_overrides(),
                               settings->get_repository_theme_overrides()}) {
        ASSERT_TRUE(themes);
        EXPECT_TRUE(themes->empty());
    }
}

TEST(SettingModel, ReadingSkipsForeignAndIllTypedMembers)
{
    auto settings = load(
        "{\"theme\":\"dark\",\"window-width\":\"1024\",\"window-height\":4294967296,"
        "\"is-hide-console\":true,\"disable-alternating-rows\":1,\"editor-line-height\":2,"
        "\"data-table-padding\":\"4\",\"theme-id\":null,\"default-light-theme\":3,"
        "\"query-states\":[\"a\",1,null,\"b\"],\"expanded-folders\":\"x\","
        "\"estimated-row-count-threshold\":1.5}");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->get_window_width(), 0);
    EXPECT_EQ(settings->get_window_height(), 0);
    EXPECT_EQ(settings->get_is_hide_console(), 0);
    EXPECT_FALSE(settings->get_disable_alternating_rows());
    EXPECT_EQ(settings->get_editor_line_height(), 2.0);
    EXPECT_EQ(settings->get_data_table_padding(), 12.0);
    EXPECT_EQ(settings->get_theme_id(), std::nullopt);
    EXPECT_EQ(settings->get_default_light_theme(), "Light");
    EXPECT_EQ(settings->get_query_states(), (SettingStringList{"a", "b"}));
    EXPECT_EQ(settings->get_expanded_folders(), std::nullopt);
    EXPECT_EQ(settings->get_estimated_row_count_threshold(), 1000000);
}

TEST(SettingModel, MalformedTextsGiveAClearErrorAndNoObject)
{
    for (const char* text : {"", "{\"window-width\":", "[1,2]", "\"text\"", "null"}) {
        std::string error;
        EXPECT_FALSE(SettingModel::from_json_string(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(SettingModel, EnumerationsReadFromNumbersNicksAndValueNames)
{
    struct Case {
        const char* member;
        CSVDelimiter expected;
    };
    const Case cases[] = {
        {"1", OSTREL_MODELS_CSV_DELIMITER_COMMA},
        {"\"comma\"", OSTREL_MODELS_CSV_DELIMITER_COMMA},
        {"\"OSTREL_MODELS_CSV_DELIMITER_COMMA\"", OSTREL_MODELS_CSV_DELIMITER_COMMA},
        {"2", OSTREL_MODELS_CSV_DELIMITER_SEMICOLON},
        // Not a member: the key keeps its value.
        {"3", OSTREL_MODELS_CSV_DELIMITER_TAB},
        {"-1", OSTREL_MODELS_CSV_DELIMITER_TAB},
        {"\"Comma\"", OSTREL_MODELS_CSV_DELIMITER_TAB},
        {"\"pipe\"", OSTREL_MODELS_CSV_DELIMITER_TAB},
        {"1.0", OSTREL_MODELS_CSV_DELIMITER_TAB},
    };
    for (const Case& c : cases) {
        auto settings = load(std::string("{\"export-csv-delimiter\":") + c.member + "}");
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->get_export_csv_delimiter(), c.expected) << c.member;
    }
    auto safe = load("{\"default-safe-mode\":\"safe-2\",\"progress-bar-style\":\"line\"}");
    ASSERT_TRUE(safe);
    EXPECT_EQ(safe->get_default_safe_mode(), OSTREL_MODELS_DEFAULT_SAFE_MODE_SAFE_2);
    EXPECT_EQ(safe->get_progress_bar_style(), OSTREL_MODELS_PROGRESS_BAR_STYLE_LINE);
}

TEST(SettingModel, TableMembersKeepStringsOnlyAndMalformedOnesEmptyTheKey)
{
    auto settings = load(
        "{\"connection-tags\":{\"local\":\"#6BD45F\",\"count\":3,\"none\":null},"
        "\"sync-dump-options\":[\"a\"],\"custom-vendor-models\":\"x\","
        "\"themes\":{\"t1\":\"text\",\"t2\":{\"name\":\"Two\",\"n\":1}},"
        "\"built-in-theme-overrides\":7}");
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings->get_connection_tags(), (SettingStringTable{{"local", "#6BD45F"}}));
    ASSERT_TRUE(settings->get_sync_dump_options());
    EXPECT_TRUE(settings->get_sync_dump_options()->empty());
    // A malformed member gives the key an empty table, not its initial null.
    ASSERT_TRUE(settings->get_custom_vendor_models());
    EXPECT_TRUE(settings->get_custom_vendor_models()->empty());
    EXPECT_EQ(*settings->get_themes(),
              (SettingThemeTable{{"t1", {}}, {"t2", {{"name", "Two"}}}}));
    ASSERT_TRUE(settings->get_built_in_theme_overrides());
    EXPECT_TRUE(settings->get_built_in_theme_overrides()->empty());
}

TEST(SettingModel, TableHelpers)
{
    EXPECT_EQ(JsonGlib::to_compact_string(SettingModel::string_table_to_node(nullptr).get()), "{}");
    SettingStringTable table{{"a", "1"}, {"b", ""}};
    EXPECT_EQ(JsonGlib::to_compact_string(SettingModel::string_table_to_node(&table).get()),
              "{\"a\":\"1\",\"b\":\"\"}");
    EXPECT_TRUE(SettingModel::node_to_string_table(nullptr)->empty());
    EXPECT_TRUE(SettingModel::is_theme_table("themes"));
    EXPECT_TRUE(SettingModel::is_theme_table("built-in-theme-overrides"));
    EXPECT_TRUE(SettingModel::is_theme_table("repository-theme-overrides"));
    EXPECT_FALSE(SettingModel::is_theme_table("connection-tags"));
    EXPECT_FALSE(SettingModel::is_theme_table("Themes"));
}

TEST(SettingModel, SettersNotifyOnlyOnChange)
{
    auto settings = SettingModel::create();
    NotifyLog log(*settings);

    settings->set_window_width(800);
    settings->set_theme_id(std::string("Auto"));
    settings->set_editor_line_height(1.0);
    settings->set_warn_writes_without_where(true);
    settings->set_indent_with(OSTREL_MODELS_INDENT_TYPE_SPACES);
    settings->set_expanded_folders(settings->get_expanded_folders()); // the stored list itself
    settings->set_connection_tags(settings->get_connection_tags());   // the same table
    EXPECT_TRUE(log.keys.empty());

    settings->set_window_width(801);
    settings->set_theme_id(std::nullopt);
    settings->set_theme_id(std::string());
    settings->set_expanded_folders(SettingStringList()); // equal but distinct
    settings->set_connection_tags(std::make_shared<SettingStringTable>());
    settings->set_editor_line_height(std::nan(""));
    settings->set_editor_line_height(std::nan("")); // NaN never equals itself
    settings->set_indent_with(OSTREL_MODELS_INDENT_TYPE_TAB);
    EXPECT_EQ(log.keys,
              (std::vector<std::string>{"window-width", "theme-id", "theme-id", "expanded-folders",
                                        "connection-tags", "editor-line-height",
                                        "editor-line-height", "indent-with"}));
    // A NaN cannot be written as JSON: the key is left out.
    EXPECT_EQ(settings->to_json_string().find("editor-line-height"), std::string::npos);
}

TEST(SettingModel, ListSettersCopyWhatTheyAreGiven)
{
    auto settings = SettingModel::create();
    SettingStringList folders{"/a"};
    settings->set_shared_folder_paths(folders);
    folders.push_back("/b");
    EXPECT_EQ(settings->get_shared_folder_paths(), (SettingStringList{"/a"}));
    settings->set_shared_folder_paths(std::nullopt);
    EXPECT_EQ(settings->get_shared_folder_paths(), std::nullopt);
    EXPECT_EQ(settings->to_json_string().find("shared-folder-paths"), std::string::npos);
}

TEST(SettingModel, SettingByNameIsValidated)
{
    auto settings = SettingModel::create();
    NotifyLog log(*settings);

    EXPECT_TRUE(settings->set_property("TabWidthSpaces", SettingValue(std::in_place_type<int32_t>, 8)));
    EXPECT_EQ(settings->get_TabWidthSpaces(), 8);
    EXPECT_TRUE(settings->set_property("indent-style", SettingValue(std::in_place_type<int32_t>, 2)));
    EXPECT_EQ(settings->get_indent_style(), OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT);

    EXPECT_FALSE(settings->set_property("indent-style", SettingValue(std::in_place_type<int32_t>, 3)));
    EXPECT_FALSE(settings->set_property("window-width", SettingValue(std::in_place_type<bool>, true)));
    EXPECT_FALSE(settings->set_property("no-such-key", SettingValue(std::in_place_type<int32_t>, 1)));
    EXPECT_EQ(settings->get_indent_style(), OSTREL_MODELS_INDENT_STYLE_TABULAR_RIGHT);
    EXPECT_EQ(settings->get_window_width(), 800);
    EXPECT_EQ(log.keys, (std::vector<std::string>{"TabWidthSpaces", "indent-style"}));

    const SettingValue* width = settings->get_property("window-width");
    ASSERT_TRUE(width);
    EXPECT_EQ(std::get<int32_t>(*width), 800);
    EXPECT_EQ(settings->get_property("theme"), nullptr);

    // Handing back the stored list by name is no change either.
    EXPECT_TRUE(settings->set_property("query-states", *settings->get_property("query-states")));
    EXPECT_EQ(log.keys.size(), 2u);
}

TEST(SettingModel, ValidatedReaders)
{
    SettingModel settings;
    const std::pair<int32_t, int32_t> font_sizes[] = {{8, 12}, {9, 9}, {100, 100}, {101, 12}, {-3, 12}};
    for (auto [stored, read] : font_sizes) {
        settings.set_editor_font_size(stored);
        EXPECT_EQ(settings.get_sql_editor_font_size(), read) << stored;
    }
    const std::pair<int32_t, int32_t> widths[] = {{0, 4}, {1, 4}, {3, 4}, {9, 4}, {-2, 4},
                                                  {2, 2}, {6, 6}, {8, 8}, {10, 4}};
    for (auto [stored, read] : widths) {
        settings.set_TabWidthSpaces(stored);
        EXPECT_EQ(settings.get_sql_editor_tab_width_spaces(), read) << stored;
    }
    const std::pair<double, double> paddings[] = {{7.5, 5.0}, {-1.0, 0.0}, {3.2, 3.2}, {5.0, 5.0}};
    for (auto [stored, read] : paddings) {
        settings.set_left_sidebar_padding(stored);
        EXPECT_EQ(settings.get_valid_left_sidebar_padding(), read) << stored;
    }
    settings.set_left_sidebar_padding(std::nan(""));
    EXPECT_TRUE(std::isnan(settings.get_valid_left_sidebar_padding()));
    settings.set_estimated_row_count_threshold(-5);
    EXPECT_EQ(settings.get_valid_estimated_row_count_threshold(), 1000000);
    settings.set_estimated_row_count_threshold(0);
    EXPECT_EQ(settings.get_valid_estimated_row_count_threshold(), 0);
}

TEST(SettingModel, DefaultModelsOfVendors)
{
    auto settings = SettingModel::create();
    EXPECT_EQ(settings->get_default_model_for_vendor("OpenAI"), "gpt-5.6-sol");
    EXPECT_EQ(settings->get_default_model_for_vendor("claude_cli"), "default");
    EXPECT_EQ(settings->get_default_model_for_vendor("custom_x"), "");
    EXPECT_EQ(settings->get_default_model_for_vendor("somebody"), "");

    NotifyLog log(*settings);
    settings->set_default_model_for_vendor("GOOGLE_AI", "gemini-pro");
    EXPECT_EQ(settings->get_google_ai_default_model(), "gemini-pro");
    settings->set_default_model_for_vendor("google_ai", "gemini-pro");
    settings->set_default_model_for_vendor("somebody", "model");
    settings->set_default_model_for_vendor("Custom_Local", "qwen");
    EXPECT_EQ(settings->get_default_model_for_vendor("CUSTOM_LOCAL"), "qwen");
    EXPECT_EQ(*settings->get_custom_vendor_models(), (SettingStringTable{{"custom_local", "qwen"}}));
    EXPECT_EQ(log.keys, (std::vector<std::string>{"google-ai-default-model"}));

    // Without a table the first custom store makes one and announces it once.
    SettingModel bare;
    NotifyLog bare_log(bare);
    bare.set_default_model_for_vendor("acp_agent", "m1");
    bare.set_default_model_for_vendor("acp_agent", "m2");
    EXPECT_EQ(bare.get_default_model_for_vendor("acp_agent"), "m2");
    EXPECT_EQ(bare_log.keys, (std::vector<std::string>{"custom-vendor-models"}));
}

} // namespace
} // namespace Ostrel::Models
