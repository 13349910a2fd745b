#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_row.hpp"

#include <sigc++/signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel {

class SQLItem;

// Outcome of a statement.
enum SQLResultStatus : uint8_t {
    SQL_RESULT_STATUS_OK = 0,
    SQL_RESULT_STATUS_ERROR = 1,        // `message` holds the error
    SQL_RESULT_STATUS_DISCONNECTED = 2, // the connection was lost or closed
    SQL_RESULT_STATUS_FETCHING = 3,     // rows still arriving
};

const char* nick(SQLResultStatus status);
std::optional<SQLResultStatus> sql_result_status_from_nick(std::string_view nick);

// What a driver hands back for a statement: outcome, message, columns and
// rows, counts and timing, and the links to the connection and the table.
//
// Filled on the thread that runs the driver call (which also emits
// "on-receive-row"), then handed whole to the main thread.
class SQLResult {
public:
    explicit SQLResult(std::shared_ptr<Models::DriverModel> driver = nullptr);
    ~SQLResult();
    SQLResult(const SQLResult&) = delete;
    SQLResult& operator=(const SQLResult&) = delete;

    static std::shared_ptr<SQLResult> create(std::shared_ptr<Models::DriverModel> driver = nullptr);

    // A new list with the rows ordered by the stored value of `col`: ascending
    // with NULLs last when `direction` is 1, else descending with NULLs first.
    // Numeric and money columns compare as numbers, others as lower-cased
    // text. Stable; the input list is not changed.
    static SQLRowList sort(const SQLRowList& array, const std::shared_ptr<SQLColumn>& col, int direction);

    // "on-receive-row" (row, end): a row was read during a streamed execution;
    // `end` marks the last row of the result set.
    using ReceiveRowSignal = sigc::signal<void(const std::shared_ptr<SQLRow>&, bool)>;
    ReceiveRowSignal& signal_on_receive_row() { return on_receive_row_; }
    // "on-query-complete": the execution is over (emitted on the main thread).
    using QueryCompleteSignal = sigc::signal<void()>;
    QueryCompleteSignal& signal_on_query_complete() { return on_query_complete_; }

    SQLResultStatus status = SQL_RESULT_STATUS_OK;
    // The statement that produced the result.
    std::optional<std::string> query;
    // The driver's or server's message.
    std::optional<std::string> message;
    // Position of the error within `query`; -1 when unknown.
    int32_t error_position = -1;
    // The rows kept in the result; absent until the driver creates the list.
    std::optional<SQLRowList> rows;
    // A row count answered by a counting call.
    long rows_count = 0;
    // `rows_count` is an estimate from catalogue statistics.
    bool is_estimated = false;
    // How long the execution took, as display text.
    std::string duration;
    // The columns, shared with the rows; absent when no result set was read.
    std::shared_ptr<SQLColumnList> columns;
    // Rows changed by the statement.
    unsigned long rows_affected = 0;
    // The connection facade that ran the statement.
    std::shared_ptr<Models::DriverModel> driver;
    // In a streamed execution, also keep every announced row in `rows`.
    bool cache_row = false;
    // The next result set of the same execution.
    std::shared_ptr<SQLResult> next_result;
    // The result came from the MongoDB shell mode.
    bool is_mongo_shell = false;
    // The view added an automatic row limit to the statement.
    bool is_auto_limit = false;
    // The limit that was added.
    int32_t auto_row_limit = 0;
    // The table the rows belong to, when the result is bound to one.
    std::shared_ptr<SQLItem> item;
    // The columns lack the key that saving edits needs: the rows are not editable.
    bool missing_key = false;

private:
    ReceiveRowSignal on_receive_row_;
    QueryCompleteSignal on_query_complete_;
};

} // namespace Ostrel
