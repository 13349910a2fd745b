#pragma once

#include "drivers/sql_item.hpp"
#include "drivers/sql_protocol.hpp"
#include "layouts/item_source_list.hpp"
#include "layouts/sidebar_host.hpp"
#include "layouts/sidebar_support.hpp"

#include <gtkmm.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Ostrel {
class SQLSchema;
}

namespace Ostrel::Layouts {

class SQLExpandableTreeItem;
class SQLTreeItem;

// The "Items" page of a connected workspace's sidebar: the schema objects of
// the chosen schema, rebuilt from the driver facade's root item whenever the
// facade reloads its sections, the search keyword changes or a section
// setting is toggled. Above the list: the segment buttons and the search
// field with its settings menu; below it: the add button, the new-items menu
// and the schema chooser, or, after a failed open, "Close" and "Retry".
//
// Its layout and menus are in item_tree_view_layout.cpp, the staging of new
// objects and the new schema in item_tree_view_new_items.cpp, the schema
// chooser in item_tree_view_schemas.cpp.
class ItemTreeView : public Gtk::Grid {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;

    ItemTreeView(SidebarHost& workspace, SidebarTabs& tab_view);
    ~ItemTreeView() override;

    SidebarHost& get_workspace() const { return *workspace_; }
    SidebarTabs& get_tab_view() const { return *tab_view_; }

    // ---- The tree ----
    void reload_items();
    void update_sidebar_item(const ItemPtr& item, bool invalidate_structure);
    void select_sidebar_item(const ItemPtr& item);
    void clear_selection();
    void remove_staged_item(const ItemPtr& item);
    bool should_restore_structure_dropdown(const SQLItem& item) const;
    void handle_select_item(const std::shared_ptr<SourceListItem>& row);
    void show_action_buttons();
    void show_retrying();
    void close_connection();
    void clean();

    // ---- Schema chooser ----
    void reload_schemas();
    void change_schema(const std::shared_ptr<SQLSchema>& schema);
    void change_schema_index(int index);
    void on_schema_list_changed();
    bool should_show_schema_selector() const;
    void update_schema_selector_visibility();

    // ---- New objects ----
    void add_new_item();
    void add_new_view();
    void add_new_materialized_view();
    void add_new_function_or_procedure();
    void add_new_schema();
    // The name dialog's answer of add_new_schema().
    void create_schema(const std::string& name);

    // ---- Layout and menus ----
    void show_database_search();
    void hide_database_search();
    std::unique_ptr<Gtk::Menu> build_new_items_menu();
    std::unique_ptr<Gtk::Menu> get_setting_context_menu();
    bool capture_pending_drag_column_items(Gtk::TreeView& tree, GdkEventButton* event);
    static void set_empty_column_drag_icon(const Glib::RefPtr<Gdk::DragContext>& context);

    // ---- Lookups ----
    ItemPtr get_driver_section(SQLItemType type) const;
    std::shared_ptr<SQLExpandableTreeItem> get_sidebar_section(SQLItemType type);
    void select_last_sidebar_item_in_section(SQLItemType type);
    bool connection_hides_function_section() const;
    static std::string get_structure_dropdown_id(const SQLItem& item);
    std::optional<std::string> pin_key(const SQLItem& item) const;
    bool handle_item_list_key_press(GdkEventKey* event);
    bool delete_selected_sidebar_item();

    // ---- Widgets, for the tab stack and tests ----
    ItemSourceList& get_item_list() { return item_list_; }
    Gtk::Entry& get_search_bar() { return search_field_.entry(); }
    SidebarSearchField& get_search_field() { return search_field_; }
    Gtk::ComboBox& get_schema_list() { return schema_list_; }
    Gtk::Button& get_retry_button() { return retry_button_; }
    Gtk::Button& get_add_button() { return *add_button_; }
    Gtk::Button& get_new_menu_button() { return *new_menu_button_; }
    Gtk::Grid& get_toolbar() { return toolbar_; }
    Gtk::Grid& get_button_grid() { return button_grid_; }
    Gtk::Box& get_search_box() { return search_box_; }
    DatabaseSearchPanel* get_database_search_view() const { return database_search_view_.get(); }
    const std::map<ItemPtr, std::shared_ptr<SQLTreeItem>>& get_item_map() const { return item_map_; }
    const std::set<std::string>& get_expanded_structure_dropdowns() const { return expanded_structure_dropdowns_; }
    unsigned get_search_timeout_id() const { return search_timeout_id_; }
    int get_rebuild_count() const { return rebuild_count_; }

private:
    void build_ui();
    Gtk::ButtonBox* build_segment_buttons();
    void connect_item_list_key_handler();
    void connect_item_list_drag_preview();
    void connect_item_list_middle_click();
    void populate_item_map();
    void replace_sidebar_tree(const std::shared_ptr<SourceListExpandableItem>& root);
    static void clear_sidebar_item(const std::shared_ptr<SourceListExpandableItem>& row);
    void remember_expanded_structure_dropdowns();
    void cancel_pending_loads();
    bool selection_belongs_to_tree_item(const std::shared_ptr<SQLTreeItem>& row);
    void attach_toolbar();
    void restart_search_timer();
    void stage_new(SQLItemType section_type, const char* missing_message, const char* prefix,
                   ItemPtr (SQLProtocol::*make)(const SQLProtocol::DriverPtr&, const std::string&,
                                                const std::string&));
    void schema_created(const std::string& name);

    SidebarHost* workspace_;
    SidebarTabs* tab_view_;

    Gtk::Grid button_grid_;
    Gtk::Grid toolbar_;
    ItemSourceList item_list_;
    Gtk::Button* setting_button_ = nullptr;
    Gtk::Button close_button_{"Close"};
    Gtk::Button retry_button_{"Retry..."};
    SidebarSearchField search_field_{"Search for items..."};
    Gtk::Box search_box_{Gtk::ORIENTATION_HORIZONTAL, 4};
    std::unique_ptr<DatabaseSearchPanel> database_search_view_;
    Gtk::ComboBox schema_list_;
    Gtk::Button* add_button_ = nullptr;
    Gtk::Button* new_menu_button_ = nullptr;
    sigc::connection schema_changed_;
    Glib::RefPtr<Gtk::ListStore> schema_source_;
    Gtk::TreeModelColumn<Glib::ustring> schema_name_column_;
    Gtk::TreeModelColumnRecord schema_columns_;
    unsigned search_timeout_id_ = 0;
    std::map<ItemPtr, std::shared_ptr<SQLTreeItem>> item_map_;
    sigc::connection item_selected_;
    bool restore_pending_drag_selection_after_press_ = false;
    std::set<std::string> expanded_structure_dropdowns_;
    std::unique_ptr<Gtk::Menu> menu_;
    int rebuild_count_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace Ostrel::Layouts
