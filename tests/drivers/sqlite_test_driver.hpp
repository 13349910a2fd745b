#pragma once

#include "drivers/sql_field.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_item_meta_batch.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sqlite_driver.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Ostrel::Test {

// The SQLite driver made concrete for tests: the operations the driver
// class does not build yet run on a private SQLite database (in memory
// unless a file is named) through the library directly. Statement
// operations of the class are never overridden here.
class SQLiteTestDriver : public Drivers::SQLiteDriver {
public:
    using DriverPtr = SQLProtocol::DriverPtr;
    using ItemPtr = SQLProtocol::ItemPtr;
    using ResultPtr = SQLProtocol::ResultPtr;
    using ParamPtr = SQLProtocol::ParamPtr;

    explicit SQLiteTestDriver(const std::string& path = ":memory:")
    {
        sqlite3_open(path.c_str(), &db);
    }
    ~SQLiteTestDriver() override { sqlite3_close(db); }

    sqlite3* db = nullptr;
    // Every statement execute_query() ran, in order.
    std::vector<std::string> executed;
    // While false the driver reports DISCONNECTED and every statement fails
    // with "not connected"; close() clears it.
    std::atomic<bool> connected{true};
    // Called on the calling thread before each statement execute_query,
    // execute_query_async or execute_multiple runs.
    std::function<void(const std::string&)> before_statement;
    // The metadata and structure of tables can be loaded in batches.
    bool batches = false;
    // A batch that holds a statement containing this text fails as a whole.
    std::string fail_batch_with;
    // Number of execute_multiple calls.
    std::atomic<int> batch_calls{0};
    // Number of load_meta calls that read the database.
    std::atomic<int> meta_loads{0};

    // Runs one text (one or more statements) and returns the outcome of
    // the last one: its rows as loaded rows, blob cells as upper-case hex.
    ResultPtr run(const DriverPtr& driver, const std::string& text)
    {
        auto result = SQLResult::create(driver);
        result->query = text;
        if (!connected) {
            result->status = SQL_RESULT_STATUS_ERROR;
            result->message = "not connected";
            return result;
        }
        const char* tail = text.c_str();
        while (tail && *tail) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) {
                fail(result);
                return result;
            }
            if (!stmt)
                break;
            result->columns = std::make_shared<SQLColumnList>();
            result->rows = SQLRowList{};
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                result->columns->push_back(column_of(stmt, i));
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                result->rows->push_back(row_of(stmt, result->columns));
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE) {
                fail(result);
                return result;
            }
            result->rows_affected = static_cast<unsigned long>(sqlite3_changes(db));
        }
        return result;
    }

    // The value of the first cell of `sql`, absent for no row or NULL.
    std::optional<std::string> scalar(const std::string& sql)
    {
        const auto result = run(nullptr, sql);
        if (result->status != SQL_RESULT_STATUS_OK || !result->rows || result->rows->empty())
            return std::nullopt;
        return result->rows->front()->raw(0);
    }

    // ---- Operations filled for tests ---------------------------------------

    void close() override { connected = false; }
    void init_connection(const Models::ConnectionParams&) override {}
    bool has_schema() override { return false; }
    bool has_table_column() override { return false; }
    std::vector<std::string> get_operators() override { return {"=", "<>"}; }
    SQLDriverStatus get_status() override
    {
        return connected ? SQL_DRIVER_STATUS_ACTIVE : SQL_DRIVER_STATUS_DISCONNECTED;
    }
    std::string get_server_info() override { return sqlite3_libversion(); }
    std::string get_message() override { return {}; }
    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override
    {
        announce(query);
        return run(driver, query);
    }
    // Runs the statements of `query` and announces each row of the last
    // result set through "on-receive-row", keeping the rows only when the
    // result asks for it.
    void execute_query_async(const DriverPtr& driver, const std::string& query,
                             const ResultPtr& result) override
    {
        announce(query);
        const auto done = run(driver, query);
        result->query = query;
        result->status = done->status;
        result->message = done->message;
        result->columns = done->columns;
        result->rows_affected = done->rows_affected;
        result->rows = SQLRowList{};
        const SQLRowList rows = done->rows.value_or(SQLRowList{});
        for (size_t i = 0; i < rows.size(); ++i) {
            result->signal_on_receive_row().emit(rows[i], i + 1 == rows.size());
            if (result->cache_row)
                result->rows->push_back(rows[i]);
        }
    }
    std::optional<ResultList> execute_multiple(const DriverPtr& driver,
                                               const std::vector<std::string>& queries) override
    {
        ++batch_calls;
        ResultList results;
        for (const auto& query : queries) {
            announce(query);
            auto result = run(driver, query);
            if (!fail_batch_with.empty() && query.find(fail_batch_with) != std::string::npos) {
                result->status = SQL_RESULT_STATUS_ERROR;
                result->message = "batch refused";
            }
            results.push_back(result);
        }
        return results;
    }
    // A connection item with one table section, its children not loaded.
    ItemPtr get_item(const DriverPtr& driver) override
    {
        auto item = SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, driver);
        item->children.push_back(SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, driver));
        return item;
    }
    // The attached databases ("main" first).
    std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr& driver) override
    {
        std::vector<std::shared_ptr<SQLDatabase>> out;
        for (const auto& row : run(driver, "SELECT name FROM pragma_database_list ORDER BY seq;")
                                   ->rows.value_or(SQLRowList{}))
            out.push_back(SQLDatabase::create(row->raw(0).value_or("")));
        return out;
    }
    ResultPtr create_database(const DriverPtr& driver, const std::string& name) override
    {
        return execute_query(driver, "ATTACH ':memory:' AS " + SQLHelper::add_double_quote_escaped(name) + ";");
    }
    ResultPtr drop_database(const DriverPtr& driver, const std::string& name) override
    {
        return execute_query(driver, "DETACH " + SQLHelper::add_double_quote_escaped(name) + ";");
    }
    // One schema, "main".
    std::vector<std::shared_ptr<SQLSchema>> get_schemas(const DriverPtr&) override
    {
        if (!connected)
            return {};
        return {SQLSchema::create("main")};
    }
    void change_schema(const DriverPtr&) override {}
    // The tables and views of the database, by name, for a table section.
    void load_children(const DriverPtr& driver, const ItemPtr& item) override
    {
        if (item->type == SQL_ITEM_TYPE_TABLE_SECTION)
            item->children = get_table_items_for_schema(driver, "");
    }
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr& driver, const std::string&) override
    {
        std::vector<ItemPtr> out;
        const auto result = run(driver, "SELECT name, type FROM sqlite_master WHERE type IN "
                                        "('table', 'view') AND name NOT LIKE 'sqlite_%' ORDER BY name;");
        for (const auto& row : result->rows.value_or(SQLRowList{}))
            out.push_back(SQLItem::create("", row->raw(0).value_or(""),
                                          row->raw(1) == "view" ? SQL_ITEM_TYPE_VIEW : SQL_ITEM_TYPE_TABLE,
                                          false, driver));
        return out;
    }
    // The declared primary key, in key order; nothing for an item whose
    // metadata is loaded already.
    void load_meta(const DriverPtr& driver, const ItemPtr& item) override
    {
        if (item->is_meta_loaded)
            return;
        ++meta_loads;
        apply_primary(item, run(driver, primary_query(item)));
    }
    // With `batches`: the primary-key statement of load_meta.
    std::optional<MetaStatementList> item_meta_statements(const DriverPtr&, const ItemPtr& item) override
    {
        if (!batches)
            return std::nullopt;
        return MetaStatementList{SQLMetaStatement::create(
            primary_query(item), [item](const ResultPtr& result) { apply_primary(item, result); })};
    }
    // With `batches`: the query of fetch_structure.
    std::string item_structure_query(const ItemPtr& item) override
    {
        return batches ? structure_query(item) : std::string();
    }
    void load_table_foreign_key(const ItemPtr&) override {}
    std::string load_table_foreign_key_query(const ItemPtr&) override { return {}; }
    // All rows of the table, ordered by rowid.
    ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr&) override
    {
        auto result = run(driver, "SELECT * FROM " + name_for_query(item) + " ORDER BY rowid;");
        result->item = item;
        if (result->columns && !result->columns->empty())
            item->cached_columns = *result->columns;
        return result;
    }
    std::string fetch_rows_query(const DriverPtr&, const ItemPtr& item, const ParamPtr& param) override
    {
        return "SELECT * FROM " + name_for_query(item) + " LIMIT " +
               std::to_string(param ? param->limit : 300) + ";";
    }
    std::string fetch_all_rows_query(const ItemPtr&) override { return {}; }
    // The number of rows in `rows_count`.
    ResultPtr count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr&) override
    {
        auto result = run(driver, "SELECT COUNT(*) FROM " + name_for_query(item) + ";");
        if (result->rows && !result->rows->empty())
            result->rows_count = std::stol(result->rows->front()->raw(0).value_or("0"));
        return result;
    }
    // The structure rows the structure editor starts from.
    ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) override
    {
        return run(driver, structure_query(item));
    }
    std::string structure_query(const ItemPtr& item)
    {
        return "SELECT name AS column_name, TYPE AS data_type, CASE \"notnull\" WHEN 1 "
               "THEN 'NO' ELSE 'YES' END AS is_nullable, dflt_value as column_default "
               "FROM pragma_table_xinfo (" +
               name_for_query(item) + ");";
    }
    ResultPtr fetch_index(const DriverPtr& driver, const ItemPtr& item) override
    {
        return run(driver,
                   "SELECT il.name AS index_name, CASE il.\"unique\" WHEN 1 THEN 'TRUE' ELSE 'FALSE' "
                   "END AS is_unique, ii.name AS 'column_name' FROM sqlite_master AS m, "
                   "pragma_index_list (m.name) AS il, pragma_index_info (il.name) AS ii WHERE m.name =" +
                       name_for_query(item) + ";");
    }
    SQLTransactionResult begin_transaction(const DriverPtr&) override
    {
        return outcome(sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr));
    }
    SQLTransactionResult abort_transaction(const DriverPtr&) override
    {
        return outcome(sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr));
    }
    SQLTransactionResult commit_transaction(const DriverPtr&) override
    {
        return outcome(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr));
    }
    SQLStatementList fetch_definition(const ItemPtr&) override { return {}; }

private:
    void announce(const std::string& query)
    {
        if (before_statement)
            before_statement(query);
        {
            std::lock_guard<std::mutex> guard(executed_lock_);
            executed.push_back(query);
        }
        signal_query_executed().emit(query);
    }

    static std::string primary_query(const ItemPtr& item)
    {
        return "SELECT name FROM pragma_table_info(" +
               SQLHelper::add_single_quote(std::string_view(item->name)) +
               ") WHERE pk >= 1 ORDER BY pk ASC;";
    }

    static void apply_primary(const ItemPtr& item, const ResultPtr& result)
    {
        std::vector<std::string> names;
        if (result->rows) {
            for (const auto& row : *result->rows)
                names.push_back(row->raw(0).value_or(""));
        }
        item->primary = SQLPrimary::create(names, "");
    }

    std::mutex executed_lock_;

    void fail(const ResultPtr& result)
    {
        result->status = SQL_RESULT_STATUS_ERROR;
        result->message = sqlite3_errmsg(db);
    }

    SQLTransactionResult outcome(int rc)
    {
        return rc == SQLITE_OK ? SQLTransactionResult::success()
                               : SQLTransactionResult::failure(sqlite3_errmsg(db));
    }

    static std::shared_ptr<SQLColumn> column_of(sqlite3_stmt* stmt, int i)
    {
        const char* declared = sqlite3_column_decltype(stmt, i);
        std::string type = declared ? declared : "";
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string type_string = "text";
        if (type.find("int") != std::string::npos || type.find("real") != std::string::npos ||
            type.find("floa") != std::string::npos || type.find("doub") != std::string::npos ||
            type.find("num") != std::string::npos)
            type_string = "number";
        else if (type.find("blob") != std::string::npos)
            type_string = "blob";
        else if (type.find("date") != std::string::npos || type.find("time") != std::string::npos)
            type_string = type;
        const char* origin = sqlite3_column_origin_name(stmt, i);
        const char* table = sqlite3_column_table_name(stmt, i);
        auto col = SQLColumn::create(sqlite3_column_name(stmt, i), i, 0, 0, type_string,
                                     origin ? origin : "", table ? table : "");
        col->is_read_only = origin == nullptr;
        return col;
    }

    static std::shared_ptr<SQLRow> row_of(sqlite3_stmt* stmt, const std::shared_ptr<SQLColumnList>& cols)
    {
        auto row = SQLRow::create();
        row->cols = cols;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            std::shared_ptr<SQLField> field;
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                field = SQLField::create(std::nullopt);
                break;
            case SQLITE_BLOB: {
                const auto* bytes = sqlite3_column_blob(stmt, i);
                const int size = sqlite3_column_bytes(stmt, i);
                std::string hex;
                static const char digits[] = "0123456789ABCDEF";
                for (int b = 0; b < size; ++b) {
                    const auto byte = static_cast<const unsigned char*>(bytes)[b];
                    hex += digits[byte >> 4];
                    hex += digits[byte & 15];
                }
                field = SQLField::create(hex);
                field->type = SQL_FIELD_TYPE_HEX;
                break;
            }
            default:
                field = SQLField::create(
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                static_cast<size_t>(sqlite3_column_bytes(stmt, i))));
                break;
            }
            row->fields.set(static_cast<uint32_t>(i), field);
        }
        return row;
    }
};

// A connection to a private SQLite database whose tree holds the tables a
// test adds, so that the commit generation sees them.
struct SQLiteConnection {
    std::shared_ptr<SQLiteTestDriver> driver;
    std::shared_ptr<Models::DriverModel> facade;
    std::shared_ptr<SQLItem> section;

    explicit SQLiteConnection(const std::string& path = ":memory:")
        : driver(std::make_shared<SQLiteTestDriver>(path))
    {
        facade = Models::DriverModel::create(Models::ConnectionModel::create());
        facade->connection = driver;
        facade->root = SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, facade);
        section = SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, facade);
        facade->root->children.push_back(section);
    }

    // Runs `sql` and fails the test when it does not succeed.
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(driver->db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "");
            sqlite3_free(error);
        }
    }

    // The item of an existing table or view, listed in the tree, with its key loaded.
    std::shared_ptr<SQLItem> add(const std::string& name, SQLItemType type = SQL_ITEM_TYPE_TABLE)
    {
        auto item = SQLItem::create("", name, type, false, facade);
        driver->load_meta(facade, item);
        section->children.push_back(item);
        return item;
    }

    // An item made by the driver's own new-item operations, listed in the tree.
    std::shared_ptr<SQLItem> attach(const std::shared_ptr<SQLItem>& item)
    {
        section->children.push_back(item);
        return item;
    }

    SQLRowList rows(const std::shared_ptr<SQLItem>& item)
    {
        return driver->fetch_rows(facade, item, nullptr)->rows.value_or(SQLRowList{});
    }

    // Every row of `sql` as texts ("NULL" for SQL NULL), cells joined by "|".
    std::vector<std::string> read(const std::string& sql)
    {
        std::vector<std::string> out;
        const auto result = driver->run(nullptr, sql);
        EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK) << sql << ": " << result->message.value_or("");
        for (const auto& row : result->rows.value_or(SQLRowList{})) {
            std::string line;
            for (size_t i = 0; i < row->columns().size(); ++i) {
                if (i > 0)
                    line += "|";
                line += row->raw(static_cast<uint32_t>(i)).value_or("NULL");
            }
            out.push_back(line);
        }
        return out;
    }
};

} // namespace Ostrel::Test
