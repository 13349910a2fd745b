// The PostgreSQL driver's catalog reads against the test server: a private
// schema with tables, a partitioned table, views, a materialized view,
// functions and procedures, sequences, user-defined types, foreign keys,
// checks and indexes; pages, counts and filters; definitions; the process
// list with a cancelled statement.

#include "drivers/sql_check.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_item_meta_batch.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "drivers/sql_sequence.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "postgresql_test_driver.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::pg_test_params;
using Ostrel::Test::PostgreSQLTestDriver;

// A connected driver, a facade over it whose selected schema is a private
// schema filled with one object of every kind, dropped at the end.
class PgCatalog : public ::testing::Test {
protected:
    std::shared_ptr<PostgreSQLTestDriver> driver = std::make_shared<PostgreSQLTestDriver>();
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    std::shared_ptr<Models::DriverModel> facade;
    std::string schema = Ostrel::Test::unique_name("Ost Cat");
    std::string qs = "\"" + schema + "\"";

    void SetUp() override
    {
        OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
        driver->init_connection(*pg_test_params());
        ASSERT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE) << driver->get_message();
        conn->set_db_driver(std::string("PostgreSQL"));
        conn->set_name(std::string("catalog"));
        conn->set_show_sequence_section(1);
        conn->set_show_user_define_section(1);
        facade = Models::DriverModel::create(conn);
        facade->set_connection(driver);
        facade->selected_schema = SQLSchema::create(schema);
        exec("CREATE SCHEMA " + qs + "; SET search_path = " + qs);
        exec("CREATE TYPE mood AS ENUM ('sad', 'it''s ok', 'happy');"
             "CREATE TYPE pair AS (left_side int, \"Right Side\" varchar(10));"
             "CREATE DOMAIN positive AS int DEFAULT 1 NOT NULL CONSTRAINT b_max CHECK (VALUE < 100) "
             "CONSTRAINT a_min CHECK (VALUE > 0);"
             "CREATE TYPE floatrange AS RANGE (subtype = float8, subtype_diff = float8mi);"
             "COMMENT ON TYPE mood IS 'feelings \\ of it''s';");
        exec("CREATE TABLE users (id serial, tenant int, name varchar(20) NOT NULL, score numeric(10,2) "
             "DEFAULT 0, m mood, PRIMARY KEY (id, tenant), CONSTRAINT score_ok CHECK (score >= 0));"
             "COMMENT ON COLUMN users.name IS 'the name';"
             "CREATE UNIQUE INDEX users_name_idx ON users (name) WHERE score > 0;"
             "CREATE TABLE orders (id int PRIMARY KEY, user_id int, tenant_id int, "
             "CONSTRAINT orders_user_fk FOREIGN KEY (user_id, tenant_id) REFERENCES users (id, tenant) "
             "ON DELETE CASCADE);"
             "CREATE TABLE measures (day date NOT NULL, v int) PARTITION BY RANGE (day);"
             "CREATE TABLE measures_2024 PARTITION OF measures FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');"
             "CREATE VIEW named AS SELECT id, name FROM users;"
             "CREATE MATERIALIZED VIEW totals AS SELECT count(*) AS n FROM users;"
             "CREATE SEQUENCE \"Counter\" START 5 INCREMENT 2;"
             "CREATE FUNCTION add_one(x int) RETURNS int LANGUAGE sql AS 'SELECT x + 1';"
             "CREATE FUNCTION touch() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
             "CREATE PROCEDURE reset_scores() LANGUAGE sql AS 'UPDATE users SET score = 0';"
             "CREATE AGGREGATE total(int) (sfunc = int4pl, stype = int);"
             "CREATE TRIGGER users_touch BEFORE UPDATE ON users FOR EACH ROW EXECUTE FUNCTION touch();"
             "INSERT INTO users (tenant, name, score) SELECT g % 3, 'user ' || g, g FROM generate_series(1, 25) g;"
             "RESET search_path");
    }
    void TearDown() override
    {
        if (driver->get_status() == SQL_DRIVER_STATUS_ACTIVE)
            driver->run(nullptr, "DROP SCHEMA " + qs + " CASCADE");
    }

    void exec(const std::string& sql)
    {
        auto result = driver->run(nullptr, sql);
        ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << sql << "\n" << result->message.value_or("");
    }
    std::shared_ptr<SQLItem> section(SQLItemType type)
    {
        auto root = driver->get_item(facade);
        for (const auto& child : root->children)
            if (child->type == type) {
                driver->load_children(facade, child);
                return child;
            }
        return nullptr;
    }
    static std::map<std::string, SQLItemType> kinds(const std::shared_ptr<SQLItem>& section)
    {
        std::map<std::string, SQLItemType> out;
        for (const auto& child : section->children)
            out[child->name] = child->type;
        return out;
    }
    std::shared_ptr<SQLItem> child(SQLItemType section_type, const std::string& name)
    {
        const auto holder = section(section_type);
        for (const auto& item : holder->children)
            if (item->name == name)
                return item;
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }
};

TEST_F(PgCatalog, TreeSchemasAndDatabases)
{
    auto root = driver->get_item(facade);
    EXPECT_EQ(root->name, "catalog");
    EXPECT_TRUE(root->loaded);
    std::vector<std::string> sections;
    for (const auto& child : root->children)
        sections.push_back(child->name);
    EXPECT_EQ(sections, (std::vector<std::string>{"Function", "Sequences", "Types", "Table"}));

    std::vector<std::string> schemas;
    for (const auto& s : driver->get_schemas(facade))
        schemas.push_back(s->name);
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), schema), schemas.end());
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), "pg_catalog"), schemas.end());
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), "information_schema"), schemas.end());
    EXPECT_EQ(std::find(schemas.begin(), schemas.end(), "pg_toast"), schemas.end());
    EXPECT_TRUE(driver->is_system_schema("PG_Toast"));
    EXPECT_TRUE(driver->is_system_schema("information_schema"));
    EXPECT_FALSE(driver->is_system_schema("public"));
    EXPECT_EQ(driver->default_schema(), "public");

    const std::string database = Ostrel::Test::unique_name("ost \"db\"");
    EXPECT_EQ(driver->create_database(facade, database)->status, SQL_RESULT_STATUS_OK);
    auto has = [&](const std::string& name) {
        for (const auto& db : driver->get_databases(facade))
            if (db->name == name)
                return true;
        return false;
    };
    EXPECT_TRUE(has(database));
    EXPECT_TRUE(has("postgres"));
    EXPECT_EQ(driver->drop_database(facade, database)->status, SQL_RESULT_STATUS_OK);
    EXPECT_FALSE(has(database));
    auto refused = driver->drop_database(facade, database);
    EXPECT_EQ(refused->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_NE(refused->message->find("does not exist"), std::string::npos);
}

TEST_F(PgCatalog, SectionsListEveryKindOfObject)
{
    EXPECT_EQ(kinds(section(SQL_ITEM_TYPE_TABLE_SECTION)),
              (std::map<std::string, SQLItemType>{{"measures", SQL_ITEM_TYPE_TABLE},
                                                  {"measures_2024", SQL_ITEM_TYPE_TABLE},
                                                  {"named", SQL_ITEM_TYPE_VIEW},
                                                  {"orders", SQL_ITEM_TYPE_TABLE},
                                                  {"totals", SQL_ITEM_TYPE_MATERIALIZED_VIEW},
                                                  {"users", SQL_ITEM_TYPE_TABLE}}));
    // Aggregates are left out; trigger functions and the constructors of a
    // range type are functions.
    auto functions = section(SQL_ITEM_TYPE_FUNCTION_SECTION);
    EXPECT_EQ(kinds(functions), (std::map<std::string, SQLItemType>{{"add_one", SQL_ITEM_TYPE_FUNCTION},
                                                                     {"floatmultirange", SQL_ITEM_TYPE_FUNCTION},
                                                                     {"floatrange", SQL_ITEM_TYPE_FUNCTION},
                                                                     {"reset_scores", SQL_ITEM_TYPE_PROCEDURE},
                                                                     {"touch", SQL_ITEM_TYPE_FUNCTION}}));
    for (const auto& f : functions->children)
        EXPECT_FALSE(f->oid.empty());

    auto sequences = section(SQL_ITEM_TYPE_SEQUENCE_SECTION);
    std::map<std::string, std::shared_ptr<SQLItem>> by_name;
    for (const auto& s : sequences->children)
        by_name[s->name] = s;
    ASSERT_EQ(by_name.size(), 2u);
    const auto& counter = by_name.at("Counter");
    EXPECT_EQ(counter->sequence->start, "5");
    EXPECT_EQ(counter->sequence->increment, "2");
    EXPECT_EQ(counter->sequence->current, "0");
    EXPECT_EQ(counter->sequence->owner, "");
    const auto& serial = by_name.at("users_id_seq");
    EXPECT_EQ(serial->sequence->current, "25");
    EXPECT_EQ(serial->sequence->owner, "\"" + schema + "\".users.id");
    const std::string full = "\"" + schema + "\".\"Counter\"";
    EXPECT_EQ(*counter->get_creation_statement(),
              "\n-- SEQUENCE: " + full + ";\n\n-- DROP SEQUENCE IF EXISTS " + full +
                  ";\n\nCREATE SEQUENCE IF NOT EXISTS " + full +
                  "\n    INCREMENT 2\n    START 5\n    MINVALUE 1\n    MAXVALUE 9223372036854775807\n    CACHE 1;\n");
    EXPECT_EQ(driver->fetch_definition(counter), SQLStatementList{*counter->get_creation_statement()});

    auto types = section(SQL_ITEM_TYPE_USER_DEFINED_SECTION);
    std::map<std::string, std::shared_ptr<SQLItem>> type_by_name;
    for (const auto& t : types->children)
        type_by_name[t->name] = t;
    ASSERT_EQ(type_by_name.size(), 4u);
    const std::string q = "\"" + schema + "\".";
    const auto& mood = type_by_name.at("mood");
    EXPECT_EQ(mood->user_type->kind, "ENUM");
    ASSERT_EQ(mood->user_type->elements.size(), 3u);
    EXPECT_EQ(mood->user_type->elements[1]->name, "it's ok");
    EXPECT_EQ(*mood->get_creation_statement(),
              "\n-- TYPE: " + q + "mood;\n\n-- DROP TYPE IF EXISTS " + q + "mood;\n\nCREATE TYPE " + q +
                  "mood AS ENUM (\n    'sad',\n    'it''s ok',\n    'happy'\n);\n\nCOMMENT ON TYPE " + q +
                  "mood IS E'feelings \\\\ of it''s';");
    const auto& pair = type_by_name.at("pair");
    EXPECT_EQ(pair->user_type->kind, "COMPOSITE");
    ASSERT_EQ(pair->user_type->elements.size(), 2u);
    EXPECT_EQ(pair->user_type->elements[1]->name, "Right Side");
    EXPECT_EQ(pair->user_type->elements[1]->data_type, "character varying(10)");
    EXPECT_NE(pair->get_creation_statement()->find("AS (\n    left_side integer,\n    \"Right Side\" character "
                                                   "varying(10)\n);"),
              std::string::npos);
    const auto& positive = type_by_name.at("positive");
    EXPECT_EQ(positive->type_string(), "DOMAIN");
    EXPECT_NE(positive->get_creation_statement()->find(
                  "CREATE DOMAIN " + q + "positive AS integer\n    DEFAULT 1\n    NOT NULL\n    CONSTRAINT a_min "
                  "CHECK ((VALUE > 0))\n    CONSTRAINT b_max CHECK ((VALUE < 100));"),
              std::string::npos)
        << *positive->get_creation_statement();
    EXPECT_NE(type_by_name.at("floatrange")->get_creation_statement()->find(
                  "AS RANGE (\n    SUBTYPE = double precision,\n    SUBTYPE_DIFF = float8mi\n);"),
              std::string::npos);

    // With the sections switched off nothing is asked of the server.
    conn->set_show_sequence_section(0);
    conn->set_show_user_define_section(0);
    int sent = 0;
    sigc::connection counting = driver->signal_query_executed().connect([&](const std::string&) { ++sent; });
    EXPECT_TRUE(section(SQL_ITEM_TYPE_SEQUENCE_SECTION)->children.empty());
    EXPECT_TRUE(section(SQL_ITEM_TYPE_USER_DEFINED_SECTION)->children.empty());
    EXPECT_EQ(sent, 0);
    counting.disconnect();
}

TEST_F(PgCatalog, MetadataOneByOneAndInABatch)
{
    auto users = child(SQL_ITEM_TYPE_TABLE_SECTION, "users");
    auto orders = child(SQL_ITEM_TYPE_TABLE_SECTION, "orders");
    driver->load_meta(facade, orders);
    EXPECT_EQ(orders->primary->val(), std::vector<std::string>{"id"});
    EXPECT_EQ(orders->primary->constraint(), "orders_pkey");
    EXPECT_FALSE(orders->oid.empty());
    ASSERT_EQ(orders->foreign_keys.size(), 1u);
    const auto& key = *orders->foreign_keys.front();
    EXPECT_EQ(key.constraint_name, "orders_user_fk");
    EXPECT_EQ(key.parent_schema, schema);
    EXPECT_EQ(key.parent_name, "users");
    EXPECT_EQ(key.parent_columns, (std::vector<std::string>{"id", "tenant"}));
    EXPECT_EQ(key.child_columns, (std::vector<std::string>{"user_id", "tenant_id"}));
    EXPECT_EQ(key.on_delete, "CASCADE");
    EXPECT_EQ(key.on_update, "NO ACTION");

    // The same three statements in one exchange, applied by position.
    users->primary->update({"tenant", "id"});
    auto statements = driver->item_meta_statements(facade, users);
    ASSERT_TRUE(statements);
    ASSERT_EQ(statements->size(), 3u);
    std::vector<std::string> texts;
    for (const auto& s : *statements)
        texts.push_back(s->get_query());
    auto results = driver->execute_multiple(facade, texts);
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ((*results)[i]->status, SQL_RESULT_STATUS_OK) << (*results)[i]->message.value_or("");
        (*statements)[i]->apply((*results)[i]);
    }
    EXPECT_EQ(users->primary->val(), (std::vector<std::string>{"id", "tenant"}));
    // A staged key change survives the reload.
    EXPECT_EQ(users->primary->last(), (std::vector<std::string>{"tenant", "id"}));
    EXPECT_FALSE(users->oid.empty());
    EXPECT_TRUE(users->foreign_keys.empty());
}

TEST_F(PgCatalog, StructureIndexesChecksAndDefinitions)
{
    auto users = child(SQL_ITEM_TYPE_TABLE_SECTION, "users");
    auto orders = child(SQL_ITEM_TYPE_TABLE_SECTION, "orders");
    driver->load_meta(facade, users);
    driver->load_meta(facade, orders);

    auto structure = driver->fetch_structure(facade, users);
    ASSERT_EQ(structure->status, SQL_RESULT_STATUS_OK);
    std::vector<std::string> shown;
    for (const auto& c : *structure->columns)
        shown.push_back(c->name);
    EXPECT_EQ(shown, (std::vector<std::string>{"#", "column_name", "data_type", "is_nullable", "column_default",
                                               "foreign_key"}));
    std::map<std::string, std::string> types;
    for (const auto& row : *structure->rows)
        types[*row->raw_name("column_name")] = row->raw_name("data_type").value_or("");
    EXPECT_EQ(types["score"], "numeric(10,2)");
    EXPECT_EQ(types["name"], "varchar");
    EXPECT_EQ(structure->item, users);

    auto keyed = driver->fetch_structure(facade, orders);
    for (const auto& row : *keyed->rows) {
        if (row->raw_name("column_name") == "tenant_id") {
            EXPECT_EQ(row->raw_name("foreign_key"), schema + ".users(id,tenant)");
        }
    }

    auto view = driver->fetch_structure(facade, child(SQL_ITEM_TYPE_TABLE_SECTION, "named"));
    EXPECT_EQ(view->columns->size(), 3u);
    auto matview = driver->fetch_structure(facade, child(SQL_ITEM_TYPE_TABLE_SECTION, "totals"));
    ASSERT_EQ(matview->rows->size(), 1u);
    EXPECT_EQ(matview->rows->front()->raw_name("data_type"), "bigint");

    auto indexes = driver->fetch_index(facade, users);
    std::map<std::string, std::shared_ptr<SQLRow>> index_rows;
    for (const auto& row : *indexes->rows)
        index_rows[*row->raw_name("index_name")] = row;
    ASSERT_EQ(index_rows.size(), 2u);
    EXPECT_EQ(index_rows["users_name_idx"]->raw_name("is_unique"), "TRUE");
    EXPECT_EQ(index_rows["users_name_idx"]->raw_name("index_algorithm"), "BTREE");
    EXPECT_EQ(index_rows["users_name_idx"]->raw_name("column_name"), "name");
    EXPECT_EQ(index_rows["users_name_idx"]->raw_name("condition"), "(score > (0)::numeric)");
    EXPECT_EQ(index_rows["users_pkey"]->raw_name("column_name"), "id,tenant");
    for (const auto& c : *indexes->columns)
        EXPECT_NE(c->name, "index_definition");

    auto checks = driver->table_checks(facade, users);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]->name, "score_ok");
    EXPECT_EQ(checks[0]->definition, "score >= (0)::numeric");
    EXPECT_EQ(checks[0]->columns, std::vector<std::string>{"score"});

    auto triggers = driver->run(facade, driver->table_triggers_query(users));
    ASSERT_EQ(triggers->rows->size(), 1u);
    EXPECT_EQ(triggers->rows->front()->raw_name("name"), "users_touch");

    const auto definition = driver->fetch_definition(users);
    ASSERT_EQ(definition.size(), 1u);
    const std::string table = "\"" + schema + "\".\"users\"";
    EXPECT_NE(definition[0].find("-- Sequences\nCREATE SEQUENCE IF NOT EXISTS \"" + schema +
                                 "\".users_id_seq;\n\n-- Table Definition\nCREATE TABLE " + table +
                                 " (\n    \"id\" int4 NOT NULL DEFAULT nextval('\"" + schema +
                                 "\".users_id_seq'::regclass),\n    \"tenant\" int4 NOT NULL,\n    \"name\" varchar NOT NULL,"),
              std::string::npos)
        << definition[0];
    EXPECT_NE(definition[0].find("    PRIMARY KEY (\"id\",\"tenant\")\n);\n\n-- Column Comments\nCOMMENT ON COLUMN " +
                                 table + ".\"name\" IS 'the name';"),
              std::string::npos)
        << definition[0];
    EXPECT_EQ(driver->fetch_definition(child(SQL_ITEM_TYPE_TABLE_SECTION, "named")).at(0),
              " SELECT users.id,\n    users.name\n   FROM \"" + schema + "\".users;");
    EXPECT_NE(driver->fetch_definition(child(SQL_ITEM_TYPE_FUNCTION_SECTION, "add_one")).at(0).find(
                  "CREATE OR REPLACE FUNCTION"),
              std::string::npos);
}

TEST_F(PgCatalog, PagesCountsAndFilters)
{
    auto users = child(SQL_ITEM_TYPE_TABLE_SECTION, "users");
    driver->load_meta(facade, users);
    auto param = SQLQueryParam::create();
    param->limit = 10;
    param->skip = 20;
    auto page = driver->fetch_rows(facade, users, param);
    ASSERT_EQ(page->status, SQL_RESULT_STATUS_OK);
    ASSERT_EQ(page->rows->size(), 5u);
    EXPECT_EQ(page->rows->front()->raw_name("id"), "21");
    EXPECT_EQ(page->item, users);
    EXPECT_EQ(users->cached_columns.size(), 5u);

    param->sort_columns = {"score"};
    param->sort_direction = 0;
    param->skip = 0;
    param->limit = 2;
    auto sorted = driver->fetch_rows(facade, users, param);
    ASSERT_EQ(sorted->rows->size(), 2u);
    EXPECT_EQ(sorted->rows->front()->raw_name("score"), "25.00");

    struct Case {
        std::string column, op, value;
        long count;
    };
    const Case cases[] = {
        {"score", ">", "20", 5},
        {"name", "Contains", "user 1", 11},
        {"name", "Has prefix", "user 2", 7},
        {"name", "Has suffix", "5", 3},
        {"name", "Not contains", "1", 13},
        {"tenant", "IN", "0, 1", 17},
        {"score", "BETWEEN", "3 AND 5", 3},
        {"m", "NULL", "", 25},
        // Text meant to end the statement is a value and nothing else.
        {"tenant", "IN", "0); DROP TABLE orders; --", -1},
        {"score", "BETWEEN", "1 AND 2; DROP TABLE orders", -1},
        {"name", "=", "x'; DROP TABLE orders; --", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op + " " + c.value);
        auto filter = SQLQueryParam::create();
        filter->condition = driver->get_condition(nullptr, c.column, c.op, c.value);
        auto counted = driver->count_rows(facade, users, filter);
        if (c.count < 0) {
            EXPECT_EQ(counted->status, SQL_RESULT_STATUS_ERROR) << filter->condition;
        } else {
            EXPECT_EQ(counted->status, SQL_RESULT_STATUS_OK) << counted->message.value_or("");
            EXPECT_EQ(counted->rows_count, c.count);
            EXPECT_FALSE(counted->is_estimated);
        }
    }
    EXPECT_EQ(driver->run(nullptr, "SELECT count(*) FROM " + qs + ".orders")->status, SQL_RESULT_STATUS_OK);
    EXPECT_EQ(driver->fetch_all_rows_query(users), "SELECT * FROM \"" + schema + "\".\"users\";");
}

// A long statement on one connection is listed by another and cancelled
// from the list.
TEST_F(PgCatalog, ProcessListCancelsALongSleep)
{
    auto sleeper = std::make_shared<PostgreSQLTestDriver>();
    sleeper->init_connection(*pg_test_params());
    ASSERT_EQ(sleeper->get_status(), SQL_DRIVER_STATUS_ACTIVE);
    const std::string marker = Ostrel::Test::unique_name("sleep_marker");
    std::shared_ptr<SQLResult> slept;
    std::thread runner([&] { slept = sleeper->execute_query(nullptr, "SELECT pg_sleep(60), '" + marker + "'"); });

    std::shared_ptr<SQLRow> row;
    ASSERT_TRUE(Ostrel::Test::wait_until([&] {
        auto list = driver->get_process_list(facade, {});
        if (list->status != SQL_RESULT_STATUS_OK)
            return false;
        for (const auto& r : *list->rows)
            if (r->raw_name("query").value_or("").find(marker) != std::string::npos)
                row = r;
        return row != nullptr;
    }));
    EXPECT_EQ(row->raw_name("state"), "active");
    auto list_columns = driver->get_process_list(facade, {})->columns;
    EXPECT_EQ((*list_columns)[1]->name, "pid");
    driver->kill_processes(facade, {row});
    runner.join();
    EXPECT_EQ(slept->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_NE(slept->message->find("canceling statement due to user request"), std::string::npos);
    // Only the statement was cancelled: the connection goes on.
    EXPECT_EQ(sleeper->get_status(), SQL_DRIVER_STATUS_ACTIVE);
    EXPECT_EQ(sleeper->run(nullptr, "SELECT 1")->status, SQL_RESULT_STATUS_OK);
}

} // namespace
