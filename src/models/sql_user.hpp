#pragma once

#include "drivers/sql_row.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel::Models {

// A text as loaded beside the text as the user edited it.
class TrackedString {
public:
    explicit TrackedString(const std::string& text) : value(text), edited_value(text) {}
    static std::shared_ptr<TrackedString> create(const std::string& value)
    {
        return std::make_shared<TrackedString>(value);
    }
    bool is_changed() const { return value != edited_value; }

    std::string value;
    std::string edited_value;
};

// A flag as loaded beside the flag as the user edited it.
class TrackedBool {
public:
    explicit TrackedBool(bool value) : value(value), edited_value(value) {}
    static std::shared_ptr<TrackedBool> create(bool value) { return std::make_shared<TrackedBool>(value); }
    bool is_changed() const { return value != edited_value; }

    bool value;
    bool edited_value;
};

// A number as loaded beside the number as the user edited it.
class TrackedInt {
public:
    explicit TrackedInt(int32_t value) : value(value), edited_value(value) {}
    static std::shared_ptr<TrackedInt> create(int32_t value) { return std::make_shared<TrackedInt>(value); }
    bool is_changed() const { return value != edited_value; }

    int32_t value;
    int32_t edited_value;
};

// Privilege keywords per scope: a database name (MySQL, MariaDB) or the key
// of a privilege-tree node (PostgreSQL).
using PrivilegesByScope = std::unordered_map<std::string, std::vector<std::string>>;

// A database account or role as the user-management dialogs show and edit
// it. The statement builders compare each tracked value's two sides.
class SQLUser {
public:
    SQLUser();

    // A new account with the defaults: empty name and password, host
    // "localhost", every flag false, every limit 0, no privileges.
    static std::shared_ptr<SQLUser> create();

    // A complete user from a row of the PostgreSQL role list (columns
    // "usename", "usecreatedb", "usesuper", "userepl", "usebypassrls").
    static std::shared_ptr<SQLUser> parse_pg_row(const std::shared_ptr<SQLRow>& row);

    // A user from a row of the MySQL / MariaDB user table ("User", "Host" or
    // their lower-case forms). Unless `shallow`, the row is also read as the
    // detail row.
    static std::shared_ptr<SQLUser> parse_mysql_row(const std::shared_ptr<SQLRow>& row, bool shallow);

    // Replaces the global privilege flags and the resource limits from the
    // account's full user-table row; earlier edits of them are dropped.
    void parse_mysql_detail_row(const std::shared_ptr<SQLRow>& row);

    // Replaces `db` and `db_edited` from the account's rows of the
    // per-database privilege table.
    void parse_mysql_db_rows(const std::optional<SQLRowList>& rows);

    // Stores a new, unedited flag under the privilege column `column`.
    void set_mysql_privilege(const std::string& column, bool value);
    // The flag held under `column`; a new false one is stored first when
    // there is none. Edits of the returned flag are edits of the user.
    std::shared_ptr<TrackedBool> get_mysql_privilege(const std::string& column);

    // A separate copy of a privilege list.
    static std::vector<std::string> copy_privileges(const std::vector<std::string>& privileges);

    // A column value read as a flag: t, true, 1, y or yes (any case, blanks
    // around ignored); everything else, a missing value included, is false.
    static bool parse_bool(const std::optional<std::string>& raw);
    // A column value read as a number the way strtol with base 0 reads it; a
    // missing value is 0, a number outside the 32-bit range 2147483647.
    static int32_t parse_int(const std::optional<std::string>& raw);

    std::shared_ptr<TrackedString> name;
    std::shared_ptr<TrackedString> host;
    std::shared_ptr<TrackedString> password;
    std::shared_ptr<TrackedBool> pg_create_db;
    std::shared_ptr<TrackedBool> pg_superuser;
    std::shared_ptr<TrackedBool> pg_replication;
    std::shared_ptr<TrackedBool> pg_bypass_rls;
    // Keyed by privilege column name, such as "Select_priv".
    std::unordered_map<std::string, std::shared_ptr<TrackedBool>> mysql_global_privs;
    std::shared_ptr<TrackedInt> resource_max_updates;
    std::shared_ptr<TrackedInt> resource_max_connections;
    std::shared_ptr<TrackedInt> resource_max_questions;
    PrivilegesByScope db;
    PrivilegesByScope db_edited;
    bool will_create = false;
    bool will_delete = false;
    bool is_loaded = false;
    bool is_detail_loaded = false;
};

} // namespace Ostrel::Models
