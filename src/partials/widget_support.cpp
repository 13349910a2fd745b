#include "partials/widget_support.hpp"

#include "services/setting_service.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace Ostrel::Partials {

namespace {

// The rows that may be handed over, by the address of their toolkit object.
std::unordered_map<const GtkWidget*, Gtk::Widget*>& live_rows()
{
    static std::unordered_map<const GtkWidget*, Gtk::Widget*> rows;
    return rows;
}

} // namespace

std::vector<Gtk::TargetEntry> WidgetSupport::connection_targets()
{
    return {Gtk::TargetEntry(CONNECTION_TARGET, Gtk::TARGET_SAME_APP, 0)};
}

std::vector<Gtk::TargetEntry> WidgetSupport::connection_and_group_targets()
{
    return {Gtk::TargetEntry(CONNECTION_TARGET, Gtk::TARGET_SAME_APP, 0),
            Gtk::TargetEntry(GROUP_TARGET, Gtk::TARGET_SAME_APP, 0)};
}

void WidgetSupport::track_hover(Gtk::EventBox& box, Gtk::Widget& content, bool stop_event)
{
    box.signal_enter_notify_event().connect(
        [&content, stop_event](GdkEventCrossing*) {
            content.set_state_flags(Gtk::STATE_FLAG_PRELIGHT, true);
            return stop_event;
        },
        false);
    box.signal_leave_notify_event().connect(
        [&content, stop_event](GdkEventCrossing* event) {
            if (event && event->detail == GDK_NOTIFY_INFERIOR)
                return stop_event;
            content.set_state_flags(Gtk::STATE_FLAG_NORMAL, true);
            return stop_event;
        },
        false);
}

void WidgetSupport::register_row(Gtk::Widget& row)
{
    live_rows()[row.gobj()] = &row;
}

void WidgetSupport::unregister_row(Gtk::Widget& row)
{
    auto found = live_rows().find(row.gobj());
    if (found != live_rows().end() && found->second == &row)
        live_rows().erase(found);
}

void WidgetSupport::set_payload(Gtk::SelectionData& selection, const char* type, Gtk::Widget& row)
{
    const GtkWidget* address = row.gobj();
    static_assert(sizeof(address) == 8, "the payload holds a 64-bit address");
    guint8 bytes[8];
    std::memcpy(bytes, &address, sizeof(bytes));
    selection.set(type, 32, bytes, sizeof(bytes));
}

Gtk::Widget* WidgetSupport::read_payload(const Gtk::SelectionData& selection)
{
    if (!selection.gobj() || selection.get_length() < 8 || !selection.get_data())
        return nullptr;
    const GtkWidget* address = nullptr;
    std::memcpy(&address, selection.get_data(), sizeof(address));
    auto found = live_rows().find(address);
    return found == live_rows().end() ? nullptr : found->second;
}

void WidgetSupport::receive_row_drop(Gtk::Widget& target, const Gtk::SelectionData& selection,
                                     const std::function<void(Gtk::Widget* source)>& move)
{
    auto settings = Services::SettingService::instance();
    if (!settings)
        return;
    Gtk::Widget* source = read_payload(selection);
    WidgetRef source_ref(source);
    WidgetRef target_ref(&target);
    move(source);
    settings->signal_connection_changed().emit();
}

Cairo::RefPtr<Cairo::ImageSurface> WidgetSupport::drag_icon(Gtk::Widget& row)
{
    // Lay the window out first when something changed since its last frame
    // (the row can only be painted with its allocation up to date).
    if (auto* toplevel = row.get_toplevel(); toplevel && toplevel->get_is_toplevel())
        gtk_container_check_resize(GTK_CONTAINER(toplevel->gobj()));
    const Gtk::Allocation allocation = row.get_allocation();
    const int width = std::max(allocation.get_width(), 1);
    const int height = std::max(allocation.get_height(), 1);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgba(0, 0, 0, 0.3);
    cr->set_line_width(1);
    cr->move_to(0, 0);
    cr->line_to(width, 0);
    cr->line_to(width, height);
    cr->line_to(0, height);
    cr->line_to(0, 0);
    cr->stroke();
    cr->set_source_rgba(1, 1, 1, 0.5);
    cr->rectangle(0, 0, width, height);
    cr->fill();
    gtk_widget_draw(row.gobj(), cr->cobj());
    return surface;
}

void WidgetSupport::disconnect_on_destroy(Gtk::Widget& widget, const sigc::connection& connection)
{
    g_signal_connect_data(
        widget.gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<sigc::connection*>(data)->disconnect(); }),
        new sigc::connection(connection),
        [](gpointer data, GClosure*) { delete static_cast<sigc::connection*>(data); }, GConnectFlags(0));
}

} // namespace Ostrel::Partials
