#include "services/history_retention.hpp"

#include "logger.hpp"

#include <giomm.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <pthread.h>

#include <cstring>
#include <thread>

namespace Ostrel::Services {

namespace {

constexpr int64_t DAY_MICROSECONDS = 86'400'000'000LL;

bool is_gone(const Glib::Error& error)
{
    return error.domain() == G_IO_ERROR && error.code() == Gio::Error::NOT_FOUND;
}

// A pass of the folder walks, filled on its worker and read on the main loop.
struct ClearPass {
    std::string message;
    std::set<std::string> affected;
};

} // namespace

HistoryRetention::HistoryRetention() { Gio::init(); }

std::shared_ptr<HistoryRetention> HistoryRetention::create()
{
    return std::make_shared<HistoryRetention>();
}

std::shared_ptr<HistoryRetention> HistoryRetention::shared()
{
    static std::shared_ptr<HistoryRetention> instance = create();
    return instance;
}

int HistoryRetention::get_years() const
{
    const int years = settings.get_keep_years();
    return years >= 1 && years <= 3 ? years : 0;
}

bool HistoryRetention::is_valid_id(const std::string& id)
{
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

std::string HistoryRetention::query_phrase(int count)
{
    if (count == 1)
        return "1 query";
    std::string digits = std::to_string(count);
    const size_t first = digits[0] == '-' ? 1 : 0;
    for (int at = static_cast<int>(digits.size()) - 3; at > static_cast<int>(first); at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits + " queries";
}

int64_t HistoryRetention::entry_time(const std::string& name)
{
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".sql") != 0)
        return -1;
    const std::string stem = name.substr(0, name.size() - 4);
    if (stem.size() < 10 || stem.size() > 13 || stem[0] < '1' || stem[0] > '9')
        return -1;
    gint64 value = 0;
    if (!g_ascii_string_to_signed(stem.c_str(), 10, G_MININT64, G_MAXINT64, &value, nullptr))
        return -1;
    return stem.size() == 13 ? value / 1000 : value;
}

HistoryRetentionDayScan HistoryRetention::scan_day(const std::string& path)
{
    HistoryRetentionDayScan scan;
    bool safe = true;
    try {
        auto enumerator = Gio::File::create_for_path(path)->enumerate_children(
            "standard::name,standard::type,standard::size", Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
        while (auto info = enumerator->next_file()) {
            const std::string name = info->get_name();
            if (info->get_file_type() == Gio::FILE_TYPE_REGULAR) {
                const int64_t time = entry_time(name);
                if (time >= 0) {
                    scan.queries += 1;
                    scan.bytes += static_cast<uint64_t>(info->get_size());
                    if (time > scan.newest)
                        scan.newest = time;
                    continue;
                }
                bool ignored = false;
                for (const char* ignored_name : OSTREL_SERVICES_HISTORY_RETENTION_IGNORED_NAMES)
                    ignored = ignored || name == ignored_name;
                if (ignored)
                    continue;
            }
            safe = false;
        }
    } catch (const Glib::Error&) {
        safe = false;
    }
    if (safe && scan.newest == -1) {
        try {
            auto info = Gio::File::create_for_path(path)->query_info(
                "time::modified", Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
            if (info->has_attribute("time::modified"))
                scan.newest = static_cast<int64_t>(info->get_attribute_uint64("time::modified"));
            else
                safe = false;
        } catch (const Glib::Error&) {
            safe = false;
        }
    }
    if (!safe)
        scan.newest = -1;
    return scan;
}

bool HistoryRetention::day_scan_is_old(const HistoryRetentionDayScan& scan, int64_t cutoff)
{
    return scan.newest >= 0 && scan.newest < cutoff;
}

int64_t HistoryRetention::years_ago(int years)
{
    GDateTime* now = g_date_time_new_now_utc();
    int year = g_date_time_get_year(now) - years;
    int month = g_date_time_get_month(now);
    int day = g_date_time_get_day_of_month(now);
    if (month == 2 && day == 29 && !g_date_is_leap_year(static_cast<GDateYear>(year)))
        day = 28;
    GDateTime* then = g_date_time_new_utc(year, month, day, g_date_time_get_hour(now),
                                          g_date_time_get_minute(now),
                                          static_cast<gdouble>(g_date_time_get_second(now)));
    g_date_time_unref(now);
    const int64_t result = then ? g_date_time_to_unix(then) : 0;
    if (then)
        g_date_time_unref(then);
    return result;
}

std::vector<std::string> HistoryRetention::child_dirs(const std::string& path)
{
    std::vector<std::string> dirs;
    try {
        auto enumerator = Gio::File::create_for_path(path)->enumerate_children(
            "standard::name,standard::type", Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
        while (auto info = enumerator->next_file())
            if (info->get_file_type() == Gio::FILE_TYPE_DIRECTORY)
                dirs.push_back(path + "/" + info->get_name());
    } catch (const Glib::Error& error) {
        Logger::log_debug("History retention: %s", error.what().c_str());
    }
    return dirs;
}

void HistoryRetention::visit_days(const std::string& conn_dir, const Visitor& visitor)
{
    for (const auto& day : child_dirs(conn_dir))
        visitor(conn_dir, day, scan_day(day));
}

void HistoryRetention::each_day(const std::string& history_dir, const std::optional<std::string>& id,
                                const Visitor& visitor)
{
    if (history_dir.empty())
        return;
    if (id) {
        const std::string conn_dir = history_dir + "/" + *id;
        if (g_file_test(conn_dir.c_str(), G_FILE_TEST_IS_DIR) &&
            !g_file_test(conn_dir.c_str(), G_FILE_TEST_IS_SYMLINK))
            visit_days(conn_dir, visitor);
        return;
    }
    for (const auto& conn_dir : child_dirs(history_dir))
        visit_days(conn_dir, visitor);
}

void HistoryRetention::run_io(std::function<void()> work, std::function<void()> then)
{
    std::thread([work = std::move(work), then = std::move(then)]() mutable {
        pthread_setname_np(pthread_self(), "qx-history");
        work();
        auto* continuation = new std::function<void()>(std::move(then));
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            continuation, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }).detach();
}

void HistoryRetention::schedule_startup()
{
    if (startup_scheduled_ || settings.is_quiet())
        return;
    startup_scheduled_ = true;
    if (get_years() == 0)
        return;
    auto self = shared_from_this();
    Glib::signal_timeout().connect_seconds_once(
        [self] { self->request(OSTREL_SERVICES_HISTORY_TRIM_UNFORCED, 0); }, 5);
}

void HistoryRetention::request(HistoryTrim trim, int64_t cutoff)
{
    if (get_years() == 0)
        return;
    if (is_truncating_) {
        if (trim == OSTREL_SERVICES_HISTORY_TRIM_FORCED)
            queued_ = cutoff;
        return;
    }
    const int64_t now = g_get_real_time();
    if (trim == OSTREL_SERVICES_HISTORY_TRIM_UNFORCED && last_run_ != 0 &&
        now - last_run_ < DAY_MICROSECONDS)
        return;
    is_truncating_ = true;
    last_run_ = now;
    if (cutoff < 1)
        cutoff = years_ago(get_years());
    truncate(cutoff, trim);
}

void HistoryRetention::truncate(int64_t cutoff, HistoryTrim trim)
{
    auto self = shared_from_this();
    clear_before(std::nullopt, cutoff, [self, trim](std::string message) {
        self->is_truncating_ = false;
        if (!message.empty()) {
            Logger::log_debug("History retention: %s", message.c_str());
            if (trim == OSTREL_SERVICES_HISTORY_TRIM_FORCED && self->settings.show_error)
                self->settings.show_error(message);
        }
        if (self->queued_ >= 0) {
            const int64_t queued = self->queued_;
            self->queued_ = -1;
            self->request(OSTREL_SERVICES_HISTORY_TRIM_FORCED, queued);
        }
    });
}

void HistoryRetention::clear_before(const std::optional<std::string>& id, int64_t cutoff,
                                    std::function<void(std::string)> done)
{
    if (id && !is_valid_id(*id)) {
        done("This connection has no history.");
        return;
    }
    auto pass = std::make_shared<ClearPass>();
    auto self = shared_from_this();
    const std::string history_dir = history_dir_;
    run_io(
        [pass, history_dir, id, cutoff] {
            each_day(history_dir, id,
                     [&](const std::string& conn_dir, const std::string& day_dir,
                         const HistoryRetentionDayScan& scan) {
                         if (!day_scan_is_old(scan, cutoff))
                             return;
                         try {
                             Gio::File::create_for_path(day_dir)->trash();
                         } catch (const Glib::Error& error) {
                             if (!is_gone(error) && pass->message.empty())
                                 pass->message = error.what();
                             return;
                         }
                         gchar* base = g_path_get_basename(conn_dir.c_str());
                         pass->affected.insert(base);
                         g_free(base);
                     });
        },
        [self, pass, done = std::move(done)] {
            for (const auto& affected : pass->affected)
                self->signal_changed_.emit(affected);
            done(pass->message);
        });
}

void HistoryRetention::plan_clear(const std::optional<std::string>& id, int64_t cutoff_unix,
                                  std::function<void(std::shared_ptr<HistoryClearPlan>)> done)
{
    if (id && !is_valid_id(*id)) {
        done(nullptr);
        return;
    }
    auto plan = std::make_shared<HistoryClearPlan>();
    plan->cutoff = cutoff_unix;
    const std::string history_dir = history_dir_;
    run_io(
        [plan, history_dir, id] {
            each_day(history_dir, id,
                     [&](const std::string&, const std::string&, const HistoryRetentionDayScan& scan) {
                         if (day_scan_is_old(scan, plan->cutoff))
                             plan->count += scan.queries;
                     });
        },
        [plan, done = std::move(done)] {
            GDateTime* local = g_date_time_new_from_unix_local(plan->cutoff);
            if (local) {
                gchar* label = g_date_time_format(local, "%B %-d, %Y");
                plan->label = label ? label : "";
                g_free(label);
                g_date_time_unref(local);
            }
            done(plan);
        });
}

std::string HistoryRetention::clear_all(const std::string& id)
{
    if (!is_valid_id(id))
        return "This connection has no history.";
    return trash_conn_dir(id, OSTREL_SERVICES_HISTORY_RETENTION_EMPTY_DIR_MODE_KEEP);
}

void HistoryRetention::remove_connection_history(const std::string& id)
{
    if (!is_valid_id(id))
        return;
    deleted_ids_.insert(id);
    const std::string message =
        trash_conn_dir(id, OSTREL_SERVICES_HISTORY_RETENTION_EMPTY_DIR_MODE_DELETE);
    if (!message.empty())
        Logger::log_debug("History retention: %s", message.c_str());
}

std::string HistoryRetention::trash_conn_dir(const std::string& id, HistoryRetentionEmptyDirMode mode)
{
    auto folder = Gio::File::create_for_path(history_dir_ + "/" + id);
    try {
        if (folder->query_file_type(Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS) != Gio::FILE_TYPE_DIRECTORY) {
            if (!folder->query_exists())
                throw Gio::Error(Gio::Error::NOT_FOUND, "gone");
            return "This connection's history is not a folder, so it was not moved to the Trash.";
        }
        auto enumerator =
            folder->enumerate_children("standard::name", Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
        const bool has_entry = static_cast<bool>(enumerator->next_file());
        enumerator->close();
        if (has_entry)
            folder->trash();
        else if (mode == OSTREL_SERVICES_HISTORY_RETENTION_EMPTY_DIR_MODE_KEEP)
            return {};
        else
            folder->remove();
    } catch (const Glib::Error& error) {
        if (!is_gone(error))
            return error.what();
    }
    signal_changed_.emit(id);
    return {};
}

std::string HistoryRetention::set_years_before(int years, int64_t cutoff)
{
    const int old_years = settings.get_keep_years();
    const bool old_prompted = settings.get_prompted();
    settings.set_keep_years(years);
    settings.set_prompted(true);
    is_asking_ = false;
    if (settings.save()) {
        signal_policy_changed_.emit();
        request(OSTREL_SERVICES_HISTORY_TRIM_FORCED, cutoff);
        return {};
    }
    settings.set_keep_years(old_years);
    settings.set_prompted(old_prompted);
    signal_policy_changed_.emit();
    return "Could not save how long to keep query history.";
}

void HistoryRetention::mark_asked()
{
    is_asking_ = false;
    settings.set_prompted(true);
    if (!settings.save())
        Logger::log_debug("History retention: could not save settings");
}

bool HistoryRetention::can_ask() const
{
    return !is_asking_ && !settings.get_prompted() && get_years() == 0;
}

bool HistoryRetention::begin_ask(const std::string& id)
{
    if (!can_ask())
        return false;
    is_asking_ = true;
    checked_ids_.insert(id);
    return true;
}

void HistoryRetention::check_prompt(const std::string& id,
                                    std::function<void(std::shared_ptr<HistoryPromptPlan>)> done)
{
    if (!can_ask() || !is_valid_id(id) || checked_ids_.count(id) || checking_ids_.count(id)) {
        done(nullptr);
        return;
    }
    checking_ids_.insert(id);
    checked_ids_.insert(id);
    auto plan = std::make_shared<HistoryPromptPlan>();
    plan->cutoffs = {years_ago(1), years_ago(2), years_ago(3), 0};
    const std::string history_dir = history_dir_;
    auto self = shared_from_this();
    run_io(
        [plan, history_dir, id] {
            each_day(history_dir, id,
                     [&](const std::string&, const std::string&, const HistoryRetentionDayScan& scan) {
                         plan->queries += scan.queries;
                         plan->bytes += scan.bytes;
                     });
            if (plan->queries >= 10000 || plan->bytes >= 104857600ULL) {
                each_day(history_dir, std::nullopt,
                         [&](const std::string&, const std::string&,
                             const HistoryRetentionDayScan& scan) {
                             for (size_t i = 0; i < plan->cutoffs.size(); ++i)
                                 if (day_scan_is_old(scan, plan->cutoffs[i]))
                                     plan->counts[i] += scan.queries;
                         });
            }
        },
        [self, plan, id, done = std::move(done)] {
            self->checking_ids_.erase(id);
            if (plan->queries <= 9999 && plan->bytes < 104857600ULL) {
                done(nullptr);
                return;
            }
            self->checked_ids_.erase(id);
            done(self->can_ask() ? plan : nullptr);
        });
}

} // namespace Ostrel::Services
