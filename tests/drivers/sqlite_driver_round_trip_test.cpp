// Staged edits turned into statements by the commit generation and run on a
// real SQLite database, then read back from the catalog and the rows.

#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sqlite_driver.hpp"
#include "drivers/sqlite_test_driver.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel {
namespace {

using Statements = std::vector<std::string>;
using Rows = std::vector<std::string>;

struct CommitOutcome {
    bool ok = false;
    std::string error;
    Statements statements;
};

// Commits the staged changes of the connection the way the facade does on
// SQLite: BEGIN IMMEDIATE, every statement in order, a statement that stands
// for one grid row must change at most one row, COMMIT; ROLLBACK on the
// first failure.
CommitOutcome commit(::Ostrel::Test::SQLiteConnection& conn)
{
    CommitOutcome out;
    std::vector<int32_t> single_rows;
    std::optional<SQLLiteralError> error;
    const auto statements = SQLHelper::generate_queries(conn.facade, nullptr, &single_rows, &error);
    if (!statements) {
        out.error = "generation failed";
        return out;
    }
    out.statements = *statements;
    auto& driver = *conn.driver;
    const auto begin = driver.execute_query(conn.facade, "BEGIN IMMEDIATE;");
    if (begin->status != SQL_RESULT_STATUS_OK) {
        out.error = begin->message.value_or("");
        return out;
    }
    for (size_t i = 0; i < statements->size(); ++i) {
        const auto result = driver.execute_query(conn.facade, (*statements)[i]);
        if (result->status != SQL_RESULT_STATUS_OK) {
            (void)driver.abort_transaction(conn.facade);
            out.error = result->message.value_or("");
            return out;
        }
        const bool single = std::find(single_rows.begin(), single_rows.end(),
                                      static_cast<int32_t>(i)) != single_rows.end();
        if (single && sqlite3_changes(driver.db) > 1) {
            (void)driver.abort_transaction(conn.facade);
            out.error = "Nothing was saved. " + std::to_string(sqlite3_changes(driver.db)) + " rows";
            return out;
        }
    }
    const auto end = driver.execute_query(conn.facade, "COMMIT;");
    out.ok = end->status == SQL_RESULT_STATUS_OK;
    out.error = end->message.value_or("");
    return out;
}

// Drops every staged change of the tree once it is committed.
void settle(::Ostrel::Test::SQLiteConnection& conn)
{
    for (const auto& item : conn.section->children)
        item->apply_committed_changes();
}

class SQLiteRoundTrip : public ::testing::Test {
protected:
    ::Ostrel::Test::SQLiteConnection conn;
};

TEST_F(SQLiteRoundTrip, GridEditsInsertsAndDeletesOnAKeyedTable)
{
    conn.exec("CREATE TABLE \"we\"\"ird\" (id INTEGER PRIMARY KEY, name TEXT DEFAULT 'anon', "
              "pic BLOB, score REAL DEFAULT 1.5, at TEXT DEFAULT CURRENT_TIMESTAMP);"
              "INSERT INTO \"we\"\"ird\" VALUES (1, 'a', X'00FF', 2, 'x'), (2, 'b', NULL, 3, 'y'), "
              "(3, 'c', NULL, 4, 'z');");
    auto item = conn.add("we\"ird");
    ASSERT_EQ(item->primary->val(), (std::vector<std::string>{"id"}));
    auto rows = conn.rows(item);
    ASSERT_EQ(rows.size(), 3u);

    // Row 1: a new key, a quoted text and a new blob.
    rows[0]->update(0, "10");
    rows[0]->update(1, "O'Brien \"x\"");
    rows[0]->update_binary_hex(2, "CAFE");
    item->add_update(rows[0], SQL_ROW_TYPE_DATA);
    // Row 2: back to the declared defaults, and a NULL.
    rows[1]->update_constant(1, "DEFAULT");
    rows[1]->update_constant(3, "NULL");
    rows[1]->update_constant(4, "DEFAULT");
    item->add_update(rows[1], SQL_ROW_TYPE_DATA);
    // Row 3: removed.
    rows[2]->will_delete = true;
    item->add_update(rows[2], SQL_ROW_TYPE_DATA);
    // Two new rows: one typed, one taking every default.
    auto typed = SQLRow::create_empty_row(rows[0]->cols);
    typed->update(0, "20");
    typed->update(1, "new");
    typed->update(3, "");
    typed->update_binary_hex(2, "0102");
    item->add_insert(typed, SQL_ROW_TYPE_DATA);
    auto defaults = SQLRow::create_empty_row(rows[0]->cols);
    defaults->update_constant(1, "DEFAULT");
    item->add_insert(defaults, SQL_ROW_TYPE_DATA);

    const auto outcome = commit(conn);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.statements,
              (Statements{"UPDATE \"we\"\"ird\" SET \"id\" = '10',\"name\" = 'O''Brien \"x\"',\"pic\" "
                          "= X'CAFE' WHERE \"id\" = '1';",
                          "UPDATE \"we\"\"ird\" SET \"name\" = 'anon',\"score\" = NULL,\"at\" = "
                          "CURRENT_TIMESTAMP WHERE \"id\" = '2';",
                          "DELETE FROM \"we\"\"ird\" WHERE \"id\" = '3';",
                          "INSERT INTO \"we\"\"ird\" (\"id\",\"name\",\"pic\",\"score\") VALUES "
                          "(20,'new',X'0102',NULL);",
                          "INSERT INTO \"we\"\"ird\" DEFAULT VALUES;"}));
    EXPECT_EQ(conn.read("SELECT id, name, hex(pic), score, at = 'y' FROM \"we\"\"ird\" ORDER BY id;"),
              (Rows{"2|anon||NULL|0", "10|O'Brien \"x\"|CAFE|2.0|0", "20|new|0102|NULL|0",
                    "21|anon||1.5|0"}));
}

TEST_F(SQLiteRoundTrip, KeylessTableEditsOneRowOrNothing)
{
    conn.exec("CREATE TABLE t (a TEXT, b BLOB, c INTEGER);"
              "INSERT INTO t VALUES ('x', X'01', 1), ('x', X'01', 1), ('y', NULL, NULL);");
    auto item = conn.add("t");
    ASSERT_TRUE(item->primary->val().empty());

    // A unique row is found by all its values, NULL and blob included.
    auto rows = conn.rows(item);
    rows[2]->update(0, "y2");
    item->add_update(rows[2], SQL_ROW_TYPE_DATA);
    auto outcome = commit(conn);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.statements,
              (Statements{"UPDATE \"t\" SET \"a\" = 'y2' WHERE \"a\" = 'y' AND \"b\" IS NULL AND \"c\" IS NULL;"}));
    settle(conn);

    // One of two identical rows: the statement would change both, so the
    // commit refuses and nothing changes.
    rows = conn.rows(item);
    rows[0]->update(0, "changed");
    item->add_update(rows[0], SQL_ROW_TYPE_DATA);
    outcome = commit(conn);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "Nothing was saved. 2 rows");
    for (const auto& row : item->will_update_rows)
        row->will_delete = true;
    outcome = commit(conn);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(conn.read("SELECT a, hex(b), c FROM t ORDER BY rowid;"),
              (Rows{"x|01|1", "x|01|1", "y2||NULL"}));
}

TEST_F(SQLiteRoundTrip, ColumnsTableNameAndIndexes)
{
    conn.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, old TEXT, name TEXT, n INT);"
              "CREATE INDEX ix ON t (name);"
              "CREATE UNIQUE INDEX gone ON t (n);"
              "INSERT INTO t VALUES (1, 'o', 'Ann', 5), (2, 'p', 'Bob', 6);");
    auto item = conn.add("t");
    const auto structure = conn.driver->fetch_structure(conn.facade, item);
    auto columns = structure->rows.value();
    ASSERT_EQ(columns.size(), 4u);

    auto added = SQLRow::create_empty_row(structure->columns);
    added->update_name("column_name", "extra");
    added->update_name("data_type", "integer");
    added->update_name("is_nullable", "NO");
    added->update_name("column_default", "7");
    item->add_insert(added, SQL_ROW_TYPE_STRUCTURE);
    columns[1]->will_delete = true; // old
    item->add_update(columns[1], SQL_ROW_TYPE_STRUCTURE);
    columns[2]->update_name("column_name", "full_name");
    item->add_update(columns[2], SQL_ROW_TYPE_STRUCTURE);
    item->update_name("people");

    const auto indexes = conn.driver->fetch_index(conn.facade, item);
    for (const auto& index : indexes->rows.value()) {
        if (index->raw_name("index_name") == "ix") {
            index->update_name("index_name", "ix2");
            index->update_name("is_unique", "TRUE");
            index->update_name("column_name", "full_name,extra");
        } else {
            index->will_delete = true;
        }
        item->add_update(index, SQL_ROW_TYPE_INDEX);
    }
    auto new_index = SQLRow::create_empty_row(indexes->columns);
    new_index->update_name("is_unique", "FALSE");
    new_index->update_name("column_name", "n");
    item->add_insert(new_index, SQL_ROW_TYPE_INDEX);

    const auto outcome = commit(conn);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.statements,
              (Statements{"ALTER TABLE \"t\" ADD COLUMN \"extra\" integer NOT NULL DEFAULT 7;",
                          "ALTER TABLE \"t\" DROP COLUMN \"old\";",
                          "ALTER TABLE \"t\" RENAME COLUMN \"name\" TO \"full_name\";",
                          "ALTER TABLE \"t\" RENAME TO \"people\";",
                          "DROP INDEX \"gone\";",
                          "DROP INDEX \"ix\";",
                          "CREATE UNIQUE INDEX \"ix2\" ON \"people\" (\"full_name\", \"extra\");",
                          "CREATE INDEX \"t_n_idx\" ON \"people\" (\"n\");"}));
    EXPECT_EQ(conn.read("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('people');"),
              (Rows{"id|INTEGER|0|NULL", "full_name|TEXT|0|NULL", "n|INT|0|NULL", "extra|INTEGER|1|7"}));
    EXPECT_EQ(conn.read("SELECT il.name, il.\"unique\", group_concat(ii.name) FROM "
                        "pragma_index_list('people') il, pragma_index_info(il.name) ii "
                        "GROUP BY il.name ORDER BY il.name;"),
              (Rows{"ix2|1|full_name,extra", "t_n_idx|0|n"}));
    EXPECT_EQ(conn.read("SELECT * FROM people ORDER BY id;"), (Rows{"1|Ann|5|7", "2|Bob|6|7"}));
    EXPECT_EQ(conn.read("SELECT count(*) FROM sqlite_master WHERE name = 't';"), (Rows{"0"}));
}

// The template rows of a new table and the data rows staged on it.
struct NewTable {
    std::shared_ptr<SQLItem> item;
    std::shared_ptr<SQLColumnList> data_cols = std::make_shared<SQLColumnList>();

    NewTable(::Ostrel::Test::SQLiteConnection& conn, const std::string& name)
        : item(conn.attach(conn.driver->get_new_item(conn.facade, "", name)))
    {
        add_data_column("id", "number");
    }

    void column(const std::string& name, const std::string& type, const std::string& nullable,
                const std::optional<std::string>& dflt, const std::string& check = "")
    {
        auto row = SQLRow::create_empty_row(item->will_insert_columns.front()->cols);
        row->update_name("column_name", name);
        row->update_name("data_type", type);
        row->update_name("is_nullable", nullable);
        if (dflt)
            row->update_name("column_default", dflt);
        if (!check.empty())
            row->update_name("check", check);
        item->add_insert(row, SQL_ROW_TYPE_STRUCTURE);
        add_data_column(name, type == "integer" ? "number" : "text");
    }

    void add_data_column(const std::string& name, const std::string& type)
    {
        data_cols->push_back(SQLColumn::create(name, static_cast<int32_t>(data_cols->size()), 0, 0,
                                               type, "", item->name));
    }

    void row(const std::vector<std::optional<std::string>>& values)
    {
        auto row = SQLRow::create_empty_row(data_cols);
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i])
                row->update(static_cast<int>(i), values[i]);
        }
        item->add_insert(row, SQL_ROW_TYPE_DATA);
    }
};

TEST_F(SQLiteRoundTrip, NewTablesWithRowsChecksAndMutualKeys)
{
    NewTable parent(conn, "parent");
    parent.column("name", "text", "NO", "unnamed", "length(name) > 1");
    parent.column("child_id", "integer", "YES", std::nullopt);
    parent.row({"1", "first", std::nullopt});
    parent.row({"2", std::nullopt, std::nullopt});

    NewTable child(conn, "chi'ld");
    child.column("parent_id", "integer", "YES", std::nullopt);
    child.row({"1", "2"});

    // Keys between the two new tables: this driver cannot write them.
    auto to_parent = SQLForeignKey::create("fk_child", "", "parent", {"id"}, "", "chi'ld",
                                           {"parent_id"}, "CASCADE", "NO ACTION");
    to_parent->set_will_insert(true);
    child.item->foreign_keys.push_back(to_parent);
    auto to_child = SQLForeignKey::create("fk_parent", "", "chi'ld", {"id"}, "", "parent",
                                          {"child_id"}, "NO ACTION", "NO ACTION");
    to_child->set_will_insert(true);
    parent.item->foreign_keys.push_back(to_child);

    // SQLite shows checks but never edits them, and has no trigger or
    // comment statements: staged rows of those kinds give nothing.
    auto check_cols = std::make_shared<SQLColumnList>(SQLColumnList{
        SQLColumn::create("check_name", 0, 0, 0, "text", "", ""),
        SQLColumn::create("definition", 1, 0, 0, "text", "", "")});
    auto check = SQLRow::create_empty_row(check_cols);
    check->update(1, "id > 0");
    parent.item->add_insert(check, SQL_ROW_TYPE_CHECK);

    const auto outcome = commit(conn);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.statements,
              (Statements{"CREATE TABLE \"parent\" (\"id\" integer,\"name\" text NOT NULL DEFAULT "
                          "'unnamed' CHECK (length(name) > 1),\"child_id\" integer, PRIMARY KEY (\"id\"));",
                          "INSERT INTO \"parent\" (\"id\",\"name\") VALUES (1,'first');",
                          "INSERT INTO \"parent\" (\"id\") VALUES (2);",
                          "CREATE TABLE \"chi'ld\" (\"id\" integer,\"parent_id\" integer, PRIMARY KEY (\"id\"));",
                          "INSERT INTO \"chi'ld\" (\"id\",\"parent_id\") VALUES (1,2);"}));
    EXPECT_EQ(conn.read("SELECT * FROM parent ORDER BY id;"), (Rows{"1|first|NULL", "2|unnamed|NULL"}));
    EXPECT_EQ(conn.read("SELECT * FROM \"chi'ld\";"), (Rows{"1|2"}));
    EXPECT_EQ(conn.read("SELECT name, pk FROM pragma_table_info('parent') ORDER BY cid;"),
              (Rows{"id|1", "name|0", "child_id|0"}));
    // The column check holds on real data.
    char* error = nullptr;
    EXPECT_NE(sqlite3_exec(conn.driver->db, "INSERT INTO parent (id, name) VALUES (3, 'x');", nullptr,
                           nullptr, &error),
              SQLITE_OK);
    EXPECT_NE(std::string(error ? error : "").find("CHECK constraint failed"), std::string::npos);
    sqlite3_free(error);
}

TEST_F(SQLiteRoundTrip, ViewsAndDrops)
{
    conn.exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    auto view = conn.attach(conn.driver->get_new_view(conn.facade, "", "v\"1"));
    view->update_creation_statement("SELECT a FROM t WHERE a > 1");
    auto outcome = commit(conn);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.statements,
              (Statements{"CREATE VIEW \"v\"\"1\" AS SELECT a FROM t WHERE a > 1;"}));
    EXPECT_EQ(conn.read("SELECT * FROM \"v\"\"1\";"), (Rows{"2", "3"}));
    conn.section->children.clear();

    // The editor holds the stored definition: replaced as typed.
    auto stored = conn.add("v\"1", SQL_ITEM_TYPE_VIEW);
    stored->update_creation_statement(conn.read("SELECT sql FROM sqlite_master WHERE type = 'view';")[0]);
    stored->update_creation_statement("create view \"v\"\"1\" as SELECT a * 10 AS a FROM t");
    outcome = commit(conn);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(conn.read("SELECT * FROM \"v\"\"1\";"), (Rows{"10", "20", "30"}));
    stored->apply_committed_changes();

    // A bare query is wrapped.
    stored->update_creation_statement("SELECT a FROM t WHERE a = 3");
    outcome = commit(conn);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.statements.back(), "CREATE VIEW \"v\"\"1\" AS SELECT a FROM t WHERE a = 3;");
    EXPECT_EQ(conn.read("SELECT * FROM \"v\"\"1\";"), (Rows{"3"}));
    conn.section->children.clear();

    auto table = conn.add("t");
    auto dropped_view = conn.add("v\"1", SQL_ITEM_TYPE_VIEW);
    dropped_view->will_delete = true;
    table->will_delete = true;
    outcome = commit(conn);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.statements, (Statements{"DROP TABLE \"t\";", "DROP VIEW \"v\"\"1\";"}));
    EXPECT_EQ(conn.read("SELECT count(*) FROM sqlite_master;"), (Rows{"0"}));
}

TEST_F(SQLiteRoundTrip, MultiRowInsertRunsWithDeclaredDefaults)
{
    conn.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT DEFAULT 'it''s', pic BLOB, "
              "n REAL, at TEXT DEFAULT (datetime('now')), plain TEXT);");
    auto item = conn.add("t");
    conn.exec("INSERT INTO t (id) VALUES (0);");
    auto cols = conn.rows(item)[0]->cols;

    auto a = SQLRow::create_empty_row(cols);
    a->update(0, "1");
    a->update(1, "a'b");
    a->update_binary_hex(2, "ABCD");
    a->update(3, "");
    a->update_constant(4, "DEFAULT");
    a->update_constant(5, "DEFAULT");
    auto b = SQLRow::create_empty_row(cols);
    b->update(0, "2");
    b->update_constant(1, "DEFAULT");
    b->update(3, "2.5");
    const auto statements = conn.driver->get_insert_data_query(item, {a, b}, true);
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0],
              "INSERT INTO \"t\" (`id`, `name`, `pic`, `n`, `at`, `plain`) VALUES \n"
              "(1, 'a''b', X'ABCD', NULL, datetime('now'), NULL),\n"
              "(2, 'it''s', NULL, 2.5, NULL, NULL);");
    conn.exec(statements[0]);
    EXPECT_EQ(conn.read("SELECT id, name, hex(pic), n, at IS NOT NULL, plain FROM t ORDER BY id;"),
              (Rows{"0|it's||NULL|1|NULL", "1|a'b|ABCD|NULL|1|NULL", "2|it's||2.5|0|NULL"}));
}

// Emptying a table is a DELETE without WHERE (SQLite has no TRUNCATE).
TEST_F(SQLiteRoundTrip, TruncateEmptiesTheTable)
{
    conn.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y');");
    auto item = conn.add("t");
    item->will_truncate = true;
    auto outcome = commit(conn);
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.statements, (Statements{"DELETE FROM \"t\";"}));
    EXPECT_TRUE(conn.rows(item).empty());
}

// Statements that SQLite itself refuses: the commit fails cleanly and leaves
// the data as it was.
TEST_F(SQLiteRoundTrip, RefusedStatementsRollBack)
{
    conn.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT); INSERT INTO t VALUES (1, 'x');");
    auto item = conn.add("t");

    auto rows = conn.rows(item);
    rows[0]->update(1, "y");
    item->add_update(rows[0], SQL_ROW_TYPE_DATA);
    item->primary->update({"a"});
    auto outcome = commit(conn);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.statements.back(),
              "ALTER TABLE \"t\" DROP PRIMARY KEY, ADD PRIMARY KEY (\"a\");");
    EXPECT_EQ(conn.read("SELECT * FROM t;"), (Rows{"1|x"}));
    EXPECT_EQ(sqlite3_get_autocommit(conn.driver->db), 1);
}

TEST_F(SQLiteRoundTrip, ColumnDefinitionChangesAreRefusedNotLost)
{
    conn.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, n INT, s TEXT DEFAULT 'a');"
              "INSERT INTO t VALUES (1, 5, 'x');");
    struct Case {
        const char* field;
        const char* value;
        size_t row;
    };
    for (const Case c : {Case{"data_type", "TEXT", 1}, Case{"is_nullable", "NO", 1},
                         Case{"column_default", "'b'", 2}}) {
        SCOPED_TRACE(c.field);
        auto item = conn.add("t");
        auto columns = conn.driver->fetch_structure(conn.facade, item)->rows.value();
        columns[c.row]->update_name(c.field, c.value);
        item->add_update(columns[c.row], SQL_ROW_TYPE_STRUCTURE);
        auto renamed = columns[0];
        renamed->update_name("column_name", "key");
        item->add_update(renamed, SQL_ROW_TYPE_STRUCTURE);
        const auto outcome = commit(conn);
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.error.find("SQLite cannot change the type, nullability or default"),
                  std::string::npos)
            << outcome.error;
        // Nothing of the commit is applied, the rename included.
        EXPECT_EQ(conn.read("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('t');"),
                  (Rows{"id|INTEGER|0|NULL", "n|INT|0|NULL", "s|TEXT|0|'a'"}));
        EXPECT_EQ(sqlite3_get_autocommit(conn.driver->db), 1);
        conn.section->children.clear();
    }
}

} // namespace
} // namespace Ostrel
