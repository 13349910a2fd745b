#include "drivers/mysql_tls_options.hpp"

namespace Ostrel::Drivers {

MySQLTlsOptions MySQLTlsOptions::plan(int32_t ssl_mode, const std::optional<std::string>& key_path,
                                      const std::optional<std::string>& cert_path,
                                      const std::optional<std::string>& ca_path, const std::string& host,
                                      const std::optional<std::string>& server_name,
                                      const std::function<bool(const std::optional<std::string>&)>& file_exists)
{
    MySQLTlsOptions options;
    if (ssl_mode == MYSQL_TLS_MODE_DISABLED)
        return options;
    auto existing = [&](const std::optional<std::string>& path) -> std::optional<std::string> {
        if (file_exists && file_exists(path))
            return path;
        return std::nullopt;
    };
    options.key = existing(key_path);
    options.cert = existing(cert_path);

    switch (ssl_mode) {
    case MYSQL_TLS_MODE_PREFERRED:
        options.use_tls = true;
        break;
    case MYSQL_TLS_MODE_REQUIRED:
        options.use_tls = true;
        options.required = true;
        break;
    case MYSQL_TLS_MODE_VERIFY_CA:
    case MYSQL_TLS_MODE_VERIFY_IDENTITY: {
        options.use_tls = true;
        options.required = true;
        options.ca = existing(ca_path);
        if (!options.ca)
            options.capath = system_ca_path;
        if (ssl_mode == MYSQL_TLS_MODE_VERIFY_IDENTITY) {
            if (server_name && !server_name->empty() && *server_name != host)
                options.check_name = server_name;
            else
                options.verify_server_cert = true;
        }
        break;
    }
    default:
        // No mode: the files decide, as the library makes of them.
        options.ca = existing(ca_path);
        options.use_tls = options.key || options.cert || options.ca;
        break;
    }
    return options;
}

} // namespace Ostrel::Drivers
