#include "models/connection_model.hpp"

#include "drivers/json_glib_ptr.hpp"
#include "models/connection_secret_store.hpp"
#include "models/json_object_reader.hpp"

#include <glib.h>

#include <cstdio>
#include <limits>
#include <utility>

namespace Ostrel {

GType password_input_type_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {PASSWORD_INPUT_TYPE_STORE_IN_KEYRING, "PASSWORD_INPUT_TYPE_STORE_IN_KEYRING",
             "store-in-keyring"},
            {PASSWORD_INPUT_TYPE_ASK_EVERY_TIME, "PASSWORD_INPUT_TYPE_ASK_EVERY_TIME",
             "ask-every-time"},
            {PASSWORD_INPUT_TYPE_NO_PASSWORD, "PASSWORD_INPUT_TYPE_NO_PASSWORD", "no-password"},
            {PASSWORD_INPUT_TYPE_COMMAND_LINE, "PASSWORD_INPUT_TYPE_COMMAND_LINE", "command-line"},
            {0, nullptr, nullptr},
        };
        GType type = g_enum_register_static(g_intern_static_string("PasswordInputType"), values);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

std::string password_input_type_to_string(int value)
{
    switch (value) {
    case PASSWORD_INPUT_TYPE_ASK_EVERY_TIME:
        return "Ask every time";
    case PASSWORD_INPUT_TYPE_NO_PASSWORD:
        return "No password";
    case PASSWORD_INPUT_TYPE_COMMAND_LINE:
        return "Command line";
    default:
        return "Store in keyring";
    }
}

GType connection_sort_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {CONNECTION_SORT_TAG, "CONNECTION_SORT_TAG", "tag"},
            {CONNECTION_SORT_NAME, "CONNECTION_SORT_NAME", "name"},
            {CONNECTION_SORT_DRIVER, "CONNECTION_SORT_DRIVER", "driver"},
            {0, nullptr, nullptr},
        };
        GType type = g_enum_register_static(g_intern_static_string("ConnectionSort"), values);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

} // namespace Ostrel

namespace Ostrel::Models {

GType mssql_auth_get_type()
{
    static gsize type_id = 0;
    if (g_once_init_enter(&type_id)) {
        static const GEnumValue values[] = {
            {OSTREL_MODELS_MSSQL_AUTH_UNSUPPORTED, "OSTREL_MODELS_MSSQL_AUTH_UNSUPPORTED",
             "unsupported"},
            {OSTREL_MODELS_MSSQL_AUTH_PASSWORD, "OSTREL_MODELS_MSSQL_AUTH_PASSWORD", "password"},
            {OSTREL_MODELS_MSSQL_AUTH_ENTRA, "OSTREL_MODELS_MSSQL_AUTH_ENTRA", "entra"},
            {OSTREL_MODELS_MSSQL_AUTH_ENTRA_DEVICE, "OSTREL_MODELS_MSSQL_AUTH_ENTRA_DEVICE",
             "entra-device"},
            {OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN, "OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN",
             "entra-token"},
            {0, nullptr, nullptr},
        };
        GType type = g_enum_register_static(g_intern_static_string("OstrelModelsMSSQLAuth"), values);
        g_once_init_leave(&type_id, type);
    }
    return type_id;
}

bool mssql_auth_is_interactive(MSSQLAuth auth)
{
    return auth == OSTREL_MODELS_MSSQL_AUTH_ENTRA || auth == OSTREL_MODELS_MSSQL_AUTH_ENTRA_DEVICE;
}

namespace {

bool holds_value_of(JsonNode* node, GType type)
{
    return node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == type;
}

// The text of a string member, none for a null member; false when the
// member is missing or of another type.
bool read_text(JsonObject* object, const char* member, std::optional<std::string>& out)
{
    JsonNode* node = json_object_get_member(object, member);
    if (!node)
        return false;
    if (JSON_NODE_HOLDS_NULL(node)) {
        out.reset();
        return true;
    }
    if (!holds_value_of(node, G_TYPE_STRING))
        return false;
    const gchar* text = json_node_get_string(node);
    out = std::string(text ? text : "");
    return true;
}

bool read_int32(JsonObject* object, const char* member, int32_t& out)
{
    JsonNode* node = json_object_get_member(object, member);
    if (!holds_value_of(node, G_TYPE_INT64))
        return false;
    gint64 number = json_node_get_int(node);
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(number);
    return true;
}

// An unsigned 64-bit property is kept in a JSON integer bit for bit.
bool read_uint64(JsonObject* object, const char* member, uint64_t& out)
{
    JsonNode* node = json_object_get_member(object, member);
    if (!holds_value_of(node, G_TYPE_INT64))
        return false;
    out = static_cast<uint64_t>(json_node_get_int(node));
    return true;
}

bool read_list(JsonObject* object, const char* member,
               std::optional<ConnectionModel::TextList>& out)
{
    JsonNode* node = json_object_get_member(object, member);
    if (!node)
        return false;
    if (JSON_NODE_HOLDS_NULL(node)) {
        out.reset();
        return true;
    }
    if (!JSON_NODE_HOLDS_ARRAY(node))
        return false;
    ConnectionModel::TextList list;
    JsonArray* array = json_node_get_array(node);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        if (holds_value_of(element, G_TYPE_STRING))
            list.emplace_back(json_node_get_string(element));
    }
    out = std::move(list);
    return true;
}

void write_value(JsonBuilder* b, const char* member, const std::optional<std::string>& value)
{
    JsonObjectReader::write_text(b, member, value);
}

void write_value(JsonBuilder* b, const char* member, int32_t value)
{
    JsonObjectReader::write_int(b, member, value);
}

void write_value(JsonBuilder* b, const char* member, uint64_t value)
{
    if (value == 0)
        return;
    json_builder_set_member_name(b, member);
    json_builder_add_int_value(b, static_cast<gint64>(value));
}

void write_value(JsonBuilder* b, const char* member,
                 const std::optional<ConnectionModel::TextList>& value)
{
    if (!value)
        return;
    json_builder_set_member_name(b, member);
    json_builder_begin_array(b);
    for (const std::string& item : *value)
        json_builder_add_string_value(b, item.c_str());
    json_builder_end_array(b);
}

// True when a URL holds a colon between "://" and the last at sign, that is
// a user-info part with a password.
bool url_carries_password(const std::optional<std::string>& url)
{
    if (!url)
        return false;
    std::size_t scheme_end = url->find("://");
    if (scheme_end == std::string::npos)
        return false;
    std::string rest = url->substr(scheme_end + 3);
    std::size_t at = rest.rfind('@');
    if (at == std::string::npos)
        return false;
    return rest.find(':') < at;
}

std::string random_uuid()
{
    gchar* uuid = g_uuid_string_random();
    std::string text(uuid);
    g_free(uuid);
    return text;
}

} // namespace

std::shared_ptr<ConnectionModel> ConnectionModel::create()
{
    auto connection = std::make_shared<ConnectionModel>();
    connection->id_ = random_uuid();
    connection->name_ = std::string();
    connection->db_driver_ = std::string("MySQL");
    connection->recent_schemas_ = TextList();
    connection->favorites_ = TextList();
    connection->db_other_options_ = TextList();
    connection->group_id_ = std::string();
    connection->recent_ai_chat_history_ = std::string();
    return connection;
}

std::shared_ptr<ConnectionModel> ConnectionModel::from_json_object(JsonObject* object)
{
    auto connection = std::make_shared<ConnectionModel>();
    if (!object)
        return connection;
    ConnectionModel& c = *connection;

#define OSTREL_READ_TEXT(id, key, bare) \
    { \
        std::optional<std::string> value; \
        if (read_text(object, key, value)) \
            c.set_##id(std::move(value)); \
    }
#define OSTREL_READ_INT(id, key) \
    { \
        int32_t value = 0; \
        if (read_int32(object, key, value)) \
            c.set_##id(value); \
    }
#define OSTREL_READ_UINT64(id, key) \
    { \
        uint64_t value = 0; \
        if (read_uint64(object, key, value)) \
            c.set_##id(value); \
    }
#define OSTREL_READ_LIST(id, key) \
    { \
        std::optional<TextList> value; \
        if (read_list(object, key, value)) \
            c.set_##id(value); \
    }
    OSTREL_CONNECTION_MODEL_PROPERTIES(OSTREL_READ_TEXT, OSTREL_READ_TEXT, OSTREL_READ_INT,
                                       OSTREL_READ_UINT64, OSTREL_READ_LIST)
#undef OSTREL_READ_TEXT
#undef OSTREL_READ_INT
#undef OSTREL_READ_UINT64
#undef OSTREL_READ_LIST

    // Older files kept the SSH and TLS key passphrases in the clear: move
    // them into the keyring before the file is written again without them.
    c.move_file_secrets_to_keyring();
    return connection;
}

std::shared_ptr<ConnectionModel> ConnectionModel::from_json_string(const std::string& text,
                                                                   std::string* error)
{
    return JsonObjectReader::read_model<ConnectionModel>(text, error);
}

std::string ConnectionModel::build_json(bool for_file) const
{
    const bool is_mssql = for_file && db_driver_ == mssql_driver;
    const bool drop_url = for_file && db_driver_ == mongo_driver && url_carries_password(db_url_);

    JsonGlib::BuilderPtr builder(json_builder_new());
    JsonBuilder* b = builder.get();
    json_builder_begin_object(b);
    auto write = [&](const char* key, const auto& value) {
        const std::string_view name(key);
        // The passphrases live in the keyring only, unless moving them there
        // from an older file failed.
        if ((name == "ssh-key-pass" || name == "ssl-key-path-1-pass") && !(for_file && file_keeps_secrets_))
            return;
        if (name == "db-url" && drop_url)
            return;
        write_value(b, key, value);
    };
#define OSTREL_WRITE_TEXT(id, key, bare) write(key, id##_);
#define OSTREL_WRITE_DRIVER_OR_PASS(id, key, bare) \
    if (std::string_view(key) == "db-driver") \
        write(key, for_file ? stored_db_driver() : db_driver_); \
    else \
        write(key, id##_);
#define OSTREL_WRITE_INT(id, key) \
    if (is_mssql && std::string_view(key) == "driver-version" && driver_version_ != 0) { \
        json_builder_set_member_name(b, key); \
        json_builder_add_int_value(b, driver_version_); \
    } else \
        write(key, id##_);
#define OSTREL_WRITE_OTHER(id, key) write(key, id##_);
    OSTREL_CONNECTION_MODEL_PROPERTIES(OSTREL_WRITE_TEXT, OSTREL_WRITE_DRIVER_OR_PASS,
                                       OSTREL_WRITE_INT, OSTREL_WRITE_OTHER, OSTREL_WRITE_OTHER)
#undef OSTREL_WRITE_TEXT
#undef OSTREL_WRITE_DRIVER_OR_PASS
#undef OSTREL_WRITE_INT
#undef OSTREL_WRITE_OTHER
    // The loader gives a SQL Server connection without this member version
    // 6, so a 0 must be written too; it goes after all others.
    if (is_mssql && driver_version_ == 0) {
        json_builder_set_member_name(b, "driver-version");
        json_builder_add_int_value(b, 0);
    }
    json_builder_end_object(b);
    JsonGlib::NodePtr root = JsonGlib::builder_root(b);
    return JsonGlib::to_compact_string(root.get());
}

std::string ConnectionModel::to_json_string() const
{
    return build_json(true);
}

std::shared_ptr<ConnectionModel> ConnectionModel::clone() const
{
    std::string error;
    std::shared_ptr<ConnectionModel> copy = from_json_string(to_json_string(), &error);
    if (!copy) {
        std::printf("Error: %s", error.c_str());
        std::fflush(stdout);
        return create();
    }
    copy->set_name(name_.value_or(std::string()) + " copy");
    copy->set_id(random_uuid());
    return copy;
}

std::shared_ptr<ConnectionModel> ConnectionModel::session_copy()
{
    std::shared_ptr<ConnectionModel> copy = from_json_string(build_json(false));
    if (!copy)
        copy = std::make_shared<ConnectionModel>();
    copy->set_ssl_key_path_1_pass(get_ssl_key_path_1_pass());
    copy->set_id(id_);
    return copy;
}

std::optional<std::string> ConnectionModel::stored_db_driver() const
{
    if (saved_as_mongo_ && db_driver_ == mongo_driver)
        return std::string(legacy_mongo_driver);
    return db_driver_;
}

sigc::signal<void(const std::shared_ptr<ConnectionModel>&)>& ConnectionModel::signal_save_requested()
{
    static sigc::signal<void(const std::shared_ptr<ConnectionModel>&)> signal;
    return signal;
}

sigc::signal<void(const std::shared_ptr<ConnectionModel>&)>& ConnectionModel::signal_destroyed()
{
    static sigc::signal<void(const std::shared_ptr<ConnectionModel>&)> signal;
    return signal;
}

void ConnectionModel::save()
{
    std::shared_ptr<ConnectionModel> self = weak_from_this().lock();
    if (!self) {
        g_warning("ConnectionModel::save: the connection is not held by a shared pointer.");
        return;
    }
    signal_save_requested().emit(self);
}

void ConnectionModel::destroy()
{
    if (auto store = get_secret_store(); store && id_)
        store->clear_all_secrets_async(*id_);
    signal_destroyed().emit(weak_from_this().lock());
}

void ConnectionModel::set_text(std::optional<std::string>& field, std::optional<std::string> value,
                               const char* property)
{
    if (field == value)
        return;
    field = std::move(value);
    signal_notify_.emit(property);
}

void ConnectionModel::set_list(std::optional<TextList>& field, const std::optional<TextList>& value,
                               const char* property)
{
    if (&field == &value)
        return;
    field = value;
    signal_notify_.emit(property);
}

void ConnectionModel::set_db_driver(std::optional<std::string> value)
{
    if (value == legacy_mongo_driver) {
        db_driver_ = std::string(mongo_driver);
        saved_as_mongo_ = true;
    } else if (value == mongo_driver) {
        db_driver_ = std::move(value);
    } else {
        db_driver_ = std::move(value);
        saved_as_mongo_ = false;
    }
    signal_notify_.emit("db-driver");
}

} // namespace Ostrel::Models
