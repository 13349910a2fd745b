#pragma once

#include <string>
#include <string_view>

// Whole-statement text operations: the statement that replaces a MySQL or
// MariaDB view, and the table a SELECT reads from.
namespace Ostrel::SQLHelper {

// The one statement that replaces a view with the edited `definition`
// (blanks and trailing semicolons removed): a definition that begins with
// CREATE [OR REPLACE] (any case) becomes "CREATE OR REPLACE " and the rest of
// the definition as written; any other definition is taken as the view's
// query, "CREATE OR REPLACE VIEW `schema`.`name` AS <query>". With
// `terminate`, ";" is appended.
std::string mysql_view_replace_statement(const std::string& schema, const std::string& name,
    const std::string& definition, bool terminate);

// The table a query reads from, both names unquoted; empty texts when none.
struct QueryTable {
    std::string schema;
    std::string table;
};

// The one table a SELECT statement reads its rows from, so that its result
// can be edited: the statement must begin with "select" (any case), and its
// FROM clause (the first FROM keyword outside parentheses, strings, quoted
// names and comments) must name exactly one table, [schema.]table, with an
// optional alias, followed only by the end of the statement or by WHERE,
// GROUP, HAVING, WINDOW, QUALIFY, ORDER, LIMIT, OFFSET, FETCH or FOR. A join
// (JOIN or a comma), a sub-query or table function in FROM, a name of three
// or more parts, or UNION, INTERSECT, EXCEPT or MINUS at the top level gives
// empty texts: such results are not tied to one table.
QueryTable get_table_from_query(std::string_view q);

} // namespace Ostrel::SQLHelper
