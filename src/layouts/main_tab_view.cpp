#include "layouts/main_tab_view.hpp"

#include "layouts/console_view.hpp"
#include "layouts/item_tab_view.hpp"
#include "layouts/query_view.hpp"
#include "layouts/right_sidebar_container.hpp"
#include "layouts/table_view.hpp"
#include "layouts/workspace.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"

#include <algorithm>

namespace Ostrel::Layouts {

namespace {

std::shared_ptr<Models::SettingModel> settings()
{
    auto service = Services::SettingService::instance();
    return service ? service->settings : nullptr;
}

} // namespace

MainTabView::MainTabView(Workspace& workspace) : workspace_(workspace)
{
    set_size_request(200, -1);
    data_view_paned_.set_hexpand(true);
    data_view_paned_.set_vexpand(true);
    attach(data_view_paned_, 0, 0, 1, 1);

    notebook = create_notebook();
    notebooks_.push_back(notebook);
    focused_notebook_ = notebook;
    update_close_buttons_visibility();

    split_paned_.pack1(*notebook, false, false);
    // Room the window gains goes to the notebooks; the console and the right
    // sidebar keep their sizes (the sidebar's width is kept on every
    // allocation as well).
    data_view_paned_.pack1(console_paned_, true, false);
    console_paned_.pack1(split_paned_, true, false);

    console_ = Gtk::manage(new ConsoleView(workspace));
    right_sidebar_ = Gtk::manage(new RightSidebarContainer(workspace));
    right_sidebar_->set_size_request(right_sidebar_minimum_width, -1);

    auto model = settings();
    if (model && model->get_console_pane_position() > 50)
        console_paned_.set_position(model->get_console_pane_position());
    console_paned_.pack2(*console_, false, false);
    console_->show_all();
    console_->set_no_show_all(true);
    console_->set_visible(!(model && model->get_is_hide_console()));

    int right_position = model ? model->get_workspace_right_pane_position() : 0;
    if (right_position < right_sidebar_minimum_width)
        right_position = Models::SettingModel::get_defaults()->get_workspace_right_pane_position();
    data_view_paned_.set_position(right_position);
    data_view_paned_.pack2(*right_sidebar_, false, false);
    right_sidebar_->set_no_show_all(true);
    right_sidebar_->set_visible(!(model && model->get_is_hide_right_sidebar()));

    update_minimum_width();
    target_sidebar_width_ = right_sidebar_minimum_width;
    connect_pane_handlers();
}

MainTabView::~MainTabView()
{
    life_.reset();
    for (auto& handler : handlers_)
        handler.disconnect();
    effective_width_update_.disconnect();
    for (auto& [page, handlers] : page_signal_handlers_) {
        for (auto& handler : handlers)
            handler.disconnect();
    }
}

// ---- Notebooks and focus ------------------------------------------------------------

Gtk::Button* MainTabView::create_nav_button(const std::string& icon_name, const std::string& label)
{
    auto* button = Gtk::manage(new Gtk::Button());
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(icon_name, Gtk::ICON_SIZE_BUTTON);
    image->set_pixel_size(13);
    button->set_image(*image);
    for (const char* style : {"flat", "tab-nav", "qx-opacity-button"})
        button->get_style_context()->add_class(style);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
    button->set_tooltip_text(label);
    if (auto accessible = button->get_accessible())
        accessible->set_name(label);
    return button;
}

Gtk::Notebook* MainTabView::create_notebook()
{
    auto* nb = Gtk::manage(new Gtk::Notebook());
    nb->set_scrollable(true);
    nb->set_show_border(false);
    nb->get_style_context()->add_class("main-tabs");
    nb->property_expand() = true;
    nb->popup_enable();
    handlers_.push_back(
        nb->signal_size_allocate().connect([this](Gtk::Allocation&) { schedule_effective_width_update(); }));

    auto* end_box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    end_box->set_size_request(30, -1);
    end_box->set_halign(Gtk::ALIGN_END);
    auto* split = Gtk::manage(new Gtk::Button());
    auto* split_image = Gtk::manage(new Gtk::Image());
    split_image->set_from_icon_name("zv-split-view-symbolic", Gtk::ICON_SIZE_SMALL_TOOLBAR);
    split->set_image(*split_image);
    split->get_style_context()->add_class("flat");
    split->get_style_context()->add_class("qx-opacity-button");
    split->set_margin_start(0);
    split->set_margin_end(0);
    split->set_tooltip_text("Split view");
    split->set_relief(Gtk::RELIEF_NONE);
    split->signal_clicked().connect([this, nb] { create_split(*nb); });
    end_box->pack_start(*split, false, false);

    auto* start_box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    start_box->set_size_request(30, -1);
    start_box->set_halign(Gtk::ALIGN_START);
    start_box->set_valign(Gtk::ALIGN_FILL);
    start_box->set_vexpand(false);
    auto* close = Gtk::manage(new Gtk::Button());
    auto* close_image = Gtk::manage(new Gtk::Image());
    close_image->set_from_icon_name("zv-window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_image(*close_image);
    close->get_style_context()->add_class("flat");
    close->set_tooltip_text("Close split");
    close->property_margin() = 4;
    close->set_valign(Gtk::ALIGN_CENTER);
    close->set_vexpand(false);
    close->signal_clicked().connect([this, nb] { request_close_split(*nb); });

    auto state = std::make_unique<MainTabViewNotebookState>();
    state->close_button = close;
    state->back_button = create_nav_button("zv-chevron-left-symbolic", "Go Back");
    state->forward_button = create_nav_button("zv-chevron-right-symbolic", "Go Forward");
    state->back_button->signal_clicked().connect([this, nb] {
        set_focused_notebook(*nb);
        go_back();
    });
    state->forward_button->signal_clicked().connect([this, nb] {
        set_focused_notebook(*nb);
        go_forward();
    });
    start_box->pack_start(*close, false, false);
    start_box->pack_start(*state->back_button, false, false);
    start_box->pack_start(*state->forward_button, false, false);
    state->sync();
    notebook_states_[nb] = std::move(state);

    start_box->show_all();
    end_box->show_all();
    nb->set_action_widget(start_box, Gtk::PACK_START);
    nb->set_action_widget(end_box, Gtk::PACK_END);

    add_notebook_handlers(*nb);
    nb->show_all();
    update_tab_strip_visibility(*nb);
    return nb;
}

void MainTabView::add_notebook_handlers(Gtk::Notebook& nb)
{
    Gtk::Notebook* target = &nb;
    handlers_.push_back(nb.signal_switch_page().connect(
        [this, target](Gtk::Widget* page, guint page_num) {
            if (page)
                record_visit(*target, *page);
            const bool was_focused = focused_notebook_ == target;
            set_focused_notebook(*target);
            if (was_focused)
                workspace_.update_title();
            if (Gtk::Widget* current = target->get_nth_page(static_cast<int>(page_num))) {
                if (!is_page_tracked(*current))
                    setup_page_focus_tracking(*current, *target);
            }
            if (was_focused) {
                update_page_focus_state(*target, true);
                sync_sidebar_selection_for_notebook(*target);
            }
        },
        true));
    handlers_.push_back(nb.signal_button_press_event().connect(
        [this, target](GdkEventButton*) {
            set_focused_notebook(*target);
            return false;
        },
        false));
    handlers_.push_back(nb.signal_set_focus_child().connect([this, target](Gtk::Widget* child) {
        if (child)
            set_focused_notebook(*target);
    }));
    handlers_.push_back(
        nb.signal_page_added().connect([this, target](Gtk::Widget*, guint) { update_tab_strip_visibility(*target); }));
    handlers_.push_back(nb.signal_page_removed().connect([this, target](Gtk::Widget* page, guint) {
        if (page)
            on_page_removed(*target, *page);
    }));
}

void MainTabView::on_page_removed(Gtk::Notebook& nb, Gtk::Widget& page)
{
    forget_page(nb, page);
    cleanup_page_focus_tracking(page);
    Gtk::Notebook* target = &nb;
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, target] {
            if (!target->get_parent())
                return;
            update_tab_strip_visibility(*target);
            if (target != notebook && has_notebook(target) && target->get_n_pages() == 0)
                close_split(*target);
        },
        *this, nb));
}

void MainTabView::set_focused_notebook(Gtk::Notebook& nb)
{
    if (focused_notebook_ == &nb)
        return;
    if (focused_notebook_)
        update_page_focus_state(*focused_notebook_, false);
    focused_notebook_ = &nb;
    update_tab_bar_focus();
    update_page_focus_state(nb, true);
    sync_sidebar_selection_for_notebook(nb);
    workspace_.update_title();
}

Gtk::Notebook* MainTabView::get_target_notebook() const
{
    return focused_notebook_ ? focused_notebook_ : notebook;
}

bool MainTabView::has_notebook(const Gtk::Notebook* nb) const
{
    return std::find(notebooks_.begin(), notebooks_.end(), nb) != notebooks_.end();
}

int MainTabView::page_index(Gtk::Notebook* nb, const Gtk::Widget* page) const
{
    if (!has_notebook(nb))
        return -1;
    for (int i = 0; i < nb->get_n_pages(); ++i) {
        if (nb->get_nth_page(i) == page)
            return i;
    }
    return -1;
}

MainTabViewNotebookState* MainTabView::get_notebook_state(Gtk::Notebook& nb) const
{
    auto it = notebook_states_.find(&nb);
    return it == notebook_states_.end() ? nullptr : it->second.get();
}

void MainTabView::update_page_focus_state(Gtk::Notebook& nb, bool is_focused)
{
    const int current = nb.get_current_page();
    Gtk::Widget* page = current >= 0 ? nb.get_nth_page(current) : nullptr;
    if (auto* tab = dynamic_cast<ItemTab*>(page))
        tab->set_focus_state(is_focused);
    else if (auto* query = dynamic_cast<QueryView*>(page))
        query->set_focus_state(is_focused);
}

void MainTabView::sync_sidebar_selection_for_notebook(Gtk::Notebook& nb)
{
    const int current = nb.get_current_page();
    auto item = current >= 0 ? get_item_at_page_for_notebook(nb, current) : nullptr;
    if (item)
        workspace_.item_view().select_sidebar_item(item);
    else
        workspace_.item_view().clear_sidebar_selection();
}

void MainTabView::setup_page_focus_tracking(Gtk::Widget& page, Gtk::Notebook& nb)
{
    auto& handlers = page_signal_handlers_[&page];
    Gtk::Notebook* target = &nb;
    handlers.push_back(page.signal_focus_in_event().connect(
        [this, target](GdkEventFocus*) {
            set_focused_notebook(*target);
            return false;
        },
        false));
    if (auto* container = dynamic_cast<Gtk::Container*>(&page)) {
        handlers.push_back(container->signal_set_focus_child().connect([this, target](Gtk::Widget* child) {
            if (child)
                set_focused_notebook(*target);
        }));
    }
}

void MainTabView::cleanup_page_focus_tracking(Gtk::Widget& page)
{
    auto it = page_signal_handlers_.find(&page);
    if (it == page_signal_handlers_.end())
        return;
    for (auto& handler : it->second)
        handler.disconnect();
    page_signal_handlers_.erase(it);
}

void MainTabView::update_tab_strip_visibility(Gtk::Notebook& nb)
{
    nb.set_show_tabs(nb.get_n_pages() > 0 || notebooks_.size() > 1);
}

void MainTabView::update_close_buttons_visibility()
{
    for (Gtk::Notebook* nb : notebooks_) {
        update_tab_strip_visibility(*nb);
        if (auto* state = get_notebook_state(*nb); state && state->close_button)
            state->close_button->set_visible(notebooks_.size() >= 2);
    }
    update_tab_bar_focus();
}

void MainTabView::update_tab_bar_focus()
{
    for (Gtk::Notebook* nb : notebooks_) {
        auto style = nb->get_style_context();
        if (notebooks_.size() >= 2 && nb != focused_notebook_)
            style->add_class("qx-inactive-bar");
        else
            style->remove_class("qx-inactive-bar");
    }
}

MainTabView::ItemPtr MainTabView::get_item_at_page_for_notebook(Gtk::Notebook& nb, int page_num) const
{
    return get_item_for_page(nb.get_nth_page(page_num));
}

// ---- Right sidebar, console and widths ---------------------------------------------

void MainTabView::connect_pane_handlers()
{
    handlers_.push_back(console_paned_.property_position().signal_changed().connect([this] {
        if (auto model = settings())
            model->set_console_pane_position(console_paned_.get_position());
    }));
    handlers_.push_back(data_view_paned_.property_position().signal_changed().connect([this] {
        if (auto model = settings())
            model->set_workspace_right_pane_position(data_view_paned_.get_position());
    }));
    handlers_.push_back(data_view_paned_.signal_button_press_event().connect(
        [this](GdkEventButton*) {
            user_dragging_sidebar_ = true;
            return false;
        },
        false));
    handlers_.push_back(data_view_paned_.signal_button_release_event().connect(
        [this](GdkEventButton*) {
            if (user_dragging_sidebar_ && right_sidebar_->get_visible()) {
                target_sidebar_width_ = data_view_paned_.get_allocated_width() - data_view_paned_.get_position();
                target_sidebar_initialized_ = true;
            }
            user_dragging_sidebar_ = false;
            return false;
        },
        false));
    handlers_.push_back(data_view_paned_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (right_sidebar_->get_visible() && !user_dragging_sidebar_) {
            if (!target_sidebar_initialized_ && allocation.get_width() >= 1) {
                const int width = allocation.get_width() - data_view_paned_.get_position();
                if (width >= right_sidebar_minimum_width) {
                    target_sidebar_width_ = width;
                    target_sidebar_initialized_ = true;
                }
            }
            const int wanted = clamp_data_view_position(allocation.get_width() - target_sidebar_width_);
            if (data_view_paned_.get_position() != wanted)
                data_view_paned_.set_position(wanted);
        }
        schedule_effective_width_update();
    }));
}

bool MainTabView::get_console_active() const
{
    return console_->get_visible();
}

void MainTabView::set_console_active(bool is_active)
{
    if (console_->get_visible() == is_active)
        return;
    console_->set_visible(is_active);
    if (auto model = settings())
        model->set_is_hide_console(is_active ? 0 : 1);
    console_toggled_.emit(is_active);
}

void MainTabView::reload_console()
{
    console_->reload();
}

void MainTabView::log_to_console(const std::string& query)
{
    console_->log_query(query);
}

bool MainTabView::get_row_detail_active() const
{
    return right_sidebar_->get_visible();
}

void MainTabView::set_row_detail_active(bool is_active)
{
    if (right_sidebar_->get_visible() == is_active)
        return;
    right_sidebar_->set_visible(is_active);
    if (is_active) {
        const int width = data_view_paned_.get_allocated_width();
        if (width > 0)
            data_view_paned_.set_position(
                clamp_data_view_position(width - std::max(right_sidebar_minimum_width, target_sidebar_width_)));
        right_sidebar_->load_data();
    }
    update_minimum_width();
    if (auto model = settings())
        model->set_is_hide_right_sidebar(is_active ? 0 : 1);
    row_detail_toggled_.emit(is_active);
    schedule_effective_width_update();
}

void MainTabView::focus_row_detail_column(const std::string& column_name)
{
    set_row_detail_active(true);
    right_sidebar_->focus_row_detail_column(column_name);
}

void MainTabView::update_row_detail(const SQLRowList& rows, const ItemPtr& item, SQLRowType type)
{
    right_sidebar_->update_row_detail(rows, item, type, get_row_detail_active());
}

void MainTabView::update_minimum_width()
{
    const int width = main_content_minimum_width + (right_sidebar_->get_visible() ? right_sidebar_minimum_width : 0);
    data_view_paned_.set_size_request(width, -1);
}

int MainTabView::clamp_data_view_position(int position) const
{
    const int allocated = data_view_paned_.get_allocated_width();
    if (allocated < 1)
        return position;
    int max = allocated;
    const int min = main_content_minimum_width;
    if (right_sidebar_->get_visible()) {
        max = allocated - right_sidebar_minimum_width;
        if (max < min)
            return allocated;
    }
    return std::min(std::max(position, min), max);
}

void MainTabView::schedule_effective_width_update()
{
    effective_width_update_.disconnect();
    effective_width_update_ = Glib::signal_idle().connect([this] {
        effective_width_update_.disconnect();
        update_all_effective_widths();
        return false;
    });
}

void MainTabView::update_all_effective_widths()
{
    for (Gtk::Notebook* nb : notebooks_) {
        const int width = nb->get_allocated_width();
        if (width > 1)
            update_notebook_effective_width(*nb, width);
    }
}

void MainTabView::update_notebook_effective_width(Gtk::Notebook& nb, int width)
{
    for (int i = 0; i < nb.get_n_pages(); ++i) {
        if (TableDataView* page = get_table_data_view_for_page(nb.get_nth_page(i)))
            page->set_effective_width(width);
    }
}

TableDataView* MainTabView::get_table_data_view_for_page(Gtk::Widget* page)
{
    auto* tab = dynamic_cast<ItemTab*>(page);
    return tab ? tab->data_view : nullptr;
}

} // namespace Ostrel::Layouts
