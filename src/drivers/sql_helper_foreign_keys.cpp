#include "drivers/sql_helper_foreign_keys.hpp"

#include "drivers/sql_helper_names.hpp"
#include "drivers/sql_helper_new_tables.hpp"
#include "drivers/sql_precondition.hpp"
#include "utils.hpp"

#include <glib.h>

#include <map>

namespace Ostrel::SQLHelper {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `text` without blanks around it.
std::string stripped(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Upper case (Unicode), each run of blanks as one space.
std::string action_key(const std::string& text)
{
    std::string single;
    bool in_blank = false;
    for (char c : text) {
        if (is_blank(c)) {
            if (!in_blank)
                single += ' ';
            in_blank = true;
        } else {
            single += c;
            in_blank = false;
        }
    }
    gchar* upper = g_utf8_strup(single.c_str(), static_cast<gssize>(single.size()));
    std::string out = upper ? upper : single;
    g_free(upper);
    return out;
}

} // namespace

SQLForeignKeyList foreign_keys_from_result(const std::shared_ptr<SQLItem>& item,
    const std::shared_ptr<SQLResult>& result)
{
    SQLForeignKeyList keys;
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::foreign_keys_from_result", "item != NULL");
        return keys;
    }
    if (!result) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::foreign_keys_from_result", "result != NULL");
        return keys;
    }
    if (!result->rows)
        return keys;

    std::map<std::string, std::shared_ptr<SQLForeignKey>> by_key;
    for (const auto& row : *result->rows) {
        if (!row)
            continue;
        const auto parent_name = row->raw_name("parent_name");
        const auto parent_column = row->raw_name("parent_column");
        const auto child_column = row->raw_name("child_column");
        if (Utils::is_string_null_or_empty(parent_name) || Utils::is_string_null_or_empty(parent_column)
            || Utils::is_string_null_or_empty(child_column))
            continue;

        const std::string constraint_name = remove_quotes_and_escapes(row->raw_name("constraint_name").value_or(""));
        const std::string parent_schema = remove_quotes_and_escapes(row->raw_name("parent_schema").value_or(item->schema));
        const std::string parent_table = remove_quotes_and_escapes(*parent_name);

        const std::string map_key = constraint_name + "\n" + parent_schema + "\n" + parent_table;
        auto& key = by_key[map_key];
        if (!key) {
            key = SQLForeignKey::create(constraint_name, parent_schema, parent_table, {}, item->schema,
                item->name, {}, normalize_referential_action(row->raw_name("on_update")),
                normalize_referential_action(row->raw_name("on_delete")));
            keys.push_back(key);
        }
        key->parent_columns.push_back(remove_quotes_and_escapes(*parent_column));
        key->child_columns.push_back(remove_quotes_and_escapes(*child_column));
    }
    return keys;
}

std::string normalize_referential_action(const std::optional<std::string>& action)
{
    const std::string text = stripped(action.value_or(""));
    const std::string key = action_key(text);
    if (key.empty() || key == "0")
        return "NO ACTION";
    if (key == "1")
        return "CASCADE";
    if (key == "2")
        return "SET NULL";
    if (key == "3")
        return "SET DEFAULT";
    for (const char* known : {"NO ACTION", "RESTRICT", "CASCADE", "SET NULL", "SET DEFAULT"}) {
        if (key == known)
            return known;
    }
    return text;
}

SQLStatementList get_alter_foreign_key_queries(SQLProtocol& connection, const std::shared_ptr<SQLItem>& item)
{
    SQLStatementList queries;
    if (!item) {
        OSTREL_PRECONDITION_FAILED("SQLHelper::get_alter_foreign_key_queries", "item != NULL");
        return queries;
    }
    for (const auto& key : item->foreign_keys) {
        if (!key)
            continue;
        if (key->get_will_delete()) {
            append_query_if_present(queries, connection.get_delete_foreign_key_query(key));
        } else if (key->get_will_insert()) {
            if (!references_created_table(key))
                append_query_if_present(queries, connection.get_insert_foreign_key_query(key));
        } else if (key->edited_foreign_key) {
            append_query_if_present(queries, connection.get_delete_foreign_key_query(key));
            if (!references_created_table(key->edited_foreign_key))
                append_query_if_present(queries, connection.get_insert_foreign_key_query(key->edited_foreign_key));
        }
    }
    return queries;
}

} // namespace Ostrel::SQLHelper
