#pragma once

#include <sigc++/sigc++.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Ostrel::Services {

enum HistoryTrim {
    OSTREL_SERVICES_HISTORY_TRIM_UNFORCED = 0,
    OSTREL_SERVICES_HISTORY_TRIM_FORCED = 1,
};

enum HistoryRetentionEmptyDirMode {
    OSTREL_SERVICES_HISTORY_RETENTION_EMPTY_DIR_MODE_KEEP = 0,
    OSTREL_SERVICES_HISTORY_RETENTION_EMPTY_DIR_MODE_DELETE = 1,
};

// Files a day folder may hold besides its entries.
inline constexpr std::array<const char*, 3> OSTREL_SERVICES_HISTORY_RETENTION_IGNORED_NAMES = {
    ".DS_Store", "Thumbs.db", "desktop.ini"};

// What one day folder holds.
struct HistoryRetentionDayScan {
    int queries = 0;     // entry files
    uint64_t bytes = 0;  // their total size
    int64_t newest = -1; // newest entry time (s); the folder's own mtime when it has none; -1 unknown or unsafe
};

// How many entries a clear before `cutoff` would move.
struct HistoryClearPlan {
    int64_t cutoff = 0;
    std::string label; // the cutoff's local date, "%B %-d, %Y"
    int count = 0;
};

// The size of a connection's history and, for keeping 1, 2 or 3 years or
// forever, the cutoff and the number of entries (all connections) it moves.
struct HistoryPromptPlan {
    int queries = 0;
    uint64_t bytes = 0;
    std::array<int64_t, 4> cutoffs{};
    std::array<int, 4> counts{};
};

// Keeps the query history bounded: moves old day folders to the Trash,
// clears a connection's history on request, and offers once to choose a
// policy when a history grows large. Folder walks run on worker threads
// named "qx-history"; every field is touched on the main loop only.
class HistoryRetention : public std::enable_shared_from_this<HistoryRetention> {
public:
    // The settings the service reads and writes ("history-keep-years",
    // "history-retention-prompted") and how to save them; the application
    // wires these to its setting service.
    struct Settings {
        std::function<int()> get_keep_years = [] { return 0; };
        std::function<void(int)> set_keep_years = [](int) {};
        std::function<bool()> get_prompted = [] { return false; };
        std::function<void(bool)> set_prompted = [](bool) {};
        std::function<bool()> save = [] { return true; }; // false when saving failed
        // True when the process runs only for scheduled tasks without a window.
        std::function<bool()> is_quiet = [] { return false; };
        // Shows a modal error dialog (forced runs); unset: only logged.
        std::function<void(const std::string&)> show_error;
    };

    HistoryRetention();
    static std::shared_ptr<HistoryRetention> create();
    // The process-wide service, made on first call.
    static std::shared_ptr<HistoryRetention> shared();

    Settings settings;
    // The history root; set by the query-file service that owns it.
    void set_history_dir(const std::string& dir) { history_dir_ = dir; }
    const std::string& get_history_dir() const { return history_dir_; }

    // The application calls this on every "settings-changed".
    void settings_changed() { signal_policy_changed_.emit(); }

    void schedule_startup();
    void request(HistoryTrim trim, int64_t cutoff);
    // `id` absent: every connection. `done` runs on the main loop.
    void plan_clear(const std::optional<std::string>& id, int64_t cutoff_unix,
                    std::function<void(std::shared_ptr<HistoryClearPlan>)> done);
    void clear_before(const std::optional<std::string>& id, int64_t cutoff,
                      std::function<void(std::string)> done);
    std::string clear_all(const std::string& id);
    void remove_connection_history(const std::string& id);
    bool is_deleted(const std::string& id) const { return deleted_ids_.count(id) > 0; }
    std::string set_years_before(int years, int64_t cutoff);
    void mark_asked();
    void invalidate_checked(const std::string& id) { checked_ids_.erase(id); }
    void check_prompt(const std::string& id,
                      std::function<void(std::shared_ptr<HistoryPromptPlan>)> done);
    bool begin_ask(const std::string& id);
    bool can_ask() const;
    // The "years" property: 1, 2 or 3; anything else is 0 (keep forever).
    int get_years() const;
    static std::string query_phrase(int count);
    static bool is_valid_id(const std::string& id);

    // Exposed for tests and the retention passes.
    static int64_t entry_time(const std::string& name);
    static HistoryRetentionDayScan scan_day(const std::string& path);
    static bool day_scan_is_old(const HistoryRetentionDayScan& scan, int64_t cutoff);
    // Now (UTC) minus `years` calendar years, in Unix seconds.
    static int64_t years_ago(int years);
    bool is_truncating() const { return is_truncating_; }
    // Test hook: pretend the last run started at `microseconds` (real time).
    void set_last_run(int64_t microseconds) { last_run_ = microseconds; }

    // "changed" (connection id) and "policy-changed".
    sigc::signal<void(const std::string&)>& signal_changed() { return signal_changed_; }
    sigc::signal<void()>& signal_policy_changed() { return signal_policy_changed_; }

private:
    using Visitor = std::function<void(const std::string& conn_dir, const std::string& day_dir,
                                       const HistoryRetentionDayScan& scan)>;
    void truncate(int64_t cutoff, HistoryTrim trim);
    std::string trash_conn_dir(const std::string& id, HistoryRetentionEmptyDirMode mode);
    static void run_io(std::function<void()> work, std::function<void()> then);
    static void each_day(const std::string& history_dir, const std::optional<std::string>& id,
                         const Visitor& visitor);
    static void visit_days(const std::string& conn_dir, const Visitor& visitor);
    static std::vector<std::string> child_dirs(const std::string& path);

    std::string history_dir_;
    bool is_truncating_ = false;
    int64_t queued_ = -1;
    int64_t last_run_ = 0;
    bool startup_scheduled_ = false;
    bool is_asking_ = false;
    std::set<std::string> checked_ids_;
    std::set<std::string> checking_ids_;
    std::set<std::string> deleted_ids_;
    sigc::signal<void(const std::string&)> signal_changed_;
    sigc::signal<void()> signal_policy_changed_;
};

} // namespace Ostrel::Services
