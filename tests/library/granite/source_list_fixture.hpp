// Shared pieces of the source-list tests: items with the optional
// interfaces, a window holding a list, and helpers to pump the main loop.
#pragma once

#include "library/granite/source_list.hpp"
#include "library/granite/source_list_drag_dest.hpp"
#include "library/granite/source_list_drag_source.hpp"
#include "library/granite/source_list_sortable.hpp"
#include "support/test_env.hpp"
#include "support/ui_env.hpp"

#include <chrono>


#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Test {

// The toolkit on the test display. Tests that move the display's one
// pointer run alone (see tests/CMakeLists.txt).
inline bool init_gtk_for_source_list()
{
    return init_gtk();
}

using ItemPtr = std::shared_ptr<SourceListItem>;
using GroupPtr = std::shared_ptr<SourceListExpandableItem>;

// A folder whose children may be reordered by dragging; `by_name` orders
// them by name, otherwise it keeps the insertion order.
class SortableFolder : public SourceListExpandableItem, public SourceListSortable {
public:
    explicit SortableFolder(const Glib::ustring& name, bool by_name = false, bool allow_dnd = true)
        : SourceListExpandableItem(name), by_name_(by_name), allow_dnd_(allow_dnd)
    {
    }
    bool allow_dnd_sorting() override { return allow_dnd_; }
    int compare(const ItemPtr& a, const ItemPtr& b) override
    {
        if (!by_name_) {
            return 0;
        }
        return a->get_name().raw().compare(b->get_name().raw());
    }

private:
    bool by_name_;
    bool allow_dnd_;
};

// A row that may be dragged out of the list as text.
class DraggableItem : public SourceListItem, public SourceListDragSource {
public:
    using SourceListItem::SourceListItem;
    bool draggable() override { return can_drag; }
    void prepare_selection_data(Gtk::SelectionData& data) override
    {
        ++prepared;
        data.set_text("dragged:" + get_name());
    }
    bool can_drag = true;
    int prepared = 0;
};

// A row that accepts dropped text when `accepts` is set.
class DropTarget : public SourceListItem, public SourceListDragDest {
public:
    using SourceListItem::SourceListItem;
    bool data_drop_possible(const Glib::RefPtr<Gdk::DragContext>&, const Gtk::SelectionData&) override
    {
        ++probes;
        return accepts;
    }
    Gdk::DragAction data_received(const Glib::RefPtr<Gdk::DragContext>&, const Gtk::SelectionData& data) override
    {
        ++drops;
        received = data.get_text();
        return accepts ? result : Gdk::DragAction(0);
    }
    bool accepts = true;
    Gdk::DragAction result = Gdk::ACTION_COPY;
    int probes = 0;
    int drops = 0;
    std::string received;
};

template <typename T = SourceListItem>
std::shared_ptr<T> add_item(const std::shared_ptr<SourceListExpandableItem>& parent, const std::string& name)
{
    auto item = std::make_shared<T>(name);
    parent->add(item);
    return item;
}

inline std::vector<std::string> names_of(const std::vector<ItemPtr>& items)
{
    std::vector<std::string> names;
    for (const auto& item : items) {
        names.push_back(item ? item->get_name().raw() : "<null>");
    }
    return names;
}

// Runs the main loop for a while (to let the window draw).
inline void settle(int milliseconds = 150)
{
    run_until([] { return false; }, std::chrono::milliseconds(milliseconds));
}

// Pumps pending events without waiting.
inline void pump()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// A top-level window with one source list, shown and drawn.
struct ListWindow {
    explicit ListWindow(const GroupPtr& root, int width = 260, int height = 360)
        : list(std::make_unique<SourceList>(root))
    {
        window.set_default_size(width, height);
        window.add(*list);
        window.show_all();
        run_until([this] { return window.get_mapped(); });
        settle();
    }
    ~ListWindow()
    {
        window.remove();
        list.reset();
        window.hide();
    }
    SourceListTree& tree() { return list->tree(); }
    const Glib::RefPtr<SourceListDataModel>& model() { return list->data_model(); }

    // The visible rows, depth-first, as "name" indented by two spaces a level.
    std::vector<std::string> rows()
    {
        std::vector<std::string> result;
        auto model_ptr = model();
        std::function<void(const Gtk::TreeModel::Children&, int)> walk = [&](const Gtk::TreeModel::Children& children,
                                                                             int depth) {
            for (auto iter = children.begin(); iter != children.end(); ++iter) {
                auto item = model_ptr->get_item(iter);
                result.push_back(std::string(depth * 2, ' ') + (item ? item->get_name().raw() : "<none>"));
                if (tree().row_expanded(model_ptr->get_path(iter))) {
                    walk(iter->children(), depth + 1);
                }
            }
        };
        walk(model_ptr->children(), 0);
        return result;
    }

    // The centre of an item's row in bin-window coordinates.
    bool row_point(const ItemPtr& item, int& x, int& y)
    {
        auto path = model()->get_item_path(item);
        if (path.empty()) {
            return false;
        }
        Gdk::Rectangle area;
        tree().get_cell_area(path, *tree().item_column(), area);
        x = area.get_x() + area.get_width() / 2;
        y = area.get_y() + area.get_height() / 2;
        return true;
    }

    Gtk::Window window;
    std::unique_ptr<SourceList> list;
};

// Event times of synthetic clicks: a second apart unless a test says
// otherwise, so that no two clicks make a double click by accident.
inline guint32 next_event_time()
{
    static guint32 time = 100000;
    return time += 1000;
}

// A synthetic button event on the tree's bin window.
inline GdkEvent* button_event(SourceListTree& tree, GdkEventType type, int button, double x, double y,
                              guint state = 0, guint32 time = 0)
{
    if (time == 0) {
        time = next_event_time();
    }
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(tree.get_bin_window()->gobj()));
    event->button.send_event = TRUE;
    event->button.time = time;
    event->button.x = x;
    event->button.y = y;
    event->button.button = button;
    event->button.state = state;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    return event;
}

// Sends a press (and a release) through GTK's event handling.
inline void click(SourceListTree& tree, int button, int x, int y, guint state = 0, bool release = true,
                  guint32 time = 0)
{
    if (time == 0) {
        time = next_event_time();
    }
    GdkEvent* press = button_event(tree, GDK_BUTTON_PRESS, button, x, y, state, time);
    gtk_main_do_event(press);
    gdk_event_free(press);
    if (release) {
        GdkEvent* up = button_event(tree, GDK_BUTTON_RELEASE, button, x, y, state, time);
        gtk_main_do_event(up);
        gdk_event_free(up);
    }
    // Lets the toolkit's double-click timer run out when it is short.
    run_until([] { return false; }, std::chrono::milliseconds(8));
}

// Closes every context menu that is up.
inline void close_menus()
{
    for (Gtk::Window* toplevel : Gtk::Window::list_toplevels()) {
        if (toplevel->get_visible() && toplevel->get_type_hint() == Gdk::WINDOW_TYPE_HINT_POPUP_MENU) {
            if (auto* menu = dynamic_cast<Gtk::Menu*>(toplevel->get_child())) {
                menu->popdown();
            }
        }
    }
    pump();
}

// Collects the critical warnings logged while it lives.
struct CriticalLog {
    CriticalLog()
    {
        handler = g_log_set_handler(
            nullptr, G_LOG_LEVEL_CRITICAL,
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
                static_cast<CriticalLog*>(data)->messages.emplace_back(message);
            },
            this);
    }
    ~CriticalLog() { g_log_remove_handler(nullptr, handler); }
    bool has(const std::string& text) const
    {
        for (const auto& message : messages) {
            if (message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    guint handler;
    std::vector<std::string> messages;
};

} // namespace Ostrel::Test
