#pragma once

#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"
#include "drivers/sql_result.hpp"
#include "models/backup_params_model.hpp"
#include "models/restore_params_model.hpp"

#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Test {

// Makes a concrete driver of any abstract driver class: every operation the
// class leaves open gets a trivial answer, so tests can reach the class's
// own operations and the helpers' class-specific branches. Insert and
// foreign-key statements are small recognisable texts.
template <class Base>
class StubDriver : public Base {
public:
    using DriverPtr = SQLProtocol::DriverPtr;
    using ItemPtr = SQLProtocol::ItemPtr;
    using ResultPtr = SQLProtocol::ResultPtr;
    using UserPtr = SQLProtocol::UserPtr;
    using ParamPtr = SQLProtocol::ParamPtr;

    bool edit_foreign_keys = true;
    // (number of rows, include_schema) of each get_insert_data_query call.
    std::vector<std::pair<size_t, bool>> insert_calls;

    void close() override {}
    void init_connection(const Models::ConnectionParams&) override {}

    bool has_schema() override { return false; }
    bool has_table_column() override { return false; }
    bool can_create_function_or_procedure() override { return false; }
    bool can_create_index() override { return false; }
    bool has_index() override { return false; }
    bool can_edit_foreign_keys() override { return edit_foreign_keys; }
    bool can_create_view() override { return false; }
    bool can_create_materialized_view() override { return false; }
    bool has_process_list() override { return false; }
    bool has_process_list_in_schema() override { return false; }

    ResultPtr get_process_list(const DriverPtr&, const std::vector<std::string>&) override
    {
        return nullptr;
    }
    void kill_processes(const DriverPtr&, const SQLRowList&) override {}
    bool has_user_management() override { return false; }
    ResultPtr get_users(const DriverPtr&) override { return nullptr; }
    ResultPtr get_user_detail(const DriverPtr&, const UserPtr&) override { return nullptr; }
    ResultPtr get_user_privileges(const DriverPtr&, const UserPtr&, const std::string&) override
    {
        return nullptr;
    }
    ResultPtr get_privilege_tree(const DriverPtr&) override { return nullptr; }
    SQLStatementList get_update_user_queries(const UserPtr&) override { return {}; }

    bool support_limit_query_rows_returned() override { return false; }
    bool support_reordering_columns() override { return false; }
    std::vector<std::string> get_operators() override { return {}; }

    SQLDriverStatus get_status() override { return SQL_DRIVER_STATUS_DISCONNECTED; }
    std::string get_server_info() override { return {}; }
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
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr&, const std::string&) override
    {
        return {};
    }
    void load_meta(const DriverPtr&, const ItemPtr&) override {}
    void load_table_foreign_key(const ItemPtr&) override {}
    std::string load_table_foreign_key_query(const ItemPtr&) override { return {}; }
    ResultPtr fetch_rows(const DriverPtr&, const ItemPtr&, const ParamPtr&) override
    {
        return nullptr;
    }
    std::string fetch_rows_query(const DriverPtr&, const ItemPtr&, const ParamPtr&) override
    {
        return {};
    }
    std::string fetch_all_rows_query(const ItemPtr&) override { return {}; }
    ResultPtr count_rows(const DriverPtr&, const ItemPtr&, const ParamPtr&) override
    {
        return nullptr;
    }

    ResultPtr fetch_structure(const DriverPtr&, const ItemPtr&) override { return nullptr; }
    ResultPtr fetch_index(const DriverPtr&, const ItemPtr&) override { return nullptr; }

    std::string get_condition(const std::shared_ptr<SQLColumn>&, const std::string&,
                              const std::string&, const std::optional<std::string>&) override
    {
        return {};
    }

    SQLTransactionResult begin_transaction(const DriverPtr&) override
    {
        return SQLTransactionResult::success();
    }
    SQLTransactionResult abort_transaction(const DriverPtr&) override
    {
        return SQLTransactionResult::success();
    }
    SQLTransactionResult commit_transaction(const DriverPtr&) override
    {
        return SQLTransactionResult::success();
    }

    SQLStatementList get_drop_item_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_truncate_item_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_clone_item_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_update_data_query(const ItemPtr&, const SQLRowList&) override { return {}; }
    // Records the call; one statement naming the item and the first value of
    // each row.
    SQLStatementList get_insert_data_query(const ItemPtr& item, const SQLRowList& rows,
                                           bool include_schema) override
    {
        insert_calls.push_back({rows.size(), include_schema});
        std::string text = "INSERT " + (item ? item->name : std::string("?"));
        for (const auto& row : rows)
            text += " " + row->raw(0).value_or("NULL");
        return {text};
    }
    SQLStatementList get_update_routine_query(const ItemPtr&) override { return {}; }
    SQLStatementList get_alter_item_query(const ItemPtr&) override { return {}; }
    // "ADD <constraint> <child schema>.<child>-><parent schema>.<parent>", or
    // the empty text for a key named "empty".
    std::string get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& key) override
    {
        if (key->constraint_name == "empty")
            return {};
        return "ADD " + key->constraint_name + " " + key->child_schema + "." + key->child_name +
               "->" + key->parent_schema + "." + key->parent_name;
    }
    // "DROP <constraint>".
    std::string get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& key) override
    {
        return "DROP " + key->constraint_name;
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
    std::string default_data_type() override { return "text"; }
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
};

} // namespace Ostrel::Test
