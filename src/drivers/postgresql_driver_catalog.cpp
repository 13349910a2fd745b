// What the PostgreSQL driver reads from the catalog: the tree, item
// metadata, structure, definitions, sequences and user-defined types.

#include "drivers/postgresql_driver.hpp"

#include "drivers/pg_catalog.hpp"
#include "drivers/pg_sql_text.hpp"
#include "drivers/sql_check.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_filters.hpp"
#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_helper_structure_order.hpp"
#include "drivers/sql_item_meta_batch.hpp"
#include "drivers/sql_precondition.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sql_sequence.hpp"
#include "drivers/sql_user_type.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <glib.h>
#include <glib/gi18n.h>
#include <json-glib/json-glib.h>

#include <cerrno>
#include <cstdlib>
#include <map>

namespace Ostrel::Drivers {

namespace {

using SQLHelper::add_double_quote;

constexpr auto lower = &PGCatalog::lower;
constexpr auto rows_of = &PGCatalog::rows_of;
constexpr auto upper = &PGCatalog::upper;

std::string text(const std::shared_ptr<SQLRow>& row, uint32_t column)
{
    return row->raw(column).value_or("");
}

std::string text(const std::shared_ptr<SQLRow>& row, const std::string& column)
{
    return row->raw_name(column).value_or("");
}

std::vector<std::string> split_names(const std::string& list)
{
    std::vector<std::string> names;
    gchar** parts = g_strsplit(list.c_str(), ",", -1);
    for (gchar** part = parts; *part; ++part)
        names.push_back(SQLHelper::remove_quotes_if_needed(*part));
    g_strfreev(parts);
    return names;
}

// `pattern` with its "%s" placeholders replaced by `values` in order; text
// put in is never read as a placeholder again.
std::string fill(const std::string& pattern, const std::vector<std::string>& values)
{
    std::string out;
    size_t from = 0;
    for (const auto& value : values) {
        const auto at = pattern.find("%s", from);
        if (at == std::string::npos)
            break;
        out += pattern.substr(from, at - from) + value;
        from = at + 2;
    }
    return out + pattern.substr(from);
}

} // namespace

// ---- The tree -----------------------------------------------------------------------------

SQLProtocol::ItemPtr PostgreSQLDriver::get_item(const DriverPtr& driver)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::get_item", "driver != NULL");
        return nullptr;
    }
    auto section = [&](const char* name, SQLItemType type) { return SQLItem::create("", name, type, true, driver); };
    const std::string name = driver->conn && driver->conn->get_name() ? *driver->conn->get_name() : std::string();
    auto root = SQLItem::create("", name, SQL_ITEM_TYPE_CONNECTION, true, driver);
    root->children = {section("Function", SQL_ITEM_TYPE_FUNCTION_SECTION),
                      section("Sequences", SQL_ITEM_TYPE_SEQUENCE_SECTION),
                      section("Types", SQL_ITEM_TYPE_USER_DEFINED_SECTION),
                      section("Table", SQL_ITEM_TYPE_TABLE_SECTION)};
    root->loaded = true;
    return root;
}

void PostgreSQLDriver::load_children(const DriverPtr& driver, const ItemPtr& item)
{
    if (!driver || !item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::load_children", "driver != NULL && item != NULL");
        return;
    }
    const std::string schema = driver->selected_schema ? driver->selected_schema->name : std::string();
    switch (item->type) {
    case SQL_ITEM_TYPE_TABLE_SECTION:
        item->children = get_table_items_for_schema(driver, schema);
        break;
    case SQL_ITEM_TYPE_FUNCTION_SECTION:
        item->children = get_function_item(driver, item);
        break;
    case SQL_ITEM_TYPE_SEQUENCE_SECTION:
        item->children = driver->conn && driver->conn->get_show_sequence_section() ? get_sequence_items(driver, schema)
                                                                                   : SQLItemList{};
        break;
    case SQL_ITEM_TYPE_USER_DEFINED_SECTION:
        item->children = driver->conn && driver->conn->get_show_user_define_section()
                             ? get_user_type_items(driver, schema)
                             : SQLItemList{};
        break;
    default:
        break;
    }
}

std::vector<SQLProtocol::ItemPtr> PostgreSQLDriver::get_table_items_for_schema(const DriverPtr& driver,
                                                                               const std::string& schema)
{
    return catalog_.relations(
        driver, schema,
        "(SELECT table_name,table_type FROM information_schema.tables WHERE table_schema = " + literal(schema) +
            ")UNION(SELECT c.relname AS table_name,'MATERIALIZED VIEW' FROM pg_catalog.pg_class c JOIN pg_namespace n "
            "ON n.oid=c.relnamespace WHERE c.relkind='m' AND n.nspname= " +
            literal(schema) + ");",
        1);
}

std::string PostgreSQLDriver::function_listing_query(const std::string& schema)
{
    return PGCatalog::routines_query(get_version_number(), literal(schema));
}

std::vector<SQLProtocol::ItemPtr> PostgreSQLDriver::get_function_item(const DriverPtr& driver, const ItemPtr&)
{
    if (!driver) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::get_function_item", "driver != NULL");
        return {};
    }
    const std::string schema = driver->selected_schema ? driver->selected_schema->name : std::string();
    return catalog_.routines(driver, schema, function_listing_query(schema));
}

// ---- Item metadata ---------------------------------------------------------------------------

std::string PostgreSQLDriver::primary_query(const ItemPtr& item)
{
    return "SELECT kc.column_name, tc.constraint_name as constraint_name FROM information_schema.table_constraints "
           "tc,information_schema.key_column_usage kc WHERE tc.constraint_type='PRIMARY KEY' AND "
           "kc.constraint_name=tc.constraint_name AND kc.table_name=" +
           literal(item->name) + " AND kc.table_schema=" + literal(item->schema) +
           " ORDER BY kc.ordinal_position ASC;";
}

std::string PostgreSQLDriver::oid_query(const ItemPtr& item)
{
    return "SELECT p.oid FROM pg_class AS p JOIN pg_namespace AS n ON p.relnamespace=n.oid WHERE p.relname=" +
           literal(item->name) + " AND n.nspname=" + literal(item->schema);
}

std::string PostgreSQLDriver::foreign_key_query(const std::string& oid_expression)
{
    return "SELECT c.conname AS constraint_name,tf.schema AS child_schema,tf.name AS child_name,(SELECT "
           "STRING_AGG(QUOTE_IDENT(a.attname),','ORDER BY t.seq)FROM(SELECT ROW_NUMBER()OVER(ROWS UNBOUNDED "
           "PRECEDING)AS seq,attnum FROM UNNEST(c.conkey)AS t(attnum))AS t INNER JOIN pg_attribute AS a ON "
           "a.attrelid=c.conrelid AND a.attnum=t.attnum)AS child_column,tt.schema as parent_schema,tt.name AS "
           "parent_name,(SELECT STRING_AGG(QUOTE_IDENT(a.attname),','ORDER BY t.seq)FROM(SELECT "
           "ROW_NUMBER()OVER(ROWS UNBOUNDED PRECEDING)AS seq,attnum FROM UNNEST(c.confkey)AS t(attnum))AS t INNER "
           "JOIN pg_attribute AS a ON a.attrelid=c.confrelid AND a.attnum=t.attnum)AS parent_column,CASE "
           "confupdtype WHEN'r'THEN'restrict'WHEN'c'THEN'cascade'WHEN'n'THEN'set null'WHEN'd'THEN'set "
           "default'WHEN'a'THEN'no action'ELSE NULL END AS on_update,CASE confdeltype "
           "WHEN'r'THEN'restrict'WHEN'c'THEN'cascade'WHEN'n'THEN'set null'WHEN'd'THEN'set default'WHEN'a'THEN'no "
           "action'ELSE NULL END AS on_delete FROM pg_catalog.pg_constraint AS c INNER JOIN(SELECT "
           "pg_class.oid,QUOTE_IDENT(pg_namespace.nspname)as schema,QUOTE_IDENT(pg_class.relname)AS name FROM "
           "pg_class INNER JOIN pg_namespace ON pg_class.relnamespace=pg_namespace.oid)AS tf ON tf.oid=c.conrelid "
           "INNER JOIN(SELECT pg_class.oid,QUOTE_IDENT(pg_namespace.nspname)as "
           "schema,QUOTE_IDENT(pg_class.relname)AS name FROM pg_class INNER JOIN pg_namespace ON "
           "pg_class.relnamespace=pg_namespace.oid)AS tt ON tt.oid=c.confrelid WHERE tf.oid=" +
           oid_expression + " AND c.contype='f';";
}

void PostgreSQLDriver::apply_table_foreign_key(const ItemPtr& item, const ResultPtr& result)
{
    std::map<std::string, SQLForeignKeyList> keys;
    for (const auto& row : rows_of(result)) {
        bool complete = true;
        for (const char* column :
             {"parent_schema", "parent_name", "parent_column", "child_schema", "child_name", "child_column"})
            if (!row->raw_name(column))
                complete = false;
        if (!complete)
            continue;
        const std::string parent_schema = SQLHelper::remove_quotes_if_needed(text(row, "parent_schema"));
        const std::string parent_name = SQLHelper::remove_quotes_if_needed(text(row, "parent_name"));
        const std::string child_schema = SQLHelper::remove_quotes_if_needed(text(row, "child_schema"));
        const std::string child_name = SQLHelper::remove_quotes_if_needed(text(row, "child_name"));
        keys[child_schema + "." + child_name].push_back(SQLForeignKey::create(
            text(row, "constraint_name"), parent_schema, parent_name, split_names(text(row, "parent_column")),
            child_schema, child_name, split_names(text(row, "child_column")), upper(text(row, "on_update")),
            upper(text(row, "on_delete"))));
    }
    const auto found = keys.find(item->schema + "." + item->name);
    if (found != keys.end())
        item->foreign_keys = found->second;
}

void PostgreSQLDriver::load_meta(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::load_meta", "item != NULL");
        return;
    }
    if (item->is_meta_loaded)
        return;
    PGCatalog::apply_primary(item, pg_.execute(driver, primary_query(item), false));
    PGCatalog::apply_oid(item, pg_.execute(driver, oid_query(item) + ";", false));
    load_table_foreign_key(item);
}

std::optional<SQLProtocol::MetaStatementList> PostgreSQLDriver::item_meta_statements(const DriverPtr&,
                                                                                     const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::item_meta_statements", "item != NULL");
        return std::nullopt;
    }
    MetaStatementList statements;
    statements.push_back(
        SQLMetaStatement::create(primary_query(item), [item](const ResultPtr& r) { PGCatalog::apply_primary(item, r); }));
    statements.push_back(
        SQLMetaStatement::create(oid_query(item) + ";", [item](const ResultPtr& r) { PGCatalog::apply_oid(item, r); }));
    statements.push_back(SQLMetaStatement::create(foreign_key_query("(" + oid_query(item) + ")"),
                                                  [this, item](const ResultPtr& r) { apply_table_foreign_key(item, r); }));
    return statements;
}

void PostgreSQLDriver::load_table_foreign_key(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::load_table_foreign_key", "item != NULL");
        return;
    }
    if (get_status() != SQL_DRIVER_STATUS_ACTIVE)
        return;
    apply_table_foreign_key(item, pg_.execute(item->driver.lock(), load_table_foreign_key_query(item), false));
}

std::string PostgreSQLDriver::load_table_foreign_key_query(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::load_table_foreign_key_query", "item != NULL");
        return {};
    }
    return foreign_key_query(literal(item->oid));
}

// ---- Structure ---------------------------------------------------------------------------------

SQLProtocol::ResultPtr PostgreSQLDriver::fetch_structure(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::fetch_structure", "item != NULL");
        return nullptr;
    }
    if (item->type == SQL_ITEM_TYPE_TABLE && item->will_insert)
        return SQLHelper::get_create_structure_result(driver, item);
    return format_structure(driver, item, pg_.execute(driver, item_structure_query(item), false));
}

SQLProtocol::ResultPtr PostgreSQLDriver::fetch_index(const DriverPtr& driver, const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::fetch_index", "item != NULL");
        return nullptr;
    }
    return catalog_.indexes(
        driver, item,
        "SELECT ix.relname AS index_name,upper(am.amname)AS index_algorithm,indisunique AS "
        "is_unique,pg_get_indexdef(indexrelid)AS index_definition,REPLACE(regexp_replace(regexp_replace(pg_get_"
        "indexdef(indexrelid),' WHERE .+',''),'.*\\((.*)\\)','\\1'),' ','')AS column_name,CASE WHEN position(' "
        "WHERE ' IN pg_get_indexdef(indexrelid))>0 THEN regexp_replace(pg_get_indexdef(indexrelid),'.+WHERE "
        "','')ELSE'' END AS condition,pg_catalog.obj_description(i.indexrelid,'pg_class')AS COMMENT FROM "
        "pg_index i JOIN pg_class t ON t.oid=i.indrelid JOIN pg_class ix ON ix.oid=i.indexrelid JOIN "
        "pg_namespace n ON t.relnamespace=n.oid JOIN pg_am AS am ON ix.relam=am.oid WHERE t.relname=" +
            literal(item->name) + " AND n.nspname=" + literal(item->schema) + ";");
}

SQLStatementList PostgreSQLDriver::fetch_definition(const ItemPtr& item)
{
    if (!item) {
        OSTREL_PRECONDITION_FAILED("PostgreSQLDriver::fetch_definition", "item != NULL");
        return {};
    }
    const auto driver = item->driver.lock();
    switch (item->type) {
    case SQL_ITEM_TYPE_TABLE:
        if (item->oid.empty())
            PGCatalog::apply_oid(item, pg_.execute(driver, oid_query(item) + ";", false));
        break;
    case SQL_ITEM_TYPE_SEQUENCE:
    case SQL_ITEM_TYPE_USER_DEFINED: {
        const auto& statement = item->get_creation_statement();
        if (statement && !statement->empty())
            return {*statement};
        return {};
    }
    default:
        break;
    }
    return catalog_.definition(driver, item);
}

// ---- Sequences ---------------------------------------------------------------------------------

std::string PostgreSQLDriver::sequence_number(const std::optional<std::string>& value)
{
    if (!value)
        return "0";
    const std::string trimmed(Utils::trim_ascii(*value));
    if (trimmed.empty())
        return "0";
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(trimmed.c_str(), &end, 0);
    if (errno != 0 || !end || *end != '\0')
        return "0";
    return std::to_string(number);
}

std::string PostgreSQLDriver::quote_identifier_if_needed(const std::string& identifier)
{
    if (identifier.find(' ') != std::string::npos || identifier.find('"') != std::string::npos ||
        lower(identifier) != identifier)
        return add_double_quote(identifier);
    return identifier;
}

bool PostgreSQLDriver::is_sequence_default(const std::string& schema, const std::string& name,
                                           const std::string& column_default)
{
    const std::string value = lower(column_default);
    const std::string bare = lower("nextval('" + quote_identifier_if_needed(name) + "'::regclass)");
    const std::string qualified =
        lower("nextval('" + quote_identifier_if_needed(schema) + "." + quote_identifier_if_needed(name) + "'::regclass)");
    return value == bare || value == qualified;
}

std::vector<SQLProtocol::ItemPtr> PostgreSQLDriver::get_sequence_items(const DriverPtr& driver,
                                                                       const std::string& schema)
{
    const auto sequences = pg_.execute(
        driver,
        "select s.schemaname,s.sequencename,s.start_value,s.min_value,s.max_value,s.increment_by,s.last_value,s."
        "cache_size,obj_description(format('\"%s\".\"%s\"', REPLACE(s.schemaname,'\"','\"\"'), "
        "REPLACE(s.sequencename,'\"','\"\"'))::regclass::oid,'pg_class')as comment from pg_sequences s where "
        "s.schemaname=" +
            literal(schema) + ";",
        false);
    const auto owners = pg_.execute(driver,
                                    "select i.table_schema,i.table_name,i.column_name,i.column_default from "
                                    "information_schema.columns i where i.table_schema=" +
                                        literal(schema) + " and i.column_default like 'nextval(%';",
                                    false);
    SQLItemList items;
    for (const auto& row : rows_of(sequences)) {
        const std::string sequence_schema = text(row, 0u);
        const std::string sequence_name = text(row, 1u);
        auto item = SQLItem::create(sequence_schema, sequence_name, SQL_ITEM_TYPE_SEQUENCE, false, driver);
        std::vector<std::string> owned_by;
        for (const auto& owner : rows_of(owners)) {
            if (!is_sequence_default(sequence_schema, sequence_name, text(owner, 3u)))
                continue;
            owned_by.push_back(quote_identifier_if_needed(text(owner, 0u)) + "." +
                               quote_identifier_if_needed(text(owner, 1u)) + "." +
                               quote_identifier_if_needed(text(owner, 2u)));
        }
        const std::string start = sequence_number(row->raw(2));
        const std::string min = sequence_number(row->raw(3));
        const std::string max = sequence_number(row->raw(4));
        const std::string increment = sequence_number(row->raw(5));
        const std::string cache = sequence_number(row->raw(7));
        item->sequence = SQLSequence::create(start, min, max, increment, sequence_number(row->raw(6)), cache,
                                             Utils::join(owned_by, ","));
        item->comment = text(row, 8u);
        const std::string full = quote_identifier_if_needed(sequence_schema) + "." +
                                 quote_identifier_if_needed(sequence_name);
        std::string creation = "\n-- SEQUENCE: " + full + ";\n\n-- DROP SEQUENCE IF EXISTS " + full +
                               ";\n\nCREATE SEQUENCE IF NOT EXISTS " + full + "\n    INCREMENT " + increment +
                               "\n    START " + start + "\n    MINVALUE " + min + "\n    MAXVALUE " + max +
                               "\n    CACHE " + cache;
        if (!owned_by.empty())
            creation += "\n    OWNED BY " + owned_by.front();
        creation += ";\n";
        item->set_creation_statement(creation);
        items.push_back(item);
    }
    return SQLItem::sort(items);
}

void PostgreSQLDriver::append_sequence_alter_queries(SQLStatementList& queries, const ItemPtr& item)
{
    if (!item || item->type != SQL_ITEM_TYPE_SEQUENCE || !item->sequence)
        return;
    const auto& sequence = *item->sequence;
    const std::string name = name_for_query(item);
    // The edited values are whole numbers written bare: anything else is
    // dropped rather than put into the statement.
    auto add = [&](const std::optional<std::string>& value, const char* clause) {
        if (value && PGSQLText::is_plain_number(*value) && value->find_first_of(".eE") == std::string::npos)
            queries.push_back("ALTER SEQUENCE " + name + clause + *value + ";");
    };
    add(sequence.edited_current, " RESTART WITH ");
    add(sequence.edited_min, " MINVALUE ");
    add(sequence.edited_max, " MAXVALUE ");
    add(sequence.edited_start, " START WITH ");
    add(sequence.edited_increment, " INCREMENT BY ");
}

// ---- User-defined types ------------------------------------------------------------------------

std::vector<SQLProtocol::ItemPtr> PostgreSQLDriver::get_user_type_items(const DriverPtr& driver,
                                                                        const std::string& schema)
{
    const std::string query =
        "SELECT n.nspname AS schema_name,t.typname AS type_name,t.oid AS type_oid,format('%I.%I',n.nspname,t.typname) "
        "AS type_ident,CASE t.typtype WHEN 'e' THEN 'ENUM' WHEN 'c' THEN 'COMPOSITE' WHEN 'd' THEN 'DOMAIN' ELSE "
        "'RANGE' END AS type_kind,pg_get_userbyid(t.typowner) AS type_owner,obj_description(t.oid,'pg_type') AS "
        "type_comment,CASE t.typtype WHEN 'e' THEN "
        "(SELECT string_agg(quote_literal(e.enumlabel),E',\\n    ' ORDER BY e.enumsortorder) FROM pg_enum e WHERE "
        "e.enumtypid=t.oid)"
        " WHEN 'c' THEN "
        "(SELECT string_agg(quote_ident(a.attname)||' '||format_type(a.atttypid,a.atttypmod)||CASE WHEN "
        "a.attcollation<>0 AND a.attcollation<>at.typcollation THEN ' COLLATE "
        "'||quote_ident(cn.nspname)||'.'||quote_ident(co.collname) ELSE '' END,E',\\n    ' ORDER BY a.attnum) FROM "
        "pg_attribute a JOIN pg_type at ON at.oid=a.atttypid LEFT JOIN pg_collation co ON co.oid=a.attcollation "
        "LEFT JOIN pg_namespace cn ON cn.oid=co.collnamespace WHERE a.attrelid=t.typrelid AND a.attnum>0 AND NOT "
        "a.attisdropped)"
        " WHEN 'd' THEN "
        "format_type(t.typbasetype,t.typtypmod)||COALESCE((SELECT ' COLLATE "
        "'||quote_ident(cn.nspname)||'.'||quote_ident(co.collname) FROM pg_collation co JOIN pg_namespace cn ON "
        "cn.oid=co.collnamespace JOIN pg_type bt ON bt.oid=t.typbasetype WHERE co.oid=t.typcollation AND "
        "t.typcollation<>bt.typcollation),'')||COALESCE(E'\\n    DEFAULT '||t.typdefault,'')||CASE WHEN "
        "t.typnotnull THEN E'\\n    NOT NULL' ELSE '' END||COALESCE((SELECT string_agg(E'\\n    CONSTRAINT "
        "'||quote_ident(c.conname)||' '||pg_get_constraintdef(c.oid),'' ORDER BY c.conname) FROM pg_constraint c "
        "WHERE c.contypid=t.oid AND c.contype='c'),'')"
        " ELSE "
        "(SELECT 'SUBTYPE = '||format_type(r.rngsubtype,NULL)||CASE WHEN NOT opc.opcdefault THEN E',\\n    "
        "SUBTYPE_OPCLASS = '||quote_ident(opn.nspname)||'.'||quote_ident(opc.opcname) ELSE '' END||COALESCE((SELECT "
        "E',\\n    COLLATION = '||quote_ident(cn.nspname)||'.'||quote_ident(co.collname) FROM pg_collation co JOIN "
        "pg_namespace cn ON cn.oid=co.collnamespace WHERE co.oid=r.rngcollation AND "
        "r.rngcollation<>st.typcollation),'')||CASE WHEN r.rngcanonical::oid<>0 THEN E',\\n    CANONICAL = "
        "'||r.rngcanonical::regproc::text ELSE '' END||CASE WHEN r.rngsubdiff::oid<>0 THEN E',\\n    SUBTYPE_DIFF "
        "= '||r.rngsubdiff::regproc::text ELSE '' END FROM pg_range r JOIN pg_opclass opc ON opc.oid=r.rngsubopc "
        "JOIN pg_namespace opn ON opn.oid=opc.opcnamespace JOIN pg_type st ON st.oid=r.rngsubtype WHERE "
        "r.rngtypid=t.oid)"
        " END AS type_definition,CASE t.typtype WHEN 'e' THEN "
        "(SELECT array_to_json(array_agg(array_to_json(ARRAY[e.enumlabel::text]) ORDER BY e.enumsortorder)) FROM "
        "pg_enum e WHERE e.enumtypid=t.oid)"
        " WHEN 'c' THEN "
        "(SELECT array_to_json(array_agg(array_to_json(ARRAY[a.attname::text,format_type(a.atttypid,a.atttypmod)]) "
        "ORDER BY a.attnum)) FROM pg_attribute a WHERE a.attrelid=t.typrelid AND a.attnum>0 AND NOT a.attisdropped)"
        " END AS type_elements FROM pg_type t JOIN pg_namespace n ON n.oid=t.typnamespace WHERE (t.typtype "
        "IN('e','d','r') OR (t.typtype='c' AND (SELECT c.relkind FROM pg_class c WHERE c.oid=t.typrelid)='c')) AND "
        "NOT EXISTS(SELECT 1 FROM pg_depend d WHERE d.classid='pg_type'::regclass AND d.objid=t.oid AND "
        "d.deptype='e') AND n.nspname=" +
        literal(schema) + ";";
    SQLItemList items;
    for (const auto& row : rows_of(pg_.execute(driver, query, false))) {
        auto item = SQLItem::create(text(row, 0u), text(row, 1u), SQL_ITEM_TYPE_USER_DEFINED, false, driver);
        item->oid = text(row, 2u);
        const std::string kind = text(row, 4u);
        item->user_type = SQLUserType::create(kind, text(row, 5u));
        item->comment = text(row, 6u);
        item->set_creation_statement(user_type_creation(kind, text(row, 3u), text(row, 7u), text(row, 6u)));
        add_user_type_elements(item->user_type, row->raw(8));
        items.push_back(item);
    }
    return SQLItem::sort(items);
}

void PostgreSQLDriver::add_user_type_elements(const std::shared_ptr<SQLUserType>& type,
                                              const std::optional<std::string>& json)
{
    if (!type || !json || json->empty())
        return;
    JsonParser* parser = json_parser_new();
    if (json_parser_load_from_data(parser, json->c_str(), static_cast<gssize>(json->size()), nullptr)) {
        JsonNode* root = json_parser_get_root(parser);
        if (root && JSON_NODE_HOLDS_ARRAY(root)) {
            JsonArray* array = json_node_get_array(root);
            const guint count = json_array_get_length(array);
            for (guint i = 0; i < count; ++i) {
                JsonNode* member = json_array_get_element(array, i);
                if (!JSON_NODE_HOLDS_ARRAY(member))
                    continue;
                JsonArray* entry = json_node_get_array(member);
                auto string_at = [&](guint index) -> std::string {
                    if (json_array_get_length(entry) <= index)
                        return {};
                    JsonNode* node = json_array_get_element(entry, index);
                    if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING)
                        return json_node_get_string(node);
                    return {};
                };
                type->elements.push_back(SQLUserTypeElement::create(string_at(0), string_at(1), false));
            }
        }
    }
    g_object_unref(parser);
}

std::string PostgreSQLDriver::user_type_creation(const std::string& kind, const std::string& name,
                                                 const std::string& definition, const std::string& comment)
{
    const std::string keyword = kind == "DOMAIN" ? "DOMAIN" : "TYPE";
    std::string create;
    if (kind == "DOMAIN")
        create = "CREATE DOMAIN " + name + " AS " + definition + ";";
    else if (kind == "ENUM")
        create = "CREATE TYPE " + name + " AS ENUM (\n    " + definition + "\n);";
    else if (kind == "RANGE")
        create = "CREATE TYPE " + name + " AS RANGE (\n    " + definition + "\n);";
    else if (definition.empty())
        create = "CREATE TYPE " + name + " AS ();";
    else
        create = "CREATE TYPE " + name + " AS (\n    " + definition + "\n);";
    std::string script = "\n-- " + keyword + ": " + name + ";\n\n-- DROP " + keyword + " IF EXISTS " + name +
                         ";\n\n" + create;
    if (!comment.empty())
        script += "\n\nCOMMENT ON " + keyword + " " + name + " IS " + portable_literal(comment) + ";";
    return script;
}

SQLStatementList PostgreSQLDriver::added_enum_value_queries(const ItemPtr& item)
{
    SQLStatementList queries;
    if (!item || !item->user_type)
        return queries;
    for (const auto& element : item->user_type->elements) {
        if (element->is_new && !element->last_name().empty())
            queries.push_back("ALTER TYPE " + name_for_query(item) + " ADD VALUE " + literal(element->last_name()) +
                              ";");
    }
    return queries;
}

void PostgreSQLDriver::append_user_type_alter_queries(SQLStatementList& queries, const ItemPtr& item)
{
    if (!item || item->type != SQL_ITEM_TYPE_USER_DEFINED || !item->user_type)
        return;
    const auto& type = *item->user_type;
    const std::string name = name_for_query(item);
    if (type.kind == "ENUM") {
        for (const auto& element : type.elements) {
            if (element->is_new || element->will_drop || !element->edited_name)
                continue;
            const std::string last = element->last_name();
            if (!last.empty() && last != element->name)
                queries.push_back("ALTER TYPE " + name + " RENAME VALUE " + literal(element->name) + " TO " +
                                  literal(last) + ";");
        }
        for (auto& statement : added_enum_value_queries(item))
            queries.push_back(std::move(statement));
        return;
    }
    if (type.kind != "COMPOSITE")
        return;
    std::vector<std::string> drops;
    for (const auto& element : type.elements)
        if (!element->is_new && element->will_drop)
            drops.push_back("DROP ATTRIBUTE " + add_double_quote(element->name));
    if (!drops.empty())
        queries.push_back("ALTER TYPE " + name + "\n" + Utils::join(drops, ",\n") + ";");
    std::vector<std::string> changes;
    for (const auto& element : type.elements) {
        if (element->is_new || element->will_drop)
            continue;
        const std::string last = element->last_name();
        if (last.empty())
            continue;
        if (last != element->name)
            queries.push_back("ALTER TYPE " + name + " RENAME ATTRIBUTE " + add_double_quote(element->name) + " TO " +
                              add_double_quote(last) + ";");
        const std::string last_type = element->last_data_type();
        if (element->edited_data_type && !last_type.empty() && last_type != element->data_type)
            changes.push_back("ALTER ATTRIBUTE " + add_double_quote(last) + " TYPE " + PGSQLText::data_type_text(last_type));
    }
    for (const auto& element : type.elements) {
        if (element->is_new && !element->last_name().empty())
            changes.push_back("ADD ATTRIBUTE " + add_double_quote(element->last_name()) + " " +
                              PGSQLText::data_type_text(element->last_data_type()));
    }
    if (!changes.empty())
        queries.push_back("ALTER TYPE " + name + "\n" + Utils::join(changes, ",\n") + ";");
}

std::vector<std::string> PostgreSQLDriver::save_problems(const ItemPtr& item)
{
    std::vector<std::string> problems;
    if (!item || item->type != SQL_ITEM_TYPE_USER_DEFINED || !item->user_type)
        return problems;
    const auto& type = *item->user_type;
    if (type.kind == "ENUM" && get_version_number() <= 9) {
        for (const auto& element : type.elements) {
            if (element->is_new || element->will_drop || !element->edited_name)
                continue;
            const std::string last = element->last_name();
            if (last.empty() || last == element->name)
                continue;
            problems.push_back(fill(_("Renaming the value \"%s\" of %s needs %s or later."),
                                    {element->name, item->name, "PostgreSQL 10"}));
        }
    }
    if (type.kind == "COMPOSITE") {
        for (const auto& element : type.elements) {
            if (!element->is_new || element->last_name().empty())
                continue;
            if (!Utils::trim_ascii(element->last_data_type()).empty())
                continue;
            problems.push_back(
                fill(_("Choose a type for the new attribute \"%s\" of %s."), {element->last_name(), item->name}));
        }
    }
    return problems;
}

SQLStatementList PostgreSQLDriver::queries_outside_transaction(const ItemPtr& item)
{
    if (!item || item->type != SQL_ITEM_TYPE_USER_DEFINED || !item->user_type || !item->user_type->is_enum() ||
        get_version_number() > 11)
        return {};
    return added_enum_value_queries(item);
}

} // namespace Ostrel::Drivers
