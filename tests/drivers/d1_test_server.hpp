#pragma once

// A small HTTPS server that answers like Cloudflare D1's raw query endpoint,
// backed by a real SQLite database, with a throwaway certificate authority.
//
// POST /client/v4/accounts/{account}/d1/database/{id}/raw with
// "Authorization: Bearer <token>" and {"sql": "..."}: every statement of the
// text runs in order inside one transaction; the answer is the envelope
// {"result":[{"results":{"columns":[..],"rows":[[..]]},"success":true,
// "meta":{..}}, ...],"success":true,"errors":[],"messages":[]}, blobs as
// arrays of byte values. A failing statement rolls the whole text back and
// answers 400 with the service's error envelope (code 7500); BEGIN, COMMIT,
// ROLLBACK and SAVEPOINT are refused as the service refuses them. A wrong
// token gets 403 (code 10000), another path 404 (code 7003).

#include "drivers/json_glib_ptr.hpp"

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::Test {

struct D1Request {
    std::string method;
    std::string path;
    std::string authorization;
    std::string content_type;
    std::string body;
};

class D1TestServer {
public:
    std::string account = "acc123";
    std::string database = "db-1";
    std::string token = "secret-token";
    // When set, every answer has this status and body.
    unsigned forced_status = 0;
    std::string forced_body;

    D1TestServer()
    {
        dir_ = g_dir_make_tmp("d1-test-XXXXXX", nullptr);
        context_ = g_main_context_new();
        make_certificates();
        sqlite3_open(":memory:", &db);
        thread_ = std::thread([this] { serve(); });
        std::unique_lock<std::mutex> lock(mutex_);
        ready_cv_.wait(lock, [this] { return ready_; });
    }

    ~D1TestServer()
    {
        // Quit from inside the loop, so that a quit cannot come before it runs.
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(source, context_);
        g_source_unref(source);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        sqlite3_close(db);
        std::string command = "rm -rf '" + std::string(dir_) + "'";
        (void)std::system(command.c_str());
        g_free(dir_);
    }

    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string ca_file() const { return std::string(dir_) + "/ca.pem"; }
    std::string raw_path() const
    {
        return "/client/v4/accounts/" + account + "/d1/database/" + database + "/raw";
    }

    std::vector<D1Request> requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // The "sql" member of each request, in order.
    std::vector<std::string> sql_sent()
    {
        std::vector<std::string> out;
        for (const auto& request : requests()) {
            auto parser = JsonGlib::parse(request.body);
            JsonNode* root = parser ? json_parser_get_root(parser.get()) : nullptr;
            out.push_back(root && JSON_NODE_HOLDS_OBJECT(root)
                              ? json_object_get_string_member_with_default(json_node_get_object(root), "sql", "")
                              : "<no sql>");
        }
        return out;
    }

    void exec(const std::string& sql)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "");
            sqlite3_free(error);
        }
    }
    std::string scalar(const std::string& sql)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sqlite3_stmt* stmt = nullptr;
        std::string out = "<error>";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            out = sqlite3_column_text(stmt, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                                 : "NULL";
        sqlite3_finalize(stmt);
        return out;
    }

    sqlite3* db = nullptr;

private:
    static void run_tool(const std::string& command)
    {
        const int rc = std::system((command + " >/dev/null 2>&1").c_str());
        ASSERT_EQ(rc, 0) << command;
    }

    void make_certificates()
    {
        const std::string d = dir_;
        run_tool("cd '" + d + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem "
                 "-days 2 -subj '/CN=Ostrel Test CA'");
        run_tool("cd '" + d + "' && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
                 "-subj '/CN=127.0.0.1'");
        {
            FILE* ext = std::fopen((d + "/ext.cnf").c_str(), "w");
            std::fputs("subjectAltName=IP:127.0.0.1\n", ext);
            std::fclose(ext);
        }
        run_tool("cd '" + d + "' && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
                 "-CAcreateserial -out server.pem -days 2 -extfile ext.cnf");
    }

    void serve()
    {
        GMainContext* context = context_;
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        const std::string d = dir_;
        GTlsCertificate* cert =
            g_tls_certificate_new_from_files((d + "/server.pem").c_str(), (d + "/server.key").c_str(), &error);
        SoupServer* server = soup_server_new(SOUP_SERVER_TLS_CERTIFICATE, cert, nullptr);
        soup_server_add_handler(server, nullptr, &D1TestServer::handle, this, nullptr);
        soup_server_listen_local(server, 0,
                                 static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS |
                                                                      SOUP_SERVER_LISTEN_IPV4_ONLY),
                                 &error);
        GSList* uris = soup_server_get_uris(server);
        if (uris)
            port_ = soup_uri_get_port(static_cast<SoupURI*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(soup_uri_free));
        loop_ = g_main_loop_new(context, FALSE);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_ = true;
        }
        ready_cv_.notify_all();
        g_main_loop_run(loop_);
        soup_server_disconnect(server);
        g_object_unref(server);
        if (cert)
            g_object_unref(cert);
        g_main_context_pop_thread_default(context);
        g_clear_error(&error);
    }

    static std::string error_envelope(int code, const std::string& message)
    {
        JsonGlib::BuilderPtr b(json_builder_new());
        json_builder_begin_object(b.get());
        json_builder_set_member_name(b.get(), "result");
        json_builder_add_null_value(b.get());
        json_builder_set_member_name(b.get(), "success");
        json_builder_add_boolean_value(b.get(), FALSE);
        json_builder_set_member_name(b.get(), "errors");
        json_builder_begin_array(b.get());
        json_builder_begin_object(b.get());
        json_builder_set_member_name(b.get(), "code");
        json_builder_add_int_value(b.get(), code);
        json_builder_set_member_name(b.get(), "message");
        json_builder_add_string_value(b.get(), message.c_str());
        json_builder_end_object(b.get());
        json_builder_end_array(b.get());
        json_builder_set_member_name(b.get(), "messages");
        json_builder_begin_array(b.get());
        json_builder_end_array(b.get());
        json_builder_end_object(b.get());
        auto root = JsonGlib::builder_root(b.get());
        return JsonGlib::to_compact_string(root.get());
    }

    static void respond(SoupMessage* msg, unsigned status, const std::string& body)
    {
        soup_message_set_status(msg, status);
        soup_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, body.data(), body.size());
    }

    static void handle(SoupServer*, SoupMessage* msg, const char* path, GHashTable*, SoupClientContext*,
                       gpointer data)
    {
        auto* self = static_cast<D1TestServer*>(data);
        D1Request request;
        request.method = msg->method;
        request.path = path;
        const char* auth = soup_message_headers_get_one(msg->request_headers, "Authorization");
        request.authorization = auth ? auth : "";
        const char* type = soup_message_headers_get_one(msg->request_headers, "Content-Type");
        request.content_type = type ? type : "";
        request.body.assign(msg->request_body->data, static_cast<size_t>(msg->request_body->length));
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->requests_.push_back(request);
        if (self->forced_status) {
            respond(msg, self->forced_status, self->forced_body);
            return;
        }
        if (request.method != "POST" || request.path != self->raw_path()) {
            respond(msg, 404, error_envelope(7003, "Could not route to " + request.path +
                                                       ", perhaps your object identifier is invalid?"));
            return;
        }
        if (request.authorization != "Bearer " + self->token) {
            respond(msg, 403, error_envelope(10000, "Authentication error"));
            return;
        }
        auto parser = JsonGlib::parse(request.body);
        JsonNode* root = parser ? json_parser_get_root(parser.get()) : nullptr;
        if (!root || !JSON_NODE_HOLDS_OBJECT(root) ||
            !json_object_has_member(json_node_get_object(root), "sql")) {
            respond(msg, 400, error_envelope(7400, "The request is malformed: sql is required"));
            return;
        }
        const std::string sql = json_object_get_string_member(json_node_get_object(root), "sql");
        self->run_batch(msg, sql);
    }

    void run_batch(SoupMessage* msg, const std::string& sql)
    {
        JsonGlib::BuilderPtr b(json_builder_new());
        json_builder_begin_object(b.get());
        json_builder_set_member_name(b.get(), "result");
        json_builder_begin_array(b.get());
        sqlite3_exec(db, "SAVEPOINT d1_request;", nullptr, nullptr, nullptr);
        std::string failure;
        const char* tail = sql.c_str();
        while (tail && *tail && failure.empty()) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) {
                failure = std::string(sqlite3_errmsg(db)) + ": SQLITE_ERROR";
                break;
            }
            if (!stmt)
                continue;
            const std::string word = sqlite3_sql(stmt);
            gchar* upper = g_ascii_strup(word.c_str(), -1);
            const std::string head = upper;
            g_free(upper);
            if (head.rfind("BEGIN", 0) == 0 || head.rfind("COMMIT", 0) == 0 || head.rfind("END", 0) == 0 ||
                head.rfind("ROLLBACK", 0) == 0 || head.rfind("SAVEPOINT", 0) == 0) {
                sqlite3_finalize(stmt);
                failure = "To execute a transaction, please use the state.storage.transaction() APIs "
                          "instead of the SQL BEGIN TRANSACTION or SAVEPOINT statements: SQLITE_AUTH";
                break;
            }
            json_builder_begin_object(b.get());
            json_builder_set_member_name(b.get(), "results");
            json_builder_begin_object(b.get());
            json_builder_set_member_name(b.get(), "columns");
            json_builder_begin_array(b.get());
            const int count = sqlite3_column_count(stmt);
            for (int i = 0; i < count; ++i)
                json_builder_add_string_value(b.get(), sqlite3_column_name(stmt, i));
            json_builder_end_array(b.get());
            json_builder_set_member_name(b.get(), "rows");
            json_builder_begin_array(b.get());
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                json_builder_begin_array(b.get());
                for (int i = 0; i < count; ++i) {
                    switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_NULL:
                        json_builder_add_null_value(b.get());
                        break;
                    case SQLITE_INTEGER:
                        json_builder_add_int_value(b.get(), sqlite3_column_int64(stmt, i));
                        break;
                    case SQLITE_FLOAT:
                        json_builder_add_double_value(b.get(), sqlite3_column_double(stmt, i));
                        break;
                    case SQLITE_BLOB: {
                        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
                        json_builder_begin_array(b.get());
                        for (int k = 0; k < sqlite3_column_bytes(stmt, i); ++k)
                            json_builder_add_int_value(b.get(), bytes[k]);
                        json_builder_end_array(b.get());
                        break;
                    }
                    default:
                        json_builder_add_string_value(
                            b.get(), reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
                    }
                }
                json_builder_end_array(b.get());
            }
            json_builder_end_array(b.get());
            json_builder_end_object(b.get());
            const bool read_only = sqlite3_stmt_readonly(stmt);
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE) {
                failure = std::string(sqlite3_errmsg(db)) + ": SQLITE_CONSTRAINT";
                break;
            }
            json_builder_set_member_name(b.get(), "success");
            json_builder_add_boolean_value(b.get(), TRUE);
            json_builder_set_member_name(b.get(), "meta");
            json_builder_begin_object(b.get());
            json_builder_set_member_name(b.get(), "served_by");
            json_builder_add_string_value(b.get(), "test-d1");
            json_builder_set_member_name(b.get(), "duration");
            json_builder_add_double_value(b.get(), 0.25);
            json_builder_set_member_name(b.get(), "changes");
            json_builder_add_int_value(b.get(), read_only ? 0 : sqlite3_changes(db));
            json_builder_set_member_name(b.get(), "last_row_id");
            json_builder_add_int_value(b.get(), sqlite3_last_insert_rowid(db));
            json_builder_set_member_name(b.get(), "changed_db");
            json_builder_add_boolean_value(b.get(), !read_only);
            json_builder_end_object(b.get());
            json_builder_end_object(b.get());
        }
        if (!failure.empty()) {
            sqlite3_exec(db, "ROLLBACK TO d1_request; RELEASE d1_request;", nullptr, nullptr, nullptr);
            respond(msg, 400, error_envelope(7500, failure));
            return;
        }
        sqlite3_exec(db, "RELEASE d1_request;", nullptr, nullptr, nullptr);
        json_builder_end_array(b.get());
        json_builder_set_member_name(b.get(), "success");
        json_builder_add_boolean_value(b.get(), TRUE);
        json_builder_set_member_name(b.get(), "errors");
        json_builder_begin_array(b.get());
        json_builder_end_array(b.get());
        json_builder_set_member_name(b.get(), "messages");
        json_builder_begin_array(b.get());
        json_builder_end_array(b.get());
        json_builder_end_object(b.get());
        auto root = JsonGlib::builder_root(b.get());
        respond(msg, 200, JsonGlib::to_compact_string(root.get()));
    }

    gchar* dir_ = nullptr;
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    unsigned port_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_cv_;
    bool ready_ = false;
    std::vector<D1Request> requests_;
};

} // namespace Ostrel::Test
