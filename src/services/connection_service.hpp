#pragma once

#include "drivers/sql_driver_status.hpp"

#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ostrel::Models {
class ConnectionModel;
class DriverModel;
class WorkspaceHost;
} // namespace Ostrel::Models

namespace Ostrel::Services {

class ConnectionUrlStore;

// Owns the driver facade of one user-visible connection and is the only
// place where that facade is created, replaced and shut down. A workspace
// keeps one for its whole life; dialogs and jobs that need a connection of
// their own create further ones, and a side connection (for an export or an
// import) is an auxiliary service opening the same saved connection again.
//
// Main thread only. Worker threads of the facade read only is_auxiliary,
// which never changes after construction.
class ConnectionService : public std::enable_shared_from_this<ConnectionService> {
public:
    using DriverPtr = std::shared_ptr<Models::DriverModel>;
    using ConnectionPtr = std::shared_ptr<Models::ConnectionModel>;
    // Receives the opened facade and the outcome of its open.
    using ConnectionReadyCallback = std::function<void(const DriverPtr&, SQLDriverStatus)>;
    using AliveCallback = std::function<void(bool)>;
    // Receives the side service, or null when none could be opened.
    using SideConnectionCallback = std::function<void(const std::shared_ptr<ConnectionService>&)>;

    // A service for `workspace` (required: without one a warning is logged
    // and null is returned).
    static std::shared_ptr<ConnectionService> create(Models::WorkspaceHost* workspace,
                                                     bool is_auxiliary);
    ~ConnectionService();
    ConnectionService(const ConnectionService&) = delete;
    ConnectionService& operator=(const ConnectionService&) = delete;

    // True while the service has no opened connection: from creation until
    // the first open(), and again after shutdown(); test() leaves it alone.
    bool is_shutdown = true;
    // A password the user has just typed for the next open of a connection
    // that asks every time; the next open takes it and clears it.
    std::optional<std::string> temp_password;
    // An Entra ID access token from an interactive sign-in for the next open
    // of a SQL Server connection; the next open takes it and clears it.
    std::optional<std::string> temp_access_token;

    // Repairs the colour, replaces any facade by a new one for `conn` and
    // opens `name` (the saved database when unset). `ready` runs once with
    // the outcome of this open (not of a later one).
    void open(const ConnectionPtr& conn, const std::optional<std::string>& name,
              ConnectionReadyCallback ready = nullptr);
    // A Test run of `conn` (the connection form's button).
    void test(const ConnectionPtr& conn);
    void reload();
    void discard();
    // Commits the staged edits; with `confirmed`, only when they still give
    // exactly those statements.
    void commit(const std::optional<std::vector<std::string>>& confirmed = std::nullopt);
    // True at once without a facade, else the facade's liveness probe.
    void is_alive(AliveCallback done);
    void shutdown();
    // A second, auxiliary service on the same saved connection and database,
    // opened; null (asynchronously) when none can or should be made.
    void open_side_connection(SideConnectionCallback done);

    // Redis databases are kept as "db" and an index; URLs carry the index.
    // Redis keeps its database as "db3"; URLs carry the bare "3".
    static std::string normalize_redis_db_name_for_import(const std::optional<std::string>& db_name);
    static std::string normalize_redis_db_name_for_export(const std::optional<std::string>& db_name);

    // Connection URLs: a URL becomes a connection with its secrets and
    // safe-mode levels in the store (null and a sentence in `error` when it
    // is rejected; nothing stored then), and a saved connection becomes the
    // URL that reads back to it.
    static ConnectionPtr create_connection_from_url(const std::string& url, ConnectionUrlStore& store,
                                                    std::string* error = nullptr);
    static std::string export_connection_url(const ConnectionPtr& connection, bool export_db_password,
                                             bool export_server_password, ConnectionUrlStore& store);

    Models::WorkspaceHost* get_workspace() const { return workspace_; }
    bool get_is_auxiliary() const { return is_auxiliary_; }
    DriverPtr get_driver() const { return driver_; }
    // Change notification of the facade.
    sigc::signal<void()>& signal_driver_changed() { return signal_driver_changed_; }

    // The colour stored for a connection that is opened: an unset, empty or
    // default grey becomes the grey of the current theme. The application
    // may install the toolkit's parser; `dark_theme` tells the theme.
    static std::function<std::string(const std::optional<std::string>& color)> color_normalizer;
    static std::function<bool()> dark_theme;
    static std::string default_normalize_color(const std::optional<std::string>& color);

private:
    ConnectionService(Models::WorkspaceHost* workspace, bool is_auxiliary);
    void set_driver(DriverPtr driver);
    DriverPtr new_facade(const ConnectionPtr& conn);
    void repair_color(const ConnectionPtr& conn);

    Models::WorkspaceHost* workspace_ = nullptr;
    const bool is_auxiliary_ = false;
    DriverPtr driver_;
    sigc::signal<void()> signal_driver_changed_;
};

} // namespace Ostrel::Services
