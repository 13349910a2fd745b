// The main resource bundle holds the files the program reads by name.
#include "drivers/json_glib_ptr.hpp"
#include "resource_bundle.hpp"

#include <glibmm/error.h>

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <string>

namespace {

JsonNode* root_of(const Ostrel::JsonGlib::ParserPtr& parser)
{
    return parser ? json_parser_get_root(parser.get()) : nullptr;
}

TEST(ResourceBundle, HoldsTheFilesTheProgramReads) {
    for (const char* name : {"gtk-style.css", "languages/custom-sql.lang", "languages/def.lang",
                             "languages/qx-document-json.lang", "languages/language.rng", "languages/language2.rng",
                             "icons/zv-chevron-down-symbolic.svg", "icons/zv-group.svg"})
        EXPECT_NO_THROW(Ostrel::read_resource(name)) << name;
    EXPECT_THROW(Ostrel::read_resource("icons/zv-no-such-icon.svg"), Glib::Error);
}

TEST(ResourceBundle, OneLogoPerDatabaseKind) {
    for (const char* stem : {"cassandra", "mariadb", "mysql", "postgres", "sqlite", "cockroach", "greenplum",
                             "mongodb", "oracle", "redis", "redshift", "snowflake", "sqlserver", "vertica", "libsql",
                             "cloudflared1", "duckdb", "clickhouse", "elasticsearch", "athena", "influxdb",
                             "dynamodb", "bigquery"}) {
        const std::string text = Ostrel::read_resource(std::string("logos/zv-") + stem + "-type.svg");
        EXPECT_EQ(text.rfind("<svg ", 0), 0u) << stem;
    }
}

// The system themes add a few colours to the toolkit's look; the export
// defaults and the built-in themes define every key but the cell selection
// background.
TEST(ResourceBundle, ThemeFilesDefineTheirColours) {
    const std::pair<const char*, unsigned> themes[] = {
        {"light.json", 13},          {"dark.json", 13},         {"defaults-light.json", 79},
        {"defaults-dark.json", 79},  {"silver-dark.json", 79},  {"jade-dark.json", 79},
        {"polaris-dark.json", 79},   {"sunset-dark.json", 79},  {"sunset-light.json", 79},
    };
    for (const auto& [file, keys] : themes) {
        std::string error;
        auto parser = Ostrel::JsonGlib::parse(Ostrel::read_resource(std::string("themes/") + file), &error);
        JsonNode* root = root_of(parser);
        ASSERT_TRUE(root && JSON_NODE_HOLDS_OBJECT(root)) << file << ": " << error;
        JsonObject* colors = json_object_get_object_member(json_node_get_object(root), "colors");
        ASSERT_NE(colors, nullptr) << file;
        EXPECT_EQ(json_object_get_size(colors), keys) << file;
        EXPECT_FALSE(json_object_has_member(colors, "GridCellSelectionBackground")) << file;
    }
}

TEST(ResourceBundle, AcknowledgementsAreNamedNotices) {
    std::string error;
    auto parser = Ostrel::JsonGlib::parse(Ostrel::read_resource("acknowledgements.json"), &error);
    JsonNode* root = root_of(parser);
    ASSERT_TRUE(root && JSON_NODE_HOLDS_ARRAY(root)) << error;
    JsonArray* entries = json_node_get_array(root);
    ASSERT_GT(json_array_get_length(entries), 20u);
    for (guint i = 0; i < json_array_get_length(entries); ++i) {
        JsonObject* entry = json_array_get_object_element(entries, i);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(std::string(json_object_get_string_member_with_default(entry, "name", "")).empty());
        EXPECT_FALSE(std::string(json_object_get_string_member_with_default(entry, "notice", "")).empty());
    }
}

} // namespace
