// The folder, file and empty rows of the saved-query tree and the file
// operations of their menus.
#include "layouts/sql_expandable_file_item.hpp"

#include "layouts/confirm_delete_dialog.hpp"
#include "layouts/name_input_dialog.hpp"
#include "layouts/query_tree_view.hpp"
#include "layouts/sidebar_host.hpp"
#include "layouts/sidebar_support.hpp"
#include "services/query_service.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <giomm/themedicon.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <set>

namespace Ostrel::Layouts {

using Models::FileModel;
using Models::OSTREL_MODELS_FILE_TYPE_FILE;
using Models::OSTREL_MODELS_FILE_TYPE_FOLDER;
using Models::OSTREL_MODELS_FILE_TYPE_ROOT;

namespace {

constexpr const char* LOCAL_ICON = "zv-folder-local";
constexpr const char* SHARED_ICON = "zv-folder-referenced";

Glib::RefPtr<Gio::Icon> folder_icon(bool shared)
{
    static Glib::RefPtr<Gio::Icon> local = Gio::ThemedIcon::create(LOCAL_ICON);
    static Glib::RefPtr<Gio::Icon> referenced = Gio::ThemedIcon::create(SHARED_ICON);
    return shared ? referenced : local;
}

void read_if_needed(const Models::FileModelPtr& node)
{
    if (!node->children)
        node->load_children(false, "name");
}

std::shared_ptr<Services::SettingService> settings()
{
    return Services::SettingService::instance();
}

bool is_expanded_folder(const std::string& path)
{
    auto service = settings();
    return service && service->is_expanded_folder(path);
}

void remember_expanded(const std::string& path, bool expanded)
{
    auto service = settings();
    if (!service)
        return;
    if (expanded)
        service->add_expanded_folder(path);
    else
        service->remove_expanded_folder(path);
}

std::vector<std::string> shared_folder_paths()
{
    auto service = settings();
    if (!service || !service->settings)
        return {};
    return service->settings->get_shared_folder_paths().value_or(std::vector<std::string>{});
}

// The path without trailing slashes (but "/" stays), for telling two
// entries of the same folder apart.
std::string normal_path(const std::string& path)
{
    std::string result = path;
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string last_component(const std::string& path)
{
    gchar* base = g_path_get_basename(normal_path(path).c_str());
    std::string result = base ? base : path;
    g_free(base);
    return result;
}

Gtk::MenuItem* append(Gtk::Menu& menu, const std::string& label, std::function<void()> action)
{
    auto* item = Gtk::manage(new Gtk::MenuItem(label));
    item->signal_activate().connect(std::move(action));
    menu.append(*item);
    return item;
}

void separator(Gtk::Menu& menu)
{
    menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
}

} // namespace

// ---- Folder rows ---------------------------------------------------------------------

SQLExpandableFileItem::SQLExpandableFileItem(const FilePtr& file, SidebarHost& workspace, QueryTreeView& tree_view)
    : SourceListExpandableItem(file->get_name()), file_(file), workspace_(&workspace), tree_view_(&tree_view)
{
    set_icon(folder_icon(false));
}

std::shared_ptr<SQLExpandableFileItem> SQLExpandableFileItem::create(const FilePtr& file, SidebarHost& workspace,
                                                                     QueryTreeView& tree_view)
{
    auto row = std::make_shared<SQLExpandableFileItem>(file, workspace, tree_view);
    std::weak_ptr<SQLExpandableFileItem> weak = row;
    row->signal_toggled().connect([weak]() {
        auto self = weak.lock();
        if (!self || !self->get_expanded() || !self->contents_pending_)
            return;
        self->contents_pending_ = false;
        self->clear();
        self->expand("");
    });
    return row;
}

bool SQLExpandableFileItem::is_readable_folder(const std::string& path)
{
    return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) && g_access(path.c_str(), R_OK | X_OK) == 0;
}

bool SQLExpandableFileItem::has_file(const FilePtr& node, const std::string& keyword)
{
    if (node->get_kind() == OSTREL_MODELS_FILE_TYPE_FILE)
        return SidebarSupport::filter_name(node->get_name(), keyword);
    read_if_needed(node);
    for (const auto& child : *node->children)
        if (has_file(child, keyword))
            return true;
    return false;
}

void SQLExpandableFileItem::set_folder_icon()
{
    set_icon(folder_icon(file_->is_shared));
}

void SQLExpandableFileItem::mark_unavailable()
{
    unavailable_ = true;
    set_markup(Glib::ustring("<span alpha=\"55%\">") + Glib::Markup::escape_text(file_->get_name()) +
               " (unavailable)</span>");
    set_tooltip(Glib::Markup::escape_text("This folder cannot be read now: " + file_->get_path()));
}

void SQLExpandableFileItem::expand(const std::string& keyword)
{
    read_if_needed(file_);
    auto connect_toggle = [](const std::shared_ptr<SQLExpandableFileItem>& row) {
        std::weak_ptr<SQLExpandableFileItem> weak = row;
        row->signal_activated().connect([weak]() {
            if (auto self = weak.lock())
                self->toggle();
        });
    };

    if (file_->get_kind() == OSTREL_MODELS_FILE_TYPE_ROOT) {
        const auto shared_paths = shared_folder_paths();
        if (file_->children->empty() && shared_paths.empty()) {
            auto empty = std::make_shared<SQLFileEmptyItem>(file_, *workspace_, *tree_view_);
            empty->set_selectable(false);
            add(empty);
            return;
        }
        root_file = FileModel::create(OSTREL_MODELS_FILE_TYPE_FOLDER, file_->get_path(), "", "Local", "", 0);
        root_file->is_expanded = true;
        root_file->is_virtual = true;
        root_item = create(root_file, *workspace_, *tree_view_);
        connect_toggle(root_item);
        add(root_item);
        root_item->expand(keyword);

        // Each shared folder once, in the order of the setting; one that
        // cannot be read now stays listed as unavailable.
        std::set<std::string> listed;
        for (const auto& path : shared_paths) {
            if (!listed.insert(normal_path(path)).second)
                continue;
            auto node = FileModel::create(OSTREL_MODELS_FILE_TYPE_FOLDER, path, "", last_component(path), "", 0);
            node->is_shared = true;
            const bool readable = is_readable_folder(path);
            if (!readable)
                node->children = Models::FileModelList{};
            auto row = create(node, *workspace_, *tree_view_);
            row->set_use_secondary_expander(true);
            connect_toggle(row);
            if (!keyword.empty() && !has_file(node, keyword))
                continue;
            row->expand(keyword);
            if (!readable)
                row->mark_unavailable();
            std::weak_ptr<SQLExpandableFileItem> weak = row;
            row->signal_toggled().connect([weak]() {
                auto self = weak.lock();
                if (!self)
                    return;
                self->set_icon(folder_icon(true));
                remember_expanded(self->file_->get_path(), self->get_expanded());
            });
            root_item->add(row);
            root_file->children->push_back(node);
        }
        root_item->set_expanded(true);
        file_->children = Models::FileModelList{root_file};
        return;
    }

    for (const auto& child : *file_->children) {
        if (file_->is_shared)
            child->is_shared = true;
        if (child->get_kind() == OSTREL_MODELS_FILE_TYPE_FOLDER) {
            if (!keyword.empty() && !has_file(child, keyword))
                continue;
            auto row = create(child, *workspace_, *tree_view_);
            row->set_use_secondary_expander(true);
            connect_toggle(row);
            if (!keyword.empty() || is_expanded_folder(child->get_path()))
                row->expand(keyword);
            else
                row->defer_contents();
            const bool parent_shared = file_->is_shared;
            std::weak_ptr<SQLExpandableFileItem> weak = row;
            row->signal_toggled().connect([weak, parent_shared]() {
                auto self = weak.lock();
                if (!self)
                    return;
                self->set_icon(folder_icon(parent_shared));
                remember_expanded(self->file_->get_path(), self->get_expanded());
            });
            add(row);
        } else if (keyword.empty() || SidebarSupport::filter_name(child->get_name(), keyword)) {
            auto row = std::make_shared<SQLFileItem>(child, *workspace_, *tree_view_);
            SidebarHost* host = workspace_;
            auto node = child;
            row->signal_activated().connect([host, node]() { host->open_file(node); });
            add(row);
        }
    }
    set_expanded(is_expanded_folder(file_->get_path()));
    set_folder_icon();
}

void SQLExpandableFileItem::defer_contents()
{
    read_if_needed(file_);
    if (!file_->children->empty()) {
        contents_pending_ = true;
        add(SourceListItem::create(""));
    }
    set_expanded(false);
    set_folder_icon();
}

void SQLExpandableFileItem::toggle()
{
    if (get_expanded() && get_n_children() > 0) {
        file_->is_expanded = false;
        set_expanded(false);
        remember_expanded(file_->get_path(), false);
        return;
    }
    file_->is_expanded = true;
    set_expanded(true);
    remember_expanded(file_->get_path(), true);
}

std::unique_ptr<Gtk::Menu> SQLExpandableFileItem::get_context_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    QueryFileOperations::append_create_items(*menu, *workspace_, *tree_view_, file_);
    if (!file_->is_virtual) {
        auto node = file_;
        SidebarHost* host = workspace_;
        QueryTreeView* view = tree_view_;
        separator(*menu);
        append(*menu, "Open in file manager", [node]() { QueryFileOperations::show_in_file_manager(node); });
        separator(*menu);
        append(*menu, "Rename...", [host, view, node]() { QueryFileOperations::rename_folder(*host, *view, node); });
        separator(*menu);
        append(*menu, "Delete", [host, view, node]() { QueryFileOperations::delete_folder(*host, *view, node); });
    }
    menu->show_all();
    return menu;
}

// ---- File and empty rows ---------------------------------------------------------------

SQLFileItem::SQLFileItem(const FilePtr& file, SidebarHost& workspace, QueryTreeView& tree_view)
    : SourceListItem(file->get_name()), file_(file), workspace_(&workspace), tree_view_(&tree_view)
{
}

std::unique_ptr<Gtk::Menu> SQLFileItem::get_context_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    auto node = file_;
    SidebarHost* host = workspace_;
    QueryTreeView* view = tree_view_;
    append(*menu, "Open", [host, node]() { host->open_file(node); });
    separator(*menu);
    append(*menu, "Add a shared folder to Queries...", [view]() { view->show_shared_folder_chooser(); });
    separator(*menu);
    append(*menu, "Open in file manager", [node]() { QueryFileOperations::show_in_file_manager(node); });
    separator(*menu);
    append(*menu, "Rename...", [host, view, node]() { QueryFileOperations::rename_file(*host, *view, node); });
    separator(*menu);
    append(*menu, "Delete", [host, view, node]() { QueryFileOperations::delete_file(*host, *view, node); });
    menu->show_all();
    return menu;
}

SQLFileEmptyItem::SQLFileEmptyItem(const FilePtr& file, SidebarHost& workspace, QueryTreeView& tree_view)
    : SourceListItem("Right click here to create a query..."), file_(file), workspace_(&workspace),
      tree_view_(&tree_view)
{
}

std::unique_ptr<Gtk::Menu> SQLFileEmptyItem::get_context_menu()
{
    auto menu = std::make_unique<Gtk::Menu>();
    QueryFileOperations::append_create_items(*menu, *workspace_, *tree_view_, file_);
    menu->show_all();
    return menu;
}

// ---- File operations -------------------------------------------------------------------

void QueryFileOperations::append_create_items(Gtk::Menu& menu, SidebarHost& workspace, QueryTreeView& view,
                                              const FilePtr& folder)
{
    SidebarHost* host = &workspace;
    QueryTreeView* tree = &view;
    append(menu, "Create a folder...", [host, tree, folder]() { create_folder(*host, *tree, folder); });
    append(menu, "Create a file...", [host, tree, folder]() { create_file(*host, *tree, folder); });
    append(menu, "Add a shared folder to Queries...", [tree]() { tree->show_shared_folder_chooser(); });
}

namespace {

// The name dialog of the create and rename flows: `run` performs the
// operation and returns its message; success reloads the view and closes.
void name_dialog(SidebarHost& workspace, QueryTreeView& view, const std::string& title, const std::string& details,
                 const std::string& initial, std::function<std::string(const std::string&)> run)
{
    auto* dialog = new NameInputDialog(workspace.get_window(), title, details, false);
    dialog->update_input(initial);
    QueryTreeView* tree = &view;
    dialog->signal_input_name().connect([dialog, tree, run](const std::string& name) {
        const std::string message = run(name);
        if (!message.empty()) {
            dialog->update_details(message);
            return false;
        }
        tree->reload_items();
        return true;
    });
    dialog->show();
    dialog->present();
}

std::shared_ptr<Services::QueryService> query_service()
{
    return Services::QueryService::get_default();
}

} // namespace

void QueryFileOperations::create_folder(SidebarHost& workspace, QueryTreeView& view, const FilePtr& folder)
{
    name_dialog(workspace, view, "Create folder", "Enter folder name", "", [folder](const std::string& name) {
        auto service = query_service();
        return service ? service->create_folder(*folder, name) : std::string("Unable to do this action!");
    });
}

void QueryFileOperations::create_file(SidebarHost& workspace, QueryTreeView& view, const FilePtr& folder)
{
    name_dialog(workspace, view, "Create file", "Enter file name", "", [folder](const std::string& name) {
        auto service = query_service();
        return service ? service->create_file(*folder, name) : std::string("Unable to do this action!");
    });
}

bool QueryFileOperations::has_sql_extension(const std::string& name)
{
    const std::string lower = Utils::ascii_lower(name);
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".sql") == 0;
}

std::string QueryFileOperations::rename_prefill(const std::string& name)
{
    return has_sql_extension(name) ? name.substr(0, name.size() - 4) : name;
}

std::string QueryFileOperations::sibling_path(const std::string& path, const std::string& old_name,
                                              const std::string& name)
{
    if (path.size() < old_name.size())
        return name;
    return path.substr(0, path.size() - old_name.size()) + name;
}

void QueryFileOperations::rename_folder(SidebarHost& workspace, QueryTreeView& view, const FilePtr& node)
{
    SidebarHost* host = &workspace;
    name_dialog(workspace, view, "Rename folder", "Enter folder name", node->get_name(),
                [host, node](const std::string& name) {
                    auto service = query_service();
                    if (!service)
                        return std::string("Unable to do this action!");
                    const std::string message = service->rename_file(*node, name);
                    if (!message.empty())
                        return message;
                    const std::string old_path = node->get_path();
                    const std::string new_path = sibling_path(old_path, node->get_name(), name);
                    host->update_file(node, new_path, name);
                    if (node->is_shared)
                        if (auto settings_service = settings())
                            settings_service->rename_shared_folder(old_path, new_path);
                    return std::string();
                });
}

void QueryFileOperations::rename_file(SidebarHost& workspace, QueryTreeView& view, const FilePtr& node)
{
    SidebarHost* host = &workspace;
    name_dialog(workspace, view, "Rename file", "Enter file name", rename_prefill(node->get_name()),
                [host, node](const std::string& name) {
                    auto service = query_service();
                    if (!service)
                        return std::string("Unable to do this action!");
                    const std::string message = service->rename_file(*node, name);
                    if (!message.empty())
                        return message;
                    const std::string new_name = has_sql_extension(name) ? name : name + ".sql";
                    host->update_file(node, sibling_path(node->get_path(), node->get_name(), new_name), new_name);
                    return std::string();
                });
}

void QueryFileOperations::delete_folder(SidebarHost& workspace, QueryTreeView& view, const FilePtr& node)
{
    SidebarHost* host = &workspace;
    QueryTreeView* owner = &view;
    auto trash = [host, owner, node]() { delete_file(*host, *owner, node); };
    if (!node->is_shared) {
        trash();
        return;
    }
    auto* dialog = new ConfirmDeleteDialog(workspace.get_window(), node->get_name());
    QueryTreeView* tree = &view;
    dialog->signal_response().connect([dialog, tree, node, trash](int response) {
        delete dialog;
        if (response == CONFIRM_DELETE_ACTION_DELETE_REFERENCE || response == CONFIRM_DELETE_ACTION_MOVE_TO_TRASH) {
            if (auto service = settings())
                service->delete_reference(node->get_path());
            if (response == CONFIRM_DELETE_ACTION_MOVE_TO_TRASH)
                trash();
            else
                tree->reload_items();
        }
    });
    dialog->show();
}

void QueryFileOperations::delete_file(SidebarHost& workspace, QueryTreeView& view, const FilePtr& node)
{
    auto service = query_service();
    const std::string message = service ? service->trash_file(*node) : "Unable to do this action!";
    if (message.empty())
        view.reload_items();
    else
        workspace.show_info(message);
}

void QueryFileOperations::show_in_file_manager(const FilePtr& node)
{
    if (node->get_kind() != OSTREL_MODELS_FILE_TYPE_FILE) {
        Utils::open_directory_in_file_manager(node->get_path());
        return;
    }
    gchar* parent = g_path_get_dirname(node->get_path().c_str());
    const std::string folder = parent ? parent : "";
    g_free(parent);
    if (!folder.empty() && folder != ".")
        Utils::open_directory_in_file_manager(folder);
}

} // namespace Ostrel::Layouts
