#pragma once

#include "drivers/sql_protocol.hpp"

#include <string>

namespace Ostrel::Drivers {

// Stands in for a database kind whose driver cannot talk to a server in this
// build. The facade creates it for the kind like any other driver; opening
// it fails with "The <kind> driver is not available yet.", every operation
// that would reach the server answers with an error result carrying that
// sentence, and every other operation gives its empty value.
class UnavailableDriver : public SQLProtocol {
public:
    // `kind` is the saved connection's driver name ("PostgreSQL", ...).
    explicit UnavailableDriver(std::string kind);
    ~UnavailableDriver() override;

    const std::string& kind() const { return kind_; }
    // "The <kind> driver is not available yet."
    std::string unavailable_message() const;

    void close() override;
    void init_connection(const Models::ConnectionParams& params) override;

    bool has_schema() override { return false; }
    bool has_table_column() override { return false; }
    bool can_create_function_or_procedure() override { return false; }
    bool can_create_index() override { return false; }
    bool has_index() override { return false; }
    bool can_edit_foreign_keys() override { return false; }
    bool can_create_view() override { return false; }
    bool can_create_materialized_view() override { return false; }
    bool has_process_list() override { return false; }
    bool has_process_list_in_schema() override { return false; }

    ResultPtr get_process_list(const DriverPtr& driver,
                               const std::vector<std::string>& databases) override;
    void kill_processes(const DriverPtr&, const SQLRowList&) override {}
    bool has_user_management() override { return false; }
    ResultPtr get_users(const DriverPtr& driver) override;
    ResultPtr get_user_detail(const DriverPtr& driver, const UserPtr& user) override;
    ResultPtr get_user_privileges(const DriverPtr& driver, const UserPtr& user,
                                  const std::string& node_key) override;
    ResultPtr get_privilege_tree(const DriverPtr& driver) override;
    SQLStatementList get_update_user_queries(const UserPtr&) override { return {}; }

    bool support_limit_query_rows_returned() override { return false; }
    bool support_reordering_columns() override { return false; }
    std::vector<std::string> get_operators() override { return {}; }

    SQLDriverStatus get_status() override { return SQL_DRIVER_STATUS_DISCONNECTED; }
    std::string get_server_info() override { return {}; }
    std::string get_message() override { return unavailable_message(); }
    ResultPtr execute_query(const DriverPtr& driver, const std::string& query) override;
    void execute_query_async(const DriverPtr& driver, const std::string& query,
                             const ResultPtr& result) override;

    ItemPtr get_item(const DriverPtr& driver) override;
    std::vector<std::shared_ptr<SQLDatabase>> get_databases(const DriverPtr&) override { return {}; }
    ResultPtr create_database(const DriverPtr& driver, const std::string& name) override;
    ResultPtr drop_database(const DriverPtr& driver, const std::string& name) override;
    std::vector<std::shared_ptr<SQLSchema>> get_schemas(const DriverPtr&) override { return {}; }
    void change_schema(const DriverPtr&) override {}
    void load_children(const DriverPtr&, const ItemPtr&) override {}
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr&, const std::string&) override
    {
        return {};
    }
    void load_meta(const DriverPtr&, const ItemPtr&) override {}
    void load_table_foreign_key(const ItemPtr&) override {}
    std::string load_table_foreign_key_query(const ItemPtr&) override { return {}; }
    ResultPtr fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    std::string fetch_rows_query(const DriverPtr&, const ItemPtr&, const ParamPtr&) override
    {
        return {};
    }
    std::string fetch_all_rows_query(const ItemPtr&) override { return {}; }
    ResultPtr count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param) override;
    ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) override;
    ResultPtr fetch_index(const DriverPtr& driver, const ItemPtr& item) override;

    std::string get_condition(const std::shared_ptr<SQLColumn>&, const std::string&,
                              const std::string&, const std::optional<std::string>&) override
    {
        return {};
    }

    SQLTransactionResult begin_transaction(const DriverPtr& driver) override;
    SQLTransactionResult abort_transaction(const DriverPtr& driver) override;
    SQLTransactionResult commit_transaction(const DriverPtr& driver) override;

    SQLStatementList get_drop_item_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_truncate_item_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_clone_item_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_update_data_query(const ItemPtr&, const SQLRowList&) override { return {}; }
    SQLStatementList get_insert_data_query(const ItemPtr&, const SQLRowList&, bool) override
    {
        return {};
    }
    SQLStatementList get_update_routine_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_alter_item_query(const ItemPtr&) override { return {}; }
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>&) override
    {
        return {};
    }
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>&) override
    {
        return {};
    }
    SQLStatementList fetch_definition(const ItemPtr&) override { return {}; }
    SQLStatementList get_update_view_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_new_materialized_view_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_new_view_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_new_item_query(const ItemPtr&) override { return {}; }

    ItemPtr get_new_item(const DriverPtr&, const std::string&, const std::string&) override
    {
        return nullptr;
    }
    ItemPtr get_new_view(const DriverPtr&, const std::string&, const std::string&) override
    {
        return nullptr;
    }
    ItemPtr get_new_materialized_view(const DriverPtr&, const std::string&,
                                      const std::string&) override
    {
        return nullptr;
    }
    ItemPtr get_new_function_or_procedure(const DriverPtr&, const std::string&,
                                          const std::string&) override
    {
        return nullptr;
    }

    std::vector<std::string> data_types() override { return {}; }
    std::string get_type_string(const std::string& type_name) override { return type_name; }
    std::string default_data_type() override { return {}; }
    std::vector<SQLOtherOptions> get_other_options() override { return {}; }

    bool can_dump_and_restore() override { return false; }
    std::string get_base_backup_command() override { return {}; }
    std::string get_base_restore_command() override { return {}; }
    std::vector<std::string> dump_command(const Models::BackupParamsModel&) override { return {}; }
    std::vector<std::string> restore_command(const Models::RestoreParamsModel&) override
    {
        return {};
    }
    std::string get_default_backup_options() override { return {}; }
    std::string get_default_restore_options() override { return {}; }
    std::vector<std::string> get_backup_options() override { return {}; }
    std::vector<std::string> get_restore_options() override { return {}; }

private:
    // A new error result of `driver` for `query` with the unavailable sentence.
    ResultPtr error_result(const DriverPtr& driver, const std::string& query) const;

    std::string kind_;
};

} // namespace Ostrel::Drivers
