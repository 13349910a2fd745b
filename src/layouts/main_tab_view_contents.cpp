// What the pages of the main tab area show, how pages are placed and
// removed, and the operations that reach into every page.

#include "layouts/main_tab_view.hpp"

#include "drivers/sql_protocol.hpp"
#include "layouts/console_view.hpp"
#include "layouts/item_result_page.hpp"
#include "layouts/item_tab_view.hpp"
#include "layouts/main_tab_header.hpp"
#include "layouts/main_tab_item.hpp"
#include "layouts/query_view.hpp"
#include "layouts/right_sidebar_container.hpp"
#include "layouts/table_view.hpp"
#include "layouts/workspace.hpp"
#include "logger.hpp"
#include "models/driver_model.hpp"
#include "models/file_model.hpp"
#include "models/setting_model.hpp"
#include "services/connection_data_files.hpp"
#include "services/setting_service.hpp"
#include "window.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

namespace {

int open_tab_mode()
{
    auto service = Services::SettingService::instance();
    return service && service->settings ? service->settings->get_open_tab_mode() : 0;
}

bool is_strong_page(Gtk::Widget* page)
{
    auto* item = dynamic_cast<MainTabItem*>(page);
    return !item || item->get_is_strong();
}

MainTabHeader* header_of(Gtk::Notebook& nb, Gtk::Widget& page)
{
    return dynamic_cast<MainTabHeader*>(nb.get_tab_label(page));
}

} // namespace

MainTabView::ItemPtr MainTabView::get_item_for_page(Gtk::Widget* page)
{
    auto* tab = dynamic_cast<ItemTab*>(page);
    return tab ? tab->get_item() : nullptr;
}

MainTabView::FilePtr MainTabView::get_file_at_page_for_notebook(Gtk::Notebook& nb, int page_num) const
{
    auto* query = dynamic_cast<QueryView*>(nb.get_nth_page(page_num));
    return query ? query->get_file() : nullptr;
}

int MainTabView::open_in_new_tab(Gtk::Widget& tab, Gtk::Widget& tab_label)
{
    return get_target_notebook()->append_page(tab, tab_label);
}

int MainTabView::open_tab(Gtk::Widget& tab, Gtk::Widget& tab_label)
{
    if (open_tab_mode() == 0)
        return open_in_new_tab(tab, tab_label);
    Gtk::Notebook* nb = get_target_notebook();
    for (int i = 0; i < nb->get_n_pages(); ++i) {
        if (is_strong_page(nb->get_nth_page(i)))
            continue;
        auto* state = get_notebook_state(*nb);
        const auto mode = state ? state->mode : OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_RECORD;
        if (state)
            state->mode = OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_IGNORE;
        remove_page(*nb, i);
        if (state)
            state->mode = mode;
        nb->insert_page(tab, tab_label, i);
        return nb->page_num(tab);
    }
    return open_in_new_tab(tab, tab_label);
}

void MainTabView::remove_page(Gtk::Notebook& nb, int page_num)
{
    Gtk::Widget* page = nb.get_nth_page(page_num);
    if (!page)
        return;
    if (auto* query = dynamic_cast<QueryView*>(page))
        query->prepare_for_destroy();
    nb.set_show_tabs(false);
    nb.remove_page(page_num);
    update_tab_strip_visibility(nb);
}

std::string MainTabView::get_active_tab_title() const
{
    if (!focused_notebook_)
        return {};
    const int current = focused_notebook_->get_current_page();
    Gtk::Widget* page = current >= 0 ? focused_notebook_->get_nth_page(current) : nullptr;
    if (!page)
        return {};
    if (auto* query = dynamic_cast<QueryView*>(page))
        return query->tab_name();
    auto item = get_item_for_page(page);
    if (!item)
        return {};
    auto facade = item->driver.lock();
    if (facade && facade->connection && facade->connection->has_schema())
        return item->schema + "." + item->name;
    return item->name;
}

void MainTabView::reload_tabs()
{
    for (Gtk::Notebook* nb : std::vector<Gtk::Notebook*>(notebooks_))
        reload_tabs_for_notebook(*nb);
    if (Gtk::Notebook* target = get_target_notebook())
        sync_sidebar_selection_for_notebook(*target);
}

void MainTabView::reload_tabs_for_notebook(Gtk::Notebook& nb)
{
    auto facade = workspace_.get_driver();
    std::vector<int> to_close;
    const int count = nb.get_n_pages();
    for (int i = 0; i < count; ++i) {
        Gtk::Widget* page = nb.get_nth_page(i);
        if (auto* query = dynamic_cast<QueryView*>(page)) {
            query->reload_data(true);
            continue;
        }
        auto* tab = dynamic_cast<ItemTab*>(page);
        if (!tab)
            continue;
        auto current = tab->get_item();
        auto found = facade && current ? facade->find_item(current) : nullptr;
        if (!found) {
            to_close.insert(to_close.begin(), i);
            continue;
        }
        tab->set_item(found);
        tab->reload_item();
    }
    for (int index : to_close)
        remove_page(nb, index);
}

void MainTabView::cleanup_tabs()
{
    for (Gtk::Notebook* nb : std::vector<Gtk::Notebook*>(notebooks_)) {
        std::vector<Gtk::Widget*> deleted;
        for (int i = 0; i < nb->get_n_pages(); ++i) {
            auto item = get_item_for_page(nb->get_nth_page(i));
            if (item && item->will_insert && item->will_delete)
                deleted.push_back(nb->get_nth_page(i));
        }
        for (Gtk::Widget* page : deleted) {
            const int index = nb->page_num(*page);
            if (index >= 0)
                remove_page(*nb, index);
        }
    }
}

void MainTabView::update_tabs()
{
    for (Gtk::Notebook* nb : notebooks_) {
        for (int i = 0; i < nb->get_n_pages(); ++i) {
            Gtk::Widget* page = nb->get_nth_page(i);
            if (auto* tab = dynamic_cast<ItemTab*>(page))
                tab->reload_data_structure();
            else if (auto* query = dynamic_cast<QueryView*>(page))
                query->reload_data(false);
        }
    }
}

void MainTabView::update_selected_rows(SQLRowType type)
{
    if (!focused_notebook_)
        return;
    Gtk::Widget* page = get_current_page();
    if (auto* tab = dynamic_cast<ItemTab*>(page))
        tab->update_selected_rows(type);
    else if (auto* query = dynamic_cast<QueryView*>(page))
        query->update_selected_rows();
}

bool MainTabView::is_in_focused_page(Gtk::Widget& widget) const
{
    Gtk::Notebook* nb = get_target_notebook();
    const int current = nb ? nb->get_current_page() : -1;
    Gtk::Widget* page = current >= 0 ? nb->get_nth_page(current) : nullptr;
    if (!page)
        return false;
    return &widget == page || widget.is_ancestor(*page);
}

bool MainTabView::is_query_tab() const
{
    return dynamic_cast<QueryView*>(get_current_page()) != nullptr;
}

void MainTabView::save_current_query()
{
    if (auto* query = dynamic_cast<QueryView*>(get_current_page()))
        query->save_data();
}

void MainTabView::beautify_current_query()
{
    if (auto* query = dynamic_cast<QueryView*>(get_current_page()))
        query->beautify_current_query();
}

void MainTabView::uglify_current_query()
{
    if (auto* query = dynamic_cast<QueryView*>(get_current_page()))
        query->uglify_current_query();
}

void MainTabView::run_current_query()
{
    if (auto* query = dynamic_cast<QueryView*>(get_current_page()))
        query->run_current_query();
}

void MainTabView::run_all_queries()
{
    if (auto* query = dynamic_cast<QueryView*>(get_current_page()))
        query->run_all_queries();
}

void MainTabView::toggle_comments(CommentType comment_type)
{
    if (auto* query = dynamic_cast<QueryView*>(get_current_page()))
        query->toggle_comments(comment_type);
}

std::vector<Gtk::Notebook*> MainTabView::notebooks_in_order() const
{
    std::vector<Gtk::Notebook*> ordered;
    std::function<void(Gtk::Widget*)> collect = [&](Gtk::Widget* widget) {
        if (auto* nb = dynamic_cast<Gtk::Notebook*>(widget)) {
            if (std::find(notebooks_.begin(), notebooks_.end(), nb) != notebooks_.end())
                ordered.push_back(nb);
        } else if (auto* paned = dynamic_cast<Gtk::Paned*>(widget)) {
            collect(paned->get_child1());
            collect(paned->get_child2());
        }
    };
    collect(const_cast<Gtk::Paned*>(&split_paned_));
    for (Gtk::Notebook* nb : notebooks_) {
        if (std::find(ordered.begin(), ordered.end(), nb) == ordered.end())
            ordered.push_back(nb);
    }
    return ordered;
}

void MainTabView::select_relative_pane(int offset)
{
    if (notebooks_.size() < 2)
        return;
    const auto ordered = notebooks_in_order();
    const int n = static_cast<int>(ordered.size());
    auto it = std::find(ordered.begin(), ordered.end(), get_target_notebook());
    const int c = it == ordered.end() ? 0 : static_cast<int>(it - ordered.begin());
    const int index = ((c + offset) % n + n) % n;
    Gtk::Notebook* nb = ordered[static_cast<std::size_t>(index)];
    set_focused_notebook(*nb);
    focus_notebook_page(*nb);
}

void MainTabView::focus_notebook_page(Gtk::Notebook& nb)
{
    const int current = nb.get_current_page();
    Gtk::Widget* page = current >= 0 ? nb.get_nth_page(current) : nullptr;
    if (!page) {
        nb.grab_focus();
        return;
    }
    if (auto* query = dynamic_cast<QueryView*>(page)) {
        query->focus_editor();
        return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(page)) {
        if (container->child_focus(Gtk::DIR_TAB_FORWARD))
            return;
    }
    page->grab_focus();
}

void MainTabView::make_page_strong(Gtk::Notebook& nb, Gtk::Widget& page)
{
    if (auto* tab = dynamic_cast<MainTabItem*>(&page))
        tab->set_is_strong(true);
    if (auto* header = header_of(nb, page))
        header->set_tab_header_markup();
}

void MainTabView::make_tab_with_item_strong(const ItemPtr& item)
{
    if (!item)
        return;
    for (Gtk::Notebook* nb : notebooks_) {
        const int index = find_item_page(*nb, item);
        if (index >= 0) {
            make_page_strong(*nb, *nb->get_nth_page(index));
            return;
        }
    }
}

void MainTabView::make_tab_strong(Gtk::Widget& tab)
{
    for (Gtk::Notebook* nb : notebooks_) {
        if (nb->page_num(tab) >= 0) {
            make_page_strong(*nb, tab);
            return;
        }
    }
}

void MainTabView::reload_loaded_table_structure(const ItemPtr& item)
{
    if (!item)
        return;
    for (Gtk::Notebook* nb : notebooks_) {
        for (int i = 0; i < nb->get_n_pages(); ++i) {
            auto* table = dynamic_cast<TableView*>(nb->get_nth_page(i));
            if (table && table->get_item() && table->get_item()->compare(item))
                table->structure_view->reload_data();
        }
    }
}

std::optional<SQLRowList> MainTabView::get_loaded_table_structure_rows(const ItemPtr& item) const
{
    if (!item)
        return std::nullopt;
    for (Gtk::Notebook* nb : notebooks_) {
        for (int i = 0; i < nb->get_n_pages(); ++i) {
            auto* table = dynamic_cast<TableView*>(nb->get_nth_page(i));
            if (table && table->get_item() && table->get_item()->compare(item))
                return table->structure_view->get_current_structure_rows();
        }
    }
    return std::nullopt;
}

int MainTabView::find_file_page(Gtk::Notebook& nb, const std::string& path) const
{
    for (int i = 0; i < nb.get_n_pages(); ++i) {
        auto file = get_file_at_page_for_notebook(nb, i);
        if (file && file->get_path() == path)
            return i;
    }
    return -1;
}

void MainTabView::open_file(const FilePtr& file)
{
    if (!file) {
        g_warning("MainTabView::open_file: assertion 'file != NULL' failed");
        return;
    }
    Gtk::Notebook* nb = get_target_notebook();
    const int existing = find_file_page(*nb, file->get_path());
    if (existing >= 0) {
        nb->set_current_page(existing);
        return;
    }
    auto* query = Gtk::manage(new QueryView(workspace_));
    auto* header = Gtk::manage(new MainTabHeader(*query, *nb, file->get_name()));
    query->set_file(file);
    const int index = open_tab(*query, *header);
    finish_page(*nb, *query, index, file->get_name());
    query->load_file();
}

void MainTabView::confirm_open_file(const FilePtr& file)
{
    if (!file) {
        g_warning("MainTabView::confirm_open_file: assertion 'file != NULL' failed");
        return;
    }
    int64_t size = 0;
    try {
        auto info = Gio::File::create_for_path(file->get_path())->query_info("standard::size");
        size = info->get_size();
    } catch (const Glib::Error& error) {
        const std::string line = "Could not read size of " + file->get_path() + ": " + error.what();
        Logger::log_debug("%s", line.c_str());
    }
    Gtk::Notebook* nb = get_target_notebook();
    if (size < large_file_size || find_file_page(*nb, file->get_path()) >= 0) {
        open_file(file);
        return;
    }
    char* formatted = g_format_size(static_cast<guint64>(size));
    const std::string text = "“" + file->get_name() + "” is " + formatted;
    g_free(formatted);
    auto* dialog = new Gtk::MessageDialog(workspace_.get_window(), text, false, Gtk::MESSAGE_WARNING,
                                          Gtk::BUTTONS_NONE, true);
    dialog->set_secondary_text("Large files can be slow to open, edit and run. Syntax highlighting and "
                               "autocomplete are turned off for this file.");
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Open", Gtk::RESPONSE_ACCEPT);
    dialog->signal_response().connect(sigc::track_obj(
        [this, dialog, file](int response) {
            dialog->hide();
            Glib::signal_idle().connect_once([dialog] { delete dialog; });
            if (response == Gtk::RESPONSE_ACCEPT)
                open_file(file);
        },
        *this));
    dialog->show();
}

QueryView* MainTabView::import_file(const FilePtr& file)
{
    if (!file) {
        g_warning("MainTabView::import_file: assertion 'file != NULL' failed");
        return nullptr;
    }
    Gtk::Notebook* nb = get_target_notebook();
    auto* query = Gtk::manage(new QueryView(workspace_));
    auto* header = Gtk::manage(new MainTabHeader(*query, *nb, "SQL Query"));
    const int index = open_tab(*query, *header);
    finish_page(*nb, *query, index, "SQL Query");
    query->set_text(Services::ConnectionDataFiles::load_file(file->get_path()));
    return query;
}

void MainTabView::update_file(const FilePtr& file, const std::string& new_path, const std::string& new_name)
{
    if (!file) {
        g_warning("MainTabView::update_file: assertion 'file != NULL' failed");
        return;
    }
    // The old path is taken once: a tab may hold this very file object,
    // whose path changes on the way. A tab follows when its file is the
    // renamed entry itself or lies inside it (the old path and a "/");
    // only that leading part of its path is replaced, so renaming "a"
    // leaves "ab/..." alone.
    const std::string old_path = file->get_path();
    const std::string folder_prefix = old_path + "/";
    for (Gtk::Notebook* nb : notebooks_) {
        for (int i = 0; i < nb->get_n_pages(); ++i) {
            auto page_file = get_file_at_page_for_notebook(*nb, i);
            if (!page_file)
                continue;
            const std::string path = page_file->get_path();
            const bool is_entry = path == old_path;
            if (!is_entry && path.compare(0, folder_prefix.size(), folder_prefix) != 0)
                continue;
            page_file->set_path(new_path + path.substr(old_path.size()));
            if (is_entry) {
                page_file->set_name(new_name);
                if (auto* header = header_of(*nb, *nb->get_nth_page(i))) {
                    header->update_title(new_name);
                    header->set_tab_header_markup();
                }
            }
        }
    }
}

void MainTabView::clean()
{
    for (Gtk::Notebook* nb : std::vector<Gtk::Notebook*>(notebooks_)) {
        for (int i = nb->get_n_pages() - 1; i >= 0; --i)
            close_page_for_notebook(*nb, i);
    }
    reset_split_state();
    clear_history();
    workspace_.update_title();
    right_sidebar_->clean_row_detail();
    console_->clean();
}

void MainTabView::finish_page(Gtk::Notebook& nb, Gtk::Widget& page, int index, const std::string& menu_label)
{
    nb.show_all();
    nb.set_menu_label_text(page, menu_label);
    nb.set_current_page(index);
    nb.set_tab_reorderable(page, true);
}

} // namespace Ostrel::Layouts
