#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"
#include "drivers/sql_result.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// libpq's result handle, declared here so that this header does not pull in
// all of libpq.
typedef struct pg_result PGresult;

namespace Ostrel::Models {
class DriverModel;
}

// Tying a query result to the one table it was read from, which makes its
// rows editable in the result grid.
namespace Ostrel::SQLHelper {

// One table of the sidebar tree as the binding sees it.
struct LoadedTable {
    std::shared_ptr<SQLItem> item;
    std::string schema;
    std::string name;
    // The DuckDB catalog of the table; absent on other connections.
    std::optional<std::string> catalog;
};

// What the binding reads of a connection facade. The facade's tree belongs
// to the main thread and changes while queries run on worker threads, so the
// binding never reads the facade itself: the caller takes this copy on the
// main thread (loaded_tables()) before it hands the query to a worker, and
// the driver binds against the copy.
struct LoadedTables {
    // The tables, views and materialized views loaded under the root item,
    // section by section in tree order.
    std::vector<LoadedTable> tables;
    // The name of the schema selected in the sidebar; absent when none is.
    std::optional<std::string> selected_schema;
};

// The copy of the facade's loaded tables and selected schema. Main thread only.
LoadedTables loaded_tables(const Models::DriverModel& driver);

// The tables a driver binds a result against: on a worker thread the copy
// that the facade took for the operation the thread runs (LoadedTablesScope),
// on the main thread the facade's own, else none.
LoadedTables tables_for_binding(const Models::DriverModel& driver);

// Hands a worker thread the copy of the loaded tables its operation binds
// results against, for as long as the scope lives.
class LoadedTablesScope {
public:
    explicit LoadedTablesScope(std::shared_ptr<const LoadedTables> tables);
    ~LoadedTablesScope();
    LoadedTablesScope(const LoadedTablesScope&) = delete;
    LoadedTablesScope& operator=(const LoadedTablesScope&) = delete;

private:
    std::shared_ptr<const LoadedTables> previous_;
};

// Runs one catalogue query on the connection that produced the result and
// returns its result (null when it could not be run).
using ColumnLookup = std::function<std::shared_ptr<SQLResult>(const std::string& query)>;

// Binds a PostgreSQL-family result read from `res`: when every column comes
// from the same table (libpq's column origin), each column takes the name it
// has in that table as org_name (asked of the catalogue through `lookup`),
// and the loaded table of that schema and name becomes the result's item.
// Anything less (an expression, a join, a failed lookup) leaves the result
// without a new item. Runs on the thread that executes the query.
void bind_pg_result(const LoadedTables& loaded, const std::shared_ptr<SQLResult>& result,
    const PGresult* res, const ColumnLookup& lookup);

// Binds a result with rows to the one table that `query` reads from
// (get_table_from_query), looked up among the loaded tables by schema (the
// selected schema when the query names none) and name. On SQLite, columns
// that do not come from that table become read-only and the others
// editable. A table found in several DuckDB catalogs is not bound. Runs on
// the thread that executes the query.
void populate_item(const SQLProtocol& connection, const LoadedTables& loaded,
    const std::shared_ptr<SQLResult>& result, const std::string& query);

// True for the drivers whose edited rows must carry the table's primary key
// (SQLite, PostgreSQL, Greenplum, CockroachDB and Redshift).
bool checks_result_key(const SQLProtocol& connection);

} // namespace Ostrel::SQLHelper
