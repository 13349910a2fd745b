#pragma once

#include "models/sql_user.hpp"

#include <string>
#include <vector>

namespace Ostrel::Drivers {

// Turns the pending edits of one MySQL or MariaDB account into the account
// and privilege statements that apply them, in the order in which they run:
// create or rename; resource limits; global grant and revoke; password;
// then, database by database in ascending name order, its grant and revoke.
//
// `legacy` selects the forms of MariaDB and MySQL 5 servers (resource limits
// through GRANT USAGE, passwords through PASSWORD()); MySQL 8 and later get
// ALTER USER and a plain password literal. Names, hosts and passwords are
// written as string literals with the server's escapes; database names as
// backtick-quoted identifiers. Stateless: any thread may call it.
class MySQLUserSQL {
public:
    MySQLUserSQL() = delete;

    static std::vector<std::string> update_user_queries(Models::SQLUser& user, bool legacy_password_syntax);

    static void append_create_query(std::vector<std::string>& queries, const Models::SQLUser& user,
                                    const std::string& name, const std::string& host);
    static void append_resource_query(std::vector<std::string>& queries, const Models::SQLUser& user,
                                      const std::string& name, const std::string& host, bool legacy_syntax);
    static void append_global_privilege_queries(std::vector<std::string>& queries, Models::SQLUser& user,
                                                const std::string& name, const std::string& host);
    static void append_password_query(std::vector<std::string>& queries, const Models::SQLUser& user,
                                      const std::string& name, const std::string& host,
                                      bool legacy_password_syntax);
    static void append_database_privilege_queries(std::vector<std::string>& queries, const Models::SQLUser& user,
                                                  const std::string& name, const std::string& host);
    // GRANT (`grant`) or REVOKE of `privileges` on `scope`; nothing for an
    // empty list.
    static void append_grant_revoke_query(std::vector<std::string>& queries,
                                          const std::vector<std::string>& privileges, const std::string& scope,
                                          const std::string& name, const std::string& host, bool grant);

    // The upper-cased keywords of `left` that `right` lacks (case ignored),
    // sorted.
    static std::vector<std::string> privilege_diff(const std::vector<std::string>* left,
                                                   const std::vector<std::string>* right);
    static bool privilege_list_contains(const std::vector<std::string>* values, const std::string& needle);
    static std::vector<std::string> sorted_keys(const Models::PrivilegesByScope& map);
    static std::vector<std::string> sort_string_array(const std::vector<std::string>& values);

    // 'name'@'host'.
    static std::string user_literal(const std::string& name, const std::string& host);
    static std::string raw_single_quote(const std::string& value);
    static std::string password_literal(const std::string& password);
    static std::string backtick_identifier(const std::string& value);
    // Backslash, line feed, carriage return, single and double quote and
    // Ctrl-Z escaped with a backslash.
    static std::string mysql_escape_string(const std::string& value);
};

} // namespace Ostrel::Drivers
