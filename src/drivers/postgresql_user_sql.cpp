#include "drivers/postgresql_user_sql.hpp"

#include "drivers/postgresql_driver.hpp"
#include "drivers/sql_helper_quoting.hpp"
#include "models/pg_privilege_node.hpp"
#include "models/sql_user.hpp"
#include "utils.hpp"

#include <algorithm>
#include <set>

namespace Ostrel::Drivers {

namespace {

std::string stripped(const std::string& text)
{
    return std::string(Utils::trim_ascii(text));
}

} // namespace

std::string PostgreSQLUserSQL::quote_identifier(const std::string& name)
{
    return SQLHelper::add_double_quote(name);
}

void PostgreSQLUserSQL::append_attr_clause(std::vector<std::string>& clauses,
                                           const std::shared_ptr<Models::TrackedBool>& flag,
                                           const std::string& keyword)
{
    if (!flag || !flag->is_changed())
        return;
    clauses.push_back(flag->edited_value ? keyword : "NO" + keyword);
}

SQLStatementList PostgreSQLUserSQL::update_user_queries(const std::shared_ptr<Models::SQLUser>& user,
                                                        PostgreSQLDriver& driver)
{
    SQLStatementList queries;
    if (!user || !user->name)
        return queries;
    const std::string old_name = stripped(user->name->value);
    const std::string new_name = stripped(user->name->edited_value);
    if (new_name.empty() && !user->will_delete)
        return queries;
    if (user->will_create && user->will_delete)
        return queries;
    if (user->will_delete)
        return {"DROP USER IF EXISTS " + quote_identifier(old_name) + ";"};

    std::vector<std::string> clauses;
    append_attr_clause(clauses, user->pg_create_db, "CREATEDB");
    append_attr_clause(clauses, user->pg_superuser, "SUPERUSER");
    append_attr_clause(clauses, user->pg_replication, "REPLICATION");
    append_attr_clause(clauses, user->pg_bypass_rls, "BYPASSRLS");
    const std::string joined = Utils::join(clauses, " ");

    if (user->will_create) {
        if (user->password && !user->password->edited_value.empty())
            queries.push_back("CREATE USER " + quote_identifier(new_name) + " WITH " + joined + " PASSWORD " +
                              driver.literal(user->password->edited_value) + ";");
        else
            queries.push_back("CREATE USER " + quote_identifier(new_name) + " WITH " + joined + ";");
    } else {
        if (old_name != new_name)
            queries.push_back("ALTER USER " + quote_identifier(old_name) + " RENAME TO " +
                              quote_identifier(new_name) + ";");
        if (!clauses.empty())
            queries.push_back("ALTER USER " + quote_identifier(new_name) + " WITH " + joined + ";");
        if (user->password && user->password->is_changed())
            queries.push_back("ALTER USER " + quote_identifier(new_name) + " PASSWORD " +
                              driver.literal(user->password->edited_value) + ";");
    }
    append_privilege_queries(queries, user);
    return queries;
}

void PostgreSQLUserSQL::append_privilege_queries(SQLStatementList& queries,
                                                 const std::shared_ptr<Models::SQLUser>& user)
{
    const std::string role = stripped(user->name->edited_value);
    // The nodes in the order of their keys.
    std::set<std::string> keys;
    for (const auto& entry : user->db_edited)
        keys.insert(entry.first);
    for (const auto& key : keys) {
        const auto node = Models::PGPrivilegeNode::from_key(key);
        if (!node)
            continue;
        const auto wanted = user->db_edited.find(key);
        const auto stored = user->db.find(key);
        const std::vector<std::string>* wanted_list = wanted != user->db_edited.end() ? &wanted->second : nullptr;
        const std::vector<std::string>* stored_list = stored != user->db.end() ? &stored->second : nullptr;
        const auto grants = privilege_diff(wanted_list, stored_list);
        const auto revokes = privilege_diff(stored_list, wanted_list);
        if (!grants.empty())
            queries.push_back(privilege_query("GRANT", grants, *node, role));
        if (!revokes.empty())
            queries.push_back(privilege_query("REVOKE", revokes, *node, role));
    }
}

std::string PostgreSQLUserSQL::privilege_query(const std::string& action, const std::vector<std::string>& privileges,
                                               const Models::PGPrivilegeNode& node, const std::string& role)
{
    std::vector<std::string> parts;
    const bool column = node.kind == Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_COLUMN && !node.column.empty();
    for (const auto& privilege : privileges)
        parts.push_back(column ? privilege + " (" + quote_identifier(node.column) + ")" : privilege);
    std::string target;
    if (node.kind == Models::OSTREL_MODELS_PG_PRIVILEGE_NODE_KIND_SCHEMA)
        target = " ON ALL TABLES IN SCHEMA " + quote_identifier(node.schema);
    else
        target = " ON TABLE " + quote_identifier(node.schema) + "." + quote_identifier(node.table);
    if (action == "GRANT")
        return "GRANT " + Utils::join(parts, ", ") + target + " TO " + quote_identifier(role) + ";";
    return "REVOKE " + Utils::join(parts, ", ") + target + " FROM " + quote_identifier(role) + ";";
}

bool PostgreSQLUserSQL::privilege_list_contains(const std::vector<std::string>* list, const std::string& name)
{
    if (!list)
        return false;
    const std::string wanted = Utils::ascii_lower(name);
    return std::any_of(list->begin(), list->end(),
                       [&](const std::string& entry) { return Utils::ascii_lower(entry) == wanted; });
}

std::vector<std::string> PostgreSQLUserSQL::privilege_diff(const std::vector<std::string>* left,
                                                           const std::vector<std::string>* right)
{
    std::vector<std::string> out;
    if (!left)
        return out;
    for (const auto& entry : *left)
        if (!privilege_list_contains(right, entry))
            out.push_back(entry);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace Ostrel::Drivers
