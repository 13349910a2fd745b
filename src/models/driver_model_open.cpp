// Opening a connection: parameters and secrets, the start-up script, the SSH
// tunnel, connecting the driver, the start-up statements and the report of
// the result.

#include "models/driver_model.hpp"

#include "drivers/sql_result.hpp"
#include "logger.hpp"
#include "models/child_process.hpp"
#include "models/connection_model.hpp"
#include "models/connection_params.hpp"
#include "models/main_loop.hpp"
#include "models/workspace_host.hpp"
#include "services/connection_service.hpp"
#include "services/password_service.hpp"
#include "services/ssh_service.hpp"
#include "tokenizer/tokenizer.hpp"

#include <glib.h>

#include <thread>
#include <utility>

namespace Ostrel::Models {

namespace {

std::shared_ptr<Services::PasswordService>& password_service()
{
    static std::shared_ptr<Services::PasswordService> service;
    return service;
}

std::string trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    const auto first = text->find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text->find_last_not_of(" \t\r\n\f\v");
    return text->substr(first, last - first + 1);
}

std::string text_or_empty(const std::optional<std::string>& text)
{
    return text ? *text : std::string();
}

void close_on_worker(std::shared_ptr<SQLProtocol> driver)
{
    if (!driver)
        return;
    std::thread([driver = std::move(driver)]() mutable {
        driver->close();
        driver.reset();
    }).detach();
}

DriverModel::TunnelFactory& tunnel_factory()
{
    static DriverModel::TunnelFactory factory;
    return factory;
}

// Password modes of a saved connection.
enum PasswordMode : int {
    STORE_IN_KEYRING = 0,
    ASK_EVERY_TIME = 1,
    NO_PASSWORD = 2,
    COMMAND_LINE = 3,
};

} // namespace

void DriverModel::set_tunnel_factory(TunnelFactory factory)
{
    tunnel_factory() = std::move(factory);
}

void DriverModel::set_password_service(std::shared_ptr<Services::PasswordService> service)
{
    password_service() = std::move(service);
}

bool DriverModel::is_auxiliary_connection() const
{
    return connection_service && connection_service->get_is_auxiliary();
}

std::string DriverModel::read_secret(int key_type) const
{
    const auto& service = password_service();
    if (!service || !conn || !conn->get_id())
        return {};
    const auto lookup = service->find_password_sync(
        *conn->get_id(), static_cast<Services::PasswordServiceKeyType>(key_type));
    if (lookup.status == Services::PasswordLookup::FAILED)
        Logger::log_error("Keyring lookup failed: %s", lookup.error.c_str());
    return lookup.status == Services::PasswordLookup::FOUND ? lookup.text : std::string();
}

void DriverModel::fail_open(const std::string& text, bool test)
{
    message = text;
    status = SQL_DRIVER_STATUS_DISCONNECTED;
    report_open_failure(test);
}

// ---- The open sequence ------------------------------------------------------------

void DriverModel::open(bool test, const std::optional<std::string>& requested_name)
{
    std::optional<std::string> token;
    if (connection_service) {
        token = std::move(connection_service->temp_access_token);
        connection_service->temp_access_token.reset();
    }
    if (!connection || !conn) {
        status = SQL_DRIVER_STATUS_DISCONNECTED;
        if (message.empty())
            message = unknown_driver_message;
        report_open_failure(test);
        return;
    }
    status = SQL_DRIVER_STATUS_CONNECTING;
    const uint64_t serial = ++open_serial_;
    const auto driver = connection;

    // The keyring waits in a nested main loop: anything may have happened
    // meanwhile, so the attempt checks that it is still current afterwards.
    const std::string ssh_pass = read_secret(Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_USER_PASS);
    const std::string key_pass = read_secret(Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SSH_KEY_PASS);
    if (connection != driver || open_serial_ != serial)
        return;

    auto params = std::make_shared<ConnectionParams>();
    const std::string kind = db_driver();
    params->host = (kind == "Redis" || kind == "InfluxDB") ? trimmed(conn->get_db_host())
                                                           : conn->get_db_host_or_default();
    params->tls_server_name = conn->uses_mssql_entra() ? conn->mssql_tls_server_name() : *params->host;
    params->port = conn->get_db_port_or_default();
    params->driver_version = conn->get_driver_version();
    params->user = conn->get_db_user();
    params->url = conn->get_db_url();
    params->use_ssh_tunnel = conn->get_use_ssh_tunnel() == 1;
    params->name = (requested_name && !requested_name->empty()) ? requested_name : conn->get_db_name();
    if (!connection->has_schema())
        conn->set_selected_schema(params->name);
    set_db_name(text_or_empty(params->name));
    params->path = conn->get_db_path();
    params->ssl_mode = conn->get_ssl_mode();
    params->ssl_negotiation = conn->get_ssl_negotiation();
    params->ssl_key_path_1 = conn->get_ssl_key_path_1();
    params->ssl_key_path_2 = conn->get_ssl_key_path_2();
    params->ssl_key_path_3 = conn->get_ssl_key_path_3();
    params->ssl_key_path_1_pass = conn->get_ssl_key_path_1_pass();

    const MSSQLAuth auth = conn->mssql_auth();
    if (auth == OSTREL_MODELS_MSSQL_AUTH_UNSUPPORTED) {
        const std::string role = trimmed(conn->get_db_user_role());
        fail_open("SQL Server sign-in \"" + role + "\" isn't supported on Linux.", test);
        return;
    }
    const bool keeps_token = conn->keeps_mssql_token();
    if (auth != OSTREL_MODELS_MSSQL_AUTH_PASSWORD) {
        if ((!token || token->empty()) && !keeps_token) {
            // A side connection (auxiliary) only hears the signal.
            fail_open("Microsoft Entra ID sign-in only works for the main connection.", test);
            return;
        }
        params->user = std::string();
        params->mssql_access_token = token;
    }
    params->mssql_auth = auth;

    const int mode = (auth == OSTREL_MODELS_MSSQL_AUTH_PASSWORD || keeps_token)
                         ? conn->get_db_use_command_line_password()
                         : static_cast<int>(NO_PASSWORD);
    auto pass = read_password(mode, test);
    if (!pass)
        return;
    if (connection != driver || open_serial_ != serial)
        return;
    params->pass = *pass;

    if (keeps_token && (!params->mssql_access_token || params->mssql_access_token->empty())) {
        const std::string pasted = trimmed(params->pass);
        params->pass = std::string();
        if (pasted.empty()) {
            fail_open("A Microsoft Entra ID access token is required.", test);
            return;
        }
        params->mssql_access_token = pasted;
    }

    params->enable_cleartext_plugin = conn->get_enable_cleartext_plugin() == 1;
    params->enable_load_local_infile = conn->get_enable_load_local_infile() == 1;
    params->authenticator = text_or_empty(conn->get_db_authenticator());
    params->warehouse = text_or_empty(conn->get_db_warehouse());
    params->other_options = conn->get_db_other_options().value_or(ConnectionModel::TextList{});
    params->database_type = text_or_empty(conn->get_database_type());
    params->role = text_or_empty(conn->get_db_user_role());

    if (kind == "MongoDB" && (!params->url || params->url->empty()) && params->pass &&
        (g_str_has_prefix(params->pass->c_str(), "mongodb://") ||
         g_str_has_prefix(params->pass->c_str(), "mongodb+srv://"))) {
        params->url = params->pass;
        params->pass = std::string();
    }

    start_up(params, test, ssh_pass, key_pass);
}

std::optional<std::string> DriverModel::read_password(int mode, bool test)
{
    switch (mode) {
    case STORE_IN_KEYRING:
        return read_secret(Services::OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS);
    case ASK_EVERY_TIME: {
        std::string typed;
        if (connection_service) {
            typed = text_or_empty(connection_service->temp_password);
            connection_service->temp_password.reset();
        }
        return typed;
    }
    case COMMAND_LINE: {
        Logger::log_debug("=== Command-line Password Authentication Mode ===");
        const auto& command = conn->get_db_command_line_password();
        if (!command || command->empty()) {
            fail_open("Command-line password command is not configured", test);
            return std::nullopt;
        }
        const auto outcome = run_password_command(*command);
        if (!outcome.password) {
            fail_open(outcome.error, test);
            return std::nullopt;
        }
        return outcome.password;
    }
    default:
        return std::string();
    }
}

DriverModel::PasswordCommandOutcome DriverModel::run_password_command(const std::string& command,
                                                                      std::chrono::milliseconds limit)
{
    PasswordCommandOutcome outcome;
    Logger::log_debug("Executing password generation command...");
    Logger::log_debug("Command length: %d characters", static_cast<int>(command.size()));
    const ChildRun run = run_child({"/bin/sh", "-c", command}, limit);
    if (run.failed_to_start) {
        Logger::log_error("Failed to spawn subprocess: %s", run.error.c_str());
        outcome.error = "Failed to execute password generation command: " + run.error;
        return outcome;
    }
    if (run.timed_out) {
        Logger::log_error("Command execution timed out after %d seconds",
                          static_cast<int>(limit.count() / 1000));
        outcome.error = "Password generation command timed out after " +
                        std::to_string(limit.count() / 1000) + " seconds";
        return outcome;
    }
    if (!run.error.empty()) {
        Logger::log_error("Command execution error: %s", run.error.c_str());
        outcome.error = "Failed to execute password generation command: " + run.error;
        return outcome;
    }
    if (!run.exited || run.exit_status != 0) {
        const std::string errors = trimmed(run.standard_error);
        Logger::log_error("Command execution failed with exit code: %d", run.exit_status);
        Logger::log_error("Error output: %s", errors.empty() ? "(no error output)" : errors.c_str());
        outcome.error = "Failed to generate password from command (exit code: " +
                        std::to_string(run.exit_status) + ")";
        return outcome;
    }
    Logger::log_debug("Command exit status: %d", run.exit_status);
    const std::string password = trimmed(run.standard_output);
    if (password.empty()) {
        Logger::log_error("Command produced no output");
        Logger::log_error("Error output: %s", run.standard_error.c_str());
        outcome.error = "Password generation command produced no output";
        return outcome;
    }
    Logger::log_debug("Generated token length: %d characters", static_cast<int>(password.size()));
    outcome.password = password;
    return outcome;
}

void DriverModel::report_open_failure(bool test)
{
    if (is_auxiliary_connection()) {
        signal_on_connection_ready_.emit(status);
        return;
    }
    if (test) {
        if (workspace) {
            workspace->test_finished();
            workspace->show_error(message);
        }
        return;
    }
    if (workspace) {
        workspace->show_action_buttons();
        workspace->connection_ready(status);
    }
    signal_on_connection_ready_.emit(status);
    if (workspace)
        workspace->show_error(message);
}

// ---- Start-up script ----------------------------------------------------------------

DriverModel::ScriptOutcome DriverModel::run_bash_script(const std::string& script,
                                                        std::chrono::milliseconds limit)
{
    ScriptOutcome outcome;
    const ChildRun run = run_child({"/bin/bash", "-c", script}, limit);
    const std::string errors = trimmed(run.standard_error);
    if (run.failed_to_start) {
        outcome.failed = true;
        outcome.text = "The start-up script could not be started: " + run.error;
    } else if (run.timed_out) {
        outcome.failed = true;
        outcome.text = "The start-up script did not finish within " +
                       std::to_string(limit.count() / 1000) + " seconds and was stopped.";
    } else if (!run.exited || run.exit_status != 0) {
        outcome.failed = true;
        std::string text = "The start-up script failed (exit status " +
                           std::to_string(run.exit_status) + ")";
        outcome.text = errors.empty() ? text + "." : text + ": " + errors;
    } else if (!errors.empty()) {
        outcome.text = errors;
    }
    return outcome;
}

void DriverModel::start_up(const std::shared_ptr<ConnectionParams>& params, bool test,
                           const std::string& ssh_pass, const std::string& key_pass)
{
    const std::string script = trimmed(conn->get_startup_bash_script());
    if (script.empty()) {
        connect_with(params, test, ssh_pass, key_pass);
        return;
    }
    auto self = shared_from_this();
    const auto driver = connection;
    const uint64_t serial = open_serial_;
    std::thread([self, driver, serial, script, params, test, ssh_pass, key_pass]() {
        auto outcome = std::make_shared<ScriptOutcome>(run_bash_script(script));
        run_on_main_loop([self, driver, serial, outcome, params, test, ssh_pass, key_pass]() {
            auto current = [self, driver, serial]() {
                return self->connection == driver && self->open_serial_ == serial && self->workspace;
            };
            if (!current()) {
                // Superseded: a driver nobody uses any more is closed here.
                if (self->connection != driver)
                    close_on_worker(driver);
                return;
            }
            if (outcome->failed) {
                // A failing script is a failed connect; nothing is opened.
                self->fail_open(outcome->text.value_or("The start-up script failed."), test);
                return;
            }
            auto proceed = [self, params, test, ssh_pass, key_pass]() {
                self->connect_with(params, test, ssh_pass, key_pass);
            };
            if (!outcome->text || self->is_auxiliary_connection()) {
                proceed();
                return;
            }
            if (test) {
                self->workspace->show_bootstrap_error("Bash script error", *outcome->text,
                                                      [current, proceed]() {
                                                          if (current())
                                                              proceed();
                                                      });
                return;
            }
            self->workspace->show_bootstrap_error("Bash script error", *outcome->text, nullptr);
            proceed();
        });
    }).detach();
}

// ---- Tunnel and connect --------------------------------------------------------------

void DriverModel::shutdown_tunnel()
{
    auto tunnel = std::move(ssh_);
    ssh_ = nullptr;
    if (tunnel)
        tunnel->tunnel_close();
}

void DriverModel::close_database()
{
    if (!connection)
        return;
    relay_.disconnect();
    auto driver = std::move(connection);
    connection = nullptr;
    close_on_worker(std::move(driver));
}

void DriverModel::connect_with(const std::shared_ptr<ConnectionParams>& params, bool test,
                               const std::string& ssh_pass, const std::string& key_pass)
{
    if (!conn || conn->get_use_ssh_tunnel() != 1) {
        init_connection(params, test);
        return;
    }
    shutdown_tunnel();
    std::shared_ptr<Services::SSHService> tunnel;
    if (tunnel_factory())
        tunnel = tunnel_factory()();
    if (!tunnel)
        tunnel = Services::SSHService::create();
    ssh_ = tunnel;
    tunnel_ended_ = false;
    auto self = shared_from_this();
    std::weak_ptr<DriverModel> weak = self;
    std::weak_ptr<Services::SSHService> weak_tunnel = tunnel;

    sigc::connection ready = tunnel->signal_tunnel_ready().connect([weak, weak_tunnel, params, test](unsigned port) {
        run_on_main_loop([weak, weak_tunnel, params, test, port]() {
            auto self = weak.lock();
            auto tunnel = weak_tunnel.lock();
            if (!self || !tunnel || self->ssh_ != tunnel || !self->workspace)
                return;
            params->host = std::string("127.0.0.1");
            params->port = static_cast<int32_t>(port);
            self->init_connection(params, test);
        });
    });
    sigc::connection traffic = tunnel->signal_tunnel_traffic().connect(
        [weak, weak_tunnel](int64_t bytes_in, int64_t bytes_out) {
            auto self = weak.lock();
            auto tunnel = weak_tunnel.lock();
            if (self && tunnel && self->ssh_ == tunnel && self->workspace)
                self->report_traffic(bytes_in, bytes_out);
        });

    auto saved = conn;
    std::thread([self, tunnel, saved, ssh_pass, key_pass, test, ready, traffic]() mutable {
        std::optional<std::string> failure;
        try {
            tunnel->tunnel_init(saved, ssh_pass, key_pass);
        } catch (const Glib::Error& error) {
            failure = "SSH Error: " + std::string(error.what());
        } catch (const std::exception& error) {
            failure = "SSH Error: " + std::string(error.what());
        }
        if (failure) {
            run_on_main_loop([self, tunnel, failure, test]() {
                if (self->ssh_ != tunnel || !self->workspace)
                    return;
                ++self->open_serial_;
                self->message = *failure;
                self->status = SQL_DRIVER_STATUS_DISCONNECTED;
                if (self->is_auxiliary_connection()) {
                    self->signal_on_connection_ready_.emit(self->status);
                    return;
                }
                if (test) {
                    self->close_database();
                    self->shutdown_tunnel();
                    self->workspace->test_finished();
                } else {
                    self->workspace->show_action_buttons();
                    self->workspace->connection_ready(self->status);
                    self->signal_on_connection_ready_.emit(self->status);
                }
                if (self->workspace)
                    self->workspace->show_error(self->message);
            });
        }
        ready.disconnect();
        traffic.disconnect();
        run_on_main_loop([self, tunnel]() {
            if (self->ssh_ != tunnel)
                return;
            self->tunnel_ended_ = true;
            self->flush_held_db_report();
        });
    }).detach();
}

void DriverModel::report_traffic(int64_t bytes_in, int64_t bytes_out)
{
    if (workspace)
        workspace->report_traffic(bytes_in, bytes_out);
}

// ---- Connecting the driver -------------------------------------------------------------

void DriverModel::init_connection(const std::shared_ptr<ConnectionParams>& params, bool test)
{
    if (!connection)
        return;
    const bool redis_reconnect = db_driver() == "Redis" && !databases.empty();
    const uint64_t serial = open_serial_;
    const auto driver = connection;
    const auto tunnel = ssh_;
    auto self = shared_from_this();
    std::thread([self, driver, params, test, serial, tunnel, redis_reconnect]() {
        driver->init_connection(*params);
        std::string text = driver->get_message();
        const SQLDriverStatus outcome = driver->get_status();
        std::optional<std::string> startup_errors;
        if (outcome == SQL_DRIVER_STATUS_ACTIVE)
            startup_errors = self->run_bootstrap_commands(driver);
        if (redis_reconnect && outcome == SQL_DRIVER_STATUS_DISCONNECTED &&
            text == "Failed to connect to Redis.")
            text = "Failed to reach Redis server.";
        run_on_main_loop([self, driver, test, serial, tunnel, text, outcome, startup_errors]() {
            auto report = [self, driver, serial, text, outcome, test]() {
                self->report_connection_result(driver, serial, text, outcome, test);
            };
            const bool current = self->connection == driver && self->open_serial_ == serial;
            if (!test && tunnel && self->ssh_ == tunnel && !self->tunnel_ended_ &&
                outcome != SQL_DRIVER_STATUS_ACTIVE && current) {
                self->hold_db_report(report);
                return;
            }
            if (startup_errors && current && !self->is_auxiliary_connection() && self->workspace) {
                if (test) {
                    self->workspace->show_bootstrap_error("Bootstrap command error", *startup_errors,
                                                          report);
                } else {
                    report();
                    if (self->workspace)
                        self->workspace->show_bootstrap_error("Bootstrap command error",
                                                              *startup_errors, nullptr);
                }
                return;
            }
            report();
        });
    }).detach();
}

std::optional<std::string> DriverModel::run_bootstrap_commands(const std::shared_ptr<SQLProtocol>& driver)
{
    const std::string commands = conn ? trimmed(conn->get_startup_commands()) : std::string();
    if (commands.empty() || !driver)
        return std::nullopt;
    const std::string kind = db_driver();
    std::vector<std::string> statements;
    if (kind == "MicrosoftSQLServer")
        statements.push_back(commands);
    else
        statements = Tokenizer(commands, kind).split_string_into_queries();
    std::string errors;
    auto self = shared_from_this();
    for (const auto& statement : statements) {
        const std::string text = trimmed(statement);
        if (text.empty() || text == ";")
            continue;
        const auto result = driver->execute_query(self, statement);
        if (result && result->status == SQL_RESULT_STATUS_ERROR) {
            if (!errors.empty())
                errors += "\n";
            errors += result->message.value_or("");
        }
    }
    if (errors.empty())
        return std::nullopt;
    return errors;
}

void DriverModel::report_connection_result(const std::shared_ptr<SQLProtocol>& driver, uint64_t serial,
                                           const std::string& text, SQLDriverStatus outcome,
                                           bool test)
{
    if (connection != driver) {
        close_on_worker(driver);
        return;
    }
    if (serial != open_serial_)
        return;
    message = text;
    status = outcome;
    if (is_auxiliary_connection()) {
        signal_on_connection_ready_.emit(status);
        return;
    }
    if (test) {
        if (workspace) {
            if (status == SQL_DRIVER_STATUS_ACTIVE)
                workspace->show_info("Connection is OK");
            else
                workspace->show_error(message);
            workspace->test_finished();
        }
        close_database();
        shutdown_tunnel();
        return;
    }
    reload_items();
}

// ---- The held report -----------------------------------------------------------------

void DriverModel::hold_db_report(std::function<void()> report)
{
    flush_held_db_report();
    held_report_ = std::move(report);
    std::weak_ptr<DriverModel> weak = weak_from_this();
    auto* holder = new std::weak_ptr<DriverModel>(weak);
    held_report_timeout_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, 500,
        [](gpointer data) -> gboolean {
            auto self = static_cast<std::weak_ptr<DriverModel>*>(data)->lock();
            if (self) {
                self->held_report_timeout_ = 0;
                self->flush_held_db_report();
            }
            return G_SOURCE_REMOVE;
        },
        holder, [](gpointer data) { delete static_cast<std::weak_ptr<DriverModel>*>(data); });
}

void DriverModel::flush_held_db_report()
{
    if (!held_report_)
        return;
    auto report = std::move(held_report_);
    held_report_ = nullptr;
    if (held_report_timeout_) {
        g_source_remove(held_report_timeout_);
        held_report_timeout_ = 0;
    }
    report();
}

} // namespace Ostrel::Models
