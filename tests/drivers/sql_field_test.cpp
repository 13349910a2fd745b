#include "drivers/sql_field.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;

TEST(SQLFieldTest, NewFieldIsCleanText)
{
    auto null_field = SQLField::create(std::nullopt);
    EXPECT_FALSE(null_field->data.has_value());
    EXPECT_EQ(null_field->type, SQL_FIELD_TYPE_TEXT);
    EXPECT_EQ(null_field->json_kind, SQL_JSON_KIND_UNKNOWN);
    EXPECT_EQ(null_field->edited_json_kind, SQL_JSON_KIND_UNKNOWN);
    EXPECT_FALSE(null_field->edited_data().has_value());
    EXPECT_FALSE(null_field->constant().has_value());
    EXPECT_FALSE(null_field->edited_type.has_value());
    EXPECT_FALSE(null_field->doc_key().has_value());
    EXPECT_FALSE(null_field->mysql_binary);
    EXPECT_FALSE(null_field->is_modified);
    EXPECT_FALSE(null_field->touched);

    auto empty_field = SQLField::create(std::string());
    ASSERT_TRUE(empty_field->data.has_value());
    EXPECT_EQ(*empty_field->data, "");
}

TEST(SQLFieldTest, ClearEditDropsOnlyTheStagedState)
{
    auto field = SQLField::create("stored");
    field->type = SQL_FIELD_TYPE_ESCAPED;
    field->mysql_binary = true;
    field->json_kind = SQL_JSON_KIND_STRING;
    field->set_doc_key("extra");
    field->set_constant("NOW()");
    field->set_edited_data("typed");
    field->edited_type = SQL_FIELD_TYPE_HEX;
    field->edited_json_kind = SQL_JSON_KIND_NUMBER;
    field->is_modified = true;
    field->touched = true;

    field->clear_edit();

    EXPECT_EQ(field->data, std::optional<std::string>("stored"));
    EXPECT_EQ(field->type, SQL_FIELD_TYPE_ESCAPED);
    EXPECT_TRUE(field->mysql_binary);
    EXPECT_EQ(field->json_kind, SQL_JSON_KIND_STRING);
    EXPECT_EQ(field->doc_key(), std::optional<std::string>("extra"));
    EXPECT_FALSE(field->constant().has_value());
    EXPECT_FALSE(field->edited_data().has_value());
    EXPECT_FALSE(field->edited_type.has_value());
    EXPECT_EQ(field->edited_json_kind, SQL_JSON_KIND_UNKNOWN);
    EXPECT_FALSE(field->is_modified);
    EXPECT_FALSE(field->touched);
}

TEST(SQLFieldTest, StagedTextsAreIndependent)
{
    auto field = SQLField::create("a");
    field->set_edited_data(std::string());
    field->set_constant("NOW()");
    field->set_edited_data(std::nullopt);
    EXPECT_FALSE(field->edited_data().has_value());
    EXPECT_EQ(field->constant(), std::optional<std::string>("NOW()"));
    field->set_constant(std::nullopt);
    field->set_edited_data(std::string());
    EXPECT_EQ(field->edited_data(), std::optional<std::string>(""));
}

TEST(SQLFieldTest, NicksMatchValues)
{
    const std::pair<SQLFieldType, const char*> types[] = {
        {SQL_FIELD_TYPE_TEXT, "text"}, {SQL_FIELD_TYPE_HEX, "hex"}, {SQL_FIELD_TYPE_ESCAPED, "escaped"}};
    for (const auto& [type, name] : types) {
        EXPECT_STREQ(nick(type), name);
        EXPECT_EQ(sql_field_type_from_nick(name), type);
    }
    const char* kinds[] = {"unknown", "null", "bool", "number", "string", "array", "object", "missing"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(nick(static_cast<SQLJsonKind>(i)), kinds[i]);
        EXPECT_EQ(sql_json_kind_from_nick(kinds[i]), static_cast<SQLJsonKind>(i));
    }
    EXPECT_FALSE(sql_json_kind_from_nick("Null").has_value());
}

} // namespace
