#include "layouts/query_tree_view.hpp"

#include "layouts/sidebar_host.hpp"
#include "layouts/sql_expandable_file_item.hpp"
#include "services/query_service.hpp"
#include "services/setting_service.hpp"
#include "ui_utils.hpp"

namespace Ostrel::Layouts {

namespace {

Models::FileModelPtr new_query_root()
{
    auto service = Services::QueryService::get_default();
    if (service)
        return service->get_query_root();
    auto root = Models::FileModel::create(Models::OSTREL_MODELS_FILE_TYPE_ROOT, "", "", "root", "", 0);
    root->is_expanded = true;
    return root;
}

bool has_shared_folders()
{
    auto service = Services::SettingService::instance();
    if (!service || !service->settings)
        return false;
    const auto& paths = service->settings->get_shared_folder_paths();
    return paths && !paths->empty();
}

} // namespace

// ---- The list ------------------------------------------------------------------------

QuerySourceList::QuerySourceList(const Models::FileModelPtr& file, SidebarHost& workspace, QueryTreeView& tree_view)
    : file_(file), workspace_(&workspace), tree_view_(&tree_view)
{
}

std::unique_ptr<Gtk::Menu> QuerySourceList::get_context_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    QueryFileOperations::append_create_items(*menu, *workspace_, *tree_view_, file_);
    menu->show_all();
    return menu;
}

// ---- The view --------------------------------------------------------------------------

QueryTreeView::QueryTreeView(SidebarHost& workspace, SidebarTabs& tab_view)
    : workspace_(&workspace), tab_view_(&tab_view)
{
    build_ui();
}

QueryTreeView::~QueryTreeView()
{
    cancel_search();
    focus_changed_.disconnect();
}

void QueryTreeView::cancel_search()
{
    if (search_timeout_id_ != 0) {
        g_source_remove(search_timeout_id_);
        search_timeout_id_ = 0;
    }
}

void QueryTreeView::build_ui()
{
    auto& search = get_search_bar();
    search.get_style_context()->add_class("search");
    search.get_style_context()->add_class("qx-sidebar-search");
    search.set_valign(Gtk::ALIGN_CENTER);
    search.signal_changed().connect([this]() {
        cancel_search();
        search_timeout_id_ = g_timeout_add(
            300,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<QueryTreeView*>(data);
                self->search_timeout_id_ = 0;
                self->show_items();
                return G_SOURCE_REMOVE;
            },
            this);
    });
    search_field_.signal_options_changed().connect([this]() {
        if (!get_search_bar().get_text().empty())
            show_items();
    });

    item_list_ = std::make_unique<QuerySourceList>(new_query_root(), *workspace_, *this);
    item_list_->get_style_context()->add_class("qx-nested-list");
    SidebarSupport::style_list_tree(item_list_->tree(), -1);

    search_box_.property_margin() = 8;
    search_box_.set_margin_bottom(1);
    search_box_.pack_start(search_field_, true, true, 0);

    attach(*SidebarSupport::segment_buttons(tab_view_, 1), 0, 0, 1, 1);
    attach(search_box_, 0, 1, 1, 1);

    auto* placeholder = UIUtils::sidebar_placeholder("No favorite added, \"right click\" to add a new favorite");
    empty_box_.add(*placeholder);
    empty_box_.signal_button_press_event().connect([this](GdkEventButton* event) {
        if (event->button != 3)
            return false;
        empty_menu_item_ = std::make_shared<SQLFileEmptyItem>(new_query_root(), *workspace_, *this);
        empty_menu_ = empty_menu_item_->get_context_menu();
        empty_menu_->show_all();
        empty_menu_->attach_to_widget(empty_box_);
        empty_menu_->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
    });
    list_stack_.add(*item_list_, "list");
    list_stack_.add(empty_box_, "empty");
    item_list_->show();
    empty_box_.show_all();
    list_stack_.set_vexpand(true);
    list_stack_.set_hexpand(true);
    attach(list_stack_, 0, 2, 1, 1);

    load_items();

    if (auto* focus = workspace_->get_application_focus_signal())
        focus_changed_ = focus->connect([this](bool focused) { on_application_focus_changed(focused); });
}

Models::FileModelPtr QueryTreeView::show_items()
{
    auto root = new_query_root();
    auto root_item = SQLExpandableFileItem::create(root, *workspace_, *this);
    item_list_->set_root(root_item);
    root_item->expand(get_search_bar().get_text());
    const bool empty = (!root->children || root->children->empty()) && !has_shared_folders();
    list_stack_.set_visible_child(empty ? "empty" : "list");
    ++show_count_;
    return root;
}

void QueryTreeView::load_items()
{
    auto root = show_items();
    if (!Services::QueryService::get_default())
        return;
    auto life = std::weak_ptr<void>(life_);
    Glib::signal_idle().connect_once(
        [life, root]() {
            if (!life.expired())
                root->load_tree("name");
        },
        Glib::PRIORITY_LOW);
}

void QueryTreeView::reload_items()
{
    load_items();
    auto root_item = std::dynamic_pointer_cast<SQLExpandableFileItem>(item_list_->get_root());
    if (!root_item || !root_item->root_file)
        return;
    root_item->root_file->load_tree("name");
    std::vector<std::optional<std::string>> paths;
    for (const auto& folder : Services::QueryService::find_all_folders(*root_item->root_file))
        paths.emplace_back(folder->get_path());
    if (auto settings = Services::SettingService::instance())
        settings->cleanup_expanded_folders(paths);
}

void QueryTreeView::on_application_focus_changed(bool focused)
{
    if (tab_view_->get_current_tab() != 1)
        return;
    auto life = std::weak_ptr<void>(life_);
    if (!focused) {
        Glib::signal_idle().connect_once([this, life]() {
            if (!life.expired())
                needs_reload_ = true;
        });
        return;
    }
    if (!needs_reload_)
        return;
    Glib::signal_idle().connect_once([this, life]() {
        if (life.expired())
            return;
        const double position = item_list_->get_vadjustment()->get_value();
        reload_items();
        Glib::signal_idle().connect_once(
            [this, life, position]() {
                if (!life.expired())
                    item_list_->get_vadjustment()->set_value(position);
            },
            Glib::PRIORITY_LOW);
        needs_reload_ = false;
    });
}

void QueryTreeView::add_shared_folder(const std::string& path)
{
    auto settings = Services::SettingService::instance();
    if (settings && settings->settings && !path.empty()) {
        // A folder that is listed already is not added a second time.
        const auto paths = settings->settings->get_shared_folder_paths().value_or(std::vector<std::string>{});
        auto normal = [](std::string text) {
            while (text.size() > 1 && text.back() == '/')
                text.pop_back();
            return text;
        };
        bool listed = false;
        for (const auto& existing : paths)
            listed = listed || normal(existing) == normal(path);
        if (!listed)
            settings->add_shared_folder(path);
    }
    reload_items();
}

void QueryTreeView::show_shared_folder_chooser()
{
    Gtk::FileChooserDialog chooser("", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
    if (auto* window = workspace_->get_window())
        chooser.set_transient_for(*window);
    chooser.set_modal(true);
    chooser.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("Select", Gtk::RESPONSE_ACCEPT);
    if (chooser.run() == Gtk::RESPONSE_ACCEPT)
        add_shared_folder(chooser.get_filename());
}

} // namespace Ostrel::Layouts
