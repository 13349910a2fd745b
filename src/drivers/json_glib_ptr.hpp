#pragma once

#include <glib-object.h>
#include <json-glib/json-glib.h>

#include <memory>
#include <optional>
#include <string>

// Owning handles for json-glib objects, so that every exit path releases them.
namespace Ostrel::JsonGlib {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct NodeUnref {
    void operator()(JsonNode* node) const { json_node_unref(node); }
};
struct ObjectUnref {
    void operator()(JsonObject* object) const { json_object_unref(object); }
};
struct ArrayUnref {
    void operator()(JsonArray* array) const { json_array_unref(array); }
};

using ParserPtr = std::unique_ptr<JsonParser, GObjectUnref>;
using GeneratorPtr = std::unique_ptr<JsonGenerator, GObjectUnref>;
using BuilderPtr = std::unique_ptr<JsonBuilder, GObjectUnref>;
using NodePtr = std::unique_ptr<JsonNode, NodeUnref>;
using ObjectPtr = std::unique_ptr<JsonObject, ObjectUnref>;
using ArrayPtr = std::unique_ptr<JsonArray, ArrayUnref>;

// Parses `text`. On failure the parser is null and `error` (when given)
// receives the parser's message. A parsed empty text has a null root.
inline ParserPtr parse(const std::string& text, std::string* error = nullptr)
{
    ParserPtr parser(json_parser_new());
    GError* gerror = nullptr;
    if (!json_parser_load_from_data(parser.get(), text.data(),
                                    static_cast<gssize>(text.size()), &gerror)) {
        if (error)
            *error = gerror && gerror->message ? gerror->message : "unknown JSON error";
        g_clear_error(&gerror);
        return nullptr;
    }
    return parser;
}

// Writes `node` as compact JSON (no spaces, no line breaks).
inline std::string to_compact_string(JsonNode* node)
{
    if (!node)
        return {};
    GeneratorPtr generator(json_generator_new());
    json_generator_set_pretty(generator.get(), FALSE);
    json_generator_set_root(generator.get(), node);
    gchar* data = json_generator_to_data(generator.get(), nullptr);
    std::string out = data ? data : "";
    g_free(data);
    return out;
}

// Takes ownership of the node that a builder has finished.
inline NodePtr builder_root(JsonBuilder* builder)
{
    return NodePtr(json_builder_get_root(builder));
}

} // namespace Ostrel::JsonGlib
