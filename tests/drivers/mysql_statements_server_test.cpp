// The MySQL-family statements run on a real MariaDB server: tables are
// created, read through the driver, edits are staged on the rows and items
// it gives, the commit's statements are generated, run, and the catalog and
// rows are read back. DDL commits by itself on MariaDB, so each test works
// in a database of its own and drops it.

#include "drivers/mysql_statements.hpp"
#include "drivers/sql_check.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_helper_generate.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "drivers/sql_item.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "mysql_server_fixture.hpp"
#include "support/test_env.hpp"

#include <mysql.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
namespace H = Ostrel::SQLHelper;

using Test::MariaDB;
using Test::row_where;
using Test::Table;
using Test::Text;
using Setup = Test::Connected<Drivers::MariaDBDriver>;

#define SETUP(s, db)                                                                                       \
    OPEN_MARIADB(db);                                                                                      \
    CONNECT_DRIVER(s, Drivers::MariaDBDriver, db);

SQLStatementList generate(const Setup& s, const SQLItemList& items)
{
    std::optional<SQLLiteralError> error;
    auto statements = H::generate_queries_in_order(s.facade, items, nullptr, nullptr, &error);
    EXPECT_FALSE(error);
    return statements.value_or(SQLStatementList{});
}

TEST(MariaDBStatements, GridEditsReachExactlyTheEditedRows)
{
    SETUP(s, db);
    db.exec("CREATE TABLE items (id int PRIMARY KEY, name varchar(20), price decimal(6,2) NULL, flags bit(3),"
            " at datetime NULL, code binary(2), note varchar(10) DEFAULT 'dflt')");
    db.exec("INSERT INTO items VALUES (1, 'one', 1.50, b'001', '2020-01-01 00:00:00', X'0A0B', 'n1'),"
            " (2, 'two', 2.00, b'010', NULL, X'0C0D', 'n2'), (3, 'three', NULL, b'011', NULL, NULL, 'n3')");
    auto item = SQLItem::create(db.name, "items", SQL_ITEM_TYPE_TABLE, false, s.facade);
    item->primary = SQLPrimary::create({"id"}, "PRIMARY");

    auto page = s.driver->execute_query(s.facade, "SELECT * FROM items ORDER BY id");
    auto one = row_where(*page, "id", "1");
    one->update_name("name", "it's C:\\x");
    one->update_name("price", "");
    one->update_name("flags", "101");
    one->update_name("at", "now()");
    one->update_binary_hex(5, "FFEE");
    item->add_update(one, SQL_ROW_TYPE_DATA);
    auto two = row_where(*page, "id", "2");
    two->update_name("id", "20"); // the key itself changes
    two->update_name("name", "twenty");
    item->add_update(two, SQL_ROW_TYPE_DATA);
    auto three = row_where(*page, "id", "3");
    three->will_delete = true;
    item->add_update(three, SQL_ROW_TYPE_DATA);

    auto fresh = SQLRow::create_empty_row(page->columns);
    for (const auto& [index, field] : fresh->fields)
        field->set_constant("DEFAULT");
    fresh->update_name("id", "4");
    fresh->update_name("name", "new");
    item->add_insert(fresh, SQL_ROW_TYPE_DATA);

    db.exec_all(generate(s, {item}));
    EXPECT_EQ(db.query("SELECT id, name, price, BIN(flags), at >= NOW() - INTERVAL 1 DAY, HEX(code), note"
                       " FROM items ORDER BY id"),
              (Table{{"1", "it's C:\\x", Text(), "101", "1", "FFEE", "n1"},
                     {"4", "new", Text(), Text(), Text(), Text(), "dflt"},
                     {"20", "twenty", "2.00", "10", Text(), "0C0D", "n2"}}));
}

TEST(MariaDBStatements, RowsOfATableWithoutKeyChangeOneAtATime)
{
    SETUP(s, db);
    db.exec("CREATE TABLE dup (a int, b varchar(5))");
    db.exec("INSERT INTO dup VALUES (1, 'x'), (1, 'x'), (2, 'y')");
    auto item = SQLItem::create(db.name, "dup", SQL_ITEM_TYPE_TABLE, false, s.facade);
    auto page = s.driver->execute_query(s.facade, "SELECT * FROM dup");
    auto first = (*page->rows)[0];
    first->update_name("b", "z");
    item->add_update(first, SQL_ROW_TYPE_DATA);
    db.exec_all(generate(s, {item}));
    EXPECT_EQ(db.query("SELECT a, b FROM dup ORDER BY a, b"), (Table{{"1", "x"}, {"1", "z"}, {"2", "y"}}));

    auto again = s.driver->execute_query(s.facade, "SELECT * FROM dup ORDER BY b");
    auto item2 = SQLItem::create(db.name, "dup", SQL_ITEM_TYPE_TABLE, false, s.facade);
    auto x = row_where(*again, "b", "x");
    x->will_delete = true;
    item2->add_update(x, SQL_ROW_TYPE_DATA);
    db.exec_all(generate(s, {item2}));
    EXPECT_EQ(db.query("SELECT a, b FROM dup ORDER BY a, b"), (Table{{"1", "z"}, {"2", "y"}}));
}

// The table's checks as the driver reads them from the server.
std::vector<std::shared_ptr<SQLCheck>> checks_of(const Setup& s, const std::shared_ptr<SQLItem>& item)
{
    return s.driver->table_checks(s.facade, item);
}

// A grid row of a new table: numbers for each column of `names`.
std::shared_ptr<SQLRow> new_table_row(const std::vector<std::string>& names, const std::vector<Text>& values)
{
    auto cols = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < names.size(); ++i)
        cols->push_back(SQLColumn::create(names[i], static_cast<int32_t>(i), 0, 8, "number", "", ""));
    auto row = SQLRow::create_empty_row(cols);
    for (size_t i = 0; i < values.size(); ++i)
        row->update(static_cast<int>(i), values[i]);
    return row;
}

void add_column(const std::shared_ptr<SQLItem>& table, const std::string& name, const std::string& type,
                const std::string& nullable)
{
    auto row = SQLRow::create_empty_row(table->will_insert_columns.front()->cols);
    row->update_name("column_name", name);
    row->update_name("data_type", type);
    row->update_name("is_nullable", nullable);
    table->add_insert(row, SQL_ROW_TYPE_STRUCTURE);
}

TEST(MariaDBStatements, NewTablesWithRowsAndMutualForeignKeys)
{
    SETUP(s, db);
    auto parents = s.driver->get_new_item(s.facade, db.name, "parents");
    auto children = s.driver->get_new_item(s.facade, db.name, "children");
    add_column(parents, "favourite", "bigint unsigned", "YES");
    add_column(children, "parent_id", "bigint unsigned", "NO");
    add_column(children, "qty", "int", "YES");
    children->will_insert_columns.back()->update_name("check", "qty > 0");

    auto to_child = SQLForeignKey::create("", db.name, "children", {"id"}, db.name, "parents", {"favourite"},
                                          "NO ACTION", "SET NULL");
    to_child->set_will_insert(true);
    parents->foreign_keys.push_back(to_child);
    auto to_parent = SQLForeignKey::create("", db.name, "parents", {"id"}, db.name, "children", {"parent_id"},
                                           "CASCADE", "CASCADE");
    to_parent->set_will_insert(true);
    children->foreign_keys.push_back(to_parent);

    // Rows that refer to each other: only possible while the keys wait.
    parents->add_insert(new_table_row({"id", "favourite"}, {"1", "7"}), SQL_ROW_TYPE_DATA);
    children->add_insert(new_table_row({"id", "parent_id"}, {"7", "1"}), SQL_ROW_TYPE_DATA);

    const auto statements = generate(s, {parents, children});
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements.front().rfind("CREATE TABLE", 0), 0u);
    db.exec_all(statements);

    EXPECT_EQ(db.query("SELECT p.id, c.id FROM parents p JOIN children c ON c.id = p.favourite AND c.parent_id = p.id"),
              (Table{{"1", "7"}}));
    auto loaded = SQLItem::create(db.name, "children", SQL_ITEM_TYPE_TABLE, false, s.facade);
    s.driver->load_table_foreign_key(loaded);
    ASSERT_EQ(loaded->foreign_keys.size(), 1u);
    const auto& key = *loaded->foreign_keys.front();
    EXPECT_EQ(key.parent_name, "parents");
    EXPECT_EQ(key.parent_schema, db.name);
    EXPECT_EQ(key.child_columns, (std::vector<std::string>{"parent_id"}));
    EXPECT_EQ(key.parent_columns, (std::vector<std::string>{"id"}));
    EXPECT_EQ(key.on_delete, "CASCADE");
    EXPECT_EQ(key.on_update, "CASCADE");
    auto parent_item = SQLItem::create(db.name, "parents", SQL_ITEM_TYPE_TABLE, false, s.facade);
    s.driver->load_table_foreign_key(parent_item);
    ASSERT_EQ(parent_item->foreign_keys.size(), 1u);
    EXPECT_EQ(parent_item->foreign_keys.front()->on_delete, "SET NULL");
    EXPECT_EQ(parent_item->foreign_keys.front()->on_update, "NO ACTION");

    // The check of the new column is there, and the cascade works.
    db.exec("DELETE FROM parents WHERE id = 1");
    EXPECT_TRUE(db.query("SELECT * FROM children").empty());
    auto checks = checks_of(s, children);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks.front()->definition, "`qty` > 0");
}

// The structure rows of a table as the driver reads them.
std::shared_ptr<SQLResult> structure_of(const Setup& s, const std::shared_ptr<SQLItem>& item)
{
    return s.driver->fetch_structure(s.facade, item);
}

TEST(MariaDBStatements, StructureIndexesChecksTriggersAndRename)
{
    SETUP(s, db);
    db.exec("CREATE TABLE t (id int NOT NULL, a varchar(10) DEFAULT 'it''s' COMMENT 'the ''a''', b int DEFAULT NULL,"
            " c int, k int NULL, PRIMARY KEY (id), KEY ix_b (b), CONSTRAINT c_b CHECK (b < 100))");
    db.exec("CREATE TABLE parent (id int PRIMARY KEY)");
    db.exec("CREATE TRIGGER tr_old BEFORE INSERT ON t FOR EACH ROW SET NEW.c = 1");
    auto item = SQLItem::create(db.name, "t", SQL_ITEM_TYPE_TABLE, false, s.facade);
    item->primary = SQLPrimary::create({"id"}, "PRIMARY");
    s.driver->load_table_foreign_key(item);
    EXPECT_TRUE(item->foreign_keys.empty());

    auto structure = structure_of(s, item);
    ASSERT_EQ(structure->rows->size(), 5u);
    auto a = row_where(*structure, "column_name", "a");
    a->update_name("column_name", "a2");
    item->add_update(a, SQL_ROW_TYPE_STRUCTURE);
    auto b = row_where(*structure, "column_name", "b");
    b->update_name("data_type", "bigint(20)");
    b->update_name("ordinal_position", "1");
    b->after_column = "";
    item->add_update(b, SQL_ROW_TYPE_STRUCTURE);
    auto c = row_where(*structure, "column_name", "c");
    c->will_delete = true;
    item->add_update(c, SQL_ROW_TYPE_STRUCTURE);
    auto d = SQLRow::create_empty_row(structure->columns);
    d->update_name("column_name", "d");
    d->update_name("data_type", "int(11)");
    d->update_name("is_nullable", "NO");
    d->update_name("column_default", "5");
    d->update_name("comment", "new");
    d->after_column = "id";
    item->add_insert(d, SQL_ROW_TYPE_STRUCTURE);
    item->primary->update({"id", "d"});

    // Indexes: drop ix_b, add an unnamed unique prefix index.
    auto indexes = s.driver->fetch_index(s.facade, item);
    auto ix_b = row_where(*indexes, "index_name", "ix_b");
    ix_b->will_delete = true;
    item->add_update(ix_b, SQL_ROW_TYPE_INDEX);
    auto fresh_index = SQLRow::create_empty_row(indexes->columns);
    fresh_index->update_name("column_name", "a2(5)");
    fresh_index->update_name("is_unique", "TRUE");
    item->add_insert(fresh_index, SQL_ROW_TYPE_INDEX);

    // A new foreign key on k.
    auto key = SQLForeignKey::create("", db.name, "parent", {"id"}, db.name, "t", {"k"}, "NO ACTION", "SET NULL");
    key->set_will_insert(true);
    item->foreign_keys.push_back(key);

    // Checks: drop c_b, add a named one.
    auto checks = SQLCheck::checks_result(checks_of(s, item), s.facade);
    ASSERT_EQ(checks->rows->size(), 1u);
    auto c_b = checks->rows->front();
    c_b->will_delete = true;
    item->add_update(c_b, SQL_ROW_TYPE_CHECK);
    auto positive = SQLRow::create_empty_row(checks->columns);
    positive->update_name("check_name", "d positive");
    positive->update_name("definition", "d > 0");
    item->add_insert(positive, SQL_ROW_TYPE_CHECK);

    // Triggers: replace the old one, add another.
    auto triggers = s.driver->execute_query(s.facade, s.driver->table_triggers_query(item));
    auto tr_old = row_where(*triggers, "name", "tr_old");
    tr_old->update_name("name", "tr_new");
    tr_old->update_name("statement", "SET NEW.d = 9");
    item->add_update(tr_old, SQL_ROW_TYPE_TRIGGER);

    item->update_name("t renamed");
    item->update_comment("table's comment");

    db.exec_all(generate(s, {item}));

    EXPECT_EQ(db.query("SELECT column_name, column_type, is_nullable, column_default, column_comment FROM "
                       "information_schema.columns WHERE table_schema = " + H::add_single_quote(db.name) +
                       " AND table_name = 't renamed' ORDER BY ordinal_position"),
              (Table{{"b", "bigint(20)", "YES", "NULL", ""},
                     {"id", "int(11)", "NO", Text(), ""},
                     {"d", "int(11)", "NO", "5", "new"},
                     {"a2", "varchar(10)", "YES", "'it''s'", "the 'a'"},
                     {"k", "int(11)", "YES", "NULL", ""}}));
    EXPECT_EQ(db.query("SELECT index_name, non_unique, column_name, sub_part FROM information_schema.statistics"
                       " WHERE table_schema = " + H::add_single_quote(db.name) +
                       " AND table_name = 't renamed' AND index_name <> 'k' ORDER BY index_name, seq_in_index"),
              (Table{{"PRIMARY", "0", "id", Text()}, {"PRIMARY", "0", "d", Text()},
                     {"t_a2_5_idx", "0", "a2", "5"}}));
    EXPECT_EQ(db.query("SELECT CONSTRAINT_NAME, CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS WHERE "
                       "CONSTRAINT_SCHEMA = " + H::add_single_quote(db.name)),
              (Table{{"d positive", "`d` > 0"}}));
    EXPECT_EQ(db.query("SELECT trigger_name, action_statement FROM information_schema.triggers WHERE "
                       "event_object_schema = " + H::add_single_quote(db.name)),
              (Table{{"tr_new", "SET NEW.d = 9"}}));
    EXPECT_EQ(db.query("SELECT table_comment FROM information_schema.tables WHERE table_schema = " +
                       H::add_single_quote(db.name) + " AND table_name = 't renamed'"),
              (Table{{"table's comment"}}));

    auto renamed = SQLItem::create(db.name, "t renamed", SQL_ITEM_TYPE_TABLE, false, s.facade);
    s.driver->load_table_foreign_key(renamed);
    ASSERT_EQ(renamed->foreign_keys.size(), 1u);
    EXPECT_EQ(renamed->foreign_keys.front()->child_columns, (std::vector<std::string>{"k"}));
    EXPECT_EQ(renamed->foreign_keys.front()->on_delete, "SET NULL");

    // The structure shows the key, and dropping it through the item works.
    auto shown = structure_of(s, renamed);
    EXPECT_EQ(row_where(*shown, "column_name", "k")->raw_name("foreign_key"), Text("parent(id)"));
    renamed->foreign_keys.front()->set_will_delete(true);
    db.exec_all(generate(s, {renamed}));
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE "
                       "CONSTRAINT_SCHEMA = " + H::add_single_quote(db.name)),
              (Table{{"0"}}));
}

TEST(MariaDBStatements, TruncateCloneDropViewsAndRoutines)
{
    SETUP(s, db);
    db.exec("CREATE TABLE src (id int PRIMARY KEY, v varchar(5))");
    db.exec("INSERT INTO src VALUES (1, 'a'), (2, 'b')");
    db.exec("CREATE TABLE gone (id int)");
    db.exec("CREATE VIEW v AS SELECT id FROM src");
    db.exec("CREATE FUNCTION f() RETURNS int RETURN 1");

    auto src = SQLItem::create(db.name, "src", SQL_ITEM_TYPE_TABLE, false, s.facade);
    src->will_clone = true;
    src->will_clone_with_name = "copy`1";
    src->will_clone_with_data = true;
    db.exec_all(generate(s, {src}));
    EXPECT_EQ(db.query("SELECT id, v FROM `copy``1` ORDER BY id"), (Table{{"1", "a"}, {"2", "b"}}));

    auto copy = SQLItem::create(db.name, "copy`1", SQL_ITEM_TYPE_TABLE, false, s.facade);
    copy->will_truncate = true;
    auto gone = SQLItem::create(db.name, "gone", SQL_ITEM_TYPE_TABLE, false, s.facade);
    gone->will_delete = true;
    gone->will_ignore_foreign_key = true;
    auto view = SQLItem::create(db.name, "v", SQL_ITEM_TYPE_VIEW, false, s.facade);
    view->update_creation_statement("SELECT id FROM src");
    view->update_creation_statement("SELECT id, v FROM src WHERE id > 1;");
    auto function = SQLItem::create(db.name, "f", SQL_ITEM_TYPE_FUNCTION, false, s.facade);
    function->update_creation_statement("CREATE FUNCTION f() RETURNS int RETURN 1");
    function->update_creation_statement("CREATE FUNCTION f() RETURNS int RETURN 2");
    db.exec_all(generate(s, {copy, gone, view, function}));

    EXPECT_TRUE(db.query("SELECT * FROM `copy``1`").empty());
    EXPECT_EQ(db.query("SELECT table_name FROM information_schema.tables WHERE table_schema = " +
                       H::add_single_quote(db.name) + " ORDER BY table_name"),
              (Table{{"copy`1"}, {"src"}, {"v"}}));
    EXPECT_EQ(db.query("SELECT * FROM v"), (Table{{"2", "b"}}));
    EXPECT_EQ(db.query("SELECT f()"), (Table{{"2"}}));

    // Definitions as the server shows them.
    auto definition = s.driver->fetch_definition(function);
    ASSERT_EQ(definition.size(), 1u);
    EXPECT_NE(definition.front().find("RETURN 2"), std::string::npos);
    EXPECT_EQ(definition.front().back(), ';');
    auto table_text = s.driver->fetch_definition(src);
    ASSERT_EQ(table_text.size(), 1u);
    EXPECT_EQ(table_text.front().rfind("CREATE TABLE `src`", 0), 0u);

    // A new view.
    auto fresh = s.driver->get_new_view(s.facade, db.name, "w");
    fresh->update_creation_statement("SELECT 1 AS one");
    db.exec_all(generate(s, {fresh}));
    EXPECT_EQ(db.query("SELECT one FROM w"), (Table{{"1"}}));
}

} // namespace
