#include "layouts/connection_view.hpp"

#include "layouts/workspace.hpp"
#include "models/connection_model.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

namespace Ostrel::Layouts {

ConnectionView::ConnectionView(Workspace& workspace) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), workspace_(workspace)
{
    set_size_request(250, -1);
    search_.set_placeholder_text("Search connections");
    search_.property_margin() = 6;
    search_.signal_search_changed().connect([this] { reload(); });
    list_.set_selection_mode(Gtk::SELECTION_SINGLE);
    list_.set_activate_on_single_click(false);
    watches_.push_back(list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        if (row)
            open_at(row->get_index());
    }));
    watches_.push_back(list_.signal_row_selected().connect([this](Gtk::ListBoxRow*) {
        if (!reloading_)
            selection_changed_.emit(get_selected_connection());
    }));
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    scroll_.add(list_);
    pack_start(search_, false, false);
    pack_start(scroll_, true, true);

    if (auto service = Services::SettingService::instance()) {
        watches_.push_back(service->signal_connection_changed().connect([this] { reload(); }));
        watches_.push_back(service->signal_connection_updated().connect([this](const ConnectionPtr&) { reload(); }));
    }
    // The first listing waits until the window is on the screen: hundreds of
    // rows cost more than everything else a new window shows.
    watches_.push_back(signal_map().connect([this] {
        if (!filled_)
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &ConnectionView::fill_once));
    }));
}

void ConnectionView::fill_once()
{
    if (!filled_)
        reload();
}

ConnectionView::~ConnectionView()
{
    for (auto& watch : watches_)
        watch.disconnect();
}

void ConnectionView::focus_search_bar()
{
    search_.set_text("");
    search_.grab_focus();
}

void ConnectionView::reload()
{
    // The chosen connection stays chosen while the list is built again.
    const ConnectionPtr selected = get_selected_connection();
    filled_ = true;
    reloading_ = true;
    for (Gtk::Widget* child : list_.get_children())
        list_.remove(*child);
    shown_.clear();
    auto service = Services::SettingService::instance();
    if (!service) {
        reloading_ = false;
        return;
    }
    const std::string needle = Utils::ascii_lower(search_.get_text());
    for (const auto& conn : service->connections) {
        if (!conn)
            continue;
        const std::string name = conn->get_name().value_or("");
        if (!needle.empty() && Utils::ascii_lower(name).find(needle) == std::string::npos)
            continue;
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_markup("<b>" + Glib::Markup::escape_text(name) + "</b>\n<small>" +
                          Glib::Markup::escape_text(conn->get_db_driver().value_or("")) + "</small>");
        label->set_xalign(0);
        label->property_margin() = 6;
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        list_.append(*label);
        shown_.push_back(conn);
        if (conn == selected)
            list_.select_row(*list_.get_row_at_index(static_cast<int>(shown_.size()) - 1));
    }
    list_.show_all();
    reloading_ = false;
    if (get_selected_connection() != selected)
        selection_changed_.emit(get_selected_connection());
}

ConnectionView::ConnectionPtr ConnectionView::get_selected_connection() const
{
    auto* row = const_cast<Gtk::ListBox&>(list_).get_selected_row();
    const int index = row ? row->get_index() : -1;
    return index >= 0 && index < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(index)] : nullptr;
}

void ConnectionView::open_at(int index)
{
    if (index < 0 || index >= static_cast<int>(shown_.size()))
        return;
    workspace_.init_connection(shown_[static_cast<std::size_t>(index)], std::nullopt);
}

} // namespace Ostrel::Layouts
