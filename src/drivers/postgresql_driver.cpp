// The PostgreSQL driver's connection, its several-statement runner, quoting,
// server version, roles and dump tool commands.

#include "drivers/postgresql_driver.hpp"

#include "drivers/pg_catalog.hpp"
#include "drivers/postgresql_user_sql.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"
#include "logger.hpp"
#include "models/backup_params_model.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "models/pg_privilege_node.hpp"
#include "models/sql_user.hpp"
#include "models/restore_params_model.hpp"
#include "utils.hpp"

#include <glib.h>

#include <cstdlib>

namespace Ostrel::Drivers {

namespace {

// The leading integer of `text` (optional sign and digits), or `fallback`.
int32_t leading_integer(const std::string& text, int32_t fallback)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    if (end == start)
        return fallback;
    return static_cast<int32_t>(value);
}

std::string uri_escape(const std::string& text)
{
    gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, TRUE);
    std::string out = escaped ? escaped : "";
    g_free(escaped);
    return out;
}

bool exists(const std::string& path)
{
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

std::string tool_path(const std::string& tool, const std::string& client_version)
{
    const int32_t n = std::max<int32_t>(0, leading_integer(client_version, 0));
    Logger::log_debug("PostgreSQLDriver: Using client version: %d \n", n);
    const std::string number = std::to_string(n);
    if (Utils::is_running_in_appimage()) {
        const std::string name = tool + "_" + number;
        Logger::log_debug("PostgreSQLDriver: AppImage mode - using binary: %s \n", name.c_str());
        return name;
    }
    for (const std::string& candidate : {"/usr/lib/postgresql/" + number + "/bin/" + tool,
                                         "/usr/pgsql-" + number + "/bin/" + tool,
                                         "/usr/lib/postgresql" + number + "/bin/" + tool,
                                         "/opt/postgresql/" + number + "/bin/" + tool}) {
        if (exists(candidate)) {
            Logger::log_debug("PostgreSQLDriver: Found %s at: %s \n", tool.c_str(), candidate.c_str());
            return candidate;
        }
    }
    Logger::log_debug("PostgreSQLDriver: Falling back to system PATH %s \n", tool.c_str());
    return tool;
}

// The user the tools connect as: the connection's user name; empty (the
// tool's own default) when it has none.
std::string tool_user(const std::shared_ptr<Models::DriverModel>& driver)
{
    if (!driver || !driver->conn)
        return {};
    return driver->conn->get_db_user().value_or("");
}

// The arguments that reach the server: for a socket folder (a host
// beginning with "/") the folder, the port, the user and the database as
// options; otherwise one URI with the TLS settings.
std::vector<std::string> tool_connection(const std::string& host, const std::string& port,
                                         const std::string& user, const std::string& database,
                                         const std::shared_ptr<Models::ConnectionModel>& conn,
                                         bool restore)
{
    std::vector<std::string> args;
    if (!host.empty() && host.front() == '/') {
        args.push_back("--host=" + host);
        if (!port.empty())
            args.push_back("--port=" + port);
        if (!user.empty()) {
            args.push_back("-U");
            args.push_back(user);
        }
        if (restore) {
            args.push_back("-d");
            args.push_back(database);
        }
        return args;
    }
    std::string uri = "postgresql://";
    if (!user.empty())
        uri += uri_escape(user) + "@";
    uri += uri_escape(host);
    if (!port.empty())
        uri += ":" + port;
    uri += "/" + uri_escape(database);
    const std::string tls = conn ? PostgreSQLDriver::get_ssl_mode(*conn) : std::string();
    if (!tls.empty())
        uri += "?" + tls;
    if (restore)
        args.push_back("-d");
    args.push_back(uri);
    return args;
}

} // namespace

PostgreSQLDriver::PostgreSQLDriver()
    : PGFamilyDriver(PGStatementBuilder::Dialect{})
{
}

PostgreSQLDriver::~PostgreSQLDriver() = default;

// ---- The connection ------------------------------------------------------------------

void PostgreSQLDriver::init_connection(const Models::ConnectionParams& params)
{
    pg_.connect_and_describe(PGConnectSettings::from_params(params, "postgres"), {" on", ", ", " ("});
}

void PostgreSQLDriver::open_conninfo(const std::string& conninfo)
{
    pg_.open_conninfo(conninfo);
}

std::string PostgreSQLDriver::get_server_info()
{
    const std::string tls = pg_.tls();
    return tls.empty() ? pg_.version() : pg_.version() + "  :  " + tls;
}

// ---- Statements ------------------------------------------------------------------------

std::optional<SQLProtocol::ResultList> PostgreSQLDriver::execute_multiple(const DriverPtr& driver,
                                                                          const std::vector<std::string>& queries)
{
    return pg_.execute_multiple(driver, queries);
}

// ---- Quoting ---------------------------------------------------------------------------

std::optional<std::string> PostgreSQLDriver::quote_literal(const std::string& value,
                                                           std::optional<SQLLiteralError>* error)
{
    return pg_.quote_literal(value, error);
}

std::string PostgreSQLDriver::portable_literal(const std::string& value)
{
    return PGConnection::portable_literal(value);
}

// ---- Roles and privileges ---------------------------------------------------------------

SQLProtocol::ResultPtr PostgreSQLDriver::get_users(const DriverPtr& driver)
{
    return pg_.execute(driver,
                       "\nSELECT usename, usesuper, usecreatedb, userepl, usebypassrls\nFROM pg_catalog.pg_user\nORDER BY 1;",
                       false);
}

SQLProtocol::ResultPtr PostgreSQLDriver::get_user_detail(const DriverPtr&, const UserPtr&)
{
    return nullptr;
}

std::vector<std::string> PostgreSQLDriver::pg_available_privileges(int kind) const
{
    if (kind == Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN)
        return {"SELECT", "INSERT", "UPDATE", "REFERENCES"};
    std::vector<std::string> privileges{"SELECT", "INSERT", "UPDATE", "DELETE", "TRUNCATE", "REFERENCES", "TRIGGER"};
    if (get_version_number() >= 17)
        privileges.push_back("MAINTAIN");
    return privileges;
}

SQLProtocol::ResultPtr PostgreSQLDriver::get_user_privileges(const DriverPtr& driver, const UserPtr& user,
                                                             const std::string& node_key)
{
    if (!user || !user->name || node_key.empty())
        return nullptr;
    const auto node = Models::PGPrivilegeNode::from_key(node_key);
    if (!node)
        return nullptr;
    std::vector<std::string> literals;
    for (const auto& privilege : pg_available_privileges(node->kind))
        literals.push_back(literal(privilege));
    const std::string privileges = Utils::join(literals, ", ");
    const std::string schema = literal(node->schema);
    std::string query = "\nWITH target_role AS (\n    SELECT oid FROM pg_catalog.pg_roles WHERE rolname = " +
                        literal(user->name->value);
    switch (node->kind) {
    case Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA:
        query += "\n),\ntarget_tables AS (\n    SELECT c.oid\n    FROM pg_catalog.pg_class c\n    JOIN "
                 "pg_catalog.pg_namespace n ON n.oid = c.relnamespace\n    WHERE n.nspname = " +
                 schema +
                 "\n        AND c.relkind IN ('r', 'p', 'v', 'm', 'f')\n),\ntable_count AS (\n    SELECT COUNT(*) AS "
                 "total FROM target_tables\n),\ngrants AS (\n    SELECT t.oid, acl.privilege_type\n    FROM "
                 "target_tables t\n    JOIN pg_catalog.pg_class c ON c.oid = t.oid\n    CROSS JOIN LATERAL "
                 "aclexplode(c.relacl) acl\n    JOIN target_role r ON r.oid = acl.grantee\n)\nSELECT "
                 "privilege_type\nFROM grants, table_count\nWHERE table_count.total > 0\n    AND privilege_type IN (" +
                 privileges +
                 ")\nGROUP BY privilege_type, table_count.total\nHAVING COUNT(DISTINCT oid) = table_count.total\nORDER "
                 "BY privilege_type;";
        break;
    case Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_TABLE:
        query += "\n)\nSELECT DISTINCT acl.privilege_type\nFROM pg_catalog.pg_class c\nJOIN pg_catalog.pg_namespace n "
                 "ON n.oid = c.relnamespace\nCROSS JOIN LATERAL aclexplode(c.relacl) acl\nJOIN target_role r ON r.oid "
                 "= acl.grantee\nWHERE n.nspname = " +
                 schema + "\n    AND c.relname = " + literal(node->table) + "\n    AND acl.privilege_type IN (" +
                 privileges + ")\nORDER BY acl.privilege_type;";
        break;
    case Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN:
        query += "\n)\nSELECT DISTINCT acl.privilege_type\nFROM pg_catalog.pg_attribute a\nJOIN pg_catalog.pg_class c "
                 "ON c.oid = a.attrelid\nJOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace\nCROSS JOIN LATERAL "
                 "aclexplode(a.attacl) acl\nJOIN target_role r ON r.oid = acl.grantee\nWHERE n.nspname = " +
                 schema + "\n    AND c.relname = " + literal(node->table) + "\n    AND a.attname = " +
                 literal(node->column) + "\n    AND acl.privilege_type IN (" + privileges +
                 ")\nORDER BY acl.privilege_type;";
        break;
    default:
        return nullptr;
    }
    return pg_.execute(driver, query, false);
}

SQLProtocol::ResultPtr PostgreSQLDriver::get_privilege_tree(const DriverPtr& driver)
{
    return pg_.execute(driver,
                       "\nSELECT\n    n.nspname AS schema_name,\n    c.relname AS table_name,\n    c.relkind::text AS "
                       "table_type,\n    a.attname AS column_name\nFROM pg_catalog.pg_namespace n\nJOIN "
                       "pg_catalog.pg_class c ON c.relnamespace = n.oid\nLEFT JOIN pg_catalog.pg_attribute a ON "
                       "a.attrelid = c.oid\n    AND a.attnum > 0\n    AND NOT a.attisdropped\nWHERE n.nspname NOT IN "
                       "('pg_catalog', 'information_schema')\n    AND n.nspname NOT LIKE 'pg_toast%'\n    AND n.nspname "
                       "NOT LIKE 'pg_temp_%'\n    AND c.relkind IN ('r', 'p', 'v', 'm', 'f')\nORDER BY n.nspname, "
                       "c.relname, a.attnum;",
                       false);
}

SQLStatementList PostgreSQLDriver::get_update_user_queries(const UserPtr& user)
{
    return PostgreSQLUserSQL::update_user_queries(user, *this);
}

// ---- Dump and restore ------------------------------------------------------------------

std::vector<std::string> PostgreSQLDriver::get_backup_options()
{
    return {"--data-only", "--clean", "--create", "--no-owner", "--schema-only", "--format=custom"};
}

std::vector<std::string> PostgreSQLDriver::get_restore_options()
{
    return {"--data-only", "--clean", "--create", "--exit-on-error", "--no-owner", "--schema-only",
            "--single-transaction"};
}

std::string PostgreSQLDriver::get_ssl_mode(const Models::ConnectionModel& conn)
{
    std::string out;
    const int32_t mode = conn.get_ssl_mode();
    if (const char* name = pg_ssl_mode_name(mode))
        out = std::string("sslmode=") + name;
    if (conn.get_ssl_negotiation() == 1)
        out += "&sslnegotiation=direct";
    if (mode != 1) {
        const std::pair<const char*, const std::optional<std::string>*> files[] = {
            {"&sslkey=", &conn.get_ssl_key_path_1()},
            {"&sslcert=", &conn.get_ssl_key_path_2()},
            {"&sslrootcert=", &conn.get_ssl_key_path_3()},
        };
        for (const auto& [key, path] : files) {
            if (*path && !(*path)->empty() && exists(**path))
                out += key + uri_escape(**path);
        }
    }
    return out;
}

std::string PostgreSQLDriver::get_pg_dump_path(const std::string& client_version)
{
    return tool_path("pg_dump", client_version);
}

std::string PostgreSQLDriver::get_pg_restore_path(const std::string& client_version)
{
    return tool_path("pg_restore", client_version);
}

std::vector<std::string> PostgreSQLDriver::dump_command(const Models::BackupParamsModel& params)
{
    if (!params.database || !params.conn_model) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::dump_command", "params complete");
        return {};
    }
    Logger::log_debug("PostgreSQLDriver: dump_command called with client_version: %s",
                      params.client_version.c_str());
    auto extra = params.extra_arguments();
    if (!extra)
        return {};
    std::vector<std::string> args{get_pg_dump_path(params.client_version)};
    args.insert(args.end(), extra->begin(), extra->end());
    const std::string user = tool_user(params.driver);
    const auto target = tool_connection(params.host, params.port, user, params.database->name, params.conn_model,
                                        false);
    const bool socket = !params.host.empty() && params.host.front() == '/';
    if (socket)
        args.insert(args.end(), target.begin(), target.end());
    args.push_back("--file=" + params.outfile_path);
    args.push_back("--blobs");
    if (socket)
        args.push_back(params.database->name);
    else
        args.insert(args.end(), target.begin(), target.end());
    return args;
}

std::vector<std::string> PostgreSQLDriver::restore_command(const Models::RestoreParamsModel& params)
{
    if (!params.database || !params.conn_model) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::restore_command", "params complete");
        return {};
    }
    Logger::log_debug("PostgreSQLDriver: restore_command called with client_version: %s",
                      params.client_version.c_str());
    auto extra = params.extra_arguments();
    if (!extra)
        return {};
    std::vector<std::string> args{get_pg_restore_path(params.client_version)};
    args.insert(args.end(), extra->begin(), extra->end());
    const std::string user = tool_user(params.driver);
    const auto target = tool_connection(params.host, params.port, user, params.database->name, params.conn_model,
                                        true);
    args.insert(args.end(), target.begin(), target.end());
    args.push_back(params.infile_path);
    return args;
}

} // namespace Ostrel::Drivers
