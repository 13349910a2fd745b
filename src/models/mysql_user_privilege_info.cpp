#include "models/mysql_user_privilege_info.hpp"

namespace Ostrel::Models {

std::vector<MySQLPrivilegeDescriptor> MySQLUserPrivilegeInfo::global_privileges()
{
    static const char* const tables = "Database and Tables";
    static const char* const replication = "Replication";
    static const char* const views = "Views and Procedures";
    static const char* const admin = "Admin";
    return {
        {tables, "Select", "Select_priv", "SELECT"},
        {tables, "Insert", "Insert_priv", "INSERT"},
        {tables, "Update", "Update_priv", "UPDATE"},
        {tables, "Delete", "Delete_priv", "DELETE"},
        {tables, "References", "References_priv", "REFERENCES"},
        {tables, "Create", "Create_priv", "CREATE"},
        {tables, "Drop", "Drop_priv", "DROP"},
        {tables, "Alter", "Alter_priv", "ALTER"},
        {tables, "Index", "Index_priv", "INDEX"},
        {tables, "Trigger", "Trigger_priv", "TRIGGER"},
        {replication, "Replication client", "Repl_client_priv", "REPLICATION CLIENT"},
        {replication, "Replication slave", "Repl_slave_priv", "REPLICATION SLAVE"},
        {views, "Create view", "Create_view_priv", "CREATE VIEW"},
        {views, "Show view", "Show_view_priv", "SHOW VIEW"},
        {views, "Create routine", "Create_routine_priv", "CREATE ROUTINE"},
        {views, "Alter routine", "Alter_routine_priv", "ALTER ROUTINE"},
        {views, "Execute", "Execute_priv", "EXECUTE"},
        {admin, "Reload", "Reload_priv", "RELOAD"},
        {admin, "Shutdown", "Shutdown_priv", "SHUTDOWN"},
        {admin, "File", "File_priv", "FILE"},
        {admin, "Process", "Process_priv", "PROCESS"},
        {admin, "Super", "Super_priv", "SUPER"},
        {admin, "Create temp table", "Create_tmp_table_priv", "CREATE TEMPORARY TABLES"},
        {admin, "Lock tables", "Lock_tables_priv", "LOCK TABLES"},
        {admin, "Show databases", "Show_db_priv", "SHOW DATABASES"},
        {admin, "Create users", "Create_user_priv", "CREATE USER"},
        {admin, "Grant", "Grant_priv", "GRANT OPTION"},
        {admin, "Event", "Event_priv", "EVENT"},
        {admin, "Create tablespace", "Create_tablespace_priv", "CREATE TABLESPACE"},
    };
}

std::vector<MySQLPrivilegeDescriptor> MySQLUserPrivilegeInfo::database_privileges()
{
    return {
        {"", "Select", "Select_priv", "SELECT"},
        {"", "Insert", "Insert_priv", "INSERT"},
        {"", "Update", "Update_priv", "UPDATE"},
        {"", "Delete", "Delete_priv", "DELETE"},
        {"", "Create", "Create_priv", "CREATE"},
        {"", "Drop", "Drop_priv", "DROP"},
        {"", "Grant option", "Grant_priv", "GRANT OPTION"},
        {"", "References", "References_priv", "REFERENCES"},
        {"", "Index", "Index_priv", "INDEX"},
        {"", "Alter", "Alter_priv", "ALTER"},
        {"", "Create temporary tables", "Create_tmp_table_priv", "CREATE TEMPORARY TABLES"},
        {"", "Lock tables", "Lock_tables_priv", "LOCK TABLES"},
        {"", "Create view", "Create_view_priv", "CREATE VIEW"},
        {"", "Show view", "Show_view_priv", "SHOW VIEW"},
        {"", "Create routine", "Create_routine_priv", "CREATE ROUTINE"},
        {"", "Alter routine", "Alter_routine_priv", "ALTER ROUTINE"},
        {"", "Execute", "Execute_priv", "EXECUTE"},
        {"", "Event", "Event_priv", "EVENT"},
        {"", "Trigger", "Trigger_priv", "TRIGGER"},
    };
}

} // namespace Ostrel::Models
