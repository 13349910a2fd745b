// The Greenplum driver's statement texts, capabilities and types, built
// without a server.

#include "drivers/greenplum_driver.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "models/backup_params_model.hpp"
#include "models/connection_params.hpp"
#include "models/driver_model.hpp"
#include "models/restore_params_model.hpp"
#include "models/sql_user.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;

// The driver with a version text of the test's choosing, and its statement
// builder within reach.
class GpDriver : public Drivers::GreenplumDriver {
public:
    void set_version(const std::string& version) { pg_.set_version(version); }
    Drivers::PGStatementBuilder& statements() { return sql_; }
};

std::shared_ptr<SQLItem> table(const std::string& name, std::vector<std::string> key = {})
{
    auto item = SQLItem::create("s", name, SQL_ITEM_TYPE_TABLE, false, Models::DriverModel::create(nullptr));
    item->primary = SQLPrimary::create(std::move(key), name + "_pkey");
    return item;
}

std::shared_ptr<SQLColumnList> columns(const std::vector<std::pair<std::string, std::string>>& names)
{
    auto list = std::make_shared<SQLColumnList>();
    for (const auto& [name, type] : names)
        list->push_back(SQLColumn::create(name, static_cast<int32_t>(list->size()), 0, 0, type, "", ""));
    return list;
}

TEST(GreenplumDriverAnswers, CapabilitiesTypesAndStubs)
{
    GpDriver d;
    EXPECT_TRUE(d.has_schema());
    EXPECT_TRUE(d.can_create_view());
    EXPECT_TRUE(d.has_process_list());
    EXPECT_TRUE(d.can_kill_query());
    EXPECT_FALSE(d.has_user_management());
    EXPECT_FALSE(d.support_limit_query_rows_returned());
    EXPECT_FALSE(d.can_dump_and_restore());
    EXPECT_FALSE(d.has_sequences());
    EXPECT_FALSE(d.has_user_define());
    EXPECT_TRUE(d.has_trigger());
    EXPECT_EQ(d.check_support(), SQL_CHECK_SUPPORT_EDITABLE);
    EXPECT_FALSE(d.execute_multiple(nullptr, {"SELECT 1"}));
    EXPECT_EQ(d.item_structure_query(table("t")), "");
    EXPECT_EQ(d.get_users(Models::DriverModel::create(nullptr)), nullptr);
    EXPECT_TRUE(d.get_update_user_queries(Models::SQLUser::create()).empty());
    EXPECT_TRUE(d.dump_command(Models::BackupParamsModel{}).empty());
    EXPECT_EQ(d.get_base_backup_command(), "");
    EXPECT_EQ(d.data_types().size(), 21u);
    EXPECT_EQ(d.default_data_type(), "text");
    EXPECT_EQ(d.get_type_string("int4"), "number");
    EXPECT_EQ(d.get_type_string("INT4"), "int4");
    EXPECT_EQ(d.get_type_string("TimestampTZ"), "timestamptz");
    EXPECT_EQ(d.get_operators().size(), 21u);
    EXPECT_EQ(d.default_schema(), "public");
    EXPECT_TRUE(d.is_system_schema("PG_TEMP_1"));

    // Without a server the version text is empty: 10.
    EXPECT_EQ(d.get_version_number(), 10);
    d.set_version("PostgreSQL 9.4.26 ");
    EXPECT_EQ(d.get_version_number(), 9);
    d.set_version("PostgreSQL 12.12");
    EXPECT_EQ(d.get_version_number(), 12);
}

// Filter text is a value: lists and bounds become literals, LIKE patterns
// match "%" and "_" as typed, and nothing typed becomes SQL.
TEST(GreenplumDriverConditions, FilterTextBecomesValues)
{
    GpDriver d;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"n", "NULL", ""}, "\"n\" IS NULL"},
        {{"n", "NOT NULL", "x"}, "\"n\" IS NOT NULL"},
        {{"n", "IN", "1, 2,3"}, "\"n\" IN (1, 2, 3)"},
        {{"n", "IN", " (1, 2) "}, "\"n\" IN (1, 2)"},
        {{"c", "NOT IN", "'it''s', b, 'x,y'"}, "\"c\" NOT IN ('it''s', 'b', 'x,y')"},
        {{"n", "IN", "1); DROP TABLE t; --"}, "\"n\" IN ('1); DROP TABLE t; --')"},
        {{"n", "IN", ""}, "\"n\" IN ()"},
        {{"n", "BETWEEN", "1 AND 5"}, "\"n\" BETWEEN 1 AND 5"},
        {{"d", "NOT BETWEEN", "'2024-01-01' and '2024-02-01'"}, "\"d\" NOT BETWEEN '2024-01-01' AND '2024-02-01'"},
        {{"n", "BETWEEN", "1 AND 5; DROP TABLE t"}, "\"n\" BETWEEN 1 AND '5; DROP TABLE t'"},
        {{"n", "BETWEEN", "7"}, "\"n\" BETWEEN '7' AND '7'"},
        {{"c", "Contains", "100%"}, "\"c\" LIKE E'%100\\\\%%'"},
        {{"c", "Not contains", "a_b"}, "\"c\" NOT LIKE E'%a\\\\_b%'"},
        {{"c", "Has prefix", "it's"}, "\"c\" LIKE 'it''s%'"},
        {{"c", "Has suffix", "x\\"}, "\"c\" LIKE E'%x\\\\\\\\'"},
        {{"c", "=", "x' OR '1'='1"}, "\"c\" = 'x'' OR ''1''=''1'"},
        {{"we\"ird", "<>", "a\\'b"}, "\"we\"\"ird\" <> E'a\\\\''b'"},
    };
    for (const auto& [args, expected] : cases)
        EXPECT_EQ(d.get_condition(nullptr, args[0], args[1], args[2]), expected) << args[1] << " " << args[2];
}

TEST(GreenplumDriverRows, EditsInsertsAndItemStatements)
{
    GpDriver d;
    auto t = table("t", {"id"});
    auto cols = columns({{"id", "number"}, {"n", "number"}, {"at", "timestamptz"}, {"note", "text"}});
    auto row = SQLRow::create_empty_row(cols);
    row->will_insert = false;
    row->set_data("id", "7");
    row->update(1, "");
    row->update(2, "NOW()");
    row->update(3, "it's");
    row->uses_row_ident = true; // never used on Greenplum
    EXPECT_EQ(d.get_update_data_query(t, {row}),
              SQLStatementList{"UPDATE \"s\".\"t\" SET \"n\" = NULL,\"at\" = NOW(),\"note\" = 'it''s' WHERE \"id\" = 7;"});
    row->update(1, "1 OR 1=1");
    row->update(2, "now()); DELETE FROM s.t; --");
    EXPECT_EQ(d.get_update_data_query(t, {row}),
              SQLStatementList{"UPDATE \"s\".\"t\" SET \"n\" = '1 OR 1=1',\"at\" = 'now()); DELETE FROM s.t; --',"
                               "\"note\" = 'it''s' WHERE \"id\" = 7;"});
    row->will_delete = true;
    EXPECT_EQ(d.get_update_data_query(t, {row}), SQLStatementList{"DELETE FROM \"s\".\"t\" WHERE \"id\" = 7;"});

    auto fresh = SQLRow::create_empty_row(cols);
    EXPECT_EQ(d.get_insert_data_query(t, {fresh}, false), SQLStatementList{"INSERT INTO \"s\".\"t\" DEFAULT VALUES;"});
    fresh->update(1, "NaN");
    fresh->update(3, "x");
    EXPECT_EQ(d.get_insert_data_query(t, {fresh}, false),
              SQLStatementList{"INSERT INTO \"s\".\"t\" (\"n\",\"note\") VALUES (NULL,'x');"});

    auto copied = [&](const std::string& id, const std::string& note) {
        auto r = SQLRow::create_empty_row(cols);
        r->will_insert = false;
        r->set_data("id", id);
        r->set_data("note", note);
        return r;
    };
    auto skipped = copied("3", "c");
    skipped->will_delete = true;
    EXPECT_EQ(d.get_insert_data_query(t, {copied("1", "a"), skipped, copied("2", "b")}, true),
              SQLStatementList{"INSERT INTO \"s\".\"t\" (\"id\",\"n\",\"at\",\"note\") VALUES \n"
                               "(1,NULL,NULL,'a'),\n(2,NULL,NULL,'b');"});

    t->will_clone_with_name = "t2";
    EXPECT_EQ(d.get_clone_item_query(t), SQLStatementList{"CREATE TABLE \"s\".\"t2\" AS TABLE \"s\".\"t\" WITH NO DATA;"});
    auto view = SQLItem::create("s", "v", SQL_ITEM_TYPE_MATERIALIZED_VIEW, false, Models::DriverModel::create(nullptr));
    EXPECT_TRUE(d.get_truncate_item_query(view).empty());
    EXPECT_EQ(d.get_drop_item_query(view), SQLStatementList{"DROP MATERIALIZED VIEW \"s\".\"v\";"});
}

TEST(GreenplumDriverStructure, ColumnsKeysIndexesAndVersionForms)
{
    GpDriver d;
    auto t = table("t", {"id"});
    auto structure = columns({{"column_name", "string"}, {"data_type", "string"}, {"is_nullable", "string"},
                              {"column_default", "string"}, {"comment", "string"}});
    auto changed = SQLRow::create_empty_row(structure);
    changed->will_insert = false;
    changed->set_data("column_name", "amount");
    changed->set_data("data_type", "int4");
    changed->update_name("data_type", "numeric(10,2)");
    changed->update_name("column_default", "1.5");
    changed->update_name("column_name", "total");
    t->add_update(changed, SQL_ROW_TYPE_STRUCTURE);
    auto added = SQLRow::create_empty_row(structure);
    added->update_name("column_name", "note");
    added->update_name("data_type", "text");
    added->update_name("column_default", "O'Brien");
    t->add_insert(added, SQL_ROW_TYPE_STRUCTURE);
    t->primary->update({"id", "code"});
    t->update_name("t_new");
    EXPECT_EQ(d.get_alter_item_query(t),
              (SQLStatementList{"ALTER TABLE \"s\".\"t\" ADD COLUMN \"note\" text DEFAULT 'O''Brien';",
                                "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"amount\" SET DATA TYPE numeric(10,2);",
                                "ALTER TABLE \"s\".\"t\" ALTER COLUMN \"amount\" SET DEFAULT 1.5;",
                                "ALTER TABLE \"s\".\"t\" RENAME COLUMN \"amount\" TO \"total\";",
                                "ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"t_pkey\", ADD PRIMARY KEY (\"id\", \"code\");",
                                "ALTER TABLE \"s\".\"t\" RENAME TO \"t_new\";"}));

    auto index_columns = columns({{"index_name", "string"}, {"index_algorithm", "string"}, {"is_unique", "string"},
                                  {"column_name", "string"}, {"condition", "string"}, {"comment", "string"}});
    auto index = SQLRow::create_empty_row(index_columns);
    index->update_name("column_name", "a,b");
    index->update_name("is_unique", "t");
    index->update_name("condition", "a > 0");
    d.set_version("PostgreSQL 9.4.26 "); // the last word is empty: version 10
    EXPECT_EQ(d.statements().alter_item_insert_index(t, index),
              SQLStatementList{"CREATE UNIQUE INDEX \"t_a_b_idx\" ON \"s\".\"t\" USING BTREE (\"a\", \"b\") WHERE a > 0;"});
    d.set_version("PostgreSQL 8.3.23");
    EXPECT_EQ(d.statements().alter_item_insert_index(t, index),
              SQLStatementList{"ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"t_a_b_idx\" UNIQUE (\"a\", \"b\") WHERE a > 0;"});

    auto key = SQLForeignKey::create("fk", "s", "p", {"id"}, "s", "t", {"pid"}, "NO ACTION", "CASCADE");
    EXPECT_EQ(d.get_insert_foreign_key_query(key),
              "ALTER TABLE \"s\".\"t\" ADD FOREIGN KEY (\"pid\") REFERENCES \"s\".\"p\" (\"id\") ON DELETE CASCADE;");
    EXPECT_EQ(d.get_delete_foreign_key_query(key), "ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"fk\";");
    EXPECT_EQ(d.table_triggers_query(t),
              "SELECT trigger_name as name,event_manipulation as event,action_timing as timing,action_statement as "
              "statement FROM information_schema.triggers as t WHERE event_object_table='t' AND "
              "event_object_schema='s';");
}

TEST(GreenplumDriverNewItems, TableViewAndRoutineStatements)
{
    GpDriver d;
    d.set_version("PostgreSQL 12.12");
    auto facade = Models::DriverModel::create(nullptr);
    auto t = d.get_new_item(facade, "s", "fresh");
    ASSERT_TRUE(t->will_insert);
    ASSERT_EQ(t->will_insert_columns.size(), 1u);
    EXPECT_EQ(t->will_insert_columns[0]->last_raw_name("data_type"), "serial");
    auto name = t->will_insert_columns[0]->cols;
    auto column = SQLRow::create_empty_row(name);
    column->update_name("column_name", "note");
    column->update_name("data_type", "text");
    column->update_name("column_default", "abc\\d");
    column->update_name("is_nullable", "NO");
    t->add_insert(column, SQL_ROW_TYPE_STRUCTURE);
    // The backslash stays one backslash on every server setting.
    EXPECT_EQ(d.get_new_item_query(t),
              SQLStatementList{"CREATE TABLE \"s\".\"fresh\" (\"id\" serial,\"note\" text NOT NULL DEFAULT E'abc\\\\d', "
                               "PRIMARY KEY (\"id\"));"});
    d.set_version("PostgreSQL 8.3.23");
    EXPECT_EQ(d.get_new_item(facade, "s", "old")->will_insert_columns[0]->last_raw_name("data_type"), "int");

    auto view = d.get_new_view(facade, "s", "v");
    view->set_creation_statement(std::string("SELECT 1"));
    EXPECT_EQ(d.get_new_view_query(view), SQLStatementList{"CREATE VIEW \"s\".\"v\" AS SELECT 1"});
    view->update_creation_statement(std::string("SELECT 2"));
    EXPECT_EQ(d.get_update_view_query(view), SQLStatementList{"CREATE OR REPLACE VIEW \"s\".\"v\" AS SELECT 2"});
    auto routine = d.get_new_function_or_procedure(facade, "s", "f");
    EXPECT_EQ(routine->type, SQL_ITEM_TYPE_FUNCTION);
    routine->update_creation_statement(std::string("CREATE FUNCTION f() ..."));
    EXPECT_EQ(d.get_update_routine_query(routine), SQLStatementList{"CREATE FUNCTION f() ..."});
}

} // namespace
