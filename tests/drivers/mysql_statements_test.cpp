// Exact statement texts of the MySQL and MariaDB drivers.

#include "drivers/mysql_statements.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_result.hpp"
#include "mysql_test_driver.hpp"
#include "sql_item_fixture.hpp"
#include "warning_capture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;
using Ostrel::Test::MariaDBTestDriver;
using Ostrel::Test::MySQLTestDriver;
namespace T = Ostrel::Test;
using Text = std::optional<std::string>;

std::shared_ptr<SQLColumn> column(const std::string& name, int32_t index, const std::string& type,
                                  int32_t type_id = 253)
{
    return SQLColumn::create(name, index, 0, type_id, type, "", "items");
}

// The columns id (number), name (text), price (number), at (datetime).
std::shared_ptr<SQLColumnList> item_columns()
{
    return std::make_shared<SQLColumnList>(SQLColumnList{column("id", 0, "number", 3), column("name", 1, "varchar"),
                                                         column("price", 2, "number", 246),
                                                         column("at", 3, "datetime", 12)});
}

std::shared_ptr<SQLItem> shop_items()
{
    auto item = T::make_item("items", SQL_ITEM_TYPE_TABLE, false, "shop");
    item->primary = SQLPrimary::create({"id"}, "PRIMARY");
    return item;
}

// A structure row with the named fields of a MySQL structure result.
std::shared_ptr<SQLRow> structure_row(const std::vector<std::pair<std::string, Text>>& fields)
{
    auto cols = std::make_shared<SQLColumnList>();
    for (size_t i = 0; i < fields.size(); ++i)
        cols->push_back(column(fields[i].first, static_cast<int32_t>(i), "varchar"));
    std::vector<Text> values;
    for (const auto& f : fields)
        values.push_back(f.second);
    return T::make_row(cols, values);
}

TEST(MySQLStatements, OperatorsAndConditions)
{
    MySQLTestDriver my;
    MariaDBTestDriver maria;
    const auto ops = my.get_operators();
    ASSERT_EQ(ops.size(), 21u);
    EXPECT_EQ(ops.front(), "=");
    EXPECT_EQ(ops.back(), "Has suffix");
    EXPECT_EQ(maria.get_operators(), ops);

    auto integer = column("n", 0, "number", 3);
    auto bit = column("b", 0, "bit", 16);
    auto geometry = column("g", 0, "geometry", 255);
    auto binary = column("x", 0, "binary", 254);
    struct Case {
        std::shared_ptr<SQLColumn> col;
        std::string name, op, val, expected;
    };
    const Case cases[] = {
        {nullptr, "name", "=", "O'Brien", "`name` = 'O''Brien'"},
        {nullptr, "name", "=", "C:\\dir", "`name` = 'C:\\\\dir'"},
        // Pattern characters typed by the user match themselves; a backslash
        // is doubled twice (once for the literal, once for LIKE).
        {nullptr, "name", "Contains", "C:\\dir", "`name` LIKE '%C:\\\\\\\\dir%'"},
        {nullptr, "name", "Contains", "50%_", "`name` LIKE '%50\\\\%\\\\_%'"},
        {nullptr, "name", "Contains", "\\' OR 1=1 -- ", "`name` LIKE '%\\\\\\\\'' OR 1=1 -- %'"},
        {nullptr, "name", "Not contains", "a'b", "`name` NOT LIKE '%a''b%'"},
        {nullptr, "name", "Has prefix", "ab", "`name` LIKE 'ab%'"},
        {nullptr, "name", "Has suffix", "ab", "`name` LIKE '%ab'"},
        // Lists and bounds are split and every item quoted.
        {nullptr, "n", "IN", "1, 2", "`n` IN ('1', '2')"},
        {nullptr, "n", "NOT IN", " (1,2) ", "`n` NOT IN ('1', '2')"},
        {nullptr, "n", "IN", "'a,b', 'it''s', \"q\"", "`n` IN ('a,b', 'it''s', 'q')"},
        {nullptr, "n", "IN", "1) OR (1=1", "`n` IN ('1) OR (1=1')"},
        {nullptr, "n", "IN", "", "`n` IN ()"},
        {nullptr, "n", "NOT BETWEEN", "1 AND 5", "`n` NOT BETWEEN '1' AND '5'"},
        {nullptr, "d", "BETWEEN", "'2020-01-01' and '2020-12-31'", "`d` BETWEEN '2020-01-01' AND '2020-12-31'"},
        {nullptr, "n", "BETWEEN", "1 OR 1=1", "`n` BETWEEN '1 OR 1=1'"},
        {nullptr, "n", "NULL", "ignored", "`n` IS NULL"},
        {nullptr, "n", "NOT NULL", "", "`n` IS NOT NULL"},
        {nullptr, "a`b", "=", "1", "`a``b` = '1'"},
        {binary, "x", "=", "x'0a'", "`x` = X'0A'"},
        {binary, "x", "=", "0a", "`x` = X'0A'"},
        {bit, "b", "=", "101", "`b` = b'101'"},
        {bit, "b", "=", "1' OR '1", "`b` = '1'' OR ''1'"},
        {binary, "x", "=", "0g", "`x` = '0g'"},
        {binary, "x", "=", "x'0a' OR 1", "`x` = 'x''0a'' OR 1'"},
        {geometry, "g", "=", "POINT(1 2)", "`g` = ST_GeomFromText('POINT(1 2)')"},
        {integer, "n", ">", "10", "`n` > '10'"},
        {nullptr, "n", "~~", "1", "`n` ~~ '1'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(my.get_condition(c.col, c.name, c.op, c.val), c.expected) << c.op << " " << c.val;
        EXPECT_EQ(maria.get_condition(c.col, c.name, c.op, c.val), c.expected) << c.op << " " << c.val;
    }
    T::WarningCapture warnings;
    EXPECT_EQ(my.get_condition(nullptr, "n", "=", std::nullopt), "");
    EXPECT_TRUE(warnings.single_message_contains("val != NULL"));
}

TEST(MySQLStatements, UpdatesAndDeletesAddressTheLoadedKey)
{
    MySQLTestDriver driver;
    auto item = shop_items();
    auto cols = item_columns();
    auto row = T::make_row(cols, {"7", "old", "4", "2024-01-01 00:00:00"});
    row->update(2, "5");
    row->update(1, "x");
    EXPECT_EQ(driver.get_update_data_query(item, {row}),
              (SQLStatementList{"UPDATE `shop`.`items` SET `name` = 'x',`price` = 5 WHERE `id` = 7;"}));

    row->update(0, "8");
    EXPECT_EQ(driver.get_update_data_query(item, {row}),
              (SQLStatementList{"UPDATE `shop`.`items` SET `id` = 8,`name` = 'x',`price` = 5 WHERE `id` = 7;"}));

    row->will_delete = true;
    auto added = T::make_row(cols, {"9", "n", "1", Text()});
    added->will_insert = true;
    EXPECT_EQ(driver.get_update_data_query(item, {row, added}),
              (SQLStatementList{"DELETE FROM `shop`.`items` WHERE `id` = 7;"}));

    // Values: cleared number, now(), a date, quotes and backslashes, NULL, a constant.
    auto values = T::make_row(cols, {"1", "a", "2", "2020-01-01 00:00:00"});
    values->update(1, "it's C:\\x");
    values->update(2, "");
    values->update(3, "now()");
    EXPECT_EQ(driver.get_update_data_query(item, {values}).front(),
              "UPDATE `shop`.`items` SET `name` = 'it''s C:\\\\x',`price` = NULL,`at` = now() WHERE `id` = 1;");
    values->update(3, "2024-01-01 10:00");
    values->update(1, std::nullopt);
    values->update_constant(2, "price + 1");
    EXPECT_EQ(driver.get_update_data_query(item, {values}).front(),
              "UPDATE `shop`.`items` SET `name` = NULL,`price` = price + 1,`at` = '2024-01-01 10:00' WHERE `id` = 1;");
}

TEST(MySQLStatements, TablesWithoutKeyMatchEveryValueAndChangeOneRow)
{
    MariaDBTestDriver driver;
    auto item = T::make_item("log", SQL_ITEM_TYPE_TABLE, false, "shop");
    auto cols = item_columns();
    auto row = T::make_row(cols, {"3", "a'b", Text(), "2020-01-01"});
    row->update(1, "c");
    EXPECT_EQ(driver.get_update_data_query(item, {row}),
              (SQLStatementList{"UPDATE `shop`.`log` SET `name` = 'c' WHERE `id` = 3 AND `name` = 'a''b' AND "
                                "`price` IS NULL AND `at` = '2020-01-01' LIMIT 1;"}));
    row->will_delete = true;
    EXPECT_EQ(driver.get_update_data_query(item, {row}),
              (SQLStatementList{"DELETE FROM `shop`.`log` WHERE `id` = 3 AND `name` = 'a''b' AND "
                                "`price` IS NULL AND `at` = '2020-01-01' LIMIT 1;"}));
}

TEST(MySQLStatements, BitBinaryAndHexValues)
{
    MySQLTestDriver driver;
    auto item = T::make_item("t", SQL_ITEM_TYPE_TABLE, false, "s");
    item->primary = SQLPrimary::create({"k"}, "PRIMARY");
    auto cols = std::make_shared<SQLColumnList>(
        SQLColumnList{column("k", 0, "binary", 254), column("b", 1, "bit", 16), column("h", 2, "varchar")});
    (*cols)[0]->mysql_binary = true;
    auto row = T::make_row(cols, {"0A1B", "1", "x"});
    row->field(0)->mysql_binary = true;
    row->field(0)->type = SQL_FIELD_TYPE_HEX;
    row->update(1, "101");
    row->update_binary_hex(0, "FF");
    EXPECT_EQ(driver.get_update_data_query(item, {row}).front(),
              "UPDATE `s`.`t` SET `k` = X'FF',`b` = b'101' WHERE `k` = X'0A1B';");

    // A hexadecimal key that is not a binary field.
    auto plain = T::make_row(cols, {"x'ab'", "1", "x"});
    plain->field(0)->type = SQL_FIELD_TYPE_HEX;
    plain->update(2, "y");
    EXPECT_EQ(driver.get_update_data_query(item, {plain}).front(),
              "UPDATE `s`.`t` SET `h` = 'y' WHERE `k` = X'AB';");
}

TEST(MySQLStatements, InsertsOfBothDrivers)
{
    MySQLTestDriver my;
    MariaDBTestDriver maria;
    auto item = T::make_item("t", SQL_ITEM_TYPE_TABLE, false, "s");
    auto cols = std::make_shared<SQLColumnList>(SQLColumnList{column("n", 0, "number", 3), column("v", 1, "text")});
    auto one = T::make_row(cols, {"1", "x"});
    auto two = T::make_row(cols, {"2", "y"});
    auto gone = T::make_row(cols, {"3", "z"});
    gone->will_delete = true;

    EXPECT_EQ(my.get_insert_data_query(item, {one}, false), (SQLStatementList{"INSERT INTO `t` (`n`, `v`) VALUES (1, 'x');"}));
    EXPECT_EQ(maria.get_insert_data_query(item, {one}, false), (SQLStatementList{"INSERT INTO `t` (`n`,`v`) VALUES (1,'x');"}));
    for (SQLProtocol* d : std::initializer_list<SQLProtocol*>{&my, &maria}) {
        EXPECT_EQ(d->get_insert_data_query(item, {one, gone, two}, false),
                  (SQLStatementList{"INSERT INTO `t` (`n`, `v`) VALUES \n(1, 'x'),\n(2, 'y');"}));
        EXPECT_TRUE(d->get_insert_data_query(item, {gone}, true).empty());
        EXPECT_TRUE(d->get_insert_data_query(item, {gone, gone}, true).empty());
        EXPECT_TRUE(d->get_insert_data_query(item, {}, true).empty());
    }

    // A new grid row whose only touched cell is v: the default is left out.
    auto fresh = SQLRow::create_empty_row(cols);
    fresh->field(0)->set_constant("DEFAULT");
    fresh->field(1)->set_constant("DEFAULT");
    fresh->update(1, "x");
    EXPECT_EQ(my.get_grid_insert_queries(item, {fresh, gone}, true),
              (SQLStatementList{"INSERT INTO `s`.`t` (`v`) VALUES ('x');"}));
    EXPECT_EQ(maria.get_grid_insert_queries(item, {fresh}, true),
              (SQLStatementList{"INSERT INTO `s`.`t` (`v`) VALUES ('x');"}));
    // Kept in a single-row insert: MySQL writes the default cell from its
    // value, MariaDB lists only the touched cells of a new row.
    EXPECT_EQ(my.get_insert_data_query(item, {fresh}, false),
              (SQLStatementList{"INSERT INTO `t` (`n`, `v`) VALUES (NULL, 'x');"}));
    EXPECT_EQ(maria.get_insert_data_query(item, {fresh}, false),
              (SQLStatementList{"INSERT INTO `t` (`v`) VALUES ('x');"}));

    // Empty and NaN numbers.
    auto nan = T::make_row(cols, {"NaN", ""});
    EXPECT_EQ(my.get_insert_data_query(item, {nan}, false).front(), "INSERT INTO `t` (`n`, `v`) VALUES ('NaN', '');");
    EXPECT_EQ(maria.get_insert_data_query(item, {nan}, false).front(), "INSERT INTO `t` (`n`,`v`) VALUES (NULL,'');");
    auto empty = T::make_row(cols, {"", ""});
    EXPECT_EQ(my.get_insert_data_query(item, {empty}, false).front(), "INSERT INTO `t` (`n`, `v`) VALUES (NULL, '');");

    T::WarningCapture warnings;
    EXPECT_TRUE(my.get_update_data_query(nullptr, {one}).empty());
    EXPECT_TRUE(warnings.single_message_contains("item != NULL"));
}

TEST(MySQLStatements, DefaultWordsOfAColumnDefinition)
{
    using S = std::vector<std::pair<std::string, Text>>;
    namespace M = Drivers::MySQLStatements;
    struct Case {
        S fields;
        std::string mysql;
        std::string mariadb;
    };
    const Case cases[] = {
        {{{"is_nullable", "YES"}, {"column_default", Text()}, {"data_type", "int(11)"}}, "NULL ", "NULL "},
        {{{"is_nullable", "NO"}, {"column_default", "0"}, {"data_type", "int(11)"}}, "NOT NULL DEFAULT '0' ",
         "NOT NULL DEFAULT '0' "},
        {{{"is_nullable", "YES"}, {"column_default", "CURRENT_TIMESTAMP"}, {"data_type", "datetime"}},
         "NULL DEFAULT CURRENT_TIMESTAMP ", "NULL DEFAULT CURRENT_TIMESTAMP "},
        {{{"is_nullable", "NO"}, {"column_default", "auto_increment"}}, "NOT NULL AUTO_INCREMENT ",
         "NOT NULL AUTO_INCREMENT "},
        {{{"is_nullable", "NO"}, {"column_default", "NULL"}}, "NOT NULL ", "NOT NULL "},
        {{{"is_nullable", "no"}, {"column_default", Text()}}, "NOT NULL ", "NULL "},
        {{{"column_default", "b'1'"}, {"data_type", "bit(1)"}}, "NULL DEFAULT b'1' ", "NULL DEFAULT b'1' "},
    };
    for (const auto& c : cases) {
        auto row = structure_row(c.fields);
        EXPECT_EQ(M::get_default_op(*row, {M::Flavor::MYSQL, ""}), c.mysql);
        EXPECT_EQ(M::get_default_op(*row, {M::Flavor::MARIADB, ""}), c.mariadb);
    }
    // A MariaDB server's catalog prints defaults as SQL.
    auto quoted = structure_row({{"is_nullable", "YES"}, {"column_default", "'it''s'"}, {"data_type", "varchar(9)"}});
    EXPECT_EQ(M::get_default_op(*quoted, {M::Flavor::MARIADB, "MariaDB 10.11.6"}), "NULL DEFAULT 'it''s' ");
    auto null_word = structure_row({{"is_nullable", "YES"}, {"column_default", "NULL"}, {"data_type", "int(11)"}});
    EXPECT_EQ(M::get_default_op(*null_word, {M::Flavor::MYSQL, "MariaDB 10.11.6"}), "NULL ");
    // A default chosen as an expression.
    auto expression = structure_row({{"is_nullable", "NO"}, {"column_default", Text()}, {"data_type", "datetime"}});
    expression->update_constant(1, "CURRENT_TIMESTAMP");
    EXPECT_EQ(M::get_default_op(*expression, {M::Flavor::MYSQL, ""}), "NOT NULL DEFAULT CURRENT_TIMESTAMP ");
}

TEST(MySQLStatements, NamesDropTruncateAndClone)
{
    namespace M = Drivers::MySQLStatements;
    auto item = T::make_item("it`ems", SQL_ITEM_TYPE_TABLE, false, "shop");
    item->update_name("items2");
    EXPECT_EQ(M::name_for_insert_query(*item, false), "`it``ems`");
    EXPECT_EQ(M::name_for_insert_query(*item, true), "`shop`.`it``ems`");
    EXPECT_EQ(M::edited_name_for_query(*item), "`shop`.`items2`");

    MySQLTestDriver driver;
    auto table = T::make_item("t", SQL_ITEM_TYPE_TABLE, false, "s");
    EXPECT_EQ(driver.get_drop_item_query(table), (SQLStatementList{"DROP TABLE `s`.`t`;"}));
    table->will_cascade = true;
    EXPECT_EQ(driver.get_drop_item_query(table), (SQLStatementList{"DROP TABLE `s`.`t` CASCADE;"}));
    table->will_ignore_foreign_key = true;
    EXPECT_EQ(driver.get_drop_item_query(table),
              (SQLStatementList{"SET FOREIGN_KEY_CHECKS=0;", "DROP TABLE `s`.`t`;", "SET FOREIGN_KEY_CHECKS=1;"}));
    for (auto type : {SQL_ITEM_TYPE_VIEW, SQL_ITEM_TYPE_PROCEDURE, SQL_ITEM_TYPE_FUNCTION}) {
        auto other = T::make_item("o", type, false, "s");
        other->will_cascade = other->will_ignore_foreign_key = true;
        EXPECT_EQ(driver.get_drop_item_query(other), (SQLStatementList{"DROP " + other->type_string() + " `s`.`o`;"}));
        EXPECT_TRUE(driver.get_truncate_item_query(other).empty());
    }
    EXPECT_EQ(driver.get_truncate_item_query(table), (SQLStatementList{"TRUNCATE TABLE `s`.`t`;"}));
    table->will_clone_with_name = "t copy";
    EXPECT_EQ(driver.get_clone_item_query(table), (SQLStatementList{"CREATE TABLE `s`.`t copy` LIKE `s`.`t`;"}));
    table->will_clone_with_data = true;
    EXPECT_EQ(driver.get_clone_item_query(table),
              (SQLStatementList{"CREATE TABLE `s`.`t copy` LIKE `s`.`t`;", "INSERT INTO `s`.`t copy` SELECT * FROM `s`.`t`;"}));
}

std::shared_ptr<SQLRow> mysql_structure_row(Text name, Text type, Text nullable, Text def, Text extra, Text comment)
{
    return structure_row({{"#", "2"},
                          {"column_name", name},
                          {"data_type", type},
                          {"is_nullable", nullable},
                          {"column_default", def},
                          {"extra", extra},
                          {"foreign_key", ""},
                          {"comment", comment}});
}

TEST(MySQLStatements, ColumnStatements)
{
    MySQLTestDriver driver;
    auto item = T::make_item("t", SQL_ITEM_TYPE_TABLE, false, "s");
    item->update_name("t2");

    auto renamed = mysql_structure_row("a", "int(11)", "YES", Text(), "", "it's");
    renamed->update_name("column_name", "b");
    renamed->after_column = "x"; // position not edited: no placement
    auto moved = mysql_structure_row("m", "varchar(5)", "NO", Text(), "DEFAULT_GENERATED on update CURRENT_TIMESTAMP", Text());
    moved->update_name("#", "1");
    moved->after_column = "";
    auto dropped = mysql_structure_row("d`d", "int", "YES", Text(), "", "");
    dropped->will_delete = true;
    item->will_update_columns = {renamed, moved, dropped};

    auto added = mysql_structure_row("n", "text", "YES", Text(), "DEFAULT_GENERATED", Text());
    added->will_insert = true;
    added->after_column = "b";
    auto first = mysql_structure_row("f", "int", "NO", "auto_increment", "auto_increment", "");
    first->will_insert = true;
    first->after_column = "";
    item->will_insert_columns = {added, first};

    EXPECT_EQ(driver.get_alter_item_query(item),
              (SQLStatementList{
                  "ALTER TABLE `s`.`t` CHANGE `a` `b` int(11)  NULL  COMMENT 'it''s';",
                  "ALTER TABLE `s`.`t` CHANGE `m` `m` varchar(5)  NOT NULL  on update CURRENT_TIMESTAMP COMMENT '' FIRST;",
                  "ALTER TABLE `s`.`t` DROP COLUMN `d``d`;",
                  "ALTER TABLE `s`.`t` ADD COLUMN `n` text  NULL  COMMENT '' AFTER `b`;",
                  "ALTER TABLE `s`.`t` ADD COLUMN `f` int  NOT NULL AUTO_INCREMENT  auto_increment COMMENT '';",
                  "RENAME TABLE `s`.`t` TO `s`.`t2`;",
              }));
    EXPECT_TRUE(driver.get_alter_item_query(T::make_item("quiet", SQL_ITEM_TYPE_TABLE, false, "s")).empty());
}

TEST(MySQLStatements, PrimaryKeyIndexesForeignKeysAndRename)
{
    MySQLTestDriver my;
    MariaDBTestDriver maria;
    auto item = T::make_item("orders", SQL_ITEM_TYPE_TABLE, false, "s");
    item->primary = SQLPrimary::create({"id"}, "PRIMARY");
    item->primary->update({"id", "line"});

    auto index_cols = std::make_shared<SQLColumnList>(SQLColumnList{column("index_name", 0, "varchar"),
                                                                    column("index_algorithm", 1, "varchar"),
                                                                    column("is_unique", 2, "varchar"),
                                                                    column("column_name", 3, "varchar")});
    auto edited = T::make_row(index_cols, {"ix", "BTREE", "FALSE", "a"});
    edited->update(2, "TRUE");
    edited->update(3, "a,name(10)");
    auto deleted = T::make_row(index_cols, {"old", "BTREE", "FALSE", "a"});
    deleted->will_delete = true;
    auto broken = T::make_row(index_cols, {"b", Text(), "FALSE", "a"});
    broken->update(0, "b2");
    auto fulltext = SQLRow::create_empty_row(index_cols);
    fulltext->update(0, "ft");
    fulltext->update(1, " fulltext ");
    fulltext->update(2, "TRUE");
    fulltext->update(3, "body");
    auto unnamed = SQLRow::create_empty_row(index_cols);
    unnamed->update(3, "customer_id,created_at");
    auto hashed = SQLRow::create_empty_row(index_cols);
    hashed->update(0, "h");
    hashed->update(1, "hash");
    hashed->update(3, "x");
    item->will_update_indexes = {edited, deleted, broken};
    item->will_insert_indexes = {fulltext, unnamed, hashed, SQLRow::create_empty_row(index_cols)};

    auto key = SQLForeignKey::create("fk", "s", "customers", {"id"}, "s", "orders", {"customer_id"}, "NO ACTION",
                                     "CASCADE");
    key->set_will_insert(true);
    item->foreign_keys = {key};

    EXPECT_EQ(my.get_alter_item_query(item),
              (SQLStatementList{
                  "ALTER TABLE `s`.`orders` DROP PRIMARY KEY, ADD PRIMARY KEY (`id`, `line`);",
                  "ALTER TABLE `s`.`orders` DROP INDEX `ix`, ADD UNIQUE INDEX `ix` (`a`, `name`(10)) USING BTREE;",
                  "ALTER TABLE `s`.`orders` DROP INDEX `old`;",
                  "ALTER TABLE `s`.`orders` ADD FULLTEXT INDEX `ft` (`body`);",
                  "ALTER TABLE `s`.`orders` ADD INDEX `orders_customer_id_created_at_idx` (`customer_id`, "
                  "`created_at`) USING BTREE;",
                  "ALTER TABLE `s`.`orders` ADD INDEX `h` (`x`) USING HASH;",
                  "ALTER TABLE `s`.`orders` ADD FOREIGN KEY (`customer_id`) REFERENCES `s`.`customers` (`id`) "
                  "ON DELETE CASCADE;",
              }));

    // Key edits alone: dropping the key, adding one to a table without.
    auto keyed = T::make_item("k", SQL_ITEM_TYPE_TABLE, false, "s");
    keyed->primary = SQLPrimary::create({"id"}, "PRIMARY");
    keyed->primary->update({});
    EXPECT_EQ(my.get_alter_item_query(keyed), (SQLStatementList{"ALTER TABLE `s`.`k` DROP PRIMARY KEY;"}));
    keyed->primary = SQLPrimary::create({}, "");
    keyed->primary->update({"a"});
    EXPECT_EQ(maria.get_alter_item_query(keyed), (SQLStatementList{"ALTER TABLE `s`.`k` ADD PRIMARY KEY (`a`);"}));

    auto view = T::make_item("v", SQL_ITEM_TYPE_VIEW, false, "s");
    view->update_name("w");
    // Neither server knows RENAME VIEW; the new name stays in the view's database.
    EXPECT_EQ(my.get_alter_item_query(view), (SQLStatementList{"RENAME TABLE `s`.`v` TO `s`.`w`;"}));
    EXPECT_EQ(maria.get_alter_item_query(view), (SQLStatementList{"RENAME TABLE `s`.`v` TO `s`.`w`;"}));
}

TEST(MySQLStatements, ForeignKeyStatements)
{
    MariaDBTestDriver driver;
    auto key = SQLForeignKey::create(" `fk 1` ", "p s", "parent", {"a", "b"}, "c", "child", {"x", "y"}, "CASCADE",
                                     "SET NULL");
    EXPECT_EQ(driver.get_insert_foreign_key_query(key),
              "ALTER TABLE `c`.`child` ADD FOREIGN KEY (`x`,`y`) REFERENCES `p s`.`parent` (`a`,`b`) ON UPDATE "
              "CASCADE ON DELETE SET NULL;");
    EXPECT_EQ(driver.get_delete_foreign_key_query(key), "ALTER TABLE `c`.`child` DROP FOREIGN KEY `fk 1`;");
    key->on_update = "NO ACTION";
    key->on_delete = "";
    EXPECT_EQ(driver.get_insert_foreign_key_query(key),
              "ALTER TABLE `c`.`child` ADD FOREIGN KEY (`x`,`y`) REFERENCES `p s`.`parent` (`a`,`b`);");

    T::WarningCapture warnings;
    EXPECT_EQ(driver.get_insert_foreign_key_query(nullptr), "");
    EXPECT_TRUE(warnings.single_message_contains("foreign_key != NULL"));
}

std::shared_ptr<SQLResult> create_table_answer(const std::string& text)
{
    auto result = SQLResult::create();
    result->columns = std::make_shared<SQLColumnList>(
        SQLColumnList{column("Table", 0, "varchar"), column("Create Table", 1, "varchar")});
    result->rows = SQLRowList{T::make_row(result->columns, {"t", text})};
    return result;
}

TEST(MySQLStatements, ForeignKeysFromTheCreateTableText)
{
    MySQLTestDriver driver;
    auto item = T::make_item("child", SQL_ITEM_TYPE_TABLE, false, "shop");
    const std::string text = "CREATE TABLE `child` (\n"
                             "  `id` int NOT NULL,\n"
                             "  `a` int DEFAULT NULL,\n"
                             "  `b` int DEFAULT NULL,\n"
                             "  PRIMARY KEY (`id`),\n"
                             "  CONSTRAINT `fk_one` FOREIGN KEY (`a`) REFERENCES `parent` (`id`),\n"
                             "  CONSTRAINT `fk_two` FOREIGN KEY (`a`, `b`) REFERENCES `other`.`pair` (`x`, `y`) ON "
                             "DELETE SET NULL ON UPDATE CASCADE,\n"
                             "  CONSTRAINT `c1` CHECK (`a` > 0)\n"
                             ") ENGINE=InnoDB";
    driver.apply_table_foreign_key(item, create_table_answer(text));
    ASSERT_EQ(item->foreign_keys.size(), 2u);
    const auto& one = *item->foreign_keys[0];
    EXPECT_EQ(one.constraint_name, "fk_one");
    EXPECT_EQ(one.parent_schema, "shop");
    EXPECT_EQ(one.parent_name, "parent");
    EXPECT_TRUE(one.parent_names.empty());
    EXPECT_EQ(one.child_columns, (std::vector<std::string>{"a"}));
    EXPECT_EQ(one.parent_columns, (std::vector<std::string>{"id"}));
    EXPECT_EQ(one.on_update, "NO ACTION");
    EXPECT_EQ(one.on_delete, "NO ACTION");
    EXPECT_EQ(one.child_schema, "shop");
    EXPECT_EQ(one.child_name, "child");
    const auto& two = *item->foreign_keys[1];
    EXPECT_EQ(two.constraint_name, "fk_two");
    EXPECT_EQ(two.parent_schema, "other");
    EXPECT_EQ(two.parent_name, "pair");
    EXPECT_EQ(two.parent_names, (std::vector<std::string>{"other", "pair"}));
    EXPECT_EQ(two.child_columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(two.parent_columns, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(two.on_delete, "SET NULL");
    EXPECT_EQ(two.on_update, "CASCADE");

    // Names with blanks, commas, parentheses and quotes; text in a comment
    // that looks like a key is not one.
    auto odd = T::make_item("o d", SQL_ITEM_TYPE_TABLE, false, "sh op");
    driver.apply_table_foreign_key(
        odd, create_table_answer("CREATE TABLE `o d` (\n"
                                 "  `a, (b)` int COMMENT '\\'\n  CONSTRAINT `x` FOREIGN KEY (`a`) REFERENCES `y` (`z`)',\n"
                                 "  CONSTRAINT `o d_ibfk_1` FOREIGN KEY (`a, (b)`) REFERENCES `s``q`.`p (1)` (`i d`) ON "
                                 "UPDATE SET DEFAULT\n"
                                 ")"));
    ASSERT_EQ(odd->foreign_keys.size(), 1u);
    EXPECT_EQ(odd->foreign_keys[0]->constraint_name, "o d_ibfk_1");
    EXPECT_EQ(odd->foreign_keys[0]->child_columns, (std::vector<std::string>{"a, (b)"}));
    EXPECT_EQ(odd->foreign_keys[0]->parent_names, (std::vector<std::string>{"s`q", "p (1)"}));
    EXPECT_EQ(odd->foreign_keys[0]->parent_schema, "s`q");
    EXPECT_EQ(odd->foreign_keys[0]->parent_columns, (std::vector<std::string>{"i d"}));
    EXPECT_EQ(odd->foreign_keys[0]->on_update, "SET DEFAULT");
    EXPECT_EQ(odd->foreign_keys[0]->on_delete, "NO ACTION");

    // Loading again replaces the list; an answer without a row empties it.
    item->foreign_keys.front()->set_will_delete(true);
    driver.apply_table_foreign_key(item, create_table_answer(text));
    EXPECT_FALSE(item->foreign_keys.front()->get_will_delete());
    driver.apply_table_foreign_key(item, SQLResult::create());
    EXPECT_TRUE(item->foreign_keys.empty());
    EXPECT_EQ(driver.load_table_foreign_key_query(item), "SHOW CREATE TABLE `shop`.`child`;");
}

TEST(MySQLStatements, StructureQueriesAndTheForeignKeyColumn)
{
    MySQLTestDriver my;
    MariaDBTestDriver maria;
    auto table = T::make_item("o'b\\r", SQL_ITEM_TYPE_TABLE, false, "s");
    const std::string my_text = my.item_structure_query(table);
    EXPECT_NE(my_text.find("table_name = 'o''b\\\\r' AND table_schema = 's'"), std::string::npos) << my_text;
    auto view = T::make_item("v", SQL_ITEM_TYPE_VIEW, false, "s");
    EXPECT_EQ(my.item_structure_query(view).find("column_type AS data_type"),
              my_text.find("column_type AS data_type"));
    EXPECT_NE(maria.item_structure_query(table).find("character_set_name AS character_set"), std::string::npos);
    EXPECT_EQ(maria.item_structure_query(view).find("foreign_key"), std::string::npos);
    EXPECT_EQ(maria.item_structure_query(T::make_item("f", SQL_ITEM_TYPE_FUNCTION, false, "s")), "");
    auto fresh = T::make_item("n", SQL_ITEM_TYPE_TABLE, false, "s");
    fresh->will_insert = true;
    EXPECT_EQ(my.item_structure_query(fresh), "");
    EXPECT_EQ(maria.item_structure_query(fresh), "");

    EXPECT_EQ(maria.table_indexes_query(T::make_item("f", SQL_ITEM_TYPE_FUNCTION, false, "s")),
              "SHOW CREATE FUNCTION `s`.`f`;");
    EXPECT_EQ(maria.table_indexes_query(view),
              "SELECT VIEW_DEFINITION AS create_statement FROM INFORMATION_SCHEMA.VIEWS WHERE TABLE_SCHEMA = 's' "
              "AND TABLE_NAME = 'v';");
    EXPECT_EQ(maria.table_indexes_query(T::make_item("p", SQL_ITEM_TYPE_PROCEDURE, false, "s")), "");

    // Two keys on one column: the last one is shown.
    auto result = SQLResult::create();
    result->columns = std::make_shared<SQLColumnList>(
        SQLColumnList{column("column_name", 0, "varchar"), column("foreign_key", 1, "varchar")});
    result->rows = SQLRowList{T::make_row(result->columns, {"a", ""}), T::make_row(result->columns, {"b", ""})};
    table->foreign_keys = {
        SQLForeignKey::create("k1", "s", "p1", {"x"}, "s", "t", {"a"}, "NO ACTION", "NO ACTION"),
        SQLForeignKey::create("k2", "s", "p2", {"`x`", "`y`"}, "s", "t", {"`a`", "b"}, "NO ACTION", "NO ACTION"),
    };
    auto formatted = maria.format_structure(T::test_driver(), table, result);
    EXPECT_EQ(formatted, result);
    EXPECT_EQ(result->item, table);
    EXPECT_EQ((*result->rows)[0]->raw_name("foreign_key"), Text("p2(x,y)"));
    EXPECT_EQ((*result->rows)[1]->raw_name("foreign_key"), Text("p2(x,y)"));
}

TEST(MySQLStatements, CheckSupportAndCheckStatements)
{
    MySQLTestDriver driver;
    const std::pair<const char*, SQLCheckSupport> versions[] = {
        {"MySQL 8.0.16", SQL_CHECK_SUPPORT_EDITABLE},   {"MySQL 8.1.0", SQL_CHECK_SUPPORT_EDITABLE},
        {"MySQL 9", SQL_CHECK_SUPPORT_EDITABLE},           {"MySQL 8.0.15", SQL_CHECK_SUPPORT_UNSUPPORTED},
        {"MySQL 5.7.44", SQL_CHECK_SUPPORT_UNSUPPORTED}, {"MySQL 8.0", SQL_CHECK_SUPPORT_UNSUPPORTED},
        {"MariaDB 10.2.1", SQL_CHECK_SUPPORT_EDITABLE}, {"MariaDB 11.4.2", SQL_CHECK_SUPPORT_EDITABLE},
        {"MariaDB 10.1.48", SQL_CHECK_SUPPORT_UNSUPPORTED}, {"MySQL", SQL_CHECK_SUPPORT_EDITABLE},
        {"", SQL_CHECK_SUPPORT_EDITABLE},
    };
    for (const auto& [version, support] : versions) {
        driver.set_version(version);
        EXPECT_EQ(driver.check_support(), support) << version;
    }

    auto item = T::make_item("t", SQL_ITEM_TYPE_TABLE, false, "s");
    item->update_name("t2");
    auto cols = std::make_shared<SQLColumnList>(
        SQLColumnList{column("check_name", 0, "varchar"), column("definition", 1, "varchar")});
    auto named = T::make_row(cols, {"c`1", "a > 0"});
    auto unnamed = T::make_row(cols, {Text(), " b < 2 "});
    driver.set_version("MySQL 8.0.36");
    EXPECT_EQ(driver.alter_table_insert_check_query(item, named), "ALTER TABLE `s`.`t2` ADD CONSTRAINT `c``1` CHECK (a > 0);");
    EXPECT_EQ(driver.alter_table_insert_check_query(item, unnamed), "ALTER TABLE `s`.`t2` ADD CHECK (b < 2);");
    EXPECT_EQ(driver.alter_table_delete_check_query(item, named), "ALTER TABLE `s`.`t2` DROP CHECK `c``1`;");
    EXPECT_EQ(driver.alter_table_delete_check_query(item, unnamed), "");
    driver.set_version("MariaDB 10.11.6");
    EXPECT_EQ(driver.alter_table_delete_check_query(item, named), "ALTER TABLE `s`.`t2` DROP CONSTRAINT `c``1`;");
}

TEST(MySQLStatements, ChecksFromTheCatalogAnswers)
{
    MariaDBTestDriver driver;
    auto answer = [](std::vector<std::string> names, std::vector<std::vector<Text>> rows) {
        auto result = SQLResult::create();
        result->columns = std::make_shared<SQLColumnList>();
        for (size_t i = 0; i < names.size(); ++i)
            result->columns->push_back(column(names[i], static_cast<int32_t>(i), "varchar"));
        result->rows = SQLRowList{};
        for (const auto& r : rows)
            result->rows->push_back(T::make_row(result->columns, r));
        return result;
    };
    auto columns = answer({"column_name"}, {{"qty"}, {"price"}});
    auto leveled = answer({"check_name", "definition", "level"},
                          {{"qty", "`qty` > 0", "Column"}, {"c2", "`price` <> \\'x\\'", "Table"}, {Text(), "x", "Table"}});
    driver.set_version("MariaDB 10.11.6");
    auto checks = driver.checks_from_results(leveled, columns);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_TRUE(checks[0]->is_read_only);
    EXPECT_EQ(checks[0]->columns, (std::vector<std::string>{"qty"}));
    EXPECT_FALSE(checks[1]->is_read_only);
    EXPECT_EQ(checks[1]->definition, "`price` <> 'x'");

    auto plain = answer({"check_name", "definition"}, {{"qty", "qty > 0"}, {"c2", "price > 0"}});
    checks = driver.checks_from_results(plain, columns);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_TRUE(checks[0]->is_read_only);
    EXPECT_FALSE(checks[1]->is_read_only);
    driver.set_version("MySQL 8.0.36");
    checks = driver.checks_from_results(plain, nullptr);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_FALSE(checks[0]->is_read_only);
    EXPECT_TRUE(checks[0]->columns.empty());
    auto failed = SQLResult::create();
    failed->status = SQL_RESULT_STATUS_ERROR;
    EXPECT_TRUE(driver.checks_from_results(failed, columns).empty());
}

TEST(MySQLStatements, TriggerStatements)
{
    MySQLTestDriver driver;
    auto item = T::make_item("o'rders", SQL_ITEM_TYPE_TABLE, false, "s");
    EXPECT_TRUE(driver.has_trigger());
    EXPECT_EQ(driver.table_triggers_query(item),
              "SELECT trigger_name AS name, event_manipulation AS event, action_timing AS timing, action_statement "
              "AS statement, created AS created FROM information_schema.triggers WHERE event_object_schema = 's' "
              "AND event_object_table = 'o''rders'");
    auto cols = std::make_shared<SQLColumnList>(SQLColumnList{column("name", 0, "varchar"), column("event", 1, "varchar"),
                                                              column("timing", 2, "varchar"),
                                                              column("statement", 3, "varchar")});
    auto row = T::make_row(cols, {"tr", "INSERT", "BEFORE", "SET NEW.a = 1"});
    row->update(0, "tr2");
    EXPECT_EQ(driver.alter_table_update_trigger_query(item, row),
              (SQLStatementList{"DROP TRIGGER `s`.`tr`;",
                                "CREATE TRIGGER `tr2` BEFORE INSERT ON `s`.`o'rders` FOR EACH ROW SET NEW.a = 1;"}));
    row->will_delete = true;
    EXPECT_EQ(driver.alter_table_update_trigger_query(item, row), (SQLStatementList{"DROP TRIGGER `s`.`tr`;"}));
    auto fresh = SQLRow::create_empty_row(cols);
    fresh->update(0, "n");
    EXPECT_TRUE(driver.alter_table_insert_trigger_query(item, fresh).empty());
}

TEST(MySQLStatements, NewObjectsViewsAndRoutines)
{
    MySQLTestDriver my;
    MariaDBTestDriver maria;
    my.set_version("MySQL 8.0.36");
    auto table = my.get_new_item(T::test_driver(), "s", "t");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->will_insert);
    EXPECT_EQ(my.get_new_item_query(table), (SQLStatementList{"CREATE TABLE `s`.`t` (`id` serial, PRIMARY KEY (`id`));"}));
    const auto& cols = table->will_insert_columns.front()->columns();
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[4]->name, "check");
    my.set_version("MySQL 5.7.44");
    EXPECT_EQ(my.get_new_item(T::test_driver(), "s", "t")->will_insert_columns.front()->columns().size(), 4u);

    // Defaults, nullability and checks of the new columns.
    auto column_row = [&](Text name, Text type, Text nullable) {
        auto row = SQLRow::create_empty_row(table->will_insert_columns.front()->cols);
        row->update(0, name);
        row->update(1, type);
        row->update(2, nullable);
        table->add_insert(row, SQL_ROW_TYPE_STRUCTURE);
        return row;
    };
    column_row("a", "int", "NO")->update_constant(3, "auto_increment");
    column_row("b", "datetime", "no")->update_constant(3, "CURRENT_TIMESTAMP");
    column_row("c", "varchar(9)", "YES")->update(3, "it's \\");
    column_row("d", "int", Text())->update_constant(3, "DEFAULT");
    column_row(Text(), "int", "NO");
    auto checked = column_row("e", "int", "YES");
    checked->update(4, " e > 0 ");
    table->primary->update({});
    EXPECT_EQ(my.get_new_item_query(table),
              (SQLStatementList{"CREATE TABLE `s`.`t` (`id` serial,`a` int NOT NULL AUTO_INCREMENT,`b` datetime "
                                "DEFAULT CURRENT_TIMESTAMP,`c` varchar(9) DEFAULT 'it''s \\\\',`d` int,`e` int "
                                "CHECK (e > 0));"}));

    auto view = maria.get_new_view(T::test_driver(), "s", "v");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->type, SQL_ITEM_TYPE_VIEW);
    view->update_creation_statement(" SELECT 1 ");
    EXPECT_EQ(maria.get_new_view_query(view), (SQLStatementList{"CREATE VIEW `s`.`v` AS  SELECT 1 "}));
    auto existing = T::make_item("v", SQL_ITEM_TYPE_VIEW, false, "s");
    existing->update_creation_statement("select 1;");
    existing->update_creation_statement("create view `s`.`v` as select 2 ;");
    EXPECT_EQ(my.get_update_view_query(existing), (SQLStatementList{"CREATE OR REPLACE view `s`.`v` as select 2"}));
    EXPECT_EQ(maria.get_update_view_query(existing), (SQLStatementList{"CREATE OR REPLACE view `s`.`v` as select 2;"}));

    EXPECT_FALSE(my.get_new_materialized_view(T::test_driver(), "s", "m"));
    EXPECT_TRUE(my.get_new_materialized_view_query(existing).empty());
    auto routine = my.get_new_function_or_procedure(T::test_driver(), "s", "f");
    ASSERT_TRUE(routine);
    EXPECT_EQ(routine->type, SQL_ITEM_TYPE_FUNCTION);
    EXPECT_TRUE(routine->will_insert);

    auto procedure = T::make_item("p", SQL_ITEM_TYPE_PROCEDURE, false, "s");
    procedure->update_creation_statement("CREATE PROCEDURE p() SELECT 1");
    procedure->update_creation_statement("CREATE PROCEDURE p() SELECT 2");
    EXPECT_EQ(my.get_update_routine_query(procedure),
              (SQLStatementList{"DROP PROCEDURE IF EXISTS `s`.`p`;", "CREATE PROCEDURE p() SELECT 2"}));
    EXPECT_TRUE(my.get_update_routine_query(T::make_item("f", SQL_ITEM_TYPE_FUNCTION, false, "s")).empty());

    // Definitions.
    EXPECT_EQ(my.definition_query(procedure), "SHOW CREATE PROCEDURE `s`.`p`;");
    auto answer = SQLResult::create();
    answer->columns = std::make_shared<SQLColumnList>(
        SQLColumnList{column("a", 0, "varchar"), column("b", 1, "varchar"), column("c", 2, "varchar")});
    answer->rows = SQLRowList{T::make_row(answer->columns, {"p", "CREATE TABLE x (a int)", "CREATE PROCEDURE p() x;"})};
    EXPECT_EQ(my.definition_from_result(procedure, answer), (SQLStatementList{"CREATE PROCEDURE p() x;"}));
    EXPECT_EQ(my.definition_from_result(T::make_item("t", SQL_ITEM_TYPE_TABLE, false, "s"), answer),
              (SQLStatementList{"CREATE TABLE x (a int);"}));
    EXPECT_TRUE(my.definition_from_result(T::make_item("t", SQL_ITEM_TYPE_TRIGGER, false, "s"), answer).empty());
}

TEST(MySQLStatements, FixedAnswers)
{
    MySQLTestDriver my;
    MariaDBTestDriver maria;
    for (SQLProtocol* d : std::initializer_list<SQLProtocol*>{&my, &maria}) {
        EXPECT_FALSE(d->has_schema());
        EXPECT_TRUE(d->has_table_column());
        EXPECT_TRUE(d->support_limit_query_rows_returned());
        EXPECT_TRUE(d->support_reordering_columns());
        EXPECT_TRUE(d->can_create_view());
        EXPECT_FALSE(d->can_create_materialized_view());
        EXPECT_TRUE(d->can_create_function_or_procedure());
        EXPECT_TRUE(d->has_user_management());
        EXPECT_TRUE(d->has_process_list());
        EXPECT_TRUE(d->can_kill_query());
        EXPECT_TRUE(d->has_process_list_in_schema());
        EXPECT_TRUE(d->has_index());
        EXPECT_TRUE(d->can_create_index());
        EXPECT_TRUE(d->can_edit_foreign_keys());
        EXPECT_EQ(d->get_foreign_key_checks_query(false), Text("SET FOREIGN_KEY_CHECKS=0;"));
        EXPECT_EQ(d->get_foreign_key_checks_query(true), Text("SET FOREIGN_KEY_CHECKS=1;"));
        EXPECT_EQ(d->get_other_options(), (std::vector<SQLOtherOptions>{SQL_OTHER_OPTIONS_ENABLE_CLEARTEXT_PLUGIN,
                                                                        SQL_OTHER_OPTIONS_ENABLE_LOAD_LOCAL_DATA_INFILE}));
    }
    EXPECT_TRUE(my.can_dump_and_restore());
    EXPECT_FALSE(maria.can_dump_and_restore());
}

} // namespace
