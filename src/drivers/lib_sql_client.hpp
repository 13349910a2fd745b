#pragma once

#include "drivers/remote_sqlite_value.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Drivers {

// The cells of a libSQL answer.
using LibSQLValue = RemoteSQLiteValue;
using LibSQLValueString = RemoteSQLiteValueString;
using LibSQLValueBase64 = RemoteSQLiteValueBase64;

using LibSQLValueRow = std::vector<std::shared_ptr<LibSQLValue>>;

// The answer of one request.
class LibSQLQueryResponse {
public:
    virtual ~LibSQLQueryResponse() = default;
};

class LibSQLQueryResponseSuccess : public LibSQLQueryResponse {
public:
    std::vector<std::string> columns;
    // An empty slot (null) reads as SQL NULL.
    std::vector<LibSQLValueRow> rows;
    int64_t rows_read = 0;
    int64_t rows_written = 0;
    double query_duration_ms = 0;
    // The rows the statement changed, as the server counts them.
    int64_t affected_row_count = 0;
};

class LibSQLQueryResponseError : public LibSQLQueryResponse {
public:
    explicit LibSQLQueryResponseError(std::string message) : error_message(std::move(message)) {}
    std::string error_message;
};

class LibSQLQueryResponseEmpty : public LibSQLQueryResponse {};

// The transport of the libSQL driver: sends SQL texts to a libSQL server as
// one "POST" of its pipeline protocol with the access token as a bearer
// token, and turns the answer into one response.
//
// Every request opens a fresh HTTP session and blocks the calling thread
// until the answer has arrived or the time-out has passed. A request may
// keep its server-side stream open (the server hands back a baton): the
// next request continues on the same stream, so that BEGIN, the statements
// and COMMIT run on one server connection and apply all or none. Not
// thread-safe: the driver serialises its use.
class LibSQLClient {
public:
    // `query_url` is given "/v2/pipeline" at its end unless it has it.
    LibSQLClient(const std::string& query_url, const std::string& refresh_token);

    // Sends one execute entry per text. Without `keep_stream` the stream is
    // closed by the same request; with it the stream stays open for the
    // next request. Never null.
    std::shared_ptr<LibSQLQueryResponse> query(const std::vector<std::string>& queries,
                                               bool keep_stream = false);
    // Closes a stream kept open by an earlier request; nothing without one.
    void close_stream();
    bool has_stream() const { return baton_.has_value(); }

    std::string get_token() const { return refresh_token_; }
    const std::string& get_query_url() const { return query_url_; }
    void set_query_url(const std::string& url) { query_url_ = url; }
    const std::string& get_refresh_token() const { return refresh_token_; }
    void set_refresh_token(const std::string& token) { refresh_token_ = token; }

    // Seconds a request may wait for the server (connecting, sending or
    // reading); 0 means no limit.
    unsigned get_timeout() const { return timeout_; }
    void set_timeout(unsigned seconds) { timeout_ = seconds; }
    // A PEM file of the certificate authorities to trust instead of the
    // system's; empty for the system's.
    void set_tls_ca_file(const std::string& path) { tls_ca_file_ = path; }

    // Set when the server refused the token (HTTP 401); never cleared.
    bool needs_refresh_token = false;

    // Turns an answer into a response (status and body as received; a
    // status below 100 is a transport failure whose text is in `body`).
    std::shared_ptr<LibSQLQueryResponse> parse_result(unsigned status, const std::string& body);
    // Base64 (padding optional) as upper-case hexadecimal digits.
    static std::string get_hex_from_base64(const std::string& base64);

private:
    std::string request_body(const std::vector<std::string>& queries, bool close) const;
    std::shared_ptr<LibSQLQueryResponse> send(const std::string& body);

    std::string query_url_;
    std::string refresh_token_;
    unsigned timeout_ = 60;
    std::string tls_ca_file_;
    // The stream kept open, and where the server asked to continue it.
    std::optional<std::string> baton_;
    std::optional<std::string> stream_url_;
};

} // namespace Ostrel::Drivers
