#include "drivers/greenplum_driver.hpp"

#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"


namespace Ostrel::Drivers {

namespace {

PGStatementBuilder::Dialect greenplum_dialect()
{
    PGStatementBuilder::Dialect dialect;
    dialect.like_casts_to_text = false;
    dialect.like_escapes_wildcards = true;
    dialect.row_identity = false;
    dialect.literal_lists = true;
    return dialect;
}

} // namespace

GreenplumDriver::GreenplumDriver()
    : PGFamilyDriver(greenplum_dialect())
{
}

GreenplumDriver::~GreenplumDriver() = default;

// ---- The connection ---------------------------------------------------------------------

void GreenplumDriver::init_connection(const Models::ConnectionParams& params)
{
    // No made-up user: without one libpq takes its own default.
    pg_.connect_and_describe(PGConnectSettings::from_params(params, ""), {" on", "(", ", "});
}

std::string GreenplumDriver::get_server_info()
{
    return pg_.version();
}

// ---- Users and tools: not offered -----------------------------------------------------------

SQLProtocol::ResultPtr GreenplumDriver::get_users(const DriverPtr& driver)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_users", "driver != NULL");
    return nullptr;
}

SQLProtocol::ResultPtr GreenplumDriver::get_user_detail(const DriverPtr& driver, const UserPtr& user)
{
    if (!driver || !user)
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_user_detail", "driver != NULL && user != NULL");
    return nullptr;
}

SQLProtocol::ResultPtr GreenplumDriver::get_user_privileges(const DriverPtr& driver, const UserPtr& user,
                                                            const std::string&)
{
    if (!driver || !user)
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_user_privileges", "driver != NULL && user != NULL");
    return nullptr;
}

SQLProtocol::ResultPtr GreenplumDriver::get_privilege_tree(const DriverPtr& driver)
{
    if (!driver)
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_privilege_tree", "driver != NULL");
    return nullptr;
}

SQLStatementList GreenplumDriver::get_update_user_queries(const UserPtr& user)
{
    if (!user)
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_update_user_queries", "user != NULL");
    return {};
}

std::vector<std::string> GreenplumDriver::dump_command(const Models::BackupParamsModel&)
{
    return {};
}

std::vector<std::string> GreenplumDriver::restore_command(const Models::RestoreParamsModel&)
{
    return {};
}

// ---- Browsing ----------------------------------------------------------------------------------

SQLProtocol::ItemPtr GreenplumDriver::get_item(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_item", "driver != NULL");
        return nullptr;
    }
    const std::string name = driver->conn && driver->conn->get_name() ? *driver->conn->get_name() : std::string();
    auto root = SQLItem::create("", name, SQL_ITEM_TYPE_CONNECTION, true, driver);
    root->children = {SQLItem::create("", "Table", SQL_ITEM_TYPE_TABLE_SECTION, true, driver),
                      SQLItem::create("", "Function", SQL_ITEM_TYPE_FUNCTION_SECTION, true, driver)};
    root->loaded = true;
    return root;
}

void GreenplumDriver::load_children(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::load_children", "driver != NULL && item != NULL");
        return;
    }
    if (item->type == SQL_ITEM_TYPE_TABLE_SECTION)
        item->children = get_table_items_for_schema(
            driver, driver->selected_schema ? driver->selected_schema->name : std::string());
    else if (item->type == SQL_ITEM_TYPE_FUNCTION_SECTION)
        item->children = get_function_item(driver, item);
}

std::vector<SQLProtocol::ItemPtr> GreenplumDriver::get_table_items_for_schema(const DriverPtr& driver,
                                                                              const std::string& schema)
{
    return catalog_.relations(
        driver, schema,
        "(SELECT table_name, table_schema, table_type FROM information_schema.tables WHERE table_schema=" +
            literal(schema) +
            ") UNION (SELECT c.relname AS table_name, n.nspname AS table_schema, 'MATERIALIZED VIEW' FROM "
            "pg_catalog.pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'm' AND "
            "n.nspname=" +
            literal(schema) + ");",
        2);
}

std::vector<SQLProtocol::ItemPtr> GreenplumDriver::get_function_item(const DriverPtr& driver, const ItemPtr& root)
{
    if (!driver || !root) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_function_item", "driver != NULL && root != NULL");
        return {};
    }
    const std::string schema = driver->selected_schema ? driver->selected_schema->name : std::string();
    // Greenplum is asked by the routine kind whatever its version says.
    return catalog_.routines(driver, schema,
                             PGCatalog::routines_query(PGCatalog::ROUTINE_KIND_VERSION, literal(schema)));
}

void GreenplumDriver::load_meta(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::load_meta", "item != NULL");
        return;
    }
    PGCatalog::apply_primary(
        item, pg_.execute(driver,
                          "SELECT tc.constraint_name as constraint_name, kc.column_name as column_name FROM "
                          "information_schema.table_constraints tc, information_schema.key_column_usage kc WHERE "
                          "tc.constraint_type = 'PRIMARY KEY' AND kc.table_name = tc.table_name AND kc.table_schema = "
                          "tc.table_schema AND kc.constraint_name = tc.constraint_name AND tc.table_schema = " +
                              literal(item->schema) + " AND tc.table_name = " + literal(item->name) +
                              " ORDER BY kc.ordinal_position ASC;",
                          false));
    PGCatalog::apply_oid(
        item, pg_.execute(driver,
                          "SELECT p.oid AS oid, p.relname AS table_name, n.nspname as table_schema FROM pg_class AS p "
                          "JOIN pg_namespace AS n ON p.relnamespace=n.oid WHERE n.nspname=" +
                              literal(item->schema) + " AND p.relname=" + literal(item->name) +
                              " AND p.relkind='r';",
                          false));
    load_table_foreign_key(item);
}

std::string GreenplumDriver::load_table_foreign_key_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::load_table_foreign_key_query", "item != NULL");
        return {};
    }
    return "SELECT rel_kcu.table_schema AS parent_schema,rel_kcu.table_name AS parent_name,kcu.column_name AS "
           "child_column,rel_kcu.column_name AS parent_column,kcu.constraint_name AS constraint_name FROM "
           "information_schema.table_constraints tco LEFT JOIN information_schema.key_column_usage kcu ON "
           "tco.constraint_schema=kcu.constraint_schema AND tco.constraint_name=kcu.constraint_name LEFT JOIN "
           "information_schema.referential_constraints rco ON tco.constraint_schema=rco.constraint_schema AND "
           "tco.constraint_name=rco.constraint_name LEFT JOIN information_schema.key_column_usage rel_kcu ON "
           "rco.unique_constraint_schema=rel_kcu.constraint_schema AND "
           "rco.unique_constraint_name=rel_kcu.constraint_name AND kcu.ordinal_position=rel_kcu.ordinal_position "
           "WHERE kcu.table_schema=" +
           literal(item->schema) + " AND kcu.table_name=" + literal(item->name) +
           " AND tco.constraint_type='FOREIGN KEY' ORDER BY kcu.constraint_name,kcu.ordinal_position;";
}

void GreenplumDriver::load_table_foreign_key(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::load_table_foreign_key", "item != NULL");
        return;
    }
    item->foreign_keys =
        SQLHelper::foreign_keys_from_result(item, pg_.execute(item->driver.lock(), load_table_foreign_key_query(item), false));
}

SQLProtocol::ResultPtr GreenplumDriver::fetch_structure(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::fetch_structure", "item != NULL");
        return nullptr;
    }
    if (item->will_insert)
        return SQLHelper::get_create_structure_result(driver, item);
    std::string table_select =
        "SELECT ordinal_position,column_name,udt_name AS "
        "data_type,numeric_precision,datetime_precision,numeric_scale,character_maximum_length AS "
        "data_length,is_nullable,column_name as check,column_name as check_constraint,column_default,"
        "column_name AS foreign_key";
    if (PGCatalog::is_whole_number(item->oid))
        table_select += ",pg_catalog.col_description(" + item->oid + ",ordinal_position) as comment";
    const std::string query = catalog_.structure_query(
        item, table_select, "SELECT ordinal_position,column_name,udt_name AS data_type", {});
    auto result = pg_.execute(driver, query, false);
    PGCatalog::shape_structure(
        result, item, {"numeric_precision", "numeric_scale", "datetime_precision", "data_length", "check_constraint"});
    return result;
}

SQLProtocol::ResultPtr GreenplumDriver::fetch_index(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::fetch_index", "item != NULL");
        return nullptr;
    }
    std::string query;
    switch (item->type) {
    case SQL_ITEM_TYPE_TABLE:
        query = "SELECT ix.relname AS index_name,upper(am.amname)AS index_algorithm,indisunique AS "
                "is_unique,pg_get_indexdef(indexrelid)AS "
                "index_definition,replace(regexp_replace(regexp_replace(pg_get_indexdef(indexrelid),' WHERE "
                ".+',''),E'.*\\\\((.*)\\\\)',E'\\\\1'),' ','')as column_name,CASE WHEN position(' WHERE ' IN "
                "pg_get_indexdef(indexrelid))>0 THEN regexp_replace(pg_get_indexdef(indexrelid),'.+WHERE ','')ELSE'' "
                "END AS condition,pg_catalog.obj_description(i.indexrelid,'pg_class')AS COMMENT FROM pg_index i JOIN "
                "pg_class t ON t.oid=i.indrelid JOIN pg_class ix ON ix.oid=i.indexrelid JOIN pg_namespace n ON "
                "t.relnamespace=n.oid JOIN pg_am AS am ON ix.relam=am.oid WHERE t.relname=" +
                literal(item->name) + " AND n.nspname=" + literal(item->schema) + ";";
        break;
    case SQL_ITEM_TYPE_VIEW:
    case SQL_ITEM_TYPE_MATERIALIZED_VIEW:
        query = "select pg_get_viewdef(" + literal(name_for_query(item)) + "::regclass, true) as create_statement;";
        break;
    case SQL_ITEM_TYPE_FUNCTION:
        if (SQLHelper::get_postgres_version_number(pg_.version()) > 8) {
            // The oid goes into the statement bare: only a whole number may.
            if (PGCatalog::is_whole_number(item->oid))
                query = "select pg_get_functiondef(" + item->oid + ")AS create_function;";
        } else {
            query = "SELECT p.prosrc as create_function FROM pg_proc p JOIN pg_namespace n ON "
                    "p.pronamespace=n.oid WHERE p.proname=" +
                    literal(item->name) + "AND n.nspname=" + literal(item->schema) + ";";
        }
        break;
    default:
        break;
    }
    return catalog_.indexes(driver, item, query);
}

SQLStatementList GreenplumDriver::fetch_definition(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::fetch_definition", "item != NULL");
        return {};
    }
    return catalog_.definition(item->driver.lock(), item);
}

// ---- Statements ----------------------------------------------------------------------------------

std::string GreenplumDriver::get_condition(const std::shared_ptr<SQLColumn>&, const std::string& column,
                                           const std::string& op, const std::optional<std::string>& val)
{
    if (!val) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_condition", "val != NULL");
        return {};
    }
    return sql_.get_condition(column, op, val);
}

SQLStatementList GreenplumDriver::get_alter_item_query(const ItemPtr& item)
{
    return sql_.get_alter_item_query(*this, item, nullptr);
}

std::string GreenplumDriver::get_type_string(const std::string& type_name)
{
    return PGCatalog::is_number_type(type_name) ? "number" : PGCatalog::lower(type_name);
}

} // namespace Ostrel::Drivers
