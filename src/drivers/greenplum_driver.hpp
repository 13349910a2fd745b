#pragma once

#include "drivers/pg_family_driver.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Drivers {

// The driver of Greenplum databases, over the PostgreSQL wire protocol.
//
// It shares the libpq connection, the statement builder and the catalog
// reads of the PostgreSQL-protocol drivers (PGFamilyDriver), with a builder
// dialect of its own, and has its own catalog queries, tree (tables and
// functions only) and capability answers. Text typed in
// filters and cells reaches the server only as a literal or as one SQL
// expression where one belongs; "%" and "_" typed in a LIKE filter match
// themselves.
class GreenplumDriver : public PGFamilyDriver {
public:
    GreenplumDriver();
    ~GreenplumDriver() override;

    // ---- The connection -------------------------------------------------------

    // Connects with the host, port, user (libpq's own default when none),
    // password, database and TLS settings of `params`, each passed to libpq
    // as a parameter of this connection alone; then reads the version text,
    // the TLS protocol and the type names.
    void init_connection(const Models::ConnectionParams& params) override;
    // The version text read at connect.
    std::string get_server_info() override;

    // ---- Capabilities -----------------------------------------------------------

    bool has_user_management() override { return false; }
    bool support_limit_query_rows_returned() override { return false; }
    bool can_dump_and_restore() override { return false; }

    // ---- Users and tools: not offered ---------------------------------------------

    ResultPtr get_users(const DriverPtr& driver) override;
    ResultPtr get_user_detail(const DriverPtr& driver, const UserPtr& user) override;
    ResultPtr get_user_privileges(const DriverPtr& driver, const UserPtr& user, const std::string& node_key) override;
    ResultPtr get_privilege_tree(const DriverPtr& driver) override;
    SQLStatementList get_update_user_queries(const UserPtr& user) override;
    std::string get_base_backup_command() override { return {}; }
    std::string get_base_restore_command() override { return {}; }
    std::vector<std::string> dump_command(const Models::BackupParamsModel& backup_params) override;
    std::vector<std::string> restore_command(const Models::RestoreParamsModel& restore_params) override;
    std::string get_default_backup_options() override { return {}; }
    std::string get_default_restore_options() override { return {}; }
    std::vector<std::string> get_backup_options() override { return {}; }
    std::vector<std::string> get_restore_options() override { return {}; }

    // ---- Browsing ----------------------------------------------------------------------

    // The connection's root with the table and function sections.
    ItemPtr get_item(const DriverPtr& driver) override;
    void load_children(const DriverPtr& driver, const ItemPtr& item) override;
    std::vector<ItemPtr> get_table_items_for_schema(const DriverPtr& driver, const std::string& schema) override;
    std::vector<ItemPtr> get_function_item(const DriverPtr& driver, const ItemPtr& root);
    void load_meta(const DriverPtr& driver, const ItemPtr& item) override;
    void load_table_foreign_key(const ItemPtr& item) override;
    std::string load_table_foreign_key_query(const ItemPtr& item) override;
    ResultPtr fetch_structure(const DriverPtr& driver, const ItemPtr& item) override;
    // Indexes of a table; the source text of a view or function.
    ResultPtr fetch_index(const DriverPtr& driver, const ItemPtr& item) override;
    SQLStatementList fetch_definition(const ItemPtr& item) override;

    // ---- Statements ----------------------------------------------------------------------

    std::string get_condition(const std::shared_ptr<SQLColumn>& col, const std::string& column, const std::string& op,
                              const std::optional<std::string>& val) override;
    SQLStatementList get_alter_item_query(const ItemPtr& item) override;
    // "number" for int2, int4, int8, numeric, float4 and float8 (exact
    // spelling); any other name in lower case.
    std::string get_type_string(const std::string& type_name) override;
};

} // namespace Ostrel::Drivers
