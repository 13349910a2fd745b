#pragma once

#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_result.hpp"
#include "models/backup_params_model.hpp"
#include "models/restore_params_model.hpp"

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Test {

// The PostgreSQL driver made concrete for tests: the operations it does not
// implement yet (connection, execution, browsing, dump and restore, roles)
// get a small stand-in. Statements run on a libpq connection the test opens;
// result columns get the driver's type texts ("number", "bool", the type name).
class PostgreSQLTestDriver : public Drivers::PostgreSQLDriver {
public:
    // Opens a connection with `conninfo`; false (with the reason in error())
    // when it fails.
    bool connect(const std::string& conninfo)
    {
        connection_ = PQconnectdb(conninfo.c_str());
        return PQstatus(connection_) == CONNECTION_OK && PQsetClientEncoding(connection_, "UTF8") == 0;
    }
    std::string error() const { return connection_ ? PQerrorMessage(connection_) : "no connection"; }
    // The server version text the driver reads its major version from.
    void set_version(const std::string& version) { version_ = version; }
    std::recursive_mutex& lock() { return connection_lock_; }

    // Runs `sql` and converts the answer as the driver does.
    ResultPtr run(const DriverPtr& driver, const std::string& sql)
    {
        auto result = SQLResult::create(driver);
        result->query = sql;
        result->columns = std::make_shared<SQLColumnList>();
        result->rows = SQLRowList{};
        if (!connection_) {
            result->status = SQL_RESULT_STATUS_DISCONNECTED;
            result->message = "Connection is closed";
            return result;
        }
        std::lock_guard guard(connection_lock_);
        PGresult* res = PQexec(connection_, sql.c_str());
        const auto status = PQresultStatus(res);
        if (status == PGRES_FATAL_ERROR) {
            result->status = SQL_RESULT_STATUS_ERROR;
            result->message = PQresultErrorMessage(res);
            PQclear(res);
            return result;
        }
        result->message = PQcmdStatus(res);
        const char* affected = PQcmdTuples(res);
        result->rows_affected = affected && *affected ? std::stoul(affected) : 0;
        for (int c = 0; c < PQnfields(res); ++c)
            result->columns->push_back(
                SQLColumn::create(PQfname(res, c), c, 0, static_cast<int32_t>(PQftype(res, c)),
                                  type_text(PQftype(res, c)), "", ""));
        for (int r = 0; r < PQntuples(res); ++r) {
            auto row = SQLRow::create();
            row->cols = result->columns;
            for (int c = 0; c < PQnfields(res); ++c) {
                std::optional<std::string> value;
                if (!PQgetisnull(res, r, c)) {
                    value = std::string(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c)));
                    if (PQftype(res, c) == 16)
                        value = *value == "t" ? "TRUE" : "FALSE";
                }
                row->fields.set(static_cast<uint32_t>(c), SQLField::create(value));
            }
            result->rows->push_back(row);
        }
        PQclear(res);
        return result;
    }

    static std::string type_text(Oid oid)
    {
        switch (oid) {
        case 20: case 21: case 23: case 700: case 701: case 1700:
            return "number";
        case 16: return "bool";
        case 17: return "bytea";
        case 25: return "text";
        case 1043: return "varchar";
        case 1082: return "date";
        case 1114: return "timestamp";
        case 1184: return "timestamptz";
        default: return "unknown";
        }
    }

    void close() override {}
    void init_connection(const Models::ConnectionParams&) override {}

    ResultPtr get_process_list(const DriverPtr&, const std::vector<std::string>&) override { return nullptr; }
    void kill_processes(const DriverPtr&, const SQLRowList&) override {}
    ResultPtr get_users(const DriverPtr&) override { return nullptr; }
    ResultPtr get_user_detail(const DriverPtr&, const UserPtr&) override { return nullptr; }
    ResultPtr get_user_privileges(const DriverPtr&, const UserPtr&, const std::string&) override
    {
        return nullptr;
    }
    ResultPtr get_privilege_tree(const DriverPtr&) override { return nullptr; }
    SQLStatementList get_update_user_queries(const UserPtr&) override { return {}; }

    SQLDriverStatus get_status() override
    {
        return connection_ && PQstatus(connection_) == CONNECTION_OK ? SQL_DRIVER_STATUS_ACTIVE
                                                                     : SQL_DRIVER_STATUS_DISCONNECTED;
    }
    std::string get_server_info() override { return version_; }
    std::string get_message() override { return error(); }
    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override
    {
        return run(driver, query);
    }
    void execute_query_async(const DriverPtr&, const std::string&, const ResultPtr&) override {}

    ItemPtr get_item(const DriverPtr&) override { return nullptr; }
    std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr&) override { return {}; }
    ResultPtr create_database(const DriverPtr&, const std::string&) override { return nullptr; }
    ResultPtr drop_database(const DriverPtr&, const std::string&) override { return nullptr; }
    std::vector<std::shared_ptr<SQLSchema>> get_schemas(const DriverPtr&) override { return {}; }
    void change_schema(const DriverPtr&) override {}
    void load_children(const DriverPtr&, const ItemPtr&) override {}
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr&, const std::string&) override { return {}; }
    void load_meta(const DriverPtr&, const ItemPtr&) override {}
    void load_table_foreign_key(const ItemPtr&) override {}
    std::string load_table_foreign_key_query(const ItemPtr&) override { return {}; }
    ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr&) override
    {
        auto result = run(driver, "SELECT * FROM " + name_for_query(item) + ";");
        result->item = item;
        return result;
    }
    std::string fetch_rows_query(const DriverPtr&, const ItemPtr&, const ParamPtr&) override { return {}; }
    std::string fetch_all_rows_query(const ItemPtr&) override { return {}; }
    ResultPtr count_rows(const DriverPtr&, const ItemPtr&, const ParamPtr&) override { return nullptr; }

    // The structure through the driver's own query and shaping.
    ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) override
    {
        return format_structure(driver, item, run(driver, item_structure_query(item)));
    }
    ResultPtr fetch_index(const DriverPtr&, const ItemPtr&) override { return nullptr; }

    SQLTransactionResult begin_transaction(const DriverPtr&) override { return SQLTransactionResult::success(); }
    SQLTransactionResult abort_transaction(const DriverPtr&) override { return SQLTransactionResult::success(); }
    SQLTransactionResult commit_transaction(const DriverPtr&) override { return SQLTransactionResult::success(); }

    SQLStatementList fetch_definition(const ItemPtr&) override { return {}; }
    std::vector<SQLOtherOptions> get_other_options() override { return {}; }

    std::string get_base_backup_command() override { return {}; }
    std::string get_base_restore_command() override { return {}; }
    std::vector<std::string> dump_command(const Models::BackupParamsModel&) override { return {}; }
    std::vector<std::string> restore_command(const Models::RestoreParamsModel&) override { return {}; }
    std::string get_default_backup_options() override { return {}; }
    std::string get_default_restore_options() override { return {}; }
    std::vector<std::string> get_backup_options() override { return {}; }
    std::vector<std::string> get_restore_options() override { return {}; }
};

} // namespace Ostrel::Test
