#include "drivers/cloudflare_d1_client.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "logger.hpp"
#include "utils.hpp"

#include <glib/gi18n.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>

#include <cstdio>

namespace Ostrel::Drivers {

namespace {

struct SoupObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

std::shared_ptr<CloudflareD1QueryResponseData> failure(unsigned status, std::string message)
{
    auto data = std::make_shared<CloudflareD1QueryResponseData>();
    data->status = status;
    auto error = std::make_shared<CloudflareD1QueryResponseError>();
    error->message = std::move(message);
    data->errors.push_back(error);
    return data;
}

std::string code_text(unsigned status)
{
    char text[32];
    std::snprintf(text, sizeof text, "Code: %u", status);
    return text;
}

int64_t member_int(JsonObject* object, const char* name)
{
    JsonNode* node = json_object_get_member(object, name);
    if (!node || JSON_NODE_TYPE(node) != JSON_NODE_VALUE)
        return 0;
    return json_node_get_int(node);
}

std::shared_ptr<CloudflareD1QueryResponseMeta> parse_meta(JsonNode* node)
{
    if (!node || !JSON_NODE_HOLDS_OBJECT(node))
        return nullptr;
    JsonObject* object = json_node_get_object(node);
    auto meta = std::make_shared<CloudflareD1QueryResponseMeta>();
    if (JsonNode* served = json_object_get_member(object, "served_by");
        served && json_node_get_value_type(served) == G_TYPE_STRING)
        meta->served_by = json_node_get_string(served);
    if (JsonNode* duration = json_object_get_member(object, "duration");
        duration && JSON_NODE_TYPE(duration) == JSON_NODE_VALUE)
        meta->duration = json_node_get_double(duration);
    meta->changes = member_int(object, "changes");
    meta->last_row_id = member_int(object, "last_row_id");
    meta->changed_db = json_object_get_boolean_member_with_default(object, "changed_db", FALSE);
    meta->size_after = member_int(object, "size_after");
    meta->rows_read = member_int(object, "rows_read");
    meta->rows_written = member_int(object, "rows_written");
    return meta;
}

std::vector<std::shared_ptr<CloudflareD1QueryResponseError>> parse_errors(JsonNode* node)
{
    std::vector<std::shared_ptr<CloudflareD1QueryResponseError>> errors;
    if (!node || !JSON_NODE_HOLDS_ARRAY(node))
        return errors;
    JsonArray* array = json_node_get_array(node);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
        auto error = std::make_shared<CloudflareD1QueryResponseError>();
        JsonNode* element = json_array_get_element(array, i);
        if (element && JSON_NODE_HOLDS_OBJECT(element)) {
            JsonObject* object = json_node_get_object(element);
            JsonNode* message = json_object_get_member(object, "message");
            if (message && json_node_get_value_type(message) == G_TYPE_STRING)
                error->message = json_node_get_string(message);
            error->code = static_cast<int32_t>(member_int(object, "code"));
        }
        errors.push_back(error);
    }
    return errors;
}

std::shared_ptr<CloudflareD1QueryResponseResult> parse_statement_result(JsonNode* node)
{
    auto result = std::make_shared<CloudflareD1QueryResponseResult>();
    if (!node || !JSON_NODE_HOLDS_OBJECT(node))
        return result;
    JsonObject* object = json_node_get_object(node);
    result->results = CloudflareD1QueryResponseResult::parse_results(
        json_object_get_member(object, "results"));
    result->success = json_object_get_boolean_member_with_default(object, "success", FALSE);
    result->meta = parse_meta(json_object_get_member(object, "meta"));
    return result;
}

// The envelope of a JSON object; null for any other root.
std::shared_ptr<CloudflareD1QueryResponseData> parse_envelope(JsonNode* root)
{
    if (!root || !JSON_NODE_HOLDS_OBJECT(root))
        return nullptr;
    JsonObject* object = json_node_get_object(root);
    auto data = std::make_shared<CloudflareD1QueryResponseData>();
    data->meta = parse_meta(json_object_get_member(object, "meta"));
    JsonNode* results = json_object_get_member(object, "result");
    if (results && JSON_NODE_HOLDS_ARRAY(results)) {
        JsonArray* array = json_node_get_array(results);
        for (guint i = 0; i < json_array_get_length(array); ++i)
            data->result.push_back(parse_statement_result(json_array_get_element(array, i)));
    }
    JsonNode* success = json_object_get_member(object, "success");
    data->success = success && json_node_get_value_type(success) == G_TYPE_BOOLEAN &&
                    json_node_get_boolean(success);
    data->errors = parse_errors(json_object_get_member(object, "errors"));
    return data;
}

std::string request_body(const std::vector<std::string>& queries)
{
    std::string sql;
    for (const auto& query : queries)
        sql += query;
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    json_builder_set_member_name(builder.get(), "sql");
    json_builder_add_string_value(builder.get(), sql.c_str());
    json_builder_end_object(builder.get());
    auto root = JsonGlib::builder_root(builder.get());
    return JsonGlib::to_compact_string(root.get());
}

} // namespace

// ---- Statement results --------------------------------------------------------------

std::shared_ptr<CloudflareD1QueryResponseResults> CloudflareD1QueryResponseResult::parse_results(
    JsonNode* node)
{
    auto results = std::make_shared<CloudflareD1QueryResponseResults>();
    if (!node || !JSON_NODE_HOLDS_OBJECT(node))
        return results;
    JsonObject* object = json_node_get_object(node);
    JsonNode* columns = json_object_get_member(object, "columns");
    if (columns && JSON_NODE_HOLDS_ARRAY(columns)) {
        JsonArray* array = json_node_get_array(columns);
        for (guint i = 0; i < json_array_get_length(array); ++i) {
            JsonNode* element = json_array_get_element(array, i);
            results->columns.push_back(element && json_node_get_value_type(element) == G_TYPE_STRING
                                           ? json_node_get_string(element)
                                           : "");
        }
    }
    JsonNode* rows = json_object_get_member(object, "rows");
    if (rows && JSON_NODE_HOLDS_ARRAY(rows)) {
        JsonArray* array = json_node_get_array(rows);
        for (guint i = 0; i < json_array_get_length(array); ++i) {
            JsonNode* element = json_array_get_element(array, i);
            if (!element || !JSON_NODE_HOLDS_ARRAY(element))
                continue;
            JsonArray* cells = json_node_get_array(element);
            std::vector<CloudflareD1ValuePtr> row;
            for (guint c = 0; c < results->columns.size(); ++c)
                row.push_back(parse_value(c < json_array_get_length(cells)
                                              ? json_array_get_element(cells, c)
                                              : nullptr));
            results->rows.push_back(std::move(row));
        }
    }
    return results;
}

CloudflareD1ValuePtr CloudflareD1QueryResponseResult::parse_value(JsonNode* node)
{
    if (!node || JSON_NODE_HOLDS_NULL(node))
        return std::make_shared<CloudflareD1ValueString>(std::nullopt);
    if (JSON_NODE_HOLDS_ARRAY(node)) {
        JsonArray* array = json_node_get_array(node);
        std::string bytes;
        for (guint i = 0; i < json_array_get_length(array); ++i) {
            JsonNode* element = json_array_get_element(array, i);
            const int64_t value =
                element && JSON_NODE_TYPE(element) == JSON_NODE_VALUE ? json_node_get_int(element) : 0;
            bytes.push_back(static_cast<char>(static_cast<uint8_t>(value & 0xFF)));
        }
        return std::make_shared<CloudflareD1ValueBase64>(
            SQLHelper::get_hex_from_byte(bytes.data(), bytes.size()).value_or(""));
    }
    if (json_node_get_value_type(node) == G_TYPE_STRING)
        return std::make_shared<CloudflareD1ValueString>(std::string(json_node_get_string(node)));
    return std::make_shared<CloudflareD1ValueString>(JsonGlib::to_compact_string(node));
}

// ---- The client -----------------------------------------------------------------------

std::shared_ptr<CloudflareD1Client> CloudflareD1Client::create(
    const std::optional<std::string>& query_url, const std::optional<std::string>& refresh_token,
    Options options)
{
    if (!query_url || !refresh_token) {
        g_warning("CloudflareD1Client::create: assertion '%s' failed",
                  !query_url ? "query_url != NULL" : "refresh_token != NULL");
        return nullptr;
    }
    return std::make_shared<CloudflareD1Client>(*query_url, *refresh_token, std::move(options));
}

CloudflareD1Client::CloudflareD1Client(std::string query_url, std::string refresh_token,
                                       Options options)
    : query_url_(std::move(query_url)), refresh_token_(std::move(refresh_token)),
      options_(std::move(options))
{
}

CloudflareD1ResponsePtr CloudflareD1Client::query(const std::vector<std::string>& queries)
{
    // The token never travels in the clear.
    if (g_ascii_strncasecmp(query_url_.c_str(), "https://", 8) != 0)
        return failure(0, _("The D1 address must use HTTPS; the API token is never sent over an "
                            "unencrypted connection."));

    GTlsDatabase* database = nullptr;
    if (!options_.ca_file.empty()) {
        GError* error = nullptr;
        database = g_tls_file_database_new(options_.ca_file.c_str(), &error);
        if (!database) {
            std::string message = error && error->message ? error->message : "";
            g_clear_error(&error);
            return failure(0, std::string(_("The certificate authority file cannot be read: ")) +
                                  message);
        }
    }
    std::unique_ptr<SoupSession, SoupObjectUnref> session(
        database ? soup_session_new_with_options(SOUP_SESSION_TIMEOUT, options_.timeout_seconds,
                                                 SOUP_SESSION_IDLE_TIMEOUT, options_.timeout_seconds,
                                                 SOUP_SESSION_TLS_DATABASE, database, nullptr)
                 : soup_session_new_with_options(SOUP_SESSION_TIMEOUT, options_.timeout_seconds,
                                                 SOUP_SESSION_IDLE_TIMEOUT, options_.timeout_seconds,
                                                 nullptr));
    if (database)
        g_object_unref(database);

    std::unique_ptr<SoupMessage, SoupObjectUnref> message(soup_message_new("POST", query_url_.c_str()));
    if (!message)
        return failure(0, _("The D1 address cannot be used: check the account and database "
                            "identifiers."));
    const std::string authorization = "Bearer " + refresh_token_;
    soup_message_headers_append(message->request_headers, "Authorization", authorization.c_str());
    const std::string body = request_body(queries);
    soup_message_set_request(message.get(), "application/json", SOUP_MEMORY_COPY, body.data(),
                             body.size());

    const unsigned status = soup_session_send_message(session.get(), message.get());
    std::string text;
    if (message->response_body && message->response_body->data)
        text = Utils::get_valid_utf8_string_from_bytes(
            reinterpret_cast<const uint8_t*>(message->response_body->data),
            static_cast<size_t>(message->response_body->length));
    if (SOUP_STATUS_IS_TRANSPORT_ERROR(status)) {
        Logger::log_debug("D1 request failed: %s", soup_status_get_phrase(status));
        return failure(status, code_text(status) + " (" + soup_status_get_phrase(status) + ")");
    }
    return parse_result(status, text);
}

CloudflareD1ResponsePtr CloudflareD1Client::parse_result(unsigned status_code, const std::string& data)
{
    if (status_code < 200 || status_code > 299) {
        if (status_code == 401 || status_code == 403)
            needs_refresh_token = true;
        // The service explains itself in the errors of its envelope: keep
        // its messages, then the status.
        auto answer = std::make_shared<CloudflareD1QueryResponseData>();
        if (auto parser = JsonGlib::parse(data)) {
            if (auto envelope = parse_envelope(json_parser_get_root(parser.get())))
                for (const auto& error : envelope->errors)
                    if (error && !error->message.empty())
                        answer->errors.push_back(error);
        }
        auto code = std::make_shared<CloudflareD1QueryResponseError>();
        code->message = code_text(status_code);
        answer->errors.push_back(code);
        answer->status = status_code;
        return answer;
    }
    if (data.empty())
        return std::make_shared<CloudflareD1QueryResponseEmpty>();
    std::string error;
    auto parser = JsonGlib::parse(data, &error);
    if (!parser)
        return failure(status_code, error);
    auto envelope = parse_envelope(json_parser_get_root(parser.get()));
    if (envelope)
        envelope->status = status_code;
    return envelope;
}

} // namespace Ostrel::Drivers
