#include "services/connection_service.hpp"

#include "services/connection_url.hpp"

#include "models/connection_model.hpp"
#include "models/driver_model.hpp"
#include "models/main_loop.hpp"
#include "models/workspace_host.hpp"
#include "services/setting_service.hpp"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace Ostrel::Services {

namespace {

constexpr const char* light_grey = "rgb(248,248,248)";
constexpr const char* dark_grey = "rgb(104,107,111)";

std::string strip(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

} // namespace

std::function<bool()> ConnectionService::dark_theme = [] { return false; };
std::function<std::string(const std::optional<std::string>&)> ConnectionService::color_normalizer =
    &ConnectionService::default_normalize_color;

std::string ConnectionService::default_normalize_color(const std::optional<std::string>& color)
{
    const std::string text = color ? strip(*color) : std::string();
    if (text.empty() || text == light_grey || text == dark_grey)
        return (dark_theme && dark_theme()) ? dark_grey : light_grey;
    return *color;
}

std::shared_ptr<ConnectionService> ConnectionService::create(Models::WorkspaceHost* workspace,
                                                             bool is_auxiliary)
{
    if (!workspace) {
        g_warning("ConnectionService::create: assertion 'workspace != NULL' failed");
        return nullptr;
    }
    return std::shared_ptr<ConnectionService>(new ConnectionService(workspace, is_auxiliary));
}

ConnectionService::ConnectionService(Models::WorkspaceHost* workspace, bool is_auxiliary)
    : workspace_(workspace), is_auxiliary_(is_auxiliary)
{
}

ConnectionService::~ConnectionService()
{
    // The facade is let go without a shutdown; it must not reach back.
    if (driver_ && driver_->connection_service == this)
        driver_->connection_service = nullptr;
}

void ConnectionService::set_driver(DriverPtr driver)
{
    if (driver_ == driver)
        return;
    driver_ = std::move(driver);
    signal_driver_changed_.emit();
}

ConnectionService::DriverPtr ConnectionService::new_facade(const ConnectionPtr& conn)
{
    auto facade = Models::DriverModel::create(conn);
    facade->workspace = workspace_;
    facade->connection_service = this;
    set_driver(facade);
    return facade;
}

void ConnectionService::repair_color(const ConnectionPtr& conn)
{
    const std::string repaired =
        color_normalizer ? color_normalizer(conn->get_color()) : default_normalize_color(conn->get_color());
    if (conn->get_color() && *conn->get_color() == repaired)
        return;
    conn->set_color(repaired);
    if (is_auxiliary_ || !conn->get_id())
        return;
    auto settings = SettingService::instance();
    if (settings && settings->get_connection(*conn->get_id()))
        conn->save();
}

void ConnectionService::open(const ConnectionPtr& conn, const std::optional<std::string>& name,
                             ConnectionReadyCallback ready)
{
    if (!conn) {
        g_warning("ConnectionService::open: assertion 'conn != NULL' failed");
        return;
    }
    repair_color(conn);
    if (driver_)
        driver_->shutdown();
    is_shutdown = false;
    auto facade = new_facade(conn);
    if (ready) {
        // One shot: the first emission of this facade only.
        auto connection = std::make_shared<sigc::connection>();
        std::weak_ptr<Models::DriverModel> weak = facade;
        *connection = facade->signal_on_connection_ready().connect(
            [connection, weak, ready, self = shared_from_this()](SQLDriverStatus status) {
                connection->disconnect();
                if (auto opened = weak.lock())
                    ready(opened, status);
            });
    }
    facade->open(false, name);
}

void ConnectionService::test(const ConnectionPtr& conn)
{
    if (!conn) {
        g_warning("ConnectionService::test: assertion 'conn != NULL' failed");
        return;
    }
    if (driver_)
        driver_->shutdown();
    auto facade = new_facade(conn);
    facade->open(true, std::nullopt);
}

void ConnectionService::reload()
{
    if (driver_)
        driver_->reload();
}

void ConnectionService::discard()
{
    if (!driver_)
        return;
    if (workspace_)
        workspace_->discard_document_drafts();
    driver_->discard();
    if (workspace_)
        workspace_->refresh_change_actions();
}

void ConnectionService::commit(const std::optional<std::vector<std::string>>& confirmed)
{
    if (!driver_)
        return;
    driver_->commit(confirmed);
    if (workspace_)
        workspace_->refresh_change_actions();
}

void ConnectionService::is_alive(AliveCallback done)
{
    if (!driver_) {
        Models::run_on_main_loop([done]() {
            if (done)
                done(true);
        });
        return;
    }
    driver_->is_alive(std::move(done));
}

void ConnectionService::shutdown()
{
    is_shutdown = true;
    temp_access_token.reset();
    temp_password.reset();
    if (driver_) {
        driver_->shutdown();
        driver_->connection_service = nullptr;
    }
    set_driver(nullptr);
}

void ConnectionService::open_side_connection(SideConnectionCallback done)
{
    auto deliver_none = [done]() {
        Models::run_on_main_loop([done]() {
            if (done)
                done(nullptr);
        });
    };
    if (!driver_ || driver_->status != SQL_DRIVER_STATUS_ACTIVE || !driver_->conn ||
        driver_->conn->get_db_use_command_line_password() == 1 ||
        driver_->conn->mssql_auth() != Models::OSTREL_MODELS_MSSQL_AUTH_PASSWORD) {
        deliver_none();
        return;
    }
    auto side = create(workspace_, true);
    side->open(driver_->conn, driver_->get_db_name(),
               [side, done](const DriverPtr&, SQLDriverStatus status) {
                   Models::run_on_main_loop([side, done, status]() {
                       if (status == SQL_DRIVER_STATUS_ACTIVE) {
                           if (side->driver_)
                               side->driver_->workspace = nullptr;
                           if (done)
                               done(side);
                           return;
                       }
                       side->shutdown();
                       if (done)
                           done(nullptr);
                   });
               });
}

std::string ConnectionService::normalize_redis_db_name_for_import(const std::optional<std::string>& db_name)
{
    return ConnectionUrl::normalize_redis_db_name_for_import(db_name);
}

std::string ConnectionService::normalize_redis_db_name_for_export(const std::optional<std::string>& db_name)
{
    return ConnectionUrl::normalize_redis_db_name_for_export(db_name);
}

std::shared_ptr<Models::ConnectionModel> ConnectionService::create_connection_from_url(
    const std::string& url, ConnectionUrlStore& store, std::string* error)
{
    return ConnectionUrl::create_connection_from_url(url, store, error);
}

std::string ConnectionService::export_connection_url(const ConnectionPtr& connection, bool export_db_password,
                                                     bool export_server_password, ConnectionUrlStore& store)
{
    return ConnectionUrl::export_connection_url(connection, export_db_password, export_server_password, store);
}

} // namespace Ostrel::Services
