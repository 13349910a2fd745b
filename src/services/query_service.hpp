#pragma once

#include "models/file_model.hpp"

#include <glibmm/regex.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Models {
class DriverModel;
}

namespace Ostrel::Services {

class HistoryRetention;

// Options of a history search: any of them on makes the search read every
// entry itself instead of running grep.
struct HistorySearchOptions {
    bool match_case = false;
    bool match_whole_word = false;
    bool use_regular_expression = false;
    bool any() const { return match_case || match_whole_word || use_regular_expression; }
};

// The expression that `options` make of `keyword`: a plain keyword is
// escaped, a whole word is bounded, case is ignored unless matched; an
// unusable regular expression is searched for as plain text.
Glib::RefPtr<Glib::Regex> search_regex(const std::string& keyword, const HistorySearchOptions& options);

// Owner of the two folders of query files under "~/.ostrel": the saved
// query files ("queries", plus the user's shared folders) and the query
// history ("history": one folder per connection, one per day, one file per
// run). Lists folders as file-tree nodes for the sidebar trees and performs
// their file operations; operations that change files return the empty text
// on success and otherwise the message for the user.
class QueryService {
public:
    using FileModelPtr = Models::FileModelPtr;
    using FileModelList = Models::FileModelList;

    // Creates "<home>/.ostrel/queries" and "<home>/.ostrel/history" when
    // missing; the history folder is private to the user. `retention`
    // defaults to the process-wide retention service.
    explicit QueryService(const std::string& home,
                          std::shared_ptr<HistoryRetention> retention = nullptr);

    // The process-wide service that file nodes list through.
    static std::shared_ptr<QueryService> get_default();
    static void set_default(std::shared_ptr<QueryService> service);

    // The settings' "shared-folder-paths"; wired by the application.
    std::function<std::vector<std::string>()> shared_folder_paths = [] {
        return std::vector<std::string>{};
    };

    const std::string& get_app_dir() const { return app_dir_; }
    const std::string& get_history_dir() const { return history_dir_; }
    const std::string& get_query_dir() const { return query_dir_; }
    HistoryRetention& retention() const { return *retention_; }

    // ---- History ----------------------------------------------------------
    // Writes `content` as a new entry of the facade's connection. Entries of
    // the same millisecond never replace each other.
    void save_history(const std::shared_ptr<Models::DriverModel>& driver, const std::string& content);
    void save_history(const std::string& connection_id, const std::string& content);
    FileModelPtr get_history_root(const std::shared_ptr<Models::DriverModel>& driver) const;
    FileModelPtr get_history_root(const std::string& connection_id) const;
    // The listing of the item's folder, ordered by "name", "changed" or, for
    // any other key, as read.
    FileModelList get_items_folder(const Models::FileModel& item, bool load_prefix,
                                   const std::string& sort_key) const;
    static bool folder_has_items(const std::string& path);
    static uint64_t history_sort_time(Models::FileType kind, const std::string& name,
                                      uint64_t fallback);
    static int compare_history_items(const Models::FileModel& l, const Models::FileModel& r);
    static FileModelList sorted_history(const FileModelList& nodes);
    static void sort_history_tree(Models::FileModel& root);
    // The time of day an entry's name stands for ("10:13:20 PM"), or the
    // part of the name before its first ".".
    static std::string parse_date(const std::string& name);
    // The first `limit` bytes of a file up to a zero byte, as valid UTF-8.
    static std::string prefix_char(const std::string& path, int limit);
    // The folder name of a local date: "March 5, 2025".
    static std::string day_folder_name(int year, int month, int day);

    // ---- Saved query files ------------------------------------------------
    FileModelPtr get_query_root() const;
    static FileModelList find_all_files(const Models::FileModel& root);
    static FileModelList find_all_folders(const Models::FileModel& root);
    FileModelList find_all_files_in_shared_folders() const;
    std::string create_folder(const Models::FileModel& folder, const std::string& name) const;
    std::string create_file(const Models::FileModel& folder, const std::string& name) const;
    std::string rename_file(const Models::FileModel& node, const std::string& name) const;
    std::string trash_file(const Models::FileModel& node) const;

    // ---- History search -----------------------------------------------------
    FileModelPtr search_for_history(const std::shared_ptr<Models::DriverModel>& driver,
                                    const std::string& keyword,
                                    const HistorySearchOptions& options) const;
    FileModelPtr search_for_history(const std::string& connection_id, const std::string& keyword,
                                    const HistorySearchOptions& options) const;
    static void collect_files(const std::string& folder, std::vector<std::string>& list);
    static void add_history_file(Models::FileModel& root,
                                 std::map<std::string, FileModelPtr>& days,
                                 const std::string& path);

private:
    // The connection's history folder; empty for an id that could leave the
    // history folder ("", ".", "..", or with "/" or a zero byte).
    std::string connection_dir(const std::string& id) const;

    std::string app_dir_;
    std::string history_dir_;
    std::string query_dir_;
    std::shared_ptr<HistoryRetention> retention_;
};

} // namespace Ostrel::Services
