#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Ostrel::Drivers {

// The TLS modes of a MySQL or MariaDB connection as the connection form
// lists them (the position is what the connection stores).
enum MySQLTlsMode : int32_t {
    MYSQL_TLS_MODE_PREFERRED = 0,
    MYSQL_TLS_MODE_DISABLED = 1,
    MYSQL_TLS_MODE_REQUIRED = 2,
    MYSQL_TLS_MODE_VERIFY_CA = 3,
    MYSQL_TLS_MODE_VERIFY_IDENTITY = 4,
};

// How one connection uses TLS, in the terms of the MariaDB client library,
// which has no single mode option: each mode becomes the options that make
// it do what its name promises.
//
// - DISABLED: no TLS option at all; the connection is never encrypted.
// - PREFERRED: TLS when the server offers it, no certificate check; a
//   server without TLS gets a plain connection.
// - REQUIRED: TLS, no certificate check; a connection that ends up
//   unencrypted is refused (the library cannot refuse it before the login
//   without also checking the certificate, so the driver checks right after).
// - VERIFY_CA: TLS with the server's certificate chain checked against the
//   CA file (or the system's authorities when no CA file is given), the host
//   name not checked.
// - VERIFY_IDENTITY: as VERIFY_CA, and the certificate must name the host.
//   Through an SSH tunnel the name checked is the server's own host name,
//   not the tunnel's local address.
//
// The client key and certificate (for servers that ask for them) are passed
// in every mode but DISABLED. The CA file is passed only where it is used
// for checking, so that PREFERRED and REQUIRED never fail on a certificate.
// A mode outside the list sets no mode and passes every existing file.
struct MySQLTlsOptions {
    // Ask for TLS (mysql_ssl_set).
    bool use_tls = false;
    // Refuse a connection that is not encrypted.
    bool required = false;
    // Let the library check the certificate chain and the host name.
    bool verify_server_cert = false;
    std::optional<std::string> key;
    std::optional<std::string> cert;
    std::optional<std::string> ca;
    std::optional<std::string> capath;
    // The name the certificate must carry, checked by the driver after the
    // handshake; set only where the library cannot check it itself (the
    // connection goes to another address than the server's own name).
    std::optional<std::string> check_name;

    // The folder of the system's certificate authorities.
    static constexpr const char* system_ca_path = "/etc/ssl/certs";

    // `ssl_mode`: the stored position; `key_path`, `cert_path`, `ca_path`:
    // the three files (used when `file_exists` confirms them); `host`: what
    // the connection connects to; `server_name`: the name the server's
    // certificate should carry (the saved host; empty or equal to `host`
    // when the connection goes straight to it).
    static MySQLTlsOptions plan(int32_t ssl_mode, const std::optional<std::string>& key_path,
                                const std::optional<std::string>& cert_path,
                                const std::optional<std::string>& ca_path, const std::string& host,
                                const std::optional<std::string>& server_name,
                                const std::function<bool(const std::optional<std::string>&)>& file_exists);
};

} // namespace Ostrel::Drivers
