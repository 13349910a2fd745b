#pragma once

#include "layouts/bell_notice.hpp"
#include "services/bell_service.hpp"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

namespace Ostrel::Layouts {

// The toasts of one main window: the layer they stack in (overlaid on the
// top right corner of the window content), the live toasts oldest first and
// the next vertical slot. The window holds one board and overlays
// get_layer() on its content.
//
// Main thread only.
class BellNoticeBoard : public std::enable_shared_from_this<BellNoticeBoard> {
public:
    using TaskPtr = std::shared_ptr<Services::BellTask>;

    // What the board needs of its window's title bar. Empty members fall
    // back to the window: its "is-active", no task list, the allocated
    // height of its title bar widget.
    struct Host {
        std::function<bool()> is_active;
        // Whether the title bar's task list is open.
        std::function<bool()> notifications_visible;
        // Opens the title bar's task list.
        std::function<void()> show_notifications;
        std::function<int()> title_bar_height;
    };

    static std::shared_ptr<BellNoticeBoard> create(Gtk::Window& window, Host host = {});
    ~BellNoticeBoard();

    BellNoticeBoard(const BellNoticeBoard&) = delete;
    BellNoticeBoard& operator=(const BellNoticeBoard&) = delete;

    Gtk::Window& get_window() const { return window_; }
    // The layer the toasts stack in; the window overlays it (end, start).
    Gtk::Fixed& get_layer() { return layer_; }
    const std::vector<BellNotice*>& get_notices() const { return notices_; }
    int get_notice_slot() const { return notice_slot_; }

    // Shows every finished task of the service here from now on, until the
    // board is destroyed.
    void connect_bell_service(Services::BellService& bell);

    // Shows a toast for the task when this window is the one in use, its
    // task list is closed and the task was not cancelled.
    void show_bell_notice(const TaskPtr& task);
    // Moves the first movable toast of the workspace's failed tasks into the
    // dialog, above its content; the workspace's board becomes its owner.
    // False when there is none.
    bool move_bell_notice_to_error_dialog(const std::shared_ptr<Services::BellWorkspace>& workspace,
                                          Gtk::Dialog& dialog,
                                          const std::shared_ptr<BellNoticeBoard>& workspace_board);
    // Destroys every toast of this window, also those moved into a dialog.
    void clear_bell_notice();

    // Opens the window's task list (a click on a toast).
    void show_notifications();

    BellNoticeBoard(Gtk::Window& window, Host host);

private:
    void remove_notice(BellNotice* notice);

    Gtk::Window& window_;
    Host host_;
    Gtk::Fixed layer_;
    std::vector<BellNotice*> notices_;
    int notice_slot_ = 0;
    sigc::connection bell_finished_;
};

} // namespace Ostrel::Layouts
