// The Greenplum driver's libpq path, type handling and the catalog queries
// that PostgreSQL also answers, against the PostgreSQL of the test set-up;
// a grid edit committed through the facade.

#include "drivers/greenplum_driver.hpp"
#include "drivers/sql_database.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "drivers/sql_schema.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/driver_model_facade_support.hpp"
#include "postgresql_test_driver.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::pg_test_params;

class GpServer : public ::testing::Test {
protected:
    std::shared_ptr<Drivers::GreenplumDriver> driver = std::make_shared<Drivers::GreenplumDriver>();
    std::shared_ptr<Models::ConnectionModel> conn = Models::ConnectionModel::create();
    std::shared_ptr<Models::DriverModel> facade;
    Ostrel::Test::RecordingWorkspace workspace;
    std::string schema = Ostrel::Test::unique_name("ost_gp");

    void SetUp() override
    {
        OSTREL_REQUIRE_ENV(host, "OSTREL_TEST_PG_HOST");
        driver->init_connection(*pg_test_params());
        ASSERT_EQ(driver->get_status(), SQL_DRIVER_STATUS_ACTIVE) << driver->get_message();
        conn->set_db_driver(std::string("Greenplum"));
        conn->set_name(std::string("warehouse"));
        facade = Models::DriverModel::create(conn);
        facade->set_connection(driver);
        facade->status = SQL_DRIVER_STATUS_ACTIVE;
        facade->workspace = &workspace;
        facade->selected_schema = SQLSchema::create(schema);
        exec("CREATE SCHEMA " + schema + "; SET search_path = " + schema +
             "; CREATE TABLE parent (id int, code text, PRIMARY KEY (id, code));"
             "CREATE TABLE orders (id serial PRIMARY KEY, pid int, pcode text, amount numeric(8,2), "
             "note text, at timestamptz, CONSTRAINT amount_ok CHECK (amount > 0), "
             "FOREIGN KEY (pid, pcode) REFERENCES parent (id, code));"
             "COMMENT ON COLUMN orders.note IS 'free text';"
             "CREATE INDEX orders_note_idx ON orders (note) WHERE amount > 1;"
             "CREATE VIEW big AS SELECT id FROM orders WHERE amount > 100;"
             "CREATE MATERIALIZED VIEW totals AS SELECT sum(amount) AS s FROM orders;"
             "CREATE FUNCTION twice(x int) RETURNS int LANGUAGE sql AS 'SELECT 2 * x';"
             "CREATE PROCEDURE noop() LANGUAGE sql AS 'SELECT 1';"
             "INSERT INTO parent VALUES (1, 'a');"
             "INSERT INTO orders (pid, pcode, amount, note) VALUES (1, 'a', 10, '100% sure'), "
             "(1, 'a', 20, 'a_b'), (NULL, NULL, 30, 'plain'); RESET search_path");
        facade->root = driver->get_item(facade);
        for (const auto& section : facade->root->children)
            driver->load_children(facade, section);
    }
    void TearDown() override
    {
        facade->workspace = nullptr;
        if (driver->get_status() == SQL_DRIVER_STATUS_ACTIVE)
            driver->execute_query_plain(nullptr, "DROP SCHEMA " + schema + " CASCADE");
    }
    void exec(const std::string& sql)
    {
        auto result = driver->execute_query_plain(nullptr, sql);
        ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK) << sql << "\n" << result->message.value_or("");
    }
    std::shared_ptr<SQLItem> find(const std::string& name)
    {
        for (const auto& section : facade->root->children)
            for (const auto& item : section->children)
                if (item->name == name)
                    return item;
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }
};

TEST_F(GpServer, ConnectionVersionTypesAndStatements)
{
    // The version text ends where the build note begins, blank included.
    EXPECT_EQ(driver->get_server_info().rfind("PostgreSQL 15.", 0), 0u);
    EXPECT_EQ(driver->get_server_info().back(), ' ');
    EXPECT_EQ(driver->get_version_number(), 15);

    auto result = driver->execute_query(nullptr, "SELECT 1::int4 AS n, 'x'::varchar AS v, true AS b, NULL::bool AS nb, "
                                                 "'2024-01-01'::timestamptz AS t");
    ASSERT_EQ(result->status, SQL_RESULT_STATUS_OK);
    std::vector<std::string> types;
    for (const auto& c : *result->columns)
        types.push_back(c->type_string);
    EXPECT_EQ(types, (std::vector<std::string>{"number", "varchar", "bool", "bool", "timestamptz"}));
    EXPECT_EQ(result->rows->front()->raw(2), "TRUE");
    EXPECT_EQ(result->rows->front()->raw(3), std::nullopt);

    auto three = driver->execute_query(nullptr, "SELECT 1; SELECT 2 AS two; SELECT 3 AS three");
    EXPECT_EQ((*three->columns)[0]->name, "three");
    auto failing = driver->execute_query(nullptr, "SELECT 1; SELECT nope; SELECT 3");
    EXPECT_EQ(failing->status, SQL_RESULT_STATUS_ERROR);
    EXPECT_GT(failing->error_position, 0);

    auto streamed = SQLResult::create();
    std::vector<bool> last;
    streamed->signal_on_receive_row().connect([&](const std::shared_ptr<SQLRow>&, bool end) { last.push_back(end); });
    driver->execute_query_async(nullptr, "SELECT generate_series(1, 3)", streamed);
    EXPECT_EQ(last, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(streamed->rows->empty());

    EXPECT_EQ(driver->get_message(), "Unknown error");
    driver->close();
    auto closed = driver->execute_query(nullptr, "SELECT 1");
    EXPECT_EQ(closed->status, SQL_RESULT_STATUS_DISCONNECTED);
    EXPECT_EQ(closed->query, "SELECT 1");
    EXPECT_EQ(driver->get_message(), "Connection is closed");
    driver->init_connection(*pg_test_params());
}

TEST_F(GpServer, TreeMetadataStructureAndDefinitions)
{
    std::map<std::string, SQLItemType> kinds;
    for (const auto& section : facade->root->children)
        for (const auto& item : section->children)
            kinds[item->name] = item->type;
    EXPECT_EQ(kinds, (std::map<std::string, SQLItemType>{{"big", SQL_ITEM_TYPE_VIEW},
                                                         {"noop", SQL_ITEM_TYPE_PROCEDURE},
                                                         {"orders", SQL_ITEM_TYPE_TABLE},
                                                         {"parent", SQL_ITEM_TYPE_TABLE},
                                                         {"totals", SQL_ITEM_TYPE_MATERIALIZED_VIEW},
                                                         {"twice", SQL_ITEM_TYPE_FUNCTION}}));
    EXPECT_EQ(facade->root->children.size(), 2u);

    bool listed = false;
    for (const auto& s : driver->get_schemas(facade))
        listed = listed || s->name == schema;
    EXPECT_TRUE(listed);
    EXPECT_FALSE(driver->get_databases(facade).empty());

    auto orders = find("orders");
    // Before the metadata there is no oid: the structure has no comment.
    auto bare = driver->fetch_structure(facade, orders);
    ASSERT_EQ(bare->status, SQL_RESULT_STATUS_OK) << bare->message.value_or("");
    for (const auto& c : *bare->columns)
        EXPECT_NE(c->name, "comment");
    driver->load_meta(facade, orders);
    EXPECT_EQ(orders->primary->val(), std::vector<std::string>{"id"});
    EXPECT_EQ(orders->primary->constraint(), "orders_pkey");
    EXPECT_FALSE(orders->oid.empty());
    ASSERT_EQ(orders->foreign_keys.size(), 1u);
    EXPECT_EQ(orders->foreign_keys[0]->parent_name, "parent");
    EXPECT_EQ(orders->foreign_keys[0]->child_columns, (std::vector<std::string>{"pid", "pcode"}));
    EXPECT_EQ(orders->foreign_keys[0]->parent_columns, (std::vector<std::string>{"id", "code"}));

    auto structure = driver->fetch_structure(facade, orders);
    std::vector<std::string> shown;
    for (const auto& c : *structure->columns)
        shown.push_back(c->name);
    EXPECT_EQ(shown, (std::vector<std::string>{"ordinal_position", "column_name", "data_type", "is_nullable", "check",
                                               "column_default", "foreign_key", "comment"}));
    std::map<std::string, std::shared_ptr<SQLRow>> rows;
    for (const auto& row : *structure->rows)
        rows[*row->raw_name("column_name")] = row;
    EXPECT_EQ(rows["amount"]->raw_name("data_type"), "numeric(8,2)");
    EXPECT_EQ(rows["note"]->raw_name("comment"), "free text");
    EXPECT_EQ(rows["note"]->raw_name("check_constraint"), "note");

    auto indexes = driver->fetch_index(facade, orders);
    ASSERT_EQ(indexes->status, SQL_RESULT_STATUS_OK) << indexes->message.value_or("");
    std::map<std::string, std::string> conditions;
    for (const auto& row : *indexes->rows)
        conditions[*row->raw_name("index_name")] = row->raw_name("condition").value_or("");
    EXPECT_EQ(conditions["orders_note_idx"], "(amount > (1)::numeric)");
    auto view_source = driver->fetch_index(facade, find("big"));
    ASSERT_EQ(view_source->rows->size(), 1u);
    EXPECT_NE(view_source->rows->front()->raw_name("create_statement")->find("amount > 100"), std::string::npos);
    auto function_source = driver->fetch_index(facade, find("twice"));
    ASSERT_EQ(function_source->rows->size(), 1u);
    EXPECT_NE(function_source->rows->front()->raw(0)->find("2 * x"), std::string::npos);

    const auto definition = driver->fetch_definition(orders);
    ASSERT_EQ(definition.size(), 1u);
    EXPECT_NE(definition[0].find("-- Sequences\nCREATE SEQUENCE IF NOT EXISTS " + schema + ".orders_id_seq;"),
              std::string::npos)
        << definition[0];
    EXPECT_NE(definition[0].find("    PRIMARY KEY (\"id\")\n);\n\n-- Column Comments\nCOMMENT ON COLUMN \"" + schema +
                                 "\".\"orders\".\"note\" IS 'free text';"),
              std::string::npos);
    EXPECT_EQ(driver->fetch_definition(find("twice")).size(), 1u);
    EXPECT_EQ(driver->fetch_definition(find("big")).size(), 1u);

    auto checks = driver->table_checks(facade, orders);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]->name, "amount_ok");
}

TEST_F(GpServer, PagesCountsFiltersAndAnEditCommitted)
{
    auto orders = find("orders");
    driver->load_meta(facade, orders);
    struct Case {
        std::string column, op, value;
        long count;
    };
    const Case cases[] = {
        {"note", "Contains", "%", 1},     // the percent sign itself, not any text
        {"note", "Contains", "a_b", 1},   // the underscore itself
        {"note", "Has prefix", "a_", 1},
        {"note", "Not contains", "_", 2},
        {"amount", "IN", "10, 30", 2},
        {"note", "IN", "'plain', '100% sure'", 2},
        {"amount", "NOT BETWEEN", "15 AND 25", 2},
        {"amount", "IN", "10); DROP TABLE " + schema + ".orders; --", -1},
        {"note", "=", "x' OR '1'='1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op + " " + c.value);
        auto param = SQLQueryParam::create();
        param->condition = driver->get_condition(nullptr, c.column, c.op, c.value);
        auto counted = driver->count_rows(facade, orders, param);
        if (c.count < 0) {
            EXPECT_EQ(counted->status, SQL_RESULT_STATUS_ERROR) << param->condition;
        } else {
            EXPECT_EQ(counted->status, SQL_RESULT_STATUS_OK) << param->condition << counted->message.value_or("");
            EXPECT_EQ(counted->rows_count, c.count) << param->condition;
        }
    }

    auto param = SQLQueryParam::create();
    param->limit = 2;
    param->skip = 1;
    auto page = driver->fetch_rows(facade, orders, param);
    ASSERT_EQ(page->rows->size(), 2u);
    EXPECT_EQ(page->rows->front()->raw_name("id"), "2");
    EXPECT_EQ(orders->cached_columns.size(), 6u);

    // A grid edit with text that looks like SQL, committed through the facade.
    auto row = page->rows->front();
    row->update_name("note", "it's; DROP TABLE x; --");
    row->update_name("at", "now()");
    orders->add_update(row, SQL_ROW_TYPE_DATA);
    facade->commit();
    Ostrel::Test::drain(200);
    EXPECT_TRUE(workspace.errors.empty()) << ::testing::PrintToString(workspace.errors);
    auto read = driver->execute_query_plain(nullptr, "SELECT note, at IS NOT NULL FROM " + schema + ".orders WHERE id = 2");
    ASSERT_EQ(read->rows->size(), 1u);
    EXPECT_EQ(read->rows->front()->raw(0), "it's; DROP TABLE x; --");
    EXPECT_EQ(read->rows->front()->raw(1), "TRUE");
}

TEST_F(GpServer, ProcessListCancels)
{
    auto sleeper = std::make_shared<Drivers::GreenplumDriver>();
    sleeper->init_connection(*pg_test_params());
    const std::string marker = Ostrel::Test::unique_name("gp_sleep");
    std::shared_ptr<SQLResult> slept;
    std::thread runner([&] { slept = sleeper->execute_query(nullptr, "SELECT pg_sleep(60), '" + marker + "'"); });
    std::shared_ptr<SQLRow> row;
    ASSERT_TRUE(Ostrel::Test::wait_until([&] {
        auto list = driver->get_process_list(facade, {});
        for (const auto& r : Drivers::PGCatalog::rows_of(list))
            if (r->raw_name("query").value_or("").find(marker) != std::string::npos)
                row = r;
        return row != nullptr;
    }));
    driver->kill_processes(facade, {row});
    runner.join();
    EXPECT_EQ(slept->status, SQL_RESULT_STATUS_ERROR);
}

} // namespace
