#include "drivers/sql_foreign_key.hpp"

#include "drivers/sql_helper_names.hpp"

#include <utility>

namespace Ostrel {

SQLForeignKey::SQLForeignKey(Token, std::string constraint_name, std::string parent_schema,
    std::string parent_name, std::vector<std::string> parent_columns, std::string child_schema,
    std::string child_name, std::vector<std::string> child_columns, std::string on_update,
    std::string on_delete)
    : constraint_name(std::move(constraint_name))
    , parent_schema(std::move(parent_schema))
    , parent_name(std::move(parent_name))
    , parent_columns(std::move(parent_columns))
    , child_schema(std::move(child_schema))
    , child_name(std::move(child_name))
    , child_columns(std::move(child_columns))
    , on_update(std::move(on_update))
    , on_delete(std::move(on_delete))
{
}

std::shared_ptr<SQLForeignKey> SQLForeignKey::create(std::string constraint_name, std::string parent_schema,
    std::string parent_name, std::vector<std::string> parent_columns, std::string child_schema,
    std::string child_name, std::vector<std::string> child_columns, std::string on_update,
    std::string on_delete)
{
    return std::make_shared<SQLForeignKey>(Token {}, std::move(constraint_name), std::move(parent_schema),
        std::move(parent_name), std::move(parent_columns), std::move(child_schema), std::move(child_name),
        std::move(child_columns), std::move(on_update), std::move(on_delete));
}

std::shared_ptr<SQLForeignKey> SQLForeignKey::last()
{
    return edited_foreign_key ? edited_foreign_key : shared_from_this();
}

std::shared_ptr<const SQLForeignKey> SQLForeignKey::last() const
{
    if (edited_foreign_key) {
        return edited_foreign_key;
    }
    return shared_from_this();
}

bool SQLForeignKey::has_pending_changes() const
{
    return will_insert_ || will_delete_ || edited_foreign_key != nullptr;
}

bool SQLForeignKey::contains_child_column(const std::string& column) const
{
    const auto current = last();
    for (const auto& child : current->child_columns) {
        if (SQLHelper::remove_quotes_and_escapes(child) == column) {
            return true;
        }
    }
    if (current->child_columns.empty()) {
        return current->display_column == column;
    }
    return false;
}

std::string SQLForeignKey::get_reference_title(const std::string& column_separator) const
{
    const auto schema = SQLHelper::remove_quotes_and_escapes(parent_schema);
    const auto table = SQLHelper::remove_quotes_and_escapes(parent_name);
    std::string title;
    if (!schema.empty()) {
        title = schema + "." + table;
    } else if (!table.empty()) {
        title = table;
    } else {
        title = ".";
    }
    title += "(";
    bool first = true;
    for (const auto& column : parent_columns) {
        if (!first) {
            title += column_separator;
        }
        first = false;
        title += SQLHelper::remove_quotes_and_escapes(column);
    }
    title += ")";
    return title;
}

std::string SQLForeignKey::get_full_title() const
{
    return "-> " + last()->get_reference_title(", ");
}

void SQLForeignKey::set_will_delete(bool value)
{
    if (will_delete_ == value) {
        return;
    }
    will_delete_ = value;
    signal_notify_.emit("will-delete");
}

void SQLForeignKey::set_will_insert(bool value)
{
    if (will_insert_ == value) {
        return;
    }
    will_insert_ = value;
    signal_notify_.emit("will-insert");
}

} // namespace Ostrel
