// The history page: its layout, loading and search, the rows of days and
// statements with their menus and actions, and the outline of the row whose
// menu is open.
#include "layouts/history_tree_view.hpp"

#include "layouts/name_input_dialog.hpp"
#include "layouts/sidebar_host.hpp"
#include "layouts/sql_expandable_file_item.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/query_service.hpp"
#include "services/setting_service.hpp"
#include "ui_utils.hpp"
#include "utils.hpp"

#include <giomm.h>

namespace Ostrel::Layouts {

using Models::FileModel;
using Models::OSTREL_MODELS_FILE_TYPE_FILE;
using Models::OSTREL_MODELS_FILE_TYPE_FOLDER;
using Models::OSTREL_MODELS_FILE_TYPE_ROOT;

namespace {

std::shared_ptr<Services::QueryService> query_service()
{
    return Services::QueryService::get_default();
}

void separator(Gtk::Menu& menu)
{
    menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
}

std::string parent_folder(const std::string& path)
{
    gchar* parent = g_path_get_dirname(path.c_str());
    std::string result = parent ? parent : "";
    g_free(parent);
    return result;
}

} // namespace

// ---- The list's own menu -------------------------------------------------------------

std::unique_ptr<Gtk::Menu> HistorySourceList::get_context_menu()
{
    return tree_view_->finish_menu(std::make_unique<Gtk::Menu>());
}

// ---- Day rows ----------------------------------------------------------------------------

SQLExpandableHistoryItem::SQLExpandableHistoryItem(const FilePtr& file, SidebarHost& workspace,
                                                   HistoryTreeView& tree_view)
    : SourceListExpandableItem(file->get_name()), file_(file), workspace_(&workspace), tree_view_(&tree_view)
{
}

std::shared_ptr<SQLExpandableHistoryItem> SQLExpandableHistoryItem::create(const FilePtr& file,
                                                                           SidebarHost& workspace,
                                                                           HistoryTreeView& tree_view)
{
    auto row = std::make_shared<SQLExpandableHistoryItem>(file, workspace, tree_view);
    std::weak_ptr<SQLExpandableHistoryItem> weak = row;
    row->signal_activated().connect([weak]() {
        if (auto self = weak.lock())
            self->toggle();
    });
    return row;
}

void SQLExpandableHistoryItem::toggle()
{
    if (children_loaded_ && get_expanded())
        set_expanded(false);
    else
        expand();
}

void SQLExpandableHistoryItem::expand()
{
    load_children();
    set_expanded(get_n_children() > 0);
}

void SQLExpandableHistoryItem::toggled()
{
    if (get_expanded())
        load_children();
}

void SQLExpandableHistoryItem::load_children()
{
    if (children_loaded_)
        return;
    children_loaded_ = true;
    if (!file_->children)
        file_->load_children(true, "changed");

    if (file_->get_kind() == OSTREL_MODELS_FILE_TYPE_ROOT) {
        auto local = FileModel::create(OSTREL_MODELS_FILE_TYPE_FOLDER, file_->get_path(), "", "Local", "", 0);
        local->children = file_->children;
        auto row = create(local, *workspace_, *tree_view_);
        add(row);
        row->expand();
    } else if (file_->get_kind() == OSTREL_MODELS_FILE_TYPE_FOLDER) {
        std::shared_ptr<SQLExpandableHistoryItem> first_unloaded;
        for (const auto& child : *file_->children) {
            if (child->get_kind() == OSTREL_MODELS_FILE_TYPE_FOLDER) {
                auto row = create(child, *workspace_, *tree_view_);
                row->set_use_secondary_expander(true);
                add(row);
                if (child->children) {
                    row->expand();
                } else if (!first_unloaded) {
                    first_unloaded = row;
                } else if (Services::QueryService::folder_has_items(child->get_path())) {
                    auto placeholder = SourceListItem::create("");
                    placeholder->set_selectable(false);
                    row->placeholder_ = placeholder;
                    row->add(placeholder);
                }
            } else {
                auto row = std::make_shared<SQLHistoryItem>(child, *workspace_, *tree_view_);
                SidebarHost* host = workspace_;
                auto node = child;
                row->signal_activated().connect([host, node]() { host->import_file(node); });
                add(row);
            }
        }
        if (first_unloaded)
            first_unloaded->expand();
    }
    if (placeholder_) {
        remove(placeholder_);
        placeholder_.reset();
        if (get_n_children() == 0)
            set_expanded(false);
    }
}

std::unique_ptr<Gtk::Menu> SQLExpandableHistoryItem::get_context_menu()
{
    if (tree_view_->is_searching())
        return nullptr;
    auto menu = std::make_unique<Gtk::Menu>();
    auto parent = std::dynamic_pointer_cast<SQLExpandableHistoryItem>(
        std::static_pointer_cast<SourceListItem>(get_parent()));
    const bool is_local = parent && parent->get_file()->get_kind() == OSTREL_MODELS_FILE_TYPE_ROOT;
    if (!is_local) {
        auto node = file_;
        HistoryTreeView* view = tree_view_;
        SidebarHost* host = workspace_;
        auto* reveal = Gtk::manage(new Gtk::MenuItem("Open Containing Folder"));
        reveal->signal_activate().connect([node]() { Utils::open_directory_in_file_manager(node->get_path()); });
        menu->append(*reveal);
        separator(*menu);
        auto* remove_item = Gtk::manage(new Gtk::MenuItem("Delete"));
        remove_item->signal_activate().connect([node, view, host]() {
            auto service = query_service();
            const std::string message = service ? service->trash_file(*node) : "Unable to do this action!";
            if (!message.empty())
                host->show_blocking_error(message);
            view->reload_items();
        });
        menu->append(*remove_item);
    }
    return tree_view_->finish_menu(std::move(menu));
}

// ---- Statement rows ----------------------------------------------------------------------

SQLHistoryItem::SQLHistoryItem(const FilePtr& file, SidebarHost& workspace, HistoryTreeView& tree_view)
    : SourceListItem(row_text(*file)), file_(file), workspace_(&workspace), tree_view_(&tree_view)
{
}

std::string SQLHistoryItem::row_text(const FileModel& file)
{
    const gchar* whitespace = " \t\n\r\f\v";
    std::string prefix = file.get_prefix();
    const auto start = prefix.find_first_not_of(whitespace);
    const auto end = prefix.find_last_not_of(whitespace);
    prefix = start == std::string::npos ? std::string() : prefix.substr(start, end - start + 1);
    for (auto& c : prefix)
        if (c == '\n')
            c = ' ';
    return file.get_date() + "\n" + prefix;
}

void SQLHistoryItem::add_action(Gtk::Menu& menu, const std::string& label,
                                std::function<void(SQLHistoryItem&)> action)
{
    auto* item = Gtk::manage(new Gtk::MenuItem(label));
    auto self = std::static_pointer_cast<SQLHistoryItem>(shared_from_this());
    item->signal_activate().connect([self, action]() { action(*self); });
    menu.append(*item);
}

std::unique_ptr<Gtk::Menu> SQLHistoryItem::get_context_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    const bool searching = tree_view_->is_searching();
    if (searching)
        add_action(*menu, "Open", [](SQLHistoryItem& row) { row.workspace_->import_file(row.file_); });
    add_action(*menu, "Run", [](SQLHistoryItem& row) { row.workspace_->run_file(row.file_); });
    separator(*menu);
    add_action(*menu, "Copy", [](SQLHistoryItem& row) {
        const std::string text = Services::SettingService::read_file_path(row.file_->get_path());
        auto* window = row.workspace_->get_window();
        auto clipboard = window ? Gtk::Clipboard::get_for_display(window->get_display(), GDK_SELECTION_CLIPBOARD)
                                : Gtk::Clipboard::get();
        clipboard->set_text(text);
    });
    if (!searching) {
        add_action(*menu, "Save As\u2026", [](SQLHistoryItem& row) { row.save_as(); });
        separator(*menu);
        add_action(*menu, "Import\u2026", [](SQLHistoryItem& row) {
            row.workspace_->open_import_sql(Gio::File::create_for_path(row.file_->get_path()));
        });
        add_action(*menu, "Insert into SQL Editor",
                   [](SQLHistoryItem& row) { row.workspace_->import_file(row.file_); });
        separator(*menu);
        add_action(*menu, "Add to Queries\u2026", [](SQLHistoryItem& row) { row.add_to_queries(); });
        separator(*menu);
    }
    add_action(*menu, "Open Containing Folder", [](SQLHistoryItem& row) { row.reveal_file(); });
    if (!searching) {
        separator(*menu);
        add_action(*menu, "Delete", [](SQLHistoryItem& row) {
            auto service = query_service();
            const std::string message = service ? service->trash_file(*row.file_) : "Unable to do this action!";
            if (!message.empty())
                row.workspace_->show_blocking_error(message);
            row.tree_view_->reload_items();
        });
    }
    return tree_view_->finish_menu(std::move(menu));
}

void SQLHistoryItem::save_as()
{
    auto source = file_;
    SidebarHost* host = workspace_;
    workspace_->choose_sql_save([source, host](const std::string& path) {
        try {
            Gio::File::create_for_path(source->get_path())
                ->copy(Gio::File::create_for_path(path), Gio::FILE_COPY_OVERWRITE);
        } catch (const Glib::Error& error) {
            host->show_blocking_error(error.what());
        }
    });
}

std::string SQLHistoryItem::add_to_queries_as(const std::string& typed, std::string* created_path)
{
    const std::string name = QueryFileOperations::rename_prefill(std::string(Utils::trim_ascii(typed)));
    if (name.empty() || name.find('/') != std::string::npos)
        return "Enter a valid query name.";
    auto service = query_service();
    if (!service)
        return "Unable to do this action!";
    const std::string folder = service->get_query_root()->get_path();
    auto source = Gio::File::create_for_path(file_->get_path());
    for (int i = 0;; ++i) {
        const std::string file_name = i == 0 ? name + ".sql" : name + " " + std::to_string(i) + ".sql";
        const std::string path = folder + "/" + file_name;
        try {
            source->copy(Gio::File::create_for_path(path), Gio::FILE_COPY_NONE);
        } catch (const Gio::Error& error) {
            if (error.code() == Gio::Error::EXISTS)
                continue;
            return error.what();
        } catch (const Glib::Error& error) {
            return error.what();
        }
        if (created_path)
            *created_path = path;
        return {};
    }
}

void SQLHistoryItem::add_to_queries()
{
    auto* dialog = new NameInputDialog(workspace_->get_window(), "Query name", "Enter a query name", false);
    dialog->set_placeholder_text("Query name\u2026");
    auto self = std::static_pointer_cast<SQLHistoryItem>(shared_from_this());
    dialog->signal_input_name().connect([self, dialog](const std::string& text) {
        std::string path;
        const std::string message = self->add_to_queries_as(text, &path);
        if (!message.empty()) {
            dialog->update_details(message);
            return false;
        }
        self->workspace_->reload_queries_lists();
        gchar* base = g_path_get_basename(path.c_str());
        const std::string file_name = base ? base : "";
        g_free(base);
        self->workspace_->open_file(FileModel::create(OSTREL_MODELS_FILE_TYPE_FILE, path, "", file_name, "", 0));
        return true;
    });
    dialog->show();
    dialog->present();
}

void SQLHistoryItem::reveal_file()
{
    auto self = std::static_pointer_cast<SQLHistoryItem>(shared_from_this());
    const std::string uri = Gio::File::create_for_path(file_->get_path())->get_uri();
    const std::string folder = parent_folder(file_->get_path());
    Gio::DBus::Connection::get(Gio::DBus::BUS_TYPE_SESSION, [self, uri, folder](Glib::RefPtr<Gio::AsyncResult>& result) {
        Glib::RefPtr<Gio::DBus::Connection> bus;
        try {
            bus = Gio::DBus::Connection::get_finish(result);
        } catch (const Glib::Error&) {
            Utils::open_directory_in_file_manager(folder);
            return;
        }
        std::vector<Glib::ustring> uris = {uri};
        auto parameters = Glib::VariantContainerBase::create_tuple(
            {Glib::Variant<std::vector<Glib::ustring>>::create(uris), Glib::Variant<Glib::ustring>::create("")});
        bus->call("/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems", parameters,
                  [self, bus, folder](Glib::RefPtr<Gio::AsyncResult>& reply) {
                      try {
                          bus->call_finish(reply);
                      } catch (const Glib::Error&) {
                          Utils::open_directory_in_file_manager(folder);
                      }
                  },
                  "org.freedesktop.FileManager1");
    });
}

// ---- The view -------------------------------------------------------------------------

HistoryTreeView::HistoryTreeView(SidebarHost& workspace, SidebarTabs& tab_view)
    : workspace_(&workspace), tab_view_(&tab_view)
{
    build_ui();
    auto retention = Services::HistoryRetention::shared();
    retention_changed_ = retention->signal_changed().connect([this](const std::string& id) {
        auto conn = current_connection();
        if (conn && conn->get_id() && *conn->get_id() == id)
            reload_items();
    });
    policy_changed_ = retention->signal_policy_changed().connect([this]() { sync_keep_items(); });
}

HistoryTreeView::~HistoryTreeView()
{
    is_destroyed_ = true;
    clear_menu_row();
    retention_changed_.disconnect();
    policy_changed_.disconnect();
}

void HistoryTreeView::build_ui()
{
    auto& search = get_search_bar();
    search.get_style_context()->add_class("search");
    search.get_style_context()->add_class("qx-sidebar-search");
    search.set_valign(Gtk::ALIGN_CENTER);
    search.signal_changed().connect([this]() {
        reload_items();
        if (has_search_text(get_search_bar().get_text()))
            check_large_prompt();
    });
    search_field_.signal_options_changed().connect([this]() {
        if (is_searching())
            reload_items();
    });

    attach(*SidebarSupport::segment_buttons(tab_view_, 2), 0, 0, 1, 1);

    item_list_.get_style_context()->add_class("qx-nested-list");
    list_tree_ = &item_list_.tree();
    SidebarSupport::style_list_tree(*list_tree_, 6.0);
    // Statement rows line up with the expanders of the day rows.
    if (auto* column = list_tree_->get_column(0)) {
        auto* spacer = Gtk::manage(new Gtk::CellRendererPixbuf());
        spacer->set_fixed_size(13, 0);
        column->pack_start(*spacer, false);
        column->reorder(*spacer, 0);
        column->set_cell_data_func(*spacer, [this, spacer](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& iter) {
            auto item = item_list_.data_model()->get_item(iter);
            spacer->property_visible() = item && !item->is_expandable();
        });
    }
    list_tree_->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            draw_menu_row(cr);
            return false;
        },
        true);

    search_box_.property_margin() = 8;
    search_box_.set_margin_end(4);
    search_box_.set_margin_bottom(1);
    search_box_.pack_start(search_field_, true, true, 0);
    search_box_.pack_start(*build_options_button(), false, false, 0);
    attach(search_box_, 0, 1, 1, 1);

    empty_box_.set_visible_window(false);
    empty_box_.add(*UIUtils::sidebar_placeholder("No history added, make a change to the database now"));
    empty_box_.signal_button_press_event().connect([this](GdkEventButton* event) {
        if (event->button != 3)
            return false;
        list_menu_ = item_list_.get_context_menu();
        if (!list_menu_)
            return false;
        list_menu_->attach_to_widget(empty_box_);
        list_menu_->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
    });
    list_stack_.add(item_list_, "list");
    list_stack_.add(empty_box_, "empty");
    item_list_.show();
    empty_box_.show_all();
    list_stack_.set_vexpand(true);
    list_stack_.set_hexpand(true);
    attach(list_stack_, 0, 2, 1, 1);
}

void HistoryTreeView::load_if_needed()
{
    if (!is_loaded_) {
        is_loaded_ = true;
        reload_items();
    }
    Services::HistoryRetention::shared()->request(Services::OSTREL_SERVICES_HISTORY_TRIM_UNFORCED, 0);
}

bool HistoryTreeView::is_searching() const
{
    return !const_cast<HistoryTreeView*>(this)->get_search_bar().get_text().empty();
}

bool HistoryTreeView::has_search_text(const std::string& text)
{
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
        if (!g_unichar_isspace(g_utf8_get_char(p)))
            return true;
    return false;
}

std::shared_ptr<Models::ConnectionModel> HistoryTreeView::current_connection() const
{
    auto driver = workspace_->get_driver();
    return driver ? driver->conn : nullptr;
}

void HistoryTreeView::reload_items()
{
    clear_menu_row();
    if (!is_loaded_)
        return;
    auto driver = workspace_->get_driver();
    auto service = query_service();
    if (!driver || !service)
        return;
    const std::string text = get_search_bar().get_text();
    Models::FileModelPtr root;
    if (!text.empty()) {
        root = service->search_for_history(driver, text, SidebarSupport::saved_search_options());
    } else {
        root = service->get_history_root(driver);
    }
    auto row = SQLExpandableHistoryItem::create(root, *workspace_, *this);
    item_list_.set_root(row);
    row->expand();
    const bool empty = text.empty() && (!root->children || root->children->empty());
    list_stack_.set_visible_child(empty ? "empty" : "list");
}

std::unique_ptr<Gtk::Menu> HistoryTreeView::finish_menu(std::unique_ptr<Gtk::Menu> menu)
{
    if (!finish_menu(menu.get()))
        return nullptr;
    return menu;
}

Gtk::Menu* HistoryTreeView::finish_menu(Gtk::Menu* menu)
{
    GdkEvent* event = gtk_get_current_event();
    if (!is_searching())
        add_clear_items(*menu);
    if (menu->get_children().empty()) {
        if (event)
            gdk_event_free(event);
        return nullptr;
    }
    menu->show_all();
    if (event && event->type == GDK_BUTTON_PRESS && event->button.button == 3 && list_tree_ &&
        list_tree_->get_bin_window() && event->button.window == list_tree_->get_bin_window()->gobj()) {
        Gtk::TreeModel::Path path;
        if (list_tree_->get_path_at_pos(static_cast<int>(event->button.x), static_cast<int>(event->button.y), path)) {
            clear_menu_row();
            menu_row_ = gtk_tree_row_reference_new(list_tree_->get_model()->gobj(), path.gobj());
            active_menu_ = menu;
            list_tree_->queue_draw();
            menu->signal_deactivate().connect([this, menu]() { end_menu(menu); });
            menu->signal_hide().connect([this, menu]() { end_menu(menu); });
        }
    }
    if (event)
        gdk_event_free(event);
    return menu;
}

void HistoryTreeView::end_menu(Gtk::Menu* menu)
{
    if (menu == active_menu_)
        clear_menu_row();
}

void HistoryTreeView::clear_menu_row()
{
    active_menu_ = nullptr;
    if (menu_row_) {
        gtk_tree_row_reference_free(menu_row_);
        menu_row_ = nullptr;
        if (list_tree_)
            list_tree_->queue_draw();
    }
}

void HistoryTreeView::draw_menu_row(const Cairo::RefPtr<Cairo::Context>& cr)
{
    if (!menu_row_ || !list_tree_ || !gtk_tree_row_reference_valid(menu_row_))
        return;
    Gdk::RGBA color;
    if (!list_tree_->get_style_context()->lookup_color("theme_selected_bg_color", color))
        return;
    GtkTreePath* path = gtk_tree_row_reference_get_path(menu_row_);
    GdkRectangle area;
    gtk_tree_view_get_background_area(list_tree_->gobj(), path, nullptr, &area);
    gtk_tree_path_free(path);
    int x = 0;
    int y = 0;
    list_tree_->convert_bin_window_to_widget_coords(0, area.y, x, y);
    const double width = list_tree_->get_allocated_width() - 20;
    const double height = area.height - 2;
    if (width <= 0 || height <= 0)
        return;
    cr->save();
    cr->set_line_width(2);
    Gdk::Cairo::set_source_rgba(cr, color);
    UIUtils::rounded_rectangle(cr, 10, y + 1, width, height, std::min(6.0, height / 2));
    cr->stroke();
    cr->restore();
}

bool HistoryTreeView::usable() const
{
    return !is_destroyed_ && get_mapped();
}

} // namespace Ostrel::Layouts
