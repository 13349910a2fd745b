#include "services/query_service.hpp"

#include "logger.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "services/history_retention.hpp"

#include <giomm.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostrel::Services {

using Models::FileModel;
using Models::FileType;
using Models::OSTREL_MODELS_FILE_TYPE_FILE;
using Models::OSTREL_MODELS_FILE_TYPE_FOLDER;
using Models::OSTREL_MODELS_FILE_TYPE_ROOT;

namespace {

std::shared_ptr<QueryService>& default_service()
{
    static std::shared_ptr<QueryService> service;
    return service;
}

constexpr const char* MONTHS[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

int month_from_string(const std::string& name)
{
    for (int i = 0; i < 12; ++i)
        if (name == MONTHS[i])
            return i + 1;
    return 0;
}

// Creates `path` with missing parents when nothing exists there.
void create_dir(const std::string& path, int mode = 0755)
{
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        g_mkdir_with_parents(path.c_str(), mode);
}

// Reads all of `text` as a base-10 number within [min, max].
bool read_decimal(const std::string& text, int64_t min, int64_t max, int64_t& out)
{
    if (text.empty())
        return false;
    gint64 value = 0;
    if (!g_ascii_string_to_signed(text.c_str(), 10, min, max, &value, nullptr))
        return false;
    out = value;
    return true;
}

std::string lower(const std::string& text)
{
    gchar* down = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = down ? down : text;
    g_free(down);
    return result;
}

bool ends_with_sql(const std::string& name)
{
    const std::string low = lower(name);
    return low.size() >= 4 && low.compare(low.size() - 4, 4, ".sql") == 0;
}

std::string connection_id_of(const std::shared_ptr<Models::DriverModel>& driver)
{
    if (!driver || !driver->conn || !driver->conn->get_id())
        return {};
    return *driver->conn->get_id();
}

} // namespace

Glib::RefPtr<Glib::Regex> search_regex(const std::string& keyword, const HistorySearchOptions& options)
{
    std::string pattern = options.use_regular_expression ? keyword : std::string(Glib::Regex::escape_string(keyword));
    if (options.match_whole_word)
        pattern = "\\b(?:" + pattern + ")\\b";
    auto flags = Glib::RegexCompileFlags(0);
    if (!options.match_case)
        flags |= Glib::REGEX_CASELESS;
    try {
        return Glib::Regex::create(pattern, flags);
    } catch (const Glib::Error& error) {
        Logger::log_debug("Error: %s", error.what().c_str());
        // An unusable expression is searched for as plain text.
        return Glib::Regex::create(Glib::Regex::escape_string(keyword), flags);
    }
}

namespace {

// The day folders and entries of one history search: compiled keyword.
class HistoryMatcher {
public:
    HistoryMatcher(const std::string& keyword, const HistorySearchOptions& options)
    {
        if (keyword.find_first_not_of(" \t\n\r\f\v") == std::string::npos)
            return;
        regex_ = search_regex(keyword, options);
    }
    bool valid() const { return static_cast<bool>(regex_); }
    bool matches(const std::string& text) const { return regex_->match(text); }

private:
    Glib::RefPtr<Glib::Regex> regex_;
};

} // namespace

QueryService::QueryService(const std::string& home, std::shared_ptr<HistoryRetention> retention)
    : retention_(retention ? std::move(retention) : HistoryRetention::shared())
{
    Gio::init();
    app_dir_ = home + "/" + ".ostrel";
    query_dir_ = app_dir_ + "/queries";
    history_dir_ = app_dir_ + "/history";
    retention_->set_history_dir(history_dir_);
    create_dir(query_dir_);
    create_dir(history_dir_, 0700);
    // History holds every statement the user ran: keep it private.
    g_chmod(history_dir_.c_str(), 0700);
}

std::shared_ptr<QueryService> QueryService::get_default() { return default_service(); }
void QueryService::set_default(std::shared_ptr<QueryService> service)
{
    default_service() = std::move(service);
}

std::string QueryService::connection_dir(const std::string& id) const
{
    if (!HistoryRetention::is_valid_id(id))
        return {};
    return history_dir_ + "/" + id;
}

std::string QueryService::day_folder_name(int year, int month, int day)
{
    char text[64];
    snprintf(text, sizeof text, "%s %d, %d", (month >= 1 && month <= 12) ? MONTHS[month - 1] : "",
             day, year);
    return text;
}

// ---- History ------------------------------------------------------------------

void QueryService::save_history(const std::shared_ptr<Models::DriverModel>& driver,
                                const std::string& content)
{
    save_history(connection_id_of(driver), content);
}

void QueryService::save_history(const std::string& id, const std::string& content)
{
    if (retention_->is_deleted(id))
        return;
    const std::string conn_dir = connection_dir(id);
    if (conn_dir.empty()) {
        Logger::log_debug("Error: %s", "The connection id cannot name a history folder");
        return;
    }
    GDateTime* now = g_date_time_new_now_local();
    const std::string day_dir =
        conn_dir + "/" +
        day_folder_name(g_date_time_get_year(now), g_date_time_get_month(now),
                        g_date_time_get_day_of_month(now));
    int64_t stem = g_date_time_to_unix(now) * 1000 + g_date_time_get_microsecond(now) / 1000;
    g_date_time_unref(now);

    if (g_mkdir_with_parents(day_dir.c_str(), 0700) != 0) {
        const int err = errno;
        printf("Error: %s\n", g_strerror(err));
    } else {
        g_chmod(conn_dir.c_str(), 0700);
        g_chmod(day_dir.c_str(), 0700);
        // A run in the same millisecond as an earlier one takes the next free
        // millisecond, so both entries stay and keep their order.
        for (int attempt = 0; attempt < 1000; ++attempt, ++stem) {
            const std::string path = day_dir + "/" + std::to_string(stem) + ".sql";
            const int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                printf("Error: %s\n", g_strerror(errno));
                break;
            }
            size_t written = 0;
            bool ok = true;
            while (written < content.size()) {
                const ssize_t n = write(fd, content.data() + written, content.size() - written);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    printf("Error: %s\n", g_strerror(errno));
                    ok = false;
                    break;
                }
                written += static_cast<size_t>(n);
            }
            close(fd);
            if (!ok)
                g_unlink(path.c_str());
            break;
        }
    }
    retention_->invalidate_checked(id);
}

QueryService::FileModelPtr QueryService::get_history_root(
    const std::shared_ptr<Models::DriverModel>& driver) const
{
    return get_history_root(connection_id_of(driver));
}

QueryService::FileModelPtr QueryService::get_history_root(const std::string& id) const
{
    // An id that cannot name a folder gets a root without a path, which
    // lists as empty.
    return FileModel::create(OSTREL_MODELS_FILE_TYPE_ROOT, connection_dir(id), "", "root", "", 0);
}

QueryService::FileModelList QueryService::get_items_folder(const FileModel& item, bool load_prefix,
                                                           const std::string& sort_key) const
{
    FileModelList nodes;
    if (item.get_kind() == OSTREL_MODELS_FILE_TYPE_FILE || item.get_path().empty())
        return nodes;
    try {
        auto folder = Gio::File::create_for_path(item.get_path());
        auto enumerator = folder->enumerate_children("standard::name,standard::type,time::changed",
                                                     Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
        while (auto info = enumerator->next_file()) {
            const std::string name = info->get_name();
            const std::string path = item.get_path() + "/" + name;
            const FileType kind = info->get_file_type() == Gio::FILE_TYPE_DIRECTORY
                                      ? OSTREL_MODELS_FILE_TYPE_FOLDER
                                      : OSTREL_MODELS_FILE_TYPE_FILE;
            uint64_t creation = info->get_attribute_uint64("time::changed");
            if (sort_key == "changed")
                creation = history_sort_time(kind, name, creation);
            std::string prefix;
            if (kind == OSTREL_MODELS_FILE_TYPE_FILE && load_prefix)
                prefix = prefix_char(path, 100);
            nodes.push_back(FileModel::create(kind, path, parse_date(name), name, prefix, creation));
        }
    } catch (const Glib::Error& error) {
        // An unreadable folder lists as empty. A shared folder stays in the
        // settings: it may only be unmounted for now.
        Logger::log_debug("Error while getting item folder: %s", error.what().c_str());
    }

    if (sort_key == "name") {
        std::stable_sort(nodes.begin(), nodes.end(), [](const FileModelPtr& a, const FileModelPtr& b) {
            const bool a_folder = a->get_kind() == OSTREL_MODELS_FILE_TYPE_FOLDER;
            const bool b_folder = b->get_kind() == OSTREL_MODELS_FILE_TYPE_FOLDER;
            if (a_folder != b_folder)
                return a_folder;
            return lower(a->get_name()) < lower(b->get_name());
        });
    } else if (sort_key == "changed") {
        nodes = sorted_history(nodes);
    }
    return nodes;
}

bool QueryService::folder_has_items(const std::string& path)
{
    try {
        auto enumerator = Gio::File::create_for_path(path)->enumerate_children(
            "standard::name", Gio::FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
        return static_cast<bool>(enumerator->next_file());
    } catch (const Glib::Error&) {
        return false;
    }
}

uint64_t QueryService::history_sort_time(FileType kind, const std::string& name, uint64_t fallback)
{
    if (kind == OSTREL_MODELS_FILE_TYPE_FILE) {
        std::string stem = name;
        if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".sql") == 0)
            stem.resize(stem.size() - 4);
        int64_t value = 0;
        if (stem.size() >= 10 && stem.size() <= 13 &&
            read_decimal(stem, INT64_MIN, INT64_MAX, value) && value > 0)
            return static_cast<uint64_t>(stem.size() == 13 ? value / 1000 : value);
        return fallback;
    }

    int64_t year = 0, month = 0, day = 0;
    gchar** dashed = g_strsplit(name.c_str(), "-", -1);
    const bool iso = g_strv_length(dashed) == 3 && strlen(dashed[0]) == 4 && strlen(dashed[1]) == 2 &&
                     strlen(dashed[2]) == 2 && read_decimal(dashed[0], INT64_MIN, INT64_MAX, year) &&
                     read_decimal(dashed[1], INT64_MIN, INT64_MAX, month) &&
                     read_decimal(dashed[2], INT64_MIN, INT64_MAX, day);
    g_strfreev(dashed);
    if (!iso) {
        gchar** parts = g_strsplit(name.c_str(), " ", -1);
        bool ok = g_strv_length(parts) == 3;
        if (ok) {
            const std::string middle = parts[1];
            ok = !middle.empty() && middle.back() == ',';
            if (ok) {
                month = month_from_string(parts[0]);
                ok = read_decimal(middle.substr(0, middle.size() - 1), INT64_MIN, INT64_MAX, day) &&
                     read_decimal(parts[2], INT64_MIN, INT64_MAX, year);
            }
        }
        g_strfreev(parts);
        if (!ok)
            return fallback;
    }
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 ||
        !g_date_valid_dmy(static_cast<GDateDay>(day), static_cast<GDateMonth>(month),
                          static_cast<GDateYear>(year)))
        return fallback;
    GDateTime* midnight = g_date_time_new_utc(static_cast<int>(year), static_cast<int>(month),
                                              static_cast<int>(day), 0, 0, 0);
    if (!midnight)
        return fallback;
    const int64_t unix_time = g_date_time_to_unix(midnight);
    g_date_time_unref(midnight);
    return static_cast<uint64_t>(unix_time);
}

int QueryService::compare_history_items(const FileModel& l, const FileModel& r)
{
    if (l.get_creation() != r.get_creation())
        return l.get_creation() > r.get_creation() ? -1 : 1;
    const int order = l.get_name().compare(r.get_name());
    return order > 0 ? -1 : (order < 0 ? 1 : 0);
}

QueryService::FileModelList QueryService::sorted_history(const FileModelList& nodes)
{
    if (nodes.size() <= 1)
        return nodes;
    FileModelList sorted = nodes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const FileModelPtr& a, const FileModelPtr& b) {
        return compare_history_items(*a, *b) < 0;
    });
    return sorted;
}

void QueryService::sort_history_tree(FileModel& root)
{
    if (!root.children)
        return;
    root.children = sorted_history(*root.children);
    for (auto& child : *root.children)
        if (child->children)
            child->children = sorted_history(*child->children);
}

std::string QueryService::parse_date(const std::string& name)
{
    const std::string part = name.substr(0, name.find('.'));
    if (part.empty())
        return part;
    gchar* end = nullptr;
    errno = 0;
    gint64 value = g_ascii_strtoll(part.c_str(), &end, 0);
    if (errno != 0 || end == part.c_str() || *end != '\0')
        return part;
    if (part.size() == 13)
        value /= 1000;
    GDateTime* local = g_date_time_new_from_unix_local(value);
    if (!local)
        return part;
    gchar* text = g_date_time_format(local, g_date_time_get_hour(local) > 11 ? "%I:%M:%S PM"
                                                                              : "%I:%M:%S AM");
    g_date_time_unref(local);
    std::string result = text ? text : part;
    g_free(text);
    return result;
}

std::string QueryService::prefix_char(const std::string& path, int limit)
{
    FILE* file = g_fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string bytes;
    while (static_cast<int>(bytes.size()) < limit) {
        const int c = fgetc(file);
        if (c == EOF || c == 0)
            break;
        bytes.push_back(static_cast<char>(c));
    }
    fclose(file);
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string result = valid;
    g_free(valid);
    return result;
}

// ---- Saved query files --------------------------------------------------------

QueryService::FileModelPtr QueryService::get_query_root() const
{
    auto root = FileModel::create(OSTREL_MODELS_FILE_TYPE_ROOT, query_dir_, "", "root", "", 0);
    root->is_expanded = true;
    return root;
}

QueryService::FileModelList QueryService::find_all_files(const FileModel& root)
{
    FileModelList files;
    if (!root.children)
        return files;
    for (const auto& child : *root.children) {
        if (child->get_kind() == OSTREL_MODELS_FILE_TYPE_FILE) {
            files.push_back(child);
        } else {
            auto below = find_all_files(*child);
            files.insert(files.end(), below.begin(), below.end());
        }
    }
    return files;
}

QueryService::FileModelList QueryService::find_all_folders(const FileModel& root)
{
    FileModelList folders;
    if (!root.children)
        return folders;
    for (const auto& child : *root.children) {
        if (child->get_kind() != OSTREL_MODELS_FILE_TYPE_FOLDER)
            continue;
        folders.push_back(child);
        auto below = find_all_folders(*child);
        folders.insert(folders.end(), below.begin(), below.end());
    }
    return folders;
}

QueryService::FileModelList QueryService::find_all_files_in_shared_folders() const
{
    FileModelList files;
    for (const auto& path : shared_folder_paths()) {
        auto root = FileModel::create(OSTREL_MODELS_FILE_TYPE_ROOT, path, "", "root", "", 0);
        root->is_virtual = true;
        root->is_shared = true;
        root->children = get_items_folder(*root, false, "name");
        auto found = find_all_files(*root);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

std::string QueryService::create_folder(const FileModel& folder, const std::string& name) const
{
    const std::string target = folder.get_path() + "/" + name;
    auto file = Gio::File::create_for_path(target);
    if (file->query_exists())
        return {};
    try {
        file->make_directory_with_parents();
    } catch (const Glib::Error& error) {
        return error.what();
    }
    return {};
}

std::string QueryService::create_file(const FileModel& folder, const std::string& name) const
{
    std::string target = folder.get_path() + "/" + name;
    if (!ends_with_sql(name))
        target += ".sql";
    auto file = Gio::File::create_for_path(target);
    try {
        if (!file->query_exists())
            create_dir(folder.get_path());
        file->create_file()->close();
    } catch (const Glib::Error& error) {
        return error.what();
    }
    return file->query_exists() ? std::string() : std::string("Could not create file");
}

std::string QueryService::rename_file(const FileModel& node, const std::string& name) const
{
    std::string new_name = name;
    if (node.get_kind() == OSTREL_MODELS_FILE_TYPE_FILE && !ends_with_sql(name))
        new_name += ".sql";
    auto source = Gio::File::create_for_path(node.get_path());
    auto parent = source->get_parent();
    if (!parent || node.get_path().empty())
        return "Could not rename this item";
    try {
        source->move(Gio::File::create_for_path(parent->get_path() + "/" + new_name),
                     Gio::FILE_COPY_ALL_METADATA | Gio::FILE_COPY_NOFOLLOW_SYMLINKS);
    } catch (const Glib::Error& error) {
        return error.what();
    }
    return {};
}

std::string QueryService::trash_file(const FileModel& node) const
{
    if (node.is_virtual)
        return "Unable to do this action!";
    if (node.get_path().empty())
        return "Unable to do this action!";
    try {
        Gio::File::create_for_path(node.get_path())->trash();
    } catch (const Glib::Error& error) {
        return error.what();
    }
    return {};
}

// ---- History search -----------------------------------------------------------

QueryService::FileModelPtr QueryService::search_for_history(
    const std::shared_ptr<Models::DriverModel>& driver, const std::string& keyword,
    const HistorySearchOptions& options) const
{
    return search_for_history(connection_id_of(driver), keyword, options);
}

QueryService::FileModelPtr QueryService::search_for_history(const std::string& id,
                                                            const std::string& keyword,
                                                            const HistorySearchOptions& options) const
{
    const std::string folder = connection_dir(id);
    auto root = FileModel::create(OSTREL_MODELS_FILE_TYPE_ROOT, folder, "", "root", "", 0);
    root->children = FileModelList{};
    if (folder.empty() || !g_file_test(folder.c_str(), G_FILE_TEST_EXISTS))
        return root;
    std::map<std::string, FileModelPtr> days;

    if (options.any()) {
        HistoryMatcher matcher(keyword, options);
        if (!matcher.valid())
            return get_history_root(id);
        std::vector<std::string> paths;
        collect_files(folder, paths);
        for (const auto& path : paths) {
            gchar* data = nullptr;
            gsize length = 0;
            if (!g_file_get_contents(path.c_str(), &data, &length, nullptr))
                continue;
            gchar* valid = g_utf8_make_valid(data, static_cast<gssize>(length));
            g_free(data);
            const bool hit = matcher.matches(valid);
            g_free(valid);
            if (hit)
                add_history_file(*root, days, path);
        }
        sort_history_tree(*root);
        return root;
    }

    // grep gets the keyword as one argument after "--": never an option,
    // never seen by a shell.
    std::vector<std::string> argv = {"grep", "-i", "-l", "-r", "--", keyword, folder};
    std::string out;
    int status = 0;
    try {
        Glib::spawn_sync("/", argv, Glib::SPAWN_SEARCH_PATH, {}, &out, nullptr, &status);
    } catch (const Glib::Error& error) {
        Logger::log_debug("Error: %s", error.what().c_str());
        return root;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        size_t start = 0;
        while (start <= out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            const std::string line = out.substr(start, end - start);
            if (line.compare(0, folder.size() + 1, folder + "/") == 0)
                add_history_file(*root, days, line);
            start = end + 1;
        }
    }
    sort_history_tree(*root);
    return root;
}

void QueryService::collect_files(const std::string& folder, std::vector<std::string>& list)
{
    GError* error = nullptr;
    GDir* dir = g_dir_open(folder.c_str(), 0, &error);
    if (!dir) {
        Logger::log_debug("Error: %s", error->message);
        g_error_free(error);
        return;
    }
    while (const gchar* name = g_dir_read_name(dir)) {
        const std::string path = folder + "/" + name;
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
            collect_files(path, list);
        else if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
            list.push_back(path);
    }
    g_dir_close(dir);
}

void QueryService::add_history_file(FileModel& root, std::map<std::string, FileModelPtr>& days,
                                    const std::string& path)
{
    gchar* base = g_path_get_basename(path.c_str());
    gchar* parent = g_path_get_dirname(path.c_str());
    const std::string base_name = base;
    const std::string day_path = parent;
    g_free(base);
    g_free(parent);
    std::string name = base_name;
    for (size_t at; (at = name.find(".sql")) != std::string::npos;)
        name.erase(at, 4);

    auto found = days.find(day_path);
    if (found == days.end()) {
        gchar* day_base = g_path_get_basename(day_path.c_str());
        const std::string day_name = day_base;
        g_free(day_base);
        auto day = FileModel::create(OSTREL_MODELS_FILE_TYPE_FOLDER, day_path, "", day_name, "",
                                     history_sort_time(OSTREL_MODELS_FILE_TYPE_FOLDER, day_name, 0));
        day->children = FileModelList{};
        if (!root.children)
            root.children = FileModelList{};
        root.children->push_back(day);
        found = days.emplace(day_path, day).first;
    }
    found->second->children->push_back(
        FileModel::create(OSTREL_MODELS_FILE_TYPE_FILE, path, parse_date(name), name,
                          prefix_char(path, 100),
                          history_sort_time(OSTREL_MODELS_FILE_TYPE_FILE, base_name, 0)));
}

} // namespace Ostrel::Services
