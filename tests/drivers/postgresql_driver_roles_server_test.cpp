// Roles and privileges through the PostgreSQL driver on the test server:
// a role created with a password, granted, revoked, renamed and dropped,
// each step read back; the console shows no password.

#include "drivers/sql_result.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/driver_model_facade_support.hpp"
#include "models/pg_privilege_node.hpp"
#include "models/sql_user.hpp"
#include "postgresql_test_driver.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Models::PGPrivilegeNode;
using Ostrel::Test::pg_test_params;
using Ostrel::Test::PostgreSQLTestDriver;

std::vector<std::string> privileges(PostgreSQLTestDriver& driver, const std::shared_ptr<Models::SQLUser>& user,
                                    const PGPrivilegeNode& node)
{
    auto result = driver.get_user_privileges(nullptr, user, node.key());
    std::vector<std::string> names;
    if (!result || !result->rows)
        return {"<no result>"};
    for (const auto& row : *result->rows)
        names.push_back(row->raw_name("privilege_type").value_or(""));
    return names;
}

TEST(PostgreSQLDriverRoles, CreatedGrantedRevokedRenamedAndDropped)
{
    OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
    auto params = *pg_test_params();
    auto driver = std::make_shared<PostgreSQLTestDriver>();
    driver->init_connection(params);
    ASSERT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE);

    // The console of a facade hears every statement of the driver.
    auto conn = Models::ConnectionModel::create();
    conn->set_db_driver(std::string("PostgreSQL"));
    auto facade = Models::DriverModel::create(conn);
    Ostrel::Test::RecordingWorkspace workspace;
    facade->workspace = &workspace;
    facade->set_connection(driver);

    const std::string schema = Ostrel::Test::unique_name("ost_roles");
    const std::string role = Ostrel::Test::unique_name("Ost Role");
    const std::string renamed = role + " \"2\"";
    const std::string password = "pa'ss\\word";
    auto run = [&](const SQLStatementList& statements) {
        for (const auto& statement : statements) {
            auto result = driver->execute_query(facade, statement);
            EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK) << statement << "\n" << result->message.value_or("");
        }
    };
    run({"CREATE SCHEMA " + schema + "; CREATE TABLE " + schema + ".t (a int, b text); CREATE VIEW " + schema +
         ".v AS SELECT a FROM " + schema + ".t"});

    auto user = Models::SQLUser::create();
    user->will_create = true;
    user->name->edited_value = role;
    user->password->edited_value = password;
    user->pg_create_db->edited_value = true;
    const PGPrivilegeNode table(Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE, schema, "t", "");
    const PGPrivilegeNode column(Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN, schema, "t", "b");
    const PGPrivilegeNode whole(Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA, schema, "", "");
    user->db_edited[table.key()] = {"SELECT", "INSERT"};
    user->db_edited[column.key()] = {"UPDATE"};
    const auto created = driver->get_update_user_queries(user);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0].rfind("CREATE USER \"" + role + "\" WITH CREATEDB PASSWORD ", 0), 0u) << created[0];
    run(created);

    // The new role logs in with its password.
    auto login = params;
    login.user = role;
    login.pass = password;
    PostgreSQLTestDriver as_role;
    as_role.init_connection(login);
    EXPECT_EQ(as_role.get_status(), SQL_DRIVER_STATUS_ACTIVE) << as_role.get_message();

    std::shared_ptr<Models::SQLUser> listed;
    auto users = driver->get_users(facade);
    for (const auto& row : *users->rows)
        if (row->raw_name("usename") == role)
            listed = Models::SQLUser::parse_pg_row(row);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->pg_create_db->value);
    EXPECT_FALSE(listed->pg_superuser->value);
    EXPECT_EQ(privileges(*driver, listed, table), (std::vector<std::string>{"INSERT", "SELECT"}));
    EXPECT_EQ(privileges(*driver, listed, column), (std::vector<std::string>{"UPDATE"}));
    // SELECT on the table but not on the view: the schema holds none of all.
    EXPECT_EQ(privileges(*driver, listed, whole), std::vector<std::string>{});
    EXPECT_EQ(driver->get_user_privileges(facade, listed, "nonsense"), nullptr);

    auto tree = driver->get_privilege_tree(facade);
    int rows_of_schema = 0;
    for (const auto& row : *tree->rows)
        if (row->raw_name("schema_name") == schema)
            ++rows_of_schema;
    EXPECT_EQ(rows_of_schema, 3); // t.a, t.b, v.a

    // Rename, attributes, a new password and privilege changes.
    listed->db[table.key()] = {"INSERT", "SELECT"};
    listed->db_edited[table.key()] = {"select", "DELETE"};
    listed->db_edited[whole.key()] = {"SELECT"};
    listed->name->edited_value = renamed;
    listed->pg_create_db->edited_value = false;
    listed->password->edited_value = "another";
    const auto changed = driver->get_update_user_queries(listed);
    const std::string quoted = "\"" + role + " \"\"2\"\"\"";
    ASSERT_EQ(changed.size(), 6u) << ::testing::PrintToString(changed);
    EXPECT_EQ(changed[0], "ALTER USER \"" + role + "\" RENAME TO " + quoted + ";");
    EXPECT_EQ(changed[1], "ALTER USER " + quoted + " WITH NOCREATEDB;");
    EXPECT_EQ(changed[2], "ALTER USER " + quoted + " PASSWORD 'another';");
    EXPECT_EQ(changed[3], "GRANT SELECT ON ALL TABLES IN SCHEMA \"" + schema + "\" TO " + quoted + ";");
    EXPECT_EQ(changed[4], "GRANT DELETE ON TABLE \"" + schema + "\".\"t\" TO " + quoted + ";");
    EXPECT_EQ(changed[5], "REVOKE INSERT ON TABLE \"" + schema + "\".\"t\" FROM " + quoted + ";");
    run(changed);
    listed->name->value = renamed;
    EXPECT_EQ(privileges(*driver, listed, table), (std::vector<std::string>{"DELETE", "SELECT"}));
    EXPECT_EQ(privileges(*driver, listed, whole), std::vector<std::string>{"SELECT"});

    listed->will_delete = true;
    const auto dropped = driver->get_update_user_queries(listed);
    ASSERT_EQ(dropped, (SQLStatementList{"DROP USER IF EXISTS " + quoted + ";"}));
    as_role.close();
    run({"REVOKE ALL ON ALL TABLES IN SCHEMA " + schema + " FROM " + quoted});
    run(dropped);
    users = driver->get_users(facade);
    for (const auto& row : *users->rows)
        EXPECT_NE(row->raw_name("usename"), renamed);
    run({"DROP SCHEMA " + schema + " CASCADE"});

    // The console got every statement, none with a password in it.
    ASSERT_TRUE(Ostrel::Test::drive_until([&] { return workspace.console.size() >= created.size() + changed.size(); }));
    Ostrel::Test::drain(100);
    bool saw_password_statement = false;
    for (const auto& line : workspace.console) {
        EXPECT_EQ(line.find("pa''ss"), std::string::npos) << line;
        EXPECT_EQ(line.find("another"), std::string::npos) << line;
        if (line.find("PASSWORD '********'") != std::string::npos)
            saw_password_statement = true;
    }
    EXPECT_TRUE(saw_password_statement);
    facade->workspace = nullptr;
}

} // namespace
