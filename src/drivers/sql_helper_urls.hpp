#pragma once

#include <string>

// Names and hosts read from connection URLs, and the comments that stand in
// front of a statement.
namespace Ostrel::SQLHelper {

// The database name of a libSQL URL: the last path segment without its query
// part; the whole host text for a URL without a path; empty for no slash.
std::string get_libsql_name(const std::string& url);

// ClickHouse URLs carry no database name here: always the empty text.
std::string get_clickhouse_name(const std::string& url);

// The database name of a MongoDB URL, read like get_libsql_name.
std::string get_mongodb_name(const std::string& url);

// The first host of a MongoDB URL, without user, password and port.
std::string get_mongodb_host(const std::string& url);

// The port of the first host of a MongoDB URL; "27017" when none is given.
std::string get_mongodb_port(const std::string& url);

// The statement without the line and block comments in front of it, trimmed.
// Executable comments ("/*!", "/*M!") are statement text and stay, and a
// leading block comment that holds another "/*" is left in place, since
// databases that nest comments end it elsewhere.
std::string remove_comment(const std::string& text);

} // namespace Ostrel::SQLHelper
