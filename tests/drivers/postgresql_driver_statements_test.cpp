// Exact statement texts of the PostgreSQL driver, without a server.

#include "drivers/sql_check.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "postgresql_test_driver.hpp"
#include "sql_item_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Ostrel::Test::PostgreSQLTestDriver;
namespace T = Ostrel::Test;
using Text = std::optional<std::string>;
using Statements = std::vector<std::string>;

// Columns of a fetch with the driver's type texts.
std::shared_ptr<SQLColumnList> typed_columns(const std::vector<std::pair<std::string, std::string>>& specs)
{
    auto cols = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < specs.size(); ++i)
        cols->push_back(SQLColumn::create(specs[i].first, static_cast<int32_t>(i), 0, 0, specs[i].second, "", "t"));
    return cols;
}

// A structure row with named text fields, as the structure listing gives.
std::shared_ptr<SQLRow> named_row(const std::vector<std::string>& names, const std::vector<Text>& values)
{
    return T::make_row(T::make_columns(names), values);
}

std::shared_ptr<SQLItem> table(const std::string& name, std::vector<std::string> key = {},
                               const std::string& schema = "public")
{
    auto item = T::make_item(name, SQL_ITEM_TYPE_TABLE, false, schema);
    item->primary = SQLPrimary::create(std::move(key), name + "_pkey");
    return item;
}

TEST(PostgreSQLDriverCapabilities, FixedAnswers)
{
    PostgreSQLTestDriver d;
    EXPECT_TRUE(d.has_schema());
    EXPECT_TRUE(d.has_table_column());
    EXPECT_TRUE(d.can_create_function_or_procedure());
    EXPECT_TRUE(d.can_create_index());
    EXPECT_TRUE(d.has_index());
    EXPECT_TRUE(d.can_edit_foreign_keys());
    EXPECT_TRUE(d.can_create_view());
    EXPECT_TRUE(d.can_create_materialized_view());
    EXPECT_TRUE(d.has_process_list());
    EXPECT_FALSE(d.has_process_list_in_schema());
    EXPECT_TRUE(d.can_kill_query());
    EXPECT_TRUE(d.has_user_management());
    EXPECT_TRUE(d.support_limit_query_rows_returned());
    EXPECT_FALSE(d.support_reordering_columns());
    EXPECT_FALSE(d.is_read_only());
    EXPECT_TRUE(d.has_sequences());
    EXPECT_TRUE(d.has_user_define());
    EXPECT_TRUE(d.has_trigger());
    EXPECT_EQ(d.check_support(), SQL_CHECK_SUPPORT_EDITABLE);
    EXPECT_TRUE(d.can_dump_and_restore());
    EXPECT_EQ(d.default_data_type(), "text");
    EXPECT_EQ(d.data_types().size(), 21u);
    EXPECT_EQ(d.data_types().front(), "int2");
    EXPECT_EQ(d.data_types().back(), "uuid");
}

TEST(PostgreSQLDriverQuoting, LiteralsAndNames)
{
    PostgreSQLTestDriver d;
    EXPECT_EQ(d.literal(std::nullopt), "NULL");
    EXPECT_EQ(d.literal("it's"), "'it''s'");
    // Without a connection a backslash takes the escape-string form.
    EXPECT_EQ(d.literal("a\\'b"), "E'a\\\\''b'");
    EXPECT_EQ(PostgreSQLTestDriver::portable_literal("a\\b"), "E'a\\\\b'");
    EXPECT_EQ(PostgreSQLTestDriver::portable_literal("ab"), "'ab'");

    auto item = table("we\"ird", {}, "Sch");
    item->update_name("new");
    EXPECT_EQ(PostgreSQLTestDriver::name_for_query(item), "\"Sch\".\"we\"\"ird\"");
    EXPECT_EQ(PostgreSQLTestDriver::edited_name_for_query(item), "\"Sch\".\"new\"");
}

TEST(PostgreSQLDriverConditions, OperatorsAndConditions)
{
    PostgreSQLTestDriver d;
    const auto ops = d.get_operators();
    ASSERT_EQ(ops.size(), 21u);
    EXPECT_EQ(ops[6], "separator");
    EXPECT_EQ(ops[13], "BETWEEN");
    EXPECT_EQ(ops[20], "Has suffix");

    struct Case {
        std::string column, op;
        Text value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"id", "=", "5", "\"id\" = '5'"},
        {"a\"b", "<>", "x'y", "\"a\"\"b\" <> 'x''y'"},
        {"id", "NULL", "ignored", "\"id\" IS NULL"},
        {"id", "NOT NULL", "", "\"id\" IS NOT NULL"},
        {"id", "IN", " 1,2,3 ", "\"id\" IN (1,2,3)"},
        {"id", "NOT IN", " (1, 2) ", "\"id\" NOT IN (1, 2)"},
        {"id", "IN", "", "\"id\" IN ()"},
        {"id", "BETWEEN", "1 AND 3", "\"id\" BETWEEN 1 AND 3"},
        {"n", "Contains", "a_b", "\"n\"::TEXT LIKE '%a_b%'"},
        {"n", "Not contains", "o'k", "\"n\"::TEXT NOT LIKE '%o''k%'"},
        {"n", "Has prefix", "ab", "\"n\"::TEXT LIKE 'ab%'"},
        {"n", "Has suffix", "ab", "\"n\"::TEXT LIKE '%ab'"},
        {"n", "contains", "ab", "\"n\" contains 'ab'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.get_condition(nullptr, c.column, c.op, c.value), c.expected) << c.op;
}

// ---- Row statements --------------------------------------------------------------

TEST(PostgreSQLDriverRows, UpdateAndDeleteByKey)
{
    PostgreSQLTestDriver d;
    auto t = table("t", {"id"});
    auto cols = typed_columns({{"id", "number"}, {"name", "text"}, {"code", "text"}});

    auto edited = T::make_row(cols, {"7", "old", std::nullopt});
    edited->update(1, "it's");
    edited->update(0, "8"); // a key edit: SET writes the new value, WHERE the loaded one
    auto removed = T::make_row(cols, {"9", "x", "c"});
    removed->will_delete = true;
    auto added = T::make_row(cols, {"10", "n", "c"});
    added->will_insert = true;

    EXPECT_EQ(d.get_update_data_query(t, {edited, added, removed}),
              (Statements{"UPDATE \"public\".\"t\" SET \"id\" = 8,\"name\" = 'it''s' WHERE \"id\" = 7;",
                          "DELETE FROM \"public\".\"t\" WHERE \"id\" = 9;"}));

    // A NULL in a key column as loaded.
    auto keyed_null = table("k", {"code"});
    auto row = T::make_row(cols, {"1", "a", std::nullopt});
    row->update(1, "b");
    EXPECT_EQ(d.get_update_data_query(keyed_null, {row}),
              (Statements{"UPDATE \"public\".\"k\" SET \"name\" = 'b' WHERE \"code\" IS NULL;"}));
}

TEST(PostgreSQLDriverRows, KeylessRowsAndRowIdentity)
{
    PostgreSQLTestDriver d;
    auto t = table("t");
    auto cols = typed_columns({{"n", "number"}, {"s", "text"}});
    auto row = T::make_row(cols, {"1", "a"});
    row->update(1, "b");

    const std::string plain = "UPDATE \"public\".\"t\" SET \"s\" = 'b' WHERE \"n\" = 1 AND \"s\" = 'a';";
    EXPECT_EQ(d.get_update_data_query(t, {row}), Statements{plain});

    row->uses_row_ident = true;
    EXPECT_EQ(d.get_update_data_query(t, {row}),
              Statements{"UPDATE \"public\".\"t\" SET \"s\" = 'b' WHERE (tableoid, ctid) = (SELECT tableoid, ctid "
                         "FROM \"public\".\"t\" WHERE \"n\" = 1 AND \"s\" = 'a' LIMIT 1);"});

    // Only tables have a row identity.
    auto view = T::make_item("v", SQL_ITEM_TYPE_VIEW);
    EXPECT_EQ(d.get_update_data_query(view, {row}),
              Statements{"UPDATE \"public\".\"v\" SET \"s\" = 'b' WHERE \"n\" = 1 AND \"s\" = 'a';"});
    EXPECT_TRUE(PostgreSQLTestDriver::supports_row_ident(t));
    EXPECT_FALSE(PostgreSQLTestDriver::supports_row_ident(view));
}

TEST(PostgreSQLDriverRows, WrittenValues)
{
    PostgreSQLTestDriver d;
    auto t = table("t", {"id"});
    auto cols = typed_columns({{"id", "number"}, {"v", "number"}, {"ts", "timestamptz"}, {"s", "text"}});
    struct Case {
        int column;
        Text value;
        bool constant;
        std::string update_value;
        std::string insert_value;
    };
    const std::vector<Case> cases = {
        {2, "NOW()", true, "NOW()", "NOW()"},
        {3, "NOW()", true, "NOW()", "NOW()"},
        {2, "now()", false, "now()", "now()"},
        {2, "now() - interval '1 day'", false, "now() - interval '1 day'", "now() - interval '1 day'"},
        {3, "now()", false, "'now()'", "'now()'"},
        {1, "", false, "NULL", "NULL"},
        {1, std::nullopt, false, "NULL", "NULL"},
        {1, "-1.5e3", false, "-1.5e3", "-1.5e3"},
        // A number that is not plain SQL goes to the server as a literal.
        {1, "NaN", false, "'NaN'", "NULL"},
        {1, "1; DROP TABLE t", false, "'1; DROP TABLE t'", "'1; DROP TABLE t'"},
        // A time expression cannot carry a second statement or assignment.
        {2, "now(); DROP TABLE t", false, "'now(); DROP TABLE t'", "'now(); DROP TABLE t'"},
        {2, "now(), \"s\" = 'x'", false, "'now(), \"s\" = ''x'''", "'now(), \"s\" = ''x'''"},
        {3, std::nullopt, false, "NULL", "NULL"},
    };
    for (const auto& c : cases) {
        auto row = T::make_row(cols, {"1", "2", "2020-01-01", "s"});
        if (c.constant)
            row->update_constant(c.column, *c.value);
        else
            row->update(c.column, c.value);
        const std::string name = (*cols)[static_cast<size_t>(c.column)]->name;
        EXPECT_EQ(d.statements().get_update_row(t, row, {(*cols)[0]}),
                  "UPDATE \"public\".\"t\" SET \"" + name + "\" = " + c.update_value + " WHERE \"id\" = 1;")
            << c.value.value_or("(null)");

        auto fresh = SQLRow::create_empty_row(cols);
        if (c.constant) {
            fresh->update_constant(c.column, *c.value);
        } else {
            fresh->update(c.column, c.value);
            fresh->fields.get(static_cast<uint32_t>(c.column))->is_modified = true; // NULL typed over NULL
        }
        EXPECT_EQ(d.get_insert_data_query(t, {fresh}, true),
                  Statements{"INSERT INTO \"public\".\"t\" (\"" + name + "\") VALUES (" + c.insert_value + ");"})
            << c.value.value_or("(null)");
    }
}

TEST(PostgreSQLDriverRows, Inserts)
{
    PostgreSQLTestDriver d;
    auto t = table("t", {"id"});
    auto cols = typed_columns({{"id", "number"}, {"s", "text"}});

    auto untouched = SQLRow::create_empty_row(cols);
    EXPECT_EQ(d.get_insert_data_query(t, {untouched}, false),
              Statements{"INSERT INTO \"public\".\"t\" DEFAULT VALUES;"});
    untouched->will_delete = true;
    EXPECT_TRUE(d.get_insert_data_query(t, {untouched}, true).empty());
    EXPECT_TRUE(d.get_insert_data_query(t, {}, true).empty());

    // A table created in the same commit is written to under its final name.
    auto created = table("draft");
    created->will_insert = true;
    created->update_name("final");
    auto fresh = SQLRow::create_empty_row(cols);
    fresh->update(1, "x");
    EXPECT_EQ(d.get_insert_data_query(created, {fresh}, true),
              Statements{"INSERT INTO \"public\".\"final\" (\"s\") VALUES ('x');"});

    // Copied rows: every column; a row marked for deletion leaves no tuple.
    auto a = T::make_row(cols, {"1", "a"});
    auto b = T::make_row(cols, {"2", std::nullopt});
    b->will_delete = true;
    auto c = T::make_row(cols, {"3", "c'"});
    auto e = T::make_row(cols, {"", "e"});
    EXPECT_EQ(d.get_insert_data_query(t, {a, b, c, e}, false),
              Statements{"INSERT INTO \"public\".\"t\" (\"id\",\"s\") VALUES \n(1,'a'),\n(3,'c'''),\n(NULL,'e');"});
}

TEST(PostgreSQLDriverRows, RowForStatement)
{
    PostgreSQLTestDriver d;
    auto cols = typed_columns({{"id", "number"}, {"s", "text"}});
    auto t = table("t", {"id"});
    auto u = table("u", {"id"});
    auto new_row = T::make_row(cols, {"5", "x"});
    new_row->will_insert = true;
    new_row->update(1, "y");
    auto r1 = T::make_row(cols, {"1", "a"});
    r1->update(1, "b");
    auto r2 = T::make_row(cols, {"2", "a"});
    r2->update(1, "c");
    t->will_update_rows = {new_row, r1};
    u->will_update_rows = {r2};

    std::shared_ptr<SQLItem> found = t;
    EXPECT_EQ(d.row_for_statement({t, u}, "UPDATE \"public\".\"u\" SET \"s\" = 'c' WHERE \"id\" = 2;", &found), r2);
    EXPECT_EQ(found, u);
    EXPECT_EQ(d.row_for_statement({t, u}, "UPDATE \"public\".\"t\" SET \"s\" = 'b' WHERE \"id\" = 1;", &found), r1);
    EXPECT_EQ(found, t);
    EXPECT_EQ(d.row_for_statement({t, u}, "UPDATE nothing;", &found), nullptr);
    EXPECT_EQ(found, nullptr);
    // Items to be dropped are not searched.
    u->will_delete = true;
    EXPECT_EQ(d.row_for_statement({t, u}, "UPDATE \"public\".\"u\" SET \"s\" = 'c' WHERE \"id\" = 2;", &found),
              nullptr);
}

TEST(PostgreSQLDriverRows, ItemStatements)
{
    PostgreSQLTestDriver d;
    auto t = table("t");
    EXPECT_EQ(d.get_truncate_item_query(t), Statements{"TRUNCATE TABLE \"public\".\"t\";"});
    EXPECT_TRUE(d.get_truncate_item_query(T::make_item("v", SQL_ITEM_TYPE_VIEW)).empty());
    EXPECT_EQ(d.get_drop_item_query(t), Statements{"DROP TABLE \"public\".\"t\";"});
    EXPECT_EQ(d.get_drop_item_query(T::make_item("mv", SQL_ITEM_TYPE_MATERIALIZED_VIEW)),
              Statements{"DROP MATERIALIZED VIEW \"public\".\"mv\";"});
    t->will_clone_with_name = "t2";
    EXPECT_EQ(d.get_clone_item_query(t),
              Statements{"CREATE TABLE \"public\".\"t2\" AS TABLE \"public\".\"t\" WITH NO DATA;"});
    t->will_clone_with_data = true;
    EXPECT_EQ(d.get_clone_item_query(t), Statements{"CREATE TABLE \"public\".\"t2\" AS TABLE \"public\".\"t\";"});
}

// ---- New objects -------------------------------------------------------------------

TEST(PostgreSQLDriverNewObjects, NewTableItemAndItsCreateStatement)
{
    PostgreSQLTestDriver d;
    d.set_version("PostgreSQL 15.4");
    auto item = d.get_new_item(T::test_driver(), "public", "orders");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->will_insert);
    EXPECT_EQ(item->type, SQL_ITEM_TYPE_TABLE);
    EXPECT_TRUE(item->primary->val().empty());
    EXPECT_EQ(item->primary->last(), std::vector<std::string>{"id"});
    ASSERT_EQ(item->will_insert_columns.size(), 1u);
    const auto& row = item->will_insert_columns.front();
    ASSERT_EQ(row->columns().size(), 5u);
    EXPECT_EQ(row->columns()[4]->name, "check");
    EXPECT_EQ(row->last_raw_name("column_name"), "id");
    EXPECT_EQ(row->last_raw_name("data_type"), "serial");
    EXPECT_EQ(d.get_new_item_query(item),
              Statements{"CREATE TABLE \"public\".\"orders\" (\"id\" serial, PRIMARY KEY (\"id\"));"});
    EXPECT_EQ(d.item_structure_query(item), "");

    d.set_version("PostgreSQL 8.4.2");
    EXPECT_EQ(d.get_new_item(T::test_driver(), "public", "o")->will_insert_columns.front()->last_raw_name(
                  "data_type"),
              "int");
    d.set_version("unreadable");
    EXPECT_EQ(d.statements().server_major_version(), 10);
}

TEST(PostgreSQLDriverNewObjects, NewTableColumnDefaults)
{
    PostgreSQLTestDriver d;
    struct Case {
        std::string type;
        std::string value;
        bool constant;
        std::string clause;
    };
    const std::vector<Case> cases = {
        {"int4", "42", false, " DEFAULT 42"},
        {"text", "abc", false, " DEFAULT 'abc'"},
        {"timestamp", "now()", false, " DEFAULT now()"},
        {"date", "2020-01-01", false, " DEFAULT '2020-01-01'"},
        {"text", "", false, ""},
        {"int4", "DEFAULT", true, ""},
        {"int8", "nextval('s'::regclass)", true, " DEFAULT nextval('s'::regclass)"},
        {"text", "o'k", true, " DEFAULT 'o''k'"},
    };
    for (const auto& c : cases) {
        auto item = d.get_new_item(T::test_driver(), "s", "t");
        auto row = item->will_insert_columns.front();
        row->update_name("data_type", c.type);
        row->update_name("is_nullable", "NO");
        if (c.constant)
            row->update_constant(3, c.value);
        else
            row->update_name("column_default", c.value);
        EXPECT_EQ(d.get_new_item_query(item),
                  Statements{"CREATE TABLE \"s\".\"t\" (\"id\" " + c.type + " NOT NULL" + c.clause
                             + ", PRIMARY KEY (\"id\"));"})
            << c.type << " " << c.value;
    }

    // Two columns, a check, an enum type, a rename and no key.
    auto item = d.get_new_item(T::test_driver(), "s", "t");
    item->primary->update({});
    item->update_name("t2");
    auto second = SQLRow::create_empty_row(item->will_insert_columns.front()->cols);
    second->update_name("column_name", "q");
    second->update_name("data_type", "int4");
    second->update_name("check", "  q > 0 ");
    item->add_insert(second, SQL_ROW_TYPE_STRUCTURE);
    auto skipped = SQLRow::create_empty_row(item->will_insert_columns.front()->cols);
    skipped->update_name("column_name", "no_type");
    item->add_insert(skipped, SQL_ROW_TYPE_STRUCTURE);
    EXPECT_EQ(d.get_new_item_query(item),
              Statements{"CREATE TABLE \"s\".\"t2\" (\"id\" serial,\"q\" int4 CHECK (q > 0));"});
}

TEST(PostgreSQLDriverNewObjects, ViewsAndRoutines)
{
    PostgreSQLTestDriver d;
    auto view = d.get_new_view(T::test_driver(), "s", "v");
    EXPECT_EQ(view->type, SQL_ITEM_TYPE_VIEW);
    EXPECT_TRUE(view->will_insert);
    EXPECT_EQ(d.get_new_view_query(view), Statements{"CREATE VIEW \"s\".\"v\" AS  "});
    view->update_creation_statement("SELECT 1");
    EXPECT_EQ(d.get_new_view_query(view), Statements{"CREATE VIEW \"s\".\"v\" AS SELECT 1"});
    auto mv = d.get_new_materialized_view(T::test_driver(), "s", "m");
    mv->update_creation_statement("SELECT 2");
    EXPECT_EQ(d.get_new_materialized_view_query(mv), Statements{"CREATE MATERIALIZED VIEW \"s\".\"m\" AS SELECT 2"});

    auto existing = T::make_item("v", SQL_ITEM_TYPE_VIEW, false, "s");
    existing->update_creation_statement("SELECT 1");
    existing->update_creation_statement("SELECT 3");
    EXPECT_EQ(d.get_update_view_query(existing), Statements{"CREATE OR REPLACE VIEW \"s\".\"v\" AS SELECT 3"});

    auto routine = d.get_new_function_or_procedure(T::test_driver(), "s", "f");
    EXPECT_EQ(routine->type, SQL_ITEM_TYPE_FUNCTION);
    EXPECT_TRUE(d.get_update_routine_query(routine).empty());
    routine->update_creation_statement("CREATE FUNCTION f() ...");
    EXPECT_EQ(d.get_update_routine_query(routine), Statements{"CREATE FUNCTION f() ..."});

    EXPECT_EQ(d.get_type_string("int4"), "number");
    EXPECT_EQ(d.get_type_string("float8"), "number");
    EXPECT_EQ(d.get_type_string("INT4"), "INT4");
    EXPECT_EQ(d.get_type_string("text"), "text");
    EXPECT_EQ(d.get_new_item(nullptr, "s", "t"), nullptr);
}

// ---- Structure listing, checks and triggers -------------------------------------------

TEST(PostgreSQLDriverStructure, StructureQueries)
{
    PostgreSQLTestDriver d;
    auto t = table("o'rders", {}, "shop");
    EXPECT_EQ(d.item_structure_query(t),
              "SELECT ordinal_position as \"#\",column_name,udt_name AS data_type,numeric_precision,"
              "datetime_precision,numeric_scale,character_maximum_length AS data_length,is_nullable,column_default, "
              "'' as foreign_key FROM information_schema.columns WHERE table_name='o''rders'AND table_schema='shop';");
    EXPECT_EQ(d.item_structure_query(T::make_item("v", SQL_ITEM_TYPE_VIEW, false, "s")),
              "SELECT ordinal_position as \"#\",column_name,udt_name AS data_type FROM information_schema.columns "
              "WHERE table_name='v'AND table_schema='s';");
    EXPECT_EQ(d.item_structure_query(T::make_item("m", SQL_ITEM_TYPE_MATERIALIZED_VIEW, false, "s")),
              "SELECT attname AS column_name,format_type(atttypid,atttypmod)AS data_type FROM pg_attribute WHERE "
              "attrelid='\"s\".\"m\"'::regclass AND NOT attisdropped AND attnum>0 ORDER BY attnum;");
    EXPECT_EQ(d.table_triggers_query(t),
              "SELECT trigger_name as name,event_manipulation as event,action_timing as timing,action_statement as "
              "statement FROM information_schema.triggers as t WHERE event_object_table='o''rders' AND "
              "event_object_schema='shop';");
}

TEST(PostgreSQLDriverStructure, FormatStructure)
{
    PostgreSQLTestDriver d;
    auto t = table("items");
    t->foreign_keys.push_back(SQLForeignKey::create("fk", "sales", "orders", {"id", "\"Region\""}, "public", "items",
                                                    {"order_id", "\"Region\""}, "NO ACTION", "NO ACTION"));
    auto result = SQLResult::create();
    result->columns = T::make_columns({"#", "column_name", "data_type", "numeric_precision", "datetime_precision",
                                          "numeric_scale", "data_length", "is_nullable", "column_default",
                                          "foreign_key"});
    result->rows = SQLRowList{
        T::make_row(result->columns, {"1", "order_id", "int4", "32", std::nullopt, "0", std::nullopt, "NO",
                                         std::nullopt, ""}),
        T::make_row(result->columns, {"2", "Region", "varchar", std::nullopt, std::nullopt, std::nullopt, "20",
                                         "YES", std::nullopt, ""}),
        T::make_row(result->columns, {"3", "price", "numeric", "10", std::nullopt, "2", std::nullopt, "YES",
                                         std::nullopt, ""}),
        T::make_row(result->columns, {"4", "free", "numeric", std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, "YES", std::nullopt, ""}),
    };
    auto shaped = d.format_structure(nullptr, t, result);
    ASSERT_EQ(shaped, result);
    std::vector<std::string> names;
    for (const auto& column : *shaped->columns)
        names.push_back(column->name);
    EXPECT_EQ(names, (std::vector<std::string>{"#", "column_name", "data_type", "is_nullable", "column_default",
                                               "foreign_key"}));
    EXPECT_EQ(shaped->item, t);
    const auto& rows = *shaped->rows;
    EXPECT_EQ(rows[0]->raw_name("foreign_key"), "sales.orders(id,Region)");
    EXPECT_EQ(rows[1]->raw_name("foreign_key"), "sales.orders(id,Region)");
    EXPECT_EQ(rows[1]->raw_name("data_length"), "20");
    EXPECT_EQ(rows[2]->raw_name("data_type"), "numeric(10,2)");
    EXPECT_EQ(rows[3]->raw_name("data_type"), "numeric");
    EXPECT_EQ(rows[3]->raw_name("foreign_key"), "");
}

TEST(PostgreSQLDriverStructure, CheckAndTriggerStatements)
{
    PostgreSQLTestDriver d;
    auto t = table("t", {}, "s");
    t->update_name("t2");
    auto check = named_row({"check_name", "definition"}, {"c\"1", "a > 0"});
    EXPECT_EQ(d.alter_table_delete_check_query(t, check), "ALTER TABLE \"s\".\"t2\" DROP CONSTRAINT \"c\"\"1\";");
    check->update_name("definition", "a > 1");
    EXPECT_EQ(d.alter_table_insert_check_query(t, check),
              "ALTER TABLE \"s\".\"t2\" ADD CONSTRAINT \"c\"\"1\" CHECK (a > 1);");
    auto unnamed = named_row({"check_name", "definition"}, {"", "b < 2"});
    EXPECT_EQ(d.alter_table_insert_check_query(t, unnamed), "ALTER TABLE \"s\".\"t2\" ADD CHECK (b < 2);");
    EXPECT_EQ(d.alter_table_delete_check_query(t, unnamed), "");
    EXPECT_EQ(d.alter_table_insert_check_query(t, named_row({"check_name", "definition"}, {"c", "   "})), "");

    auto trigger = named_row({"name", "event", "timing", "statement"},
                             {"trg", "INSERT", "BEFORE", "EXECUTE FUNCTION f()"});
    EXPECT_EQ(d.alter_table_insert_trigger_query(t, trigger),
              Statements{"CREATE TRIGGER \"trg\" BEFORE INSERT ON \"s\".\"t2\" FOR EACH ROW EXECUTE FUNCTION f();"});
    trigger->update_name("event", "UPDATE");
    EXPECT_EQ(d.alter_table_update_trigger_query(t, trigger),
              (Statements{"DROP TRIGGER \"trg\" ON \"s\".\"t2\";",
                          "CREATE TRIGGER \"trg\" BEFORE UPDATE ON \"s\".\"t2\" FOR EACH ROW EXECUTE FUNCTION f();"}));
    trigger->will_delete = true;
    EXPECT_EQ(d.alter_table_update_trigger_query(t, trigger), Statements{"DROP TRIGGER \"trg\" ON \"s\".\"t2\";"});
    EXPECT_TRUE(d.alter_table_insert_trigger_query(
                     t, named_row({"name", "event", "timing", "statement"}, {"x", "INSERT", std::nullopt, "s"}))
                    .empty());
}

// ---- Structure alteration ------------------------------------------------------------

const std::vector<std::string> structure_names = {"#", "column_name", "data_type", "is_nullable", "column_default",
                                                  "comment"};

TEST(PostgreSQLDriverAlter, NewColumns)
{
    PostgreSQLTestDriver d;
    auto t = table("t", {}, "s");
    struct Case {
        std::string type, nullable;
        Text value;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"int4", "NO", "0", "int4 NOT NULL DEFAULT 0"},
        {"varchar", "YES", "abc", "varchar DEFAULT 'abc'"},
        {"text", "false", "o'k", "text NOT NULL DEFAULT 'o''k'"},
        {"timestamptz", "no", "now()", "timestamptz NOT NULL DEFAULT now()"},
        {"text", "YES", std::nullopt, "text"},
    };
    for (const auto& c : cases) {
        auto row = SQLRow::create_empty_row(T::make_columns(structure_names));
        row->update_name("column_name", "c");
        row->update_name("data_type", c.type);
        row->update_name("is_nullable", c.nullable);
        row->update_name("column_default", c.value);
        EXPECT_EQ(d.statements().get_insert_column_query(t, row), "ALTER TABLE \"s\".\"t\" ADD COLUMN \"c\" " + c.tail + ";");
    }
}

TEST(PostgreSQLDriverAlter, ChangedColumnsInOrderAndRenameLast)
{
    PostgreSQLTestDriver d;
    auto t = table("t", {}, "s");
    auto row = named_row(structure_names, {"1", "a", "int4", "YES", std::nullopt, std::nullopt});
    row->update_name("data_type", "text");
    row->update_name("is_nullable", "NO");
    row->update_name("column_default", "x");
    row->update_name("comment", "note");
    row->update_name("column_name", "b");
    t->will_update_columns.push_back(row);
    auto dropped = named_row(structure_names, {"2", "old", "int4", "YES", std::nullopt, std::nullopt});
    dropped->will_delete = true;
    t->will_update_columns.push_back(dropped);
    t->update_name("t2");

    EXPECT_EQ(d.get_alter_item_query(t),
              (Statements{"ALTER TABLE \"s\".\"t\" ALTER COLUMN \"a\" SET DATA TYPE text;",
                          "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"a\" SET NOT NULL;",
                          "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"a\" SET DEFAULT 'x';",
                          "COMMENT ON COLUMN \"s\".\"t\".\"a\" IS 'note';",
                          "ALTER TABLE \"s\".\"t\" RENAME COLUMN \"a\" TO \"b\";",
                          "ALTER TABLE \"s\".\"t\" DROP COLUMN \"old\";",
                          "ALTER TABLE \"s\".\"t\" RENAME TO \"t2\";"}));
}

TEST(PostgreSQLDriverAlter, DefaultClauses)
{
    PostgreSQLTestDriver d;
    auto t = table("t", {}, "s");
    struct Case {
        std::string type;
        Text value;
        std::string clause;
    };
    const std::vector<Case> cases = {
        {"int4", std::nullopt, "DROP DEFAULT"},
        {"INT8", "5", "SET DEFAULT 5;"},
        {"timestamptz", "now()", "SET DEFAULT now();"},
        {"date", "2024-01-01", "SET DEFAULT '2024-01-01';"},
        {"text", "it's", "SET DEFAULT 'it''s';"},
    };
    for (const auto& c : cases) {
        auto row = named_row(structure_names, {"1", "c", c.type, "YES", "old", std::nullopt});
        row->update_name("column_default", c.value);
        EXPECT_EQ(d.statements().alter_column_set_default_query(t, row), "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"c\" " + c.clause);
    }
    auto nameless = named_row(structure_names, {"1", std::nullopt, "int4", "YES", "1", std::nullopt});
    EXPECT_EQ(d.statements().alter_column_set_default_query(t, nameless), "");
    EXPECT_EQ(d.statements().alter_column_set_comment_query(t, nameless), "");
    auto cleared = named_row(structure_names, {"1", "c", "int4", "YES", "1", "old"});
    cleared->update_name("comment", std::nullopt);
    EXPECT_EQ(d.statements().alter_column_set_comment_query(t, cleared), "COMMENT ON COLUMN \"s\".\"t\".\"c\" IS '';");
}

TEST(PostgreSQLDriverAlter, PrimaryKey)
{
    PostgreSQLTestDriver d;
    auto t = table("t", {"a"}, "s");
    t->primary->update({"a", "b"});
    EXPECT_EQ(d.get_alter_item_query(t),
              Statements{"ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"t_pkey\", ADD PRIMARY KEY (\"a\", \"b\");"});
    t->primary->update({});
    EXPECT_EQ(d.statements().alter_item_primary(t), "ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"t_pkey\";");
    auto keyless = table("k", {}, "s");
    keyless->primary->update({"id"});
    EXPECT_EQ(d.statements().alter_item_primary(keyless), "ALTER TABLE \"s\".\"k\" ADD PRIMARY KEY (\"id\");");
}

const std::vector<std::string> index_names = {"index_name", "index_algorithm", "is_unique", "column_name",
                                              "condition", "comment"};

TEST(PostgreSQLDriverAlter, Indexes)
{
    PostgreSQLTestDriver d;
    d.set_version("PostgreSQL 15.2");
    auto t = table("orders", {}, "s");
    auto loaded = [] {
        return named_row(index_names, {"ix", "BTREE", "f", "a,b", "", std::nullopt});
    };

    auto unchanged = loaded();
    EXPECT_EQ(d.statements().alter_item_update_index(t, unchanged), Statements{""});
    auto comment_only = loaded();
    comment_only->update_name("comment", "it's");
    EXPECT_EQ(d.statements().alter_item_update_index(t, comment_only), Statements{"COMMENT ON INDEX \"s\".\"ix\" IS 'it''s';"});

    auto renamed = loaded();
    renamed->update_name("index_name", "ix2");
    renamed->update_name("comment", std::nullopt);
    renamed->fields.get(5)->is_modified = true;
    EXPECT_EQ(d.statements().alter_item_update_index(t, renamed),
              (Statements{"ALTER INDEX \"s\".\"ix\" RENAME TO \"ix2\";", "COMMENT ON INDEX \"s\".\"ix2\" IS NULL;"}));

    auto rebuilt = loaded();
    rebuilt->update_name("index_name", "ix3");
    rebuilt->update_name("column_name", "a,\"B\", c");
    rebuilt->update_name("is_unique", "true");
    rebuilt->update_name("condition", "a > 0");
    rebuilt->update_name("comment", "c");
    EXPECT_EQ(d.statements().alter_item_update_index(t, rebuilt),
              (Statements{"DROP INDEX \"s\".\"ix\";",
                          "CREATE UNIQUE INDEX \"ix3\" ON \"s\".\"orders\" USING BTREE (\"a\", \"B\", \" c\") WHERE a > 0;",
                          "COMMENT ON INDEX \"s\".\"ix3\" IS 'c';"}));

    auto removed = loaded();
    removed->will_delete = true;
    EXPECT_EQ(d.statements().alter_item_update_index(t, removed), Statements{"DROP INDEX \"s\".\"ix\";"});
    EXPECT_TRUE(d.statements().alter_item_update_index(t, named_row(index_names, {std::nullopt, "BTREE", "f", "a", "", ""})).empty());

    auto fresh = SQLRow::create_empty_row(T::make_columns(index_names));
    fresh->update_name("column_name", "a,b");
    EXPECT_EQ(d.statements().alter_item_insert_index(t, fresh),
              Statements{"CREATE INDEX \"orders_a_b_idx\" ON \"s\".\"orders\" USING BTREE (\"a\", \"b\");"});
    fresh->update_name("index_algorithm", "HASH");
    fresh->update_name("index_name", "h");
    fresh->update_name("condition", "a IS NOT NULL");
    EXPECT_EQ(d.statements().alter_item_insert_index(t, fresh),
              Statements{"CREATE INDEX \"h\" ON \"s\".\"orders\" USING HASH (\"a\", \"b\") WHERE a IS NOT NULL;"});

    d.set_version("PostgreSQL 8.4.22");
    EXPECT_EQ(d.statements().alter_item_insert_index(t, fresh),
              Statements{"ALTER TABLE \"s\".\"orders\" ADD CONSTRAINT \"h\" UNIQUE (\"a\", \"b\") WHERE a IS NOT NULL;"});
    EXPECT_EQ(d.statements().alter_item_update_index(t, removed), Statements{"ALTER TABLE \"s\".\"orders\" DROP CONSTRAINT \"ix\";"});
}

TEST(PostgreSQLDriverAlter, ForeignKeys)
{
    PostgreSQLTestDriver d;
    auto key = SQLForeignKey::create("fk\"1", "p", "parent", {"id", "r"}, "c", "child", {"pid", "pr"}, "NO ACTION",
                                      "CASCADE");
    EXPECT_EQ(d.get_insert_foreign_key_query(key),
              "ALTER TABLE \"c\".\"child\" ADD FOREIGN KEY (\"pid\",\"pr\") REFERENCES \"p\".\"parent\" (\"id\",\"r\") "
              "ON DELETE CASCADE;");
    key->on_update = "no action";
    key->on_delete = "";
    EXPECT_EQ(d.get_insert_foreign_key_query(key),
              "ALTER TABLE \"c\".\"child\" ADD FOREIGN KEY (\"pid\",\"pr\") REFERENCES \"p\".\"parent\" (\"id\",\"r\") "
              "ON UPDATE no action;");
    EXPECT_EQ(d.get_delete_foreign_key_query(key), "ALTER TABLE \"c\".\"child\" DROP CONSTRAINT \"fk\"\"1\";");
}

TEST(PostgreSQLDriverAlter, RenameOfEveryKind)
{
    PostgreSQLTestDriver d;
    auto view = T::make_item("v", SQL_ITEM_TYPE_MATERIALIZED_VIEW, false, "s");
    view->update_name("w");
    EXPECT_EQ(d.get_alter_item_query(view), Statements{"ALTER MATERIALIZED VIEW \"s\".\"v\" RENAME TO \"w\";"});
    auto sequence = T::make_item("q", SQL_ITEM_TYPE_SEQUENCE, false, "s");
    sequence->update_name("q2");
    EXPECT_EQ(d.statements().alter_item_name(sequence), "ALTER SEQUENCE \"s\".\"q\" RENAME TO \"q2\";");
}

} // namespace
