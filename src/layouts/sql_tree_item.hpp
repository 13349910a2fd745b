#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"
#include "layouts/sidebar_host.hpp"
#include "library/granite/source_list_expandable_item.hpp"
#include "library/granite/source_list_sortable.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Layouts {

class ItemSourceList;
class ItemTreeStructureDropdown;
class SQLColumnItem;

// The row of one schema object (table, view, materialized view, routine,
// trigger, sequence or user-defined type) in the schema-object tree: its
// name, an icon for its kind and pending state, the pending-change
// background, the pin mark and, for tables and views, its columns below it.
// It also holds the actions of its context menu (sql_tree_item_menu.cpp)
// and of "Copy Script As" (sql_tree_item_copy_script.cpp).
class SQLTreeItem : public SourceListExpandableItem, public SourceListSortable {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;
    using RowList = std::vector<std::shared_ptr<SQLTreeItem>>;
    using ColumnList = std::vector<std::shared_ptr<SQLColumnItem>>;

    SQLTreeItem(const ItemPtr& item, SidebarHost& workspace, ItemSourceList& item_list);
    ~SQLTreeItem() override;
    static std::shared_ptr<SQLTreeItem> create(const ItemPtr& item, SidebarHost& workspace,
                                               ItemSourceList& item_list, bool show_structure_in_tree);

    const ItemPtr& get_item() const { return item_; }
    SidebarHost& get_workspace() const { return *workspace_; }
    ItemSourceList& get_item_list() const { return *item_list_; }
    bool get_show_structure_in_tree() const { return show_structure_in_tree_; }
    const std::shared_ptr<ItemTreeStructureDropdown>& get_structure_dropdown() const { return dropdown_; }

    // ---- Appearance ----
    void update_item_appearance();
    static void apply_item_appearance(SourceListItem& row, const SQLItem& item);
    static std::string get_cell_bg_red();
    static std::string get_cell_bg_yellow();
    static std::string get_cell_bg_green();
    static Glib::RefPtr<Gio::Icon> icon(const char* name);

    // ---- Columns ----
    bool supports_tree_structure() const;
    bool has_structure_dropdown() const { return static_cast<bool>(dropdown_); }
    void sync_columns_from_item_structure_changes();
    void invalidate_loaded_columns();
    void delete_column_items(const ColumnList& columns);

    // ---- Document modes ----
    bool has_document_modes() const;
    void open_document_mode(DocumentMode mode);

    // ---- Selection and deletion ----
    RowList get_selected_sql_sidebar_items() const;
    static ItemPtr get_sql_item_from_sidebar_item(const std::shared_ptr<SourceListItem>& row);
    SQLItemList get_selected_sql_items() const;
    static bool items_contains_item(const ItemPtr& item, const SQLItemList& items);
    void delete_selected_items(bool confirm);
    void mark_items_deleted(const RowList& rows, bool ignore_foreign_key, bool cascade);

    // ---- Context menu (sql_tree_item_menu.cpp) ----
    std::unique_ptr<Gtk::Menu> get_context_menu() override;
    // The rows a set command acts on: all selected item rows when this row's
    // item is among them, else this row alone.
    RowList command_rows();
    void pin_to_top();
    void unpin_from_top();
    void truncate_items();
    void open_clone_dialog();
    void export_tables();
    void export_with_column_selection();
    // The pin key of an item ("schema.schema.name"); absent without a schema.
    static std::optional<std::string> pin_key(const SQLItem& item);

    // ---- Copy Script As (sql_tree_item_copy_script.cpp) ----
    void copy_script_as_creation();
    void copy_script_as_drop();
    void copy_script_as_drop_routine();
    void copy_script_as_truncate();
    void copy_script_as_top_100();
    static SQLStatementList copy_script_truncate_query(const ItemPtr& item);
    static void copy_script_to_clipboard(SidebarHost& workspace, const std::string& script,
                                         const std::string& kind, const std::string& name);
    static void copy_first_script_or_warn(SidebarHost& workspace, const SQLStatementList& scripts,
                                          const std::string& kind, const std::string& name);
    static void show_copied_notice(SidebarHost& workspace, const std::string& title, const std::string& message);

    // ---- SourceListSortable ----
    bool allow_dnd_sorting() override;
    int compare(const std::shared_ptr<SourceListItem>&, const std::shared_ptr<SourceListItem>&) override { return 0; }

    static constexpr const char* TABLE_ICON = "zv-table";
    static constexpr const char* TABLE_ICON_NEW = "zv-table-new";
    static constexpr const char* TABLE_ICON_DELETED = "zv-table-deleted";
    static constexpr const char* TABLE_ICON_ALTERED = "zv-table-altered";
    static constexpr const char* TABLE_ICON_PINNED = "zv-table-pinned";
    static constexpr const char* VIEW_ICON = "zv-view";
    static constexpr const char* MVIEW_ICON = "zv-mview";
    static constexpr const char* PROCEDURE_ICON = "zv-procedure";
    static constexpr const char* FUNCTION_ICON = "zv-function";
    static constexpr const char* SEQUENCE_ICON = "zv-sequence";
    static constexpr const char* SEQUENCE_ICON_DARK = "zv-sequence-dark";
    static constexpr const char* USER_DEFINED_ICON = "zv-userdefined";
    static constexpr const char* USER_DEFINED_ICON_DARK = "zv-userdefined-dark";

private:
    ItemPtr item_;
    SidebarHost* workspace_;
    ItemSourceList* item_list_;
    bool show_structure_in_tree_ = false;
    std::shared_ptr<ItemTreeStructureDropdown> dropdown_;
};

// The small notice that confirms a copied script: it fades in below the
// window's title bar at its end edge and fades out after five seconds.
class SQLTreeItemCopiedNotice : public Gtk::Revealer {
public:
    SQLTreeItemCopiedNotice(const std::string& title, const std::string& message);
    ~SQLTreeItemCopiedNotice() override;

    Gtk::Button& button() { return button_; }
    unsigned get_timeout_id() const { return timeout_id_; }

private:
    void remove_self();

    Gtk::Button button_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 1};
    Gtk::Label title_;
    Gtk::Label message_;
    unsigned timeout_id_ = 0;
};

} // namespace Ostrel::Layouts
