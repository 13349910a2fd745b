// The widgets of the schema-object tree: segment buttons, search field and
// settings menu, the list, the toolbar with the add button, new-items menu
// and schema chooser, the failure buttons, the database search panel, the
// middle click and the multi-column drag.
#include "layouts/item_tree_view.hpp"

#include "layouts/item_tree_structure_dropdown.hpp"
#include "layouts/sql_tree_item.hpp"
#include "logger.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/setting_service.hpp"

namespace Ostrel::Layouts {

namespace {

constexpr const char* BADGE_CSS = ".item-tree-column-type-badge.badge {"
                                  " background-color: transparent;"
                                  " background-image: none;"
                                  " border-color: transparent;"
                                  " box-shadow: none;"
                                  " color: alpha(@theme_fg_color, 0.55);"
                                  " font-size: 0.85em;"
                                  " margin: 0;"
                                  " padding: 0; }";

Gtk::MenuItem* menu_item(Gtk::Menu& menu, const std::string& label, std::function<void()> action)
{
    auto* item = Gtk::manage(new Gtk::MenuItem(label));
    item->signal_activate().connect(std::move(action));
    menu.append(*item);
    return item;
}

} // namespace

void ItemTreeView::build_ui()
{
    add_button_ = SidebarSupport::square_button("zv-plus-symbolic", "Add item");
    add_button_->set_halign(Gtk::ALIGN_START);
    add_button_->set_valign(Gtk::ALIGN_CENTER);
    add_button_->set_margin_start(1);
    add_button_->set_margin_top(8);
    add_button_->set_margin_bottom(8);

    new_menu_button_ = SidebarSupport::square_button("zv-chevron-down-symbolic", "Add new items");
    new_menu_button_->set_valign(Gtk::ALIGN_CENTER);
    new_menu_button_->get_child()->show();
    new_menu_button_->set_no_show_all(true);

    close_button_.set_hexpand(true);
    close_button_.set_margin_start(10);
    close_button_.set_margin_end(10);
    close_button_.set_margin_bottom(10);
    retry_button_.set_hexpand(true);
    retry_button_.set_margin_start(10);
    retry_button_.set_margin_end(10);
    button_grid_.set_name("base_view");
    button_grid_.property_expand() = true;
    button_grid_.attach(close_button_, 0, 0, 1, 1);
    button_grid_.attach(retry_button_, 0, 1, 1, 1);
    close_button_.show();
    retry_button_.show();

    // The schema chooser.
    schema_columns_.add(schema_name_column_);
    schema_source_ = Gtk::ListStore::create(schema_columns_);
    (*schema_source_->append())[schema_name_column_] = "Fetching...";
    schema_list_.set_model(schema_source_);
    auto* cell = Gtk::manage(new Gtk::CellRendererText());
    cell->property_ellipsize() = Pango::ELLIPSIZE_END;
    cell->property_single_paragraph_mode() = true;
    cell->set_fixed_size(100, -1);
    schema_list_.pack_start(*cell, true);
    schema_list_.add_attribute(cell->property_text(), schema_name_column_);
    schema_list_.set_active(0);
    schema_list_.set_hexpand(true);
    schema_list_.set_margin_start(1);
    schema_list_.set_margin_top(8);
    schema_list_.set_margin_bottom(8);
    schema_list_.set_margin_end(8);
    schema_list_.set_no_show_all(true);

    auto& search = get_search_bar();
    search.get_style_context()->add_class("search");
    search.get_style_context()->add_class("qx-sidebar-search");
    search.set_valign(Gtk::ALIGN_CENTER);

    setting_button_ = SidebarSupport::square_button("zv-sliders-symbolic", "");
    setting_button_->set_has_tooltip(false);
    setting_button_->set_halign(Gtk::ALIGN_END);
    setting_button_->set_valign(Gtk::ALIGN_CENTER);
    setting_button_->set_hexpand(false);

    toolbar_.set_name("base_view");
    toolbar_.attach(*add_button_, 0, 0, 1, 1);
    toolbar_.attach(*new_menu_button_, 1, 0, 1, 1);
    toolbar_.attach(schema_list_, 2, 0, 1, 1);
    add_button_->show();

    item_list_.set_overlay_scrolling(true);
    item_list_.enable_drag_source({Gtk::TargetEntry("text/plain", Gtk::TargetFlags(0), 0)});

    search_box_.set_margin_start(8);
    search_box_.set_margin_top(8);
    search_box_.set_margin_end(4);
    search_box_.set_margin_bottom(1);
    search_box_.pack_start(search_field_, true, true);
    search_box_.pack_start(*setting_button_, false, false);

    auto& tree = item_list_.tree();
    tree.get_style_context()->add_class("item-tree-column-type-badge");
    SidebarSupport::style_list_tree(tree, -1);
    auto provider = Gtk::CssProvider::create();
    try {
        provider->load_from_data(BADGE_CSS);
        tree.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    } catch (const Glib::Error& error) {
        g_warning("Could not create CSS Provider: %s", error.what().c_str());
    }

    // Signals.
    add_button_->signal_clicked().connect([this]() { add_new_item(); });
    new_menu_button_->signal_clicked().connect([this]() {
        menu_ = build_new_items_menu();
        menu_->attach_to_widget(*new_menu_button_);
        menu_->show_all();
        menu_->popup_at_widget(new_menu_button_, Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_SOUTH_WEST, nullptr);
    });
    close_button_.signal_clicked().connect([this]() { close_connection(); });
    retry_button_.signal_clicked().connect([this]() { workspace_->request_reconnect(); });
    search_field_.signal_options_changed().connect([this]() {
        if (!get_search_bar().get_text().empty())
            reload_items();
    });
    search.signal_changed().connect([this]() { restart_search_timer(); });
    schema_changed_ = schema_list_.signal_changed().connect([this]() { on_schema_list_changed(); });
    setting_button_->signal_clicked().connect([this]() {
        menu_ = get_setting_context_menu();
        menu_->attach_to_widget(*setting_button_);
        menu_->show_all();
        menu_->popup_at_pointer(nullptr);
    });
    item_selected_ = item_list_.signal_item_selected().connect([this](const std::shared_ptr<SourceListItem>& row) {
        if (row)
            handle_select_item(row);
    });
    connect_item_list_key_handler();
    connect_item_list_middle_click();
    connect_item_list_drag_preview();

    attach(*build_segment_buttons(), 0, 0, 1, 1);
    attach(search_box_, 0, 1, 1, 1);
    attach(item_list_, 0, 2, 1, 1);
    item_list_.set_vexpand(true);
}

Gtk::ButtonBox* ItemTreeView::build_segment_buttons()
{
    return SidebarSupport::segment_buttons(tab_view_, 0);
}

void ItemTreeView::connect_item_list_key_handler()
{
    item_list_.tree().signal_key_press_event().connect(
        [this](GdkEventKey* event) { return handle_item_list_key_press(event); }, false);
}

void ItemTreeView::connect_item_list_middle_click()
{
    Gtk::TreeView* tree = &item_list_.tree();
    tree->signal_button_press_event().connect(
        [this, tree](GdkEventButton* event) {
            if (event->type != GDK_BUTTON_PRESS || event->button != 2 || event->window != tree->get_bin_window()->gobj())
                return false;
            Gtk::TreeModel::Path path;
            if (!tree->get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path))
                return false;
            auto row = std::dynamic_pointer_cast<SQLTreeItem>(item_list_.data_model()->get_item_from_path(path));
            if (!row)
                return false;
            workspace_->open_in_new_tab(row->get_item());
            return true;
        },
        false);
}

void ItemTreeView::connect_item_list_drag_preview()
{
    Gtk::TreeView* tree = &item_list_.tree();
    tree->signal_button_press_event().connect(
        [this, tree](GdkEventButton* event) {
            restore_pending_drag_selection_after_press_ = capture_pending_drag_column_items(*tree, event);
            return false;
        },
        false);
    tree->signal_button_press_event().connect(
        [this, tree](GdkEventButton*) {
            if (restore_pending_drag_selection_after_press_) {
                item_selected_.block();
                item_list_.restore_pending_drag_column_selection(*tree);
                item_selected_.unblock();
                restore_pending_drag_selection_after_press_ = false;
            }
            return false;
        },
        true);
    tree->signal_drag_begin().connect([this, tree](const Glib::RefPtr<Gdk::DragContext>& context) {
        Gtk::TreeModel::Path path;
        Gtk::TreeViewColumn* column = nullptr;
        tree->get_cursor(path, column);
        if (path.empty())
            return;
        if (!std::dynamic_pointer_cast<SQLColumnItem>(item_list_.data_model()->get_item_from_path(path)))
            return;
        item_selected_.block();
        item_list_.restore_pending_drag_column_selection(*tree);
        item_selected_.unblock();
        set_empty_column_drag_icon(context);
    });
    tree->signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
        restore_pending_drag_selection_after_press_ = false;
        item_list_.clear_pending_drag_column_items();
    });
}

void ItemTreeView::set_empty_column_drag_icon(const Glib::RefPtr<Gdk::DragContext>& context)
{
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 1, 1);
    pixbuf->fill(0x00000000);
    context->set_icon(pixbuf, 0, 0);
}

bool ItemTreeView::capture_pending_drag_column_items(Gtk::TreeView& tree, GdkEventButton* event)
{
    auto no = [this]() {
        item_list_.clear_pending_drag_column_items();
        return false;
    };
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 ||
        (event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK)))
        return no();
    Gtk::TreeModel::Path path;
    if (!tree.get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path))
        return no();
    auto pressed = std::dynamic_pointer_cast<SQLColumnItem>(item_list_.data_model()->get_item_from_path(path));
    if (!pressed)
        return no();
    const auto columns = item_list_.get_selected_column_items();
    const auto paths = item_list_.get_selected_column_paths();
    if (columns.size() < 2 || columns.size() != paths.size())
        return no();
    if (!pressed->includes_this_column(columns))
        return no();
    ItemSourceList::ColumnList kept;
    std::vector<std::string> kept_paths;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i]->get_parent() == pressed->get_parent()) {
            kept.push_back(columns[i]);
            kept_paths.push_back(paths[i]);
        }
    }
    if (kept.size() <= 1)
        return no();
    item_list_.set_pending_drag_column_items(kept, kept_paths);
    return true;
}

// ---- Menus -------------------------------------------------------------------------

std::unique_ptr<Gtk::Menu> ItemTreeView::build_new_items_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    auto driver = workspace_->get_driver();
    auto protocol = driver ? driver->connection : nullptr;
    menu_item(*menu, "New Table", [this]() { add_new_item(); });
    if (!protocol || protocol->can_create_view())
        menu_item(*menu, "New View", [this]() { add_new_view(); });
    if (protocol && protocol->can_create_materialized_view())
        menu_item(*menu, "New Materialized View", [this]() { add_new_materialized_view(); });
    if (!protocol || protocol->can_create_function_or_procedure())
        menu_item(*menu, "New Function/Procedure", [this]() { add_new_function_or_procedure(); });
    const bool duckdb = driver && driver->conn && driver->conn->get_db_driver() == std::optional<std::string>("DuckDB");
    if (protocol && protocol->has_schema() && !duckdb)
        menu_item(*menu, "New Schema\u2026", [this]() { add_new_schema(); });
    return menu;
}

std::unique_ptr<Gtk::Menu> ItemTreeView::get_setting_context_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    auto driver = workspace_->get_driver();
    auto conn = driver ? driver->conn : nullptr;
    auto protocol = driver ? driver->connection : nullptr;
    menu_item(*menu, "Search in Database...", [this]() { show_database_search(); });
    menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));

    auto show_notice = [this]() {
        auto* dialog = new Gtk::MessageDialog("Info", false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
        dialog->set_secondary_text("Press Ctrl + R to refresh Item List");
        if (auto* window = workspace_->get_window())
            dialog->set_transient_for(*window);
        dialog->signal_response().connect([dialog](int) { delete dialog; });
        dialog->show();
    };
    auto check = [&menu](const std::string& label, bool active, std::function<void()> action) {
        auto* item = Gtk::manage(new Gtk::CheckMenuItem(label));
        item->set_active(active);
        item->signal_activate().connect(std::move(action));
        menu->append(*item);
    };
    if (conn) {
        check("Show function section", conn->get_hide_function_section() == 0, [this, conn]() {
            conn->set_hide_function_section(conn->get_hide_function_section() == 1 ? 0 : 1);
            conn->save();
            reload_items();
        });
        if (protocol && protocol->has_sequences())
            check("Show sequence section", conn->get_show_sequence_section() == 1, [this, conn, show_notice]() {
                conn->set_show_sequence_section(conn->get_show_sequence_section() == 1 ? 0 : 1);
                conn->save();
                reload_items();
                if (conn->get_show_sequence_section() == 1)
                    show_notice();
            });
        if (protocol && protocol->has_user_define())
            check("Show user defined type section", conn->get_show_user_define_section() == 1,
                  [this, conn, show_notice]() {
                      conn->set_show_user_define_section(conn->get_show_user_define_section() == 1 ? 0 : 1);
                      conn->save();
                      reload_items();
                      if (conn->get_show_user_define_section() == 1)
                          show_notice();
                  });
    }
    auto service = Services::SettingService::instance();
    if (protocol && protocol->has_table_column() && service && service->settings) {
        check("Show table columns", service->settings->get_is_hide_table_structure_in_tree() == 0, [this]() {
            auto current = Services::SettingService::instance();
            if (!current || !current->settings)
                return;
            auto& settings = *current->settings;
            settings.set_is_hide_table_structure_in_tree(settings.get_is_hide_table_structure_in_tree() == 0 ? 1 : 0);
            current->save();
            reload_items();
        });
    }
    return menu;
}

void ItemTreeView::show_database_search()
{
    if (!database_search_view_) {
        database_search_view_.reset(workspace_->create_database_search_panel());
        if (database_search_view_) {
            database_search_view_->signal_closed().connect([this]() { hide_database_search(); });
            database_search_view_->set_no_show_all(true);
            attach(*database_search_view_, 0, 1, 1, 2);
        }
    }
    tab_view_->show_tab_index(0);
    if (!database_search_view_)
        return;
    search_box_.set_no_show_all(true);
    item_list_.set_no_show_all(true);
    search_box_.hide();
    item_list_.hide();
    database_search_view_->show();
    for (auto* child : database_search_view_->get_children())
        child->show_all();
    database_search_view_->focus_keyword();
}

void ItemTreeView::hide_database_search()
{
    if (database_search_view_)
        database_search_view_->hide();
    search_box_.set_no_show_all(false);
    item_list_.set_no_show_all(false);
    search_box_.show_all();
    item_list_.show_all();
}

} // namespace Ostrel::Layouts
