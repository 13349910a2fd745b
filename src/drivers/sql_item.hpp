#pragma once

#include "drivers/sql_column.hpp"
#include "drivers/sql_foreign_key.hpp"
#include "drivers/sql_primary.hpp"
#include "drivers/sql_row.hpp"
#include "drivers/sql_sequence.hpp"
#include "drivers/sql_user_type.hpp"

#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel {

class SQLResult;

// The kind of a node of the object tree.
enum SQLItemType : uint8_t {
    SQL_ITEM_TYPE_CONNECTION = 0,
    SQL_ITEM_TYPE_TABLE_SECTION = 1,
    SQL_ITEM_TYPE_FUNCTION_SECTION = 2,
    SQL_ITEM_TYPE_TABLE = 3,
    SQL_ITEM_TYPE_VIEW = 4,
    SQL_ITEM_TYPE_MATERIALIZED_VIEW = 5,
    SQL_ITEM_TYPE_PROCEDURE = 6,
    SQL_ITEM_TYPE_FUNCTION = 7,
    SQL_ITEM_TYPE_TRIGGER = 8,
    SQL_ITEM_TYPE_SEQUENCE = 9,
    SQL_ITEM_TYPE_SEQUENCE_SECTION = 10,
    SQL_ITEM_TYPE_USER_DEFINED = 11,
    SQL_ITEM_TYPE_USER_DEFINED_SECTION = 12,
};

// Short names of the kinds ("connection", "table-section", ...), "" for a
// value outside the enumeration.
const char* nick(SQLItemType type);
std::optional<SQLItemType> sql_item_type_from_nick(std::string_view nick);

class SQLItem;
using SQLItemList = std::vector<std::shared_ptr<SQLItem>>;

// A node of the object tree of a connection: the connection itself, a
// section, or a table, view, materialized view, routine, trigger, sequence or
// user-defined type. Every view of an object shares the one item, which holds
// the object's identity, its loaded metadata and its staged (not yet
// committed) edits.
//
// Items are created through create() and used through std::shared_ptr; the
// item owns its children, keys, sequence, type and row lists. The link to the
// owning connection facade is weak, because the facade holds the tree.
//
// Observable values ("creation-statement", "edited-creation-statement",
// "edited-comment") announce each change through signal_notify() with the
// property name; "last-creation-statement" (last_creation_statement()) is
// derived and never announced.
class SQLItem : public std::enable_shared_from_this<SQLItem> {
    struct Token {};

public:
    SQLItem(Token, std::string schema, std::string name, SQLItemType type, bool has_child,
        const std::shared_ptr<Models::DriverModel>& driver);
    SQLItem(const SQLItem&) = delete;
    SQLItem& operator=(const SQLItem&) = delete;

    // A new item of the facade `driver` (required): empty oid, empty lists, an
    // empty committed primary key, nothing loaded, nothing staged.
    static std::shared_ptr<SQLItem> create(std::string schema, std::string name, SQLItemType type,
        bool has_child, const std::shared_ptr<Models::DriverModel>& driver);

    // ---- Identity and ordering ------------------------------------------

    // Both denote the same database object: equal name, schema and oid
    // (committed names). A new item (will_insert) is only ever itself.
    bool compare(const std::shared_ptr<SQLItem>& item) const;
    // Position of `obj` itself in `array`, -1 when it is not there.
    static int index_of(const SQLItemList& array, const std::shared_ptr<SQLItem>& obj);
    // A new list of the same items stably ordered by their lower-case names.
    static SQLItemList sort(const SQLItemList& array);
    // The keyword of the kind: "TABLE", "MATERIALIZED VIEW", ...; for a
    // user-defined type "DOMAIN" or "TYPE"; "UNKNOWN" outside the enumeration.
    std::string type_string() const;

    // The facade of the connection, or null once it is gone.
    std::shared_ptr<Models::DriverModel> get_driver() const { return driver.lock(); }

    // ---- Tree queries: depth first in child order; an item of a wanted
    // kind gives itself without looking below it. -------------------------

    // Tables, views and materialized views.
    SQLItemList get_tables();
    // Functions and procedures.
    SQLItemList get_functions();
    SQLItemList get_user_types();
    SQLItemList get_sequences();

    // ---- Keys of rows shown for the item ---------------------------------

    // `name` is one of the committed primary-key columns.
    bool is_primary(const std::string& name) const;
    // Rows of a result with these columns can be told apart for editing:
    // every committed key column is a writable column of the result, or,
    // without a key, the result has a writable column.
    bool has_result_key(const SQLColumnList& columns) const;

    // ---- Creation statement ----------------------------------------------

    // Stages a definition. Empty or absent does nothing; a new object takes
    // it as its committed text; the first text of an existing object becomes
    // both the committed and the staged text, later ones only the staged one.
    void update_creation_statement(const std::optional<std::string>& val);
    const std::optional<std::string>& get_creation_statement() const { return creation_statement_; }
    // Notifies "creation-statement" when the text changes.
    void set_creation_statement(const std::optional<std::string>& value);
    const std::optional<std::string>& get_edited_creation_statement() const
    {
        return edited_creation_statement_;
    }
    // The staged statement when there is one, else the committed one.
    const std::optional<std::string>& get_last_creation_statement() const
    {
        return edited_creation_statement_ ? edited_creation_statement_ : creation_statement_;
    }
    // The staged comment, or absent.
    const std::optional<std::string>& get_edited_comment() const { return edited_comment_; }

    // Emitted with the property name when an observable value changes.
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // ---- Staging -----------------------------------------------------------

    // Stages the current state of an existing row of kind `type` (does
    // nothing for a row marked new, or for SQL_ROW_TYPE_UNKNOWN). Earlier
    // staged objects of the same database row are merged into `row`, which
    // then stays listed (last) only while it carries staged work.
    void add_update(const std::shared_ptr<SQLRow>& row, SQLRowType type);
    // Appends `row` to the new-row list of its kind.
    void add_insert(const std::shared_ptr<SQLRow>& row, SQLRowType type);
    // Takes every occurrence of `row` out of the new-row list of its kind.
    void remove_insert(const std::shared_ptr<SQLRow>& row, SQLRowType type);
    // The newest staged, modified field for the cell of column index `index`
    // of the database row shown as `row`, or null.
    std::shared_ptr<SQLField> pending_data_field(const std::shared_ptr<SQLRow>& row, int32_t index) const;

    // Stages a rename; the committed name clears it.
    void update_name(const std::string& val);
    // The staged name, else the committed one.
    std::string last_name() const { return edited_name_ ? *edited_name_ : name; }
    bool is_name_modified() const { return edited_name_.has_value(); }
    // Stages a comment (absent clears a comment); the committed comment
    // clears the staged one. Notifies "edited-comment" on change.
    void update_comment(const std::optional<std::string>& val);
    bool is_comment_modified() const;
    // The staged definition differs from the committed one, or a rename is staged.
    bool is_definition_modified() const;
    bool has_foreign_key_changes() const;
    // The item or an item below it has staged work (row lists, truncate,
    // drop, keys, definition, name, comment, sequence or type). New and
    // clone flags and a staged primary key do not count.
    bool is_modified() const;
    // Throws the staged state away. Editable objects clear their own state
    // (not their children's); other nodes drop their new children (marking
    // them for deletion) and discard the others.
    void discard();
    // Makes the staged state committed after a successful commit, then discards.
    void apply_committed_changes();

    // ---- Fields ------------------------------------------------------------

    // Driver-defined identity text (catalog object id, or the catalog).
    std::string oid;
    std::string schema;
    // Committed name.
    std::string name;
    // The node can hold children.
    bool has_child = false;
    bool loaded = false;
    std::shared_ptr<SQLPrimary> primary;
    SQLItemType type = SQL_ITEM_TYPE_CONNECTION;
    SQLItemList children;
    // The facade of the connection that owns the tree.
    std::weak_ptr<Models::DriverModel> driver;
    bool is_expanding = false;
    bool is_meta_loaded = false;
    bool structure_expanded = false;
    bool structure_loaded = false;
    SQLColumnList cached_columns;
    bool pinned = false;
    // Staged: the object is new.
    bool will_insert = false;
    // Staged: empty the table.
    bool will_truncate = false;
    // Staged: drop the object.
    bool will_delete = false;
    // Options of a staged drop or truncate.
    bool will_ignore_foreign_key = false;
    bool will_cascade = false;
    // Staged row edits and new rows, by row kind.
    SQLRowList will_update_rows;
    SQLRowList will_insert_rows;
    SQLRowList will_update_columns;
    SQLRowList will_insert_columns;
    SQLRowList will_insert_indexes;
    SQLRowList will_update_indexes;
    SQLRowList will_insert_checks;
    SQLRowList will_update_checks;
    SQLRowList will_insert_triggers;
    SQLRowList will_update_triggers;
    SQLForeignKeyList foreign_keys;
    // Committed comment; absent when the object has none.
    std::optional<std::string> comment;
    // The trigger list as last loaded.
    std::shared_ptr<SQLResult> cached_triggers;
    // Settings of a sequence item.
    std::shared_ptr<SQLSequence> sequence;
    // Definition of a user-defined type item.
    std::shared_ptr<SQLUserType> user_type;
    // Staged: duplicate the table, with its rows, under this name.
    bool will_clone = false;
    bool will_clone_with_data = false;
    std::string will_clone_with_name;

private:
    template <class Wanted>
    void collect(SQLItemList& out, Wanted wanted);
    // The columns by which staged data edits of `row` are matched.
    SQLColumnList data_keys(const std::shared_ptr<SQLRow>& row) const;
    // `staged` and `row` are the same database row for data staging.
    bool same_data_row(const std::shared_ptr<SQLRow>& staged, const std::shared_ptr<SQLRow>& row,
        const SQLColumnList& key) const;
    void update_data(const std::shared_ptr<SQLRow>& row);
    void update_structure(const std::shared_ptr<SQLRow>& row, SQLRowList& list, bool keep_position);
    void update_named(const std::shared_ptr<SQLRow>& row, SQLRowList& list, const std::string& column);
    SQLRowList* insert_list(SQLRowType type);
    void set_edited_creation_statement(const std::optional<std::string>& value);
    void set_edited_comment(const std::optional<std::string>& value);

    std::optional<std::string> creation_statement_;
    std::optional<std::string> edited_creation_statement_;
    std::optional<std::string> edited_name_;
    std::optional<std::string> edited_comment_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel
