#pragma once

#include "drivers/sql_item.hpp"

#include <gtkmm.h>

#include <memory>
#include <vector>

namespace Ostrel {
class SQLSchema;
}

namespace Ostrel::Layouts {

class ItemTabView;
class Workspace;

// The schema objects of the connection in the left sidebar: a schema
// chooser above the list of the selected schema's objects. Selecting an
// object opens it in a preview tab, activating it keeps its tab, a middle
// click opens it in a new tab. While the connection cannot be reached the
// list gives way to a Retry button.
class ItemTreeView : public Gtk::Box {
public:
    using ItemPtr = std::shared_ptr<SQLItem>;

    ItemTreeView(Workspace& workspace, ItemTabView& tab_view);
    ~ItemTreeView() override;

    void clean();
    // Selects the chooser's entry of that schema object.
    void change_schema(const std::shared_ptr<SQLSchema>& schema);
    // Switches the facade to the schema at `index` without asking.
    void change_schema_index(int index);
    // Lists the facade's schemas and selects the preferred one.
    void reload_schemas();
    // Lists the objects of the facade's tree.
    void reload_items();
    // The Retry button instead of the list.
    void show_action_buttons();
    void show_retrying();
    void update_sidebar_item(const ItemPtr& item, bool invalidate_structure);
    void select_sidebar_item(const ItemPtr& item);
    void clear_selection();
    void show_database_search() {}
    void add_new_item() {}
    void add_new_function_or_procedure() {}
    void add_new_view() {}
    void add_new_materialized_view() {}

    const std::vector<ItemPtr>& get_items() const { return items_; }
    ItemPtr get_selected_item() const;
    Gtk::TreeView& get_tree() { return tree_; }
    Gtk::ComboBoxText& get_schema_chooser() { return schemas_; }
    Gtk::Button& get_retry_button() { return retry_; }

private:
    ItemPtr item_at(const Gtk::TreePath& path) const;
    void on_selection_changed();
    void on_schema_list_changed();
    void update_schema_selector_visibility();

    struct Columns : Gtk::TreeModelColumnRecord {
        Gtk::TreeModelColumn<Glib::ustring> icon;
        Gtk::TreeModelColumn<Glib::ustring> name;
        Gtk::TreeModelColumn<int> index;
        Columns()
        {
            add(icon);
            add(name);
            add(index);
        }
    };

    Workspace& workspace_;
    ItemTabView& tab_view_;
    Columns columns_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::ComboBoxText schemas_;
    Gtk::ScrolledWindow scroll_;
    Gtk::TreeView tree_;
    Gtk::Grid buttons_;
    Gtk::Button retry_{"Retry"};
    std::vector<ItemPtr> items_;
    std::vector<std::shared_ptr<SQLSchema>> schema_list_;
    bool syncing_ = false;
    std::vector<sigc::connection> handlers_;
};

} // namespace Ostrel::Layouts
