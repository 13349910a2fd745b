#include "models/sql_user.hpp"

#include "drivers/sql_precondition.hpp"
#include "models/mysql_user_privilege_info.hpp"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace Ostrel::Models {

namespace {

// The first of the columns that gives a value, else `fallback`.
std::string first_text(const SQLRow& row, std::initializer_list<const char*> columns, const char* fallback)
{
    for (const char* column : columns) {
        if (auto value = row.raw_name(column))
            return *value;
    }
    return fallback;
}

} // namespace

SQLUser::SQLUser()
    : name(TrackedString::create("")),
      host(TrackedString::create("localhost")),
      password(TrackedString::create("")),
      pg_create_db(TrackedBool::create(false)),
      pg_superuser(TrackedBool::create(false)),
      pg_replication(TrackedBool::create(false)),
      pg_bypass_rls(TrackedBool::create(false)),
      resource_max_updates(TrackedInt::create(0)),
      resource_max_connections(TrackedInt::create(0)),
      resource_max_questions(TrackedInt::create(0))
{
}

std::shared_ptr<SQLUser> SQLUser::create()
{
    return std::make_shared<SQLUser>();
}

std::shared_ptr<SQLUser> SQLUser::parse_pg_row(const std::shared_ptr<SQLRow>& row)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLUser::parse_pg_row", "row != NULL");
        return nullptr;
    }
    auto user = create();
    user->name = TrackedString::create(row->raw_name("usename").value_or(""));
    user->pg_create_db = TrackedBool::create(parse_bool(row->raw_name("usecreatedb")));
    user->pg_superuser = TrackedBool::create(parse_bool(row->raw_name("usesuper")));
    user->pg_replication = TrackedBool::create(parse_bool(row->raw_name("userepl")));
    user->pg_bypass_rls = TrackedBool::create(parse_bool(row->raw_name("usebypassrls")));
    user->password = TrackedString::create("");
    user->is_loaded = true;
    user->is_detail_loaded = true;
    return user;
}

std::shared_ptr<SQLUser> SQLUser::parse_mysql_row(const std::shared_ptr<SQLRow>& row, bool shallow)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLUser::parse_mysql_row", "row != NULL");
        return nullptr;
    }
    auto user = create();
    user->name = TrackedString::create(first_text(*row, {"User", "user"}, ""));
    user->host = TrackedString::create(first_text(*row, {"Host", "host"}, "localhost"));
    user->password = TrackedString::create("");
    user->is_loaded = true;
    user->is_detail_loaded = !shallow;
    if (!shallow)
        user->parse_mysql_detail_row(row);
    return user;
}

void SQLUser::parse_mysql_detail_row(const std::shared_ptr<SQLRow>& row)
{
    if (!row) {
        OSTREL_PRECONDITION_FAILED("SQLUser::parse_mysql_detail_row", "row != NULL");
        return;
    }
    for (const auto& privilege : MySQLUserPrivilegeInfo::global_privileges())
        set_mysql_privilege(privilege.column, parse_bool(row->raw_name(privilege.column)));

    resource_max_updates = TrackedInt::create(parse_int(row->raw_name("max_updates")));
    resource_max_questions = TrackedInt::create(parse_int(row->raw_name("max_questions")));
    auto connections = row->raw_name("max_connections");
    if (!connections)
        connections = row->raw_name("max_user_connections");
    resource_max_connections = TrackedInt::create(parse_int(connections));
    is_detail_loaded = true;
}

void SQLUser::parse_mysql_db_rows(const std::optional<SQLRowList>& rows)
{
    if (!rows) {
        OSTREL_PRECONDITION_FAILED("SQLUser::parse_mysql_db_rows", "rows != NULL");
        return;
    }
    db.clear();
    db_edited.clear();
    const auto privileges = MySQLUserPrivilegeInfo::database_privileges();
    for (const auto& row : *rows) {
        if (!row) {
            OSTREL_PRECONDITION_FAILED("SQLUser::parse_mysql_db_rows", "row != NULL");
            continue;
        }
        const std::string database = first_text(*row, {"Db", "db"}, "");
        if (database.empty())
            continue;
        std::vector<std::string> granted;
        for (const auto& privilege : privileges) {
            if (parse_bool(row->raw_name(privilege.column)))
                granted.push_back(privilege.keyword);
        }
        std::sort(granted.begin(), granted.end());
        db[database] = copy_privileges(granted);
        db_edited[database] = std::move(granted);
    }
}

void SQLUser::set_mysql_privilege(const std::string& column, bool value)
{
    mysql_global_privs[column] = TrackedBool::create(value);
}

std::shared_ptr<TrackedBool> SQLUser::get_mysql_privilege(const std::string& column)
{
    auto& flag = mysql_global_privs[column];
    if (!flag)
        flag = TrackedBool::create(false);
    return flag;
}

std::vector<std::string> SQLUser::copy_privileges(const std::vector<std::string>& privileges)
{
    return privileges;
}

bool SQLUser::parse_bool(const std::optional<std::string>& raw)
{
    if (!raw)
        return false;
    std::string_view text = *raw;
    while (!text.empty() && g_ascii_isspace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && g_ascii_isspace(text.back()))
        text.remove_suffix(1);
    // Only ASCII letters lower-case to the accepted words, so folding ASCII suffices.
    std::string folded(text);
    for (char& c : folded)
        c = g_ascii_tolower(c);
    return folded == "t" || folded == "true" || folded == "1" || folded == "y" || folded == "yes";
}

int32_t SQLUser::parse_int(const std::optional<std::string>& raw)
{
    if (!raw)
        return 0;
    errno = 0;
    const long long number = std::strtoll(raw->c_str(), nullptr, 0);
    if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(number);
}

} // namespace Ostrel::Models
