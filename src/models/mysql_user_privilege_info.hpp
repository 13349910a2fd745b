#pragma once

#include <string>
#include <vector>

namespace Ostrel::Models {

// One MySQL or MariaDB privilege: how it is shown, which column of the
// server's grant tables holds it, and its GRANT / REVOKE keyword.
struct MySQLPrivilegeDescriptor {
    std::string section; // heading of a global privilege; empty at database level
    std::string label;
    std::string column;
    std::string keyword;
};

// The fixed privilege catalogue of MySQL and MariaDB accounts.
class MySQLUserPrivilegeInfo {
public:
    // The 29 global privileges, in display order, in four sections.
    static std::vector<MySQLPrivilegeDescriptor> global_privileges();

    // The 19 database-level privileges, in display order.
    static std::vector<MySQLPrivilegeDescriptor> database_privileges();
};

} // namespace Ostrel::Models
