// Commit and discard of the staged edits of a connection.

#include "models/driver_model.hpp"

#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_column.hpp"
#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_row.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/connection_model.hpp"
#include "models/workspace_host.hpp"
#include "services/query_service.hpp"

#include <glib/gi18n.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace Ostrel::Models {

namespace {

std::string joined(const std::vector<std::string>& texts, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i)
            out += separator;
        out += texts[i];
    }
    return out;
}

std::string many_rows_reason(long count)
{
    char number[32];
    std::snprintf(number, sizeof number, "%li", count);
    std::string reason =
        _("This change would affect %s rows, not one: the table has no primary key, and other "
          "rows have the same values as the row you changed. Add a primary key, or change these "
          "rows with a SQL query.");
    const auto at = reason.find("%s");
    if (at != std::string::npos)
        reason.replace(at, 2, number);
    return reason;
}

} // namespace

bool DriverModel::reports_affected_rows(const std::string& kind)
{
    static const std::set<std::string> counting = {
        "MySQL",  "MariaDB",      "PostgreSQL",         "Greenplum", "Redshift",
        "Cockroach", "Vertica",   "SQLite",             "LibSQL",    "CloudflareD1",
        "DuckDB", "Oracle",       "MicrosoftSQLServer", "Snowflake",
    };
    return counting.count(kind) > 0;
}

bool DriverModel::has_pending_changes() const
{
    for (const auto& item : get_items()) {
        if (!item)
            continue;
        if ((item->will_clone && !item->will_clone_with_name.empty()) || item->will_delete ||
            item->will_insert || item->will_truncate ||
            (item->primary && item->primary->is_modified()) || item->is_modified())
            return true;
    }
    return false;
}

std::optional<std::string> DriverModel::save_failure(const ResultPtr& result)
{
    if (!result)
        return std::string(unable_to_commit_message);
    if (result->status == SQL_RESULT_STATUS_OK)
        return std::nullopt;
    if (result->status == SQL_RESULT_STATUS_DISCONNECTED)
        status = SQL_DRIVER_STATUS_DISCONNECTED;
    return result->message && !result->message->empty() ? *result->message
                                                         : std::string(unable_to_commit_message);
}

void DriverModel::commit(const std::optional<std::vector<std::string>>& confirmed)
{
    const auto driver = connection;
    if (!driver) {
        if (workspace)
            workspace->show_error(connection_closed_message);
        return;
    }
    auto self = shared_from_this();
    const bool sqlite = dynamic_cast<Drivers::SQLiteDriver*>(driver.get()) != nullptr;
    auto* postgresql = dynamic_cast<Drivers::PostgreSQLDriver*>(driver.get());
    const bool counts = reports_affected_rows(db_driver());

    // Every driver gets the single-row positions: a grid edit stands for one row.
    std::vector<int32_t> single_rows;
    std::optional<SQLLiteralError> literal_error;
    const auto generated = SQLHelper::generate_queries(self, nullptr, &single_rows, &literal_error);
    if (!generated) {
        if (literal_error && workspace)
            workspace->show_error(literal_error->message);
        return;
    }
    const std::vector<std::string>& statements = *generated;
    if (confirmed && *confirmed != statements) {
        if (workspace)
            workspace->show_error(changed_since_confirmed_message);
        return;
    }
    std::sort(single_rows.begin(), single_rows.end());
    if (show_save_problems())
        return;

    // Statements that PostgreSQL runs only outside a transaction block
    // (enum values added on servers before 12) go first, each on its own.
    std::set<std::string> outside;
    if (postgresql) {
        for (const auto& item : get_items()) {
            if (!item || item->will_delete)
                continue;
            for (auto& statement : postgresql->queries_outside_transaction(item))
                outside.insert(std::move(statement));
        }
    }

    std::string error;
    std::string exceeded;
    {
        // No statement of another thread of this program runs between the
        // statements of the commit: the worker operations wait for the gate,
        // and drivers with a session lock keep their own callers off too.
        std::unique_lock<std::shared_mutex> gate(session_gate_);
        driver->lock_session();

        auto failure_of = [&](const ResultPtr& result) { return save_failure(result); };

        for (const auto& statement : statements) {
            if (!outside.count(statement))
                continue;
            if (auto failed = failure_of(driver->execute_query(self, statement))) {
                error = *failed;
                break;
            }
        }

        if (!error.empty()) {
            // Nothing more is sent.
        } else if (sqlite) {
            if (auto failed = failure_of(driver->execute_query(self, "BEGIN IMMEDIATE;")))
                error = *failed;
        } else {
            const auto begun = driver->begin_transaction(self);
            if (!begun)
                error = begun.message.empty() ? unable_to_commit_message : begun.message;
        }

        size_t next_single = 0;
        for (size_t position = 0; position < statements.size() && error.empty(); ++position) {
            bool single = false;
            if (next_single < single_rows.size() &&
                single_rows[next_single] == static_cast<int32_t>(position)) {
                single = true;
                ++next_single;
            }
            const std::string& statement = statements[position];
            if (outside.count(statement))
                continue;
            const auto result = driver->execute_query(self, statement);
            if (auto failed = failure_of(result)) {
                (void)driver->abort_transaction(self);
                error = *failed;
                break;
            }
            if (!single)
                continue;
            // A driver that cannot tell answers -1.
            const long changed = static_cast<long>(result->rows_affected);
            if (changed > 1) {
                (void)driver->abort_transaction(self);
                const std::string reason = many_rows_reason(changed);
                if (postgresql) {
                    error = reason;
                    exceeded = statement;
                } else {
                    error = std::string(_("Nothing was saved.")) + "\n\n" + reason;
                }
                break;
            }
            if (changed == 0 && counts) {
                (void)driver->abort_transaction(self);
                error = std::string(_("Nothing was saved.")) + "\n\n" +
                        _("This change matched no row: the row was changed or deleted since it "
                          "was loaded. Reload the data and try again.") +
                        "\n\n" + statement;
                break;
            }
        }

        if (error.empty()) {
            if (sqlite) {
                if (auto failed = failure_of(driver->execute_query(self, "COMMIT;"))) {
                    (void)driver->abort_transaction(self);
                    error = *failed;
                }
            } else {
                const auto committed = driver->commit_transaction(self);
                if (!committed) {
                    (void)driver->abort_transaction(self);
                    error = committed.message.empty() ? unable_to_commit_message : committed.message;
                }
            }
            // A failed COMMIT has saved nothing, whatever its own text says.
            if (!error.empty())
                error = std::string(_("Nothing was saved.")) + "\n\n" + error;
        }
        driver->unlock_session();
    }

    if (!exceeded.empty()) {
        show_row_count_exceeded(error, exceeded);
        return;
    }
    if (!error.empty()) {
        if (workspace)
            workspace->show_error(error);
        return;
    }
    for (const auto& item : get_items()) {
        if (item)
            item->apply_committed_changes();
    }
    if (auto history = Services::QueryService::get_default())
        history->save_history(self, joined(statements, "\n"));
    if (workspace)
        workspace->reload_history();
    reload();
}

namespace {

// What the PostgreSQL driver says stops the save of the pending items that
// are neither created nor dropped; empty on other connections.
std::vector<std::string> save_problems_of(const std::shared_ptr<SQLProtocol>& driver, const SQLItemList& items)
{
    std::vector<std::string> problems;
    auto* postgresql = dynamic_cast<Drivers::PostgreSQLDriver*>(driver.get());
    if (!postgresql)
        return problems;
    for (const auto& item : items) {
        if (!item || item->will_insert || item->will_delete)
            continue;
        for (auto& problem : postgresql->save_problems(item))
            problems.push_back(std::move(problem));
    }
    return problems;
}

} // namespace

bool DriverModel::show_save_problems()
{
    const auto problems = save_problems_of(connection, get_items());
    if (problems.empty())
        return false;
    if (workspace)
        workspace->show_error(joined(problems, "\n"));
    return true;
}

void DriverModel::show_row_count_exceeded(const std::string& reason, const std::string& statement)
{
    std::shared_ptr<SQLRow> row;
    std::shared_ptr<SQLItem> item;
    auto* postgresql = dynamic_cast<Drivers::PostgreSQLDriver*>(connection.get());
    if (postgresql)
        row = postgresql->row_for_statement(get_items(), statement, &item);
    bool can_save_again = row && item && Drivers::PostgreSQLDriver::supports_row_ident(item) &&
                          !item->cached_columns.empty();
    if (can_save_again) {
        std::set<std::string> row_columns;
        if (row->cols) {
            for (const auto& column : *row->cols)
                row_columns.insert(column->org_name);
        }
        for (const auto& column : item->cached_columns) {
            if (!row_columns.count(column->org_name)) {
                can_save_again = false;
                break;
            }
        }
    }
    std::string details = reason + "\n\n" + statement;
    if (can_save_again)
        details += std::string("\n\n") +
                   _("Saving again changes one of the matching rows. PostgreSQL may choose a "
                     "different row from the one you selected.");
    if (!workspace)
        return;
    if (workspace->show_nothing_saved(details, can_save_again) && can_save_again) {
        row->uses_row_ident = true;
        commit();
    }
}

void DriverModel::discard_pending()
{
    if (root)
        root->discard();
    for (const auto& entry : foreign_key_table_cache_) {
        if (entry.second)
            entry.second->discard();
    }
    foreign_key_table_cache_.clear();
}

void DriverModel::discard()
{
    discard_pending();
    if (workspace) {
        workspace->reload_sidebar_items();
        workspace->cleanup_tabs();
        workspace->update_tabs();
    }
}

} // namespace Ostrel::Models
