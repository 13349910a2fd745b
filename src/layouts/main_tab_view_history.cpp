// The visit history of each notebook of the main tab area.

#include "layouts/main_tab_view.hpp"

#include "drivers/sql_item.hpp"
#include "layouts/query_view.hpp"
#include "layouts/workspace.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/file_model.hpp"
#include "services/connection_service.hpp"

namespace Ostrel::Layouts {

// ---- Entries ---------------------------------------------------------------------

MainTabViewTabEntry::MainTabViewTabEntry(Gtk::Widget* tab_page, const std::shared_ptr<SQLItem>& item)
    : page(tab_page)
{
    if (item) {
        schema = item->schema;
        name = item->name;
        item_type = item->type;
        auto facade = item->driver.lock();
        if (facade && facade->conn && facade->conn->get_db_driver().value_or("") == "DuckDB")
            catalog = item->oid;
    }
    if (auto* query = dynamic_cast<QueryView*>(tab_page)) {
        file = query->get_file();
        query_key = file ? file->get_path() : query->get_tab_id();
    }
}

bool MainTabViewTabEntry::same(const MainTabViewTabEntry& other) const
{
    if (page && other.page)
        return page == other.page;
    if (query_key)
        return other.query_key && *query_key == *other.query_key;
    return name && name == other.name && schema == other.schema && catalog == other.catalog;
}

bool MainTabViewTabEntry::can_restore() const
{
    return name.has_value() || file != nullptr;
}

// ---- Notebook state ----------------------------------------------------------------

void MainTabViewNotebookState::sync()
{
    if (mode == OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_RECORD) {
        trim(back);
        trim(forward);
    }
    if (back_button)
        back_button->set_sensitive(!back.empty());
    if (forward_button)
        forward_button->set_sensitive(!forward.empty());
}

void MainTabViewNotebookState::clear()
{
    back.clear();
    forward.clear();
    current.reset();
    sync();
}

void MainTabViewNotebookState::trim(MainTabViewTabEntryList& entries)
{
    while (current && !entries.empty() && entries.back()->same(*current))
        entries.pop_back();
}

void MainTabViewNotebookState::release_from(MainTabViewTabEntryList& entries, Gtk::Widget* page)
{
    for (auto i = entries.size(); i-- > 0;) {
        if (entries[i]->page != page)
            continue;
        if (entries[i]->can_restore())
            entries[i]->page = nullptr;
        else
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void MainTabViewNotebookState::release(Gtk::Widget* page)
{
    release_from(back, page);
    release_from(forward, page);
    if (current && current->page == page) {
        if (current->can_restore())
            current->page = nullptr;
        else
            current.reset();
    }
    sync();
}

// ---- The view's history operations ---------------------------------------------------

void MainTabView::record_visit(Gtk::Notebook& nb, Gtk::Widget& page)
{
    auto* state = get_notebook_state(nb);
    if (!state || state->mode == OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_IGNORE)
        return;
    auto previous = state->current;
    state->current = std::make_shared<MainTabViewTabEntry>(&page, get_item_for_page(&page));
    if ((!previous || !previous->same(*state->current)) &&
        state->mode == OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_RECORD) {
        if (previous)
            state->back.push_back(previous);
        state->forward.clear();
    }
    state->sync();
}

void MainTabView::forget_page(Gtk::Notebook& nb, Gtk::Widget& page)
{
    if (auto* state = get_notebook_state(nb))
        state->release(&page);
}

void MainTabView::navigate(Gtk::Notebook& nb, MainTabViewTabEntryList& from_list, MainTabViewTabEntryList& to_list)
{
    auto* state = get_notebook_state(nb);
    if (!state)
        return;
    auto from = state->current;
    if (!from_list.empty()) {
        auto entry = from_list.back();
        from_list.pop_back();
        state->mode = OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_FOLLOW;
        const auto result = show_entry(nb, *entry);
        state->mode = OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_RECORD;
        if (result == OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_NOT_READY)
            from_list.push_back(entry);
        else if (from)
            to_list.push_back(from);
    }
    state->sync();
}

MainTabViewTabShowResult MainTabView::show_entry(Gtk::Notebook& nb, const MainTabViewTabEntry& entry)
{
    if (entry.page) {
        const int index = nb.page_num(*entry.page);
        if (index < 0)
            return OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_MISSING;
        nb.set_current_page(index);
        return OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_SHOWN;
    }
    if (entry.file) {
        if (!Glib::file_test(entry.file->get_path(), Glib::FILE_TEST_EXISTS))
            return OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_MISSING;
        open_file(entry.file);
        return OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_SHOWN;
    }
    if (!entry.name)
        return OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_MISSING;
    auto facade = workspace_.get_driver();
    if (!facade || !facade->root || facade->get_is_reloading())
        return OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_NOT_READY;
    ItemPtr item;
    if (entry.catalog) {
        auto probe = SQLItem::create(entry.schema.value_or(""), *entry.name, entry.item_type, false, facade);
        probe->oid = *entry.catalog;
        item = facade->find_item(probe);
    } else if (entry.schema) {
        item = facade->find_item_for_name(*entry.schema, *entry.name, std::nullopt);
    } else {
        item = facade->find_item_named(*entry.name);
    }
    if (!item)
        return OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_MISSING;
    open_item(item);
    return OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_SHOW_RESULT_SHOWN;
}

void MainTabView::go_back()
{
    Gtk::Notebook* nb = get_target_notebook();
    if (auto* state = nb ? get_notebook_state(*nb) : nullptr)
        navigate(*nb, state->back, state->forward);
}

void MainTabView::go_forward()
{
    Gtk::Notebook* nb = get_target_notebook();
    if (auto* state = nb ? get_notebook_state(*nb) : nullptr)
        navigate(*nb, state->forward, state->back);
}

void MainTabView::clear_history()
{
    for (auto& [nb, state] : notebook_states_)
        state->clear();
}

} // namespace Ostrel::Layouts
