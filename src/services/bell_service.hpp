#pragma once

#include <giomm.h>
#include <sigc++/sigc++.h>

#include <json-glib/json-glib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Services {

enum BellTaskKind {
    OSTREL_SERVICES_BELL_TASK_KIND_EXPORT = 0,
    OSTREL_SERVICES_BELL_TASK_KIND_IMPORT = 1,
    OSTREL_SERVICES_BELL_TASK_KIND_DOWNLOAD = 2,
};
enum BellProgressUnit {
    OSTREL_SERVICES_BELL_PROGRESS_UNIT_BYTES = 0,
    OSTREL_SERVICES_BELL_PROGRESS_UNIT_ROWS = 1,
};
enum BellProgressPhase {
    OSTREL_SERVICES_BELL_PROGRESS_PHASE_COUNTED = 0,
    OSTREL_SERVICES_BELL_PROGRESS_PHASE_WORKING = 1,
};
enum BellTaskState {
    OSTREL_SERVICES_BELL_TASK_STATE_RUNNING = 0,
    OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED = 1,
    OSTREL_SERVICES_BELL_TASK_STATE_FAILED = 2,
    OSTREL_SERVICES_BELL_TASK_STATE_CANCELLED = 3,
};

class BellTask;

// What a task needs of the workspace whose connection its job uses; the
// window layer implements it.
class BellWorkspace {
public:
    virtual ~BellWorkspace() = default;
    // Shows the completion notice in the first mapped, focused window of the
    // program unless its task list is open; false when no window has focus.
    virtual bool deliver_notice(const std::shared_ptr<BellTask>& task) = 0;
    // Calls `slot` when the workspace's window is destroyed.
    virtual sigc::connection connect_window_destroyed(const sigc::slot<void()>& slot) = 0;
};

// One long job (export, import, download) as the task centre shows it.
// Main loop only, except `get_stop_requested`, which any thread may read.
class BellTask : public std::enable_shared_from_this<BellTask> {
public:
    BellTask(BellTaskKind kind, std::string title, std::string detail, int more_count,
             std::string file_name, Glib::RefPtr<Gio::File> file);
    ~BellTask();
    // A running task created now. Absent title, detail or file name: a
    // warning and no task.
    static std::shared_ptr<BellTask> create(BellTaskKind kind, const char* title, const char* detail,
                                            int more_count, const char* file_name,
                                            Glib::RefPtr<Gio::File> file = {});

    BellTaskKind get_kind() const { return kind_; }
    const std::string& get_title() const { return title_; }
    const std::string& get_detail() const { return detail_; }
    int get_more_count() const { return more_count_; }
    const std::string& get_file_name() const { return file_name_; }
    Glib::RefPtr<Gio::File> get_file() const { return file_; }
    Glib::DateTime get_date() const { return date_; }
    BellTaskState get_state() const { return state_; }
    const std::string& get_status() const { return status_; }
    bool get_is_read() const { return is_read_; }
    BellProgressUnit get_progress_unit() const { return progress_unit_; }
    BellProgressPhase get_progress_phase() const { return progress_phase_; }
    double get_done() const { return done_; }
    double get_total() const { return total_; }
    std::shared_ptr<BellWorkspace> get_workspace() const { return workspace_.lock(); }
    bool get_survives_disconnect() const { return survives_disconnect_; }
    bool get_in_background() const { return in_background_; }
    bool get_stop_requested() const { return stop_requested_.load(); }

    void set_kind(BellTaskKind value);
    void set_title(const std::string& value);
    void set_detail(const std::string& value);
    void set_more_count(int value);
    void set_file_name(const std::string& value);
    void set_file(Glib::RefPtr<Gio::File> value);
    void set_date(const Glib::DateTime& value);
    void set_state(BellTaskState value);
    void set_status(const std::string& value);
    void set_is_read(bool value);
    void set_progress_unit(BellProgressUnit value);
    void set_workspace(const std::shared_ptr<BellWorkspace>& value);
    void set_survives_disconnect(bool value);

    bool is_running() const { return state_ == OSTREL_SERVICES_BELL_TASK_STATE_RUNNING; }
    std::string get_detail_text() const;
    std::string get_progress_text() const;
    void begin_work();
    void set_progress(double value, double limit);
    void request_stop();
    void move_to_background();
    void finish(const char* text = nullptr);
    void fail();
    void cancel();
    void complete(BellTaskState next, const std::string& text);
    void prepare_notice_handoff();
    void request_completion_notice();
    bool deliver_notice();
    bool retry_notice();
    void stop_notice();

    // "changed" and "cancel-requested", and a property change by name.
    sigc::signal<void()>& signal_changed() { return signal_changed_; }
    sigc::signal<void()>& signal_cancel_requested() { return signal_cancel_requested_; }
    sigc::signal<void(const std::string&)>& signal_notify() { return signal_notify_; }

private:
    void notify(const char* property) { signal_notify_.emit(property); }
    void set_phase(BellProgressPhase phase);

    BellTaskKind kind_;
    std::string title_;
    std::string detail_;
    int more_count_;
    std::string file_name_;
    Glib::RefPtr<Gio::File> file_;
    Glib::DateTime date_;
    BellTaskState state_ = OSTREL_SERVICES_BELL_TASK_STATE_RUNNING;
    std::string status_;
    bool is_read_ = false;
    BellProgressUnit progress_unit_ = OSTREL_SERVICES_BELL_PROGRESS_UNIT_BYTES;
    BellProgressPhase progress_phase_ = OSTREL_SERVICES_BELL_PROGRESS_PHASE_COUNTED;
    double done_ = 0;
    double total_ = 0;
    std::weak_ptr<BellWorkspace> workspace_;
    bool survives_disconnect_ = false;
    bool in_background_ = false;
    std::atomic<bool> stop_requested_{false};

    sigc::connection notice_source_;
    int64_t notice_deadline_ = 0;
    sigc::connection notice_destroy_;
    std::weak_ptr<BellWorkspace> notice_owner_;
    bool notice_requested_ = false;

    sigc::signal<void()> signal_changed_;
    sigc::signal<void()> signal_cancel_requested_;
    sigc::signal<void(const std::string&)> signal_notify_;
};

// The process-wide task centre: background tasks newest first, the ended
// ones of the last seven days kept in "notifications.json", and desktop
// notifications for tasks that end while no window of the program has focus.
class BellService {
public:
    using TaskPtr = std::shared_ptr<BellTask>;

    // `dir` is the folder of the notification file (the folder "ostrel" in
    // the user's cache folder when empty). Loads the file at once.
    explicit BellService(std::string dir = {});
    ~BellService();

    // True when some window of the program, dialogs included, has focus;
    // the window layer sets it.
    static std::function<bool()>& app_is_active_check();
    // The icon of desktop notifications (the installation's logo); empty for none.
    static std::string& notification_icon();

    void add(const TaskPtr& task);
    const std::vector<TaskPtr>& get_tasks() const { return tasks_; }
    std::vector<TaskPtr> get_running() const;
    bool has_running() const { return running_fraction() >= 0; }
    double running_fraction() const;
    bool has_finished() const;
    bool has_unread() const;
    void mark_read();
    void clear_finished();
    void refresh() { signal_changed_.emit(); }
    void on_task_changed(const TaskPtr& task);
    void load();
    void save();
    const std::string& get_dir() const { return dir_; }

    static bool app_is_active();
    static void send_system_notification(const TaskPtr& task);
    static void task_to_json(JsonBuilder* builder, const TaskPtr& task);
    static TaskPtr task_from_json(JsonObject* obj);
    static std::string text_member(JsonObject* obj, const char* name);
    static std::string kind_to_string(BellTaskKind kind);
    static BellTaskKind kind_from_string(const std::string& text);
    static std::string state_to_string(BellTaskState state);
    static BellTaskState state_from_string(const std::string& text);

    sigc::signal<void()>& signal_changed() { return signal_changed_; }
    sigc::signal<void(const TaskPtr&)>& signal_task_finished() { return signal_task_finished_; }
    sigc::signal<void()>& signal_progress_changed() { return signal_progress_changed_; }

private:
    void watch(const TaskPtr& task);

    std::vector<TaskPtr> tasks_;
    std::vector<std::pair<BellTask*, sigc::connection>> handlers_;
    std::string dir_;
    sigc::signal<void()> signal_changed_;
    sigc::signal<void(const TaskPtr&)> signal_task_finished_;
    sigc::signal<void()> signal_progress_changed_;
};

} // namespace Ostrel::Services
