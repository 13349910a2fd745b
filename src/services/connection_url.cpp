#include "services/connection_url.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_names.hpp"
#include "services/safe_mode_service.hpp"
#include "services/setting_service.hpp"
#include "utils.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace Ostrel::Services {

using Models::ConnectionModel;

namespace {

using ConnectionPtr = std::shared_ptr<ConnectionModel>;

constexpr auto DB_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS;
constexpr auto SSH_USER_PASS = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_USER_PASS;
constexpr auto SAFE_MODE_LEVEL = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL;
constexpr auto ADVANCED_SAFE_MODE_LEVEL = OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL;

// The MotherDuck PostgreSQL endpoints, one per region.
constexpr std::array<const char*, 8> motherduck_regions = {
    "us-east-1", "us-west-2", "eu-central-1", "eu-west-1", "ap-northeast-1", "ap-southeast-2", "eastus", "uksouth"};

std::string motherduck_endpoint_host(const std::string& region)
{
    const bool azure = region == "eastus" || region == "uksouth";
    return "pg." + region + "-" + (azure ? "azure" : "aws") + ".motherduck.com";
}

bool is_motherduck_endpoint(const std::string& host)
{
    const std::string wanted = Utils::ascii_lower(std::string(Utils::trim_ascii(host)));
    for (const char* region : motherduck_regions) {
        if (motherduck_endpoint_host(region) == wanted)
            return true;
    }
    return false;
}

bool is_motherduck_path(const std::optional<std::string>& path)
{
    if (!path)
        return false;
    const std::string text = Utils::ascii_lower(std::string(Utils::trim_ascii(*path)));
    return text.rfind("md:", 0) == 0;
}

// The database a MotherDuck path names ("md:sales?x" → "sales"), if any.
std::optional<std::string> motherduck_path_database(const std::string& path)
{
    std::string rest(Utils::trim_ascii(path));
    rest = rest.size() > 3 ? rest.substr(3) : std::string();
    rest = rest.substr(0, rest.find('?'));
    if (rest.empty())
        return std::nullopt;
    return rest;
}

std::string text_or_empty(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return parts;
}

// The components of a URL (or of an authority after "https://") as GLib's
// URI parser splits them, every component still percent-encoded.
struct UriParts {
    std::string scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string host;
    int port = -1;
    std::string path;
    std::optional<std::string> query;
};

enum class UriProblem { NONE, NOT_A_URI, BAD_PORT };

UriProblem parse_uri(const std::string& text, UriParts& parts)
{
    GError* error = nullptr;
    // Relaxed parsing lets a "%" without two hexadecimal digits through
    // unchanged; every component stays encoded so that it is decoded once.
    GUri* uri = g_uri_parse(text.c_str(),
                            static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS |
                                                   G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_PARSE_RELAXED),
                            &error);
    if (!uri) {
        // The parser's message may quote a part of the URL (a password
        // taken for a port), so it is never shown or logged.
        const bool bad_port = error && error->domain == G_URI_ERROR && error->code == G_URI_ERROR_BAD_PORT;
        g_clear_error(&error);
        return bad_port ? UriProblem::BAD_PORT : UriProblem::NOT_A_URI;
    }
    auto optional_text = [](const char* value) {
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    parts.scheme = Utils::ascii_lower(text_or_empty(optional_text(g_uri_get_scheme(uri))));
    parts.user = optional_text(g_uri_get_user(uri));
    parts.password = optional_text(g_uri_get_password(uri));
    parts.host = text_or_empty(optional_text(g_uri_get_host(uri)));
    parts.port = g_uri_get_port(uri);
    parts.path = text_or_empty(optional_text(g_uri_get_path(uri)));
    parts.query = optional_text(g_uri_get_query(uri));
    g_uri_unref(uri);
    return UriProblem::NONE;
}

ConnectionUrl::QueryMap read_query(const std::optional<std::string>& query)
{
    ConnectionUrl::QueryMap map;
    if (!query)
        return map;
    for (const std::string& pair : split(*query, '&')) {
        const std::vector<std::string> halves = split(pair, '=');
        if (halves.size() != 2)
            continue;
        map[ConnectionUrl::percent_decode(Utils::ascii_lower(halves[0]))] = ConnectionUrl::percent_decode(halves[1]);
    }
    return map;
}

// A key counts as present only with a value that is not empty.
std::optional<std::string> present(const ConnectionUrl::QueryMap& query, const char* key)
{
    auto it = query.find(key);
    if (it == query.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decimal(long long value)
{
    return std::to_string(value);
}

// Parses a number with automatic base; `end` receives where it stopped.
// False when the text holds no number at the start.
bool read_number(std::string_view text, long long& value, bool& overflow, std::size_t& consumed)
{
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(copy.c_str(), &end, 0);
    overflow = errno == ERANGE || value > INT_MAX || value < INT_MIN;
    consumed = static_cast<std::size_t>(end - copy.c_str());
    return end != copy.c_str();
}

} // namespace

// ---------------------------------------------------------------------------
// Text helpers

std::string ConnectionUrl::percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string ConnectionUrl::percent_encode(std::string_view text, bool keep_non_ascii)
{
    std::string out;
    for (const char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved || (keep_non_ascii && byte >= 0x80)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            SQLHelper::append_hex(out, std::string_view(&c, 1));
        }
    }
    return out;
}

int ConnectionUrl::leading_int(std::string_view text)
{
    long long value = 0;
    bool overflow = false;
    std::size_t consumed = 0;
    if (!read_number(text, value, overflow, consumed))
        return 0;
    return overflow ? INT_MAX : static_cast<int>(value);
}

std::optional<int> ConnectionUrl::whole_int(std::string_view text)
{
    if (text.empty())
        return 0;
    long long value = 0;
    bool overflow = false;
    std::size_t consumed = 0;
    if (!read_number(text, value, overflow, consumed) || overflow || consumed != text.size())
        return std::nullopt;
    return static_cast<int>(value);
}

std::string ConnectionUrl::color_from_hex(std::string_view hex)
{
    int channels[3] = {0, 0, 0};
    const std::size_t length = hex.size() / 3;
    bool valid = !hex.empty() && hex.size() % 3 == 0 && hex.size() <= 12;
    for (std::size_t i = 0; valid && i < hex.size(); ++i)
        valid = hex_digit(hex[i]) >= 0;
    if (valid) {
        const unsigned bits = static_cast<unsigned>(length) * 4;
        for (int c = 0; c < 3; ++c) {
            unsigned value = 0;
            for (std::size_t i = 0; i < length; ++i)
                value = value * 16 + static_cast<unsigned>(hex_digit(hex[c * length + i]));
            // Widen to 16 bits by repeating the digits, then scale to 0..255.
            value <<= 16 - bits;
            for (unsigned have = bits; have < 16; have *= 2)
                value |= value >> have;
            channels[c] = static_cast<int>(value * 255 / 65535);
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", channels[0], channels[1], channels[2]);
    return text;
}

std::string ConnectionUrl::color_to_hex(std::string_view color)
{
    std::string text;
    for (char c : color) {
        if (c != '#')
            text.push_back(c);
    }
    std::string inner;
    if (text.rfind("rgb(", 0) == 0 && text.size() >= 5) {
        inner = text.substr(4, text.size() - 5);
    } else if (text.rfind("rgba(", 0) == 0 && text.size() >= 6) {
        inner = text.substr(5, text.size() - 6);
    } else {
        bool hex = !text.empty() && text.size() % 3 == 0 && text.size() <= 12;
        for (char c : text)
            hex = hex && hex_digit(c) >= 0;
        if (!hex)
            return std::string();
        const std::string rgb = color_from_hex(text);
        inner = rgb.substr(4, rgb.size() - 5);
    }
    const std::vector<std::string> parts = split(inner, ',');
    std::string hex;
    for (std::size_t i = 0; i < 3; ++i) {
        const int value = i < parts.size() ? std::atoi(parts[i].c_str()) : 0;
        char two[16];
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(value) & 0xFFu);
        hex += two;
    }
    return hex;
}

// ---------------------------------------------------------------------------
// Redis database names

std::string ConnectionUrl::normalize_redis_db_name_for_import(const std::optional<std::string>& db_name)
{
    const std::string text(Utils::trim_ascii(text_or_empty(db_name)));
    if (text.empty())
        return "db0";
    const std::string number_text = Utils::ascii_lower(text).rfind("db", 0) == 0 ? text.substr(2) : text;
    const std::optional<int> number = whole_int(number_text);
    if (number && *number >= 0)
        return "db" + decimal(*number);
    return text;
}

std::string ConnectionUrl::normalize_redis_db_name_for_export(const std::optional<std::string>& db_name)
{
    const std::string imported = normalize_redis_db_name_for_import(db_name);
    if (Utils::ascii_lower(imported).rfind("db", 0) == 0) {
        const std::optional<int> number = whole_int(imported.substr(2));
        if (number && *number >= 0)
            return decimal(*number);
    }
    return imported;
}

// ---------------------------------------------------------------------------
// Reading

void ConnectionUrl::load_entra_query(ConnectionModel& connection, const QueryMap& query)
{
    auto value_of = [&](const char* key) {
        auto it = query.find(key);
        return it == query.end() ? std::string() : it->second;
    };
    const std::string system = Utils::ascii_lower(std::string(Utils::trim_ascii(value_of("showsystemschemas"))));
    connection.set_show_system_schemas(system == "1" || system == "true" ? 1 : 0);

    connection.set_db_user_role(value_of("authenticator"));
    const Models::MSSQLAuth kind = connection.mssql_auth();
    if (kind >= Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA && kind <= Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN)
        connection.set_db_user_role(std::string(ConnectionModel::MSSQL_ROLES[kind]));
    else
        connection.set_db_user_role(std::string());

    if (kind == Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA_TOKEN) {
        connection.set_db_use_command_line_password(PASSWORD_INPUT_TYPE_STORE_IN_KEYRING);
    } else if (kind == Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA ||
               kind == Models::OSTREL_MODELS_MSSQL_AUTH_ENTRA_DEVICE) {
        connection.set_db_authenticator(value_of("microsoftentraidtenantid"));
        connection.set_db_warehouse(value_of("microsoftentraidapplicationid"));
        connection.set_db_use_command_line_password(PASSWORD_INPUT_TYPE_NO_PASSWORD);
    }
}

void ConnectionUrl::apply_motherduck_url(ConnectionModel& connection)
{
    const std::string host(Utils::trim_ascii(text_or_empty(connection.get_db_host())));
    const std::string name(Utils::trim_ascii(text_or_empty(connection.get_db_name())));
    if (is_motherduck_path(host)) {
        connection.set_db_path(host);
    } else if (is_motherduck_endpoint(host)) {
        connection.set_db_path(is_motherduck_path(name) ? name : "md:" + name);
        connection.set_driver_version(1);
    } else {
        return;
    }
    const std::string path = text_or_empty(connection.get_db_path());
    connection.set_db_name(motherduck_path_database(path).value_or(path));
    connection.set_db_port(std::string());
}

std::string ConnectionUrl::build_mongodb_url(ConnectionModel& connection, const std::string& url)
{
    static const std::array<const char*, 10> own_keys = {
        "statusColor", "env", "name", "tLSMode", "usePrivateKey", "safeModeLevel", "advancedSafeModeLevel",
        "driverVersion", "lazyload", "sslNegotiation"};
    const std::size_t mark = url.find('?');
    std::string result = url.substr(0, mark);
    if (mark != std::string::npos) {
        bool first = true;
        for (const std::string& option : split(url.substr(mark + 1), '&')) {
            if (option.empty())
                continue;
            const std::string key = percent_decode(option.substr(0, option.find('=')));
            bool own = false;
            for (const char* own_key : own_keys)
                own = own || key == own_key;
            if (own)
                continue;
            result += first ? "?" : "&";
            result += option;
            first = false;
        }
    }
    connection.set_db_user(std::string());

    // The authority's user information carries a password: keep the URL in
    // the keyring only.
    bool has_password = false;
    const std::size_t start = result.find("://");
    if (start != std::string::npos) {
        const std::string rest = result.substr(start + 3);
        const std::string authority = rest.substr(0, rest.find_first_of("/?"));
        const std::size_t at = authority.rfind('@');
        has_password = at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos;
    }
    connection.set_db_url(has_password ? std::string() : result);
    return result;
}

ConnectionUrlReading ConnectionUrl::read(const std::string& url)
{
    ConnectionUrlReading reading;
    if (url.empty()) {
        reading.error = "The connection URL is empty.";
        return reading;
    }

    // MongoDB's own form may list several hosts ("h1:27017,h2:27017"),
    // which no general URI parser reads: parse with one stand-in host and
    // keep the list as the host.
    std::string parse_text = url;
    std::optional<std::string> host_list;
    if (const std::size_t start = url.find("://");
        start != std::string::npos && Utils::ascii_lower(url.substr(0, start)).rfind("mongodb", 0) == 0) {
        const std::size_t authority = start + 3;
        const std::size_t end = std::min(url.find_first_of("/?#", authority), url.size());
        const std::string text = url.substr(authority, end - authority);
        const std::size_t at = text.rfind('@');
        const std::size_t hosts = at == std::string::npos ? 0 : at + 1;
        if (text.find(',', hosts) != std::string::npos) {
            host_list = text.substr(hosts);
            parse_text = url.substr(0, authority + hosts) + "hosts" + url.substr(end);
        }
    }

    UriParts parts;
    switch (parse_uri(parse_text, parts)) {
    case UriProblem::NONE:
        break;
    case UriProblem::BAD_PORT:
        reading.error = "The connection URL has a port that is not a number from 0 to 65535.";
        return reading;
    case UriProblem::NOT_A_URI:
        reading.error = "The text is not a connection URL: it must begin with the database kind and \"://\", "
                        "for example postgresql://user@host/database.";
        return reading;
    }
    if (host_list) {
        for (const std::string& host : split(*host_list, ',')) {
            const std::size_t close = host.rfind(']');
            const std::size_t colon = host.find(':', close == std::string::npos ? 0 : close);
            const std::string port = colon == std::string::npos ? std::string() : host.substr(colon + 1);
            // Ports are decimal ("010" is 10), at most five digits.
            const bool digits = !port.empty() && port.size() <= 5 &&
                                port.find_first_not_of("0123456789") == std::string::npos;
            if (host.empty() || (colon != std::string::npos && (!digits || std::stoi(port) > 65535))) {
                reading.error = "The connection URL has a port that is not a number from 0 to 65535.";
                return reading;
            }
        }
        parts.host = *host_list;
        parts.port = -1;
    }
    if (parts.scheme == "file") {
        reading.error = "A file URL is not a connection URL.";
        return reading;
    }

    const std::vector<std::string> words = split(parts.scheme, '+');
    std::vector<std::string> segments;
    if (!parts.path.empty())
        segments = split(parts.path, '/');
    // The query as written: the parser's normalised form would already have
    // decoded some escapes, and keys are lower-cased before decoding.
    std::optional<std::string> raw_query;
    if (const std::size_t mark = url.find('?'); parts.query && mark != std::string::npos)
        raw_query = url.substr(mark + 1, url.find('#', mark) == std::string::npos ? std::string::npos
                                                                                 : url.find('#', mark) - mark - 1);
    const QueryMap query = read_query(raw_query);

    // A connection already saved.
    if (words[0] == "ostrel") {
        reading.saved_id = Utils::ascii_lower(text_or_empty(present(query, "id")));
        return reading;
    }

    const std::optional<SQLDriver> kind = SQLHelper::driver_from_string(words[0]);
    if (!kind) {
        reading.error = "The connection URL names an unknown kind of database (\"" + percent_encode(words[0]) +
                        "\"); it must begin with a kind such as mysql, postgresql or sqlite.";
        return reading;
    }
    const bool srv = parts.scheme == "mongodb+srv";
    if (words.size() > 2 || (words.size() == 2 && words[1] != "ssh" && !srv)) {
        reading.error = "The connection URL's scheme \"" + percent_encode(parts.scheme, false) +
                        "\" is not known; a URL through an SSH tunnel begins with the kind followed by \"+ssh\".";
        return reading;
    }
    const bool tunnelled = words.size() == 2 && !srv;

    auto connection = ConnectionModel::create();
    ConnectionModel& conn = *connection;

    // Keys of every kind.
    if (auto color = present(query, "statuscolor"))
        conn.set_color(color_from_hex(*color));
    else if (auto fallback = present(query, "color"))
        conn.set_color(color_from_hex(*fallback));
    std::optional<std::string> tag;
    for (const char* key : {"enviroment", "environment", "env", "tag"}) {
        if (!tag)
            tag = present(query, key);
    }
    conn.set_tag(tag.value_or(std::string()));
    if (auto name = present(query, "name"))
        conn.set_name(*name);
    const std::optional<std::string> tls_mode = present(query, "tlsmode");
    if (tls_mode)
        conn.set_ssl_mode(leading_int(*tls_mode));
    if (auto negotiation = present(query, "sslnegotiation")) {
        const std::string lower = Utils::ascii_lower(*negotiation);
        if (lower == "direct")
            conn.set_ssl_negotiation(1);
        else if (lower == "postgres")
            conn.set_ssl_negotiation(0);
        else
            conn.set_ssl_negotiation(leading_int(*negotiation) == 1 ? 1 : 0);
    }
    if (auto version = present(query, "driverversion")) {
        if (std::optional<int> number = whole_int(*version))
            conn.set_driver_version(*number);
    }
    if (auto level = present(query, "safemodelevel")) {
        const int value = leading_int(*level);
        if (value >= 0 && value <= 2)
            reading.secrets.safe_mode_level = value;
    }
    if (auto level = present(query, "advancedsafemodelevel"))
        reading.secrets.advanced_safe_mode_level = leading_int(*level);

    // The kind.
    conn.set_db_driver(SQLHelper::name_from_driver(*kind));
    const bool redis = *kind == SQL_DRIVER_REDIS;
    const bool mongo = *kind == SQL_DRIVER_MONGODB;
    const bool mssql = *kind == SQL_DRIVER_MICROSOFT_SQL_SERVER;
    if (redis && words[0] == "rediss" && !tls_mode)
        conn.set_ssl_mode(1);
    if (mssql) {
        conn.set_driver_version(6);
        load_entra_query(conn, query);
    }

    std::string db_password;
    if (!tunnelled) {
        if (segments.size() == 2)
            conn.set_db_name(percent_decode(segments[1]));
        if (parts.port > 0)
            conn.set_db_port(decimal(parts.port));
        conn.set_db_host(percent_decode(parts.host));
        if (*kind == SQL_DRIVER_LIBSQL)
            conn.set_db_url(conn.get_db_host());
        if (parts.user)
            conn.set_db_user(percent_decode(*parts.user));
        if (parts.password)
            db_password = percent_decode(*parts.password);
        if (mongo)
            db_password = build_mongodb_url(conn, url);
        reading.store_secrets = true;
    } else {
        if (segments.size() == 3)
            conn.set_db_name(percent_decode(segments[2]));
        if (parts.port > 0)
            conn.set_ssh_port(decimal(parts.port));
        conn.set_ssh_host(percent_decode(parts.host));
        conn.set_use_ssh_tunnel(1);
        if (parts.user)
            conn.set_ssh_user(percent_decode(*parts.user));
        if (parts.password)
            reading.secrets.ssh_password = percent_decode(*parts.password);

        if (segments.size() >= 2) {
            UriParts server;
            const UriProblem problem =
                segments[1].empty() ? UriProblem::NOT_A_URI : parse_uri("https://" + segments[1], server);
            if (problem != UriProblem::NONE) {
                ConnectionUrlReading rejected;
                rejected.error = problem == UriProblem::BAD_PORT
                                     ? "The database server in the connection URL has a port that is not a "
                                       "number from 0 to 65535."
                                     : "The connection URL names no database server after the SSH host.";
                return rejected;
            }
            if (server.port > 0)
                conn.set_db_port(decimal(server.port));
            conn.set_db_host(percent_decode(server.host));
            if (server.user)
                conn.set_db_user(percent_decode(*server.user));
            if (server.password)
                db_password = percent_decode(*server.password);
            if (mongo) {
                std::vector<std::string> rest(segments.begin() + 1, segments.end());
                std::string mongo_url = "mongodb://" + Utils::join(rest, "/");
                if (raw_query)
                    mongo_url += "?" + *raw_query;
                db_password = build_mongodb_url(conn, mongo_url);
            }
            reading.store_secrets = true;
        }
    }
    if (redis)
        conn.set_db_name(normalize_redis_db_name_for_import(conn.get_db_name()));

    if (conn.uses_mssql_entra())
        db_password.clear();
    reading.secrets.db_password = db_password;
    if (!reading.store_secrets)
        reading.secrets.ssh_password.clear();

    // Finishing touches.
    if (mssql && conn.uses_mssql_entra())
        conn.set_db_user(std::string());
    if (*kind == SQL_DRIVER_INFLUXDB) {
        std::string host = text_or_empty(conn.get_db_host());
        std::string port = text_or_empty(conn.get_db_port());
        if (host.empty())
            host = "127.0.0.1";
        if (port.empty())
            port = "8181";
        if (host.find(':') != std::string::npos)
            host = "[" + host + "]";
        conn.set_db_host(std::string(conn.get_ssl_mode() < 1 ? "http" : "https") + "://" + host + ":" + port);
        conn.set_db_port(std::string());
    }
    if ((*kind == SQL_DRIVER_SQLITE || *kind == SQL_DRIVER_DUCKDB) &&
        text_or_empty(conn.get_db_host()).rfind('/', 0) == 0) {
        conn.set_db_path(conn.get_db_host());
        conn.set_db_host(std::string());
        conn.set_db_port(std::string());
    }
    if (*kind == SQL_DRIVER_DUCKDB)
        apply_motherduck_url(conn);
    if (Utils::is_string_null_or_empty(conn.get_name()))
        conn.set_name(std::string("New Connection"));

    reading.connection = connection;
    return reading;
}

std::shared_ptr<ConnectionModel> ConnectionUrl::create_connection_from_url(const std::string& url,
                                                                          ConnectionUrlStore& store,
                                                                          std::string* error)
{
    ConnectionUrlReading reading = read(url);
    if (reading.saved_id) {
        if (!reading.saved_id->empty()) {
            for (const ConnectionPtr& saved : store.saved_connections()) {
                if (saved && saved->get_id() && Utils::ascii_lower(*saved->get_id()) == *reading.saved_id)
                    return saved;
            }
        }
        if (error)
            *error = "No saved connection has the id given in the connection URL.";
        return nullptr;
    }
    if (!reading.connection) {
        if (error)
            *error = reading.error;
        return nullptr;
    }
    const ConnectionPtr& connection = reading.connection;
    if (reading.store_secrets)
        store.store_secrets(connection, reading.secrets.db_password, reading.secrets.ssh_password);
    if (reading.secrets.safe_mode_level)
        store.save_safe_mode(connection, SAFE_MODE_LEVEL, *reading.secrets.safe_mode_level);
    if (reading.secrets.advanced_safe_mode_level)
        store.save_safe_mode(connection, ADVANCED_SAFE_MODE_LEVEL, *reading.secrets.advanced_safe_mode_level);
    return connection;
}

// ---------------------------------------------------------------------------
// Writing

std::string ConnectionUrl::write(const ConnectionModel& conn, const ConnectionUrlSecrets& secrets,
                                 bool export_db_password, bool export_server_password)
{
    const std::string driver_name = text_or_empty(conn.get_db_driver());
    const std::string lower_driver = Utils::ascii_lower(driver_name);
    const SQLDriver kind = SQLHelper::driver_from_string(lower_driver).value_or(SQL_DRIVER_MYSQL);
    const bool redis = kind == SQL_DRIVER_REDIS;
    const bool mongo = kind == SQL_DRIVER_MONGODB;
    const std::string scheme = redis && conn.get_ssl_mode() != 0 ? "rediss" : lower_driver;

    std::string prefix;
    if (conn.get_use_ssh_tunnel() == 1) {
        prefix = scheme + "+ssh://" + percent_encode(text_or_empty(conn.get_ssh_user()));
        if (export_server_password)
            prefix += ":" + percent_encode(secrets.ssh_password);
        prefix += "@" + percent_encode(text_or_empty(conn.get_ssh_host()));
        const std::string ssh_port = text_or_empty(conn.get_ssh_port());
        if (!ssh_port.empty() && ssh_port != "22")
            prefix += ":" + ssh_port;
        prefix += "/";
    } else {
        prefix = scheme + "://";
    }

    const bool motherduck = kind == SQL_DRIVER_DUCKDB && is_motherduck_path(conn.get_db_path());
    const bool file = (kind == SQL_DRIVER_SQLITE || kind == SQL_DRIVER_DUCKDB) && !motherduck &&
                      !Utils::is_string_null_or_empty(conn.get_db_path());
    const std::string host = file ? text_or_empty(conn.get_db_path()) : conn.get_db_host_or_default();

    std::string user;
    std::string password;
    if (!(kind == SQL_DRIVER_MICROSOFT_SQL_SERVER && conn.mssql_auth() != Models::OSTREL_MODELS_MSSQL_AUTH_PASSWORD)) {
        user = text_or_empty(conn.get_db_user());
        const std::string command = text_or_empty(conn.get_db_command_line_password());
        password = conn.get_db_use_command_line_password() == PASSWORD_INPUT_TYPE_COMMAND_LINE && !command.empty()
                       ? command
                       : secrets.db_password;
    }

    std::string body;
    if (!password.empty() && export_db_password)
        body = percent_encode(user) + ":" + percent_encode(password) + "@" + percent_encode(host);
    else
        body = percent_encode(user) + "@" + percent_encode(host);

    if (mongo) {
        const bool is_url = secrets.db_password.rfind("mongodb://", 0) == 0 ||
                            secrets.db_password.rfind("mongodb+srv://", 0) == 0;
        body = is_url ? secrets.db_password : text_or_empty(conn.get_db_url());
        prefix.clear();
    }

    std::string port;
    const int port_number = conn.get_db_port_or_default();
    if (redis) {
        if (port_number != 6379)
            port = ":" + decimal(port_number);
    } else if (kind == SQL_DRIVER_INFLUXDB) {
        if (port_number != 8181)
            port = ":" + decimal(port_number);
    } else if (!mongo && !motherduck && !file) {
        if (port_number > 0 && port_number != ConnectionModel::default_port(driver_name))
            port = ":" + decimal(port_number);
    }

    std::string path;
    if (redis)
        path = "/" + normalize_redis_db_name_for_export(conn.get_db_name());
    else if (motherduck && Utils::is_string_null_or_empty(conn.get_db_name()))
        path = "/" + percent_encode("md:");
    else if (!Utils::is_string_null_or_empty(conn.get_db_name()) && !mongo)
        path = "/" + percent_encode(*conn.get_db_name());

    const int level = secrets.safe_mode_level.value_or(0);
    const int advanced = secrets.advanced_safe_mode_level.value_or(0);
    std::string query = mongo && body.find('?') != std::string::npos ? "&" : "?";
    query += "statusColor=" + color_to_hex(text_or_empty(conn.get_color()));
    query += "&env=" + percent_encode(text_or_empty(conn.get_tag()), false);
    query += "&name=" + percent_encode(text_or_empty(conn.get_name()));
    query += "&tLSMode=" + decimal(conn.get_ssl_mode() < 0 ? 0 : conn.get_ssl_mode());
    if (motherduck) {
        query += std::string("&usePrivateKey=") +
                 (Utils::is_string_null_or_empty(conn.get_ssh_key_path()) ? "false" : "true");
        query += "&safeModeLevel=" + decimal(level);
        query += "&advancedSafeModeLevel=" + decimal(advanced);
        query += "&driverVersion=" + decimal(conn.get_driver_version());
        query += "&lazyload=false";
    } else {
        query += "&sslNegotiation=" + decimal(conn.get_ssl_negotiation());
        query += "&driverVersion=" + decimal(conn.get_driver_version());
        query += "&safeModeLevel=" + decimal(level);
        query += "&advancedSafeModeLevel=" + decimal(advanced);
        if (conn.uses_mssql_entra()) {
            query += "&authenticator=" + std::string(ConnectionModel::MSSQL_CORE[conn.mssql_auth()]);
            if (conn.is_mssql_interactive()) {
                query += "&microsoftEntraIDTenantID=" + percent_encode(conn.mssql_tenant(), false);
                query += "&microsoftEntraIDApplicationID=" +
                         percent_encode(text_or_empty(conn.get_db_warehouse()), false);
            }
        }
    }
    return prefix + body + port + path + query;
}

std::string ConnectionUrl::export_connection_url(const std::shared_ptr<ConnectionModel>& connection,
                                                 bool export_db_password, bool export_server_password,
                                                 ConnectionUrlStore& store)
{
    if (!connection) {
        g_warning("export_connection_url: no connection");
        return std::string();
    }
    ConnectionUrlSecrets secrets;
    secrets.db_password = store.read_secret(connection, DB_PASS);
    if (connection->get_use_ssh_tunnel() == 1 && export_server_password)
        secrets.ssh_password = store.read_secret(connection, SSH_USER_PASS);
    secrets.safe_mode_level = store.load_safe_mode(connection, SAFE_MODE_LEVEL);
    secrets.advanced_safe_mode_level = store.load_safe_mode(connection, ADVANCED_SAFE_MODE_LEVEL);
    return write(*connection, secrets, export_db_password, export_server_password);
}

// ---------------------------------------------------------------------------
// The keyring store

KeyringConnectionUrlStore::KeyringConnectionUrlStore(std::shared_ptr<SettingService> settings,
                                                     std::shared_ptr<PasswordService> passwords,
                                                     std::shared_ptr<SafeModeService> safe_mode)
    : settings_(std::move(settings)), passwords_(std::move(passwords)), safe_mode_(std::move(safe_mode))
{
}

std::vector<ConnectionPtr> KeyringConnectionUrlStore::saved_connections()
{
    return settings_ ? settings_->connections : std::vector<ConnectionPtr>();
}

void KeyringConnectionUrlStore::store_secrets(const ConnectionPtr& connection, const std::string& db_password,
                                              const std::string& ssh_password)
{
    connection->update_secret(db_password, ssh_password, std::string());
}

std::string KeyringConnectionUrlStore::read_secret(const ConnectionPtr& connection, PasswordServiceKeyType key)
{
    if (!passwords_ || !connection->get_id())
        return std::string();
    return passwords_->get_password_sync(*connection->get_id(), key);
}

int KeyringConnectionUrlStore::load_safe_mode(const ConnectionPtr& connection, PasswordServiceKeyType key)
{
    return safe_mode_ ? safe_mode_->load_safe_mode(connection, key) : 0;
}

void KeyringConnectionUrlStore::save_safe_mode(const ConnectionPtr& connection, PasswordServiceKeyType key,
                                               int value)
{
    if (safe_mode_)
        safe_mode_->save_safe_mode(connection, key, value);
}

} // namespace Ostrel::Services
