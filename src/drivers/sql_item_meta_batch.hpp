#pragma once

#include "drivers/sql_protocol.hpp"

#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel {

class SQLItem;
class SQLResult;

// Writes the result of a metadata statement into the item it was made for.
// Whatever the function captures belongs to the statement and is released
// once, when the statement goes or its function is replaced.
using SQLMetaApply = std::function<void(const std::shared_ptr<SQLResult>&)>;

// One independent statement of an item's metadata (primary key, foreign
// keys, columns...) with the function that applies its result.
class SQLMetaStatement {
    struct Token {};

public:
    SQLMetaStatement(Token, std::string query, SQLMetaApply apply);
    SQLMetaStatement(const SQLMetaStatement&) = delete;
    SQLMetaStatement& operator=(const SQLMetaStatement&) = delete;

    // A new statement; null (with a warning) when `query` is absent.
    static std::shared_ptr<SQLMetaStatement> create(const std::optional<std::string>& query,
                                                    SQLMetaApply apply);

    // Calls the apply function with `result`; a null result is refused with
    // a warning and nothing is called.
    void apply(const std::shared_ptr<SQLResult>& result) const;

    const std::string& get_query() const { return query_; }
    // Replaces the text; notifies "query" only when the text changes.
    void set_query(const std::string& query);
    // Replaces the apply function, releasing the old one.
    void set_apply(SQLMetaApply apply);

    // Emitted with the property name ("query") when it changes.
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

private:
    std::string query_;
    SQLMetaApply apply_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

using SQLMetaStatementList = std::vector<std::shared_ptr<SQLMetaStatement>>;

// What the facade wants loaded for one item: the metadata statements (absent
// when the metadata is loaded already) and the structure statement, with the
// structure result once a batch has run.
class SQLItemMetaBatchEntry {
    struct Token {};

public:
    SQLItemMetaBatchEntry(Token, std::shared_ptr<SQLItem> item, std::shared_ptr<SQLItem> loaded_item,
                          std::optional<SQLMetaStatementList> meta_statements,
                          std::string structure_query);
    SQLItemMetaBatchEntry(const SQLItemMetaBatchEntry&) = delete;
    SQLItemMetaBatchEntry& operator=(const SQLItemMetaBatchEntry&) = delete;

    // A new entry without a structure; null (with a warning) when `item`,
    // `loaded_item` or `structure_query` is missing.
    static std::shared_ptr<SQLItemMetaBatchEntry> create(
        const std::shared_ptr<SQLItem>& item, const std::shared_ptr<SQLItem>& loaded_item,
        std::optional<SQLMetaStatementList> meta_statements,
        const std::optional<std::string>& structure_query);

    // The live item whose metadata is wanted.
    std::shared_ptr<SQLItem> item;
    // A fresh copy of the item's identity; the apply functions write here.
    std::shared_ptr<SQLItem> loaded_item;
    std::optional<SQLMetaStatementList> meta_statements;
    std::string structure_query;
    // The raw result of `structure_query`, set by a successful batch.
    std::shared_ptr<SQLResult> structure;
};

using SQLItemMetaBatchEntryList = std::vector<std::shared_ptr<SQLItemMetaBatchEntry>>;

// Loads the metadata of many items in few exchanges: the statements of up to
// `chunk_size` entries go to the server as one batch, identical texts once.
// Runs on a worker thread; the apply functions write only into the entries'
// private `loaded_item`s.
class SQLItemMetaBatch {
public:
    SQLItemMetaBatch() = delete;

    static constexpr size_t chunk_size = 50;

    // Runs every chunk of `entries` and returns the entries of the chunks
    // that succeeded, in input order; a failed chunk does not stop the next.
    // Absent (with a warning) when an argument is missing.
    static std::optional<SQLItemMetaBatchEntryList> load(
        const std::shared_ptr<SQLProtocol>& driver, const std::shared_ptr<Models::DriverModel>& model,
        const std::optional<SQLItemMetaBatchEntryList>& entries);

    // Runs one chunk; true when every statement succeeded and the results
    // were applied. All or nothing: on failure no entry is touched.
    static bool load_chunk(const std::shared_ptr<SQLProtocol>& driver,
                           const std::shared_ptr<Models::DriverModel>& model,
                           const SQLItemMetaBatchEntryList& chunk);

    // The single text a driver sends for a batch: each query stripped of
    // surrounding white space and ended by one ";", one per line.
    static std::string joined(const std::vector<std::string>& queries);
};

} // namespace Ostrel
