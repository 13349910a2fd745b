#pragma once

#include "services/bell_service.hpp"

#include <gtkmm.h>

#include <memory>
#include <string>

namespace Ostrel::Layouts {

class BellNoticeBoard;

// The toast of a finished background task: its title and outcome on a
// rounded button in the top right corner of a window. It fades out after
// five seconds; a click opens the owner window's task list. A failed task's
// toast may be moved once into its workspace's error dialog.
//
// Always managed: it is destroyed (gtk_widget_destroy) when clicked, when its
// fade-out ends or when its window clears its toasts.
class BellNotice : public Gtk::Revealer {
public:
    using TaskPtr = std::shared_ptr<Services::BellTask>;

    // A new managed toast, revealed at once, with its fade-out timer
    // running. Null (with a warning) when the owner or the task is missing.
    static BellNotice* create(const std::shared_ptr<BellNoticeBoard>& owner, const TaskPtr& task);

    const TaskPtr& get_task() const { return task_; }
    bool get_can_move_to_error() const { return can_move_to_error_; }
    void set_can_move_to_error(bool value);
    // The window whose task list a click opens.
    void set_owner(const std::shared_ptr<BellNoticeBoard>& owner);
    std::shared_ptr<BellNoticeBoard> get_owner() const { return owner_.lock(); }

    // Stops revealing: the cross-fade starts and the toast destroys itself
    // when it has ended (what the five-second timer does).
    void fade_out();
    // Destroys the toast now.
    void destroy_notice();
    // Whether the fade-out timer is still pending.
    bool has_pending_timeout() const { return timeout_.connected(); }

    Gtk::Button& get_button() { return button_; }
    Gtk::Label& get_title_label() { return title_label_; }
    Gtk::Label& get_detail_label() { return detail_label_; }

    // Emitted while the toast is destroyed, whatever destroys it.
    sigc::signal<void()>& signal_destroyed() { return signal_destroyed_; }
    // Emitted with "task" or "can-move-to-error" after a change.
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

    // The style rules of the toast, for the application's style sheet.
    static const char* style_sheet();

    BellNotice(const std::shared_ptr<BellNoticeBoard>& owner, const TaskPtr& task);
    ~BellNotice() override;

private:
    void on_clicked();
    void on_child_revealed_changed();
    void on_destroy();

    TaskPtr task_;
    bool can_move_to_error_ = false;
    std::weak_ptr<BellNoticeBoard> owner_;
    sigc::connection timeout_;
    bool destroyed_ = false;

    Gtk::Button button_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 1};
    Gtk::Label title_label_;
    Gtk::Label detail_label_;

    sigc::signal<void()> signal_destroyed_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

} // namespace Ostrel::Layouts
