#pragma once

#include "drivers/mariadb_driver.hpp"
#include "drivers/mysql_driver.hpp"
#include "drivers/sql_result.hpp"
#include "models/backup_params_model.hpp"
#include "models/restore_params_model.hpp"

#include <string>
#include <vector>

namespace Ostrel::Test {

// The MySQL or MariaDB driver made concrete for tests of its statements:
// only the operations the class leaves open (connection, execution,
// browsing, users, process list, types, dump and restore) get trivial
// answers here, so every statement a test sees comes from the class itself.
// The server version text, which the class learns from a connection, is
// set by the test.
template <class Base>
class MySQLFamilyTestDriver : public Base {
public:
    using DriverPtr = SQLProtocol::DriverPtr;
    using ItemPtr = SQLProtocol::ItemPtr;
    using ResultPtr = SQLProtocol::ResultPtr;
    using UserPtr = SQLProtocol::UserPtr;
    using ParamPtr = SQLProtocol::ParamPtr;

    explicit MySQLFamilyTestDriver(std::string version = {}) { this->version_ = std::move(version); }
    void set_version(std::string version) { this->version_ = std::move(version); }

    // The class's own pieces of its reading operations.
    using Base::apply_table_foreign_key;
    using Base::checks_from_results;
    using Base::definition_from_result;
    using Base::definition_query;
    using Base::table_indexes_query;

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

    SQLDriverStatus get_status() override { return SQL_DRIVER_STATUS_DISCONNECTED; }
    std::string get_server_info() override { return this->version_; }
    std::string get_message() override { return {}; }
    ResultPtr execute_query(const DriverPtr& driver, const std::string&) override
    {
        return SQLResult::create(driver);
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
    ResultPtr fetch_rows(const DriverPtr&, const ItemPtr&, const ParamPtr&) override { return nullptr; }
    std::string fetch_rows_query(const DriverPtr&, const ItemPtr&, const ParamPtr&) override { return {}; }
    std::string fetch_all_rows_query(const ItemPtr&) override { return {}; }
    ResultPtr count_rows(const DriverPtr&, const ItemPtr&, const ParamPtr&) override { return nullptr; }
    ResultPtr fetch_structure(const DriverPtr&, const ItemPtr&) override { return nullptr; }
    ResultPtr fetch_index(const DriverPtr&, const ItemPtr&) override { return nullptr; }

    SQLTransactionResult begin_transaction(const DriverPtr&) override { return SQLTransactionResult::success(); }
    SQLTransactionResult abort_transaction(const DriverPtr&) override { return SQLTransactionResult::success(); }
    SQLTransactionResult commit_transaction(const DriverPtr&) override { return SQLTransactionResult::success(); }

    SQLStatementList fetch_definition(const ItemPtr&) override { return {}; }

    std::vector<std::string> data_types() override { return {}; }
    std::string get_type_string(const std::string& type_name) override { return type_name; }
    std::string default_data_type() override { return {}; }

    std::string get_base_backup_command() override { return {}; }
    std::string get_base_restore_command() override { return {}; }
    std::vector<std::string> dump_command(const Models::BackupParamsModel&) override { return {}; }
    std::vector<std::string> restore_command(const Models::RestoreParamsModel&) override { return {}; }
    std::string get_default_backup_options() override { return {}; }
    std::string get_default_restore_options() override { return {}; }
    std::vector<std::string> get_backup_options() override { return {}; }
    std::vector<std::string> get_restore_options() override { return {}; }
};

using MySQLTestDriver = MySQLFamilyTestDriver<Drivers::MySQLDriver>;
using MariaDBTestDriver = MySQLFamilyTestDriver<Drivers::MariaDBDriver>;

} // namespace Ostrel::Test
