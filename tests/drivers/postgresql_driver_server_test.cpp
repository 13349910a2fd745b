// The PostgreSQL driver's statements run on a real server: edits are staged
// on items that mirror real tables, the commit's statements are generated
// through the connection facade, run inside a transaction that is rolled
// back at the end, and the rows and the catalog are read back.

#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_query_param.hpp"
#include "drivers/sql_result.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "postgresql_test_driver.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::PostgreSQLTestDriver;
using Text = std::optional<std::string>;
using Table = std::vector<std::vector<Text>>;

// One connection in one transaction, a schema of its own, and a facade whose
// tree holds the items a test stages edits on.
class PgCommit {
public:
    std::shared_ptr<PostgreSQLTestDriver> driver = std::make_shared<PostgreSQLTestDriver>();
    std::shared_ptr<Models::DriverModel> facade = Models::DriverModel::create(Models::ConnectionModel::create());
    std::shared_ptr<SQLItem> section;
    std::string schema = Ostrel::Test::unique_name("PgDrv");
    std::string qs = "\"" + schema + "\"";
    // rows_affected of every statement of the last run, by position.
    std::vector<unsigned long> affected;
    std::vector<int32_t> single_rows;

    bool open(const std::string& conninfo)
    {
        if (!driver->connect(conninfo))
            return false;
        facade->connection = driver;
        facade->root = SQLItem::create("", "", SQL_ITEM_TYPE_CONNECTION, true, facade);
        section = SQLItem::create(schema, "Tables", SQL_ITEM_TYPE_TABLE_SECTION, true, facade);
        facade->root->children.push_back(section);
        driver->set_version("PostgreSQL " + value("SHOW server_version").value_or(""));
        exec("BEGIN");
        exec("CREATE SCHEMA " + qs);
        return true;
    }
    ~PgCommit()
    {
        if (driver->get_status() == SQL_DRIVER_STATUS_ACTIVE)
            driver->run(facade, "ROLLBACK");
    }

    void exec(const std::string& sql)
    {
        auto result = driver->run(facade, sql);
        EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK) << sql << "\n" << result->message.value_or("");
    }
    Table query(const std::string& sql)
    {
        auto result = driver->run(facade, sql);
        EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK) << sql << "\n" << result->message.value_or("");
        Table table;
        for (const auto& row : *result->rows) {
            std::vector<Text> record;
            for (size_t c = 0; c < result->columns->size(); ++c)
                record.push_back(row->raw(static_cast<uint32_t>(c)));
            table.push_back(record);
        }
        return table;
    }
    Text value(const std::string& sql)
    {
        auto table = query(sql);
        return table.size() == 1 && !table[0].empty() ? table[0][0] : Text();
    }

    // A table of the schema in the tree, with its committed key.
    std::shared_ptr<SQLItem> add_table(const std::string& name, std::vector<std::string> key = {})
    {
        auto item = SQLItem::create(schema, name, SQL_ITEM_TYPE_TABLE, false, facade);
        item->primary = SQLPrimary::create(std::move(key), name + "_pkey");
        section->children.push_back(item);
        return item;
    }
    void add(const std::shared_ptr<SQLItem>& item) { section->children.push_back(item); }

    std::vector<std::string> generate()
    {
        single_rows.clear();
        std::optional<SQLLiteralError> error;
        auto statements = SQLHelper::generate_queries(facade, nullptr, &single_rows, &error);
        EXPECT_TRUE(statements) << (error ? error->message : "");
        return statements.value_or(std::vector<std::string>{});
    }
    // Generates and runs the commit's statements; each must succeed.
    std::vector<std::string> commit()
    {
        const auto statements = generate();
        affected.clear();
        for (const auto& statement : statements) {
            auto result = driver->run(facade, statement);
            EXPECT_EQ(result->status, SQL_RESULT_STATUS_OK) << statement << "\n" << result->message.value_or("");
            affected.push_back(result->rows_affected);
        }
        return statements;
    }
    // Every grid edit of the last run changed exactly one row.
    void expect_single_rows()
    {
        for (auto position : single_rows)
            EXPECT_EQ(affected.at(static_cast<size_t>(position)), 1u) << "statement " << position;
    }
};

#define OPEN_PG(c)                                      \
    OSTREL_REQUIRE_ENV(pg_conninfo_, "OSTREL_TEST_PG"); \
    PgCommit c;                                          \
    ASSERT_TRUE(c.open(pg_conninfo_)) << c.driver->error()

std::shared_ptr<SQLRow> row_with(const SQLResult& result, uint32_t column, const std::string& value)
{
    for (const auto& row : *result.rows)
        if (row->raw(column) == value)
            return row;
    ADD_FAILURE() << "no row " << value;
    return SQLRow::create();
}

TEST(PostgreSQLDriverServer, GridEditsInsertsAndDeletesByKey)
{
    OPEN_PG(c);
    c.exec("CREATE TABLE " + c.qs + ".items (id int PRIMARY KEY, name text, qty int, note text, "
           "created timestamptz)");
    c.exec("INSERT INTO " + c.qs + ".items VALUES (1,'a',1,'x',NULL),(2,'b',2,NULL,NULL),(3,'c',3,'n',NULL)");
    auto item = c.add_table("items", {"id"});
    auto result = c.driver->fetch_rows(c.facade, item, SQLQueryParam::create());
    ASSERT_EQ(result->rows->size(), 3u);

    auto first = row_with(*result, 0, "1");
    first->update(1, "it's a \\ back'slash");
    first->update(2, "10");
    item->add_update(first, SQL_ROW_TYPE_DATA);
    auto third = row_with(*result, 0, "3");
    third->update(2, "");             // an emptied number is NULL
    third->update_constant(4, "NOW()");
    item->add_update(third, SQL_ROW_TYPE_DATA);
    auto second = row_with(*result, 0, "2");
    second->will_delete = true;
    item->add_update(second, SQL_ROW_TYPE_DATA);

    auto added = SQLRow::create_empty_row(result->columns);
    added->update(0, "4");
    added->update(1, "new");
    added->update(3, "E'\\x41'");
    item->add_insert(added, SQL_ROW_TYPE_DATA);
    auto untouched = SQLRow::create_empty_row(result->columns);
    untouched->update(0, "5");
    untouched->update(2, "NaN"); // not a number: written as NULL
    item->add_insert(untouched, SQL_ROW_TYPE_DATA);

    c.commit();
    ASSERT_EQ(c.single_rows.size(), 3u);
    c.expect_single_rows();
    EXPECT_EQ(c.query("SELECT id::text, name, qty::text, note, created IS NOT NULL FROM " + c.qs
                      + ".items ORDER BY id"),
              (Table{{"1", "it's a \\ back'slash", "10", "x", "FALSE"},
                     {"3", "c", std::nullopt, "n", "TRUE"},
                     {"4", "new", std::nullopt, "E'\\x41'", "FALSE"},
                     {"5", std::nullopt, std::nullopt, std::nullopt, "FALSE"}}));
}

TEST(PostgreSQLDriverServer, KeylessRowIsChangedOnceByRowIdentity)
{
    OPEN_PG(c);
    c.exec("CREATE TABLE " + c.qs + ".dups (n int, s text)");
    c.exec("INSERT INTO " + c.qs + ".dups VALUES (1,'a'),(1,'a'),(2,'b')");
    auto item = c.add_table("dups");
    auto result = c.driver->fetch_rows(c.facade, item, SQLQueryParam::create());
    auto row = row_with(*result, 0, "1");
    row->update(1, "z");
    item->add_update(row, SQL_ROW_TYPE_DATA);

    // By its values alone the edit hits both identical rows: the position
    // the commit reports lets the caller refuse it.
    c.exec("SAVEPOINT before_edit");
    const auto statements = c.commit();
    ASSERT_EQ(c.single_rows, std::vector<int32_t>{0});
    EXPECT_EQ(c.affected.at(0), 2u);
    c.exec("ROLLBACK TO SAVEPOINT before_edit");

    std::shared_ptr<SQLItem> owner;
    EXPECT_EQ(c.driver->row_for_statement(c.facade->get_items(), statements.at(0), &owner), row);
    EXPECT_EQ(owner, item);
    row->uses_row_ident = true;
    c.commit();
    c.expect_single_rows();
    EXPECT_EQ(c.query("SELECT n::text, s, count(*)::text FROM " + c.qs + ".dups GROUP BY n, s ORDER BY n, s"),
              (Table{{"1", "a", "1"}, {"1", "z", "1"}, {"2", "b", "1"}}));
}

TEST(PostgreSQLDriverServer, NewTablesWithRowsAndMutualForeignKeys)
{
    OPEN_PG(c);
    auto make = [&](const std::string& name, const std::string& ref) {
        auto table = c.driver->get_new_item(c.facade, c.schema, name);
        auto column = SQLRow::create_empty_row(table->will_insert_columns.front()->cols);
        column->update_name("column_name", ref);
        column->update_name("data_type", "int4");
        column->update_name("is_nullable", "NO");
        column->update_name("check", ref + " > 0");
        table->add_insert(column, SQL_ROW_TYPE_STRUCTURE);
        auto cols = std::make_shared<SQLColumnList>(SQLColumnList{
            SQLColumn::create("id", 0, 0, 23, "number", "", ""), SQLColumn::create(ref, 1, 0, 23, "number", "", "")});
        for (const char* id : {"1", "2"}) {
            auto row = SQLRow::create_empty_row(cols);
            row->update(0, id);
            row->update(1, id);
            table->add_insert(row, SQL_ROW_TYPE_DATA);
        }
        c.add(table);
        return table;
    };
    auto a = make("a", "b_id");
    auto b = make("b", "a_id");
    auto key = [&](const std::shared_ptr<SQLItem>& child, const std::string& column, const std::string& parent) {
        auto fk = SQLForeignKey::create("", c.schema, parent, {"id"}, c.schema, child->name, {column}, "NO ACTION",
                                        "CASCADE");
        fk->set_will_insert(true);
        child->foreign_keys.push_back(fk);
    };
    key(a, "b_id", "b");
    key(b, "a_id", "a");
    b->update_name("b_renamed"); // a key to it names its final name

    const auto statements = c.commit();
    ASSERT_EQ(statements.size(), 8u);
    EXPECT_EQ(statements.front().rfind("CREATE TABLE", 0), 0u);
    EXPECT_NE(statements[6].find("REFERENCES " + c.qs + ".\"b_renamed\""), std::string::npos);
    EXPECT_EQ(c.query("SELECT a.id::text, b.id::text FROM " + c.qs + ".a JOIN " + c.qs
                      + ".b_renamed b ON b.id = a.b_id AND a.id = b.a_id ORDER BY 1"),
              (Table{{"1", "1"}, {"2", "2"}}));
    EXPECT_EQ(c.query("SELECT conrelid::regclass::text, confrelid::regclass::text, confdeltype::text "
                      "FROM pg_constraint WHERE contype='f' AND connamespace=" + c.driver->literal(c.qs)
                      + "::regnamespace ORDER BY 1"),
              (Table{{c.qs + ".a", c.qs + ".b_renamed", "c"}, {c.qs + ".b_renamed", c.qs + ".a", "c"}}));
    EXPECT_EQ(c.value("SELECT count(*)::text FROM pg_constraint WHERE contype='c' AND connamespace="
                      + c.driver->literal(c.qs) + "::regnamespace"),
              "2");
    EXPECT_EQ(c.value("SELECT string_agg(a.attname, ',') FROM pg_index i JOIN pg_attribute a ON a.attrelid=i.indrelid "
                      "AND a.attnum=ANY(i.indkey) WHERE i.indisprimary AND i.indrelid=" + c.driver->literal(c.qs + ".a")
                      + "::regclass"),
              "id");
}

std::shared_ptr<SQLResult> named_result(const std::vector<std::string>& names, const Table& records)
{
    auto result = SQLResult::create();
    result->columns = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < names.size(); ++i)
        result->columns->push_back(SQLColumn::create(names[i], static_cast<int32_t>(i), 0, 0, "text", "", ""));
    result->rows = SQLRowList{};
    for (const auto& record : records) {
        auto row = SQLRow::create();
        row->cols = result->columns;
        for (size_t i = 0; i < record.size(); ++i)
            row->fields.set(static_cast<uint32_t>(i), SQLField::create(record[i]));
        result->rows->push_back(row);
    }
    return result;
}

TEST(PostgreSQLDriverServer, StructureIndexesChecksTriggersAndRename)
{
    OPEN_PG(c);
    const std::string t = c.qs + ".t";
    c.exec("CREATE TABLE " + t + " (id int CONSTRAINT t_pkey PRIMARY KEY, a int4, b text, c text, d int4, "
           "CONSTRAINT chk CHECK (a > 0))");
    c.exec("INSERT INTO " + t + " VALUES (1, 3, 'x', 'y', 7)");
    c.exec("CREATE INDEX ix ON " + t + " (a)");
    c.exec("CREATE INDEX ix2 ON " + t + " (b)");
    c.exec("CREATE FUNCTION " + c.qs + ".f() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$");
    c.exec("CREATE TRIGGER trg BEFORE INSERT ON " + t + " FOR EACH ROW EXECUTE FUNCTION " + c.qs + ".f()");
    auto item = c.add_table("t", {"id"});

    auto structure = c.driver->fetch_structure(c.facade, item);
    ASSERT_EQ(structure->status, SQL_RESULT_STATUS_OK);
    auto column = [&](const std::string& name) { return row_with(*structure, 1, name); };
    auto a = column("a");
    a->update_name("data_type", "int8");
    a->update_name("is_nullable", "NO");
    a->update_name("column_default", "5");
    item->add_update(a, SQL_ROW_TYPE_STRUCTURE);
    auto b = column("b");
    b->update_name("column_default", "it's");
    b->update_name("column_name", "b2");
    item->add_update(b, SQL_ROW_TYPE_STRUCTURE);
    auto dropped = column("c");
    dropped->will_delete = true;
    item->add_update(dropped, SQL_ROW_TYPE_STRUCTURE);
    auto commented = named_result({"column_name", "comment"}, {{"d", std::nullopt}});
    commented->rows->front()->update_name("comment", "d's note");
    item->add_update(commented->rows->front(), SQL_ROW_TYPE_STRUCTURE);
    auto added = SQLRow::create_empty_row(structure->columns);
    added->update_name("column_name", "e");
    added->update_name("data_type", "varchar");
    added->update_name("is_nullable", "NO");
    added->update_name("column_default", "abc");
    item->add_insert(added, SQL_ROW_TYPE_STRUCTURE);
    item->primary->update({"id", "d"});

    const std::vector<std::string> index_columns = {"index_name", "index_algorithm", "is_unique", "column_name",
                                                    "condition", "comment"};
    auto indexes = named_result(index_columns, {{"ix", "BTREE", "f", "a", "", std::nullopt},
                                                {"ix2", "BTREE", "f", "b", "", std::nullopt}});
    auto rebuilt = indexes->rows->at(0);
    rebuilt->update_name("is_unique", "t");
    rebuilt->update_name("condition", "a > 1");
    rebuilt->update_name("comment", "unique a");
    item->add_update(rebuilt, SQL_ROW_TYPE_INDEX);
    auto renamed = indexes->rows->at(1);
    renamed->update_name("index_name", "ix2b");
    renamed->update_name("comment", "on b");
    item->add_update(renamed, SQL_ROW_TYPE_INDEX);
    auto new_index = SQLRow::create_empty_row(indexes->columns);
    new_index->update_name("column_name", "d,e");
    item->add_insert(new_index, SQL_ROW_TYPE_INDEX);

    auto checks = named_result({"check_name", "definition"}, {{"chk", "a > 0"}});
    checks->rows->front()->update_name("definition", "a > -1");
    item->add_update(checks->rows->front(), SQL_ROW_TYPE_CHECK);
    auto new_check = SQLRow::create_empty_row(checks->columns);
    new_check->update_name("definition", "d < 100");
    item->add_insert(new_check, SQL_ROW_TYPE_CHECK);

    auto triggers = c.driver->run(c.facade, c.driver->table_triggers_query(item));
    ASSERT_EQ(triggers->rows->size(), 1u);
    triggers->rows->front()->update_name("timing", "AFTER");
    item->add_update(triggers->rows->front(), SQL_ROW_TYPE_TRIGGER);

    item->update_comment("table's note");
    item->update_name("t2");

    c.commit();

    const std::string t2 = c.driver->literal(c.qs + ".t2");
    EXPECT_EQ(c.query("SELECT column_name::text, udt_name::text, is_nullable::text, column_default FROM "
                      "information_schema.columns WHERE table_schema=" + c.driver->literal(c.schema)
                      + " AND table_name='t2' ORDER BY ordinal_position"),
              (Table{{"id", "int4", "NO", std::nullopt},
                     {"a", "int8", "NO", "5"},
                     {"b2", "text", "YES", "'it''s'::text"},
                     {"d", "int4", "NO", std::nullopt},
                     {"e", "varchar", "NO", "'abc'::character varying"}}));
    EXPECT_EQ(c.value("SELECT col_description(attrelid, attnum) FROM pg_attribute WHERE attname='d' AND attrelid=" + t2
                      + "::regclass"), "d's note");
    EXPECT_EQ(c.value("SELECT obj_description(" + t2 + "::regclass, 'pg_class')"), "table's note");
    EXPECT_EQ(c.value("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE contype='p' AND conrelid=" + t2
                      + "::regclass"),
              "PRIMARY KEY (id, d)");
    EXPECT_EQ(c.query("SELECT conname::text, pg_get_constraintdef(oid) FROM pg_constraint WHERE contype='c' AND "
                      "conrelid=" + t2 + "::regclass ORDER BY 1"),
              (Table{{"chk", "CHECK ((a > '-1'::integer))"}, {"t2_d_check", "CHECK ((d < 100))"}}));
    EXPECT_EQ(c.query("SELECT c.relname::text, pg_get_indexdef(c.oid), obj_description(c.oid, 'pg_class') FROM "
                      "pg_index i JOIN pg_class c ON c.oid=i.indexrelid WHERE i.indrelid=" + t2
                      + "::regclass AND NOT i.indisprimary ORDER BY 1"),
              (Table{{"ix", "CREATE UNIQUE INDEX ix ON " + c.qs + ".t2 USING btree (a) WHERE (a > 1)", "unique a"},
                     {"ix2b", "CREATE INDEX ix2b ON " + c.qs + ".t2 USING btree (b2)", "on b"},
                     {"t_d_e_idx", "CREATE INDEX t_d_e_idx ON " + c.qs + ".t2 USING btree (d, e)", std::nullopt}}));
    EXPECT_EQ(c.query("SELECT trigger_name::text, action_timing::text, event_manipulation::text FROM "
                      "information_schema.triggers WHERE event_object_schema=" + c.driver->literal(c.schema)
                      + " AND event_object_table='t2'"),
              (Table{{"trg", "AFTER", "INSERT"}}));
    EXPECT_EQ(c.query("SELECT id::text, a::text, b2, d::text, e FROM " + c.qs + ".t2"),
              (Table{{"1", "3", "x", "7", "abc"}}));
}

TEST(PostgreSQLDriverServer, TruncateCloneDropAndForeignKeyReplacement)
{
    OPEN_PG(c);
    c.exec("CREATE TABLE " + c.qs + ".p (id int PRIMARY KEY)");
    c.exec("CREATE TABLE " + c.qs + ".ch (id int PRIMARY KEY, pid int CONSTRAINT ch_fk REFERENCES " + c.qs + ".p)");
    c.exec("INSERT INTO " + c.qs + ".p VALUES (1),(2)");
    c.exec("INSERT INTO " + c.qs + ".ch VALUES (1,1)");
    c.exec("CREATE TABLE " + c.qs + ".src (n int)");
    c.exec("INSERT INTO " + c.qs + ".src VALUES (1),(2)");
    c.exec("CREATE TABLE " + c.qs + ".gone (n int)");
    c.exec("CREATE VIEW " + c.qs + ".v AS SELECT 1 AS one");

    auto child = c.add_table("ch", {"id"});
    auto old_key = SQLForeignKey::create("ch_fk", c.schema, "p", {"id"}, c.schema, "ch", {"pid"}, "NO ACTION",
                                         "NO ACTION");
    auto new_key = SQLForeignKey::create("", c.schema, "p", {"id"}, c.schema, "ch", {"pid"}, "NO ACTION", "SET NULL");
    old_key->edited_foreign_key = new_key;
    child->foreign_keys.push_back(old_key);
    auto source = c.add_table("src");
    source->will_clone = true;
    source->will_clone_with_name = "src_copy";
    source->will_clone_with_data = true;
    auto empty_copy = c.add_table("gone");
    empty_copy->will_delete = true;
    auto view = SQLItem::create(c.schema, "v", SQL_ITEM_TYPE_VIEW, false, c.facade);
    view->update_creation_statement("SELECT 1 AS one");
    view->update_creation_statement("SELECT 2 AS one");
    c.add(view);

    c.commit();
    c.exec("DELETE FROM " + c.qs + ".p WHERE id = 1");
    EXPECT_EQ(c.query("SELECT id::text, pid::text FROM " + c.qs + ".ch"), (Table{{"1", std::nullopt}}));
    EXPECT_EQ(c.value("SELECT count(*)::text FROM " + c.qs + ".src_copy"), "2");
    EXPECT_EQ(c.value("SELECT to_regclass(" + c.driver->literal(c.qs + ".gone") + ")::text"), std::nullopt);
    EXPECT_EQ(c.value("SELECT one::text FROM " + c.qs + ".v"), "2");

    source->will_clone = false;
    empty_copy->will_delete = false;
    source->will_truncate = true;
    view->will_delete = true;
    child->foreign_keys.clear();
    c.commit();
    EXPECT_EQ(c.value("SELECT count(*)::text FROM " + c.qs + ".src"), "0");
    EXPECT_EQ(c.value("SELECT to_regclass(" + c.driver->literal(c.qs + ".v") + ")::text"), std::nullopt);
}

} // namespace
