#include "services/safe_mode_service.hpp"

#include "drivers/sql_helper_conversions.hpp"
#include "drivers/sql_helper_urls.hpp"
#include "logger.hpp"
#include "services/sql_read_scanner.hpp"
#include "tokenizer/tokenizer.hpp"

#include <giomm/asyncresult.h>
#include <glibmm/main.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace Ostrel::Services {

namespace {

constexpr const char* confirm_message = "Are you want to send these statements to the server?";

// Levels this process last read from or wrote to the keyring, by connection
// id, so that a failed read can keep them instead of falling to Silent Mode.
struct KnownLevels {
    std::optional<int> level;
    std::optional<int> advanced;
};

std::mutex known_mutex;
std::map<std::string, KnownLevels>& known_levels()
{
    static std::map<std::string, KnownLevels> levels;
    return levels;
}

void remember(const std::string& id, PasswordServiceKeyType key, int value)
{
    std::lock_guard lock(known_mutex);
    auto& known = known_levels()[id];
    if (key == OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL)
        known.level = value;
    else
        known.advanced = value;
}

// The level a failed read answers: never Silent Mode. A known Alert or Safe
// Mode is kept, a known Silent (or unknown number) becomes Alert Mode, and
// with nothing known the connection is treated as Safe Mode; the advanced
// level is kept when known, else 0 (reads need consent too).
int safer_level(const std::string& id, PasswordServiceKeyType key)
{
    std::lock_guard lock(known_mutex);
    auto found = known_levels().find(id);
    const KnownLevels known = found == known_levels().end() ? KnownLevels{} : found->second;
    if (key == OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL) {
        if (!known.level)
            return 2;
        return (*known.level == 1 || *known.level == 2) ? *known.level : 1;
    }
    return known.advanced.value_or(0) == 1 ? 1 : 0;
}

std::string id_of(const ConnectionModelPtr& conn)
{
    return conn->get_id().value_or("");
}

std::string concatenation(const SafeModeStatements& queries)
{
    std::string text;
    for (const auto& query : queries)
        text += query;
    return text;
}

// Runs `slot` once from an idle callback at the default idle priority; safe
// to call from any thread.
void on_idle(std::function<void()> slot)
{
    auto* heap = new std::function<void()>(std::move(slot));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool blank_or_semicolon(const std::string& text)
{
    return text.empty() || text == ";";
}

// One statement of a batch reads, whatever way it is cut.
bool statement_reads(const std::string& statement, const std::optional<std::string>& db_driver, bool resplit)
{
    std::string unix_lines = statement;
    for (char& c : unix_lines) {
        if (c == '\r')
            c = '\n';
    }
    const std::string stripped = SQLHelper::remove_comment(unix_lines);
    if (blank_or_semicolon(stripped))
        return SQLReadScanner::is_read_only(db_driver, statement);
    if (!SQLReadScanner::statement_is_read(stripped))
        return false;
    if (!SQLReadScanner::is_read_only(db_driver, statement))
        return false;
    if (!resplit)
        return true;
    // The splitter of the editor must see the same single read: a text that
    // it cuts into several statements has each of them checked on its own.
    const auto pieces = Tokenizer(statement, db_driver).split_string_into_queries();
    if (pieces.size() <= 1)
        return true;
    for (const auto& piece : pieces) {
        if (!statement_reads(piece, db_driver, false))
            return false;
    }
    return true;
}

} // namespace

// ---- keyring access ----

PasswordLookup KeyringSafeModeSecrets::find(const std::string& id, PasswordServiceKeyType type)
{
    return service_->find_password_sync(id, type);
}

void KeyringSafeModeSecrets::find_async(const std::string& id, PasswordServiceKeyType type,
                                        std::function<void(const PasswordLookup&)> done)
{
    auto service = service_;
    service_->get_password_async(id, type, [service, done](const Glib::RefPtr<Gio::AsyncResult>& result) {
        PasswordLookup lookup;
        try {
            auto secret = service->get_password_finish(result);
            lookup.status = secret ? PasswordLookup::FOUND : PasswordLookup::MISSING;
            lookup.text = secret.value_or("");
        } catch (const Glib::Error& error) {
            lookup.status = PasswordLookup::FAILED;
            lookup.error = "Unable to read the secret from the keyring: " + std::string(error.what());
        }
        done(lookup);
    });
}

void KeyringSafeModeSecrets::store_async(const std::string& id, PasswordServiceKeyType type, const std::string& text,
                                         std::function<void(const std::optional<std::string>&)> done)
{
    auto service = service_;
    service_->store_password_async(id, type, text, [service, done](const Glib::RefPtr<Gio::AsyncResult>& result) {
        std::optional<std::string> error;
        try {
            service->store_password_finish(result);
        } catch (const Glib::Error& e) {
            error = e.what();
        }
        done(error);
    });
}

// ---- levels and storage ----

std::shared_ptr<SafeModeService> SafeModeService::create(SafeModeSecretsPtr secrets,
                                                         std::shared_ptr<Models::SettingModel> settings)
{
    return std::make_shared<SafeModeService>(std::move(secrets), std::move(settings));
}

SafeModeService::SafeModeService(SafeModeSecretsPtr secrets, std::shared_ptr<Models::SettingModel> settings)
    : secrets_(std::move(secrets)), settings_(std::move(settings))
{
    if (!settings_)
        settings_ = Models::SettingModel::create();
}

void SafeModeService::forget_known_levels()
{
    std::lock_guard lock(known_mutex);
    known_levels().clear();
}

Models::DefaultSafeMode SafeModeService::mode_of(int level, int advanced_level)
{
    if (level != 1 && level != 2)
        return Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT;
    return static_cast<Models::DefaultSafeMode>(level * 2 - 1 + (advanced_level == 1 ? 1 : 0));
}

void SafeModeService::report_keyring_error(const std::string& message)
{
    Logger::log_error("%s", message.c_str());
    on_keyring_error_.emit(message);
}

int SafeModeService::load_safe_mode(const ConnectionModelPtr& conn, PasswordServiceKeyType key, std::string* error)
{
    if (!conn) {
        g_critical("SafeModeService::load_safe_mode: no connection");
        return 0;
    }
    if (conn->pending_safe_mode) {
        return key == OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL
            ? Models::default_safe_mode_level(*conn->pending_safe_mode)
            : (Models::default_safe_mode_advanced_level(*conn->pending_safe_mode) ? 1 : 0);
    }
    const std::string id = id_of(conn);
    const PasswordLookup lookup = secrets_->find(id, key);
    if (lookup.status == PasswordLookup::FAILED) {
        const std::string message = "Could not read the Safe Mode level from the keyring: " + lookup.error;
        if (error)
            *error = message;
        report_keyring_error(message);
        return safer_level(id, key);
    }
    const int value = SQLHelper::str_to_int(lookup.text);
    remember(id, key, value);
    return value;
}

std::string SafeModeService::load_db_password(const ConnectionModelPtr& conn, std::string* error)
{
    if (!conn) {
        g_critical("SafeModeService::load_db_password: no connection");
        return "";
    }
    const PasswordLookup lookup = secrets_->find(id_of(conn), OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS);
    if (lookup.status == PasswordLookup::FAILED) {
        const std::string message =
            "Could not read the database password from the keyring, so it cannot be checked: " + lookup.error;
        if (error)
            *error = message;
        report_keyring_error(message);
        return "";
    }
    return lookup.text;
}

void SafeModeService::save_safe_mode(const ConnectionModelPtr& conn, PasswordServiceKeyType key, int value)
{
    if (!conn) {
        g_critical("SafeModeService::save_safe_mode: no connection");
        return;
    }
    struct State {
        bool done = false;
        std::optional<std::string> error;
    };
    auto state = std::make_shared<State>();
    auto loop = Glib::MainLoop::create(Glib::MainContext::get_default());
    const std::string id = id_of(conn);
    secrets_->store_async(id, key, std::to_string(value), [state, loop](const std::optional<std::string>& error) {
        state->done = true;
        state->error = error;
        loop->quit();
    });
    if (!state->done)
        loop->run();
    if (state->error) {
        std::printf("Error: %s\n", state->error->c_str());
        std::fflush(stdout);
        report_keyring_error("Could not save Safe Mode: " + *state->error);
        return;
    }
    remember(id, key, value);
}

void SafeModeService::read_connection_mode(const SafeModeSecretsPtr& secrets, const ConnectionModelPtr& conn,
                                           std::function<void(const ModeResult&)> done)
{
    if (!conn || !secrets) {
        g_critical("SafeModeService::read_connection_mode: no connection");
        return;
    }
    if (conn->pending_safe_mode) {
        const ModeResult result{*conn->pending_safe_mode, std::nullopt};
        on_idle([done, result] { done(result); });
        return;
    }
    const std::string id = id_of(conn);
    secrets->find_async(
        id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL,
        [secrets, id, done](const PasswordLookup& level_lookup) {
            if (level_lookup.status == PasswordLookup::FAILED) {
                done({Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT, level_lookup.error});
                return;
            }
            const int level = SQLHelper::str_to_int(level_lookup.text);
            remember(id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL, level);
            if (level != 1 && level != 2) {
                done({Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT, std::nullopt});
                return;
            }
            secrets->find_async(id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL,
                                [id, level, done](const PasswordLookup& advanced_lookup) {
                                    if (advanced_lookup.status == PasswordLookup::FAILED) {
                                        done({Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT,
                                              advanced_lookup.error});
                                        return;
                                    }
                                    const int advanced = SQLHelper::str_to_int(advanced_lookup.text);
                                    remember(id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL,
                                             advanced);
                                    done({mode_of(level, advanced), std::nullopt});
                                });
        });
}

void SafeModeService::apply_default_safe_mode(const ConnectionModelPtr& conn)
{
    if (!conn) {
        g_critical("SafeModeService::apply_default_safe_mode: no connection");
        return;
    }
    const Models::DefaultSafeMode mode = settings_->get_default_safe_mode();
    conn->new_safe_mode = mode;
    if (mode != Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT)
        store_connection_mode(secrets_, conn, mode);
}

void SafeModeService::store_connection_mode(const SafeModeSecretsPtr& secrets, const ConnectionModelPtr& conn,
                                            Models::DefaultSafeMode mode)
{
    if (!conn || !secrets) {
        g_critical("SafeModeService::store_connection_mode: no connection");
        return;
    }
    const bool running = conn->pending_safe_mode.has_value();
    conn->pending_safe_mode = mode;
    if (!running)
        flush_connection_mode(secrets, conn);
}

void SafeModeService::flush_connection_mode(const SafeModeSecretsPtr& secrets, const ConnectionModelPtr& conn)
{
    if (!conn || !secrets || !conn->pending_safe_mode)
        return;
    const Models::DefaultSafeMode mode = *conn->pending_safe_mode;
    const std::string id = id_of(conn);
    const int level = Models::default_safe_mode_level(mode);
    const int advanced = Models::default_safe_mode_advanced_level(mode) ? 1 : 0;

    auto finish_pass = [secrets, conn, mode] {
        if (conn->pending_safe_mode && *conn->pending_safe_mode != mode)
            flush_connection_mode(secrets, conn);
        else
            conn->pending_safe_mode.reset();
    };
    secrets->store_async(
        id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL, std::to_string(advanced),
        [secrets, id, level, advanced, finish_pass](const std::optional<std::string>& error) {
            if (error) {
                Logger::log_error("Could not save Safe Mode: %s", error->c_str());
                finish_pass();
                return;
            }
            remember(id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL, advanced);
            secrets->store_async(id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL, std::to_string(level),
                                 [id, level, finish_pass](const std::optional<std::string>& level_error) {
                                     if (level_error)
                                         Logger::log_error("Could not save Safe Mode: %s", level_error->c_str());
                                     else
                                         remember(id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL,
                                                  level);
                                     finish_pass();
                                 });
        });
}

SafeModeConfirmPromptPtr SafeModeService::create_unlock_safe_mode_dialog(const SafeModePrompterPtr& prompter,
                                                                         const ConnectionModelPtr& conn)
{
    if (!prompter || !conn) {
        g_critical("SafeModeService::create_unlock_safe_mode_dialog: %s missing", prompter ? "connection" : "workspace");
        return nullptr;
    }
    const std::string message =
        "Please enter database password to unlock \"" + conn->get_name().value_or("") + "\"";
    return prompter->create_confirm_dialog("Unlock Safe Mode", message, "", SafeModeConfirmType::UNLOCK_SAFE_MODE);
}

void SafeModeService::change_safe_mode(const SafeModePrompterPtr& prompter, const ConnectionModelPtr& conn,
                                       int safe_mode, int advanced_safe_mode)
{
    if (!prompter || !conn) {
        g_critical("SafeModeService::change_safe_mode: %s missing", prompter ? "connection" : "workspace");
        return;
    }
    const int current = load_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL);
    const int current_advanced = load_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL);
    if (current == safe_mode && current_advanced == advanced_safe_mode)
        return;

    if (current != 2) {
        save_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL, safe_mode);
        save_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL, advanced_safe_mode);
        on_validated_.emit("", true);
        return;
    }

    auto dialog = create_unlock_safe_mode_dialog(prompter, conn);
    if (!dialog)
        return;
    auto self = shared_from_this();
    dialog->signal_unlock_safe_mode().connect(
        [self, conn, safe_mode, advanced_safe_mode](const std::string& entered) -> bool {
            std::string error;
            const std::string password = self->load_db_password(conn, &error);
            if (!error.empty()) {
                self->on_validated_.emit(error, false);
                return false;
            }
            if (entered != password) {
                self->on_validated_.emit("Incorrect password", false);
                return false;
            }
            self->save_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL, safe_mode);
            self->save_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL,
                                 advanced_safe_mode);
            self->on_validated_.emit("", true);
            return true;
        });
    dialog->present();
}

// ---- the gate ----

bool SafeModeService::is_all_Select(const SafeModeStatements& queries, const std::optional<std::string>& db_driver)
{
    for (const auto& query : queries) {
        if (!statement_reads(query, db_driver, true))
            return false;
    }
    return true;
}

bool SafeModeService::should_validate_safe_mode(const ConnectionModelPtr& conn, const SafeModeStatements& queries,
                                                bool check_select, bool flagged)
{
    if (!conn) {
        g_critical("SafeModeService::should_validate_safe_mode: no connection");
        return false;
    }
    const int level = load_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL);
    const int advanced = load_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_ADVANCED_SAFE_MODE_LEVEL);
    if (level != 1 && level != 2)
        return false;
    if (check_select && advanced == 1 && !flagged && is_all_Select(queries, conn->get_db_driver()))
        return false;
    return true;
}

bool SafeModeService::accepts_password(const ConnectionModelPtr& conn, const std::string& entered,
                                       std::string* refusal)
{
    if (load_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL) == 1)
        return true;
    std::string error;
    const std::string password = load_db_password(conn, &error);
    if (!error.empty()) {
        *refusal = error;
        return false;
    }
    if (entered != password) {
        *refusal = "Incorrect password";
        return false;
    }
    return true;
}

SafeModeConfirmPromptPtr SafeModeService::create_safe_mode_validation_dialog(const SafeModePrompterPtr& prompter,
                                                                             const ConnectionModelPtr& conn,
                                                                             const std::string& query)
{
    if (!prompter || !conn) {
        g_critical("SafeModeService::create_safe_mode_validation_dialog: %s missing",
                   prompter ? "connection" : "workspace");
        return nullptr;
    }
    const bool safe = load_safe_mode(conn, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_SAFE_MODE_LEVEL) == 2;
    return prompter->create_confirm_dialog(safe ? "Safe Mode is enabled" : "Alert Mode is enabled", confirm_message,
                                           query,
                                           safe ? SafeModeConfirmType::SAFE_MODE : SafeModeConfirmType::ALERT_MODE);
}

void SafeModeService::execute_queries(const SafeModePrompterPtr& prompter, const ConnectionModelPtr& conn,
                                      const SafeModeStatementsPtr& queries, const NoWhereWarningPtr& warning,
                                      const std::optional<std::string>& display_text)
{
    if (!prompter || !conn || !queries) {
        g_critical("SafeModeService::execute_queries: %s missing",
                   !prompter ? "workspace" : (!conn ? "connection" : "queries"));
        return;
    }
    const bool flagged = warning && !warning->get_is_empty();
    if (should_validate_safe_mode(conn, *queries, true, flagged)) {
        const std::string shown = display_text ? *display_text : concatenation(*queries);
        auto dialog = create_safe_mode_validation_dialog(prompter, conn, shown);
        if (!dialog)
            return;
        if (flagged)
            dialog->point_out(warning->message(), warning->ranges(shown));

        struct Request {
            std::shared_ptr<SafeModeService> service;
            ConnectionModelPtr conn;
            SafeModeStatementsPtr queries;
            bool sent = false;
        };
        auto request = std::make_shared<Request>(Request{shared_from_this(), conn, queries});
        dialog->signal_destroy().connect([request] {
            if (!request->sent)
                request->service->on_cancelled_.emit();
        });
        dialog->signal_unlock_safe_mode().connect(
            [request](const std::string& entered) -> bool {
                std::string refusal;
                if (!request->service->accepts_password(request->conn, entered, &refusal)) {
                    request->service->on_send_statements_.emit(request->queries, refusal, false);
                    return false;
                }
                request->sent = true;
                request->service->on_send_statements_.emit(request->queries, "", true);
                return true;
            });
        dialog->present();
        return;
    }
    if (flagged && settings_->get_warn_writes_without_where()) {
        ask_before_writes_without_where(prompter, queries, warning, display_text);
        return;
    }
    on_send_statements_.emit(queries, "", true);
}

void SafeModeService::ask_before_writes_without_where(const SafeModePrompterPtr& prompter,
                                                      const SafeModeStatementsPtr& queries,
                                                      const NoWhereWarningPtr& warning,
                                                      const std::optional<std::string>& display_text)
{
    if (!prompter || !queries || !warning) {
        g_critical("SafeModeService::ask_before_writes_without_where: %s missing",
                   !prompter ? "workspace" : (!queries ? "queries" : "warning"));
        return;
    }
    const std::string shown = display_text ? *display_text : concatenation(*queries);
    auto dialog = prompter->create_confirm_dialog("No WHERE clause", warning->message(), shown,
                                                  SafeModeConfirmType::NO_WHERE);
    if (!dialog)
        return;
    dialog->set_send_title(warning->action_title);
    dialog->set_footnote(NoWhereWarning::silent_mode_footnote());
    dialog->highlight(warning->ranges(shown));

    struct Request {
        std::shared_ptr<SafeModeService> service;
        SafeModeStatementsPtr queries;
        bool sent = false;
    };
    auto request = std::make_shared<Request>(Request{shared_from_this(), queries});
    dialog->signal_destroy().connect([request] {
        if (!request->sent)
            request->service->on_cancelled_.emit();
    });
    dialog->signal_unlock_safe_mode().connect(
        [request](const std::string&) -> bool {
            request->sent = true;
            request->service->on_send_statements_.emit(request->queries, "", true);
            return true;
        });
    dialog->present();
}

void SafeModeService::validate_queries(const SafeModePrompterPtr& prompter, const ConnectionModelPtr& conn,
                                       const SafeModeStatementsPtr& queries, bool check_select,
                                       std::function<void(bool)> done)
{
    if (!prompter || !conn || !queries) {
        g_critical("SafeModeService::validate_queries: %s missing",
                   !prompter ? "workspace" : (!conn ? "connection" : "queries"));
        return;
    }
    if (!should_validate_safe_mode(conn, *queries, check_select, false)) {
        on_idle([done] { done(true); });
        return;
    }
    auto dialog = create_safe_mode_validation_dialog(prompter, conn, concatenation(*queries));
    if (!dialog)
        return;
    struct Request {
        std::shared_ptr<SafeModeService> service;
        ConnectionModelPtr conn;
        std::function<void(bool)> done;
        bool completed = false;
        bool allowed = false;
    };
    auto request = std::make_shared<Request>(Request{shared_from_this(), conn, std::move(done)});
    dialog->signal_unlock_safe_mode().connect(
        [request](const std::string& entered) -> bool {
            std::string refusal;
            if (!request->service->accepts_password(request->conn, entered, &refusal))
                return false;
            request->allowed = true;
            return true;
        });
    dialog->signal_destroy().connect([request] {
        if (request->completed)
            return;
        request->completed = true;
        on_idle([request] { request->done(request->allowed); });
    });
    dialog->present();
}

void SafeModeService::confirm_queries_async(const SafeModePrompterPtr& prompter, const ConnectionModelPtr& conn,
                                            const SafeModeStatementsPtr& queries, int safe_mode_level,
                                            const Glib::RefPtr<Gio::Cancellable>& cancellable,
                                            std::function<void(bool)> done)
{
    if (!prompter || !conn || !queries) {
        g_critical("SafeModeService::confirm_queries_async: %s missing",
                   !prompter ? "workspace" : (!conn ? "connection" : "queries"));
        return;
    }
    struct Request {
        std::shared_ptr<SafeModeService> service;
        int safe_mode_level;
        std::string db_password;
        // The keyring could not be read: no entry can be checked.
        bool password_unavailable = false;
        SafeModeConfirmPromptPtr dialog;
        Glib::RefPtr<Gio::Cancellable> cancellable;
        gulong cancelled_handler = 0;
        std::function<void(bool)> done;
        bool completed = false;
        bool allowed = false;
    };
    auto request = std::make_shared<Request>();
    request->service = shared_from_this();
    request->safe_mode_level = safe_mode_level;
    request->cancellable = cancellable;
    request->done = std::move(done);

    auto ask = [request, prompter, queries] {
        if (request->cancellable && request->cancellable->is_cancelled()) {
            on_idle([request] { request->done(false); });
            return;
        }
        const bool safe = request->safe_mode_level >= 2;
        request->dialog = prompter->create_confirm_dialog(
            safe ? "Safe Mode is enabled" : "Alert Mode is enabled", confirm_message, concatenation(*queries),
            safe ? SafeModeConfirmType::SAFE_MODE : SafeModeConfirmType::ALERT_MODE);
        if (!request->dialog)
            return;
        request->dialog->signal_unlock_safe_mode().connect(
            [request](const std::string& entered) -> bool {
                if (request->safe_mode_level >= 2 &&
                    (request->password_unavailable || entered != request->db_password))
                    return false;
                request->allowed = true;
                return true;
            });
        request->dialog->signal_destroy().connect([request] {
            if (request->completed)
                return;
            request->completed = true;
            on_idle([request] {
                if (request->cancellable && request->cancelled_handler != 0)
                    request->cancellable->disconnect(request->cancelled_handler);
                request->cancelled_handler = 0;
                const bool cancelled = request->cancellable && request->cancellable->is_cancelled();
                request->dialog.reset();
                request->done(request->allowed && !cancelled);
            });
        });
        if (request->cancellable) {
            // May run on any thread: only queue the close on the main loop.
            request->cancelled_handler = request->cancellable->connect([request] {
                on_idle([request] {
                    if (!request->completed && request->dialog)
                        request->dialog->close();
                });
            });
        }
        request->dialog->present();
    };

    if (safe_mode_level > 1) {
        const std::string id = id_of(conn);
        secrets_->find_async(id, OSTREL_SERVICES_PASSWORD_SERVICE_KEY_TYPE_DB_PASS,
                             [request, ask](const PasswordLookup& lookup) {
                                 if (lookup.status == PasswordLookup::FAILED) {
                                     Logger::log_debug("Error: %s", lookup.error.c_str());
                                     request->password_unavailable = true;
                                     request->service->report_keyring_error(
                                         "Could not read the database password from the keyring, so it cannot be "
                                         "checked: " +
                                         lookup.error);
                                 } else {
                                     request->db_password = lookup.text;
                                 }
                                 ask();
                             });
        return;
    }
    ask();
}

} // namespace Ostrel::Services
