// Side-by-side notebooks of the main tab area.

#include "layouts/main_tab_view.hpp"

#include "layouts/life_guard.hpp"
#include "layouts/main_tab_header.hpp"
#include "layouts/query_view.hpp"
#include "layouts/table_view.hpp"
#include "layouts/workspace.hpp"
#include "logger.hpp"
#include "window.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

void MainTabView::create_split(Gtk::Notebook& source_notebook)
{
    if (source_notebook.get_n_pages() == 0) {
        Logger::log_debug("Cannot create split: source notebook is empty");
        return;
    }
    const int current = source_notebook.get_current_page();
    if (current < 0) {
        Logger::log_debug("Cannot create split: no active page in source notebook");
        return;
    }
    Gtk::Widget* page = source_notebook.get_nth_page(current);
    if (!page) {
        Logger::log_error("Cannot create split: failed to get current page");
        return;
    }
    Gtk::Notebook* created = create_notebook();
    notebooks_.push_back(created);
    auto* parent = dynamic_cast<Gtk::Paned*>(source_notebook.get_parent());
    if (!parent) {
        Logger::log_error("Cannot create split: source notebook has no Paned parent");
        notebooks_.pop_back();
        notebook_states_.erase(created);
        // Never placed: nothing owns it yet.
        delete created;
        return;
    }
    const bool was_first = parent->get_child1() == &source_notebook;
    source_notebook.reference();
    parent->remove(source_notebook);
    auto* paned = Gtk::manage(new Gtk::Paned(Gtk::ORIENTATION_HORIZONTAL));
    source_notebook.set_size_request(100, -1);
    created->set_size_request(100, -1);
    paned->pack1(source_notebook, false, false);
    paned->pack2(*created, false, false);
    source_notebook.unreference();
    if (parent == &split_paned_ || was_first)
        parent->pack1(*paned, false, false);
    else
        parent->pack2(*paned, false, false);
    paned->show_all();
    created->show_all();
    show_all();
    duplicate_tab_to_notebook(*page, *created);
    update_close_buttons_visibility();
    set_focused_notebook(*created);
    schedule_effective_width_update();
}

void MainTabView::duplicate_tab_to_notebook(Gtk::Widget& page, Gtk::Notebook& target_notebook)
{
    Gtk::Notebook* saved = focused_notebook_;
    focused_notebook_ = &target_notebook;
    if (auto* tab = dynamic_cast<ItemTab*>(&page)) {
        if (auto item = tab->get_item())
            open_item(item);
    } else if (auto* query = dynamic_cast<QueryView*>(&page)) {
        if (auto file = query->get_file()) {
            open_file(file);
        } else {
            auto* copy = Gtk::manage(new QueryView(workspace_));
            auto* header = Gtk::manage(new MainTabHeader(*copy, target_notebook, "SQL Query"));
            const int index = open_tab(*copy, *header);
            target_notebook.show_all();
            target_notebook.set_current_page(index);
            target_notebook.set_tab_reorderable(*copy, true);
            copy->set_text(query->get_text());
        }
    }
    const int current = target_notebook.get_current_page();
    Gtk::Widget* created = current >= 0 ? target_notebook.get_nth_page(current) : nullptr;
    if (created) {
        Gtk::Notebook* target = &target_notebook;
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this, created, target] {
                if (target->page_num(*created) >= 0)
                    setup_page_focus_tracking(*created, *target);
            },
            *this, target_notebook, *created));
    }
    focused_notebook_ = saved;
}

void MainTabView::request_close_split(Gtk::Notebook& nb)
{
    if (notebooks_.size() <= 1)
        return;
    for (int i = 0; i < nb.get_n_pages(); ++i) {
        auto* query = dynamic_cast<QueryView*>(nb.get_nth_page(i));
        if (!query || !query->has_unsaved_changes())
            continue;
        nb.set_current_page(i);
        Gtk::Notebook* target = &nb;
        QueryView::confirm_discard_changes(&workspace_.get_window(), while_alive(life_, [this, target] {
                                               if (has_notebook(target))
                                                   save_queries_and_close_split(*target);
                                           }));
        return;
    }
    save_queries_and_close_split(nb);
}

void MainTabView::save_queries_and_close_split(Gtk::Notebook& nb)
{
    for (int i = 0; i < nb.get_n_pages(); ++i) {
        if (auto* query = dynamic_cast<QueryView*>(nb.get_nth_page(i))) {
            query->cleanup_monitor();
            query->auto_save();
        }
    }
    close_split(nb);
}

void MainTabView::close_split(Gtk::Notebook& target_notebook)
{
    if (notebooks_.size() < 2) {
        Logger::log_debug("Cannot close split: only one notebook remains");
        return;
    }
    auto* parent = dynamic_cast<Gtk::Paned*>(target_notebook.get_parent());
    if (!parent) {
        Logger::log_error("Cannot close split: target notebook has no Paned parent");
        return;
    }
    Gtk::Widget* sibling = nullptr;
    if (parent->get_child1() == &target_notebook)
        sibling = parent->get_child2();
    else if (parent->get_child2() == &target_notebook)
        sibling = parent->get_child1();
    else {
        Logger::log_error("Cannot close split: target notebook is not a direct child of parent");
        return;
    }
    if (!sibling) {
        Logger::log_error("Cannot close split: no sibling found");
        return;
    }
    auto* grandparent = dynamic_cast<Gtk::Paned*>(parent->get_parent());
    if (!grandparent) {
        Logger::log_error("Cannot close split: parent has no Paned grandparent");
        return;
    }
    const bool parent_first = grandparent->get_child1() == parent;
    Gtk::Notebook* target = &target_notebook;
    for (int i = 0; i < target->get_n_pages(); ++i)
        cleanup_page_focus_tracking(*target->get_nth_page(i));
    // The target and its state go first, so that the page removals of its
    // destruction find nothing to close.
    notebooks_.erase(std::find(notebooks_.begin(), notebooks_.end(), target));
    notebook_states_.erase(target);
    sibling->reference();
    parent->remove(*sibling);
    parent->remove(*target);
    grandparent->remove(*parent);
    if (parent_first)
        grandparent->pack1(*sibling, false, false);
    else
        grandparent->pack2(*sibling, false, false);
    sibling->unreference();
    if (target == notebook) {
        if (Gtk::Notebook* first = find_first_notebook(sibling))
            notebook = first;
    }
    if (target == focused_notebook_) {
        Gtk::Notebook* next = dynamic_cast<Gtk::Notebook*>(sibling);
        if (!next)
            next = find_first_notebook(sibling);
        if (!next)
            next = notebook;
        focused_notebook_ = nullptr;
        set_focused_notebook(*next);
    }
    update_close_buttons_visibility();
    grandparent->show_all();
    schedule_effective_width_update();
}

Gtk::Notebook* MainTabView::find_first_notebook(Gtk::Widget* widget)
{
    if (auto* nb = dynamic_cast<Gtk::Notebook*>(widget))
        return nb;
    if (auto* paned = dynamic_cast<Gtk::Paned*>(widget)) {
        if (Gtk::Notebook* first = find_first_notebook(paned->get_child1()))
            return first;
        return find_first_notebook(paned->get_child2());
    }
    return nullptr;
}

} // namespace Ostrel::Layouts
