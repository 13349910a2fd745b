// Opening database objects of the connection in the main tab area.

#include "layouts/main_tab_view.hpp"

#include "layouts/item_result_page.hpp"
#include "layouts/main_tab_header.hpp"
#include "layouts/table_view.hpp"
#include "layouts/view_view.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"

namespace Ostrel::Layouts {

namespace {

bool is_view_kind(SQLItemType type)
{
    return type == SQL_ITEM_TYPE_VIEW || type == SQL_ITEM_TYPE_MATERIALIZED_VIEW;
}

// Runs `step` after the current event, when `page` is still a page of `nb`.
void defer_step(MainTabView& view, Gtk::Notebook& nb, Gtk::Widget& page, std::function<void()> step)
{
    Gtk::Notebook* target = &nb;
    Gtk::Widget* placed = &page;
    Glib::signal_idle().connect_once(sigc::track_obj(
        [target, placed, step] {
            if (target->page_num(*placed) >= 0)
                step();
        },
        view, nb, page));
}

} // namespace

bool MainTabView::new_pages_are_strong()
{
    auto service = Services::SettingService::instance();
    return !service || !service->settings || service->settings->get_open_tab_mode() == 0;
}

int MainTabView::find_item_page(Gtk::Notebook& nb, const ItemPtr& item) const
{
    for (int i = 0; i < nb.get_n_pages(); ++i) {
        auto page_item = get_item_at_page_for_notebook(nb, i);
        if (page_item && page_item->compare(item))
            return i;
    }
    return -1;
}

ItemTab* MainTabView::make_item_page(const ItemPtr& item, bool strong)
{
    ItemTab* tab = nullptr;
    if (item->type == SQL_ITEM_TYPE_TABLE)
        tab = Gtk::manage(new TableView(workspace_, strong));
    else if (is_view_kind(item->type))
        tab = Gtk::manage(new ViewView(workspace_, strong));
    if (tab)
        tab->set_item(item);
    return tab;
}

void MainTabView::place_new_item_page(const ItemPtr& item, bool in_new_tab)
{
    Gtk::Notebook* nb = get_target_notebook();
    ItemTab* page = make_item_page(item, new_pages_are_strong());
    if (!page)
        return;
    auto* header = Gtk::manage(new MainTabHeader(*page, *nb, item->name));
    // A table still to be created opens on its structure, others on their rows.
    defer_step(*this, *nb, *page, [page, item] { item->will_insert ? page->show_structure() : page->show_data(); });
    const int index = in_new_tab ? open_in_new_tab(*page, *header) : open_tab(*page, *header);
    finish_page(*nb, *page, index, item->name);
}

void MainTabView::open_item(const ItemPtr& item)
{
    if (!item) {
        g_warning("MainTabView::open_item: assertion 'item != NULL' failed");
        return;
    }
    Gtk::Notebook* nb = get_target_notebook();
    const int existing = find_item_page(*nb, item);
    if (existing >= 0) {
        nb->set_current_page(existing);
        return;
    }
    place_new_item_page(item, false);
}

void MainTabView::open_item_in_new_tab(const ItemPtr& item)
{
    if (!item) {
        g_warning("MainTabView::open_item_in_new_tab: assertion 'item != NULL' failed");
        return;
    }
    place_new_item_page(item, true);
}

void MainTabView::open_item_and_show_filter(const ItemPtr& item, const FilterPtr& filter)
{
    if (!item || !filter) {
        g_warning("MainTabView::open_item_and_show_filter: assertion 'item != NULL && filter != NULL' failed");
        return;
    }
    Gtk::Notebook* nb = get_target_notebook();
    const int existing = find_item_page(*nb, item);
    if (existing >= 0) {
        nb->set_current_page(existing);
        if (auto* tab = dynamic_cast<ItemTab*>(nb->get_nth_page(existing)))
            tab->add_and_apply_filter(filter);
        return;
    }
    if (item->type != SQL_ITEM_TYPE_TABLE && !is_view_kind(item->type))
        return;
    ItemTab* page = make_item_page(item, new_pages_are_strong());
    auto* header = Gtk::manage(new MainTabHeader(*page, *nb, item->name));
    defer_step(*this, *nb, *page, [page, filter] { page->add_filter_then_show_data(filter); });
    const int index = open_in_new_tab(*page, *header);
    finish_page(*nb, *page, index, item->name);
}

void MainTabView::open_structure(const ItemPtr& item)
{
    if (!item) {
        g_warning("MainTabView::open_structure: assertion 'item != NULL' failed");
        return;
    }
    Gtk::Notebook* nb = get_target_notebook();
    const int existing = find_item_page(*nb, item);
    if (existing >= 0) {
        if (auto* tab = dynamic_cast<ItemTab*>(nb->get_nth_page(existing)))
            tab->show_structure();
        nb->set_current_page(existing);
        return;
    }
    if (item->type != SQL_ITEM_TYPE_TABLE && !is_view_kind(item->type))
        return;
    ItemTab* page = make_item_page(item, new_pages_are_strong());
    auto* header = Gtk::manage(new MainTabHeader(*page, *nb, item->name));
    defer_step(*this, *nb, *page, [page] { page->show_structure(); });
    const int index = open_tab(*page, *header);
    finish_page(*nb, *page, index, item->name);
}

void MainTabView::open_structure_and_add_column(const ItemPtr& item)
{
    if (!item) {
        g_warning("MainTabView::open_structure_and_add_column: assertion 'item != NULL' failed");
        return;
    }
    if (item->type != SQL_ITEM_TYPE_TABLE) {
        open_structure(item);
        return;
    }
    Gtk::Notebook* nb = get_target_notebook();
    const int existing = find_item_page(*nb, item);
    if (existing >= 0) {
        Gtk::Widget* page = nb->get_nth_page(existing);
        if (auto* table = dynamic_cast<TableView*>(page)) {
            table->show_structure();
            table->structure_view->add_new_column();
        } else {
            open_structure(item);
        }
        nb->set_current_page(existing);
        return;
    }
    auto* table = Gtk::manage(new TableView(workspace_, new_pages_are_strong()));
    table->set_item(item);
    auto* header = Gtk::manage(new MainTabHeader(*table, *nb, item->name));
    defer_step(*this, *nb, *table, [table] {
        table->show_structure();
        table->structure_view->add_new_column();
    });
    const int index = open_tab(*table, *header);
    finish_page(*nb, *table, index, item->name);
}

} // namespace Ostrel::Layouts
