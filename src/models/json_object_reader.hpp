#pragma once

#include "drivers/json_glib_ptr.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Reading and writing the stored JSON objects of the small models: one member
// per property, named as the property.
namespace Ostrel::Models::JsonObjectReader {

// Sets `field` from an integer member; other kinds of value leave it as it is.
inline void read_int(JsonObject* object, const char* member, int32_t& field)
{
    JsonNode* node = json_object_get_member(object, member);
    if (node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_INT64)
        field = static_cast<int32_t>(json_node_get_int(node));
}

// Sets `field` from a string member, or makes it absent for a null member;
// other kinds of value leave it as it is.
inline void read_text(JsonObject* object, const char* member, std::optional<std::string>& field)
{
    JsonNode* node = json_object_get_member(object, member);
    if (!node)
        return;
    if (JSON_NODE_HOLDS_NULL(node)) {
        field.reset();
    } else if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING) {
        const gchar* value = json_node_get_string(node);
        field = std::string(value ? value : "");
    }
}

// Writes the member unless the value is 0.
inline void write_int(JsonBuilder* builder, const char* member, int32_t value)
{
    if (value == 0)
        return;
    json_builder_set_member_name(builder, member);
    json_builder_add_int_value(builder, value);
}

// Writes the member unless the text is absent.
inline void write_text(JsonBuilder* builder, const char* member,
                       const std::optional<std::string>& value)
{
    if (!value)
        return;
    json_builder_set_member_name(builder, member);
    json_builder_add_string_value(builder, value->c_str());
}

// Parses a text whose root must be an object. On success `object` points into
// the returned parser; on failure the parser is null and `error` says why.
inline JsonGlib::ParserPtr parse_object(const std::string& text, JsonObject*& object,
                                        std::string* error)
{
    object = nullptr;
    JsonGlib::ParserPtr parser = JsonGlib::parse(text, error);
    if (!parser)
        return nullptr;
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
        if (error)
            *error = "The JSON text is not an object.";
        return nullptr;
    }
    object = json_node_get_object(root);
    return parser;
}

// The model a text holds: Model::from_json_object() of its root object;
// null (with `error` saying why) when the text is not a JSON object.
template <class Model>
std::shared_ptr<Model> read_model(const std::string& text, std::string* error)
{
    JsonObject* object = nullptr;
    JsonGlib::ParserPtr parser = parse_object(text, object, error);
    if (!parser)
        return nullptr;
    return Model::from_json_object(object);
}

} // namespace Ostrel::Models::JsonObjectReader
