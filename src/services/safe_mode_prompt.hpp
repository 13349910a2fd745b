#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <string>
#include <vector>

namespace Ostrel::Services {

// What a safe-mode confirmation dialog asks for.
enum class SafeModeConfirmType : int {
    // "Unlock": the database password, to leave Safe Mode.
    UNLOCK_SAFE_MODE = 0,
    // "Send" without a password.
    ALERT_MODE = 1,
    // "Send" with the database password.
    SAFE_MODE = 2,
    // The warning about UPDATE or DELETE without WHERE; Cancel is the default.
    NO_WHERE = 3,
};

// One open confirmation dialog, as the safe-mode service drives it. The
// dialog lives until it is destroyed (Cancel, an accepted send button, or
// close()); signal_destroy() is then emitted exactly once, after which the
// dialog drops every slot connected to its signals.
class SafeModeConfirmPrompt {
public:
    virtual ~SafeModeConfirmPrompt() = default;

    virtual void set_send_title(const std::string& title) = 0;
    // A small dimmed line under the statements; the empty text hides it.
    virtual void set_footnote(const std::string& text) = 0;
    // An orange note under the message, and `ranges` highlighted.
    virtual void point_out(const std::string& note, const std::vector<int>& ranges) = 0;
    // Character offsets in (start, end) pairs over the shown statements.
    virtual void highlight(const std::vector<int>& ranges) = 0;
    virtual void present() = 0;
    // Destroys the dialog (as Cancel does).
    virtual void close() = 0;

    // The send button was pressed, with the password field's text (empty
    // when the dialog has none). A true answer destroys the dialog, false
    // leaves it open.
    sigc::signal<bool(const std::string&)>& signal_unlock_safe_mode() { return unlock_safe_mode_; }
    sigc::signal<void()>& signal_destroy() { return destroy_; }

protected:
    sigc::signal<bool(const std::string&)> unlock_safe_mode_;
    sigc::signal<void()> destroy_;
};

using SafeModeConfirmPromptPtr = std::shared_ptr<SafeModeConfirmPrompt>;

// Makes the confirmation dialogs of the safe-mode service, transient for the
// window of the workspace that asks; the user interface implements it, tests
// use scripted fakes.
class SafeModePrompter {
public:
    virtual ~SafeModePrompter() = default;

    // A new dialog, made visible but not yet presented. `query` is the
    // statement text shown read-only (none when empty).
    virtual SafeModeConfirmPromptPtr create_confirm_dialog(const std::string& title, const std::string& message,
                                                           const std::string& query, SafeModeConfirmType type) = 0;
};

using SafeModePrompterPtr = std::shared_ptr<SafeModePrompter>;

} // namespace Ostrel::Services
