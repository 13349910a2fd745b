#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_row.hpp"
#include "library/granite/source_list_drag_source.hpp"
#include "library/granite/source_list_item.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Layouts {

class ItemSourceList;
class SQLTreeItem;

// A column of a table in the schema-object tree: its name, its data type as
// the badge, a key icon on primary-key columns and the pending-change
// background of its structure row. It can be dragged out as the quoted
// column names of the selected columns of its table.
class SQLColumnItem : public SourceListItem, public SourceListDragSource {
public:
    using RowPtr = std::shared_ptr<SQLRow>;
    using ColumnList = std::vector<std::shared_ptr<SQLColumnItem>>;

    SQLColumnItem(const std::string& column_name, const std::string& data_type, const RowPtr& row,
                  ItemSourceList& item_list, bool is_primary_key);
    static std::shared_ptr<SQLColumnItem> create(const std::string& column_name, const std::string& data_type,
                                                 const RowPtr& row, ItemSourceList& item_list,
                                                 bool is_primary_key);

    const std::string& get_column_name() const { return column_name_; }
    const std::string& get_data_type() const { return data_type_; }
    const RowPtr& get_row_data() const { return row_data_; }
    bool get_is_primary_key() const { return is_primary_key_; }
    ItemSourceList& get_item_list() const { return *item_list_; }

    void update_display_state(const std::string& column_name, const std::string& data_type, const RowPtr& row,
                              bool is_primary_key);
    void update_row_background_color();
    void update_display_name_markup();
    static Glib::RefPtr<Gio::Icon> get_primary_key_icon();

    // ---- Dragging and deleting ----
    bool draggable() override { return true; }
    void prepare_selection_data(Gtk::SelectionData& selection_data) override;
    std::string get_dragged_column_text(bool quote);
    std::string format_column_name_for_query(const std::string& name) const;
    std::shared_ptr<SQLTreeItem> get_parent_structure_item() const;
    ColumnList get_selected_column_items_in_same_parent_table();
    bool includes_this_column(const ColumnList& columns) const;
    void delete_selected_columns();

private:
    std::string column_name_;
    std::string data_type_;
    RowPtr row_data_;
    ItemSourceList* item_list_;
    bool is_primary_key_ = false;
};

// The column list of one table, view or materialized-view row: loads the
// columns when the row opens (from the table's open structure page, else
// from the server), mirrors the item's staged column changes into the rows
// and shows the "Loading...", "Could not load columns" and "No columns"
// placeholders. Also stages column moves and deletions made in the tree.
class ItemTreeStructureDropdown : public std::enable_shared_from_this<ItemTreeStructureDropdown> {
public:
    using RowPtr = std::shared_ptr<SQLRow>;
    using ColumnList = std::vector<std::shared_ptr<SQLColumnItem>>;

    explicit ItemTreeStructureDropdown(SQLTreeItem& owner);
    ~ItemTreeStructureDropdown();

    SQLTreeItem& get_owner() const { return *owner_; }
    bool get_columns_loaded() const { return columns_loaded_; }
    bool get_loading_columns() const { return loading_columns_; }
    bool get_columns_stale() const { return columns_stale_; }
    uint32_t get_load_request_id() const { return load_request_id_; }

    void initialize();
    void load_columns();
    void fetch_and_render_columns(uint32_t request);
    void invalidate_loaded_columns();
    void sync_from_item_changes();
    void rebuild_columns_from_pending_structure_changes(const std::optional<SQLRowList>& fetched);
    ColumnList build_column_states(const std::optional<SQLRowList>& fetched);
    bool column_states_match_children(const ColumnList& states) const;
    static std::shared_ptr<SQLColumnItem> find_column_state_by_name(const ColumnList& states,
                                                                    const std::optional<std::string>& name);
    static std::shared_ptr<SQLColumnItem> find_column_state_by_row(const ColumnList& states, const RowPtr& row,
                                                                   bool value_match);
    static std::shared_ptr<SQLColumnItem> find_column_state_for_update(const ColumnList& states, const RowPtr& row,
                                                                       const std::optional<std::string>& loaded_name,
                                                                       const std::optional<std::string>& edited_name);
    std::shared_ptr<SQLColumnItem> create_structure_column_item(const std::string& name, const std::string& type,
                                                                const RowPtr& row);
    bool is_tracked_inserted_structure_row(const RowPtr& row) const;
    std::optional<SQLRowList> get_structure_rows_from_loaded_table_view() const;
    void ensure_placeholder_child();
    void show_structure_load_failed_placeholder();
    void show_empty_structure_placeholder();

    // ---- Structure row values ----
    static std::optional<std::string> get_structure_row_value(const RowPtr& row, const std::string& field,
                                                              uint32_t fallback, bool prefer_edited);
    static bool has_structure_row_value_slot(const RowPtr& row, const std::string& field, uint32_t fallback);
    static std::optional<std::string> get_structure_column_name(const RowPtr& row, bool prefer_edited);
    static std::optional<std::string> get_structure_column_display_name(const RowPtr& row, bool prefer_edited);
    static std::string get_structure_data_type(const RowPtr& row, bool prefer_edited);
    static bool is_primary_key_value(const std::optional<std::string>& text);
    bool is_primary_column_name(const std::string& name) const;
    bool is_primary_column_row(const std::string& name, const RowPtr& row) const;

    // ---- Moving and deleting ----
    bool can_reorder_columns() const;
    void handle_row_moved(const std::shared_ptr<SourceListItem>& moved);
    SQLRowList get_visible_structure_row_order() const;
    SQLRowList get_base_structure_row_order_for_reorder() const;
    // The loaded "ordinal_position", else "#", else the first field, read as
    // a decimal number; rows without one sort last (INT32_MAX).
    static int32_t get_structure_row_original_position(const RowPtr& row);
    void refresh_visible_column_display_states();
    void delete_columns(const ColumnList& columns);

private:
    bool request_wanted(uint32_t request) const;
    std::shared_ptr<SQLItem> item() const;
    void replace_children(const std::vector<std::shared_ptr<SourceListItem>>& rows);
    void show_placeholder(const char* text);
    void after_structure_change(bool invalidate);

    SQLTreeItem* owner_;
    bool columns_loaded_ = false;
    bool loading_columns_ = false;
    bool columns_stale_ = false;
    uint32_t load_request_id_ = 0;
    sigc::connection toggled_;
    sigc::connection moved_;
};

} // namespace Ostrel::Layouts
