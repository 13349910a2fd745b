#include "drivers/greenplum_driver.hpp"

#include "drivers/sql_check.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_helper_foreign_keys.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"

#include <algorithm>

namespace Ostrel::Drivers {

namespace {

// The text before the first `separator`, or all of it.
std::string cut_at(const std::string& text, const char* separator)
{
    const auto at = text.find(separator);
    return at == std::string::npos ? text : text.substr(0, at);
}

SQLTransactionResult outcome(const SQLProtocol::ResultPtr& result)
{
    if (result && result->status == SQL_RESULT_STATUS_OK)
        return SQLTransactionResult::success();
    return SQLTransactionResult::failure(result ? result->message.value_or("") : std::string());
}

bool whole_number(const std::string& value)
{
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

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
    : pg_([this](const std::string& statement) { signal_query_executed().emit(statement); }),
      sql_(pg_, greenplum_dialect()),
      catalog_(pg_)
{
}

GreenplumDriver::~GreenplumDriver() = default;

// ---- The connection ---------------------------------------------------------------------

void GreenplumDriver::init_connection(const Models::ConnectionParams& params)
{
    // No made-up user: without one libpq takes its own default.
    pg_.connect(PGConnectSettings::from_params(params, ""));
    if (get_status() != SQL_DRIVER_STATUS_ACTIVE)
        return;
    const auto version = pg_.execute(nullptr, "select version ();", false);
    if (version->rows && version->rows->size() == 1) {
        std::string text = version->rows->front()->raw(0).value_or("");
        text = cut_at(text, " on");
        text = cut_at(text, "(");
        text = cut_at(text, ", ");
        pg_.set_version(text);
        pg_.set_tls(pg_.tls_protocol());
    }
    const auto types = pg_.execute(nullptr, "select oid,typname from pg_type;", false);
    if (types->rows)
        pg_.add_types(*types->rows);
}

void GreenplumDriver::close()
{
    pg_.close();
}

SQLDriverStatus GreenplumDriver::get_status()
{
    return pg_.status();
}

std::string GreenplumDriver::get_message()
{
    return pg_.message();
}

std::string GreenplumDriver::get_server_info()
{
    return pg_.version();
}

int32_t GreenplumDriver::get_version_number() const
{
    return PGCatalog::version_number(pg_.version());
}

SQLProtocol::ResultPtr GreenplumDriver::execute_query(const DriverPtr& driver, const std::string& query)
{
    return pg_.execute(driver, query, true);
}

void GreenplumDriver::execute_query_async(const DriverPtr& driver, const std::string& query, const ResultPtr& result)
{
    if (!result) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::execute_query_async", "result != NULL");
        return;
    }
    pg_.execute_streamed(driver, query, result, true);
}

SQLProtocol::ResultPtr GreenplumDriver::execute_query_plain(const DriverPtr& driver, const std::string& query)
{
    return pg_.execute(driver, query, false);
}

SQLTransactionResult GreenplumDriver::begin_transaction(const DriverPtr& driver)
{
    return outcome(pg_.execute(driver, "BEGIN;", false));
}

SQLTransactionResult GreenplumDriver::abort_transaction(const DriverPtr& driver)
{
    return outcome(pg_.execute(driver, "ROLLBACK;", false));
}

SQLTransactionResult GreenplumDriver::commit_transaction(const DriverPtr& driver)
{
    return outcome(pg_.execute(driver, "COMMIT;", false));
}

std::string GreenplumDriver::literal(const std::optional<std::string>& value)
{
    return pg_.literal(value);
}

std::string GreenplumDriver::name_for_query(const ItemPtr& item)
{
    return PGStatementBuilder::name_for_query(item);
}

std::string GreenplumDriver::edited_name_for_query(const ItemPtr& item)
{
    return PGStatementBuilder::edited_name_for_query(item);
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

std::vector<std::shared_ptr<SQLDatabase>> GreenplumDriver::get_databases(const DriverPtr& driver)
{
    return catalog_.databases(driver);
}

SQLProtocol::ResultPtr GreenplumDriver::create_database(const DriverPtr& driver, const std::string& name)
{
    return catalog_.create_database(driver, name);
}

SQLProtocol::ResultPtr GreenplumDriver::drop_database(const DriverPtr& driver, const std::string& name)
{
    return catalog_.drop_database(driver, name);
}

std::vector<std::shared_ptr<SQLSchema>> GreenplumDriver::get_schemas(const DriverPtr& driver)
{
    return catalog_.schemas(driver);
}

bool GreenplumDriver::is_system_schema(const std::string& name)
{
    return PGCatalog::is_system_schema(name);
}

void GreenplumDriver::change_schema(const DriverPtr&) {}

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
    return catalog_.routines(
        driver, schema,
        "SELECT pg_catalog.pg_get_userbyid(p.proowner) as owner,p.oid AS "
        "oid,pg_get_function_identity_arguments(p.oid)AS args,n.nspname AS function_schema,p.proname AS "
        "function_name,CASE WHEN p.prokind = 'a'THEN'aggregate'WHEN p.prokind='w'THEN'window'WHEN "
        "p.prokind='p'THEN'procedure'ELSE'function'END AS function_type FROM pg_catalog.pg_proc p LEFT JOIN "
        "pg_catalog.pg_namespace n ON n.oid=p.pronamespace WHERE n.nspname=" +
            literal(schema) + ";");
}

void GreenplumDriver::load_meta(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::load_meta", "item != NULL");
        return;
    }
    std::vector<std::string> columns;
    std::string constraint;
    for (const auto& row : PGCatalog::rows_of(pg_.execute(
             driver,
             "SELECT tc.constraint_name as constraint_name, kc.column_name as column_name FROM "
             "information_schema.table_constraints tc, information_schema.key_column_usage kc WHERE "
             "tc.constraint_type = 'PRIMARY KEY' AND kc.table_name = tc.table_name AND kc.table_schema = "
             "tc.table_schema AND kc.constraint_name = tc.constraint_name AND tc.table_schema = " +
                 literal(item->schema) + " AND tc.table_name = " + literal(item->name) +
                 " ORDER BY kc.ordinal_position ASC;",
             false))) {
        const std::string column = row->raw_name("column_name").value_or("");
        if (std::find(columns.begin(), columns.end(), column) == columns.end())
            columns.push_back(column);
        constraint = row->raw_name("constraint_name").value_or("");
    }
    PGCatalog::set_primary(item, columns, constraint);

    const auto oid = PGCatalog::rows_of(pg_.execute(
        driver,
        "SELECT p.oid AS oid, p.relname AS table_name, n.nspname as table_schema FROM pg_class AS p JOIN "
        "pg_namespace AS n ON p.relnamespace=n.oid WHERE n.nspname=" +
            literal(item->schema) + " AND p.relname=" + literal(item->name) + " AND p.relkind='r';",
        false));
    if (oid.size() == 1)
        item->oid = oid.front()->raw(0).value_or("");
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

std::string GreenplumDriver::fetch_rows_query(const DriverPtr&, const ItemPtr& item, const ParamPtr& param)
{
    if (!item || !param) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::fetch_rows_query", "item != NULL && param != NULL");
        return {};
    }
    return PGCatalog::rows_query(item, param);
}

SQLProtocol::ResultPtr GreenplumDriver::fetch_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param)
{
    if (!item || !param) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::fetch_rows", "item != NULL && param != NULL");
        return nullptr;
    }
    return catalog_.fetch_rows(driver, item, fetch_rows_query(driver, item, param));
}

std::string GreenplumDriver::fetch_all_rows_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::fetch_all_rows_query", "item != NULL");
        return {};
    }
    return "SELECT * FROM " + name_for_query(item) + ";";
}

SQLProtocol::ResultPtr GreenplumDriver::count_rows(const DriverPtr& driver, const ItemPtr& item, const ParamPtr& param)
{
    if (!item || !param) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::count_rows", "item != NULL && param != NULL");
        return nullptr;
    }
    return catalog_.count_rows(driver, item, param);
}

SQLProtocol::ResultPtr GreenplumDriver::fetch_structure(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::fetch_structure", "item != NULL");
        return nullptr;
    }
    if (item->will_insert)
        return SQLHelper::get_create_structure_result(driver, item);
    const std::string tail = " FROM information_schema.columns WHERE table_name=" + literal(item->name) +
                             "AND table_schema=" + literal(item->schema) + ";";
    std::string query;
    switch (item->type) {
    case SQL_ITEM_TYPE_TABLE:
        query = "SELECT ordinal_position,column_name,udt_name AS "
                "data_type,numeric_precision,datetime_precision,numeric_scale,character_maximum_length AS "
                "data_length,is_nullable,column_name as check,column_name as check_constraint,column_default,"
                "column_name AS foreign_key";
        if (whole_number(item->oid))
            query += ",pg_catalog.col_description(" + item->oid + ",ordinal_position) as comment";
        query += tail;
        break;
    case SQL_ITEM_TYPE_VIEW:
        query = "SELECT ordinal_position,column_name,udt_name AS data_type" + tail;
        break;
    case SQL_ITEM_TYPE_MATERIALIZED_VIEW:
        query = "SELECT attname AS column_name,format_type(atttypid,atttypmod)AS data_type FROM pg_attribute WHERE "
                "attrelid=" +
                literal(name_for_query(item)) + "::regclass AND NOT attisdropped AND attnum>0 ORDER BY attnum;";
        break;
    default:
        break;
    }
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
                ".+',''),'.*\\\\((.*)\\\\)','\\\\1'),' ','')as column_name,CASE WHEN position(' WHERE ' IN "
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
            if (whole_number(item->oid))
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
    const auto driver = item->driver.lock();
    switch (item->type) {
    case SQL_ITEM_TYPE_TABLE: {
        // Without the table's oid from its metadata there is no script.
        if (!whole_number(item->oid))
            return {};
        const auto listing = pg_.execute(
            driver,
            "SELECT ordinal_position,column_name,udt_name AS "
            "data_type,numeric_precision,datetime_precision,numeric_scale,character_maximum_length AS "
            "data_length,is_nullable,column_default,column_name as foreign_key,pg_catalog.col_description(" +
                item->oid + ",ordinal_position) as comment,column_name AS \"Create Table\" FROM "
                            "information_schema.columns WHERE table_name=" +
                literal(item->name) + " AND table_schema=" + literal(item->schema) + ";",
            false);
        const std::string script = catalog_.table_script(item, listing);
        if (script.empty())
            return {};
        return {script};
    }
    case SQL_ITEM_TYPE_VIEW:
    case SQL_ITEM_TYPE_MATERIALIZED_VIEW:
        return catalog_.single_text(driver, "select pg_get_viewdef(" + literal(name_for_query(item)) + "::regclass);");
    case SQL_ITEM_TYPE_FUNCTION:
    case SQL_ITEM_TYPE_PROCEDURE:
        if (!whole_number(item->oid))
            return {};
        return catalog_.single_text(driver, "SELECT pg_get_functiondef(" + item->oid + ") AS create_function;");
    default:
        return {};
    }
}

SQLProtocol::ResultPtr GreenplumDriver::get_process_list(const DriverPtr& driver, const std::vector<std::string>&)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_process_list", "driver != NULL");
        return nullptr;
    }
    return catalog_.process_list(driver, get_version_number());
}

void GreenplumDriver::kill_processes(const DriverPtr& driver, const SQLRowList& rows)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::kill_processes", "driver != NULL");
        return;
    }
    catalog_.cancel(driver, rows);
}

// ---- Statements ----------------------------------------------------------------------------------

std::vector<std::string> GreenplumDriver::get_operators()
{
    return PGStatementBuilder::get_operators();
}

std::string GreenplumDriver::get_condition(const std::shared_ptr<SQLColumn>&, const std::string& column,
                                           const std::string& op, const std::optional<std::string>& val)
{
    if (!val) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::get_condition", "val != NULL");
        return {};
    }
    return sql_.get_condition(column, op, val);
}

SQLStatementList GreenplumDriver::get_drop_item_query(const ItemPtr& item)
{
    return sql_.get_drop_item_query(item);
}

SQLStatementList GreenplumDriver::get_truncate_item_query(const ItemPtr& item)
{
    return sql_.get_truncate_item_query(item);
}

SQLStatementList GreenplumDriver::get_clone_item_query(const ItemPtr& item)
{
    return sql_.get_clone_item_query(item);
}

SQLStatementList GreenplumDriver::get_update_data_query(const ItemPtr& item, const SQLRowList& rows)
{
    return sql_.get_update_data_query(item, rows);
}

SQLStatementList GreenplumDriver::get_insert_data_query(const ItemPtr& item, const SQLRowList& rows, bool include_schema)
{
    return sql_.get_insert_data_query(item, rows, include_schema);
}

std::vector<std::shared_ptr<SQLCheck>> GreenplumDriver::table_checks(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("GreenplumDriver::table_checks", "item != NULL");
        return {};
    }
    return catalog_.checks(driver, item);
}

std::string GreenplumDriver::alter_table_insert_check_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_insert_check_query(item, row);
}

std::string GreenplumDriver::alter_table_delete_check_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_delete_check_query(item, row);
}

std::string GreenplumDriver::table_triggers_query(const ItemPtr& item)
{
    return sql_.table_triggers_query(item);
}

SQLStatementList GreenplumDriver::alter_table_insert_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_insert_trigger_query(item, row);
}

SQLStatementList GreenplumDriver::alter_table_update_trigger_query(const ItemPtr& item, const RowPtr& row)
{
    return sql_.alter_table_update_trigger_query(item, row);
}

SQLStatementList GreenplumDriver::get_alter_item_query(const ItemPtr& item)
{
    return sql_.get_alter_item_query(*this, item, nullptr);
}

std::string GreenplumDriver::get_insert_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return sql_.get_insert_foreign_key_query(foreign_key);
}

std::string GreenplumDriver::get_delete_foreign_key_query(const std::shared_ptr<SQLForeignKey>& foreign_key)
{
    return sql_.get_delete_foreign_key_query(foreign_key);
}

SQLStatementList GreenplumDriver::get_update_routine_query(const ItemPtr& item)
{
    return sql_.get_update_routine_query(item);
}

SQLStatementList GreenplumDriver::get_update_view_query(const ItemPtr& item)
{
    return sql_.get_update_view_query(item);
}

SQLStatementList GreenplumDriver::get_new_materialized_view_query(const ItemPtr& item)
{
    return sql_.get_new_materialized_view_query(item);
}

SQLStatementList GreenplumDriver::get_new_view_query(const ItemPtr& item)
{
    return sql_.get_new_view_query(item);
}

SQLStatementList GreenplumDriver::get_new_item_query(const ItemPtr& item)
{
    return sql_.get_new_item_query(item);
}

SQLProtocol::ItemPtr GreenplumDriver::get_new_item(const DriverPtr& driver, const std::string& schema,
                                                   const std::string& name)
{
    return sql_.get_new_item(driver, schema, name, check_support() != SQL_CHECK_SUPPORT_UNSUPPORTED);
}

SQLProtocol::ItemPtr GreenplumDriver::get_new_view(const DriverPtr& driver, const std::string& schema,
                                                   const std::string& name)
{
    return sql_.get_new_view(driver, schema, name);
}

SQLProtocol::ItemPtr GreenplumDriver::get_new_materialized_view(const DriverPtr& driver, const std::string& schema,
                                                                const std::string& name)
{
    return sql_.get_new_materialized_view(driver, schema, name);
}

SQLProtocol::ItemPtr GreenplumDriver::get_new_function_or_procedure(const DriverPtr& driver, const std::string& schema,
                                                                    const std::string& name)
{
    return sql_.get_new_function_or_procedure(driver, schema, name);
}

std::vector<std::string> GreenplumDriver::data_types()
{
    return PGStatementBuilder::data_types();
}

std::string GreenplumDriver::get_type_string(const std::string& type_name)
{
    static const std::vector<std::string> numbers = {"int2", "int4", "int8", "numeric", "float4", "float8"};
    if (std::find(numbers.begin(), numbers.end(), type_name) != numbers.end())
        return "number";
    return PGCatalog::lower(type_name);
}

} // namespace Ostrel::Drivers
