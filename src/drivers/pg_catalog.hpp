#pragma once

#include "drivers/sql_protocol.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
class SQLDatabase;
class SQLSchema;
class SQLCheck;
} // namespace Ostrel

namespace Ostrel::Drivers {

class PGConnection;

// What the PostgreSQL-protocol drivers read from a server's catalog the
// same way: databases and schemas, relations and routines of a schema,
// pages and counts of rows, checks, the process list, and the pieces of a
// table's definition and structure. Catalog reads that fail give empty
// lists; operations the user asked for hand back the failed result.
class PGCatalog {
public:
    using DriverPtr = SQLProtocol::DriverPtr;
    using ItemPtr = SQLProtocol::ItemPtr;
    using ResultPtr = SQLProtocol::ResultPtr;
    using ParamPtr = SQLProtocol::ParamPtr;

    explicit PGCatalog(PGConnection& connection) : connection_(connection) {}

    // The major version of a version text: its second word (its last when
    // it has fewer than three), the part before the first ".", its leading
    // integer; 10 when there is none.
    static int32_t version_number(const std::string& version);

    // A text in upper or lower case (UTF-8).
    static std::string upper(const std::string& text);
    static std::string lower(const std::string& text);

    // The rows of a result as a list of their own (the result may be a
    // temporary that ends before the rows are read).
    static SQLRowList rows_of(const ResultPtr& result);

    std::vector<std::shared_ptr<SQLDatabase>> databases(const DriverPtr& driver);
    ResultPtr create_database(const DriverPtr& driver, const std::string& name);
    ResultPtr drop_database(const DriverPtr& driver, const std::string& name);
    // Every schema but the "pg_" ones (pg_catalog excepted), sorted.
    std::vector<std::shared_ptr<SQLSchema>> schemas(const DriverPtr& driver);
    static bool is_system_schema(const std::string& name);

    // The items of `query`'s rows: name in column 0, kind in column
    // `kind_column` ("BASE TABLE", "VIEW", anything else a materialized view).
    std::vector<ItemPtr> relations(const DriverPtr& driver, const std::string& schema, const std::string& query,
                                   uint32_t kind_column);
    // Functions and procedures of `query`'s rows ("oid", "function_name",
    // "function_type"); aggregates and window functions are left out.
    std::vector<ItemPtr> routines(const DriverPtr& driver, const std::string& schema, const std::string& query);

    // Replaces the item's key, keeping a staged key change that differs.
    static void set_primary(const ItemPtr& item, const std::vector<std::string>& columns,
                            const std::string& constraint);

    // SELECT * of the item with the filter, the order (the sort columns, else
    // the primary key) and the page.
    static std::string rows_query(const ItemPtr& item, const ParamPtr& param);
    // Runs the page; the item's cached columns become the result's.
    ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item, const std::string& query);
    // The planner's estimate when the caller accepts one, the setting allows
    // it and it lies above the threshold; else the exact count (64-bit).
    ResultPtr count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param);

    // "numeric(p,s)" for numeric columns with both, the hidden columns
    // dropped from the list, the item set.
    static void shape_structure(const ResultPtr& result, const ItemPtr& item,
                                const std::vector<std::string>& hidden);
    // The CHECK constraints of the table.
    std::vector<std::shared_ptr<SQLCheck>> checks(const DriverPtr& driver, const ItemPtr& item);
    // The indexes of the table, without the definition column.
    ResultPtr indexes(const DriverPtr& driver, const ItemPtr& item, const std::string& query);

    // The table's creation script from the rows of a column listing
    // (ordinal_position first; column_name, data_type, is_nullable,
    // column_default, comment): sequences, columns, the stored primary key
    // and the column comments. Empty without rows.
    std::string table_script(const ItemPtr& item, const ResultPtr& columns);
    // The first column of the single row of `query`; nothing otherwise.
    SQLStatementList single_text(const DriverPtr& driver, const std::string& query);

    // The active processes (pg_stat_activity from version 9), newest first.
    ResultPtr process_list(const DriverPtr& driver, int32_t version);
    // Cancels the running statement of each row's "pid".
    void cancel(const DriverPtr& driver, const SQLRowList& rows);

private:
    PGConnection& connection_;
};

} // namespace Ostrel::Drivers
