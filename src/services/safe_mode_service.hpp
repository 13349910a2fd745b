#pragma once

#include "models/connection_model.hpp"
#include "models/setting_enums.hpp"
#include "models/setting_model.hpp"
#include "services/no_where_warning.hpp"
#include "services/password_service.hpp"
#include "services/safe_mode_prompt.hpp"

#include <giomm/cancellable.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Services {

using ConnectionModelPtr = std::shared_ptr<Models::ConnectionModel>;

// The keyring reads and writes of the safe-mode service; KeyringSafeModeSecrets
// goes to the desktop keyring, tests script their own.
class SafeModeSecrets {
public:
    virtual ~SafeModeSecrets() = default;
    // Main thread: waits for the keyring in a nested main loop.
    virtual PasswordLookup find(const std::string& id, PasswordServiceKeyType type) = 0;
    // Main thread: `done` runs later on the main loop.
    virtual void find_async(const std::string& id, PasswordServiceKeyType type,
                            std::function<void(const PasswordLookup&)> done) = 0;
    // `done` gets the error sentence of a failed store, or nothing.
    virtual void store_async(const std::string& id, PasswordServiceKeyType type, const std::string& text,
                             std::function<void(const std::optional<std::string>&)> done) = 0;
};

class KeyringSafeModeSecrets : public SafeModeSecrets {
public:
    explicit KeyringSafeModeSecrets(std::shared_ptr<PasswordService> service) : service_(std::move(service)) {}

    PasswordLookup find(const std::string& id, PasswordServiceKeyType type) override;
    void find_async(const std::string& id, PasswordServiceKeyType type,
                    std::function<void(const PasswordLookup&)> done) override;
    void store_async(const std::string& id, PasswordServiceKeyType type, const std::string& text,
                     std::function<void(const std::optional<std::string>&)> done) override;

private:
    std::shared_ptr<PasswordService> service_;
};

using SafeModeSecretsPtr = std::shared_ptr<SafeModeSecrets>;
using SafeModeStatements = std::vector<std::string>;
using SafeModeStatementsPtr = std::shared_ptr<const SafeModeStatements>;

// A connection's safe-mode level, its storage in the keyring, and the gate
// that every batch of statements passes before it is sent: the decision,
// the confirmation or password dialog and the warning about UPDATE or
// DELETE without WHERE. The service keeps no state of its own (the levels
// live in the keyring and on the connection), so every consumer creates its
// own instance and listens to its signals.
//
// Levels: 0 Silent Mode, 1 Alert Mode, 2 Safe Mode; the advanced level 1 lets
// batches of reads pass without consent. When the keyring cannot be read,
// the level is never taken as Silent Mode: the last level this process knew
// for the connection is kept (Alert Mode at least), and Safe Mode without
// password check when nothing is known; the error goes to
// signal_on_keyring_error(). Everything runs on the main loop.
class SafeModeService : public std::enable_shared_from_this<SafeModeService> {
public:
    static std::shared_ptr<SafeModeService> create(SafeModeSecretsPtr secrets,
                                                   std::shared_ptr<Models::SettingModel> settings);

    SafeModeService(SafeModeSecretsPtr secrets, std::shared_ptr<Models::SettingModel> settings);

    // ---- levels and storage ----

    // The level (key SAFE_MODE_LEVEL) or the advanced level (any other key):
    // the pending mode when one is queued, else the keyring's value (0 when
    // nothing is stored or the text is no integer). A failed read answers
    // the safer level described above and sets `error`.
    int load_safe_mode(const ConnectionModelPtr& conn, PasswordServiceKeyType key,
                       std::string* error = nullptr);

    // The stored database password ("" when none); `error` is set, and ""
    // given, when the keyring could not be read.
    std::string load_db_password(const ConnectionModelPtr& conn, std::string* error = nullptr);

    // Stores the value as decimal text and waits (nested main loop) until the
    // keyring has it; a failure is printed and reported, not thrown.
    void save_safe_mode(const ConnectionModelPtr& conn, PasswordServiceKeyType key, int value);

    struct ModeResult {
        Models::DefaultSafeMode mode = Models::OSTREL_MODELS_DEFAULT_SAFE_MODE_SILENT;
        std::optional<std::string> error;
    };
    // The connection's mode, read without a nested loop; `done` runs on the
    // main loop, never inside this call.
    static void read_connection_mode(const SafeModeSecretsPtr& secrets, const ConnectionModelPtr& conn,
                                     std::function<void(const ModeResult&)> done);

    // Gives a new connection the default mode of the settings.
    void apply_default_safe_mode(const ConnectionModelPtr& conn);

    // Queues the mode for the keyring; reads answer from it at once, and only
    // the newest queued mode is written.
    static void store_connection_mode(const SafeModeSecretsPtr& secrets, const ConnectionModelPtr& conn,
                                      Models::DefaultSafeMode mode);
    static void flush_connection_mode(const SafeModeSecretsPtr& secrets, const ConnectionModelPtr& conn);

    // Changes the level from the safe-mode menu; leaving Safe Mode needs the
    // database password. Answers through signal_on_validated().
    void change_safe_mode(const SafeModePrompterPtr& prompter, const ConnectionModelPtr& conn, int safe_mode,
                          int advanced_safe_mode);

    static SafeModeConfirmPromptPtr create_unlock_safe_mode_dialog(const SafeModePrompterPtr& prompter,
                                                                   const ConnectionModelPtr& conn);

    // The mode of a level pair (SILENT for any level but 1 and 2).
    static Models::DefaultSafeMode mode_of(int level, int advanced_level);

    // ---- the gate ----

    // The interactive path: answers with on-send-statements (ok true: send
    // now) or, once a dialog was opened, on-cancelled. `warning` and
    // `display_text` may be absent.
    void execute_queries(const SafeModePrompterPtr& prompter, const ConnectionModelPtr& conn,
                         const SafeModeStatementsPtr& queries, const NoWhereWarningPtr& warning,
                         const std::optional<std::string>& display_text);

    // The "No WHERE clause" dialog for connections whose level asks nothing.
    void ask_before_writes_without_where(const SafeModePrompterPtr& prompter, const SafeModeStatementsPtr& queries,
                                         const NoWhereWarningPtr& warning,
                                         const std::optional<std::string>& display_text);

    // Yes or no, asynchronously: `done` runs once on the main loop after the
    // dialog is gone (or, without a dialog, from an idle callback).
    void validate_queries(const SafeModePrompterPtr& prompter, const ConnectionModelPtr& conn,
                          const SafeModeStatementsPtr& queries, bool check_select, std::function<void(bool)> done);

    // Always asks (unless cancelled first) at the caller's level; cancellable
    // from any thread.
    void confirm_queries_async(const SafeModePrompterPtr& prompter, const ConnectionModelPtr& conn,
                               const SafeModeStatementsPtr& queries, int safe_mode_level,
                               const Glib::RefPtr<Gio::Cancellable>& cancellable, std::function<void(bool)> done);

    // True when the batch needs the user's consent.
    bool should_validate_safe_mode(const ConnectionModelPtr& conn, const SafeModeStatements& queries,
                                   bool check_select, bool flagged);

    // True when every statement only reads on a connection with this driver
    // (an empty batch, blank and comment-only statements count as reads).
    // A statement reads when it begins with SELECT, EXPLAIN or SHOW (past a
    // WITH clause), holds no writing keyword or writing built-in function,
    // is read the same way under every backslash rule the server may use, and
    // stays a read however the statement splitter cuts it.
    static bool is_all_Select(const SafeModeStatements& queries, const std::optional<std::string>& db_driver);

    SafeModeConfirmPromptPtr create_safe_mode_validation_dialog(const SafeModePrompterPtr& prompter,
                                                                const ConnectionModelPtr& conn,
                                                                const std::string& query);

    // ---- signals ----
    sigc::signal<void(const std::string&, bool)>& signal_on_validated() { return on_validated_; }
    sigc::signal<void(const SafeModeStatementsPtr&, const std::string&, bool)>& signal_on_send_statements()
    {
        return on_send_statements_;
    }
    sigc::signal<void()>& signal_on_cancelled() { return on_cancelled_; }
    // A keyring read failed; the text is one sentence for the user.
    sigc::signal<void(const std::string&)>& signal_on_keyring_error() { return on_keyring_error_; }

    const SafeModeSecretsPtr& secrets() const { return secrets_; }

    // Forgets the levels remembered for keyring failures (tests).
    static void forget_known_levels();

private:
    bool accepts_password(const ConnectionModelPtr& conn, const std::string& entered, std::string* refusal);
    void report_keyring_error(const std::string& message);

    SafeModeSecretsPtr secrets_;
    std::shared_ptr<Models::SettingModel> settings_;
    sigc::signal<void(const std::string&, bool)> on_validated_;
    sigc::signal<void(const SafeModeStatementsPtr&, const std::string&, bool)> on_send_statements_;
    sigc::signal<void()> on_cancelled_;
    sigc::signal<void(const std::string&)> on_keyring_error_;
};

using SafeModeServicePtr = std::shared_ptr<SafeModeService>;

} // namespace Ostrel::Services
