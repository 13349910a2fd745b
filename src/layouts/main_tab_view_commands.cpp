// Commands on whole tabs of the main tab area: closing, renaming, cycling,
// new query tabs and the walk over unsaved query tabs.

#include "layouts/main_tab_view.hpp"

#include "layouts/item_tab_view.hpp"
#include "layouts/life_guard.hpp"
#include "layouts/main_tab_header.hpp"
#include "layouts/name_input_dialog.hpp"
#include "layouts/query_view.hpp"
#include "layouts/table_view.hpp"
#include "layouts/workspace.hpp"
#include "services/ui/action_service.hpp"
#include "window.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

namespace {

bool is_unsaved_query(Gtk::Widget* page)
{
    auto* query = dynamic_cast<QueryView*>(page);
    return query && query->has_unsaved_changes();
}

} // namespace

Gtk::Widget* MainTabView::get_current_page() const
{
    if (!focused_notebook_)
        return nullptr;
    const int current = focused_notebook_->get_current_page();
    return current >= 0 ? focused_notebook_->get_nth_page(current) : nullptr;
}

void MainTabView::show_search()
{
    Gtk::Widget* page = get_current_page();
    if (auto* table = dynamic_cast<TableView*>(page))
        table->show_filter();
    else if (auto* query = dynamic_cast<QueryView*>(page))
        query->show_result_search();
}

void MainTabView::show_current_table_data()
{
    Gtk::Widget* page = get_current_page();
    if (auto* tab = dynamic_cast<ItemTab*>(page))
        tab->show_data();
}

void MainTabView::show_current_table_structure()
{
    Gtk::Widget* page = get_current_page();
    if (auto* tab = dynamic_cast<ItemTab*>(page))
        tab->show_structure();
}

void MainTabView::close_current_tab()
{
    Gtk::Widget* page = get_current_page();
    if (!page)
        return;
    Gtk::Notebook* nb = focused_notebook_;
    if (is_unsaved_query(page)) {
        QueryView::confirm_discard_changes(&workspace_.get_window(), while_alive(life_, [this, nb, page] {
                                               const int index = page_index(nb, page);
                                               if (index >= 0)
                                                   close_page_for_notebook(*nb, index);
                                           }));
        return;
    }
    close_page_for_notebook(*nb, nb->get_current_page());
}

void MainTabView::show_tab_context_menu(Gtk::Notebook& nb, Gtk::Widget& page, MainTabHeader& header,
                                        GdkEventButton* event)
{
    set_focused_notebook(nb);
    auto* menu = Gtk::manage(new Gtk::Menu());
    menu->attach_to_widget(header);
    Gtk::Notebook* target = &nb;
    Gtk::Widget* tab = &page;
    MainTabHeader* label = &header;
    auto add = [&](const std::string& text, std::function<void()> action) {
        auto* item = Gtk::manage(new Gtk::MenuItem(text));
        item->signal_activate().connect(sigc::track_obj(action, *this, nb, page));
        menu->append(*item);
        return item;
    };
    auto* close = add("Close Tab", [this, target, tab] {
        close_tabs(*target, *tab, OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_CURRENT);
    });
    show_close_tab_accel(*close);
    add("Close other Tabs",
        [this, target, tab] { close_tabs(*target, *tab, OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_OTHERS); });
    add("Close Tabs to the Right",
        [this, target, tab] { close_tabs(*target, *tab, OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_RIGHT); });
    menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    add("Close all Tabs",
        [this, target, tab] { close_tabs(*target, *tab, OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_ALL); });
    menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    add("Rename", [this, target, tab, label] { rename_tab(*target, *tab, *label); });
    menu->show_all();
    menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
}

void MainTabView::show_close_tab_accel(Gtk::MenuItem& item)
{
    auto* label = dynamic_cast<Gtk::AccelLabel*>(item.get_child());
    if (!label)
        return;
    const auto& accelerators = Services::ActionService::action_accelerators();
    const auto range = accelerators.equal_range("action_close_tab");
    for (auto it = range.first; it != range.second; ++it) {
        guint key = 0;
        GdkModifierType mods = static_cast<GdkModifierType>(0);
        gtk_accelerator_parse(it->second.c_str(), &key, &mods);
        if (key != 0) {
            label->set_accel(key, static_cast<Gdk::ModifierType>(mods));
            return;
        }
    }
}

void MainTabView::close_tabs(Gtk::Notebook& nb, Gtk::Widget& page, MainTabViewTabCloseScope scope)
{
    const int p = nb.page_num(page);
    if (p < 0)
        return;
    std::vector<Gtk::Widget*> pages;
    for (int i = 0; i < nb.get_n_pages(); ++i) {
        bool chosen = false;
        switch (scope) {
        case OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_CURRENT:
            chosen = i == p;
            break;
        case OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_OTHERS:
            chosen = i != p;
            break;
        case OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_RIGHT:
            chosen = i > p;
            break;
        case OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_CLOSE_SCOPE_ALL:
            chosen = true;
            break;
        }
        if (chosen)
            pages.push_back(nb.get_nth_page(i));
    }
    close_pages_after_confirm(nb, pages, 0);
}

void MainTabView::close_pages_after_confirm(Gtk::Notebook& nb, const std::vector<Gtk::Widget*>& pages,
                                            std::size_t next)
{
    // The pages are held while a question is open, so that a page that
    // leaves the notebook meanwhile is still an object to compare with.
    auto held = std::make_shared<std::vector<Glib::RefPtr<Gtk::Widget>>>();
    for (Gtk::Widget* page : pages) {
        page->reference();
        held->push_back(Glib::RefPtr<Gtk::Widget>(page));
    }
    for (std::size_t i = next; i < pages.size(); ++i) {
        Gtk::Widget* page = pages[i];
        if (!is_unsaved_query(page) || nb.page_num(*page) < 0)
            continue;
        nb.set_current_page(nb.page_num(*page));
        Gtk::Notebook* target = &nb;
        QueryView::confirm_discard_changes(&workspace_.get_window(),
                                           while_alive(life_, [this, target, pages, held, i] {
                                               if (has_notebook(target))
                                                   close_pages_after_confirm(*target, pages, i + 1);
                                           }));
        return;
    }
    for (Gtk::Widget* page : pages) {
        const int index = nb.page_num(*page);
        if (index >= 0)
            close_page_for_notebook(nb, index);
    }
}

void MainTabView::close_page_for_notebook(Gtk::Notebook& nb, int page_num)
{
    Gtk::Widget* page = nb.get_nth_page(page_num);
    if (!page)
        return;
    if (auto* query = dynamic_cast<QueryView*>(page)) {
        query->cleanup_monitor();
        query->auto_save();
    }
    cleanup_page_focus_tracking(*page);
    remove_page(nb, page_num);
    if (&nb == focused_notebook_ && nb.get_n_pages() == 0) {
        workspace_.item_view().clear_sidebar_selection();
        workspace_.update_title();
    }
}

void MainTabView::rename_tab(Gtk::Notebook& nb, Gtk::Widget& page, MainTabHeader& header)
{
    if (nb.page_num(page) < 0)
        return;
    const bool renames = dynamic_cast<ItemTab*>(&page) || dynamic_cast<QueryView*>(&page);
    auto* dialog = new NameInputDialog(&workspace_.get_window(), "Rename", "", false);
    dialog->update_input(header.get_title());
    Gtk::Notebook* target = &nb;
    Gtk::Widget* tab = &page;
    MainTabHeader* label = &header;
    // The dialog closes after OK or Enter in every case; only the tabs of
    // tables, views and queries take the name.
    dialog->signal_input_name().connect(sigc::track_obj(
        [target, tab, label, renames](const std::string& name) {
            if (renames && target->page_num(*tab) >= 0) {
                label->update_title(name);
                label->set_tab_header_markup();
                target->set_menu_label_text(*tab, name);
                if (auto* query = dynamic_cast<QueryView*>(tab))
                    query->show_file_name_on_edit();
            }
            return true;
        },
        *this, nb, page, header));
    dialog->show();
    dialog->entry().select_region(0, -1);
}

bool MainTabView::has_unsaved_queries() const
{
    for (Gtk::Notebook* nb : notebooks_) {
        for (int i = 0; i < nb->get_n_pages(); ++i) {
            if (is_unsaved_query(nb->get_nth_page(i)))
                return true;
        }
    }
    return false;
}

void MainTabView::confirm_each_unsaved_query(const std::shared_ptr<CloseOthersAnswers>& answers, Done done)
{
    confirm_unsaved_query_at(notebooks_, 0, 0, answers, std::move(done));
}

void MainTabView::confirm_unsaved_query_at(const std::vector<Gtk::Notebook*>& panes, std::size_t pane, int next,
                                           const std::shared_ptr<CloseOthersAnswers>& answers, Done done)
{
    for (std::size_t p = pane; p < panes.size(); ++p) {
        Gtk::Notebook* nb = panes[p];
        // A pane closed meanwhile has nothing left to ask about.
        if (std::find(notebooks_.begin(), notebooks_.end(), nb) == notebooks_.end())
            continue;
        const int count = nb->get_n_pages();
        for (int i = p == pane ? next : 0; i < count; ++i) {
            if (!is_unsaved_query(nb->get_nth_page(i)))
                continue;
            nb->set_current_page(i);
            auto shared_done = std::make_shared<Done>(std::move(done));
            QueryView::confirm_discard_changes(
                &workspace_.get_window(),
                while_alive(life_,
                            [this, panes, p, i, answers, shared_done] {
                                confirm_unsaved_query_at(panes, p, i + 1, answers, *shared_done);
                            }),
                while_alive(life_, [this, panes, p, answers, shared_done] {
                    if (answers)
                        answers->queries_kept = true;
                    confirm_unsaved_query_at(panes, p + 1, 0, answers, *shared_done);
                }));
            return;
        }
    }
    if (done)
        done();
}

int MainTabView::tabs_count() const
{
    int count = 0;
    for (Gtk::Notebook* nb : notebooks_)
        count += nb->get_n_pages();
    return count;
}

QueryView* MainTabView::new_editor_tab()
{
    Gtk::Notebook* nb = get_target_notebook();
    // One tab of the workspace holds the scratch query: two would each save
    // their own copy of it over the other's.
    bool has_primary = false;
    for (Gtk::Notebook* pane : notebooks_) {
        for (int i = 0; i < pane->get_n_pages(); ++i) {
            auto* query = dynamic_cast<QueryView*>(pane->get_nth_page(i));
            if (query && query->is_primary())
                has_primary = true;
        }
    }
    auto* query = Gtk::manage(new QueryView(workspace_));
    auto* header = Gtk::manage(new MainTabHeader(*query, *nb, "SQL Query"));
    const int index = open_tab(*query, *header);
    nb->show_all();
    nb->set_current_page(index);
    nb->set_tab_reorderable(*query, true);
    if (!has_primary)
        query->load_query();
    query->focus_editor();
    return query;
}

void MainTabView::insert_and_run_query(const std::string& code)
{
    auto* query = dynamic_cast<QueryView*>(get_current_page());
    if (!query)
        query = new_editor_tab();
    query->append_and_run(code);
}

void MainTabView::select_relative_tab(int offset)
{
    if (!focused_notebook_ || focused_notebook_->get_n_pages() < 2)
        return;
    const int n = focused_notebook_->get_n_pages();
    auto* state = get_notebook_state(*focused_notebook_);
    if (state)
        state->mode = OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_FOLLOW;
    focused_notebook_->set_current_page(((focused_notebook_->get_current_page() + offset) % n + n) % n);
    if (state) {
        state->mode = OSTREL_LAYOUTS_MAIN_TAB_VIEW_TAB_NAV_MODE_RECORD;
        state->sync();
    }
}

void MainTabView::reset_split_state()
{
    if (notebooks_.size() < 2)
        return;
    for (Gtk::Notebook* nb : notebooks_) {
        if (nb == notebook)
            continue;
        for (int i = 0; i < nb->get_n_pages(); ++i)
            cleanup_page_focus_tracking(*nb->get_nth_page(i));
    }
    // The primary notebook leaves the tree first: removing the tree destroys
    // everything still inside it.
    notebook->reference();
    Gtk::Container* parent = notebook->get_parent();
    if (parent && parent != &split_paned_)
        parent->remove(*notebook);
    Gtk::Widget* tree = split_paned_.get_child1();
    if (tree && tree != notebook)
        split_paned_.remove(*tree);
    for (Gtk::Notebook* nb : std::vector<Gtk::Notebook*>(notebooks_)) {
        if (nb == notebook)
            continue;
        notebooks_.erase(std::find(notebooks_.begin(), notebooks_.end(), nb));
        notebook_states_.erase(nb);
    }
    if (notebook->get_parent() != &split_paned_)
        split_paned_.pack1(*notebook, false, false);
    notebook->unreference();
    update_close_buttons_visibility();
    focused_notebook_ = nullptr;
    set_focused_notebook(*notebook);
    sync_sidebar_selection_for_notebook(*notebook);
    split_paned_.show_all();
}

} // namespace Ostrel::Layouts
