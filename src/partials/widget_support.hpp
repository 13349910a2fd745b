#pragma once

#include <gtkmm.h>

#include <functional>
#include <vector>

namespace Ostrel::Partials {

// What the small widgets share: the pointer-hover look of a row's content,
// the hand-over of a dragged row within this process, and handlers that end
// with a widget. Main loop only.
class WidgetSupport {
public:
    WidgetSupport() = delete;

    // The two drag targets of the connection lists. Both carry the
    // same-application flag: the payload is an address in this process.
    static constexpr const char* CONNECTION_TARGET = "CONNECTIONITEM";
    static constexpr const char* GROUP_TARGET = "CONNECTIONGROUP";
    static std::vector<Gtk::TargetEntry> connection_targets();
    static std::vector<Gtk::TargetEntry> connection_and_group_targets();

    // Lights `content` while the pointer is over `box`: entering sets its
    // state flags to prelight alone; leaving clears them, except when the
    // pointer only moved into a child window of the box. The handlers report
    // the events as handled when `stop_event` is true.
    static void track_hover(Gtk::EventBox& box, Gtk::Widget& content, bool stop_event);

    // ---- Drag hand-over ----

    // A row that may be handed over while it exists (its constructor
    // registers it, its destructor forgets it). A payload naming an address
    // that is not registered, such as a row destroyed while it was dragged,
    // is read as no row at all.
    static void register_row(Gtk::Widget& row);
    static void unregister_row(Gtk::Widget& row);

    // Sets the selection to `type`, format 32, 8 bytes: the row's address.
    static void set_payload(Gtk::SelectionData& selection, const char* type, Gtk::Widget& row);
    // The registered row whose address the first 8 bytes hold; null for a
    // shorter payload or an address of no registered row. The type of the
    // selection is not looked at.
    static Gtk::Widget* read_payload(const Gtk::SelectionData& selection);

    // Takes a drop of a connection-list row on `target`: hands `move` the
    // registered row that the payload names (null for none), with both rows
    // held for the length of the call, then has the process-wide setting
    // service announce "connection-changed" (also when nothing moved).
    // Nothing happens without a setting service.
    static void receive_row_drop(Gtk::Widget& target, const Gtk::SelectionData& selection,
                                 const std::function<void(Gtk::Widget* source)>& move);

    // The drag icon of a row: its size, a thin dark frame, a white wash and
    // the row painted over it.
    static Cairo::RefPtr<Cairo::ImageSurface> drag_icon(Gtk::Widget& row);

    // Disconnects `connection` when the widget is destroyed.
    static void disconnect_on_destroy(Gtk::Widget& widget, const sigc::connection& connection);
};

// Holds a reference to a widget's object for the length of a scope.
class WidgetRef {
public:
    explicit WidgetRef(Gtk::Widget* widget) : object_(widget ? G_OBJECT(widget->gobj()) : nullptr)
    {
        if (object_)
            g_object_ref(object_);
    }
    ~WidgetRef()
    {
        if (object_)
            g_object_unref(object_);
    }
    WidgetRef(const WidgetRef&) = delete;
    WidgetRef& operator=(const WidgetRef&) = delete;

private:
    GObject* object_;
};

} // namespace Ostrel::Partials
