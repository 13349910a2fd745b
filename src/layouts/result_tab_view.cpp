#include "layouts/result_tab_view.hpp"

#include "layouts/result_view.hpp"

namespace Ostrel::Layouts {

ResultTabHeader::ResultTabHeader(ResultView& tab, Gtk::Notebook& notebook) : tab_(tab), notebook_(notebook)
{
    set_visible_window(false);
    label_.set_halign(Gtk::ALIGN_CENTER);
    label_.set_hexpand(true);
    box_.pack_start(label_, true, true);
    add(box_);
    set_size_request(-1, 20);
    set_hexpand(true);
    property_vexpand() = false;
    show_all();
}

ResultTabView::ResultTabView(Workspace& workspace) : workspace_(workspace)
{
    set_size_request(240, -1);
    notebook_.set_scrollable(true);
    notebook_.set_show_border(false);
    notebook_.get_style_context()->add_class("qx-result-tabs");
    notebook_.set_hexpand(true);
    notebook_.set_vexpand(true);
    notebook_.popup_enable();
    attach(notebook_, 0, 0, 1, 1);
}

ResultView* ResultTabView::add_tab(const std::shared_ptr<SQLResult>& result,
                                   const ColumnOrderSnapshotPtr& column_order)
{
    auto* view = Gtk::manage(new ResultView(workspace_, *this));
    auto* header = Gtk::manage(new ResultTabHeader(*view, notebook_));
    const int index = notebook_.append_page(*view, *header);
    header->set_label("Result " + std::to_string(index + 1));
    notebook_.set_show_tabs(notebook_.get_n_pages() > 1);
    notebook_.show_all();
    notebook_.set_current_page(index);
    notebook_.set_tab_reorderable(*view, true);
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, view, result, column_order] {
            if (notebook_.page_num(*view) >= 0)
                view->reload_data(result, column_order);
        },
        *view));
    return view;
}

void ResultTabView::clear_tabs()
{
    notebook_.set_show_tabs(false);
    for (int i = notebook_.get_n_pages() - 1; i >= 0; --i)
        notebook_.remove_page(i);
}

std::vector<ColumnOrderSnapshotPtr> ResultTabView::capture_column_orders() const
{
    std::vector<ColumnOrderSnapshotPtr> snapshots;
    for (int i = 0; i < notebook_.get_n_pages(); ++i) {
        auto* view = dynamic_cast<ResultView*>(const_cast<Gtk::Notebook&>(notebook_).get_nth_page(i));
        snapshots.push_back(view ? view->capture_column_order() : nullptr);
    }
    return snapshots;
}

std::vector<ResultView*> ResultTabView::get_result_views() const
{
    std::vector<ResultView*> views;
    for (int i = 0; i < notebook_.get_n_pages(); ++i) {
        if (auto* view = dynamic_cast<ResultView*>(const_cast<Gtk::Notebook&>(notebook_).get_nth_page(i)))
            views.push_back(view);
    }
    return views;
}

void ResultTabView::update_selected_rows()
{
    const int page = notebook_.get_current_page();
    if (auto* view = page >= 0 ? dynamic_cast<ResultView*>(notebook_.get_nth_page(page)) : nullptr)
        view->update_selected_rows();
}

void ResultTabView::show_result_search()
{
    const int page = notebook_.get_current_page();
    if (auto* view = page >= 0 ? dynamic_cast<ResultView*>(notebook_.get_nth_page(page)) : nullptr)
        view->show_search();
}

void ResultTabView::reload_data(bool approve)
{
    for (ResultView* view : get_result_views())
        view->reload_data_with_approval(approve);
}

void ResultTabView::set_focus_state(bool is_focused)
{
    for (ResultView* view : get_result_views())
        view->set_focus_state(is_focused);
}

} // namespace Ostrel::Layouts
