#include "drivers/lib_sql_client.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "drivers/sql_helper_conversions.hpp"

#include <glib.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>

#include <cstdio>

namespace Ostrel::Drivers {

namespace {

const char* const pipeline_path = "/v2/pipeline";
const char* const not_in_format = "The data couldn’t be read because it isn’t in the correct format.:\n";
const char* const missing = "The data couldn’t be read because it is missing.:\n";
const char* const nameless_column = "Query result has a column without a name.";

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Compact JSON of a node, one pair of surrounding double quotes removed.
std::string node_text(JsonNode* node)
{
    std::string text = JsonGlib::to_compact_string(node);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

std::optional<std::string> member_string(JsonObject* object, const char* name)
{
    if (!object || !json_object_has_member(object, name))
        return std::nullopt;
    JsonNode* node = json_object_get_member(object, name);
    if (!node || JSON_NODE_HOLDS_NULL(node))
        return std::nullopt;
    if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING)
        return std::string(json_node_get_string(node));
    return node_text(node);
}

JsonObject* member_object(JsonObject* object, const char* name)
{
    if (!object || !json_object_has_member(object, name))
        return nullptr;
    JsonNode* node = json_object_get_member(object, name);
    return node && JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
}

JsonArray* member_array(JsonObject* object, const char* name)
{
    if (!object || !json_object_has_member(object, name))
        return nullptr;
    JsonNode* node = json_object_get_member(object, name);
    return node && JSON_NODE_HOLDS_ARRAY(node) ? json_node_get_array(node) : nullptr;
}

// "error" as text, "error"."message", then "message"; absent when none.
std::optional<std::string> error_message_of(JsonObject* object)
{
    if (json_object_has_member(object, "error")) {
        JsonNode* error = json_object_get_member(object, "error");
        if (error && JSON_NODE_HOLDS_OBJECT(error)) {
            if (auto message = member_string(json_node_get_object(error), "message"))
                return message;
        } else if (error && !JSON_NODE_HOLDS_NULL(error)) {
            return node_text(error);
        }
    }
    return member_string(object, "message");
}

std::shared_ptr<LibSQLValue> parse_pipeline_value(JsonNode* cell)
{
    if (!cell || !JSON_NODE_HOLDS_OBJECT(cell))
        return nullptr;
    JsonObject* object = json_node_get_object(cell);
    const auto type = member_string(object, "type");
    if (type == "null")
        return std::make_shared<LibSQLValueString>(std::nullopt);
    if (type == "blob" && json_object_has_member(object, "base64"))
        return std::make_shared<LibSQLValueBase64>(
            LibSQLClient::get_hex_from_base64(member_string(object, "base64").value_or("")));
    if (json_object_has_member(object, "value")) {
        JsonNode* value = json_object_get_member(object, "value");
        if (JSON_NODE_HOLDS_VALUE(value) && json_node_get_value_type(value) == G_TYPE_STRING)
            return std::make_shared<LibSQLValueString>(std::string(json_node_get_string(value)));
        return std::make_shared<LibSQLValueString>(node_text(value));
    }
    return std::make_shared<LibSQLValueString>(std::nullopt);
}

std::shared_ptr<LibSQLQueryResponse> parse_pipeline_success(JsonObject* entry)
{
    auto success = std::make_shared<LibSQLQueryResponseSuccess>();
    JsonObject* result = member_object(member_object(entry, "response"), "result");
    if (!result)
        return success;
    if (json_object_has_member(result, "rows_read"))
        success->rows_read = json_object_get_int_member(result, "rows_read");
    if (json_object_has_member(result, "rows_written"))
        success->rows_written = json_object_get_int_member(result, "rows_written");
    if (json_object_has_member(result, "query_duration_ms"))
        success->query_duration_ms = json_object_get_double_member(result, "query_duration_ms");
    if (json_object_has_member(result, "affected_row_count"))
        success->affected_row_count = json_object_get_int_member(result, "affected_row_count");
    if (JsonArray* cols = member_array(result, "cols")) {
        for (guint i = 0; i < json_array_get_length(cols); ++i) {
            JsonNode* col = json_array_get_element(cols, i);
            JsonObject* object = JSON_NODE_HOLDS_OBJECT(col) ? json_node_get_object(col) : nullptr;
            JsonNode* name = object && json_object_has_member(object, "name")
                                 ? json_object_get_member(object, "name")
                                 : nullptr;
            if (!name || !JSON_NODE_HOLDS_VALUE(name) ||
                json_node_get_value_type(name) != G_TYPE_STRING)
                return std::make_shared<LibSQLQueryResponseError>(nameless_column);
            success->columns.emplace_back(json_node_get_string(name));
        }
    }
    if (JsonArray* rows = member_array(result, "rows")) {
        for (guint i = 0; i < json_array_get_length(rows); ++i) {
            JsonNode* row = json_array_get_element(rows, i);
            LibSQLValueRow cells;
            if (JSON_NODE_HOLDS_ARRAY(row)) {
                JsonArray* array = json_node_get_array(row);
                for (guint c = 0; c < json_array_get_length(array); ++c)
                    cells.push_back(parse_pipeline_value(json_array_get_element(array, c)));
            }
            success->rows.push_back(std::move(cells));
        }
    }
    return success;
}

std::shared_ptr<LibSQLQueryResponse> parse_pipeline_error(JsonObject* entry)
{
    return std::make_shared<LibSQLQueryResponseError>(
        error_message_of(entry).value_or("Unknown error"));
}

std::shared_ptr<LibSQLQueryResponse> parse_pipeline_result(JsonObject* root)
{
    JsonArray* results = member_array(root, "results");
    if (!results)
        return std::make_shared<LibSQLQueryResponseEmpty>();
    for (guint i = 0; i < json_array_get_length(results); ++i) {
        JsonNode* node = json_array_get_element(results, i);
        if (!JSON_NODE_HOLDS_OBJECT(node))
            continue;
        JsonObject* entry = json_node_get_object(node);
        const auto type = member_string(entry, "type");
        if (type == "ok") {
            // The answer of the closing entry never decides.
            const auto kind = member_string(member_object(entry, "response"), "type");
            if (kind == "close")
                continue;
            return parse_pipeline_success(entry);
        }
        if (type == "error")
            return parse_pipeline_error(entry);
    }
    return std::make_shared<LibSQLQueryResponseEmpty>();
}

std::string http_status_text(unsigned status)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "HTTP %u", status);
    std::string text = buffer;
    if (const char* phrase = soup_status_get_phrase(status); phrase && *phrase)
        text += std::string(" ") + phrase;
    return text;
}

struct SessionUnref {
    void operator()(SoupSession* s) const { g_object_unref(s); }
};
struct MessageUnref {
    void operator()(SoupMessage* m) const { g_object_unref(m); }
};

} // namespace

LibSQLClient::LibSQLClient(const std::string& query_url, const std::string& refresh_token)
    : query_url_(ends_with(query_url, pipeline_path) ? query_url : query_url + pipeline_path),
      refresh_token_(refresh_token)
{
}

std::string LibSQLClient::request_body(const std::vector<std::string>& queries, bool close) const
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    if (baton_) {
        json_builder_set_member_name(builder.get(), "baton");
        json_builder_add_string_value(builder.get(), baton_->c_str());
    }
    json_builder_set_member_name(builder.get(), "requests");
    json_builder_begin_array(builder.get());
    for (const auto& sql : queries) {
        json_builder_begin_object(builder.get());
        json_builder_set_member_name(builder.get(), "type");
        json_builder_add_string_value(builder.get(), "execute");
        json_builder_set_member_name(builder.get(), "stmt");
        json_builder_begin_object(builder.get());
        json_builder_set_member_name(builder.get(), "sql");
        json_builder_add_string_value(builder.get(), sql.c_str());
        json_builder_end_object(builder.get());
        json_builder_end_object(builder.get());
    }
    if (close) {
        json_builder_begin_object(builder.get());
        json_builder_set_member_name(builder.get(), "type");
        json_builder_add_string_value(builder.get(), "close");
        json_builder_end_object(builder.get());
    }
    json_builder_end_array(builder.get());
    json_builder_end_object(builder.get());
    JsonGlib::NodePtr root(json_builder_get_root(builder.get()));
    return JsonGlib::to_compact_string(root.get());
}

std::shared_ptr<LibSQLQueryResponse> LibSQLClient::query(const std::vector<std::string>& queries,
                                                         bool keep_stream)
{
    return send(request_body(queries, !keep_stream));
}

void LibSQLClient::close_stream()
{
    if (baton_)
        (void)send(request_body({}, true));
}

std::shared_ptr<LibSQLQueryResponse> LibSQLClient::send(const std::string& body)
{
    const std::string url = stream_url_ && baton_ ? *stream_url_ : query_url_;
    std::unique_ptr<SoupSession, SessionUnref> session(soup_session_new_with_options(
        SOUP_SESSION_TIMEOUT, timeout_, SOUP_SESSION_IDLE_TIMEOUT, timeout_, nullptr));
    if (!tls_ca_file_.empty()) {
        GError* error = nullptr;
        GTlsDatabase* database = g_tls_file_database_new(tls_ca_file_.c_str(), &error);
        if (!database) {
            std::string message = "The certificate authority file could not be read: ";
            message += error && error->message ? error->message : tls_ca_file_;
            g_clear_error(&error);
            baton_.reset();
            return std::make_shared<LibSQLQueryResponseError>(message);
        }
        g_object_set(session.get(), "tls-database", database, nullptr);
        g_object_unref(database);
    }
    std::unique_ptr<SoupMessage, MessageUnref> message(soup_message_new("POST", url.c_str()));
    if (!message) {
        baton_.reset();
        return std::make_shared<LibSQLQueryResponseError>("The server address is not a valid URL: " + url);
    }
    const std::string authorization = "Bearer " + refresh_token_;
    soup_message_headers_append(message->request_headers, "Authorization", authorization.c_str());
    soup_message_body_append(message->request_body, SOUP_MEMORY_COPY, body.data(), body.size());
    soup_message_headers_set_content_length(message->request_headers,
                                             static_cast<goffset>(body.size()));

    const unsigned status = soup_session_send_message(session.get(), message.get());
    std::string text;
    if (SOUP_STATUS_IS_TRANSPORT_ERROR(status)) {
        text = message->reason_phrase && *message->reason_phrase ? message->reason_phrase
                                                                 : http_status_text(status);
    } else if (message->response_body && message->response_body->data) {
        gchar* valid = g_utf8_make_valid(message->response_body->data,
                                         static_cast<gssize>(message->response_body->length));
        text = valid;
        g_free(valid);
    }
    return parse_result(status, text);
}

std::shared_ptr<LibSQLQueryResponse> LibSQLClient::parse_result(unsigned status, const std::string& body)
{
    if (status == SOUP_STATUS_UNAUTHORIZED)
        needs_refresh_token = true;
    if (status < 100) {
        baton_.reset();
        return std::make_shared<LibSQLQueryResponseError>("Could not reach the libSQL server: " + body);
    }
    auto parser = JsonGlib::parse(body);
    JsonNode* root = parser ? json_parser_get_root(parser.get()) : nullptr;
    JsonObject* object = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;

    if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
        // The stream does not survive a refused request.
        baton_.reset();
        std::string message;
        if (object)
            message = error_message_of(object).value_or("");
        if (message.empty()) {
            message = "The server answered " + http_status_text(status);
            const std::string trimmed = body.size() > 2000 ? body.substr(0, 2000) : body;
            message += trimmed.empty() || object ? "." : ": " + trimmed;
        }
        if (status == SOUP_STATUS_UNAUTHORIZED)
            message = "The server refused the access token: " + message;
        return std::make_shared<LibSQLQueryResponseError>(message);
    }

    if (!object) {
        baton_.reset();
        return std::make_shared<LibSQLQueryResponseError>(not_in_format + body);
    }
    if (!json_object_has_member(object, "results")) {
        baton_.reset();
        return std::make_shared<LibSQLQueryResponseError>(missing + body);
    }
    baton_ = member_string(object, "baton");
    stream_url_.reset();
    if (auto base = member_string(object, "base_url"); base && !base->empty())
        stream_url_ = ends_with(*base, pipeline_path) ? *base : *base + pipeline_path;
    return parse_pipeline_result(object);
}

std::string LibSQLClient::get_hex_from_base64(const std::string& base64)
{
    std::string padded = base64;
    while (padded.size() % 4 != 0)
        padded += '=';
    gsize length = 0;
    guchar* bytes = g_base64_decode(padded.c_str(), &length);
    std::string hex;
    SQLHelper::append_hex(hex, std::string_view(reinterpret_cast<const char*>(bytes), length));
    g_free(bytes);
    return hex;
}

} // namespace Ostrel::Drivers
