#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_literal_error.hpp"
#include "drivers/sql_protocol.hpp"

#include <memory>
#include <optional>
#include <string>

// The statement that stores an object's staged comment, per driver class.
namespace Ostrel::SQLHelper {

// True when the connection's driver can store a comment on items of `type`:
// MySQL and MariaDB on tables; PostgreSQL on tables, views, materialized
// views, sequences and user-defined types; Greenplum, CockroachDB, Redshift,
// ClickHouse and Vertica on tables, views and materialized views; no other
// driver on anything.
bool can_comment_item(const SQLProtocol& connection, SQLItemType type);

// The statement that sets the item's staged comment (an empty comment when
// none is staged), naming a new view or materialized view by its name and
// any other item by its last name. Absent when the item cannot carry a
// comment on this connection, or on failure: Redshift escapes the comment
// through its open connection and may fail with `error` set.
std::optional<std::string> table_comment_query(SQLProtocol& connection, const std::shared_ptr<SQLItem>& item,
    std::optional<SQLLiteralError>* error);

// Appends the item's comment statement to `queries` when its comment was
// changed and the item can carry one here. False, with `error` set and
// nothing appended, when the statement could not be built.
bool append_comment_query(SQLStatementList& queries, SQLProtocol& connection,
    const std::shared_ptr<SQLItem>& item, std::optional<SQLLiteralError>* error);

} // namespace Ostrel::SQLHelper
