#include "layouts/workspace_tab_view.hpp"

#include "drivers/sql_database.hpp"
#include "layouts/workspace.hpp"
#include "models/driver_model.hpp"
#include "services/bell_service.hpp"
#include "services/connection_service.hpp"
#include "window.hpp"

#include <algorithm>
#include <map>

namespace Ostrel::Layouts {

namespace {

std::map<TabType, WorkspaceTabView::PageFactory>& page_factories()
{
    static std::map<TabType, WorkspaceTabView::PageFactory> factories;
    return factories;
}

const char* icon_for(TabType type)
{
    switch (type) {
    case TAB_TYPE_METRICS_BOARD:
        return "zv-metrics-board-symbolic";
    case TAB_TYPE_DIAGRAM:
        return "zv-diagram-symbolic";
    case TAB_TYPE_WORKSPACE:
    default:
        return "zv-database-symbolic";
    }
}

} // namespace

void WorkspaceTabView::set_page_factory(TabType type, PageFactory factory)
{
    page_factories()[type] = std::move(factory);
}

// ---- Header -------------------------------------------------------------------------

WorkspaceTabHeader::WorkspaceTabHeader(Gtk::Widget& tab, WorkspaceTabView& workspace_tab, TabType tab_type)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), tab_(tab), workspace_tab_(workspace_tab), tab_type_(tab_type)
{
    set_size_request(66, 66);
    property_expand() = false;
    icon_.set_from_icon_name(icon_for(tab_type), Gtk::ICON_SIZE_SMALL_TOOLBAR);
    label_.set_halign(Gtk::ALIGN_CENTER);
    label_.set_hexpand(true);
    label_.set_line_wrap(true);
    label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label_.set_lines(2);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    label_.set_justify(Gtk::JUSTIFY_CENTER);
    label_.set_max_width_chars(8);
    label_.set_name("sidebar-tab-label");
    box_.set_valign(Gtk::ALIGN_CENTER);
    box_.pack_start(icon_, false, false, 0);
    box_.pack_start(label_, false, false, 0);
    event_.set_name("event");
    event_.set_visible_window(false);
    event_.add(box_);
    event_.signal_button_press_event().connect([this](GdkEventButton* event) {
        if (event->button != 3)
            return false;
        Gtk::Menu* menu = build_context_menu();
        menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
    });
    pack_start(event_, true, true);
    set_has_tooltip(true);
    signal_query_tooltip().connect(sigc::mem_fun(*this, &WorkspaceTabHeader::on_query_tooltip_text));
    show_all();
}

bool WorkspaceTabHeader::on_query_tooltip_text(int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip)
{
    Workspace* workspace = WorkspaceTabView::workspace_of(&tab_);
    auto driver = workspace ? workspace->get_driver() : nullptr;
    if (!driver)
        return false;
    tooltip->set_text(driver->get_connection_summary());
    return true;
}

Gtk::Menu* WorkspaceTabHeader::build_context_menu()
{
    menu_ = std::make_unique<Gtk::Menu>();
    menu_->attach_to_widget(*this);
    menu_->signal_realize().connect(
        [this] { menu_->get_window()->set_type_hint(Gdk::WINDOW_TYPE_HINT_POPUP_MENU); });
    auto add = [this](const std::string& label, std::function<void()> action) {
        auto* item = Gtk::manage(new Gtk::MenuItem(label));
        item->signal_activate().connect(action);
        menu_->append(*item);
    };
    Gtk::Widget* page = &tab_;
    WorkspaceTabView* view = &workspace_tab_;
    add("Close Workspace (Ctrl+W)", [view, page] { view->remove_workspace(*page); });
    if (tab_type_ == TAB_TYPE_METRICS_BOARD) {
        menu_->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    } else {
        Workspace* keep = WorkspaceTabView::workspace_of(page);
        add("Close other connections", [view, keep] { view->close_other_workspaces(keep); });
        menu_->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
        add("New Workspace (Ctrl+N)", [view] { view->add_workspace(); });
    }
    menu_->show_all();
    return menu_.get();
}

// ---- Tab view -----------------------------------------------------------------------

WorkspaceTabView::WorkspaceTabView(Window& window) : window_(window)
{
    notebook_.set_scrollable(true);
    notebook_.set_show_border(false);
    notebook_.property_expand() = true;
    notebook_.set_tab_pos(Gtk::POS_LEFT);
    notebook_.popup_disable();
    notebook_.signal_unrealize().connect([this] { notebook_.set_show_tabs(false); });
    attach(notebook_, 0, 0, 1, 1);
    add_workspace();
    handlers_.push_back(
        notebook_.signal_switch_page().connect([this](Gtk::Widget*, guint) { on_switch_before(); }, false));
    handlers_.push_back(
        notebook_.signal_switch_page().connect([this](Gtk::Widget* page, guint) { on_switch_after(page); }, true));
}

WorkspaceTabView::~WorkspaceTabView()
{
    for (auto& handler : handlers_)
        handler.disconnect();
    life_.reset();
}

Workspace* WorkspaceTabView::workspace_of(Gtk::Widget* page)
{
    if (auto* workspace = dynamic_cast<Workspace*>(page))
        return workspace;
    if (auto* owned = dynamic_cast<WorkspaceOwnedPage*>(page))
        return owned->get_workspace();
    return nullptr;
}

WorkspaceTabHeader* WorkspaceTabView::get_header(Gtk::Widget& page)
{
    return dynamic_cast<WorkspaceTabHeader*>(notebook_.get_tab_label(page));
}

void WorkspaceTabView::update_tabs_visible()
{
    notebook_.set_show_tabs(notebook_.get_n_pages() > 1);
}

Workspace* WorkspaceTabView::add_workspace(const std::shared_ptr<SQLDatabase>& data,
                                           const std::shared_ptr<Models::ConnectionModel>& conn)
{
    auto* workspace = Gtk::manage(new Workspace(window_));
    auto* header = Gtk::manage(new WorkspaceTabHeader(*workspace, *this, TAB_TYPE_WORKSPACE));
    header->set_label("New...");
    header->set_can_focus(false);
    const int index = notebook_.append_page(*workspace, *header);
    workspace->show_all();
    update_tabs_visible();
    notebook_.set_current_page(index);
    workspace->signal_left_sidebar_toggled().connect(
        sigc::track_obj([this](bool) { sync_left_sidebar_class_to_current(); }, *this));
    notebook_.set_tab_reorderable(*workspace, true);
    if (data && conn)
        workspace->init_connection(conn, data->name);
    return workspace;
}

void WorkspaceTabView::select_workspace(Workspace* workspace)
{
    if (!workspace) {
        g_warning("WorkspaceTabView::select_workspace: assertion 'workspace != NULL' failed");
        return;
    }
    const int page = notebook_.page_num(*workspace);
    if (page >= 0 && page != notebook_.get_current_page())
        notebook_.set_current_page(page);
}

void WorkspaceTabView::close_current_workspace()
{
    const int current = notebook_.get_current_page();
    if (current >= 0)
        remove_workspace(*notebook_.get_nth_page(current));
}

void WorkspaceTabView::next_workspace()
{
    const int count = notebook_.get_n_pages();
    if (count >= 2)
        notebook_.set_current_page((notebook_.get_current_page() + 1) % count);
}

void WorkspaceTabView::previous_workspace()
{
    const int count = notebook_.get_n_pages();
    if (count >= 2)
        notebook_.set_current_page((count + notebook_.get_current_page() - 1) % count);
}

void WorkspaceTabView::remove_workspace(Gtk::Widget& page, Action removed, Action cancelled,
                                        const Glib::RefPtr<Gio::Cancellable>& cancellable)
{
    if (auto* workspace = dynamic_cast<Workspace*>(&page)) {
        std::weak_ptr<void> alive = life_;
        std::weak_ptr<void> workspace_alive = workspace->life();
        window_.confirm_stop_tasks(
            workspace, OSTREL_TASK_STOP_ACTION_CLOSE,
            [this, alive, workspace_alive, workspace, removed] {
                if (alive.expired() || workspace_alive.expired())
                    return;
                remove_workspace_now(*workspace);
                if (removed)
                    removed();
            },
            cancelled, cancellable);
        return;
    }
    remove_workspace_now(page);
    if (removed)
        removed();
}

void WorkspaceTabView::remove_workspace_now(Gtk::Widget& page)
{
    if (notebook_.page_num(page) < 0)
        return;
    if (auto* workspace = dynamic_cast<Workspace*>(&page)) {
        workspace->close_connection();
        if (notebook_.page_num(page) >= 0 && notebook_.get_n_pages() > 1) {
            notebook_.set_show_tabs(false);
            notebook_.remove_page(page);
        }
    } else if (auto* owned = dynamic_cast<WorkspaceOwnedPage*>(&page)) {
        if (owned->get_tab_type() == TAB_TYPE_METRICS_BOARD)
            owned->teardown();
        window_.set_titlebar(window_.headerbar);
        notebook_.set_show_tabs(false);
        notebook_.remove_page(page);
    }
    update_tabs_visible();
}

void WorkspaceTabView::close_other_workspaces(Workspace* keep)
{
    auto others = std::make_shared<std::vector<Workspace*>>();
    for (Workspace* workspace : get_workspaces()) {
        if (workspace != keep)
            others->push_back(workspace);
    }
    confirm_close_in_turn(others, 0, keep, std::make_shared<CloseOthersAnswers>());
}

void WorkspaceTabView::confirm_close_in_turn(std::shared_ptr<std::vector<Workspace*>> others, std::size_t next,
                                             Workspace* keep, std::shared_ptr<CloseOthersAnswers> answers)
{
    // Candidates are looked up among the pages again: one may have closed
    // while a question was open.
    const auto open = get_workspaces();
    const auto in_notebook = [&open](Workspace* workspace) {
        return std::find(open.begin(), open.end(), workspace) != open.end();
    };
    for (; next < others->size(); ++next) {
        Workspace* candidate = (*others)[next];
        if (!in_notebook(candidate))
            continue;
        std::weak_ptr<void> alive = life_;
        window_.confirm_stop_tasks(
            candidate, OSTREL_TASK_STOP_ACTION_CLOSE,
            [this, alive, others, next, keep, answers] {
                if (!alive.expired())
                    confirm_close_in_turn(others, next + 1, keep, answers);
            },
            nullptr, {}, answers);
        return;
    }
    if (answers->queries_kept)
        return;
    for (const auto& task : answers->stop_later)
        task->request_stop();
    for (Workspace* candidate : *others) {
        if (in_notebook(candidate) && notebook_.page_num(*candidate) >= 0)
            remove_workspace_now(*candidate);
    }
    const auto remaining = get_workspaces();
    if (keep && std::find(remaining.begin(), remaining.end(), keep) != remaining.end())
        select_workspace(keep);
}

void WorkspaceTabView::remove_pages_of(Workspace& workspace, TabType type)
{
    for (int i = notebook_.get_n_pages() - 1; i >= 0; --i) {
        Gtk::Widget* page = notebook_.get_nth_page(i);
        auto* owned = dynamic_cast<WorkspaceOwnedPage*>(page);
        if (!owned || owned->get_tab_type() != type || owned->get_workspace() != &workspace)
            continue;
        if (type == TAB_TYPE_METRICS_BOARD)
            owned->teardown();
        if (i == notebook_.get_current_page())
            window_.set_titlebar(window_.headerbar);
        notebook_.set_show_tabs(false);
        notebook_.remove_page(i);
    }
    update_tabs_visible();
}

void WorkspaceTabView::remove_metrics_boards_for_workspace(Workspace& workspace)
{
    remove_pages_of(workspace, TAB_TYPE_METRICS_BOARD);
}

void WorkspaceTabView::remove_diagrams_for_workspace(Workspace& workspace)
{
    remove_pages_of(workspace, TAB_TYPE_DIAGRAM);
}

void WorkspaceTabView::sync_diagrams_for_workspace(Workspace& workspace)
{
    for (int i = 0; i < notebook_.get_n_pages(); ++i) {
        auto* owned = dynamic_cast<WorkspaceOwnedPage*>(notebook_.get_nth_page(i));
        if (owned && owned->get_tab_type() == TAB_TYPE_DIAGRAM && owned->get_workspace() == &workspace)
            owned->sync_with_workspace();
    }
}

void WorkspaceTabView::close_metrics_board_windows()
{
    notebook_.set_show_tabs(false);
    for (int i = 0; i < notebook_.get_n_pages(); ++i) {
        auto* owned = dynamic_cast<WorkspaceOwnedPage*>(notebook_.get_nth_page(i));
        if (owned && owned->get_tab_type() == TAB_TYPE_METRICS_BOARD)
            owned->prepare_for_window_close();
    }
}

void WorkspaceTabView::open_page(TabType type)
{
    Workspace* workspace = get_current_workspace();
    if (!workspace || !workspace->get_driver())
        return;
    for (int i = 0; i < notebook_.get_n_pages(); ++i) {
        auto* owned = dynamic_cast<WorkspaceOwnedPage*>(notebook_.get_nth_page(i));
        if (owned && owned->get_tab_type() == type && owned->get_workspace() == workspace) {
            notebook_.set_current_page(i);
            return;
        }
    }
    auto factory = page_factories().find(type);
    if (factory == page_factories().end() || !factory->second)
        return;
    if (Gtk::Widget* page = factory->second(window_, *workspace))
        append_workspace_page(*page);
}

void WorkspaceTabView::open_metrics_board()
{
    open_page(TAB_TYPE_METRICS_BOARD);
}

void WorkspaceTabView::open_diagram()
{
    open_page(TAB_TYPE_DIAGRAM);
}

void WorkspaceTabView::append_workspace_page(Gtk::Widget& page)
{
    auto* owned = dynamic_cast<WorkspaceOwnedPage*>(&page);
    if (!owned) {
        g_warning("WorkspaceTabView::append_workspace_page: the page belongs to no workspace");
        return;
    }
    auto* header = Gtk::manage(new WorkspaceTabHeader(page, *this, owned->get_tab_type()));
    if (Workspace* workspace = owned->get_workspace()) {
        if (auto* workspace_header = get_header(*workspace))
            header->set_label(workspace_header->get_label());
    }
    header->set_can_focus(false);
    const int index = notebook_.append_page(page, *header);
    page.show_all();
    update_tabs_visible();
    notebook_.set_current_page(index);
    notebook_.set_tab_reorderable(page, true);
    if (owned->get_tab_type() == TAB_TYPE_METRICS_BOARD) {
        owned->signal_sidebar_toggled().connect(
            sigc::track_obj([this] { sync_left_sidebar_class_to_current(); }, *this));
    }
}

void WorkspaceTabView::update_tab_title(const std::string& name, Workspace& workspace)
{
    for (int i = 0; i < notebook_.get_n_pages(); ++i) {
        Gtk::Widget* page = notebook_.get_nth_page(i);
        if (workspace_of(page) != &workspace)
            continue;
        if (auto* header = get_header(*page))
            header->set_label(name);
    }
}

std::vector<Workspace*> WorkspaceTabView::get_workspaces() const
{
    std::vector<Workspace*> workspaces;
    auto& notebook = const_cast<Gtk::Notebook&>(notebook_);
    for (int i = 0; i < notebook.get_n_pages(); ++i) {
        if (auto* workspace = dynamic_cast<Workspace*>(notebook.get_nth_page(i)))
            workspaces.push_back(workspace);
    }
    return workspaces;
}

Workspace* WorkspaceTabView::get_current_workspace() const
{
    auto& notebook = const_cast<Gtk::Notebook&>(notebook_);
    const int current = notebook.get_current_page();
    return current >= 0 ? workspace_of(notebook.get_nth_page(current)) : nullptr;
}

void WorkspaceTabView::sync_left_sidebar_class(Gtk::Widget* page)
{
    bool active = false;
    if (auto* workspace = dynamic_cast<Workspace*>(page))
        active = workspace->get_left_sidebar_active();
    else if (auto* owned = dynamic_cast<WorkspaceOwnedPage*>(page))
        active = owned->get_tab_type() == TAB_TYPE_METRICS_BOARD && owned->get_sidebar_visible();
    auto style = notebook_.get_style_context();
    if (active)
        style->add_class("qx-left-sidebar");
    else
        style->remove_class("qx-left-sidebar");
}

void WorkspaceTabView::sync_left_sidebar_class_to_current()
{
    const int current = notebook_.get_current_page();
    sync_left_sidebar_class(current >= 0 ? notebook_.get_nth_page(current) : nullptr);
}

void WorkspaceTabView::on_switch_before()
{
    if (Workspace* leaving = get_current_workspace())
        switch_before_.emit(leaving);
}

void WorkspaceTabView::on_switch_after(Gtk::Widget* page)
{
    sync_left_sidebar_class(page);
    if (auto* workspace = dynamic_cast<Workspace*>(page)) {
        workspace->reload_console();
        switch_after_.emit(workspace);
        workspace->update_title();
        if (window_.get_titlebar() != &window_.headerbar)
            window_.set_titlebar(window_.headerbar);
        window_.headerbar.validate_buttons();
        return;
    }
    if (auto* owned = dynamic_cast<WorkspaceOwnedPage*>(page)) {
        if (Gtk::Widget* toolbar = owned->get_toolbar())
            window_.set_titlebar(*toolbar);
        window_.headerbar.validate_buttons();
    }
}

} // namespace Ostrel::Layouts
