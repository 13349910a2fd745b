#include "services/bell_service.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "drivers/sql_helper_names.hpp"
#include "logger.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Ostrel::Services {

namespace {

Glib::DateTime now_utc() { return Glib::DateTime::create_now_utc(); }

} // namespace

// ---- BellTask ----------------------------------------------------------------------

BellTask::BellTask(BellTaskKind kind, std::string title, std::string detail, int more_count,
                   std::string file_name, Glib::RefPtr<Gio::File> file)
    : kind_(kind), title_(std::move(title)), detail_(std::move(detail)), more_count_(more_count),
      file_name_(std::move(file_name)), file_(std::move(file)), date_(now_utc())
{
}

BellTask::~BellTask()
{
    notice_source_.disconnect();
    notice_destroy_.disconnect();
}

std::shared_ptr<BellTask> BellTask::create(BellTaskKind kind, const char* title, const char* detail,
                                           int more_count, const char* file_name,
                                           Glib::RefPtr<Gio::File> file)
{
    if (!title || !detail || !file_name) {
        g_warning("BellTask: a task needs a title, a detail and a file name");
        return nullptr;
    }
    return std::make_shared<BellTask>(kind, title, detail, more_count, file_name, std::move(file));
}

#define OSTREL_BELL_SETTER(name, type, field, property)                                          \
    void BellTask::set_##name(type value)                                                        \
    {                                                                                            \
        if (field == value)                                                                      \
            return;                                                                              \
        field = value;                                                                           \
        notify(property);                                                                        \
    }
OSTREL_BELL_SETTER(kind, BellTaskKind, kind_, "kind")
OSTREL_BELL_SETTER(title, const std::string&, title_, "title")
OSTREL_BELL_SETTER(detail, const std::string&, detail_, "detail")
OSTREL_BELL_SETTER(more_count, int, more_count_, "more-count")
OSTREL_BELL_SETTER(file_name, const std::string&, file_name_, "file-name")
OSTREL_BELL_SETTER(state, BellTaskState, state_, "state")
OSTREL_BELL_SETTER(status, const std::string&, status_, "status")
OSTREL_BELL_SETTER(is_read, bool, is_read_, "is-read")
OSTREL_BELL_SETTER(progress_unit, BellProgressUnit, progress_unit_, "progress-unit")
OSTREL_BELL_SETTER(survives_disconnect, bool, survives_disconnect_, "survives-disconnect")
#undef OSTREL_BELL_SETTER

void BellTask::set_file(Glib::RefPtr<Gio::File> value)
{
    const bool same = (!value && !file_) || (value && file_ && value->equal(file_));
    file_ = std::move(value);
    if (!same)
        notify("file");
}

void BellTask::set_date(const Glib::DateTime& value)
{
    if (date_.gobj() && value.gobj() && date_.compare(value) == 0)
        return;
    date_ = value;
    notify("date");
}

void BellTask::set_workspace(const std::shared_ptr<BellWorkspace>& value)
{
    if (workspace_.lock() == value)
        return;
    workspace_ = value;
    notify("workspace");
}

void BellTask::set_phase(BellProgressPhase phase)
{
    if (progress_phase_ == phase)
        return;
    progress_phase_ = phase;
    notify("progress-phase");
}

std::string BellTask::get_detail_text() const
{
    if (more_count_ <= 0)
        return detail_;
    char text[64];
    snprintf(text, sizeof text, " and %d more", more_count_);
    return detail_ + text;
}

std::string BellTask::get_progress_text() const
{
    if (kind_ == OSTREL_SERVICES_BELL_TASK_KIND_EXPORT || progress_unit_ == OSTREL_SERVICES_BELL_PROGRESS_UNIT_ROWS) {
        auto whole = [](double value) {
            return SQLHelper::pretty_number(value > 0 ? static_cast<uint64_t>(value) : 0, ",");
        };
        return whole(done_) + "/" + whole(total_) + " rows";
    }
    static const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double size = std::max(done_, total_);
    double scale = 1;
    int index = 0;
    while (size >= 1024 && index < 4) {
        size /= 1024;
        scale *= 1024;
        ++index;
    }
    char text[128];
    snprintf(text, sizeof text, "%.1f/%.1f %s", done_ / scale, total_ / scale, units[index]);
    return text;
}

void BellTask::begin_work()
{
    if (!is_running() || (done_ > 0 && total_ > 0))
        return;
    set_phase(OSTREL_SERVICES_BELL_PROGRESS_PHASE_WORKING);
    signal_changed_.emit();
}

void BellTask::set_progress(double value, double limit)
{
    if (!is_running() || !std::isfinite(value) || !std::isfinite(limit))
        return;
    set_phase(OSTREL_SERVICES_BELL_PROGRESS_PHASE_COUNTED);
    if (done_ != value) {
        done_ = value;
        notify("done");
    }
    if (total_ != limit) {
        total_ = limit;
        notify("total");
    }
    signal_changed_.emit();
}

void BellTask::request_stop()
{
    if (!is_running() || stop_requested_)
        return;
    stop_requested_ = true;
    notify("stop-requested");
    cancel();
    signal_cancel_requested_.emit();
}

void BellTask::move_to_background()
{
    if (!in_background_) {
        in_background_ = true;
        notify("in-background");
    }
    stop_notice();
}

void BellTask::finish(const char* text)
{
    if (text)
        complete(OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED, text);
    else
        complete(OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED,
                 kind_ == OSTREL_SERVICES_BELL_TASK_KIND_IMPORT ? "Press Ctrl+R to reload data" : "Completed");
}

void BellTask::fail() { complete(OSTREL_SERVICES_BELL_TASK_STATE_FAILED, title_ + " failed"); }
void BellTask::cancel() { complete(OSTREL_SERVICES_BELL_TASK_STATE_CANCELLED, "Stopped"); }

void BellTask::complete(BellTaskState next, const std::string& text)
{
    if (!is_running())
        return;
    if (next != OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED)
        stop_notice();
    set_date(now_utc());
    set_status(text);
    set_phase(OSTREL_SERVICES_BELL_PROGRESS_PHASE_COUNTED);
    set_state(next);
    signal_changed_.emit();
}

void BellTask::prepare_notice_handoff()
{
    if (state_ == OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED && kind_ == OSTREL_SERVICES_BELL_TASK_KIND_IMPORT &&
        !in_background_)
        notice_deadline_ = g_get_monotonic_time() + 500000;
}

void BellTask::request_completion_notice()
{
    auto workspace = workspace_.lock();
    if (state_ != OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED || in_background_ || notice_requested_ || !workspace)
        return;
    notice_requested_ = true;
    notice_owner_ = workspace;
    std::weak_ptr<BellTask> weak = weak_from_this();
    notice_destroy_ = workspace->connect_window_destroyed([weak] {
        if (auto task = weak.lock())
            task->stop_notice();
    });
    auto self = shared_from_this();
    notice_source_ = Glib::signal_idle().connect(
        [self]() {
            self->notice_source_ = sigc::connection();
            if (self->deliver_notice() || g_get_monotonic_time() >= self->notice_deadline_) {
                self->stop_notice();
                return false;
            }
            self->notice_source_ = Glib::signal_timeout().connect([self] { return self->retry_notice(); }, 100);
            return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

bool BellTask::retry_notice()
{
    if (g_get_monotonic_time() < notice_deadline_ && !deliver_notice())
        return true;
    notice_source_ = sigc::connection();
    stop_notice();
    return false;
}

bool BellTask::deliver_notice()
{
    auto owner = notice_owner_.lock();
    if (state_ != OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED || in_background_ || !workspace_.lock() || !owner)
        return true;
    return owner->deliver_notice(shared_from_this());
}

void BellTask::stop_notice()
{
    notice_source_.disconnect();
    notice_source_ = sigc::connection();
    notice_destroy_.disconnect();
    notice_destroy_ = sigc::connection();
    notice_owner_.reset();
}

// ---- BellService -------------------------------------------------------------------

BellService::BellService(std::string dir) : dir_(std::move(dir))
{
    Gio::init();
    if (dir_.empty())
        dir_ = std::string(g_get_user_cache_dir()) + "/ostrel";
    load();
}

BellService::~BellService()
{
    for (auto& [task, connection] : handlers_)
        connection.disconnect();
}

std::function<bool()>& BellService::app_is_active_check()
{
    static std::function<bool()> check = [] { return false; };
    return check;
}

std::string& BellService::notification_icon()
{
    static std::string icon;
    return icon;
}

bool BellService::app_is_active() { return app_is_active_check()(); }

void BellService::watch(const TaskPtr& task)
{
    std::weak_ptr<BellTask> weak = task;
    handlers_.emplace_back(task.get(), task->signal_changed().connect([this, weak] {
        if (auto locked = weak.lock())
            on_task_changed(locked);
    }));
}

void BellService::add(const TaskPtr& task)
{
    if (!task) {
        g_warning("BellService: add needs a task");
        return;
    }
    task->move_to_background();
    watch(task);
    tasks_.insert(tasks_.begin(), task);
    signal_changed_.emit();
}

std::vector<BellService::TaskPtr> BellService::get_running() const
{
    std::vector<TaskPtr> running;
    for (const auto& task : tasks_)
        if (task->is_running())
            running.push_back(task);
    return running;
}

double BellService::running_fraction() const
{
    double done = 0, total = 0;
    bool any = false;
    for (const auto& task : tasks_) {
        if (!task->is_running())
            continue;
        any = true;
        done += task->get_done();
        total += task->get_total();
    }
    if (!any)
        return -1;
    if (total <= 0)
        return 0;
    return std::clamp(done / total, 0.0, 1.0);
}

bool BellService::has_finished() const
{
    return std::any_of(tasks_.begin(), tasks_.end(), [](const TaskPtr& t) { return !t->is_running(); });
}

bool BellService::has_unread() const
{
    return std::any_of(tasks_.begin(), tasks_.end(),
                       [](const TaskPtr& t) { return !t->is_running() && !t->get_is_read(); });
}

void BellService::mark_read()
{
    bool changed = false;
    for (auto& task : tasks_) {
        if (!task->is_running() && !task->get_is_read()) {
            task->set_is_read(true);
            changed = true;
        }
    }
    if (changed) {
        save();
        signal_changed_.emit();
    }
}

void BellService::clear_finished()
{
    std::vector<TaskPtr> kept;
    for (auto& task : tasks_) {
        if (task->is_running()) {
            kept.push_back(task);
            continue;
        }
        for (auto it = handlers_.begin(); it != handlers_.end();) {
            if (it->first == task.get()) {
                it->second.disconnect();
                it = handlers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    tasks_ = std::move(kept);
    save();
    signal_changed_.emit();
}

void BellService::on_task_changed(const TaskPtr& task)
{
    if (task->is_running()) {
        signal_progress_changed_.emit();
        return;
    }
    save();
    signal_task_finished_.emit(task);
    if (!app_is_active())
        send_system_notification(task);
    signal_changed_.emit();
}

void BellService::send_system_notification(const TaskPtr& task)
{
    const std::string body = task->get_detail_text() + " - " + task->get_status();
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Ostrel", 0u, notification_icon().c_str(),
                                         task->get_title().c_str(), body.c_str(), nullptr, nullptr, -1);
    g_variant_ref_sink(parameters);
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            GVariant* parameters = static_cast<GVariant*>(data);
            GError* error = nullptr;
            GDBusConnection* bus = g_bus_get_finish(result, &error);
            if (!bus) {
                Logger::log_debug("Notification failed: %s", error ? error->message : "no session bus");
                g_clear_error(&error);
            } else {
                // The reply is not looked at; the callback only keeps the
                // connection alive until the message has left.
                g_dbus_connection_call(
                    bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                    "org.freedesktop.Notifications", "Notify", parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                    nullptr,
                    [](GObject* source, GAsyncResult* call, gpointer) {
                        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), call, nullptr);
                        if (reply)
                            g_variant_unref(reply);
                        g_object_unref(source);
                    },
                    nullptr);
            }
            g_variant_unref(parameters);
        },
        parameters);
}

std::string BellService::kind_to_string(BellTaskKind kind)
{
    switch (kind) {
    case OSTREL_SERVICES_BELL_TASK_KIND_IMPORT: return "import";
    case OSTREL_SERVICES_BELL_TASK_KIND_DOWNLOAD: return "download";
    default: return "export";
    }
}

BellTaskKind BellService::kind_from_string(const std::string& text)
{
    if (text == "import")
        return OSTREL_SERVICES_BELL_TASK_KIND_IMPORT;
    if (text == "download")
        return OSTREL_SERVICES_BELL_TASK_KIND_DOWNLOAD;
    return OSTREL_SERVICES_BELL_TASK_KIND_EXPORT;
}

std::string BellService::state_to_string(BellTaskState state)
{
    switch (state) {
    case OSTREL_SERVICES_BELL_TASK_STATE_RUNNING: return "running";
    case OSTREL_SERVICES_BELL_TASK_STATE_FAILED: return "failed";
    case OSTREL_SERVICES_BELL_TASK_STATE_CANCELLED: return "cancelled";
    default: return "completed";
    }
}

BellTaskState BellService::state_from_string(const std::string& text)
{
    if (text == "failed")
        return OSTREL_SERVICES_BELL_TASK_STATE_FAILED;
    if (text == "cancelled" || text == "running")
        return OSTREL_SERVICES_BELL_TASK_STATE_CANCELLED;
    return OSTREL_SERVICES_BELL_TASK_STATE_COMPLETED;
}

std::string BellService::text_member(JsonObject* obj, const char* name)
{
    if (!obj || !json_object_has_member(obj, name))
        return {};
    JsonNode* node = json_object_get_member(obj, name);
    if (!node || JSON_NODE_TYPE(node) != JSON_NODE_VALUE || json_node_get_value_type(node) != G_TYPE_STRING)
        return {};
    return json_node_get_string(node);
}

void BellService::task_to_json(JsonBuilder* builder, const TaskPtr& task)
{
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "date");
    json_builder_add_string_value(builder, task->get_date().format("%Y-%m-%dT%H:%M:%SZ").c_str());
    json_builder_set_member_name(builder, "detail");
    json_builder_add_string_value(builder, task->get_detail().c_str());
    json_builder_set_member_name(builder, "file_name");
    json_builder_add_string_value(builder, task->get_file_name().c_str());
    if (task->get_file()) {
        json_builder_set_member_name(builder, "file_url");
        json_builder_add_string_value(builder, task->get_file()->get_uri().c_str());
    }
    json_builder_set_member_name(builder, "is_read");
    json_builder_add_boolean_value(builder, task->get_is_read());
    json_builder_set_member_name(builder, "kind");
    json_builder_add_string_value(builder, kind_to_string(task->get_kind()).c_str());
    if (task->get_more_count() > 0) {
        json_builder_set_member_name(builder, "more_count");
        json_builder_add_int_value(builder, task->get_more_count());
    }
    json_builder_set_member_name(builder, "state");
    json_builder_add_string_value(builder, state_to_string(task->get_state()).c_str());
    json_builder_set_member_name(builder, "status");
    json_builder_add_string_value(builder, task->get_status().c_str());
    json_builder_set_member_name(builder, "title");
    json_builder_add_string_value(builder, task->get_title().c_str());
    json_builder_end_object(builder);
}

BellService::TaskPtr BellService::task_from_json(JsonObject* obj)
{
    if (!obj || !json_object_has_member(obj, "date") || !json_object_has_member(obj, "title"))
        return nullptr;
    const std::string date_text = text_member(obj, "date");
    GTimeZone* utc = g_time_zone_new_utc();
    GDateTime* date = date_text.empty() ? nullptr : g_date_time_new_from_iso8601(date_text.c_str(), utc);
    g_time_zone_unref(utc);
    if (!date)
        return nullptr;
    Glib::DateTime when = Glib::wrap(date, false);
    JsonNode* title = json_object_get_member(obj, "title");
    if (!title || JSON_NODE_TYPE(title) != JSON_NODE_VALUE || json_node_get_value_type(title) != G_TYPE_STRING)
        return nullptr;
    const std::string url = text_member(obj, "file_url");
    int more = 0;
    if (json_object_has_member(obj, "more_count")) {
        JsonNode* node = json_object_get_member(obj, "more_count");
        if (node && JSON_NODE_TYPE(node) == JSON_NODE_VALUE)
            more = static_cast<int>(json_node_get_int(node));
    }
    auto task = BellTask::create(kind_from_string(text_member(obj, "kind")), json_node_get_string(title),
                       text_member(obj, "detail").c_str(), more, text_member(obj, "file_name").c_str(),
                       url.empty() ? Glib::RefPtr<Gio::File>() : Gio::File::create_for_uri(url));
    task->set_date(when);
    task->set_state(state_from_string(text_member(obj, "state")));
    task->set_status(text_member(obj, "status"));
    task->set_is_read(json_object_has_member(obj, "is_read") ? json_object_get_boolean_member(obj, "is_read") : true);
    return task;
}

void BellService::load()
{
    const std::string path = dir_ + "/notifications.json";
    gchar* data = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &data, &length, &error)) {
        if (error && !g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT))
            g_warning("Unable to read %s: %s", path.c_str(), error->message);
        g_clear_error(&error);
        return;
    }
    const std::string text(data, length);
    g_free(data);
    if (text.empty())
        return;
    auto parser = JsonGlib::parse(text);
    if (!parser)
        return;
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || JSON_NODE_TYPE(root) != JSON_NODE_ARRAY)
        return;
    const int64_t cutoff = g_get_real_time() / G_USEC_PER_SEC - 604800;
    bool pruned = false;
    JsonArray* array = json_node_get_array(root);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        TaskPtr task = JSON_NODE_TYPE(element) == JSON_NODE_OBJECT ? task_from_json(json_node_get_object(element)) : nullptr;
        if (!task || task->get_date().to_unix() < cutoff) {
            pruned = true;
            continue;
        }
        watch(task);
        tasks_.push_back(task);
    }
    if (pruned)
        save();
}

void BellService::save()
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_array(builder.get());
    for (const auto& task : tasks_)
        if (!task->is_running())
            task_to_json(builder.get(), task);
    json_builder_end_array(builder.get());
    auto root = JsonGlib::builder_root(builder.get());
    JsonGlib::GeneratorPtr generator(json_generator_new());
    json_generator_set_pretty(generator.get(), TRUE);
    json_generator_set_indent(generator.get(), 2);
    json_generator_set_root(generator.get(), root.get());
    gchar* text = json_generator_to_data(generator.get(), nullptr);
    const std::string path = dir_ + "/notifications.json";
    g_mkdir_with_parents(dir_.c_str(), 0700);
    GError* error = nullptr;
    if (!g_file_set_contents(path.c_str(), text, -1, &error)) {
        Logger::log_error("Unable to write %s: %s", path.c_str(), error->message);
        g_clear_error(&error);
    }
    g_free(text);
}

} // namespace Ostrel::Services
