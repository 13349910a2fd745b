#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Models {

// Everything a driver's init_connection needs to open one connection. Only
// the drivers read it; a new record has every text unset, every number 0 and
// every flag false.
class ConnectionParams {
public:
    std::optional<std::string> host;            // "127.0.0.1" through an SSH tunnel
    std::optional<std::string> tls_server_name; // the name the TLS layer verifies
    int32_t port = 0;                           // the local tunnel port through a tunnel
    std::optional<std::string> url;
    std::optional<std::string> user;
    std::optional<std::string> pass; // password or token
    std::optional<std::string> name; // database to open
    std::optional<std::string> path; // database file of the file databases
    int32_t ssl_mode = 0;
    int32_t ssl_negotiation = 0;
    int32_t driver_version = 0;
    bool use_ssh_tunnel = false;
    std::optional<std::string> ssl_key_path_1; // client private key
    std::optional<std::string> ssl_key_path_2; // client certificate
    std::optional<std::string> ssl_key_path_3; // CA certificate
    std::optional<std::string> ssl_key_path_1_pass;
    bool enable_cleartext_plugin = false;
    bool enable_load_local_infile = false;
    std::optional<std::string> authenticator;
    std::optional<std::string> warehouse;
    std::vector<std::string> other_options;
    std::optional<std::string> database_type;
    std::optional<std::string> role;
    int32_t mssql_auth = 0;
    std::optional<std::string> mssql_access_token;
};

} // namespace Ostrel::Models
