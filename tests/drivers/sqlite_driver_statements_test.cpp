// Exact statement texts of the SQLite driver.

#include "drivers/sql_check.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sqlite_driver.hpp"
#include "drivers/sqlite_test_driver.hpp"
#include "drivers/warning_capture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {
namespace {

using Test::SQLiteConnection;
using Statements = std::vector<std::string>;

std::shared_ptr<SQLColumn> column(const std::string& name, int32_t index,
                                  const std::string& type = "text", int32_t type_id = 0)
{
    return SQLColumn::create(name, index, 0, type_id, type, "", "t");
}

std::shared_ptr<SQLRow> loaded(const std::shared_ptr<SQLColumnList>& cols,
                               const std::vector<std::optional<std::string>>& values)
{
    auto row = SQLRow::create();
    row->cols = cols;
    for (size_t i = 0; i < values.size(); ++i)
        row->fields.set(static_cast<uint32_t>(i), SQLField::create(values[i]));
    return row;
}

class SQLiteStatements : public ::testing::Test {
protected:
    SQLiteConnection conn;
    ::Ostrel::Test::SQLiteTestDriver& driver = *conn.driver;

    std::shared_ptr<SQLItem> table(const std::string& name, std::vector<std::string> key = {})
    {
        auto item = SQLItem::create("main.db", name, SQL_ITEM_TYPE_TABLE, false, conn.facade);
        item->primary = SQLPrimary::create(std::move(key), "");
        return item;
    }
};

TEST_F(SQLiteStatements, FilterConditions)
{
    const auto blob = column("data", 0, "blob");
    const auto text = column("data", 0, "text");
    struct Case {
        std::shared_ptr<SQLColumn> col;
        std::string name, op, value, expected;
    };
    const std::vector<Case> cases = {
        {text, "a", "NULL", "ignored", "\"a\" IS NULL"},
        {text, "a", "NOT NULL", "", "\"a\" IS NOT NULL"},
        {text, "a", "IN", "  (1, 2)  ", "\"a\" IN (1, 2)"},
        {text, "a", "NOT IN", " 1, 2 ", "\"a\" NOT IN (1, 2)"},
        {text, "a", "BETWEEN", " 1 AND 5", "\"a\" BETWEEN 1 AND 5"},
        {text, "a", "NOT BETWEEN", "1 AND 5", "\"a\" NOT BETWEEN 1 AND 5"},
        // Typed values never become SQL: list items and bounds are literals.
        {text, "a", "IN", "1, 'x, y', it's, 2e3", "\"a\" IN (1, 'x, y', 'it''s', 2e3)"},
        {text, "a", "IN", "1); DROP TABLE t; --", "\"a\" IN ('1); DROP TABLE t; --')"},
        {text, "a", "NOT IN", "'a''b'", "\"a\" NOT IN ('a''b')"},
        {text, "a", "BETWEEN", "'2020-01-01' and '2021-01-01'",
         "\"a\" BETWEEN '2020-01-01' AND '2021-01-01'"},
        {text, "a", "BETWEEN", "0 AND 1 OR 1=1", "\"a\" BETWEEN 0 AND '1 OR 1=1'"},
        {text, "a", "BETWEEN", "5", "\"a\" BETWEEN '5' AND '5'"},
        // % and _ typed in a LIKE filter match themselves.
        {text, "a", "Contains", "50%_x", "\"a\" LIKE '%50\\%\\_x%' ESCAPE '\\'"},
        {text, "a", "Not contains", "it's", "\"a\" NOT LIKE '%it''s%' ESCAPE '\\'"},
        {text, "a", "Has prefix", "a\\b", "\"a\" LIKE 'a\\\\b%' ESCAPE '\\'"},
        {text, "a", "Has suffix", "ab", "\"a\" LIKE '%ab' ESCAPE '\\'"},
        {text, "we\"ird", "=", "O'Brien", "\"we\"\"ird\" = 'O''Brien'"},
        {text, "a", "<>", " x ", "\"a\" <> ' x '"},
        {blob, "data", "=", " X'0AFF' ", "\"data\" = X'0AFF'"},
        {blob, "data", ">=", "x''", "\"data\" >= x''"},
        {text, "data", "=", "X'0AFF'", "\"data\" = 'X''0AFF'''"},
        {blob, "data", "=", "X'0AF'", "\"data\" = 'X''0AF'''"},
        {blob, "data", "=", "X'0AFG'", "\"data\" = 'X''0AFG'''"},
        {nullptr, "data", "=", "X'0AFF'", "\"data\" = 'X''0AFF'''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driver.get_condition(c.col, c.name, c.op, c.value), c.expected) << c.op << " " << c.value;

    ::Ostrel::Test::WarningCapture warnings;
    EXPECT_EQ(driver.get_condition(text, "a", "=", std::nullopt), "");
    EXPECT_TRUE(warnings.single_message_contains("val != NULL"));
}

TEST_F(SQLiteStatements, UpdateAndDeleteIdentifyTheRowByItsLoadedKey)
{
    auto cols = std::make_shared<SQLColumnList>(SQLColumnList{
        column("id", 0, "number"), column("name", 1), column("pic", 2, "blob"), column("calc", 3)});
    (*cols)[3]->is_read_only = true;
    auto item = table("we\"ird", {"id"});

    auto edited = loaded(cols, {"7", "Ann", "00FF", "x"});
    edited->update(0, "8");
    edited->update(1, "O'Brien");
    edited->update_binary_hex(2, "CAFE");
    auto nulled = loaded(cols, {"9", "Bob", std::nullopt, "x"});
    nulled->update_constant(1, "NULL");
    auto removed = loaded(cols, {"10", "Cy", std::nullopt, "x"});
    removed->will_delete = true;
    auto added = loaded(cols, {"11", "new", std::nullopt, "x"});
    added->will_insert = true;

    EXPECT_EQ(driver.get_update_data_query(item, {edited, nulled, added, removed}),
              (Statements{"UPDATE \"we\"\"ird\" SET \"id\" = '8',\"name\" = 'O''Brien',\"pic\" = "
                          "X'CAFE' WHERE \"id\" = '7';",
                          "UPDATE \"we\"\"ird\" SET \"name\" = NULL WHERE \"id\" = '9';",
                          "DELETE FROM \"we\"\"ird\" WHERE \"id\" = '10';"}));

    // Without a key every writable column names the row; NULL and hex
    // values are compared the way SQLite can match them.
    auto keyless = table("t");
    auto row = loaded(cols, {"1", std::nullopt, "0aff", "x"});
    row->fields.get(2)->type = SQL_FIELD_TYPE_HEX;
    row->update(1, "z");
    EXPECT_EQ(driver.get_update_data_query(keyless, {row}),
              (Statements{"UPDATE \"t\" SET \"name\" = 'z' WHERE \"id\" = '1' AND \"name\" IS NULL "
                          "AND \"pic\" = X'0AFF';"}));
    auto literal = loaded(cols, {"1", "a", "x'0aff'", "x"});
    literal->fields.get(2)->type = SQL_FIELD_TYPE_HEX;
    EXPECT_EQ(driver.get_condition_row(literal, *cols),
              "\"id\" = '1' AND \"name\" = 'a' AND \"pic\" = X'0AFF'");
}

TEST_F(SQLiteStatements, SingleRowInserts)
{
    auto cols = std::make_shared<SQLColumnList>(SQLColumnList{
        column("id", 0, "number"), column("name", 1), column("n", 2, "number"), column("at", 3, "datetime"),
        column("calc", 4)});
    (*cols)[4]->is_read_only = true;
    auto item = table("t", {"id"});

    auto fresh = SQLRow::create_empty_row(cols);
    EXPECT_EQ(driver.get_insert_data_query(item, {fresh}, true),
              (Statements{"INSERT INTO \"t\" DEFAULT VALUES;"}));
    fresh->update_constant(0, "DEFAULT");
    EXPECT_EQ(driver.get_insert_data_query(item, {fresh}, false),
              (Statements{"INSERT INTO \"t\" DEFAULT VALUES;"}));

    auto row = SQLRow::create_empty_row(cols);
    row->update(1, "it's");
    row->update(2, "NaN");
    row->update(3, "now");
    row->update_constant(0, "DEFAULT");
    row->update(4, "ignored");
    EXPECT_EQ(driver.get_insert_row(item, row),
              "INSERT INTO \"t\" (\"name\",\"n\",\"at\") VALUES ('it''s',NULL,'now');");
    row->update(2, "");
    row->update_constant(3, "CURRENT_TIMESTAMP");
    EXPECT_EQ(driver.get_insert_row(item, row),
              "INSERT INTO \"t\" (\"name\",\"n\",\"at\") VALUES ('it''s',NULL,CURRENT_TIMESTAMP);");

    // A copied row carries every writable column; one staged for deletion
    // alone gives nothing.
    auto copied = loaded(cols, {"1", std::nullopt, "2.5", "x", "y"});
    EXPECT_EQ(driver.get_insert_data_query(item, {copied}, true),
              (Statements{"INSERT INTO \"t\" (\"id\",\"name\",\"n\",\"at\") VALUES (1,NULL,2.5,'x');"}));
    copied->will_delete = true;
    EXPECT_TRUE(driver.get_insert_data_query(item, {copied}, true).empty());
    EXPECT_TRUE(driver.get_insert_data_query(item, {}, true).empty());
}

TEST_F(SQLiteStatements, CellTextNeverBecomesSQL)
{
    auto cols = std::make_shared<SQLColumnList>(
        SQLColumnList{column("n", 0, "number"), column("at", 1, "datetime")});
    auto item = table("t");
    struct Case {
        std::string n, at, values;
    };
    const std::vector<Case> cases = {
        {"1); DROP TABLE t; --", "now", "('1); DROP TABLE t; --', 'now')"},
        {" -2.5e3 ", "datetime('now', 'localtime')", "(-2.5e3, datetime('now', 'localtime'))"},
        {"0x10", "current_timestamp", "('0x10', CURRENT_TIMESTAMP)"},
        {"1", "datetime('now') || (SELECT 1)", "(1, 'datetime(''now'') || (SELECT 1)')"},
    };
    for (const auto& c : cases) {
        auto first = loaded(cols, {c.n, c.at});
        auto second = loaded(cols, {"2", std::nullopt});
        EXPECT_EQ(driver.get_insert_data_query(item, {first, second}, true),
                  (Statements{"INSERT INTO \"t\" (`n`, `at`) VALUES \n" + c.values + ",\n(2, NULL);"}));
        auto single = loaded(cols, {c.n, std::nullopt});
        const auto statement = driver.get_insert_data_query(item, {single}, true);
        ASSERT_EQ(statement.size(), 1u);
        EXPECT_EQ(statement[0].find("DROP TABLE t; --'") == std::string::npos,
                  c.n.find("DROP") == std::string::npos);
    }
}

TEST_F(SQLiteStatements, MultiRowInserts)
{
    auto cols = std::make_shared<SQLColumnList>(SQLColumnList{
        column("i`d", 0, "number"), column("name", 1), column("at", 2, "datetime"), column("bits", 3, "bit", 16),
        column("geo", 4, "geometry", 255), column("calc", 5)});
    (*cols)[5]->is_read_only = true;
    auto item = table("t");

    auto a = loaded(cols, {"NaN", "Now here", "NOW()", "101", "POINT(1 2)", "x"});
    auto b = loaded(cols, {"", "b'c", std::nullopt, std::nullopt, std::nullopt, "x"});
    b->update_constant(1, "CURRENT_DATE");
    auto gone = loaded(cols, {"3", "z", "z", "1", std::nullopt, "x"});
    gone->will_delete = true;
    EXPECT_EQ(driver.get_insert_data_query(item, {a, gone, b}, true),
              (Statements{"INSERT INTO \"t\" (`i``d`, `name`, `at`, `bits`, `geo`) VALUES \n"
                          "('NaN', 'Now here', 'NOW()', '101', 'POINT(1 2)'),\n"
                          "(NULL, CURRENT_DATE, NULL, NULL, NULL);"}));

    // Only rows staged for deletion: nothing to insert.
    auto gone2 = loaded(cols, {"4", "z", "z", "1", std::nullopt, "x"});
    gone2->will_delete = true;
    EXPECT_TRUE(driver.get_insert_data_query(item, {gone, gone2}, true).empty());
}

TEST_F(SQLiteStatements, ItemStatements)
{
    auto t = table("o\"rders");
    auto view = SQLItem::create("", "v", SQL_ITEM_TYPE_VIEW, false, conn.facade);
    EXPECT_EQ(driver.get_drop_item_query(t), (Statements{"DROP TABLE \"o\"\"rders\";"}));
    EXPECT_EQ(driver.get_drop_item_query(view), (Statements{"DROP VIEW \"v\";"}));
    EXPECT_EQ(driver.get_truncate_item_query(t), (Statements{"DELETE FROM \"o\"\"rders\";"}));
    EXPECT_TRUE(driver.get_truncate_item_query(view).empty());
    t->will_clone_with_name = "copy";
    EXPECT_TRUE(driver.get_clone_item_query(t).empty());

    ::Ostrel::Test::WarningCapture warnings;
    EXPECT_TRUE(driver.get_drop_item_query(nullptr).empty());
    EXPECT_TRUE(driver.get_update_data_query(nullptr, {}).empty());
    EXPECT_EQ(driver.get_deletion_row(t, nullptr, {}), "");
    EXPECT_EQ(warnings.messages().size(), 3u);
}

// The structure grid's rows: column rows and index rows as loaded.
struct StructureRows {
    std::shared_ptr<SQLColumnList> columns = std::make_shared<SQLColumnList>(SQLColumnList{
        column("column_name", 0), column("data_type", 1), column("is_nullable", 2),
        column("column_default", 3)});
    std::shared_ptr<SQLColumnList> indexes = std::make_shared<SQLColumnList>(
        SQLColumnList{column("index_name", 0), column("is_unique", 1), column("column_name", 2)});

    std::shared_ptr<SQLRow> new_column(const std::optional<std::string>& name,
                                       const std::optional<std::string>& type,
                                       const std::optional<std::string>& nullable,
                                       const std::optional<std::string>& dflt)
    {
        auto row = SQLRow::create_empty_row(columns);
        row->update(0, name);
        row->update(1, type);
        row->update(2, nullable);
        row->update(3, dflt);
        return row;
    }
};

TEST_F(SQLiteStatements, AddColumn)
{
    StructureRows rows;
    auto item = table("t");
    struct Case {
        std::optional<std::string> type, nullable, dflt;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"integer", "YES", "0", "ALTER TABLE \"t\" ADD COLUMN \"c\" integer DEFAULT 0;"},
        {"INTEGER", "YES", "0", "ALTER TABLE \"t\" ADD COLUMN \"c\" INTEGER DEFAULT '0';"},
        {"text", "No", "abc", "ALTER TABLE \"t\" ADD COLUMN \"c\" text NOT NULL DEFAULT 'abc';"},
        {"text", "FALSE", "it's", "ALTER TABLE \"t\" ADD COLUMN \"c\" text NOT NULL DEFAULT 'it''s';"},
        {"datetime", "no", "CURRENT_TIMESTAMP",
         "ALTER TABLE \"t\" ADD COLUMN \"c\" datetime NOT NULL DEFAULT CURRENT_TIMESTAMP;"},
        {"real", std::nullopt, std::nullopt, "ALTER TABLE \"t\" ADD COLUMN \"c\" real;"},
        {std::nullopt, "NO", std::nullopt, "ALTER TABLE \"t\" ADD COLUMN \"c\"  NOT NULL;"},
        {"", std::nullopt, std::nullopt, "ALTER TABLE \"t\" ADD COLUMN \"c\" ;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driver.get_insert_column_query(item, rows.new_column("c", c.type, c.nullable, c.dflt)),
                  c.expected);
}

TEST_F(SQLiteStatements, AlterItemOrder)
{
    StructureRows rows;
    auto item = table("t", {"id"});

    auto added = rows.new_column("extra", "text", "YES", std::nullopt);
    item->add_insert(added, SQL_ROW_TYPE_STRUCTURE);
    auto dropped = loaded(rows.columns, {"old", "text", "YES", std::nullopt});
    dropped->will_delete = true;
    item->add_update(dropped, SQL_ROW_TYPE_STRUCTURE);
    auto renamed = loaded(rows.columns, {"na\"me", "text", "YES", std::nullopt});
    renamed->update(0, "full_name");
    item->add_update(renamed, SQL_ROW_TYPE_STRUCTURE);
    auto retyped = loaded(rows.columns, {"n", "text", "YES", std::nullopt});
    retyped->update(1, "integer");
    retyped->update(2, "NO");
    retyped->update(3, "5");
    item->add_update(retyped, SQL_ROW_TYPE_STRUCTURE);
    item->update_name("people");

    auto index = SQLRow::create_empty_row(rows.indexes);
    index->update(1, "false");
    index->update(2, "a");
    item->add_insert(index, SQL_ROW_TYPE_INDEX);

    EXPECT_EQ(driver.get_alter_item_query(item),
              (Statements{"ALTER TABLE \"t\" ADD COLUMN \"extra\" text;",
                          "ALTER TABLE \"t\" DROP COLUMN \"old\";",
                          "ALTER TABLE \"t\" RENAME COLUMN \"na\"\"me\" TO \"full_name\";",
                          // SQLite cannot retype a column: the commit stops here.
                          "SELECT * FROM \"SQLite cannot change the type, nullability or default of "
                          "the existing column \"\"n\"\" of table \"\"t\"\": nothing was changed; drop "
                          "the column and add it again, or recreate the table\";",
                          "ALTER TABLE \"t\" RENAME TO \"people\";",
                          // The index is created after the rename, on the new name.
                          "CREATE INDEX \"t_a_idx\" ON \"people\" (\"a\");"}));

    // The key statement is built even though SQLite will refuse it.
    item->primary->update({});
    EXPECT_EQ(driver.alter_item_primary(item), "ALTER TABLE \"t\" DROP PRIMARY KEY;");
    item->primary->update({"a", "b"});
    EXPECT_EQ(driver.alter_item_primary(item),
              "ALTER TABLE \"t\" DROP PRIMARY KEY, ADD PRIMARY KEY (\"a\", \"b\");");
    auto keyless = table("k");
    keyless->primary->update({"a"});
    EXPECT_EQ(driver.alter_item_primary(keyless), "ALTER TABLE \"k\" ADD PRIMARY KEY (\"a\");");
}

TEST_F(SQLiteStatements, Indexes)
{
    StructureRows rows;
    auto item = table("t");

    auto removed = loaded(rows.indexes, {"ix", "TRUE", "a"});
    removed->will_delete = true;
    EXPECT_EQ(driver.alter_item_update_index(item, removed), (Statements{"DROP INDEX \"ix\";"}));

    auto changed = loaded(rows.indexes, {"ix", "FALSE", "a"});
    changed->update(0, "ix2");
    changed->update(1, "true");
    changed->update(2, "a,b");
    EXPECT_EQ(driver.alter_item_update_index(item, changed),
              (Statements{"DROP INDEX \"ix\";", "CREATE UNIQUE INDEX \"ix2\" ON \"t\" (\"a\", \"b\");"}));
    changed->update(2, "");
    EXPECT_TRUE(driver.alter_item_update_index(item, changed).empty());
    auto unnamed = loaded(rows.indexes, {std::nullopt, "FALSE", "a"});
    EXPECT_TRUE(driver.alter_item_update_index(item, unnamed).empty());

    auto added = SQLRow::create_empty_row(rows.indexes);
    added->update(1, "FALSE");
    added->update(2, "a, b");
    // Parts are kept as typed: a blank after the comma stays in the name.
    EXPECT_EQ(driver.alter_item_insert_index(item, added),
              (Statements{"CREATE INDEX \"t_a_ b_idx\" ON \"t\" (\"a\", \" b\");"}));
    added->update(1, std::nullopt);
    EXPECT_TRUE(driver.alter_item_insert_index(item, added).empty());
}

TEST_F(SQLiteStatements, NewTable)
{
    auto item = driver.get_new_item(conn.facade, "main.db", "new\"t");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->will_insert);
    EXPECT_EQ(item->type, SQL_ITEM_TYPE_TABLE);
    EXPECT_TRUE(item->primary->val().empty());
    EXPECT_EQ(item->primary->last(), (std::vector<std::string>{"id"}));
    ASSERT_EQ(item->will_insert_columns.size(), 1u);
    const auto template_row = item->will_insert_columns.front();
    std::vector<std::string> names;
    for (const auto& col : template_row->columns())
        names.push_back(col->name + "@" + std::to_string(col->index) + ":" + col->type_string);
    EXPECT_EQ(names, (std::vector<std::string>{"column_name@0:string", "data_type@1:string",
                                               "is_nullable@2:string", "column_default@3:string",
                                               "check@4:text"}));
    EXPECT_EQ(driver.get_new_item_query(item),
              (Statements{"CREATE TABLE \"new\"\"t\" (\"id\" integer, PRIMARY KEY (\"id\"));"}));

    auto row = SQLRow::create_empty_row(template_row->cols);
    row->update_name("column_name", "kind");
    row->update_name("data_type", "ENUM");
    row->update_name("is_nullable", "NO");
    row->update_name("column_default", "it's");
    row->update_name("check", "  kind <> ''  ");
    item->add_insert(row, SQL_ROW_TYPE_STRUCTURE);
    auto stamp = SQLRow::create_empty_row(template_row->cols);
    stamp->update_name("column_name", "at");
    stamp->update_name("data_type", "datetime");
    stamp->update_name("is_nullable", "No");
    stamp->update_constant(3, "CURRENT_TIMESTAMP");
    item->add_insert(stamp, SQL_ROW_TYPE_STRUCTURE);
    auto n = SQLRow::create_empty_row(template_row->cols);
    n->update_name("column_name", "n");
    n->update_name("data_type", "integer");
    n->update_name("column_default", "0");
    item->add_insert(n, SQL_ROW_TYPE_STRUCTURE);
    auto plain = SQLRow::create_empty_row(template_row->cols);
    plain->update_name("column_name", "p");
    plain->update_name("data_type", "text");
    plain->update_constant(3, "DEFAULT");
    item->add_insert(plain, SQL_ROW_TYPE_STRUCTURE);
    auto unnamed = SQLRow::create_empty_row(template_row->cols);
    unnamed->update_name("data_type", "text");
    item->add_insert(unnamed, SQL_ROW_TYPE_STRUCTURE);
    item->update_name("renamed");
    item->primary->update({"id", "kind"});

    EXPECT_EQ(driver.get_new_item_query(item),
              (Statements{"CREATE TABLE \"renamed\" (\"id\" integer,\"kind\" ENUM NOT NULL DEFAULT "
                          "'it''s' CHECK (kind <> ''),\"at\" datetime DEFAULT CURRENT_TIMESTAMP,\"n\" "
                          "integer DEFAULT '0',\"p\" text, PRIMARY KEY (\"id\", \"kind\"));"}));
}

TEST_F(SQLiteStatements, ViewsRoutinesAndNewObjects)
{
    auto view = driver.get_new_view(conn.facade, "main.db", "v");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->will_insert);
    EXPECT_EQ(view->type, SQL_ITEM_TYPE_VIEW);
    view->update_creation_statement("SELECT 1");
    EXPECT_EQ(driver.get_new_view_query(view), (Statements{"CREATE VIEW \"v\" AS SELECT 1;"}));

    auto existing = SQLItem::create("", "v", SQL_ITEM_TYPE_VIEW, false, conn.facade);
    struct Case {
        std::string edited, expected;
    };
    const std::vector<Case> cases = {
        {"  create\n temp\tVIEW v2 AS SELECT 2  ", "create\n temp\tVIEW v2 AS SELECT 2;"},
        {"CREATE TEMPORARY VIEW x AS SELECT 1;", "CREATE TEMPORARY VIEW x AS SELECT 1;"},
        {"Create View \"v\" AS SELECT 3", "Create View \"v\" AS SELECT 3;"},
        {"SELECT 4 ", "CREATE VIEW \"v\" AS SELECT 4 ;"},
        {"CREATE VIEWS", "CREATE VIEW \"v\" AS CREATE VIEWS;"},
    };
    for (const auto& c : cases) {
        existing->update_creation_statement("CREATE VIEW v AS SELECT 0;");
        existing->update_creation_statement(c.edited);
        EXPECT_EQ(driver.get_update_view_query(existing),
                  (Statements{"DROP VIEW \"v\";", c.expected}));
    }

    auto routine = driver.get_new_function_or_procedure(conn.facade, "main.db", "f");
    ASSERT_TRUE(routine);
    EXPECT_EQ(routine->type, SQL_ITEM_TYPE_FUNCTION);
    EXPECT_TRUE(routine->will_insert);
    EXPECT_TRUE(driver.get_update_routine_query(routine).empty());
    EXPECT_EQ(driver.get_new_materialized_view(conn.facade, "main.db", "m"), nullptr);
    EXPECT_TRUE(driver.get_new_materialized_view_query(view).empty());

    ::Ostrel::Test::WarningCapture warnings;
    EXPECT_EQ(driver.get_new_item(nullptr, "s", "t"), nullptr);
    EXPECT_TRUE(warnings.single_message_contains("driver != NULL"));
}

TEST_F(SQLiteStatements, TypesAndCapabilities)
{
    EXPECT_EQ(driver.data_types(), (std::vector<std::string>{"datetime", "text", "varchar", "blob",
                                                             "integer", "int", "num", "bigint"}));
    for (const char* name : {"integer", "int", "num", "bigint"})
        EXPECT_EQ(driver.get_type_string(name), "number");
    for (const char* name : {"INTEGER", "real", "text", "numeric"})
        EXPECT_EQ(driver.get_type_string(name), name);
    EXPECT_EQ(driver.default_data_type(), "text");

    EXPECT_TRUE(driver.support_limit_query_rows_returned());
    EXPECT_TRUE(driver.can_create_view());
    EXPECT_TRUE(driver.has_index());
    EXPECT_TRUE(driver.can_create_index());
    EXPECT_FALSE(driver.can_create_materialized_view());
    EXPECT_FALSE(driver.can_create_function_or_procedure());
    EXPECT_FALSE(driver.support_reordering_columns());
    EXPECT_FALSE(driver.can_edit_foreign_keys());
    EXPECT_FALSE(driver.has_process_list());
    EXPECT_FALSE(driver.has_process_list_in_schema());
    EXPECT_FALSE(driver.can_kill_query());
    EXPECT_FALSE(driver.has_user_management());
    EXPECT_FALSE(driver.can_dump_and_restore());
    EXPECT_EQ(driver.check_support(), SQL_CHECK_SUPPORT_READ_ONLY);
    EXPECT_EQ(driver.get_process_list(conn.facade, {}), nullptr);
    EXPECT_EQ(driver.get_users(conn.facade), nullptr);
    EXPECT_EQ(driver.get_privilege_tree(conn.facade), nullptr);
    EXPECT_TRUE(driver.get_other_options().empty());
    EXPECT_TRUE(driver.get_backup_options().empty());
    EXPECT_TRUE(driver.get_restore_options().empty());
    EXPECT_EQ(driver.get_base_backup_command(), "");
    EXPECT_EQ(driver.get_default_restore_options(), "");
    auto key = SQLForeignKey::create("fk", "", "p", {"id"}, "", "c", {"p_id"}, "CASCADE", "NO ACTION");
    EXPECT_EQ(driver.get_insert_foreign_key_query(key), "");
    EXPECT_EQ(driver.get_delete_foreign_key_query(key), "");
}

} // namespace
} // namespace Ostrel
