#include "drivers/sql_helper_document_filters.hpp"

#include "utils.hpp"

namespace Ostrel::SQLHelper {

namespace {

std::string trim_text(const std::string& text)
{
    return std::string(Utils::trim_ascii(text));
}

} // namespace

std::string get_mongodb_filters(const std::vector<std::string>& conditions)
{
    std::string out = "\"$and\":[";
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '{';
        out += conditions[i];
        out += '}';
    }
    out += ']';
    return out;
}

JsonGlib::NodePtr elasticsearch_filter_clause(const std::string& condition)
{
    JsonGlib::ParserPtr parser = JsonGlib::parse(condition);
    if (parser) {
        JsonNode* root = json_parser_get_root(parser.get());
        if (root && JSON_NODE_HOLDS_OBJECT(root))
            return JsonGlib::NodePtr(json_node_copy(root));
    }

    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), "query_string");
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), "query");
    json_builder_add_string_value(builder.get(), condition.c_str());
    json_builder_end_object(builder.get());
    json_builder_end_object(builder.get());
    return JsonGlib::builder_root(builder.get());
}

std::string get_elasticsearch_filters(const std::vector<std::string>& conditions, bool use_or)
{
    std::vector<JsonGlib::NodePtr> clauses;
    for (const std::string& condition : conditions) {
        const std::string trimmed = trim_text(condition);
        if (!trimmed.empty())
            clauses.push_back(elasticsearch_filter_clause(trimmed));
    }
    if (clauses.empty())
        return {};
    if (clauses.size() == 1)
        return JsonGlib::to_compact_string(clauses.front().get());

    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), "bool");
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), use_or ? "should" : "filter");
    json_builder_begin_array(builder.get());
    for (JsonGlib::NodePtr& clause : clauses)
        json_builder_add_value(builder.get(), clause.release()); // the builder takes it
    json_builder_end_array(builder.get());
    if (use_or) {
        json_builder_set_member_name(builder.get(), "minimum_should_match");
        json_builder_add_int_value(builder.get(), 1);
    }
    json_builder_end_object(builder.get());
    json_builder_end_object(builder.get());
    JsonGlib::NodePtr root = JsonGlib::builder_root(builder.get());
    return JsonGlib::to_compact_string(root.get());
}

} // namespace Ostrel::SQLHelper
