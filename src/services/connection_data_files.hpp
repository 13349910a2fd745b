#pragma once

#include "drivers/json_glib_ptr.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Ostrel {
class SQLItem;
}

namespace Ostrel::Models {
class ConnectionGroupModel;
class DriverModel;
class FilterModel;
class ItemOptionModel;
class QueryParamsModel;
class SettingModel;
} // namespace Ostrel::Models

namespace Ostrel::Services {

// The small files that belong to one connection, one table or one editor:
// query parameters, saved filters and view options of a table or view, the
// text of a connection's main query editor, the folded regions of every
// editor and the icons of connection groups.
//
//   <data folder>/query_params.json
//   <data folder>/<connection id>/<schema>.<item>.filter.json
//   <data folder>/<connection id>/<schema>.<item>.option.json
//   <data folder>/<connection id>/<connection id in lower case>.query.sql
//   <data folder>/<connection id>/<selected schema>.query.sql   (read only)
//   <fold-state folder>/query_fold_states.json
//   <settings folder>/<group id in upper case>.png
//
// Connection ids, schema and item names and group ids end up in file and
// folder names, and schema and item names come from the database server.
// Every such part goes through encode_name_part() first, so that no name can
// reach outside its folder; ordinary names are left as they are.
//
// Reading never fails: a missing file is the empty text, an unreadable one
// the empty text and a warning. Files are replaced whole; a failed write
// keeps the previous contents.
class ConnectionDataFiles {
public:
    using Bytes = std::vector<std::uint8_t>;
    using FilterList = std::vector<std::shared_ptr<Models::FilterModel>>;
    using QueryParamsList = std::vector<std::shared_ptr<Models::QueryParamsModel>>;

    // The folders of the setting service. The fold states are read from
    // `fold_state_dir` now (its folder is created when missing) and kept in
    // memory afterwards.
    ConnectionDataFiles(std::string data_dir, std::string settings_dir, std::string fold_state_dir);

    const std::string& data_dir() const { return data_dir_; }
    const std::string& settings_dir() const { return settings_dir_; }
    const std::string& fold_state_dir() const { return fold_state_dir_; }

    // ---- Names ------------------------------------------------------------

    // `part` made safe as (a piece of) one file name: "%", "/", "\\" and NUL
    // become "%25", "%2F", "%5C" and "%00", and a leading "." becomes "%2E"
    // (so "." and ".." cannot name a folder). Every other byte stays.
    static std::string encode_name_part(const std::string& part);
    // The inverse; "%" followed by two hexadecimal digits (either case) is
    // that byte, any other "%" stays as it is.
    static std::string decode_name_part(const std::string& part);

    // <data folder>/<encoded id>, created when missing. Empty (with a
    // warning) for an empty id.
    std::string connection_data_dir(const std::string& connection_id) const;

    // ---- Query parameters (data folder) -----------------------------------

    QueryParamsList load_query_params() const;
    void save_query_params(const QueryParamsList& params) const;
    // The models of a stored envelope; the empty list for an empty text, a
    // syntax error (logged as "Unable to parse the string: %s") or a text
    // without an "objects" array. Elements that are not objects are skipped.
    static QueryParamsList parse_query_params_data(const std::string& text);

    // ---- Filters and view options of a table or view -----------------------

    FilterList load_filters(const std::shared_ptr<SQLItem>& item) const;
    void save_filters(const FilterList& filters, const std::shared_ptr<SQLItem>& item) const;
    // As parse_query_params_data; a syntax error is printed to standard output.
    static FilterList parse_filter_data(const std::string& text);

    // Null when there is no file or it does not hold an object.
    std::shared_ptr<Models::ItemOptionModel> load_item_option(
        const std::shared_ptr<SQLItem>& item) const;
    void save_item_option(const std::shared_ptr<Models::ItemOptionModel>& option,
                          const std::shared_ptr<SQLItem>& item) const;
    static std::shared_ptr<Models::ItemOptionModel> parse_item_option_data(const std::string& text);

    // The path of the file of a table or view ("filter" or "option"); empty
    // when the item has no connection.
    std::string item_file_path(const std::shared_ptr<SQLItem>& item, const char* kind) const;

    // ---- The main query editor of a connection -----------------------------

    // The saved text; when it is empty and the facade has a selected schema,
    // the text of the older file named after that schema.
    std::string load_tmp_sql(const std::shared_ptr<Models::DriverModel>& driver) const;
    void save_tmp_sql(const std::shared_ptr<Models::DriverModel>& driver,
                      const std::string& text) const;
    // The full path of the main editor's file (also its fold-state key).
    std::string tmp_sql_path(const std::shared_ptr<Models::DriverModel>& driver) const;
    // The same for a connection id.
    std::string tmp_sql_path(const std::string& connection_id) const;

    // ---- Fold states -------------------------------------------------------

    std::set<std::string> load_query_folds(const std::string& editor_path) const;
    // Replaces the entry of the path (the folds and "last_access", now) and
    // writes the whole document atomically.
    void save_query_folds(const std::string& editor_path, const std::set<std::string>& folds);

    // ---- Group icons (PNG bytes) --------------------------------------------

    std::string group_icon_path(const Models::ConnectionGroupModel& group) const;
    // The icon's PNG bytes, or nothing without an icon. A file that is not a
    // PNG image is printed as "Error while loading group icon: %s".
    std::optional<Bytes> load_group_icon(const std::shared_ptr<Models::ConnectionGroupModel>& group) const;
    // Stores PNG bytes; other bytes are refused ("Error while saving group
    // icon: %s") and leave any previous icon. True when written.
    bool save_group_icon(const std::shared_ptr<Models::ConnectionGroupModel>& group,
                         const Bytes& png) const;
    void clear_group_icon(const std::shared_ptr<Models::ConnectionGroupModel>& group) const;
    // True when the bytes start like a PNG image (signature and header chunk).
    static bool looks_like_png(const Bytes& bytes);

    // ---- Files of the query page and query states -------------------------

    // The text of the file, the empty text when it is missing.
    static std::string load_file(const std::string& path);
    // Atomic replacement; true when written.
    static bool save_file(const std::string& path, const std::string& text);

    // Adds (once, at the end) or removes the path in the settings' query
    // states, then calls `save` (which writes the settings files).
    static void save_query_state(Models::SettingModel& settings, const std::string& path, bool add,
                                 const std::function<void()>& save);

    // ---- File primitives --------------------------------------------------

    // The text of the file; empty when missing (silently) or when it cannot
    // be read or is not UTF-8 text without NUL bytes (warning).
    static std::string read_text(const std::string& path);
    // Replaces the file atomically, creating its folder; logs and returns
    // false on failure.
    static bool write_text(const std::string& path, const std::string& text);

private:
    std::string item_dir(const std::shared_ptr<SQLItem>& item) const;

    std::string data_dir_;
    std::string settings_dir_;
    std::string fold_state_dir_;
    JsonGlib::ObjectPtr fold_states_;
};

} // namespace Ostrel::Services
