#include "services/setting_service.hpp"

#include "services/connection_data_files.hpp"

#include "logger.hpp"
#include "resource_bundle.hpp"
#include "services/password_secret_store.hpp"
#include "services/rn_cryptor_v3.hpp"
#include "services/theme_catalog.hpp"

#include <gio/gio.h>
#include <giomm/error.h>
#include <giomm/file.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <set>

namespace Ostrel::Services {

using Models::ConnectionGroupModel;
using Models::ConnectionModel;
using Models::ConnectionTagModel;
using Models::SettingModel;

namespace {

constexpr const char* settings_file = "settings.json";
constexpr const char* connections_file = "connections.json";
constexpr const char* groups_file = "connection_groups.json";
constexpr const char* keymap_file = "keymap.json";

constexpr const char* light_default_color = "rgb(248,248,248)";
constexpr const char* dark_default_color = "rgb(104,107,111)";

constexpr std::size_t read_chunk_size = 8192;
constexpr gsize map_size_limit = gsize{2147483648u};

std::shared_ptr<SettingService>& global_instance()
{
    static std::shared_ptr<SettingService> instance;
    return instance;
}

bool is_empty(const std::optional<std::string>& text)
{
    return !text || text->empty();
}

std::string text_or_empty(const std::optional<std::string>& text)
{
    return text ? *text : std::string();
}

[[noreturn]] void throw_unsupported_text()
{
    throw Gio::Error(Gio::Error::INVALID_DATA, "Unsupported text format");
}

// True when the bytes hold no zero byte and are valid UTF-8.
bool is_text(const char* data, std::size_t size)
{
    if (size && std::memchr(data, 0, size))
        return false;
    return g_utf8_validate_len(data, size, nullptr);
}

// True when the content-type guess of the bytes is certain and no kind of
// plain text.
bool is_certainly_not_text(const char* data, std::size_t size)
{
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(data), size, &uncertain);
    bool refused = !uncertain && !g_content_type_is_a(type, "text/plain");
    g_free(type);
    return refused;
}

// Stable sort of root entries (no "group-id") ahead of nested ones.
template <typename List>
void sort_root_first(List& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return is_empty(a->get_group_id()) && !is_empty(b->get_group_id());
    });
}

// Byte-wise comparison with an absent text before every present one.
int compare_texts(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return a->compare(*b);
}

int compare_connections(const ConnectionModel& a, const ConnectionModel& b, ConnectionSort sort)
{
    switch (sort) {
    case CONNECTION_SORT_TAG:
        return compare_texts(a.get_tag(), b.get_tag());
    case CONNECTION_SORT_NAME:
        return compare_texts(a.get_name(), b.get_name());
    case CONNECTION_SORT_DRIVER:
        return compare_texts(a.get_db_driver(), b.get_db_driver());
    }
    return 0;
}

std::vector<std::string> deduplicate(const std::vector<std::string>& list)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& item : list)
        if (seen.insert(item).second)
            out.push_back(item);
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string casefold(const std::string& text)
{
    gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = folded ? folded : "";
    g_free(folded);
    return out;
}

std::string local_time_stamp()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
    return buffer;
}

struct DefaultTag {
    const char* name;
    const char* color;
};
constexpr DefaultTag default_tags[] = {
    {"local", "#6BD45F"},       {"testing", "#F2A33C"},    {"staging", "#3B82F7"},
    {"development", "#83D1CE"}, {"production", "#EB5545"},
};
constexpr const char* custom_tag_color = "#8E8E93";

// The position of `entry` among its siblings: the root entries (`roots()`)
// when it is in no group, else the ids its group lists (`listed(group)`);
// -1 when it is not among them.
template <class Entry, class Roots, class Listed>
int sibling_index(const SettingService& service, const Entry& entry, Roots roots, Listed listed)
{
    if (is_empty(entry.get_group_id())) {
        const auto siblings = roots();
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i]->equals(entry))
                return static_cast<int>(i);
        return -1;
    }
    auto group = service.get_group(*entry.get_group_id());
    if (!group || !listed(*group) || !entry.get_id())
        return -1;
    const auto& ids = *listed(*group);
    auto it = std::find(ids.begin(), ids.end(), *entry.get_id());
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

// The editor's language definitions, copied from the resource bundle into
// the data folder (on the language manager's search path) at every start.
constexpr const char* language_files[] = {"custom-sql.lang", "def.lang", "qx-document-json.lang", "language.rng",
                                          "language2.rng"};

} // namespace

// ---- Construction ----------------------------------------------------------

SettingService::SettingService(const std::string& dir, Options options) : options_(std::move(options))
{
    app_dir_ = dir + "/" + ".ostrel";
    setting_dir_ = app_dir_ + "/settings";
    data_dir_ = app_dir_ + "/data";
    theme_repository_dir_ = app_dir_ + "/themes";
    std::string cache = options_.cache_dir;
    if (cache.empty()) {
        std::string xdg = Glib::getenv("XDG_CACHE_HOME");
        cache = xdg.empty() ? Glib::build_filename(dir, ".cache") : xdg;
    }
    fold_state_dir_ = Glib::build_filename(cache, "ostrel");
}

SettingService::~SettingService()
{
    for (auto& hook : model_hooks_)
        hook.disconnect();
    appearance_connection_.disconnect();
    if (system_theme_apply_id_)
        g_source_remove(system_theme_apply_id_);
}

std::shared_ptr<SettingService> SettingService::create(const std::string& dir, Options options)
{
    std::shared_ptr<SettingService> service(new SettingService(dir, std::move(options)));
    service->load();
    return service;
}

std::shared_ptr<SettingService> SettingService::instance()
{
    return global_instance();
}

void SettingService::set_instance(std::shared_ptr<SettingService> service)
{
    global_instance() = std::move(service);
}

void SettingService::load()
{
    create_dir(setting_dir_);
    create_dir(data_dir_);
    // The fold states themselves are read by the per-connection data files.
    create_dir(fold_state_dir_);

    theme_service = std::make_shared<ThemeService>();
    theme_service->read_system_preference();
    reload_theme_repositories();

    parse_setting_data(read_store_file(settings_file));
    theme_service->resolve_dark(*settings);

    set_instance(shared_from_this());
    connect_model_hooks();
    if (!options_.secret_store)
        options_.secret_store = std::make_shared<PasswordSecretStore>(std::make_shared<PasswordService>());
    ConnectionModel::set_secret_store(options_.secret_store);

    parse_group_data(read_store_file(groups_file));
    parse_connection_data(read_store_file(connections_file));
    sort_root_groups_and_connections();
    cleanup_data();
    color_scheme_service = std::make_shared<ColorSchemeService>(setting_dir_);

    is_loaded_ = true;
    init_color_schemes();
    save();
}

void SettingService::connect_model_hooks()
{
    std::weak_ptr<SettingService> weak = weak_from_this();
    // The models ask "the" setting service: only the process-wide one acts.
    auto acting = [weak]() -> std::shared_ptr<SettingService> {
        auto self = weak.lock();
        return self && instance() == self ? self : nullptr;
    };
    model_hooks_.push_back(ConnectionModel::signal_save_requested().connect(
        [acting](const ConnectionPtr& connection) {
            if (auto self = acting())
                self->on_connection_save_requested(connection);
        }));
    model_hooks_.push_back(ConnectionModel::signal_destroyed().connect(
        [acting](const ConnectionPtr& connection) {
            if (auto self = acting())
                self->on_connection_destroyed(connection);
        }));
    model_hooks_.push_back(ConnectionGroupModel::signal_save_requested().connect(
        [acting](const GroupPtr& group) {
            if (auto self = acting())
                self->on_group_save_requested(group);
        }));
}

bool SettingService::on_connection_save_requested(const ConnectionPtr& connection)
{
    if (!connection)
        return false;
    bool listed = false;
    for (auto& entry : connections) {
        if (entry->equals(*connection)) {
            entry = connection;
            listed = true;
            break;
        }
    }
    if (!listed) {
        // Nothing would be written: say so instead of announcing an update.
        Logger::log_error("Cannot save the connection \"%s\": it is not one of the saved connections",
                          connection->get_name().value_or("").c_str());
        return false;
    }
    save();
    last_edited_connection = connection;
    signal_connection_updated_.emit(connection);
    return true;
}

void SettingService::on_connection_destroyed(const ConnectionPtr&)
{
    save();
}

void SettingService::on_group_save_requested(const GroupPtr&)
{
    save();
}

// ---- Properties ------------------------------------------------------------

void SettingService::set_limit_results(int32_t value)
{
    if (limit_results_ == value)
        return;
    limit_results_ = value;
    signal_notify_.emit("limit-results");
}

void SettingService::set_theme_name(std::optional<std::string> value)
{
    if (theme_name_ == value)
        return;
    theme_name_ = std::move(value);
    signal_notify_.emit("theme-name");
}

void SettingService::set_schema_level(int32_t value)
{
    if (schema_level_ == value)
        return;
    schema_level_ = value;
    signal_notify_.emit("schema-level");
}

// ---- Lookups ---------------------------------------------------------------

SettingService::ConnectionPtr SettingService::get_connection(const std::string& id) const
{
    for (const auto& connection : connections)
        if (connection->get_id() == id)
            return connection;
    return nullptr;
}

SettingService::GroupPtr SettingService::get_group(const std::string& id) const
{
    for (const auto& group : groups)
        if (group->get_id() == id)
            return group;
    return nullptr;
}

int SettingService::get_index_of_connection(const ConnectionPtr& connection) const
{
    if (!connection) {
        g_warning("SettingService::get_index_of_connection: no connection given.");
        return 0;
    }
    return sibling_index(*this, *connection, [this] { return get_root_connections(); },
                         [](const ConnectionGroupModel& group) -> const auto& { return group.get_connections(); });
}

int SettingService::get_index_of_group(const GroupPtr& group) const
{
    if (!group) {
        g_warning("SettingService::get_index_of_group: no group given.");
        return 0;
    }
    return sibling_index(*this, *group, [this] { return get_root_groups(); },
                         [](const ConnectionGroupModel& parent) -> const auto& { return parent.get_groups(); });
}

// ---- Restoring defaults ----------------------------------------------------

void SettingService::restore_defaults()
{
    std::shared_ptr<SettingModel> kept = settings;
    settings = SettingModel::get_defaults();

    if (kept->get_themes()) {
        auto themes = ThemeCatalog::copy_tables(settings->get_themes());
        for (const auto& [id, entry] : *kept->get_themes())
            if (!ThemeCatalog::is_system(id))
                (*themes)[id] = entry;
        settings->set_themes(themes);
    }
    settings->set_mcp_server_enabled(kept->get_mcp_server_enabled());
    settings->set_mcp_server_port(kept->get_mcp_server_port());
    settings->set_mcp_allow_remote_connections(kept->get_mcp_allow_remote_connections());
    settings->set_mcp_enable_query_approval(kept->get_mcp_enable_query_approval());
    settings->set_mcp_auto_generate_token(kept->get_mcp_auto_generate_token());
    settings->set_connection_tags(kept->get_connection_tags());
    settings->set_connection_tag_order(kept->get_connection_tag_order());
    settings->set_history_keep_years(kept->get_history_keep_years());
    settings->set_history_retention_prompted(kept->get_history_retention_prompted());

    delete_keymap();
    save_settings();

    signal_settings_changed_.emit();
    signal_estimated_row_count_settings_changed_.emit();
    apply_theme(OSTREL_SERVICES_THEME_REFRESH_FORCE);
    signal_progress_bar_style_changed_.emit();
    signal_editor_show_invisibles_changed_.emit();
    signal_connection_tags_changed_.emit();
}

// ---- The three files of the settings folder --------------------------------

std::string SettingService::kept_aside_name(const std::string& folder, const std::string& name)
{
    std::string base = name + ".unreadable-" + local_time_stamp();
    std::string candidate = base;
    for (int n = 2; Glib::file_test(folder + "/" + candidate, Glib::FILE_TEST_EXISTS); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

bool SettingService::keep_aside(const std::string& name, const std::string& reason)
{
    std::string from = setting_dir_ + "/" + name;
    std::string aside = kept_aside_name(setting_dir_, name);
    std::string to = setting_dir_ + "/" + aside;
    if (g_rename(from.c_str(), to.c_str()) == 0) {
        std::printf("The file %s could not be used (%s). It was kept as %s; "
                    "the program starts without its contents.\n",
                    from.c_str(), reason.c_str(), to.c_str());
        return true;
    }
    int saved_errno = errno;
    std::printf("The file %s could not be used (%s) and could not be kept aside (%s). "
                "It will not be overwritten while the program runs.\n",
                from.c_str(), reason.c_str(), g_strerror(saved_errno));
    if (!contains(protected_files_, name))
        protected_files_.push_back(name);
    return false;
}

std::string SettingService::read_store_file(const std::string& name)
{
    std::string path = setting_dir_ + "/" + name;
    Logger::log_debug("full path to read: %s", path.c_str());
    try {
        return read_text_file(path);
    } catch (const Glib::Error& e) {
        if (e.domain() == G_IO_ERROR && e.code() == G_IO_ERROR_NOT_FOUND)
            return {};
        g_warning("Unable to read %s: %s", path.c_str(), e.what().c_str());
        keep_aside(name, e.what().raw());
        return {};
    }
}

void SettingService::parse_setting_data(const std::string& text)
{
    legacy_theme_id_.reset();
    if (text.empty()) {
        settings = SettingModel::create();
        return;
    }
    std::string error;
    auto parser = JsonGlib::parse(text, &error);
    if (!parser) {
        std::printf("Unable to parse the string: %s\n", error.c_str());
        keep_aside(settings_file, error);
        settings = SettingModel::create();
        return;
    }
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
        keep_aside(settings_file, "the file holds no JSON object");
        settings = SettingModel::create();
        return;
    }
    settings = SettingModel::from_json_object(json_node_get_object(root));
    if (!settings)
        settings = SettingModel::create();
    legacy_theme_id_ = read_legacy_theme(root);
}

std::optional<std::string> SettingService::read_legacy_theme(JsonNode* root)
{
    if (!root || !JSON_NODE_HOLDS_OBJECT(root))
        return std::nullopt;
    JsonObject* object = json_node_get_object(root);
    JsonNode* member = json_object_get_member(object, "theme");
    if (!member || !JSON_NODE_HOLDS_VALUE(member))
        return std::nullopt;
    std::string value;
    if (json_node_get_value_type(member) == G_TYPE_STRING)
        value = json_node_get_string(member) ? json_node_get_string(member) : "";
    else
        value = std::to_string(json_node_get_int(member));
    if (value == "1" || value == "light")
        return std::string("Light");
    if (value == "2" || value == "dark")
        return std::string("Dark");
    return std::string("Auto");
}

namespace {

// The connections and groups files as a start of the program read and parsed
// them ahead, on a thread of their own (preload_store_files).
struct PreparsedFile {
    std::string text;
    JsonGlib::ParserPtr parser;
    std::string error;
};
std::mutex preparsed_mutex;
// The thread's result until the first file is asked for; then the files not
// yet taken.
std::future<std::vector<PreparsedFile>> preparsing;
std::vector<PreparsedFile> preparsed_files;

// The parse of `text` made ahead, if one was made of exactly this text.
std::optional<PreparsedFile> take_preparsed(const std::string& text)
{
    std::lock_guard<std::mutex> lock(preparsed_mutex);
    if (preparsing.valid())
        preparsed_files = preparsing.get();
    for (auto it = preparsed_files.begin(); it != preparsed_files.end(); ++it) {
        if (it->text != text)
            continue;
        PreparsedFile found = std::move(*it);
        preparsed_files.erase(it);
        return found;
    }
    return std::nullopt;
}

// The elements of the member "objects" of a list file. Returns false when the
// text holds something else than such a file (the caller keeps it aside);
// `error` then says what.
bool list_file_elements(const std::string& text, JsonGlib::ParserPtr& parser,
                        std::vector<JsonNode*>& elements, std::string& error, bool& parse_failed)
{
    parse_failed = false;
    if (auto preparsed = take_preparsed(text)) {
        parser = std::move(preparsed->parser);
        error = std::move(preparsed->error);
    } else {
        parser = JsonGlib::parse(text, &error);
    }
    if (!parser) {
        parse_failed = true;
        return false;
    }
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
        error = "the file holds no JSON object";
        return false;
    }
    JsonNode* objects = json_object_get_member(json_node_get_object(root), "objects");
    if (!objects || !JSON_NODE_HOLDS_ARRAY(objects)) {
        error = "the file has no array \"objects\"";
        return false;
    }
    JsonArray* array = json_node_get_array(objects);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        if (!JSON_NODE_HOLDS_OBJECT(element)) {
            error = "an entry of \"objects\" is no JSON object";
            return false;
        }
        elements.push_back(element);
    }
    return true;
}

} // namespace

void SettingService::preload_store_files(const std::string& dir)
{
    const std::string folder = dir + "/.ostrel/settings/";
    std::lock_guard<std::mutex> lock(preparsed_mutex);
    preparsed_files.clear();
    preparsing = std::async(std::launch::async, [folder] {
        std::vector<PreparsedFile> files;
        // Plain GLib only: the C++ bindings are not yet set up on the main
        // thread while this runs.
        for (const char* name : {connections_file, groups_file}) {
            gchar* data = nullptr;
            gsize length = 0;
            if (!g_file_get_contents((folder + name).c_str(), &data, &length, nullptr))
                continue;
            PreparsedFile file;
            file.text.assign(data, length);
            g_free(data);
            if (file.text.empty())
                continue;
            file.parser = JsonGlib::parse(file.text, &file.error);
            files.push_back(std::move(file));
        }
        return files;
    });
}

void SettingService::parse_group_data(const std::string& text)
{
    groups.clear();
    if (text.empty())
        return;
    JsonGlib::ParserPtr parser;
    std::vector<JsonNode*> elements;
    std::string error;
    bool parse_failed = false;
    if (!list_file_elements(text, parser, elements, error, parse_failed)) {
        if (parse_failed)
            std::printf("Unable to parse the string: %s\n", error.c_str());
        keep_aside(groups_file, error);
        return;
    }
    for (JsonNode* element : elements) {
        auto group = ConnectionGroupModel::from_json_object(json_node_get_object(element));
        if (!group)
            continue;
        if (group->get_group_id() == group->get_id())
            group->set_group_id(std::string());
        bool known = std::any_of(groups.begin(), groups.end(),
                                 [&](const GroupPtr& g) { return g->equals(*group); });
        if (!known)
            groups.push_back(group);
    }
}

std::string SettingService::default_connection_color() const
{
    return theme_service && theme_service->get_is_dark() ? dark_default_color : light_default_color;
}

void SettingService::parse_connection_data(const std::string& text)
{
    connections.clear();
    if (text.empty())
        return;
    JsonGlib::ParserPtr parser;
    std::vector<JsonNode*> elements;
    std::string error;
    bool parse_failed = false;
    if (!list_file_elements(text, parser, elements, error, parse_failed)) {
        if (parse_failed)
            std::printf("Unable to parse the string: %s\n", error.c_str());
        keep_aside(connections_file, error);
        return;
    }
    for (JsonNode* element : elements) {
        JsonObject* object = json_node_get_object(element);
        auto connection = ConnectionModel::from_json_object(object);
        if (!connection)
            continue;
        if (connection->get_db_driver() == std::string(ConnectionModel::mssql_driver) &&
            !json_object_has_member(object, "driver-version"))
            connection->set_driver_version(6);
        std::string color;
        if (options_.normalize_color) {
            color = options_.normalize_color(connection->get_color());
        } else {
            const auto& stored = connection->get_color();
            color = is_empty(stored) || *stored == light_default_color || *stored == dark_default_color
                        ? default_connection_color()
                        : *stored;
        }
        if (connection->get_color() != color)
            connection->set_color(color);
        if (!connection->get_group_id())
            connection->set_group_id(std::string());
        bool known = std::any_of(connections.begin(), connections.end(),
                                 [&](const ConnectionPtr& c) { return c->equals(*connection); });
        if (!known)
            connections.push_back(connection);
    }
}

void SettingService::sort_root_groups_and_connections()
{
    sort_root_first(groups);
    sort_root_first(connections);
}

void SettingService::cleanup_data()
{
    std::set<std::string> claimed_groups;
    std::set<std::string> claimed_connections;

    for (const auto& group : groups) {
        std::string id = text_or_empty(group->get_id());
        if (group->contains_group_id(id))
            group->remove_group_id(id);
        if (!is_empty(group->get_group_id())) {
            if (*group->get_group_id() == id) {
                group->set_group_id(std::string());
            } else {
                auto parent = get_group(*group->get_group_id());
                if (!parent || parent->get_group_id() == id)
                    group->set_group_id(std::string());
                else if (!parent->contains_group_id(id) && !claimed_groups.count(id))
                    parent->append_group_id(id);
            }
        }
        if (group->get_groups())
            group->set_groups(deduplicate(*group->get_groups()));
        if (group->get_connections())
            group->set_connections(deduplicate(*group->get_connections()));

        auto child_ids = group->get_groups().value_or(std::vector<std::string>());
        for (const auto& child : child_ids) {
            if (group->get_group_id() == child || !get_group(child) || claimed_groups.count(child))
                group->remove_group_id(child);
            else
                claimed_groups.insert(child);
        }
        auto connection_ids = group->get_connections().value_or(std::vector<std::string>());
        for (const auto& member : connection_ids) {
            if (!get_connection(member) || claimed_connections.count(member))
                group->remove_connection_id(member);
            else
                claimed_connections.insert(member);
        }
    }

    for (const auto& connection : connections) {
        std::string id = text_or_empty(connection->get_id());
        if (is_empty(connection->get_group_id())) {
            if (claimed_connections.count(id))
                for (const auto& group : groups)
                    if (group->contains_connection_id(id))
                        connection->set_group_id(group->get_id());
            continue;
        }
        auto parent = get_group(*connection->get_group_id());
        if (!parent)
            connection->set_group_id(std::string());
        else if (!parent->contains_connection_id(id) && !claimed_connections.count(id))
            parent->append_connection_id(id);
    }

    break_group_cycles();
    save();
}

void SettingService::break_group_cycles()
{
    // Parent links: a group whose chain of parents leads back to itself goes
    // to the root level (the first such group in list order).
    for (const auto& group : groups) {
        std::string id = text_or_empty(group->get_id());
        std::set<std::string> seen{id};
        auto parent = is_empty(group->get_group_id()) ? nullptr : get_group(*group->get_group_id());
        while (parent) {
            std::string parent_id = text_or_empty(parent->get_id());
            if (parent_id == id) {
                std::printf("The connection group \"%s\" was its own ancestor; it was moved to the top level.\n",
                            text_or_empty(group->get_name()).c_str());
                if (auto direct = get_group(*group->get_group_id()))
                    direct->remove_group_id(id);
                group->set_group_id(std::string());
                break;
            }
            if (!seen.insert(parent_id).second)
                break; // a cycle above this group; its own members break it
            parent = is_empty(parent->get_group_id()) ? nullptr : get_group(*parent->get_group_id());
        }
    }

    // Child lists: an id that closes a loop of "groups" lists is dropped.
    enum class Mark { NONE, ACTIVE, DONE };
    std::map<std::string, Mark> marks;
    std::function<void(const GroupPtr&)> visit = [&](const GroupPtr& group) {
        std::string id = text_or_empty(group->get_id());
        marks[id] = Mark::ACTIVE;
        auto children = group->get_groups().value_or(std::vector<std::string>());
        for (const auto& child_id : children) {
            auto child = get_group(child_id);
            if (!child)
                continue;
            Mark mark = marks.count(child_id) ? marks[child_id] : Mark::NONE;
            if (mark == Mark::ACTIVE) {
                group->remove_group_id(child_id);
                if (child->get_group_id() == id)
                    child->set_group_id(std::string());
            } else if (mark == Mark::NONE) {
                visit(child);
            }
        }
        marks[id] = Mark::DONE;
    };
    for (const auto& group : groups)
        if (!marks.count(text_or_empty(group->get_id())))
            visit(group);
}

void SettingService::save()
{
    if (!is_loaded_)
        return;
    save_settings();
    sort_root_groups_and_connections();

    std::string text = "{\"objects\":[";
    for (std::size_t i = 0; i < connections.size(); ++i) {
        if (i)
            text += ',';
        text += connections[i]->to_json_string();
    }
    text += "]}";
    if (!contains(protected_files_, connections_file) && !file_holds(setting_dir_ + "/" + connections_file, text))
        write_file(setting_dir_, connections_file, text);

    text = "{\"objects\":[";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i)
            text += ',';
        text += groups[i]->to_json_string();
    }
    text += "]}";
    if (!contains(protected_files_, groups_file) && !file_holds(setting_dir_ + "/" + groups_file, text))
        write_file(setting_dir_, groups_file, text);
}

bool SettingService::save_settings()
{
    signal_before_settings_save_.emit();
    if (contains(protected_files_, settings_file))
        return false;
    const std::string text = settings->to_json_string();
    return file_holds(settings_file_path(), text) || write_file_atomic(setting_dir_, settings_file, text);
}

std::string SettingService::settings_file_path() const
{
    return setting_dir_ + "/" + settings_file;
}

// ---- Keymap ----------------------------------------------------------------

SettingService::Keymap SettingService::load_keymap()
{
    Keymap keymap;
    std::string text = read_file(setting_dir_, keymap_file);
    if (text.empty())
        return keymap;
    std::string error;
    auto parser = JsonGlib::parse(text, &error);
    if (!parser) {
        std::printf("Unable to parse keymap settings: %s\n", error.c_str());
        return keymap;
    }
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || !JSON_NODE_HOLDS_OBJECT(root))
        return keymap;
    JsonObject* object = json_node_get_object(root);
    GList* members = json_object_get_members(object);
    for (GList* item = members; item; item = item->next) {
        const char* name = static_cast<const char*>(item->data);
        JsonNode* value = json_object_get_member(object, name);
        if (!JSON_NODE_HOLDS_VALUE(value))
            continue;
        if (json_node_get_value_type(value) == G_TYPE_STRING)
            keymap[name] = std::string(json_node_get_string(value));
        else
            keymap[name] = std::nullopt;
    }
    g_list_free(members);
    return keymap;
}

void SettingService::save_keymap(const std::map<std::string, std::string>& keymap)
{
    JsonGlib::BuilderPtr builder(json_builder_new());
    json_builder_begin_object(builder.get());
    for (const auto& [action, accel] : keymap) {
        json_builder_set_member_name(builder.get(), action.c_str());
        json_builder_add_string_value(builder.get(), accel.c_str());
    }
    json_builder_end_object(builder.get());
    auto root = JsonGlib::builder_root(builder.get());
    write_file(setting_dir_, keymap_file, JsonGlib::to_compact_string(root.get()));
}

void SettingService::delete_keymap()
{
    std::string path = Glib::build_filename(setting_dir_, keymap_file);
    if (!Glib::file_test(path, Glib::FILE_TEST_EXISTS))
        return;
    try {
        Gio::File::create_for_path(path)->remove();
    } catch (const Glib::Error& e) {
        std::printf("Unable to delete keymap settings: %s\n", e.what().c_str());
    }
}

// ---- File primitives -------------------------------------------------------

std::string SettingService::read_file(const std::string& folder, const std::string& name) const
{
    create_dir(folder);
    std::string path = folder + "/" + name;
    Logger::log_debug("full path to read: %s", path.c_str());
    return read_file_path(path);
}

std::string SettingService::read_file_path(const std::string& path, const ProgressCallback& progress)
{
    try {
        return read_text_file(path, progress);
    } catch (const Glib::Error& e) {
        if (e.domain() == G_IO_ERROR && e.code() == G_IO_ERROR_NOT_FOUND)
            return {};
        g_warning("Unable to read %s: %s", path.c_str(), e.what().c_str());
        return {};
    }
}

std::string SettingService::read_text_file(const std::string& path, const ProgressCallback& progress)
{
    auto stream = Gio::File::create_for_path(path)->read();
    std::string text;
    char buffer[read_chunk_size];
    bool first = true;
    for (;;) {
        gssize got = stream->read(buffer, sizeof buffer);
        if (got <= 0)
            break;
        if (first && is_certainly_not_text(buffer, static_cast<std::size_t>(got)))
            throw_unsupported_text();
        first = false;
        text.append(buffer, static_cast<std::size_t>(got));
        if (progress)
            progress(static_cast<std::size_t>(got));
    }
    stream->close();
    if (!is_text(text.data(), text.size()))
        throw_unsupported_text();
    return text;
}

MappedFilePtr SettingService::map_text_file(const std::string& path)
{
    GError* error = nullptr;
    MappedFilePtr mapped(g_mapped_file_new(path.c_str(), FALSE, &error));
    if (!mapped) {
        int code = error && error->domain == G_FILE_ERROR
                       ? g_io_error_from_file_error(static_cast<GFileError>(error->code))
                       : G_IO_ERROR_FAILED;
        std::string message = error && error->message ? error->message : "Unable to map the file";
        g_clear_error(&error);
        throw Gio::Error(static_cast<Gio::Error::Code>(code), message);
    }
    gsize size = g_mapped_file_get_length(mapped.get());
    if (size >= map_size_limit)
        throw_unsupported_text();
    if (size == 0)
        return mapped;
    const char* data = g_mapped_file_get_contents(mapped.get());
    if (is_certainly_not_text(data, std::min<gsize>(size, read_chunk_size)) || !is_text(data, size))
        throw_unsupported_text();
    return mapped;
}

void SettingService::write_file(const std::string& folder, const std::string& name, const std::string& text)
{
    create_dir(folder);
    std::string path = folder + "/" + name;
    GError* error = nullptr;
    if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                     G_FILE_SET_CONTENTS_DURABLE),
                                  0666, &error)) {
        std::printf("Error: %s\n", error && error->message ? error->message : "unknown error");
        g_clear_error(&error);
    }
}

bool SettingService::write_file_atomic(const std::string& folder, const std::string& name,
                                       const std::string& text)
{
    create_dir(folder);
    std::string path = folder + "/" + name;
    GError* error = nullptr;
    if (g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                 static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                    G_FILE_SET_CONTENTS_DURABLE),
                                 0666, &error))
        return true;
    Logger::log_error("Unable to write %s: %s", path.c_str(),
                      error && error->message ? error->message : "unknown error");
    g_clear_error(&error);
    return false;
}

bool SettingService::write_file_path(const std::string& path, const std::string& text)
{
    return write_file_atomic(Glib::path_get_dirname(path), Glib::path_get_basename(path), text);
}

bool SettingService::file_holds(const std::string& path, const std::string& text)
{
    GStatBuf info;
    if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) != text.size())
        return false;
    gchar* current = nullptr;
    gsize length = 0;
    const bool same =
        g_file_get_contents(path.c_str(), &current, &length, nullptr) && std::string_view(current, length) == text;
    g_free(current);
    return same;
}

void SettingService::create_dir(const std::string& path)
{
    auto file = Gio::File::create_for_commandline_arg(path);
    if (file->query_exists())
        return;
    try {
        file->make_directory_with_parents();
    } catch (const Glib::Error& e) {
        // Another process (a second window of the program) may have made it
        // in the meantime.
        if (!e.matches(G_IO_ERROR, G_IO_ERROR_EXISTS)) {
            std::printf("Error: %s\n", e.what().c_str());
        }
    }
}

bool SettingService::file_exists(const std::optional<std::string>& path)
{
    if (is_empty(path))
        return false;
    return Glib::file_test(*path, Glib::FILE_TEST_EXISTS);
}

// ---- JSON helpers ----------------------------------------------------------

std::string SettingService::json_to_string(JsonNode* node)
{
    return JsonGlib::to_compact_string(node);
}

JsonGlib::ObjectPtr SettingService::string_to_json(const std::string& text)
{
    auto parser = JsonGlib::parse(text);
    if (parser) {
        JsonNode* root = json_parser_get_root(parser.get());
        if (root && JSON_NODE_HOLDS_OBJECT(root))
            return JsonGlib::ObjectPtr(json_object_ref(json_node_get_object(root)));
    }
    return JsonGlib::ObjectPtr(json_object_new());
}

// ---- Encryption ------------------------------------------------------------

std::vector<uint8_t> SettingService::encrypt_data(const std::vector<uint8_t>& data, const std::string& password)
{
    if (password.empty())
        return {};
    return RNCryptorV3::encrypt(data, password);
}

std::string SettingService::decrypt_data(const std::vector<uint8_t>& message, const std::string& password)
{
    if (password.empty())
        return {};
    RNCryptorV3::Bytes plain = RNCryptorV3::decrypt(message, password);
    auto end = std::find(plain.begin(), plain.end(), uint8_t{0});
    return std::string(plain.begin(), end);
}

// ---- Connection tree -------------------------------------------------------

SettingService::GroupList SettingService::get_root_groups() const
{
    GroupList roots;
    for (const auto& group : groups)
        if (is_empty(group->get_group_id()))
            roots.push_back(group);
    return roots;
}

SettingService::ConnectionList SettingService::get_root_connections() const
{
    ConnectionList roots;
    for (const auto& connection : connections)
        if (is_empty(connection->get_group_id()))
            roots.push_back(connection);
    return roots;
}

void SettingService::append_connection(const ConnectionPtr& connection)
{
    insert_connection(static_cast<int>(connections.size()), connection);
}

void SettingService::insert_connection(int position, const ConnectionPtr& connection)
{
    if (!connection) {
        g_warning("SettingService::insert_connection: no connection given.");
        return;
    }
    position = std::clamp(position, 0, static_cast<int>(connections.size()));
    connections.insert(connections.begin() + position, connection);
    last_edited_connection = connection;
    on_connection_save_requested(connection);
}

void SettingService::append_group(const GroupPtr& group)
{
    insert_group(static_cast<int>(groups.size()), group);
}

void SettingService::insert_group(int position, const GroupPtr& group)
{
    if (!group) {
        g_warning("SettingService::insert_group: no group given.");
        return;
    }
    position = std::clamp(position, 0, static_cast<int>(groups.size()));
    groups.insert(groups.begin() + position, group);
    on_group_save_requested(group);
}

void SettingService::remove_connection(const ConnectionPtr& connection)
{
    if (!connection) {
        g_warning("SettingService::remove_connection: no connection given.");
        return;
    }
    if (!is_empty(connection->get_group_id()))
        if (auto group = get_group(*connection->get_group_id()))
            group->remove_connection(connection);
    connections.erase(std::remove(connections.begin(), connections.end(), connection), connections.end());

    std::string id = text_or_empty(connection->get_id());
    if (auto store = ConnectionModel::get_secret_store(); store && connection->get_id())
        store->clear_all_secrets_async(id);
    on_connection_destroyed(connection);

    if (options_.remove_connection_history)
        options_.remove_connection_history(id);
    if (last_edited_connection == connection)
        last_edited_connection = nullptr;
    signal_connection_changed_.emit();
}

void SettingService::remove_group(const GroupPtr& group)
{
    if (!group) {
        g_warning("SettingService::remove_group: no group given.");
        return;
    }
    std::vector<std::string> visiting;
    remove_group_walk(group, visiting);
}

void SettingService::remove_group_walk(const GroupPtr& group, std::vector<std::string>& visiting)
{
    std::string id = text_or_empty(group->get_id());
    if (contains(visiting, id))
        return; // a loop of child lists: this group is already being removed
    visiting.push_back(id);

    auto child_ids = group->get_groups().value_or(std::vector<std::string>());
    for (const auto& child_id : child_ids)
        if (auto child = get_group(child_id))
            remove_group_walk(child, visiting);
    auto member_ids = group->get_connections().value_or(std::vector<std::string>());
    for (const auto& member_id : member_ids)
        if (auto member = get_connection(member_id))
            remove_connection(member);
    if (!is_empty(group->get_group_id()))
        if (auto parent = get_group(*group->get_group_id()))
            parent->remove_group(group);
    clear_group_icon(id);
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    on_group_save_requested(group);
    signal_connection_changed_.emit();
}

void SettingService::clear_group_icon(const std::string& group_id)
{
    if (group_id.empty())
        return;
    // Named the way the data files name group icons, so that an id from a
    // hand-edited file cannot point outside the settings folder.
    std::string path = setting_dir_ + "/" +
                       ConnectionDataFiles::encode_name_part(Glib::ustring(group_id).uppercase().raw()) + ".png";
    if (!Glib::file_test(path, Glib::FILE_TEST_EXISTS))
        return;
    try {
        Gio::File::create_for_path(path)->remove();
    } catch (const Glib::Error& e) {
        std::printf("Error while clearing group icon: %s\n", e.what().c_str());
    }
}

void SettingService::move_connection(int position, const ConnectionPtr& connection, const GroupPtr& target)
{
    if (!connection) {
        g_warning("SettingService::move_connection: no connection given.");
        return;
    }
    if (!is_empty(connection->get_group_id()))
        if (auto old_group = get_group(*connection->get_group_id()))
            old_group->remove_connection(connection);

    if (target) {
        int count = target->get_connections() ? static_cast<int>(target->get_connections()->size()) : 0;
        target->add_connection(static_cast<uint32_t>(std::clamp(position, 0, count)), connection);
    } else {
        connections.erase(std::remove(connections.begin(), connections.end(), connection),
                          connections.end());
        auto roots = get_root_connections();
        int clamped = std::clamp(position, 0, static_cast<int>(roots.size()));
        int flat = static_cast<int>(connections.size());
        if (clamped < static_cast<int>(roots.size())) {
            auto it = std::find(connections.begin(), connections.end(), roots[static_cast<std::size_t>(clamped)]);
            flat = static_cast<int>(it - connections.begin());
        }
        connection->set_group_id(std::string());
        insert_connection(flat, connection);
    }
    last_edited_connection = connection;
    save();
}

bool SettingService::is_group_below(const GroupPtr& candidate, const GroupPtr& ancestor) const
{
    std::string ancestor_id = text_or_empty(ancestor->get_id());
    // Up the chain of parents of the candidate.
    std::set<std::string> seen;
    GroupPtr current = candidate;
    while (current && !is_empty(current->get_group_id())) {
        const std::string& parent_id = *current->get_group_id();
        if (parent_id == ancestor_id)
            return true;
        if (!seen.insert(parent_id).second)
            break;
        current = get_group(parent_id);
    }
    // Down the child lists of the ancestor.
    std::string candidate_id = text_or_empty(candidate->get_id());
    std::set<std::string> visited{ancestor_id};
    std::vector<std::string> pending = ancestor->get_groups().value_or(std::vector<std::string>());
    while (!pending.empty()) {
        std::string id = pending.back();
        pending.pop_back();
        if (id == candidate_id)
            return true;
        if (!visited.insert(id).second)
            continue;
        if (auto group = get_group(id); group && group->get_groups())
            pending.insert(pending.end(), group->get_groups()->begin(), group->get_groups()->end());
    }
    return false;
}

bool SettingService::move_group(int position, const GroupPtr& group, const GroupPtr& parent)
{
    if (!group) {
        g_warning("SettingService::move_group: no group given.");
        return false;
    }
    if (parent && parent->get_id() == group->get_id())
        return false;
    if (parent && is_group_below(parent, group)) {
        g_warning("The group \"%s\" cannot be moved into the group \"%s\", which lies inside it.",
                  text_or_empty(group->get_name()).c_str(), text_or_empty(parent->get_name()).c_str());
        return false;
    }
    if (!is_empty(group->get_group_id()))
        if (auto old_parent = get_group(*group->get_group_id()))
            old_parent->remove_group(group);

    if (parent) {
        parent->add_group(static_cast<uint32_t>(std::max(position, 0)), group);
    } else {
        groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
        position = std::clamp(position, 0, static_cast<int>(groups.size()));
        insert_group(position, group);
        group->set_group_id(std::string());
    }
    save();
    return true;
}

void SettingService::sort_connections(ConnectionSort sort)
{
    std::stable_sort(connections.begin(), connections.end(), [sort](const ConnectionPtr& a, const ConnectionPtr& b) {
        return compare_connections(*a, *b, sort) < 0;
    });
    for (const auto& group : groups)
        sort_group(group, sort);
    last_edited_connection = nullptr;
}

void SettingService::sort_group(const GroupPtr& group, ConnectionSort sort)
{
    if (!group) {
        g_warning("SettingService::sort_group: no group given.");
        return;
    }
    ConnectionList members;
    for (const auto& id : group->get_connections().value_or(std::vector<std::string>()))
        if (auto connection = get_connection(id))
            members.push_back(connection);
    std::stable_sort(members.begin(), members.end(), [sort](const ConnectionPtr& a, const ConnectionPtr& b) {
        return compare_connections(*a, *b, sort) < 0;
    });
    std::vector<std::string> ids;
    for (const auto& member : members)
        ids.push_back(text_or_empty(member->get_id()));
    group->set_connections(ids);
}

// ---- Connection tags -------------------------------------------------------

bool SettingService::is_default_connection_tag(const std::string& name)
{
    return std::any_of(std::begin(default_tags), std::end(default_tags),
                       [&](const DefaultTag& tag) { return name == tag.name; });
}

std::string SettingService::connection_tag_color(const std::string& name, const std::string& color)
{
    if (!color.empty())
        return color;
    for (const auto& tag : default_tags)
        if (name == tag.name)
            return tag.color;
    return custom_tag_color;
}

std::vector<std::string> SettingService::custom_connection_tag_names() const
{
    const auto& tags = settings->get_connection_tags();
    auto is_custom = [&](const std::string& name) {
        return !is_default_connection_tag(name) && tags && tags->count(name);
    };
    std::vector<std::string> names;
    for (const auto& name : settings->get_connection_tag_order().value_or(std::vector<std::string>()))
        if (is_custom(name) && !contains(names, name))
            names.push_back(name);
    std::vector<std::string> rest;
    if (tags)
        for (const auto& [name, color] : *tags)
            if (is_custom(name) && !contains(names, name))
                rest.push_back(name);
    std::sort(rest.begin(), rest.end());
    names.insert(names.end(), rest.begin(), rest.end());
    return names;
}

void SettingService::set_custom_connection_tag_order(const std::vector<std::string>& names)
{
    settings->set_connection_tag_order(names);
}

std::vector<std::shared_ptr<ConnectionTagModel>> SettingService::get_connection_tags() const
{
    const auto& tags = settings->get_connection_tags();
    auto stored = [&](const std::string& name) {
        if (!tags)
            return std::string();
        auto it = tags->find(name);
        return it == tags->end() ? std::string() : it->second;
    };
    std::vector<std::shared_ptr<ConnectionTagModel>> list;
    for (const auto& tag : default_tags)
        list.push_back(ConnectionTagModel::create(tag.name, stored(tag.name)));
    for (const auto& name : custom_connection_tag_names())
        list.push_back(ConnectionTagModel::create(name, stored(name)));
    return list;
}

bool SettingService::has_connection_tag(const std::string& name) const
{
    if (is_default_connection_tag(name))
        return true;
    const auto& tags = settings->get_connection_tags();
    return tags && tags->count(name);
}

bool SettingService::has_connection_tag_ignore_case(const std::string& name,
                                                    const std::optional<std::string>& except) const
{
    std::string folded = casefold(name);
    for (const auto& tag : get_connection_tags()) {
        if (except && tag->get_name() == *except)
            continue;
        if (casefold(tag->get_name()) == folded)
            return true;
    }
    return false;
}

std::optional<std::string> SettingService::get_connection_tag_color(const std::string& name) const
{
    if (!has_connection_tag(name))
        return std::nullopt;
    const auto& tags = settings->get_connection_tags();
    std::string color;
    if (tags)
        if (auto it = tags->find(name); it != tags->end())
            color = it->second;
    return connection_tag_color(name, color);
}

std::string SettingService::new_connection_tag_name() const
{
    std::string candidate = "tag";
    for (int n = 0; has_connection_tag_ignore_case(candidate); ++n)
        candidate = "tag " + std::to_string(n);
    return candidate;
}

void SettingService::set_connection_tag_color(const std::string& name, const std::string& color)
{
    if (!settings->get_connection_tags())
        settings->set_connection_tags(std::make_shared<Models::SettingStringTable>());
    auto& tags = *settings->get_connection_tags();
    if (is_default_connection_tag(name) && color.empty()) {
        tags.erase(name);
    } else {
        auto order = custom_connection_tag_names();
        tags[name] = color;
        if (!is_default_connection_tag(name) && !contains(order, name))
            order.push_back(name);
        set_custom_connection_tag_order(order);
    }
    save_connection_tags();
}

void SettingService::reset_default_connection_tag_colors()
{
    if (auto& tags = settings->get_connection_tags())
        for (const auto& tag : default_tags)
            tags->erase(tag.name);
    save_connection_tags();
}

void SettingService::rename_connection_tag(const std::string& name, const std::string& new_name)
{
    if (is_default_connection_tag(name))
        return;
    gchar* stripped = g_strstrip(g_strdup(new_name.c_str()));
    bool blank = !*stripped;
    g_free(stripped);
    if (blank || has_connection_tag_ignore_case(new_name, name))
        return;
    if (!settings->get_connection_tags())
        settings->set_connection_tags(std::make_shared<Models::SettingStringTable>());
    auto& tags = *settings->get_connection_tags();

    auto order = custom_connection_tag_names();
    auto place = std::find(order.begin(), order.end(), name);
    std::string color;
    if (auto it = tags.find(name); it != tags.end())
        color = it->second;
    tags.erase(name);
    tags[new_name] = color;
    if (place != order.end())
        *place = new_name;
    else
        order.push_back(new_name);
    set_custom_connection_tag_order(order);
    save_connection_tags();
}

void SettingService::remove_connection_tag(const std::string& name)
{
    if (is_default_connection_tag(name))
        return;
    auto order = custom_connection_tag_names();
    order.erase(std::remove(order.begin(), order.end(), name), order.end());
    if (auto& tags = settings->get_connection_tags())
        tags->erase(name);
    set_custom_connection_tag_order(order);
    save_connection_tags();
}

void SettingService::save_connection_tags()
{
    save_settings();
    signal_connection_tags_changed_.emit();
}

// ---- Shared and expanded folders ---------------------------------------------

void SettingService::add_shared_folder(const std::string& path)
{
    auto list = settings->get_shared_folder_paths().value_or(std::vector<std::string>());
    list.push_back(path);
    settings->set_shared_folder_paths(list);
    save();
}

void SettingService::remove_shared_folder(const std::string& path)
{
    auto list = settings->get_shared_folder_paths().value_or(std::vector<std::string>());
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    settings->set_shared_folder_paths(list);
    save();
}

void SettingService::rename_shared_folder(const std::string& old_path, const std::string& new_path)
{
    auto list = settings->get_shared_folder_paths().value_or(std::vector<std::string>());
    std::replace(list.begin(), list.end(), old_path, new_path);
    settings->set_shared_folder_paths(list);
    save();
}

std::string SettingService::delete_reference(const std::string& path)
{
    remove_shared_folder(path);
    return {};
}

void SettingService::store_expanded_set(const std::vector<std::string>& entries)
{
    std::set<std::string> unique(entries.begin(), entries.end());
    settings->set_expanded_folders(std::vector<std::string>(unique.begin(), unique.end()));
    save();
}

void SettingService::add_expanded_folder(const std::string& path)
{
    auto list = settings->get_expanded_folders().value_or(std::vector<std::string>());
    list.push_back(path);
    store_expanded_set(list);
}

void SettingService::remove_expanded_folder(const std::string& path)
{
    auto list = settings->get_expanded_folders().value_or(std::vector<std::string>());
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    store_expanded_set(list);
}

void SettingService::cleanup_expanded_folders(const std::vector<std::optional<std::string>>& folder_paths)
{
    std::set<std::string> present;
    for (const auto& path : folder_paths)
        if (path)
            present.insert(*path);
    std::vector<std::string> kept;
    for (const auto& entry : settings->get_expanded_folders().value_or(std::vector<std::string>()))
        if (present.count(entry))
            kept.push_back(entry);
    settings->set_expanded_folders(kept);
    save();
}

bool SettingService::is_expanded_folder(const std::string& path) const
{
    const auto& list = settings->get_expanded_folders();
    return list && contains(*list, path);
}

// ---- Theme settings ----------------------------------------------------------

void SettingService::install_language_files() const
{
    for (const char* name : language_files) {
        try {
            const std::string text = read_resource(std::string("languages/") + name);
            const std::string path = data_dir_ + "/" + name;
            if (!file_holds(path, text))
                Glib::file_set_contents(path, text);
        } catch (const Glib::Error& error) {
            std::printf("Couldn't initialize custom SQL highlighting: %s \n", error.what().c_str());
            std::fflush(stdout);
            return;
        }
    }
}

void SettingService::init_color_schemes()
{
    install_language_files();
    if (settings->get_theme_color_key_version() >= 1)
        return;
    if (legacy_theme_id_)
        settings->set_theme_id(legacy_theme_id_);
    if (color_scheme_service)
        color_scheme_service->migrate_legacy_schemes(*settings);
    settings->set_theme_color_key_version(1);
}

void SettingService::setup_theme_change_listener()
{
    appearance_connection_.disconnect();
    std::weak_ptr<SettingService> weak = weak_from_this();
    appearance_connection_ = theme_service->signal_system_appearance_changed().connect([weak]() {
        if (auto self = weak.lock())
            self->apply_theme(OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    });
    if (!Glib::getenv("APPIMAGE").empty()) {
        theme_service->setup_dconf_monitoring();
    } else if (options_.watch_toolkit_theme) {
        options_.watch_toolkit_theme([weak]() {
            if (auto self = weak.lock())
                self->on_toolkit_theme_changed();
        });
    }
}

void SettingService::on_toolkit_theme_changed()
{
    if (theme_service->get_is_applying() || system_theme_apply_id_ != 0)
        return;
    system_theme_apply_id_ = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<SettingService*>(data);
            self->system_theme_apply_id_ = 0;
            self->apply_theme(OSTREL_SERVICES_THEME_REFRESH_FORCE);
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void SettingService::apply_theme(ThemeRefresh refresh)
{
    if (theme_service->apply(settings, color_scheme_service.get(), refresh))
        signal_theme_changed_.emit();
}

bool SettingService::select_theme(const std::string& theme_id)
{
    if (settings->get_theme_id() == theme_id)
        return true;
    std::optional<std::string> previous = settings->get_theme_id();
    settings->set_theme_id(theme_id);
    if (!save_settings()) {
        settings->set_theme_id(previous);
        return false;
    }
    apply_theme(OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    return true;
}

bool SettingService::edit_themes(const ThemeEdit& edit)
{
    auto themes = ThemeCatalog::copy_tables(settings->get_themes());
    auto built_in = ThemeCatalog::copy_tables(settings->get_built_in_theme_overrides());
    auto repository = ThemeCatalog::copy_tables(settings->get_repository_theme_overrides());
    auto light = settings->get_default_light_theme();
    auto dark = settings->get_default_dark_theme();
    auto theme_id = settings->get_theme_id();
    auto sidebar_family = settings->get_sidebar_font_family();
    auto sidebar_face = settings->get_sidebar_font_face();
    auto sidebar_size = settings->get_sidebar_font_size();
    auto console_family = settings->get_console_font_family();
    auto console_face = settings->get_console_font_face();
    auto console_size = settings->get_console_font_size();

    if (edit)
        edit();
    if (save_settings()) {
        apply_theme(OSTREL_SERVICES_THEME_REFRESH_CHANGED);
        return true;
    }
    settings->set_themes(themes);
    settings->set_built_in_theme_overrides(built_in);
    settings->set_repository_theme_overrides(repository);
    settings->set_default_light_theme(light);
    settings->set_default_dark_theme(dark);
    settings->set_theme_id(theme_id);
    settings->set_sidebar_font_family(sidebar_family);
    settings->set_sidebar_font_face(sidebar_face);
    settings->set_sidebar_font_size(sidebar_size);
    settings->set_console_font_family(console_family);
    settings->set_console_font_face(console_face);
    settings->set_console_font_size(console_size);
    return false;
}

bool SettingService::edit_theme_list(const ThemeEdit& edit)
{
    if (!edit_themes(edit))
        return false;
    signal_theme_list_changed_.emit();
    return true;
}

bool SettingService::set_theme_color(const std::string& key, const ThemeColor& color)
{
    std::string id = theme_service->get_effective_id();
    return edit_themes([&]() { ThemeCatalog::set_color(*settings, id, key, color); });
}

bool SettingService::reset_theme_color(const std::string& key)
{
    std::string id = theme_service->get_effective_id();
    return edit_themes([&]() { ThemeCatalog::reset_color(*settings, id, key); });
}

bool SettingService::rename_theme(const std::string& theme_id, const std::string& name)
{
    return edit_theme_list([&]() { ThemeCatalog::rename_custom(*settings, theme_id, name); });
}

bool SettingService::duplicate_theme(const std::string& theme_id)
{
    return edit_theme_list([&]() { ThemeCatalog::duplicate(*settings, theme_id); });
}

bool SettingService::delete_theme(const std::string& theme_id)
{
    return edit_theme_list([&]() { ThemeCatalog::delete_custom(*settings, theme_id); });
}

bool SettingService::import_themes(const ThemeRecordList& themes)
{
    if (themes.empty())
        return true;
    return edit_theme_list([&]() { ThemeCatalog::add_or_replace_custom(*settings, themes); });
}

bool SettingService::set_auto_default_theme(const std::string& theme_id)
{
    return edit_themes([&]() { ThemeCatalog::set_auto_default(*settings, theme_id); });
}

void SettingService::reload_theme_repositories()
{
    ThemeCatalog::set_repositories(ThemeRepository::load_all(theme_repository_dir_));
}

void SettingService::install_theme_repository(const ThemeRepository::Ptr& repository,
                                              const ThemeRepository::FileMap& files)
{
    if (!repository) {
        g_warning("SettingService::install_theme_repository: no repository given.");
        return;
    }
    repository->install(theme_repository_dir_, files);
    reload_theme_repositories();
    signal_theme_list_changed_.emit();
    apply_theme(OSTREL_SERVICES_THEME_REFRESH_FORCE);
}

void SettingService::delete_theme_repository(const std::string& name)
{
    auto repository = ThemeCatalog::find_repository(name);
    if (!repository)
        return;
    repository->trash();
    reload_theme_repositories();
    if (!edit_themes([&]() { ThemeCatalog::forget_repository(*settings, name); }))
        apply_theme(OSTREL_SERVICES_THEME_REFRESH_CHANGED);
    signal_theme_list_changed_.emit();
}

bool SettingService::restore_theme_defaults()
{
    auto fonts = SettingModel::create();
    ThemeService::copy_fonts(*settings, *fonts);
    bool saved = edit_themes([this]() {
        ThemeCatalog::reset_color_changes(*settings);
        ThemeService::copy_fonts(*SettingModel::get_defaults(), *settings);
    });
    if (!saved) {
        ThemeService::copy_fonts(*fonts, *settings);
        return false;
    }
    signal_editor_font_changed_.emit();
    signal_editor_font_size_changed_.emit();
    signal_editor_line_height_changed_.emit();
    signal_data_table_font_changed_.emit();
    signal_data_table_font_size_changed_.emit();
    signal_data_table_padding_changed_.emit();
    return true;
}

bool SettingService::set_sidebar_font(const std::string& family, const std::string& face, int32_t size)
{
    return edit_themes([&]() {
        settings->set_sidebar_font_family(family);
        settings->set_sidebar_font_face(face);
        settings->set_sidebar_font_size(size);
    });
}

bool SettingService::set_console_font(const std::string& family, const std::string& face, int32_t size)
{
    return edit_themes([&]() {
        settings->set_console_font_family(family);
        settings->set_console_font_face(face);
        settings->set_console_font_size(size);
    });
}

void SettingService::update_progress_bar_style(Models::ProgressBarStyle style)
{
    if (settings->get_progress_bar_style() == style)
        return;
    settings->set_progress_bar_style(style);
    save();
    signal_progress_bar_style_changed_.emit();
}

} // namespace Ostrel::Services
