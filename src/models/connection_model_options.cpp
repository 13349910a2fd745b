// Values derived from what the user typed into a connection, and the option
// tables of the connection form.

#include "models/connection_model.hpp"

#include "utils.hpp"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace Ostrel::Models {

namespace {

constexpr const char* fallback_host = "127.0.0.1";
constexpr int32_t influx_fallback_port = 8181;

std::string lower_utf8(const std::string& text)
{
    gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = lowered ? lowered : "";
    g_free(lowered);
    return result;
}

std::string trimmed(const std::optional<std::string>& text)
{
    return text ? std::string(Utils::trim_ascii(*text)) : std::string();
}

// Reads a whole decimal integer (leading blanks and a sign allowed) that fits
// in 32 bits. Ports are always decimal: "010" is 10, "0x10" is no number.
std::optional<int32_t> parse_decimal_int(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(start, &end, 10);
    if (end == start || *end != '\0' || errno == ERANGE ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The host and port an InfluxDB client reaches for an endpoint typed as a
// URL or a host: the URL's port, else 80/443 by TLS mode when a scheme was
// typed, else the port text (8181 when unusable). Falls back to
// 127.0.0.1:8181 when the endpoint does not parse.
std::pair<std::string, int32_t> influx_server_address(const std::optional<std::string>& host,
                                                      const std::optional<std::string>& port_text,
                                                      int32_t ssl_mode)
{
    std::string endpoint = trimmed(host);
    if (endpoint.empty())
        endpoint = fallback_host;
    const bool has_scheme = endpoint.find("://") != std::string::npos;
    if (!has_scheme)
        endpoint = "http://" + endpoint;

    GUri* uri = g_uri_parse(endpoint.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri || !g_uri_get_host(uri) || !*g_uri_get_host(uri)) {
        if (uri)
            g_uri_unref(uri);
        return {fallback_host, influx_fallback_port};
    }
    int32_t port = g_uri_get_port(uri);
    if (port <= 0) {
        if (has_scheme) {
            port = ssl_mode == 0 ? 80 : 443;
        } else {
            std::string text = port_text.value_or(std::string());
            gint64 parsed = 0;
            port = g_ascii_string_to_signed(text.c_str(), 10, 0, G_MAXINT32, &parsed, nullptr)
                       ? static_cast<int32_t>(parsed)
                       : influx_fallback_port;
        }
    }
    std::string result_host = g_uri_get_host(uri);
    g_uri_unref(uri);
    if (port < 1 || port > 65535)
        return {fallback_host, influx_fallback_port};
    return {result_host, port};
}

} // namespace

std::string ConnectionModel::get_db_host_or_default() const
{
    if (db_driver_ == "InfluxDB")
        return influx_server_address(db_host_, db_port_, ssl_mode_).first;
    std::string host = trimmed(db_host_);
    return host.empty() ? std::string(fallback_host) : host;
}

int32_t ConnectionModel::default_port(const std::string& driver_name)
{
    static const std::map<std::string, int32_t> ports = {
        {"MySQL", 3306},       {"MariaDB", 3306},
        {"PostgreSQL", 5432},  {"Greenplum", 5432},
        {"Vertica", 5433},     {"Redshift", 5439},
        {"Cockroach", 26257},  {"MongoDB", 27017},
        {mssql_driver, 1433},  {"Redis", 6379},
        {"ElasticSearch", 9200}, {"Oracle", 1521},
        {"Snowflake", 443},
    };
    auto found = ports.find(driver_name);
    return found == ports.end() ? 0 : found->second;
}

int32_t ConnectionModel::get_db_port_or_default() const
{
    if (db_driver_ == "InfluxDB")
        return influx_server_address(db_host_, db_port_, ssl_mode_).second;
    const std::string driver = db_driver_.value_or(std::string());
    if (!db_port_ || db_port_->empty())
        return default_port(driver);
    return parse_decimal_int(*db_port_).value_or(default_port(driver));
}

MSSQLAuth ConnectionModel::mssql_auth() const
{
    if (db_driver_ != mssql_driver)
        return OSTREL_MODELS_MSSQL_AUTH_PASSWORD;
    const std::string role = lower_utf8(trimmed(db_user_role_));
    const bool default_role = role.empty() || role == "default";
    const std::string authenticator = db_authenticator_.value_or(std::string());
    for (int i = 1; i <= 3; ++i) {
        if (role == lower_utf8(MSSQL_ROLES[i]) || role == lower_utf8(MSSQL_CORE[i]))
            return static_cast<MSSQLAuth>(i);
        if (default_role && authenticator == MSSQL_CORE[i])
            return static_cast<MSSQLAuth>(i);
    }
    if (role == "windows" || role == "windows authentication")
        return OSTREL_MODELS_MSSQL_AUTH_UNSUPPORTED;
    return OSTREL_MODELS_MSSQL_AUTH_PASSWORD;
}

bool ConnectionModel::is_mssql_interactive() const
{
    return mssql_auth_is_interactive(mssql_auth());
}

bool ConnectionModel::uses_mssql_entra() const
{
    return mssql_auth() > 0;
}

std::string ConnectionModel::mssql_tenant() const
{
    const std::string authenticator = db_authenticator_.value_or(std::string());
    for (const char* code : MSSQL_CORE) {
        if (authenticator == code)
            return {};
    }
    return authenticator;
}

std::string ConnectionModel::mssql_tls_server_name() const
{
    std::string indication = trimmed(server_name_indication_);
    if (!indication.empty())
        return indication;

    std::string host = get_db_host_or_default();
    if (lower_utf8(host.substr(0, 4)) == "tcp:")
        host = host.substr(4);
    host = host.substr(0, host.find_first_of(",\\"));
    if (!host.empty() && host[0] == '[') {
        std::size_t close = host.find(']');
        if (close != std::string::npos)
            host = host.substr(1, close - 1);
    } else {
        std::size_t colon = host.find(':');
        if (colon != std::string::npos && host.find(':', colon + 1) == std::string::npos &&
            colon + 1 < host.size() && parse_decimal_int(host.substr(colon + 1)))
            host = host.substr(0, colon);
    }
    return std::string(Utils::trim_ascii(host));
}

std::string ConnectionModel::get_file_name() const
{
    if (!db_path_ || db_path_->empty())
        return {};
    gchar* base = g_path_get_basename(db_path_->c_str());
    std::string name = base ? base : "";
    g_free(base);
    return name;
}

ConnectionModel::TextList ConnectionModel::without_option(const TextList& options,
                                                          const std::string& option)
{
    TextList result;
    for (const std::string& item : options) {
        if (item != option)
            result.push_back(item);
    }
    return result;
}

std::map<int, std::string> ConnectionModel::get_ssl_modes(SQLDriver driver)
{
    auto table = [](std::initializer_list<const char*> labels) {
        std::map<int, std::string> modes;
        int key = 0;
        for (const char* label : labels)
            modes[key++] = label;
        return modes;
    };
    switch (driver) {
    case SQL_DRIVER_MYSQL:
    case SQL_DRIVER_MARIADB:
        return table({"PREFERRED", "DISABLED", "REQUIRED", "VERIFY-CA", "VERIFY-IDENTITY"});
    case SQL_DRIVER_POSTGRESQL:
    case SQL_DRIVER_GREENPLUM:
    case SQL_DRIVER_REDSHIFT:
    case SQL_DRIVER_COCKROACH:
    case SQL_DRIVER_VERTICA:
        return table({"PREFERRED", "DISABLED", "REQUIRED", "ALLOW", "VERIFY-CA", "VERIFY-FULL"});
    case SQL_DRIVER_CASSANDRA:
        return table({"NO SSL", "SSL VERIFY NONE", "SSL VERIFY PEER CERT",
                      "SSL VERIFY PEER IDENTITY", "SSL VERIFY PEER IDENTITY DNS"});
    case SQL_DRIVER_CLICKHOUSE:
        return table({"NO SSL", "USE SSL", "USE SSL (SKIP VALIDATE)"});
    case SQL_DRIVER_REDIS:
        return table({"NO TLS", "TLS VERIFY PEER", "TLS SKIP VERIFY"});
    case SQL_DRIVER_ELASTICSEARCH:
    case SQL_DRIVER_INFLUXDB:
        return table({"NO TLS", "SYSTEM CA", "CUSTOM CA", "ALLOW INVALID CERTIFICATES"});
    case SQL_DRIVER_ORACLE:
        return table({"DISABLED", "REQUIRED"});
    default:
        return {};
    }
}

std::map<int, std::string> ConnectionModel::get_ssl_negotiation_modes()
{
    return {{0, "POSTGRES"}, {1, "DIRECT"}};
}

std::map<int, std::string> ConnectionModel::get_redis_modes()
{
    return {{0, "Default"}, {1, "Sentinel"}};
}

ConnectionModel::TextList ConnectionModel::get_mssql_dialects()
{
    return {"DBVERSION_70", "DBVERSION_42", "DBVERSION_46",  "DBVERSION_71",     "DBVERSION_72",
            "DBVERSION_73", "DBVERSION_74", "DBVERSION_100", "DBVERSION_UNKNOWN"};
}

} // namespace Ostrel::Models
