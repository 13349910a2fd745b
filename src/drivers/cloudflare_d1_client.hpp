#pragma once

#include "drivers/remote_sqlite_value.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _JsonNode JsonNode;

namespace Ostrel::Drivers {

// The cells of a D1 answer.
using CloudflareD1Value = RemoteSQLiteValue;
using CloudflareD1ValueString = RemoteSQLiteValueString;
using CloudflareD1ValueBase64 = RemoteSQLiteValueBase64;
using CloudflareD1ValuePtr = RemoteSQLiteValuePtr;

// Statistics of one statement.
struct CloudflareD1QueryResponseMeta {
    std::string served_by;
    double duration = 0;
    int64_t changes = 0;
    int64_t last_row_id = 0;
    bool changed_db = false;
    int64_t size_after = 0;
    int64_t rows_read = 0;
    int64_t rows_written = 0;
};

// The column names and rows of one statement; every row holds exactly one
// value per column.
struct CloudflareD1QueryResponseResults {
    std::vector<std::string> columns;
    std::vector<std::vector<CloudflareD1ValuePtr>> rows;
};

struct CloudflareD1QueryResponseError {
    std::string message;
    int32_t code = 0;
};

// The answer for one statement.
struct CloudflareD1QueryResponseResult {
    std::shared_ptr<CloudflareD1QueryResponseResults> results;
    bool success = false;
    std::shared_ptr<CloudflareD1QueryResponseMeta> meta;

    // Reads a "results" member: {"columns": [...], "rows": [[...], ...]}.
    static std::shared_ptr<CloudflareD1QueryResponseResults> parse_results(JsonNode* node);
    // One cell: null as NULL, an array of byte values as a BLOB, a string as
    // its text, anything else as its compact JSON text.
    static CloudflareD1ValuePtr parse_value(JsonNode* node);
};

// A top-level answer: the envelope, or the empty answer of a 2xx without body.
class CloudflareD1QueryResponse {
public:
    virtual ~CloudflareD1QueryResponse() = default;
};

class CloudflareD1QueryResponseEmpty : public CloudflareD1QueryResponse {};

class CloudflareD1QueryResponseData : public CloudflareD1QueryResponse {
public:
    std::vector<std::shared_ptr<CloudflareD1QueryResponseResult>> result;
    bool success = false;
    std::shared_ptr<CloudflareD1QueryResponseMeta> meta =
        std::make_shared<CloudflareD1QueryResponseMeta>();
    std::vector<std::shared_ptr<CloudflareD1QueryResponseError>> errors;
    // The HTTP status of the answer (or the transport's failure code).
    unsigned status = 0;
};

using CloudflareD1ResponsePtr = std::shared_ptr<CloudflareD1QueryResponse>;

// Sends SQL text to one D1 database through its raw query endpoint, over
// HTTPS only, with the API token as bearer credential, and reads the JSON
// answer. Not locked: the driver serialises all use of one client.
class CloudflareD1Client {
public:
    struct Options {
        // Seconds a request may take before it is given up.
        unsigned timeout_seconds = 60;
        // A PEM file of certificate authorities trusted instead of the
        // system's; empty for the system's.
        std::string ca_file;
    };

    // Null (with a warning) when the address or the token is absent.
    static std::shared_ptr<CloudflareD1Client> create(const std::optional<std::string>& query_url,
                                                      const std::optional<std::string>& refresh_token,
                                                      Options options);
    static std::shared_ptr<CloudflareD1Client> create(const std::optional<std::string>& query_url,
                                                      const std::optional<std::string>& refresh_token)
    {
        return create(query_url, refresh_token, Options{});
    }

    CloudflareD1Client(std::string query_url, std::string refresh_token, Options options);

    // Joins `queries` and sends them as one "sql" text; the service runs all
    // of its statements as one batch that applies all or none. Blocks.
    CloudflareD1ResponsePtr query(const std::vector<std::string>& queries);
    // The answer for an HTTP status and its body text.
    CloudflareD1ResponsePtr parse_result(unsigned status_code, const std::string& data);

    std::string get_token() const { return refresh_token_; }
    const std::string& get_query_url() const { return query_url_; }
    void set_query_url(std::string url) { query_url_ = std::move(url); }
    const std::string& get_refresh_token() const { return refresh_token_; }
    void set_refresh_token(std::string token) { refresh_token_ = std::move(token); }

    // Set once the service rejected the token (401 or 403); stays set.
    std::atomic<bool> needs_refresh_token{false};

private:
    std::string query_url_;
    std::string refresh_token_;
    Options options_;
};

} // namespace Ostrel::Drivers
