#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

// One foreign key of a table (the child) that refers to another table (the
// parent), with its staged state: new, to be dropped, or replaced by another
// key object that holds the new definition.
//
// Keys are created through create() and used through std::shared_ptr.
class SQLForeignKey : public std::enable_shared_from_this<SQLForeignKey> {
    struct Token {};

public:
    SQLForeignKey(Token, std::string constraint_name, std::string parent_schema, std::string parent_name,
        std::vector<std::string> parent_columns, std::string child_schema, std::string child_name,
        std::vector<std::string> child_columns, std::string on_update, std::string on_delete);
    SQLForeignKey(const SQLForeignKey&) = delete;
    SQLForeignKey& operator=(const SQLForeignKey&) = delete;

    // A committed key with these values: no parent path, display column "",
    // not new, not to be dropped, no replacement.
    static std::shared_ptr<SQLForeignKey> create(std::string constraint_name, std::string parent_schema,
        std::string parent_name, std::vector<std::string> parent_columns, std::string child_schema,
        std::string child_name, std::vector<std::string> child_columns, std::string on_update,
        std::string on_delete);

    // The key's current definition: the staged replacement when there is one,
    // else this key.
    std::shared_ptr<SQLForeignKey> last();
    std::shared_ptr<const SQLForeignKey> last() const;
    // The key is new, is to be dropped, or has a staged replacement.
    bool has_pending_changes() const;
    // The current definition uses `column` as a key column (child column
    // names compared without their quotes; while the definition has no child
    // columns, `display_column` compared as it is).
    bool contains_child_column(const std::string& column) const;
    // "<schema>.<table>(<col><sep><col>...)" of this key's own definition,
    // names without their quotes; the table alone when the schema is empty.
    std::string get_reference_title(const std::string& column_separator) const;
    // "-> " and the reference title of the current definition, columns
    // separated by ", ".
    std::string get_full_title() const;

    // The "will-delete" property: the key is to be dropped.
    bool get_will_delete() const { return will_delete_; }
    void set_will_delete(bool value);
    // The "will-insert" property: the key is new.
    bool get_will_insert() const { return will_insert_; }
    void set_will_insert(bool value);
    // Emitted with the property name ("will-delete", "will-insert") when a
    // property changes value.
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    std::string constraint_name;
    // The referenced table.
    std::string parent_schema;
    std::string parent_name;
    // Unquoted parts of a qualified referenced-table path when the driver
    // reports one (the last part is the table's name); empty otherwise.
    std::vector<std::string> parent_names;
    // Referenced columns, paired by position with child_columns.
    std::vector<std::string> parent_columns;
    // The table that holds the key.
    std::string child_schema;
    std::string child_name;
    std::vector<std::string> child_columns;
    // Referential actions as text.
    std::string on_update;
    std::string on_delete;
    // The column under which the key is shown while child_columns is empty.
    std::string display_column;
    // Staged replacement holding the key's new definition, or null.
    std::shared_ptr<SQLForeignKey> edited_foreign_key;

private:
    bool will_delete_ = false;
    bool will_insert_ = false;
    sigc::signal<void(const std::string&)> signal_notify_;
};

using SQLForeignKeyList = std::vector<std::shared_ptr<SQLForeignKey>>;

} // namespace Ostrel
