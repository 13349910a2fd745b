#include "services/connection_data_files.hpp"

#include "drivers/sql_item.hpp"
#include "drivers/sql_schema.hpp"
#include "logger.hpp"
#include "models/connection_group_model.hpp"
#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/filter_model.hpp"
#include "models/item_option_model.hpp"
#include "models/query_params_model.hpp"
#include "models/setting_model.hpp"
#include "services/setting_service.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Ostrel::Services {

namespace {

constexpr const char* query_params_file = "query_params.json";
constexpr const char* fold_states_file = "query_fold_states.json";

void make_dir(const std::string& path)
{
    if (!path.empty())
        SettingService::create_dir(path);
}

std::string lower(const std::string& text)
{
    gchar* down = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = down ? down : "";
    g_free(down);
    return out;
}

std::string upper(const std::string& text)
{
    gchar* up = g_utf8_strup(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = up ? up : "";
    g_free(up);
    return out;
}

// The envelope {"objects":[...]} of a list of JSON object texts.
std::string envelope(const std::vector<std::string>& objects)
{
    std::string out = "{\"objects\":[";
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i > 0)
            out += ",";
        out += objects[i];
    }
    out += "]}";
    return out;
}

// Calls `each` for every object element of the envelope's "objects" array.
// False on a syntax error, with `error` set.
template <typename Each>
bool read_envelope(const std::string& text, std::string& error, Each each)
{
    JsonGlib::ParserPtr parser = JsonGlib::parse(text, &error);
    if (!parser)
        return false;
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || !JSON_NODE_HOLDS_OBJECT(root))
        return true;
    JsonNode* objects = json_object_get_member(json_node_get_object(root), "objects");
    if (!objects || !JSON_NODE_HOLDS_ARRAY(objects))
        return true;
    JsonArray* array = json_node_get_array(objects);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        if (element && JSON_NODE_HOLDS_OBJECT(element))
            each(json_node_get_object(element));
    }
    return true;
}

std::string connection_id_of(const std::shared_ptr<Models::DriverModel>& driver)
{
    if (!driver || !driver->conn || !driver->conn->get_id())
        return {};
    return *driver->conn->get_id();
}

} // namespace

ConnectionDataFiles::ConnectionDataFiles(std::string data_dir, std::string settings_dir,
                                         std::string fold_state_dir)
    : data_dir_(std::move(data_dir)),
      settings_dir_(std::move(settings_dir)),
      fold_state_dir_(std::move(fold_state_dir))
{
    make_dir(fold_state_dir_);
    std::string text = read_text(fold_state_dir_ + "/" + fold_states_file);
    JsonGlib::ParserPtr parser = text.empty() ? nullptr : JsonGlib::parse(text);
    JsonNode* root = parser ? json_parser_get_root(parser.get()) : nullptr;
    if (root && JSON_NODE_HOLDS_OBJECT(root))
        fold_states_.reset(json_object_ref(json_node_get_object(root)));
    else
        fold_states_.reset(json_object_new());
}

// ---- Names -------------------------------------------------------------------

std::string ConnectionDataFiles::encode_name_part(const std::string& part)
{
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        switch (c) {
        case '%': out += "%25"; break;
        case '/': out += "%2F"; break;
        case '\\': out += "%5C"; break;
        case '\0': out += "%00"; break;
        case '.':
            out += i == 0 ? "%2E" : ".";
            break;
        default: out += c; break;
        }
    }
    return out;
}

std::string ConnectionDataFiles::decode_name_part(const std::string& part)
{
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '%' && i + 2 < part.size() && g_ascii_isxdigit(part[i + 1]) &&
            g_ascii_isxdigit(part[i + 2])) {
            out += static_cast<char>(g_ascii_xdigit_value(part[i + 1]) * 16 +
                                     g_ascii_xdigit_value(part[i + 2]));
            i += 2;
        } else {
            out += part[i];
        }
    }
    return out;
}

std::string ConnectionDataFiles::connection_data_dir(const std::string& connection_id) const
{
    if (connection_id.empty()) {
        g_warning("A connection data folder needs a connection id");
        return {};
    }
    std::string dir = data_dir_ + "/" + encode_name_part(connection_id);
    make_dir(dir);
    return dir;
}

// ---- Query parameters ----------------------------------------------------------

ConnectionDataFiles::QueryParamsList ConnectionDataFiles::load_query_params() const
{
    make_dir(data_dir_);
    return parse_query_params_data(read_text(data_dir_ + "/" + query_params_file));
}

void ConnectionDataFiles::save_query_params(const QueryParamsList& params) const
{
    std::vector<std::string> objects;
    for (const auto& param : params)
        if (param)
            objects.push_back(param->to_json_string());
    write_text(data_dir_ + "/" + query_params_file, envelope(objects));
}

ConnectionDataFiles::QueryParamsList ConnectionDataFiles::parse_query_params_data(
    const std::string& text)
{
    QueryParamsList list;
    if (text.empty())
        return list;
    std::string error;
    if (!read_envelope(text, error, [&](JsonObject* object) {
            list.push_back(Models::QueryParamsModel::from_json_object(object));
        }))
        Logger::log_error("Unable to parse the string: %s\n", error.c_str());
    return list;
}

// ---- Filters and view options --------------------------------------------------

std::string ConnectionDataFiles::item_dir(const std::shared_ptr<SQLItem>& item) const
{
    if (!item)
        return {};
    return connection_data_dir(connection_id_of(item->get_driver()));
}

std::string ConnectionDataFiles::item_file_path(const std::shared_ptr<SQLItem>& item,
                                                const char* kind) const
{
    std::string dir = item_dir(item);
    if (dir.empty())
        return {};
    return dir + "/" + encode_name_part(item->schema) + "." + encode_name_part(item->name) + "." +
           kind + ".json";
}

ConnectionDataFiles::FilterList ConnectionDataFiles::load_filters(
    const std::shared_ptr<SQLItem>& item) const
{
    std::string path = item_file_path(item, "filter");
    if (path.empty()) {
        g_warning("Filters need a table or view of a connection");
        return {};
    }
    return parse_filter_data(read_text(path));
}

void ConnectionDataFiles::save_filters(const FilterList& filters,
                                       const std::shared_ptr<SQLItem>& item) const
{
    std::string path = item_file_path(item, "filter");
    if (path.empty()) {
        g_warning("Filters need a table or view of a connection");
        return;
    }
    std::vector<std::string> objects;
    for (const auto& filter : filters)
        if (filter)
            objects.push_back(filter->to_json_string());
    write_text(path, envelope(objects));
}

ConnectionDataFiles::FilterList ConnectionDataFiles::parse_filter_data(const std::string& text)
{
    FilterList list;
    if (text.empty())
        return list;
    std::string error;
    if (!read_envelope(text, error, [&](JsonObject* object) {
            list.push_back(Models::FilterModel::from_json_object(object));
        }))
        std::printf("Unable to parse the string: %s\n", error.c_str());
    return list;
}

std::shared_ptr<Models::ItemOptionModel> ConnectionDataFiles::load_item_option(
    const std::shared_ptr<SQLItem>& item) const
{
    std::string path = item_file_path(item, "option");
    if (path.empty()) {
        g_warning("View options need a table or view of a connection");
        return nullptr;
    }
    return parse_item_option_data(read_text(path));
}

void ConnectionDataFiles::save_item_option(const std::shared_ptr<Models::ItemOptionModel>& option,
                                           const std::shared_ptr<SQLItem>& item) const
{
    std::string path = item_file_path(item, "option");
    if (!option || path.empty()) {
        g_warning("A view option needs a model and a table or view of a connection");
        return;
    }
    write_text(path, option->to_json_string());
}

std::shared_ptr<Models::ItemOptionModel> ConnectionDataFiles::parse_item_option_data(
    const std::string& text)
{
    if (text.empty())
        return nullptr;
    std::string error;
    JsonGlib::ParserPtr parser = JsonGlib::parse(text, &error);
    if (!parser) {
        std::printf("Unable to parse the string: %s\n", error.c_str());
        return nullptr;
    }
    JsonNode* root = json_parser_get_root(parser.get());
    if (!root || !JSON_NODE_HOLDS_OBJECT(root))
        return nullptr;
    return Models::ItemOptionModel::from_json_object(json_node_get_object(root));
}

// ---- Main query editor ----------------------------------------------------------

std::string ConnectionDataFiles::tmp_sql_path(const std::string& connection_id) const
{
    return data_dir_ + "/" + encode_name_part(connection_id) + "/" +
           encode_name_part(lower(connection_id)) + ".query.sql";
}

std::string ConnectionDataFiles::tmp_sql_path(
    const std::shared_ptr<Models::DriverModel>& driver) const
{
    std::string id = connection_id_of(driver);
    if (id.empty()) {
        g_warning("The query editor's file needs a connection with an id");
        return {};
    }
    return tmp_sql_path(id);
}

std::string ConnectionDataFiles::load_tmp_sql(
    const std::shared_ptr<Models::DriverModel>& driver) const
{
    std::string id = connection_id_of(driver);
    if (id.empty()) {
        g_warning("The query editor's file needs a connection with an id");
        return {};
    }
    std::string dir = connection_data_dir(id);
    std::string text = read_text(tmp_sql_path(id));
    if (!text.empty())
        return text;
    if (!driver->selected_schema)
        return {};
    return read_text(dir + "/" + encode_name_part(driver->selected_schema->name) + ".query.sql");
}

void ConnectionDataFiles::save_tmp_sql(const std::shared_ptr<Models::DriverModel>& driver,
                                       const std::string& text) const
{
    std::string path = tmp_sql_path(driver);
    if (!path.empty())
        write_text(path, text);
}

// ---- Fold states ----------------------------------------------------------------

std::set<std::string> ConnectionDataFiles::load_query_folds(const std::string& editor_path) const
{
    std::set<std::string> keys;
    JsonNode* entry = json_object_get_member(fold_states_.get(), editor_path.c_str());
    if (!entry || !JSON_NODE_HOLDS_OBJECT(entry))
        return keys;
    JsonNode* folds = json_object_get_member(json_node_get_object(entry), "folds");
    if (!folds || !JSON_NODE_HOLDS_OBJECT(folds))
        return keys;
    JsonObjectIter iter;
    const gchar* name = nullptr;
    JsonNode* value = nullptr;
    json_object_iter_init(&iter, json_node_get_object(folds));
    while (json_object_iter_next(&iter, &name, &value)) {
        if (JSON_NODE_HOLDS_VALUE(value) && json_node_get_value_type(value) == G_TYPE_BOOLEAN &&
            json_node_get_boolean(value))
            keys.insert(name);
    }
    return keys;
}

void ConnectionDataFiles::save_query_folds(const std::string& editor_path,
                                           const std::set<std::string>& folds)
{
    JsonObject* fold_object = json_object_new();
    for (const auto& key : folds)
        json_object_set_boolean_member(fold_object, key.c_str(), TRUE);
    JsonObject* entry = json_object_new();
    json_object_set_object_member(entry, "folds", fold_object);
    json_object_set_double_member(entry, "last_access",
                                  static_cast<double>(g_get_real_time()) / 1000000.0);
    json_object_set_object_member(fold_states_.get(), editor_path.c_str(), entry);

    JsonGlib::NodePtr root(json_node_new(JSON_NODE_OBJECT));
    json_node_set_object(root.get(), fold_states_.get());
    JsonGlib::GeneratorPtr generator(json_generator_new());
    json_generator_set_pretty(generator.get(), TRUE);
    json_generator_set_root(generator.get(), root.get());
    gchar* data = json_generator_to_data(generator.get(), nullptr);
    std::string text = data ? data : "";
    g_free(data);
    write_text(fold_state_dir_ + "/" + fold_states_file, text);
}

// ---- Group icons ----------------------------------------------------------------

std::string ConnectionDataFiles::group_icon_path(const Models::ConnectionGroupModel& group) const
{
    return settings_dir_ + "/" + encode_name_part(upper(group.get_id().value_or(""))) + ".png";
}

bool ConnectionDataFiles::looks_like_png(const Bytes& bytes)
{
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, then the length (4 bytes) and type of the first chunk, IHDR.
    return bytes.size() >= 16 && std::equal(std::begin(signature), std::end(signature), bytes.begin()) &&
           std::memcmp(bytes.data() + 12, "IHDR", 4) == 0;
}

std::optional<ConnectionDataFiles::Bytes> ConnectionDataFiles::load_group_icon(
    const std::shared_ptr<Models::ConnectionGroupModel>& group) const
{
    if (!group) {
        g_warning("A group icon needs a group");
        return std::nullopt;
    }
    std::string path = group_icon_path(*group);
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT))
            std::printf("Error while loading group icon: %s\n", error->message);
        g_clear_error(&error);
        return std::nullopt;
    }
    Bytes bytes(reinterpret_cast<std::uint8_t*>(contents),
                reinterpret_cast<std::uint8_t*>(contents) + length);
    g_free(contents);
    if (!looks_like_png(bytes)) {
        std::printf("Error while loading group icon: %s\n", "the file is not a PNG image");
        return std::nullopt;
    }
    return bytes;
}

bool ConnectionDataFiles::save_group_icon(const std::shared_ptr<Models::ConnectionGroupModel>& group,
                                          const Bytes& png) const
{
    if (!group) {
        g_warning("A group icon needs a group");
        return false;
    }
    if (!looks_like_png(png)) {
        std::printf("Error while saving group icon: %s\n", "the image is not in PNG format");
        return false;
    }
    make_dir(settings_dir_);
    GError* error = nullptr;
    std::string path = group_icon_path(*group);
    if (!g_file_set_contents(path.c_str(), reinterpret_cast<const gchar*>(png.data()),
                             static_cast<gssize>(png.size()), &error)) {
        std::printf("Error while saving group icon: %s\n", error->message);
        g_clear_error(&error);
        return false;
    }
    return true;
}

void ConnectionDataFiles::clear_group_icon(
    const std::shared_ptr<Models::ConnectionGroupModel>& group) const
{
    if (!group) {
        g_warning("A group icon needs a group");
        return;
    }
    std::string path = group_icon_path(*group);
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        return;
    if (g_remove(path.c_str()) != 0)
        std::printf("Error while clearing group icon: %s\n", g_strerror(errno));
}

// ---- Query files and query states -----------------------------------------------

std::string ConnectionDataFiles::load_file(const std::string& path)
{
    return read_text(path);
}

bool ConnectionDataFiles::save_file(const std::string& path, const std::string& text)
{
    return write_text(path, text);
}

void ConnectionDataFiles::save_query_state(Models::SettingModel& settings, const std::string& path,
                                           bool add, const std::function<void()>& save)
{
    std::vector<std::string> states;
    bool present = false;
    if (const auto& old = settings.get_query_states()) {
        for (const auto& state : *old) {
            if (state == path) {
                present = true;
                if (!add)
                    continue;
            }
            states.push_back(state);
        }
    }
    if (add && !present)
        states.push_back(path);
    settings.set_query_states(states);
    if (save)
        save();
}

// ---- Primitives -------------------------------------------------------------------

std::string ConnectionDataFiles::read_text(const std::string& path)
{
    return SettingService::read_file_path(path);
}

bool ConnectionDataFiles::write_text(const std::string& path, const std::string& text)
{
    return SettingService::write_file_path(path, text);
}

} // namespace Ostrel::Services
