#include "drivers/sqlite_driver.hpp"

#include "drivers/sql_column.hpp"
#include "drivers/sql_field.hpp"
#include "drivers/sql_helper_bind.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "drivers/sql_row_builder.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "logger.hpp"

#include <giomm/cancellable.h>
#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace Ostrel::Drivers {

namespace {

// Asked every 1000 virtual-machine instructions of a cancellable statement;
// non-zero interrupts it.
int progress_check(void* data)
{
    return static_cast<Gio::Cancellable*>(data)->is_cancelled() ? 1 : 0;
}

// Adds one cell of storage class `storage` holding `size` bytes at `data`:
// blobs, and stored text that is not valid UTF-8, travel as hexadecimal.
void add_cell(SQLRowBuilder& builder, int storage, const char* data, size_t size)
{
    if (storage == SQLITE_NULL) {
        builder.add_null();
        return;
    }
    const std::string_view bytes(data ? data : "", data ? size : 0);
    // Numbers render as ASCII; only stored text can be invalid UTF-8.
    if (storage == SQLITE_BLOB ||
        (storage == SQLITE_TEXT && !bytes.empty() &&
         !g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))) {
        builder.add_hex(bytes);
        return;
    }
    builder.add_text(bytes);
}

void add_cell(SQLRowBuilder& builder, sqlite3_stmt* stmt, int i)
{
    const int storage = sqlite3_column_type(stmt, i);
    const void* data = nullptr;
    if (storage == SQLITE_BLOB)
        data = sqlite3_column_blob(stmt, i);
    else if (storage != SQLITE_NULL)
        data = sqlite3_column_text(stmt, i);
    add_cell(builder, storage, static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
}

std::shared_ptr<SQLColumnList> describe_columns(sqlite3_stmt* stmt)
{
    auto columns = std::make_shared<SQLColumnList>();
    const int count = sqlite3_column_count(stmt);
    columns->reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* declared = sqlite3_column_decltype(stmt, i);
        gchar* lower = g_ascii_strdown(declared ? declared : "null", -1);
        const std::string type(lower);
        g_free(lower);
        int32_t type_id = 0;
        std::string type_string = "text";
        auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
        if (has("int")) {
            type_id = 1;
            type_string = "number";
        } else if (has("num") || has("dec") || has("real") || has("floa") || has("doub")) {
            type_id = 2;
            type_string = "number";
        } else if (has("blob")) {
            type_id = 4;
            type_string = "blob";
        }
        const char* name = sqlite3_column_name(stmt, i);
        const char* origin = sqlite3_column_origin_name(stmt, i);
        const char* table = sqlite3_column_table_name(stmt, i);
        columns->push_back(SQLColumn::create(name ? name : "", i, 0, type_id, type_string,
                                             origin ? origin : "", table ? table : ""));
    }
    return columns;
}

std::shared_ptr<SQLRow> read_row(SQLRowBuilder& builder, sqlite3_stmt* stmt)
{
    for (const auto& column : *builder.columns())
        add_cell(builder, stmt, column->index);
    return builder.finish_row();
}

// Raw cells of a batch of rows, copied out of SQLite: what a row needs to
// be built on another thread once SQLite has stepped past it.
struct CellBatch {
    // A value is at most 2 GB (SQLite's own limit). The cells' bytes follow
    // each other in `bytes`.
    struct Cell {
        uint32_t size;
        int32_t storage;
    };
    std::vector<Cell> cells;
    std::string bytes;
    size_t rows = 0;
};

// Steps `stmt` to its end and returns every row; `rc` receives the last
// step's code. A large result is built on a second thread while SQLite keeps
// stepping on this one; the rows come out the same either way.
SQLRowList read_all_rows(sqlite3_stmt* stmt, const std::shared_ptr<SQLColumnList>& columns, int& rc)
{
    constexpr size_t inline_rows = 2048;
    // Small batches keep what is in flight between the threads small.
    constexpr size_t batch_rows = 1024;
    constexpr size_t batch_byte_limit = size_t{1} << 20;
    SQLRowList rows;
    SQLRowBuilder first(columns);
    while (rows.size() < inline_rows && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rows.push_back(read_row(first, stmt));
    if (rows.size() < inline_rows || rc != SQLITE_ROW)
        return rows;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<size_t, CellBatch>> queue;
    bool finished = false;
    size_t next_sequence = 0;
    // Built batches wait under their sequence number until every batch before
    // them has joined `rows`; the reading thread appends them as it goes, so
    // that the rows are never held twice.
    constexpr int builder_count = 2;
    std::map<size_t, SQLRowList> built;
    size_t next_to_append = 0;
    std::vector<std::thread> builders;
    for (int b = 0; b < builder_count; ++b) {
        builders.emplace_back([&] {
            SQLRowBuilder builder(columns);
            while (true) {
                std::pair<size_t, CellBatch> job;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [&] { return !queue.empty() || finished; });
                    if (queue.empty())
                        return;
                    job = std::move(queue.front());
                    queue.pop_front();
                }
                changed.notify_all();
                const CellBatch& cells = job.second;
                SQLRowList out;
                out.reserve(cells.rows);
                size_t next = 0;
                const char* bytes = cells.bytes.data();
                for (size_t r = 0; r < cells.rows; ++r) {
                    for (size_t c = 0; c < columns->size(); ++c, ++next) {
                        const auto& cell = cells.cells[next];
                        add_cell(builder, cell.storage, bytes, cell.size);
                        bytes += cell.size;
                    }
                    out.push_back(builder.finish_row());
                }
                {
                    std::lock_guard<std::mutex> guard(lock);
                    built.emplace(job.first, std::move(out));
                }
            }
        });
    }

    // Appends the built batches that are next in order.
    auto append_built = [&] {
        while (true) {
            SQLRowList part;
            {
                std::lock_guard<std::mutex> guard(lock);
                auto next = built.find(next_to_append);
                if (next == built.end())
                    return;
                part = std::move(next->second);
                built.erase(next);
                ++next_to_append;
            }
            rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        }
    };
    CellBatch batch;
    batch.cells.reserve(batch_rows * columns->size());
    auto hand_over = [&] {
        std::unique_lock<std::mutex> guard(lock);
        // Keep a few batches in flight at most, so memory stays bounded.
        changed.wait(guard, [&] { return queue.size() < 4; });
        queue.emplace_back(next_sequence++, std::move(batch));
        guard.unlock();
        changed.notify_all();
        batch = CellBatch{};
        batch.cells.reserve(batch_rows * columns->size());
        append_built();
    };
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (const auto& column : *columns) {
            const int i = column->index;
            const int storage = sqlite3_column_type(stmt, i);
            const void* data = nullptr;
            size_t size = 0;
            if (storage == SQLITE_BLOB) {
                data = sqlite3_column_blob(stmt, i);
                size = static_cast<size_t>(sqlite3_column_bytes(stmt, i));
            } else if (storage != SQLITE_NULL) {
                data = sqlite3_column_text(stmt, i);
                size = static_cast<size_t>(sqlite3_column_bytes(stmt, i));
            }
            batch.cells.push_back({static_cast<uint32_t>(size), storage});
            if (size)
                batch.bytes.append(static_cast<const char*>(data), size);
        }
        if (++batch.rows == batch_rows || batch.bytes.size() >= batch_byte_limit)
            hand_over();
    }
    if (batch.rows)
        hand_over();
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    changed.notify_all();
    for (auto& builder : builders)
        builder.join();
    append_built();
    return rows;
}

// Binds the result to the table it reads, among the tables the facade had
// loaded when it started the query.
void populate(const SQLProtocol& self, const SQLProtocol::DriverPtr& driver,
              const SQLProtocol::ResultPtr& result, const std::string& query)
{
    if (!driver)
        return;
    SQLHelper::populate_item(self, SQLHelper::tables_for_binding(*driver), result, query);
}

std::string disconnected_message()
{
    return "Disconnected";
}

} // namespace

SQLiteDriver::~SQLiteDriver()
{
    if (connection_)
        sqlite3_close_v2(connection_);
}

// ---- The connection -----------------------------------------------------------

std::string SQLiteDriver::database_path(const std::string& path,
                                        const std::optional<std::string>& name)
{
    if (path.empty() || !name || name->empty() || name->find('/') != std::string::npos)
        return path;
    gchar* folder = g_path_get_dirname(path.c_str());
    if (!folder || (std::strcmp(folder, ".") == 0 && path.find('/') == std::string::npos)) {
        g_free(folder);
        return path;
    }
    gchar* candidate = g_build_filename(folder, name->c_str(), nullptr);
    std::string out = g_file_test(candidate, G_FILE_TEST_IS_REGULAR) ? candidate : path;
    g_free(candidate);
    g_free(folder);
    return out;
}

void SQLiteDriver::close()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (connection_) {
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
    }
}

void SQLiteDriver::init_connection(const Models::ConnectionParams& params)
{
    const std::string file = database_path(params.path.value_or(""), params.name);
    sqlite3* handle = nullptr;
    std::string message;
    if (file.empty()) {
        message = "No database file is given.";
    } else {
        // The driver's own mutex serialises every use of the handle, so the
        // library's per-call locking would only be paid for twice.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (create_if_missing)
            flags |= SQLITE_OPEN_CREATE;
        const int rc = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
        if (rc == SQLITE_OK) {
            // The open is lazy: reading the schema proves the file is a database.
            char* error = nullptr;
            if (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                             &error) != SQLITE_OK) {
                message = "Unable to open the database file " + file + ": " +
                          (error ? error : sqlite3_errmsg(handle));
                sqlite3_free(error);
            }
        } else if (!create_if_missing && !g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) {
            message = "The database file " + file + " does not exist.";
        } else {
            message = "Unable to open the database file " + file + ": " +
                      (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        }
        if (!message.empty() && handle) {
            sqlite3_close_v2(handle);
            handle = nullptr;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (connection_)
            sqlite3_close_v2(connection_);
        connection_ = handle;
        message_ = message;
        version_.clear();
    }
    if (!handle) {
        Logger::log_debug("%s", message.c_str());
        return;
    }
    const auto result = execute(nullptr, "select sqlite_version();", false, {});
    if (result->rows && result->rows->size() == 1)
        version_ = "SQLite " + result->rows->front()->raw(0).value_or("");
}

bool SQLiteDriver::has_schema()
{
    return false;
}

bool SQLiteDriver::has_table_column()
{
    return true;
}

std::vector<std::string> SQLiteDriver::get_operators()
{
    return SQLHelper::sql_operators();
}

SQLDriverStatus SQLiteDriver::get_status()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return connection_ ? SQL_DRIVER_STATUS_ACTIVE : SQL_DRIVER_STATUS_DISCONNECTED;
}

std::string SQLiteDriver::get_server_info()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return version_;
}

std::string SQLiteDriver::get_message()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return message_;
}

// ---- Execution ------------------------------------------------------------------

SQLProtocol::ResultPtr SQLiteDriver::execute_query(const DriverPtr& driver, const std::string& query)
{
    return execute(driver, query, true, {});
}

SQLProtocol::ResultPtr SQLiteDriver::execute_cancellable(
    const DriverPtr& driver, const std::string& query,
    const Glib::RefPtr<Gio::Cancellable>& cancellable)
{
    if (!cancellable) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::execute_cancellable", "cancellable != NULL");
        return nullptr;
    }
    return execute(driver, query, true, cancellable);
}

SQLProtocol::ResultPtr SQLiteDriver::execute(const DriverPtr& driver, const std::string& query,
                                             bool populate_result,
                                             const Glib::RefPtr<Gio::Cancellable>& cancellable)
{
    auto result = SQLResult::create(driver);
    auto read = [&result](sqlite3_stmt* prepared, const std::shared_ptr<SQLColumnList>& columns) {
        int rc = SQLITE_OK;
        result->rows = read_all_rows(prepared, columns, rc);
        return rc;
    };
    sqlite3_stmt* stmt = run_statement(query, result, true, cancellable, read);
    if (result->status == SQL_RESULT_STATUS_OK && populate_result)
        populate(*this, driver, result, query);
    sqlite3_finalize(stmt);
    return result;
}

void SQLiteDriver::execute_query_async(const DriverPtr& driver, const std::string& query,
                                       const ResultPtr& result)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("SQLiteDriver::execute_query_async", "result != NULL");
        return;
    }
    execute_streamed(driver, query, result, true);
}

void SQLiteDriver::execute_streamed(const DriverPtr& driver, const std::string& query,
                                    const ResultPtr& result, bool populate_result)
{
    // Each row is announced as it is read; the last one says so.
    auto read = [&result](sqlite3_stmt* prepared, const std::shared_ptr<SQLColumnList>& columns) {
        SQLRowBuilder builder(columns);
        int rc = sqlite3_step(prepared);
        while (rc == SQLITE_ROW) {
            auto row = read_row(builder, prepared);
            rc = sqlite3_step(prepared);
            if (result->cache_row)
                result->rows->push_back(row);
            result->signal_on_receive_row().emit(row, rc != SQLITE_ROW);
        }
        return rc;
    };
    sqlite3_stmt* stmt = run_statement(query, result, false, {}, read);
    if (result->status == SQL_RESULT_STATUS_OK && populate_result)
        populate(*this, driver, result, query);
    sqlite3_finalize(stmt);
}

sqlite3_stmt* SQLiteDriver::run_statement(const std::string& query, const ResultPtr& result, bool announce,
                                          const Glib::RefPtr<Gio::Cancellable>& cancellable, const RowReader& read)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int64_t start = g_get_real_time();
    result->query = query;
    if (!connection_) {
        result->status = SQL_RESULT_STATUS_DISCONNECTED;
        result->columns = std::make_shared<SQLColumnList>();
        result->rows = SQLRowList{};
        result->message = disconnected_message();
        result->duration = SQLHelper::get_pretty_timer(g_get_real_time() - start);
        return nullptr;
    }
    if (cancellable)
        sqlite3_progress_handler(connection_, 1000, progress_check, cancellable.get());
    const sqlite3_int64 total_before = sqlite3_total_changes64(connection_);
    sqlite3_stmt* stmt = nullptr;
    const int prepared =
        sqlite3_prepare_v2(connection_, query.c_str(), static_cast<int>(query.size()), &stmt, nullptr);
    if (announce)
        signal_query_executed().emit(query);
    result->rows = SQLRowList{};
    result->message = prepared == SQLITE_OK ? "" : sqlite3_errmsg(connection_);
    int rc = SQLITE_OK;
    if (prepared == SQLITE_OK && stmt) {
        result->columns = describe_columns(stmt);
        rc = read(stmt, result->columns);
    } else {
        result->columns = std::make_shared<SQLColumnList>();
    }
    result->duration = SQLHelper::get_pretty_timer(g_get_real_time() - start);
    if (prepared == SQLITE_OK && stmt) {
        result->status = SQL_RESULT_STATUS_OK;
        if (rc != SQLITE_DONE) {
            result->status = SQL_RESULT_STATUS_ERROR;
            result->message = sqlite3_errmsg(connection_);
        } else if (sqlite3_total_changes64(connection_) != total_before) {
            result->rows_affected = static_cast<unsigned long>(sqlite3_changes64(connection_));
        }
    } else {
        result->status = SQL_RESULT_STATUS_ERROR;
    }
    if (cancellable)
        sqlite3_progress_handler(connection_, 0, nullptr, nullptr);
    return stmt;
}

long SQLiteDriver::get_changes()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!connection_)
        return -1;
    return static_cast<long>(sqlite3_changes64(connection_));
}

SQLTransactionResult SQLiteDriver::run_transaction_statement(const DriverPtr& driver, const char* sql)
{
    return SQLTransactionResult::of(execute(driver, sql, false, {}));
}

SQLTransactionResult SQLiteDriver::begin_transaction(const DriverPtr& driver)
{
    return run_transaction_statement(driver, "BEGIN;");
}

SQLTransactionResult SQLiteDriver::abort_transaction(const DriverPtr& driver)
{
    return run_transaction_statement(driver, "ROLLBACK;");
}

SQLTransactionResult SQLiteDriver::commit_transaction(const DriverPtr& driver)
{
    return run_transaction_statement(driver, "COMMIT;");
}

void SQLiteDriver::lock_session()
{
    mutex_.lock();
}

void SQLiteDriver::unlock_session()
{
    mutex_.unlock();
}

} // namespace Ostrel::Drivers
