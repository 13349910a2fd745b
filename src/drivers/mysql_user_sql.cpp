#include "drivers/mysql_user_sql.hpp"

#include "models/mysql_user_privilege_info.hpp"
#include "utils.hpp"

#include <glib.h>

#include <algorithm>

namespace Ostrel::Drivers {

namespace {

std::string utf8_case(const std::string& text, bool upper)
{
    gchar* mapped = upper ? g_utf8_strup(text.c_str(), static_cast<gssize>(text.size()))
                          : g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = mapped ? mapped : text;
    g_free(mapped);
    return out;
}

std::string trimmed(const std::string& text)
{
    return std::string(Utils::trim_ascii(text));
}

const std::vector<std::string>* entry_of(const Models::PrivilegesByScope& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

std::vector<std::string> MySQLUserSQL::update_user_queries(Models::SQLUser& user, bool legacy_password_syntax)
{
    std::vector<std::string> queries;
    const std::string old_name = trimmed(user.name->value);
    const std::string old_host = trimmed(user.host->value);
    const std::string new_name = trimmed(user.name->edited_value);
    const std::string new_host = trimmed(user.host->edited_value);

    if ((new_name.empty() || new_host.empty()) && !user.will_delete)
        return queries;
    if (user.will_create && user.will_delete)
        return queries;
    if (user.will_delete) {
        queries.push_back("DROP USER " + user_literal(old_name, old_host) + ";");
        return queries;
    }
    if (user.will_create)
        append_create_query(queries, user, new_name, new_host);
    else if (old_name != new_name || old_host != new_host)
        queries.push_back("RENAME USER " + user_literal(old_name, old_host) + " TO " +
                          user_literal(new_name, new_host) + ";");
    append_resource_query(queries, user, new_name, new_host, legacy_password_syntax);
    append_global_privilege_queries(queries, user, new_name, new_host);
    if (!user.will_create)
        append_password_query(queries, user, new_name, new_host, legacy_password_syntax);
    append_database_privilege_queries(queries, user, new_name, new_host);
    return queries;
}

void MySQLUserSQL::append_create_query(std::vector<std::string>& queries, const Models::SQLUser& user,
                                       const std::string& name, const std::string& host)
{
    std::string query = "CREATE USER " + user_literal(name, host);
    const std::string& password = user.password->edited_value;
    if (!password.empty())
        query += " IDENTIFIED BY " + password_literal(password);
    queries.push_back(query + ";");
}

void MySQLUserSQL::append_resource_query(std::vector<std::string>& queries, const Models::SQLUser& user,
                                         const std::string& name, const std::string& host, bool legacy_syntax)
{
    if (!user.resource_max_questions->is_changed() && !user.resource_max_updates->is_changed() &&
        !user.resource_max_connections->is_changed())
        return;
    const std::string limits = "MAX_QUERIES_PER_HOUR " + std::to_string(user.resource_max_questions->edited_value) +
                               " MAX_UPDATES_PER_HOUR " + std::to_string(user.resource_max_updates->edited_value) +
                               " MAX_CONNECTIONS_PER_HOUR " +
                               std::to_string(user.resource_max_connections->edited_value);
    const std::string account = user_literal(name, host);
    if (legacy_syntax)
        queries.push_back("GRANT USAGE ON *.* TO " + account + " WITH " + limits + ";");
    else
        queries.push_back("ALTER USER " + account + " WITH " + limits + ";");
}

void MySQLUserSQL::append_global_privilege_queries(std::vector<std::string>& queries, Models::SQLUser& user,
                                                   const std::string& name, const std::string& host)
{
    std::vector<std::string> grants;
    std::vector<std::string> revokes;
    for (const auto& descriptor : Models::MySQLUserPrivilegeInfo::global_privileges()) {
        const auto flag = user.get_mysql_privilege(descriptor.column);
        if (!flag->is_changed())
            continue;
        (flag->edited_value ? grants : revokes).push_back(descriptor.keyword);
    }
    append_grant_revoke_query(queries, grants, "*.*", name, host, true);
    append_grant_revoke_query(queries, revokes, "*.*", name, host, false);
}

void MySQLUserSQL::append_password_query(std::vector<std::string>& queries, const Models::SQLUser& user,
                                         const std::string& name, const std::string& host,
                                         bool legacy_password_syntax)
{
    const std::string& password = user.password->edited_value;
    if (password.empty())
        return;
    const std::string account = user_literal(name, host);
    if (legacy_password_syntax)
        queries.push_back("SET PASSWORD FOR " + account + " = PASSWORD(" + password_literal(password) + ");");
    else
        queries.push_back("SET PASSWORD FOR " + account + " = " + password_literal(password) + ";");
}

void MySQLUserSQL::append_database_privilege_queries(std::vector<std::string>& queries, const Models::SQLUser& user,
                                                     const std::string& name, const std::string& host)
{
    for (const auto& database : sorted_keys(user.db_edited)) {
        const auto* loaded = entry_of(user.db, database);
        const auto* edited = entry_of(user.db_edited, database);
        const std::string scope = backtick_identifier(database) + ".*";
        append_grant_revoke_query(queries, privilege_diff(edited, loaded), scope, name, host, true);
        append_grant_revoke_query(queries, privilege_diff(loaded, edited), scope, name, host, false);
    }
}

void MySQLUserSQL::append_grant_revoke_query(std::vector<std::string>& queries,
                                             const std::vector<std::string>& privileges, const std::string& scope,
                                             const std::string& name, const std::string& host, bool grant)
{
    if (privileges.empty())
        return;
    const std::string list = Utils::join(privileges, ", ");
    const std::string account = user_literal(name, host);
    if (grant)
        queries.push_back("GRANT " + list + " ON " + scope + " TO " + account + ";");
    else
        queries.push_back("REVOKE " + list + " ON " + scope + " FROM " + account + ";");
}

std::vector<std::string> MySQLUserSQL::privilege_diff(const std::vector<std::string>* left,
                                                      const std::vector<std::string>* right)
{
    std::vector<std::string> diff;
    if (!left)
        return diff;
    for (const auto& keyword : *left)
        if (!privilege_list_contains(right, keyword))
            diff.push_back(utf8_case(keyword, true));
    return sort_string_array(diff);
}

bool MySQLUserSQL::privilege_list_contains(const std::vector<std::string>* values, const std::string& needle)
{
    if (!values)
        return false;
    const std::string wanted = utf8_case(needle, false);
    return std::any_of(values->begin(), values->end(),
                       [&](const std::string& value) { return utf8_case(value, false) == wanted; });
}

std::vector<std::string> MySQLUserSQL::sorted_keys(const Models::PrivilegesByScope& map)
{
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return sort_string_array(keys);
}

std::vector<std::string> MySQLUserSQL::sort_string_array(const std::vector<std::string>& values)
{
    std::vector<std::string> sorted = values;
    std::stable_sort(sorted.begin(), sorted.end());
    return sorted;
}

std::string MySQLUserSQL::user_literal(const std::string& name, const std::string& host)
{
    return raw_single_quote(name) + "@" + raw_single_quote(host);
}

std::string MySQLUserSQL::raw_single_quote(const std::string& value)
{
    return "'" + mysql_escape_string(value) + "'";
}

std::string MySQLUserSQL::password_literal(const std::string& password)
{
    return raw_single_quote(password);
}

std::string MySQLUserSQL::backtick_identifier(const std::string& value)
{
    std::string out = "`";
    for (char c : value) {
        if (c == '`')
            out += '`';
        out += c;
    }
    return out + "`";
}

std::string MySQLUserSQL::mysql_escape_string(const std::string& value)
{
    std::string out;
    out.reserve(value.size() + 8);
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\x1a': out += "\\Z"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace Ostrel::Drivers
