#include "services/connection_exchange.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "logger.hpp"
#include "models/connection_group_model.hpp"
#include "models/connection_model.hpp"
#include "models/setting_enums.hpp"
#include "services/connection_data_files.hpp"
#include "services/setting_service.hpp"

#include <glib.h>
#include <glibmm/error.h>
#include <glibmm/main.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Ostrel::Services {

namespace {

using Models::ConnectionGroupModel;
using Models::ConnectionModel;

constexpr auto DB_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS;
constexpr auto SSH_USER_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_USER_PASS;
constexpr auto SSH_KEY_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_KEY_PASS;
constexpr auto SAFE_MODE_LEVEL = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL;
constexpr auto ADVANCED_SAFE_MODE_LEVEL =
    OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL;
constexpr const char* entra_token_command_option = "mssql:entra-token-command";

bool not_empty(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

void set_text_or_null(JsonObject* object, const char* name, const std::optional<std::string>& value)
{
    if (value)
        json_object_set_string_member(object, name, value->c_str());
    else
        json_object_set_null_member(object, name);
}

std::string to_hex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    SQLHelper::append_hex(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return out;
}

// The bytes of an even number of hexadecimal digits; nothing for any other text.
std::optional<std::vector<std::uint8_t>> from_hex(const std::string& text)
{
    if (!SQLHelper::valid_hex(text))
        return std::nullopt;
    return SQLHelper::get_byte_from_hex(text);
}

bool has_member(JsonObject* object, const char* name)
{
    return json_object_has_member(object, name);
}

// The member's string; nothing when absent, null or not a string.
std::optional<std::string> text_member(JsonObject* object, const char* name)
{
    JsonNode* node = json_object_get_member(object, name);
    if (node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING) {
        const char* value = json_node_get_string(node);
        return std::string(value ? value : "");
    }
    return std::nullopt;
}

// Integers as they are (cut to 32 bits), fractions towards zero, booleans as
// 1 and 0, anything else 0.
int32_t int_member(JsonObject* object, const char* name)
{
    JsonNode* node = json_object_get_member(object, name);
    if (!node || !JSON_NODE_HOLDS_VALUE(node))
        return 0;
    GType type = json_node_get_value_type(node);
    if (type == G_TYPE_INT64)
        return static_cast<int32_t>(json_node_get_int(node));
    if (type == G_TYPE_DOUBLE) {
        double value = std::trunc(json_node_get_double(node));
        if (!std::isfinite(value) || value > INT32_MAX || value < INT32_MIN)
            return 0;
        return static_cast<int32_t>(value);
    }
    if (type == G_TYPE_BOOLEAN)
        return json_node_get_boolean(node) ? 1 : 0;
    return 0;
}

bool starts_with(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string escape_uri_part(const std::string& text)
{
    gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, TRUE);
    std::string out = escaped ? escaped : "";
    g_free(escaped);
    return out;
}

// Dispatches the default main context (other callbacks keep running) until
// `done` holds.
void wait_for(const bool& done)
{
    auto context = Glib::MainContext::get_default();
    while (!done)
        context->iteration(true);
}

} // namespace

// ---- Summary ---------------------------------------------------------------------

std::string ImportSummary::describe() const
{
    std::ostringstream out;
    auto plural = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    out << "Imported " << plural(groups, "group", "groups") << " and "
        << plural(connections, "connection", "connections") << ".";
    if (skipped > 0)
        out << " " << plural(skipped, "entry was", "entries were")
            << " skipped because it was not a group or a connection.";
    if (!disabled_commands.empty()) {
        out << "\nFor your safety, commands that came with the file were switched off and will "
               "not run until you have checked them and turned them on again in the connection "
               "form:";
        for (const auto& command : disabled_commands)
            out << "\n- " << command.kind << " of \"" << command.connection_name << "\": "
                << command.text;
    }
    if (keyring_locked)
        out << "\nThe keyring stayed locked, so the connections' passwords were not stored.";
    if (secrets_failed > 0)
        out << "\n" << plural(secrets_failed, "password", "passwords")
            << " could not be stored in the keyring.";
    return out.str();
}

// ---- Construction ------------------------------------------------------------------

ConnectionExchange::ConnectionExchange(SettingService& settings, PasswordService& passwords,
                                       ConnectionDataFiles& files)
    : settings_(settings), passwords_(passwords), files_(files)
{
}

std::string ConnectionExchange::read_secret(const std::string& id, PasswordServiceKeyType type)
{
    PasswordLookup lookup = passwords_.find_password_sync(id, type);
    if (lookup.status == PasswordLookup::FAILED) {
        ++failed_reads_;
        Logger::log_error("Export: %s", lookup.error.c_str());
    }
    return lookup.text;
}

bool ConnectionExchange::store_secret_sync(const std::string& id, PasswordServiceKeyType type,
                                           const std::string& value, std::string* error)
{
    bool done = false;
    bool ok = true;
    passwords_.store_password_async(id, type, value,
                                    [&](const Glib::RefPtr<Gio::AsyncResult>& result) {
                                        try {
                                            passwords_.store_password_finish(result);
                                        } catch (const Glib::Error& e) {
                                            ok = false;
                                            if (error)
                                                *error = e.what();
                                        }
                                        done = true;
                                    });
    wait_for(done);
    return ok;
}

// ---- Export -------------------------------------------------------------------------

JsonGlib::ObjectPtr ConnectionExchange::connection_object(const ConnectionPtr& connection,
                                                          bool include_passwords,
                                                          bool include_group)
{
    JsonGlib::ObjectPtr holder(json_object_new());
    JsonObject* o = holder.get();
    const ConnectionModel& c = *connection;

    set_text_or_null(o, "ConnectionName", c.get_name());
    set_text_or_null(o, "Driver", c.stored_db_driver());
    set_text_or_null(o, "DatabaseHost", c.get_db_host());
    set_text_or_null(o, "DatabasePort", c.get_db_port());
    set_text_or_null(o, "DatabaseUser", c.get_db_user());
    set_text_or_null(o, "DatabaseName", c.get_db_name());
    set_text_or_null(o, "DatabasePath", c.get_db_path());
    if (not_empty(c.get_db_authenticator()))
        json_object_set_string_member(o, "Authenticator", c.get_db_authenticator()->c_str());
    if (not_empty(c.get_db_warehouse()))
        json_object_set_string_member(o, "DatabaseWarehouse", c.get_db_warehouse()->c_str());
    if (not_empty(c.get_server_name_indication()))
        json_object_set_string_member(o, "ServerNameIndication",
                                      c.get_server_name_indication()->c_str());

    Models::MSSQLAuth kind = c.mssql_auth();
    bool entra = kind >= Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA;
    if (!entra) {
        if (c.get_db_driver() == std::string(ConnectionModel::mssql_driver) &&
            not_empty(c.get_db_user_role()))
            json_object_set_string_member(o, "DatabaseUserRole", c.get_db_user_role()->c_str());
    } else {
        if (json_object_has_member(o, "DatabaseWarehouse"))
            json_object_remove_member(o, "DatabaseWarehouse");
        json_object_set_string_member(o, "Authenticator", ConnectionModel::MSSQL_CORE[kind]);
        int mode = 0;
        if (kind == Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN) {
            int input = c.get_db_use_command_line_password();
            mode = (input == PASSWORD_INPUT_TYPE_STORE_IN_KEYRING ||
                    input == PASSWORD_INPUT_TYPE_COMMAND_LINE)
                       ? input
                       : PASSWORD_INPUT_TYPE_ASK_EVERY_TIME;
        }
        json_object_set_int_member(o, "DatabasePasswordMode", mode);
        if (Models::mssql_auth_is_interactive(kind)) {
            json_object_set_string_member(o, "MicrosoftEntraIDTenantID", c.mssql_tenant().c_str());
            json_object_set_string_member(o, "MicrosoftEntraIDApplicationID",
                                          c.get_db_warehouse().value_or("").c_str());
        }
    }

    if (const auto& options = c.get_db_other_options()) {
        auto kept = ConnectionModel::without_option(*options, entra_token_command_option);
        if (!kept.empty()) {
            JsonArray* array = json_array_new();
            for (const auto& option : kept)
                json_array_add_string_element(array, option.c_str());
            json_object_set_array_member(o, "OtherOptions", array);
        }
    }
    if (not_empty(c.get_startup_commands()))
        json_object_set_string_member(o, "StartupCommands", c.get_startup_commands()->c_str());
    if (not_empty(c.get_startup_bash_script()))
        json_object_set_string_member(o, "StartupBashScript", c.get_startup_bash_script()->c_str());
    if (not_empty(c.get_database_type()))
        json_object_set_string_member(o, "DatabaseType", c.get_database_type()->c_str());
    json_object_set_int_member(o, "DriverVersion", c.get_driver_version());
    json_object_set_int_member(o, "QuerySyntax", c.get_query_syntax());
    json_object_set_int_member(o, "HideFunctionSection", c.get_hide_function_section());
    json_object_set_int_member(o, "ShowSequenceSection", c.get_show_sequence_section());
    json_object_set_boolean_member(o, "ShowSystemSchemas", c.get_show_system_schemas() != 0);
    json_object_set_int_member(o, "ShowUserDefineSection", c.get_show_user_define_section());
    json_object_set_int_member(o, "isOverSSH", c.get_use_ssh_tunnel());
    set_text_or_null(o, "ServerAddress", c.get_ssh_host());
    set_text_or_null(o, "ServerPort", c.get_ssh_port());
    set_text_or_null(o, "ServerUser", c.get_ssh_user());
    JsonObject* favorites = json_object_new();
    if (const auto& list = c.get_favorites())
        for (const auto& favorite : *list)
            json_object_set_string_member(favorites, favorite.c_str(), "pinned");
    json_object_set_object_member(o, "Favorites", favorites);
    if (include_group)
        set_text_or_null(o, "GroupID", c.get_group_id());

    if (include_passwords) {
        const std::string id = c.get_id().value_or("");
        if (!entra) {
            std::string password = read_secret(id, DB_PASS);
            if (c.get_db_driver() == std::string(ConnectionModel::mongo_driver) &&
                not_empty(c.get_db_url()))
                password = mongo_url_with_user(*c.get_db_url(), c.get_db_user().value_or(""),
                                               password);
            json_object_set_string_member(o, "DatabasePassword", password.c_str());
        }
        json_object_set_string_member(o, "ServerPassword", read_secret(id, SSH_USER_PASS).c_str());
        json_object_set_string_member(o, "DatabaseKeyPassword",
                                      read_secret(id, SSH_KEY_PASS).c_str());
    }
    return holder;
}

JsonGlib::ObjectPtr ConnectionExchange::group_object(const GroupPtr& group, bool include_passwords)
{
    JsonGlib::ObjectPtr holder(json_object_new());
    JsonObject* o = holder.get();
    set_text_or_null(o, "Name", group->get_name());
    json_object_set_string_member(o, "GroupID", group->get_group_id().value_or("").c_str());
    json_object_set_int_member(o, "IsExpaned", group->get_is_expanded());
    if (auto icon = files_.load_group_icon(group))
        json_object_set_string_member(o, "image", to_hex(*icon).c_str());

    JsonArray* groups = json_array_new();
    if (const auto& ids = group->get_groups()) {
        for (const auto& id : *ids) {
            GroupPtr child = settings_.get_group(id);
            if (child)
                json_array_add_object_element(groups,
                                              group_object(child, include_passwords).release());
            else
                json_array_add_null_element(groups);
        }
    }
    json_object_set_array_member(o, "groups", groups);

    JsonArray* connections = json_array_new();
    if (const auto& ids = group->get_connections()) {
        for (const auto& id : *ids) {
            ConnectionPtr child = settings_.get_connection(id);
            if (child)
                json_array_add_object_element(
                    connections, connection_object(child, include_passwords, true).release());
            else
                json_array_add_null_element(connections);
        }
    }
    json_object_set_array_member(o, "connections", connections);
    return holder;
}

namespace {
std::string object_text(JsonGlib::ObjectPtr object)
{
    JsonGlib::NodePtr node(json_node_new(JSON_NODE_OBJECT));
    json_node_take_object(node.get(), object.release());
    return SettingService::json_to_string(node.get());
}
} // namespace

std::string ConnectionExchange::export_group(const GroupPtr& group, bool include_passwords)
{
    if (!group) {
        g_warning("Exporting a group needs a group");
        return {};
    }
    return object_text(group_object(group, include_passwords));
}

std::string ConnectionExchange::export_connection(const ConnectionPtr& connection,
                                                  bool include_passwords, bool include_group)
{
    if (!connection) {
        g_warning("Exporting a connection needs a connection");
        return {};
    }
    return object_text(connection_object(connection, include_passwords, include_group));
}

std::string ConnectionExchange::join_document(const std::vector<std::string>& elements)
{
    std::string out = "[";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ",\n";
        out += elements[i];
    }
    out += "]";
    return out;
}

std::optional<std::string> ConnectionExchange::finish_export(std::string document,
                                                             std::string* error)
{
    if (failed_reads_ > 0) {
        if (error)
            *error = "The passwords could not be read from the keyring, so the connections "
                     "were not exported. Unlock the keyring and try again, or export without "
                     "passwords.";
        return std::nullopt;
    }
    return document;
}

std::optional<std::string> ConnectionExchange::export_all(bool include_passwords,
                                                          std::string* error)
{
    failed_reads_ = 0;
    std::vector<std::string> elements;
    for (const auto& group : settings_.get_root_groups())
        elements.push_back(export_group(group, include_passwords));
    for (const auto& connection : settings_.get_root_connections())
        elements.push_back(export_connection(connection, include_passwords, false));
    return finish_export(join_document(elements), error);
}

std::optional<std::string> ConnectionExchange::export_group_document(const GroupPtr& group,
                                                                     bool include_passwords,
                                                                     std::string* error)
{
    failed_reads_ = 0;
    if (!group) {
        if (error)
            *error = "No group was chosen to export.";
        return std::nullopt;
    }
    return finish_export(join_document({export_group(group, include_passwords)}), error);
}

std::optional<std::string> ConnectionExchange::export_connections(
    const ConnectionList& connections, bool include_passwords, std::string* error)
{
    failed_reads_ = 0;
    std::vector<std::string> elements;
    for (const auto& connection : connections)
        if (connection)
            elements.push_back(export_connection(connection, include_passwords, false));
    return finish_export(join_document(elements), error);
}

bool ConnectionExchange::write_file(const std::string& path, const std::string& document,
                                    const std::string& password, std::string* error)
{
    if (password.empty()) {
        if (error)
            *error = "Enter a password to encrypt the file with.";
        return false;
    }
    std::vector<std::uint8_t> plain(document.begin(), document.end());
    std::vector<std::uint8_t> message = SettingService::encrypt_data(plain, password);
    if (message.empty()) {
        if (error)
            *error = "The connections could not be encrypted.";
        return false;
    }
    GError* gerror = nullptr;
    if (!g_file_set_contents(path.c_str(), reinterpret_cast<const gchar*>(message.data()),
                             static_cast<gssize>(message.size()), &gerror)) {
        if (error)
            *error = std::string("The file could not be written: ") + gerror->message + ".";
        g_clear_error(&gerror);
        return false;
    }
    return true;
}

// ---- Import: reading the file --------------------------------------------------------

JsonGlib::NodePtr ConnectionExchange::open_document(const std::vector<std::uint8_t>& bytes,
                                                    const std::string& password,
                                                    std::string* error)
{
    auto fail = [&](const char* sentence) {
        if (error)
            *error = sentence;
        return JsonGlib::NodePtr();
    };
    if (password.empty())
        return fail("Enter the password the file was encrypted with.");
    std::string text = SettingService::decrypt_data(bytes, password);
    if (text.empty())
        return fail("The file could not be decrypted: the password is wrong or the file is "
                    "damaged. Nothing was imported.");
    JsonGlib::ParserPtr parser = JsonGlib::parse(text);
    JsonNode* root = parser ? json_parser_get_root(parser.get()) : nullptr;
    if (!root || !JSON_NODE_HOLDS_ARRAY(root))
        return fail("The file was decrypted but does not hold a list of connections; it may be "
                    "damaged. Nothing was imported.");
    return JsonGlib::NodePtr(json_node_copy(root));
}

JsonGlib::NodePtr ConnectionExchange::read_file(const std::string& path,
                                                const std::string& password, std::string* error)
{
    gchar* contents = nullptr;
    gsize length = 0;
    GError* gerror = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &gerror)) {
        if (error)
            *error = std::string("The file could not be read: ") + gerror->message +
                     ". Nothing was imported.";
        g_clear_error(&gerror);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(contents),
                                    reinterpret_cast<std::uint8_t*>(contents) + length);
    g_free(contents);
    return open_document(bytes, password, error);
}

// ---- Import: members -------------------------------------------------------------------

std::string ConnectionExchange::string_member(JsonObject* object, const char* name)
{
    return text_member(object, name).value_or("");
}

int32_t ConnectionExchange::int_flag_member(JsonObject* object, const char* name)
{
    JsonNode* node = json_object_get_member(object, name);
    if (!node || !JSON_NODE_HOLDS_VALUE(node))
        return 0;
    GType type = json_node_get_value_type(node);
    if (type == G_TYPE_INT64)
        return static_cast<int32_t>(json_node_get_int(node));
    if (type == G_TYPE_BOOLEAN)
        return json_node_get_boolean(node) ? 1 : 0;
    if (type != G_TYPE_STRING)
        return 0;
    gchar* copy = g_strdup(json_node_get_string(node));
    g_strstrip(copy);
    gchar* lowered = g_ascii_strdown(copy, -1);
    g_free(copy);
    std::string text = lowered;
    g_free(lowered);
    if (text == "true")
        return 1;
    if (text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || !end || *end != '\0' || value > INT32_MAX || value < INT32_MIN)
        return 0;
    // strtoll takes leading blanks and a bare sign; the text was trimmed, so
    // only a sign without digits can slip through, and it gives 0 anyway.
    return static_cast<int32_t>(value);
}

void ConnectionExchange::add_imported_secret(ImportedSecretList& secrets,
                                             const std::string& connection_id,
                                             PasswordServiceKeyType key, const std::string& value)
{
    if (value.empty())
        return;
    secrets.push_back(ImportedSecret{connection_id, key, value});
}

// ---- Import: objects ---------------------------------------------------------------------

void ConnectionExchange::disable_commands(const ConnectionPtr& connection, ImportSummary& summary)
{
    std::string id = connection->get_id().value_or("");
    std::string name = connection->get_name().value_or("");
    if (not_empty(connection->get_startup_commands())) {
        summary.disabled_commands.push_back(
            {id, name, "startup commands", *connection->get_startup_commands()});
        connection->set_startup_commands(std::string());
    }
    if (not_empty(connection->get_startup_bash_script())) {
        summary.disabled_commands.push_back(
            {id, name, "startup script", *connection->get_startup_bash_script()});
        connection->set_startup_bash_script(std::string());
    }
    if (connection->get_db_use_command_line_password() == PASSWORD_INPUT_TYPE_COMMAND_LINE) {
        // The command stays in the connection for the user to read; the
        // password is asked for until the user turns the command on again.
        connection->set_db_use_command_line_password(PASSWORD_INPUT_TYPE_ASK_EVERY_TIME);
        if (not_empty(connection->get_db_command_line_password()))
            summary.disabled_commands.push_back(
                {id, name, "password command", *connection->get_db_command_line_password()});
    }
}

ConnectionExchange::ConnectionPtr ConnectionExchange::import_connection(JsonObject* object,
                                                                        ImportedSecretList& secrets,
                                                                        ImportSummary& summary)
{
    if (!object) {
        g_warning("Importing a connection needs a JSON object");
        return nullptr;
    }
    std::optional<std::string> driver = text_member(object, "Driver");
    if (!driver)
        return nullptr;
    std::string name = string_member(object, "ConnectionName");

    // Texts start empty and integers 0; present members then replace them.
    auto text_or_empty = [&](const char* member) -> std::optional<std::string> {
        return has_member(object, member) ? text_member(object, member)
                                          : std::optional<std::string>(std::string());
    };
    auto int_or_zero = [&](const char* member) {
        return has_member(object, member) ? int_member(object, member) : 0;
    };
    std::optional<std::string> host = text_or_empty("DatabaseHost");
    std::optional<std::string> port = text_or_empty("DatabasePort");
    std::optional<std::string> user = text_or_empty("DatabaseUser");
    std::optional<std::string> db_name = text_or_empty("DatabaseName");
    std::optional<std::string> path = text_or_empty("DatabasePath");
    std::string password = text_or_empty("DatabasePassword").value_or("");
    std::string ssh_password = text_or_empty("ServerPassword").value_or("");
    std::string key_password = text_or_empty("DatabaseKeyPassword").value_or("");
    std::optional<std::string> tag = has_member(object, "Tag") ? text_member(object, "Tag")
                                                               : text_or_empty("Enviroment");
    int32_t over_ssh = int_or_zero("isOverSSH");
    int32_t driver_version = int_or_zero("DriverVersion");
    int32_t query_syntax = int_or_zero("QuerySyntax") == 1 ? 1 : 0;
    std::optional<std::string> ssh_host = text_or_empty("ServerAddress");
    std::optional<std::string> ssh_port = text_or_empty("ServerPort");
    std::optional<std::string> ssh_user = text_or_empty("ServerUser");
    int32_t safe_mode_level = int_or_zero("SafeModeLevel");
    int32_t advanced_safe_mode_level = int_or_zero("AdvancedSafeModeLevel");
    std::optional<std::string> group_id = text_or_empty("GroupID");

    auto connection = ConnectionModel::create();
    connection->set_name(name);
    connection->set_db_driver(*driver);
    connection->set_db_host(host);
    connection->set_db_port(port);
    connection->set_db_user(user);
    connection->set_db_name(db_name);
    connection->set_db_path(path);

    if (*driver == "LibSQL") {
        connection->set_db_url(host);
    } else if (connection->get_db_driver() == std::string(ConnectionModel::mongo_driver) &&
               (starts_with(password, "mongodb://") || starts_with(password, "mongodb+srv://"))) {
        // The password holds the whole URL with its credentials.
        connection->set_db_user(std::string());
    }

    connection->set_driver_version(driver_version);
    connection->set_query_syntax(query_syntax);
    connection->set_hide_function_section(int_flag_member(object, "HideFunctionSection"));
    connection->set_show_sequence_section(int_flag_member(object, "ShowSequenceSection"));
    connection->set_show_system_schemas(int_flag_member(object, "ShowSystemSchemas") != 0 ? 1 : 0);
    connection->set_show_user_define_section(int_flag_member(object, "ShowUserDefineSection"));
    connection->set_use_ssh_tunnel(over_ssh);
    connection->set_ssh_host(ssh_host);
    connection->set_ssh_port(ssh_port);
    connection->set_ssh_user(ssh_user);

    if (has_member(object, "Favorites")) {
        std::vector<std::string> names;
        JsonNode* node = json_object_get_member(object, "Favorites");
        if (JSON_NODE_HOLDS_OBJECT(node)) {
            GList* members = json_object_get_members(json_node_get_object(node));
            for (GList* m = members; m; m = m->next)
                names.emplace_back(static_cast<const char*>(m->data));
            g_list_free(members);
        }
        connection->set_favorites(names);
    }
    if (has_member(object, "RecentlySchema")) {
        std::vector<std::string> schemas;
        JsonNode* node = json_object_get_member(object, "RecentlySchema");
        if (JSON_NODE_HOLDS_ARRAY(node)) {
            JsonArray* array = json_node_get_array(node);
            for (guint i = 0; i < json_array_get_length(array); ++i) {
                JsonNode* element = json_array_get_element(array, i);
                if (JSON_NODE_HOLDS_VALUE(element) &&
                    json_node_get_value_type(element) == G_TYPE_STRING)
                    schemas.emplace_back(json_node_get_string(element));
            }
        }
        connection->set_recent_schemas(schemas);
    }
    if (has_member(object, "Schema"))
        connection->set_selected_schema(text_member(object, "Schema"));
    connection->set_server_name_indication(string_member(object, "ServerNameIndication"));
    connection->set_db_authenticator(string_member(object, "Authenticator"));
    connection->set_db_warehouse(string_member(object, "DatabaseWarehouse"));
    if (connection->get_db_driver() == std::string(ConnectionModel::mssql_driver))
        connection->set_db_user_role(string_member(object, "DatabaseUserRole"));
    if (auto text = text_member(object, "StartupCommands"))
        connection->set_startup_commands(*text);
    if (auto text = text_member(object, "StartupBashScript"))
        connection->set_startup_bash_script(*text);
    if (auto text = text_member(object, "DatabaseType"))
        connection->set_database_type(*text);
    if (JsonNode* node = json_object_get_member(object, "OtherOptions");
        node && JSON_NODE_HOLDS_ARRAY(node)) {
        std::vector<std::string> options;
        JsonArray* array = json_node_get_array(node);
        for (guint i = 0; i < json_array_get_length(array); ++i) {
            JsonNode* element = json_array_get_element(array, i);
            if (JSON_NODE_HOLDS_VALUE(element) && json_node_get_value_type(element) == G_TYPE_STRING)
                options.emplace_back(json_node_get_string(element));
        }
        connection->set_db_other_options(options);
    }

    // SQL Server sign-in.
    Models::MSSQLAuth kind = connection->mssql_auth();
    bool keep_password = true;
    if (kind >= Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA)
        connection->set_db_user_role(std::string(ConnectionModel::MSSQL_ROLES[kind]));
    if (Models::mssql_auth_is_interactive(kind)) {
        std::string tenant = string_member(object, "MicrosoftEntraIDTenantID");
        std::string application = string_member(object, "MicrosoftEntraIDApplicationID");
        bool was_code =
            connection->get_db_authenticator() == std::string(ConnectionModel::MSSQL_CORE[kind]);
        if (was_code || !tenant.empty())
            connection->set_db_authenticator(tenant);
        if (was_code || !application.empty())
            connection->set_db_warehouse(application);
        connection->set_db_use_command_line_password(PASSWORD_INPUT_TYPE_NO_PASSWORD);
        keep_password = false;
    } else if (kind == Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN) {
        connection->set_db_authenticator(std::string());
        connection->set_db_warehouse(std::string());
        int32_t mode = int_flag_member(object, "DatabasePasswordMode");
        const auto& options = connection->get_db_other_options();
        bool had_command = false;
        if (options) {
            for (const auto& option : *options)
                had_command = had_command || option == entra_token_command_option;
            if (had_command)
                connection->set_db_other_options(
                    ConnectionModel::without_option(*options, entra_token_command_option));
        }
        if (mode == PASSWORD_INPUT_TYPE_COMMAND_LINE || had_command) {
            connection->set_db_use_command_line_password(PASSWORD_INPUT_TYPE_COMMAND_LINE);
            connection->set_db_command_line_password(password);
            keep_password = false;
        } else if (mode == PASSWORD_INPUT_TYPE_ASK_EVERY_TIME ||
                   mode == PASSWORD_INPUT_TYPE_NO_PASSWORD) {
            connection->set_db_use_command_line_password(PASSWORD_INPUT_TYPE_ASK_EVERY_TIME);
            keep_password = false;
        }
    }

    connection->set_group_id(group_id);
    connection->set_tag(tag);

    disable_commands(connection, summary);

    const std::string id = connection->get_id().value_or("");
    if (keep_password)
        add_imported_secret(secrets, id, DB_PASS, password);
    add_imported_secret(secrets, id, SSH_USER_PASS, ssh_password);
    add_imported_secret(secrets, id, SSH_KEY_PASS, key_password);
    if (safe_mode_level != 0)
        add_imported_secret(secrets, id, SAFE_MODE_LEVEL, std::to_string(safe_mode_level));
    if (advanced_safe_mode_level != 0)
        add_imported_secret(secrets, id, ADVANCED_SAFE_MODE_LEVEL,
                            std::to_string(advanced_safe_mode_level));
    return connection;
}

ConnectionExchange::GroupPtr ConnectionExchange::import_group(JsonObject* object,
                                                              ImportedSecretList& secrets,
                                                              ImportSummary& summary)
{
    if (!object) {
        g_warning("Importing a group needs a JSON object");
        return nullptr;
    }
    std::string name = string_member(object, "Name");
    auto group = ConnectionGroupModel::create(name);
    if (has_member(object, "GroupID"))
        group->set_group_id(text_member(object, "GroupID"));
    int32_t expanded = has_member(object, "IsExpanded")   ? int_member(object, "IsExpanded")
                       : has_member(object, "IsExpaned") ? int_member(object, "IsExpaned")
                                                          : 0;
    if (auto image = text_member(object, "image")) {
        auto bytes = from_hex(*image);
        if (bytes && ConnectionDataFiles::looks_like_png(*bytes))
            files_.save_group_icon(group, *bytes);
    }
    group->set_name(name);
    group->set_is_expanded(expanded);

    if (JsonNode* node = json_object_get_member(object, "groups"); node && JSON_NODE_HOLDS_ARRAY(node)) {
        JsonArray* array = json_node_get_array(node);
        for (guint i = 0; i < json_array_get_length(array); ++i) {
            JsonNode* element = json_array_get_element(array, i);
            if (!JSON_NODE_HOLDS_OBJECT(element)) {
                g_warning("Import: a child group that is not an object was skipped");
                ++summary.skipped;
                continue;
            }
            GroupPtr child = import_group(json_node_get_object(element), secrets, summary);
            group->append_group(child);
            settings_.append_group(child);
            ++summary.groups;
        }
    }
    if (JsonNode* node = json_object_get_member(object, "connections");
        node && JSON_NODE_HOLDS_ARRAY(node)) {
        JsonArray* array = json_node_get_array(node);
        for (guint i = 0; i < json_array_get_length(array); ++i) {
            JsonNode* element = json_array_get_element(array, i);
            ConnectionPtr child;
            if (JSON_NODE_HOLDS_OBJECT(element))
                child = import_connection(json_node_get_object(element), secrets, summary);
            else
                g_warning("Import: a connection that is not an object was skipped");
            if (!child) {
                ++summary.skipped;
                continue;
            }
            group->append_connection(child);
            settings_.append_connection(child);
            ++summary.connections;
        }
    }
    return group;
}

void ConnectionExchange::import_from_dump(JsonObject* object, ImportedSecretList& secrets,
                                          ImportSummary& summary)
{
    if (!object) {
        g_warning("Importing needs a JSON object");
        return;
    }
    if (has_member(object, "IsExpanded") || has_member(object, "IsExpaned")) {
        GroupPtr group = import_group(object, secrets, summary);
        settings_.append_group(group);
        ++summary.groups;
        return;
    }
    ConnectionPtr connection = import_connection(object, secrets, summary);
    if (!connection) {
        ++summary.skipped;
        return;
    }
    settings_.append_connection(connection);
    ++summary.connections;
}

void ConnectionExchange::store_imported_secrets(const ImportedSecretList& secrets,
                                                std::function<void(int failed, bool locked)> done)
{
    if (secrets.empty()) {
        done(0, false);
        return;
    }
    auto list = std::make_shared<ImportedSecretList>(secrets);
    auto finish = std::make_shared<std::function<void(int, bool)>>(std::move(done));
    passwords_.unlock_default_collection([this, list, finish](
                                             const Glib::RefPtr<Gio::AsyncResult>& result) {
        bool unlocked = false;
        try {
            unlocked = passwords_.unlock_default_collection_finish(result);
        } catch (const Glib::Error& e) {
            Logger::log_error("Import: %s", e.what().c_str());
        }
        if (!unlocked) {
            Logger::log_error(
                "Import: the keyring stayed locked, so the connections' passwords were not stored\n");
            (*finish)(0, true);
            return;
        }
        struct Progress {
            size_t remaining;
            int failed = 0;
        };
        auto progress = std::make_shared<Progress>(Progress{list->size()});
        for (const auto& secret : *list) {
            passwords_.store_password_async(
                secret.connection_id, secret.key, secret.value,
                [this, progress, finish](const Glib::RefPtr<Gio::AsyncResult>& stored) {
                    try {
                        passwords_.store_password_finish(stored);
                    } catch (const Glib::Error& e) {
                        Logger::log_error("Import: unable to store a secret: %s\n", e.what().c_str());
                        ++progress->failed;
                    }
                    if (--progress->remaining == 0)
                        (*finish)(progress->failed, false);
                });
        }
    });
}

void ConnectionExchange::import_dump_async(JsonArray* array,
                                           std::function<void(const ImportSummary&)> done)
{
    auto summary = std::make_shared<ImportSummary>();
    ImportedSecretList secrets;
    if (array) {
        for (guint i = 0; i < json_array_get_length(array); ++i) {
            JsonNode* element = json_array_get_element(array, i);
            if (JSON_NODE_HOLDS_OBJECT(element))
                import_from_dump(json_node_get_object(element), secrets, *summary);
            else
                ++summary->skipped;
        }
    } else {
        g_warning("Importing needs a JSON array");
    }
    size_t count = secrets.size();
    store_imported_secrets(secrets, [summary, count, done](int failed, bool locked) {
        summary->keyring_locked = locked;
        summary->secrets_failed = failed;
        summary->secrets_stored = locked ? 0 : static_cast<int>(count) - failed;
        if (done)
            done(*summary);
    });
}

ImportSummary ConnectionExchange::import_dump(JsonArray* array)
{
    bool finished = false;
    ImportSummary result;
    import_dump_async(array, [&](const ImportSummary& summary) {
        result = summary;
        finished = true;
    });
    wait_for(finished);
    return result;
}

// ---- Duplication ---------------------------------------------------------------------

std::string ConnectionExchange::mongo_url_with_user(const std::string& url, const std::string& user,
                                                    const std::string& password)
{
    std::string escaped_user = escape_uri_part(user);
    std::string escaped_password = escape_uri_part(password);
    gchar* trimmed = g_strstrip(g_strdup(url.c_str()));
    bool blank = trimmed[0] == '\0';
    g_free(trimmed);
    if (escaped_user.empty() || blank)
        return url;
    size_t scheme_end = url.find("://");
    size_t rest_start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    std::string rest = url.substr(rest_start);
    std::string authority = rest.substr(0, rest.find('/'));
    if (authority.find('@') != std::string::npos)
        return url;
    std::string credentials = escaped_user + ":" + escaped_password + "@";
    return url.substr(0, rest_start) + credentials + rest;
}

ConnectionExchange::ConnectionPtr ConnectionExchange::duplicate_connection(
    const ConnectionPtr& connection)
{
    if (!connection) {
        g_warning("Duplicating needs a connection");
        return nullptr;
    }
    int index = settings_.get_index_of_connection(connection);
    if (index < 0)
        return nullptr;

    ConnectionPtr copy = connection->clone();
    const std::string source_id = connection->get_id().value_or("");
    const std::string copy_id = copy->get_id().value_or("");

    bool token_in_keyring =
        connection->mssql_auth() == Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN &&
        connection->get_db_use_command_line_password() == PASSWORD_INPUT_TYPE_STORE_IN_KEYRING;
    const auto& driver = connection->get_db_driver();
    bool mongo_without_url = (driver == std::string(ConnectionModel::legacy_mongo_driver) ||
                              driver == std::string(ConnectionModel::mongo_driver)) &&
                             !not_empty(connection->get_db_url());
    if (token_in_keyring || mongo_without_url) {
        std::string password = passwords_.get_password_sync(source_id, DB_PASS);
        if (starts_with(password, "mongodb") || (token_in_keyring && !password.empty())) {
            std::string error;
            if (!store_secret_sync(copy_id, DB_PASS, password, &error))
                Logger::log_error("Unable to store the copied password in libsecret: %s",
                                  error.c_str());
        }
    }

    // Safe mode: a mode still being written counts as the stored one.
    int level = 0;
    int advanced = 0;
    if (connection->pending_safe_mode) {
        level = Models::default_safe_mode_level(*connection->pending_safe_mode);
        advanced = Models::default_safe_mode_advanced_level(*connection->pending_safe_mode) ? 1 : 0;
    } else {
        PasswordLookup lookup = passwords_.find_password_sync(source_id, SAFE_MODE_LEVEL);
        if (lookup.status == PasswordLookup::FAILED)
            Logger::log_error("Unable to read the safe mode of the connection: %s",
                              lookup.error.c_str());
        level = static_cast<int>(std::strtol(lookup.text.c_str(), nullptr, 10));
        if (level == 1 || level == 2) {
            PasswordLookup adv = passwords_.find_password_sync(source_id, ADVANCED_SAFE_MODE_LEVEL);
            advanced = std::strtol(adv.text.c_str(), nullptr, 10) == 1 ? 1 : 0;
        }
    }
    if (level == 1 || level == 2) {
        auto mode = static_cast<Models::DefaultSafeMode>(2 * level - 1 + advanced);
        std::string error;
        copy->pending_safe_mode = mode;
        bool ok = store_secret_sync(copy_id, ADVANCED_SAFE_MODE_LEVEL, std::to_string(advanced),
                                    &error) &&
                  store_secret_sync(copy_id, SAFE_MODE_LEVEL, std::to_string(level), &error);
        copy->pending_safe_mode.reset();
        if (!ok)
            Logger::log_error("Could not save Safe Mode: %s", error.c_str());
    }

    settings_.append_connection(copy);
    GroupPtr group;
    if (not_empty(connection->get_group_id()))
        group = settings_.get_group(*connection->get_group_id());
    settings_.move_connection(index + 1, copy, group);
    settings_.save();
    return copy;
}

} // namespace Ostrel::Services
