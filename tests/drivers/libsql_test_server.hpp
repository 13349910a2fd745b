#pragma once

#include "drivers/json_glib_ptr.hpp"

#include <glib.h>
#include <gio/gio.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::Test {

// A throwaway certificate authority and a server certificate for 127.0.0.1
// it signed, in a temporary folder removed with the object.
struct TestCertificates {
    std::string folder, ca_file, cert_file, key_file;
    TestCertificates()
    {
        gchar* dir = g_dir_make_tmp("libsql-tls-XXXXXX", nullptr);
        folder = dir;
        g_free(dir);
        ca_file = folder + "/ca.pem";
        cert_file = folder + "/server.pem";
        key_file = folder + "/server.key";
        const std::string f = folder;
        const std::string script =
            "cd '" + f + "' && "
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj '/CN=Test CA' -addext basicConstraints=critical,CA:TRUE "
            "-addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null && "
            "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
            "-subj '/CN=127.0.0.1' 2>/dev/null && "
            "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nextendedKeyUsage=serverAuth\\n' > ext && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
            "-out server.pem -days 2 -extfile ext 2>/dev/null";
        ok = std::system(script.c_str()) == 0;
    }
    ~TestCertificates()
    {
        const std::string command = "rm -rf '" + folder + "'";
        (void)std::system(command.c_str());
    }
    bool ok = false;
};

// One request the server received.
struct ReceivedRequest {
    std::string method, path, authorization, content_type, body;
};

// A libSQL server speaking the pipeline protocol ("POST /v2/pipeline",
// bearer token, streams kept open by batons, execute and close requests,
// typed values, statement errors inside a 200 answer), over HTTPS on
// 127.0.0.1, backed by a real SQLite database file. Each stream has its own
// SQLite connection, so a transaction on a stream is a real transaction.
class LibSQLTestServer {
public:
    LibSQLTestServer(const TestCertificates& certs, std::string db_file, std::string token)
        : db_file_(std::move(db_file)), token_(std::move(token))
    {
        GError* error = nullptr;
        certificate_ = g_tls_certificate_new_from_files(certs.cert_file.c_str(), certs.key_file.c_str(), &error);
        if (!certificate_) {
            g_warning("test certificate: %s", error ? error->message : "?");
            g_clear_error(&error);
            return;
        }
        thread_ = std::thread([this] { serve(); });
        std::unique_lock<std::mutex> lock(mutex_);
        started_.wait(lock, [this] { return ready_; });
    }
    ~LibSQLTestServer()
    {
        if (loop_) {
            g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            }, loop_);
        }
        if (thread_.joinable())
            thread_.join();
        for (auto& [baton, db] : streams_)
            sqlite3_close(db);
        if (certificate_)
            g_object_unref(certificate_);
    }

    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    unsigned port() const { return port_; }

    std::vector<ReceivedRequest> requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    void clear_requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }
    size_t open_streams()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return streams_.size();
    }
    // The next answer is this status and body instead of the protocol's.
    void answer_next(unsigned status, std::string body)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        forced_status_ = status;
        forced_body_ = std::move(body);
    }

private:
    void serve()
    {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        SoupServer* server = soup_server_new(SOUP_SERVER_TLS_CERTIFICATE, certificate_, nullptr);
        soup_server_add_handler(server, nullptr, &LibSQLTestServer::handle, this, nullptr);
        GError* error = nullptr;
        if (soup_server_listen_local(server, 0,
                                     static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                                          SOUP_SERVER_LISTEN_HTTPS),
                                     &error)) {
            GSList* uris = soup_server_get_uris(server);
            port_ = soup_uri_get_port(static_cast<SoupURI*>(uris->data));
            g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(soup_uri_free));
        } else {
            g_warning("test server: %s", error->message);
            g_clear_error(&error);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_ = true;
        }
        started_.notify_all();
        g_main_loop_run(loop_);
        soup_server_disconnect(server);
        g_object_unref(server);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    static void handle(SoupServer*, SoupMessage* msg, const char* path, GHashTable*, SoupClientContext*,
                       gpointer data)
    {
        static_cast<LibSQLTestServer*>(data)->answer(msg, path);
    }

    void answer(SoupMessage* msg, const char* path)
    {
        ReceivedRequest request;
        request.method = msg->method;
        request.path = path;
        const char* auth = soup_message_headers_get_one(msg->request_headers, "Authorization");
        request.authorization = auth ? auth : "";
        const char* type = soup_message_headers_get_one(msg->request_headers, "Content-Type");
        request.content_type = type ? type : "";
        SoupBuffer* buffer = soup_message_body_flatten(msg->request_body);
        request.body.assign(buffer->data, buffer->length);
        soup_buffer_free(buffer);
        unsigned forced = 0;
        std::string forced_body;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            std::swap(forced, forced_status_);
            forced_body = forced_body_;
        }
        if (forced) {
            reply(msg, forced, forced_body);
            return;
        }
        if (request.method != "POST" || request.path != "/v2/pipeline") {
            reply(msg, 404, "{\"error\":\"no such endpoint\"}");
            return;
        }
        if (request.authorization != "Bearer " + token_) {
            reply(msg, 401, "{\"error\":\"Authentication failed: the token is not valid\"}");
            return;
        }
        auto parser = JsonGlib::parse(request.body);
        JsonNode* root = parser ? json_parser_get_root(parser.get()) : nullptr;
        if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
            reply(msg, 400, "{\"error\":\"invalid request body\"}");
            return;
        }
        JsonObject* object = json_node_get_object(root);
        std::string baton;
        sqlite3* db = nullptr;
        if (json_object_has_member(object, "baton") && !json_object_get_null_member(object, "baton")) {
            baton = json_object_get_string_member(object, "baton");
            std::lock_guard<std::mutex> lock(mutex_);
            auto found = streams_.find(baton);
            if (found == streams_.end()) {
                reply(msg, 400, "{\"error\":\"The stream has expired due to inactivity\"}");
                return;
            }
            db = found->second;
            streams_.erase(found);
        } else {
            sqlite3_open_v2(db_file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(db, 2000);
        }
        std::string results;
        bool closed = false;
        JsonArray* list = json_object_get_array_member(object, "requests");
        for (guint i = 0; list && i < json_array_get_length(list); ++i) {
            JsonObject* entry = json_array_get_object_element(list, i);
            const std::string kind = json_object_get_string_member(entry, "type");
            if (!results.empty())
                results += ",";
            if (closed) {
                results += "{\"type\":\"error\",\"error\":{\"message\":\"stream closed\"}}";
            } else if (kind == "close") {
                closed = true;
                results += "{\"type\":\"ok\",\"response\":{\"type\":\"close\"}}";
            } else if (kind == "execute") {
                results += execute(db, json_object_get_string_member(
                                           json_object_get_object_member(entry, "stmt"), "sql"));
            } else {
                results += "{\"type\":\"error\",\"error\":{\"message\":\"unknown request\"}}";
            }
        }
        std::string next = "null";
        if (closed) {
            sqlite3_close(db);
        } else {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::string fresh = "baton-" + std::to_string(++batons_);
            streams_[fresh] = db;
            next = "\"" + fresh + "\"";
        }
        reply(msg, 200, "{\"baton\":" + next + ",\"base_url\":null,\"results\":[" + results + "]}");
    }

    static std::string json_string(const std::string& text)
    {
        JsonNode* node = json_node_new(JSON_NODE_VALUE);
        json_node_set_string(node, text.c_str());
        std::string out = JsonGlib::to_compact_string(node);
        json_node_unref(node);
        return out;
    }

    static std::string execute(sqlite3* db, const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, &tail) != SQLITE_OK)
            return error(db);
        std::string cols, rows;
        const int count = stmt ? sqlite3_column_count(stmt) : 0;
        for (int i = 0; i < count; ++i) {
            const char* decl = sqlite3_column_decltype(stmt, i);
            cols += std::string(i ? "," : "") + "{\"name\":" + json_string(sqlite3_column_name(stmt, i)) +
                    ",\"decltype\":" + (decl ? json_string(decl) : "null") + "}";
        }
        int rc = SQLITE_DONE;
        while (stmt && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < count; ++i) {
                row += i ? "," : "";
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_NULL: row += "{\"type\":\"null\"}"; break;
                case SQLITE_INTEGER:
                    row += "{\"type\":\"integer\",\"value\":\"" +
                           std::to_string(sqlite3_column_int64(stmt, i)) + "\"}";
                    break;
                case SQLITE_FLOAT: {
                    char number[64];
                    g_ascii_dtostr(number, sizeof number, sqlite3_column_double(stmt, i));
                    row += std::string("{\"type\":\"float\",\"value\":") + number + "}";
                    break;
                }
                case SQLITE_BLOB: {
                    gchar* b64 = g_base64_encode(static_cast<const guchar*>(sqlite3_column_blob(stmt, i)),
                                                 static_cast<gsize>(sqlite3_column_bytes(stmt, i)));
                    std::string text = b64;
                    g_free(b64);
                    while (!text.empty() && text.back() == '=')
                        text.pop_back(); // the server sends Base64 without padding
                    row += "{\"type\":\"blob\",\"base64\":\"" + text + "\"}";
                    break;
                }
                default:
                    row += "{\"type\":\"text\",\"value\":" +
                           json_string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))) + "}";
                }
            }
            rows += std::string(rows.empty() ? "" : ",") + "[" + row + "]";
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return error(db);
        // Further statements of the same text run too; the answer is the first's.
        while (tail && *tail) {
            sqlite3_stmt* more = nullptr;
            if (sqlite3_prepare_v2(db, tail, -1, &more, &tail) != SQLITE_OK)
                return error(db);
            if (!more)
                break;
            while (sqlite3_step(more) == SQLITE_ROW) {
            }
            sqlite3_finalize(more);
        }
        return "{\"type\":\"ok\",\"response\":{\"type\":\"execute\",\"result\":{\"cols\":[" + cols +
               "],\"rows\":[" + rows + "],\"affected_row_count\":" + std::to_string(sqlite3_changes(db)) +
               ",\"last_insert_rowid\":null,\"rows_read\":1,\"rows_written\":0,\"query_duration_ms\":0.1}}}";
    }

    static std::string error(sqlite3* db)
    {
        return "{\"type\":\"error\",\"error\":{\"message\":" + json_string(sqlite3_errmsg(db)) +
               ",\"code\":\"SQLITE_ERROR\"}}";
    }

    static void reply(SoupMessage* msg, unsigned status, const std::string& body)
    {
        soup_message_set_status(msg, status);
        soup_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, body.data(), body.size());
    }

    std::string db_file_, token_;
    GTlsCertificate* certificate_ = nullptr;
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    unsigned port_ = 0;
    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    std::vector<ReceivedRequest> requests_;
    std::map<std::string, sqlite3*> streams_;
    unsigned batons_ = 0;
    unsigned forced_status_ = 0;
    std::string forced_body_;
};

} // namespace Ostrel::Test
