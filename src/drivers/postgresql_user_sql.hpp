#pragma once

#include "drivers/sql_protocol.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {
class SQLUser;
class PGPrivilegeNode;
class TrackedBool;
} // namespace Ostrel::Models

namespace Ostrel::Drivers {

class PostgreSQLDriver;

// The statements of one PostgreSQL role's edits in the user-management
// dialog: create, rename, attributes, password, drop, grants and revokes.
// It holds no state; a password reaches the server only inside the CREATE
// USER or ALTER USER statement that sets it, as a literal.
class PostgreSQLUserSQL {
public:
    PostgreSQLUserSQL() = delete;

    // The role's statements in run order; `driver` writes the literals.
    static SQLStatementList update_user_queries(const std::shared_ptr<Models::SQLUser>& user,
                                                PostgreSQLDriver& driver);
    // Adds `keyword` or "NO" + `keyword` when the flag is changed.
    static void append_attr_clause(std::vector<std::string>& clauses,
                                   const std::shared_ptr<Models::TrackedBool>& flag, const std::string& keyword);
    // One GRANT and one REVOKE at most per node whose wanted privileges
    // differ from the stored ones.
    static void append_privilege_queries(SQLStatementList& queries, const std::shared_ptr<Models::SQLUser>& user);
    static std::string privilege_query(const std::string& action, const std::vector<std::string>& privileges,
                                       const Models::PGPrivilegeNode& node, const std::string& role);
    // The entries of `left` that `right` lacks (letter case ignored), sorted.
    static std::vector<std::string> privilege_diff(const std::vector<std::string>* left,
                                                   const std::vector<std::string>* right);
    static bool privilege_list_contains(const std::vector<std::string>* list, const std::string& name);
    // In double quotes, inner double quotes doubled.
    static std::string quote_identifier(const std::string& name);
};

} // namespace Ostrel::Drivers
